#include <cmath>
#include <velm/routines.hpp>

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

void lagrange_weights(int n_total, double point, const double* nodes, const double* deriv1,
                      double* weights) {
  double product = 1.0;
  for (int j = 0; j < n_total; ++j) {
    const double y = point - nodes[j];
    // A difference that is not a number counts as a hit, like zero.
    weights[j] = (y == 0.0 || std::isnan(y)) ? 1.0 : 0.0;
    product = product * y;
  }
  if (product == 0.0 || std::isnan(product) || n_total <= 0) return;
  for (int j = 0; j < n_total; ++j) weights[j] = product / deriv1[j] / (point - nodes[j]);
}

}  // namespace velm
