/*
 * Fills up to two derivative matrices and one weight vector by calling collocation_weights for
 * each row, so the formulas live in one place. The two matrices share the scratch row, one after
 * the other, and a null output costs nothing.
 */
#include "weights/collocation_matrices.hpp"

#include <cstddef>

#include "weights/collocation_weights.hpp"

namespace velm {

namespace {

void fill_matrix(int n_interior, int with_zero, int with_one, int kind, const double* deriv1,
                 const double* deriv2, const double* deriv3, const double* nodes, double* M,
                 double* row, bool row_major) {
  const int n = n_interior + with_zero + with_one;
  for (int i = 0; i < n; ++i) {
    // Row order needs no scratch: each row is contiguous, so it is written straight into M.
    if (row_major) {
      collocation_weights(n_interior, with_zero, with_one, i + 1, kind, deriv1, deriv2, deriv3,
                          nodes, M + static_cast<std::size_t>(i) * n);
      continue;
    }
    collocation_weights(n_interior, with_zero, with_one, i + 1, kind, deriv1, deriv2, deriv3, nodes,
                        row);
    // In column order, row i is scattered with stride n; with n = 3, entry (1, 2) lands at 1 + 2 *
    // 3 = 7.
    for (int j = 0; j < n; ++j) M[i + static_cast<std::size_t>(j) * n] = row[j];
  }
}

}  // namespace

void collocation_matrices(int n_interior, int with_zero, int with_one, const double* deriv1,
                          const double* deriv2, const double* deriv3, const double* nodes,
                          double* A, double* B, double* w, double* row, bool row_major) {
  if (A)
    fill_matrix(n_interior, with_zero, with_one, 1, deriv1, deriv2, deriv3, nodes, A, row,
                row_major);
  if (B)
    fill_matrix(n_interior, with_zero, with_one, 2, deriv1, deriv2, deriv3, nodes, B, row,
                row_major);
  if (w)
    collocation_weights(n_interior, with_zero, with_one, 1, 3, deriv1, deriv2, deriv3, nodes, w);
}

}  // namespace velm
