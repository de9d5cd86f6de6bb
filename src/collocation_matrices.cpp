/*
 * Fills an n by n matrix with collocation weights one row per node, directly where a row's entries
 * are contiguous and through a scratch row otherwise.
 */
#include <cstddef>
#include <velm/routines.hpp>

#include "assembly.hpp"

namespace velm::detail {

// row needs room for n doubles unless M.col_stride is 1, when it is not touched.
void derivative_rows(int n_interior, int with_zero, int with_one, int kind, const double* deriv1,
                     const double* deriv2, const double* deriv3, const double* nodes,
                     const MatrixView& M, double* row) {
  const int n = n_interior + with_zero + with_one;
  for (int i = 0; i < n; ++i) {
    double* start = M.data + static_cast<std::ptrdiff_t>(i) * M.row_stride;
    if (M.col_stride == 1) {
      // The node index is 1-based, hence i + 1.
      collocation_weights(n_interior, with_zero, with_one, i + 1, kind, deriv1, deriv2, deriv3,
                          nodes, start);
      continue;
    }
    collocation_weights(n_interior, with_zero, with_one, i + 1, kind, deriv1, deriv2, deriv3, nodes,
                        row);
    for (int j = 0; j < n; ++j) start[static_cast<std::ptrdiff_t>(j) * M.col_stride] = row[j];
  }
}

}  // namespace velm::detail
