/*
 * Turns node positions and the node polynomial's derivatives into one weight vector. Kind 3
 * returns early with normalised weights; other kinds build one matrix row from ratios to deriv1,
 * which must be nonzero.
 */
#include "weights/collocation_weights.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

void collocation_weights(int n_interior, int with_zero, int with_one, int node_index,
                         int weight_kind, const double* deriv1, const double* deriv2,
                         const double* deriv3, const double* nodes, double* weights) {
  const int n_total = with_zero + n_interior + with_one;

  if (weight_kind == 3) {
    double sum = 0.0;
    for (int j = 0; j < n_total; ++j) {
      const double y = nodes[j];
      double q = y * (1 - y);
      if (with_zero == 0) q = q / y / y;
      if (with_one == 0) q = q / (1 - y) / (1 - y);
      weights[j] = q / (deriv1[j] * deriv1[j]);
      sum = sum + weights[j];
    }
    for (int j = 0; j < n_total; ++j) weights[j] = weights[j] / sum;
    return;
  }

  // Must precede the read of deriv1[i], since an empty set has no row.
  if (n_total <= 0) return;
  const int i = node_index - 1;
  const double a = deriv1[i];
  for (int j = 0; j < n_total; ++j) {
    // The diagonal is separate because y would be 0.
    if (j == i) {
      weights[i] = (weight_kind == 1) ? deriv2[i] / a * 0.5 : deriv3[i] / a / 3;
      continue;
    }
    const double y = nodes[i] - nodes[j];
    // For nodes 0 and 1 with deriv1 = {-1, 1}, row 1 gives -1 / 1 / -1 = 1.
    const double w = a / deriv1[j] / y;
    weights[j] = w;
    if (weight_kind == 2) weights[j] = (deriv2[i] / a - 2 / y) * w;
  }
}

}  // namespace velm
