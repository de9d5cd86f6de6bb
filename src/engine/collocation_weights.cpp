#include <velm/routines.hpp>

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

// Entries j = from .. to - 1 of a first-derivative row: a / P'(x_j) / (x_i - x_j).
void off_diagonal_first(int from, int to, double a, double xi, const double* __restrict deriv1,
                        const double* __restrict nodes, double* __restrict weights) {
  for (int j = from; j < to; ++j) weights[j] = a / deriv1[j] / (xi - nodes[j]);
}

// Entries j = from .. to - 1 of a second-derivative row, with b = P''(x_i) / P'(x_i):
// (b - 2 / (x_i - x_j)) * (a / P'(x_j) / (x_i - x_j)).
void off_diagonal_second(int from, int to, double a, double b, double xi,
                         const double* __restrict deriv1, const double* __restrict nodes,
                         double* __restrict weights) {
  for (int j = from; j < to; ++j) {
    const double y = xi - nodes[j];
    const double w = a / deriv1[j] / y;
    weights[j] = (b - 2 / y) * w;
  }
}

}  // namespace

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

  if (n_total <= 0) return;
  const int i = node_index - 1;
  const double a = deriv1[i];
  const double xi = nodes[i];
  // The entries off the diagonal, then the diagonal. Each entry is formed by
  // the same operations in the same order as in a single loop over j; the
  // two ranges around j == i only let the compiler form several at once.
  if (weight_kind == 2) {
    const double b = deriv2[i] / a;
    off_diagonal_second(0, i, a, b, xi, deriv1, nodes, weights);
    off_diagonal_second(i + 1, n_total, a, b, xi, deriv1, nodes, weights);
  } else {
    off_diagonal_first(0, i, a, xi, deriv1, nodes, weights);
    off_diagonal_first(i + 1, n_total, a, xi, deriv1, nodes, weights);
  }
  weights[i] = (weight_kind == 1) ? deriv2[i] / a * 0.5 : deriv3[i] / a / 3;
}

}  // namespace velm
