#include <math.h>

#include <cmath>
#include <velm/routines.hpp>

#include "assembly.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm::detail {

namespace {

// log Gamma(x) for x > 0. glibc's lgamma also writes the global signgam,
// which threads calling at once would race on; lgamma_r does not.
double log_gamma(double x) {
#if defined(__GLIBC__)
  int sign;
  return lgamma_r(x, &sign);
#else
  return std::lgamma(x);
#endif
}

// B(a, b) for a, b > 0: from tgamma where it cannot overflow, else from lgamma.
double beta_function(double a, double b) {
  if (a + b < 170.0) return std::tgamma(a) * std::tgamma(b) / std::tgamma(a + b);
  return std::exp(log_gamma(a) + log_gamma(b) - log_gamma(a + b));
}

}  // namespace

NewtonReport gauss_rule(int m, double alpha, double beta, double* t, double* g, double* s1,
                        double* s2) {
  const NewtonReport report = jacobi_nodes(m, 0, 0, alpha, beta, g, s1, s2, t);
  // collocation_weights reads P' from g and writes the weights to s1.
  collocation_weights(m, 0, 0, 1, 3, g, s2, s2, t, s1);
  const double total = beta_function(beta + 1, alpha + 1);
  for (int k = 0; k < m; ++k) g[k] = s1[k] * total;
  return report;
}

void interpolatory_weights(int n, const double* nodes, const double* deriv1, int m, const double* t,
                           const double* g, double* W, double* row) {
  for (int j = 0; j < n; ++j) W[j] = 0.0;
  for (int k = 0; k < m; ++k) {
    lagrange_weights(n, t[k], nodes, deriv1, row);
    for (int j = 0; j < n; ++j) W[j] = W[j] + g[k] * row[j];
  }
}

}  // namespace velm::detail
