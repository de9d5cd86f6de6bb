#include <cmath>
#include <velm/routines.hpp>

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

// The weights when the node product leaves the double range although no
// difference is zero: the product kept as a mantissa and a binary exponent,
// each weight formed from mantissas and brought back by its exponent.
void scaled_weights(int n_total, double point, const double* nodes, const double* deriv1,
                    double* weights) {
  double m = 1.0;
  long e = 0;
  for (int j = 0; j < n_total; ++j) {
    int k = 0;
    m = std::frexp(m * (point - nodes[j]), &k);
    e += k;
  }
  for (int j = 0; j < n_total; ++j) {
    int kd = 0, ky = 0;
    const double md = std::frexp(deriv1[j], &kd);
    const double my = std::frexp(point - nodes[j], &ky);
    const long k = e - kd - ky;
    const double v = m / md / my;
    weights[j] = k > 2100 ? v * HUGE_VAL : k < -2200 ? v * 0.0 : std::ldexp(v, static_cast<int>(k));
  }
}

}  // namespace

void lagrange_weights(int n_total, double point, const double* nodes, const double* deriv1,
                      double* weights) {
  double product = 1.0;
  bool hit = false, finite = true;
  for (int j = 0; j < n_total; ++j) {
    const double y = point - nodes[j];
    // A difference that is not a number counts as a hit, like zero.
    const bool mark = y == 0.0 || std::isnan(y);
    weights[j] = mark ? 1.0 : 0.0;
    hit = hit || mark;
    finite = finite && std::isfinite(y);
    product = product * y;
  }
  if (n_total <= 0) return;
  // Underflow to 0 or overflow to Inf with no node hit and finite
  // differences is a range fault, not the point on a node: the row is still
  // defined, and formed apart.
  if (!hit && finite && (product == 0.0 || std::isinf(product))) {
    scaled_weights(n_total, point, nodes, deriv1, weights);
    return;
  }
  if (product == 0.0 || std::isnan(product)) return;
  for (int j = 0; j < n_total; ++j) weights[j] = product / deriv1[j] / (point - nodes[j]);
}

}  // namespace velm
