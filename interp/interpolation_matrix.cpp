/*
 * Fills the m x n matrix L one point at a time. Row order lets the weights be written straight
 * into L. Column order forms them in the scratch row and then spreads them with stride m, so row
 * is touched only there.
 */
#include "interp/interpolation_matrix.hpp"

#include <cmath>
#include <limits>

#include "interp/lagrange_weights.hpp"

namespace velm {

void interpolation_matrix(int n, const double* nodes, const double* deriv1, std::size_t m,
                          const double* points, double* L, double* row, bool row_major) {
  // No nodes means no columns, so L is left untouched.
  if (n <= 0) return;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (row_major) {
    for (std::size_t k = 0; k < m; ++k) {
      double* out = L + k * n;
      if (std::isnan(points[k])) {
        for (int j = 0; j < n; ++j) out[j] = nan;
        continue;
      }
      lagrange_weights(n, points[k], nodes, deriv1, out);
    }
    return;
  }
  for (std::size_t k = 0; k < m; ++k) {
    double* out = L + k;
    if (std::isnan(points[k])) {
      for (int j = 0; j < n; ++j) out[j * m] = nan;
      continue;
    }
    lagrange_weights(n, points[k], nodes, deriv1, row);
    for (int j = 0; j < n; ++j) out[j * m] = row[j];
  }
}

}  // namespace velm
