/*
 * Fills L one row per evaluation point with what lagrange_weights gives there, going through the
 * caller's buffer when L's columns are not adjacent.
 */
#include <cmath>
#include <cstddef>
#include <limits>
#include <velm/routines.hpp>

#include "assembly.hpp"

namespace velm::detail {

void interpolation_matrix(int n, const double* nodes, const double* deriv1, const double* points,
                          const MatrixView& L, double* row) {
  if (n <= 0) return;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < L.rows; ++k) {
    double* start = L.data + static_cast<std::ptrdiff_t>(k) * L.row_stride;
    const bool direct = L.col_stride == 1;
    // row must hold n doubles when col_stride is not 1; otherwise it is never touched.
    double* out = direct ? start : row;
    // A NaN point makes its whole row NaN and leaves the other rows alone.
    if (std::isnan(points[k])) {
      for (int j = 0; j < n; ++j) out[j] = nan;
    } else {
      lagrange_weights(n, points[k], nodes, deriv1, out);
    }
    // With col_stride 3, entry j = 2 lands 6 doubles past start.
    if (!direct)
      for (int j = 0; j < n; ++j) start[static_cast<std::ptrdiff_t>(j) * L.col_stride] = row[j];
  }
}

}  // namespace velm::detail
