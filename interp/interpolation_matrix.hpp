#pragma once

#include <cstddef>

namespace velm {

// Lagrange weights of n nodes at each of m points, as one m x n matrix in
// column order (entry (k, j) at [k + j * m]) or, when row_major is set, in
// row order ([k * n + j]). Row k equals
// lagrange_weights(n, points[k], nodes, deriv1, .) bit for bit, except that a
// NaN point gives a row of NaN, since the interpolant is undefined there.
// deriv1 is P'(x_j) as node_derivatives forms it. `row` is scratch of
// max(n, 1) values.
void interpolation_matrix(int n, const double* nodes, const double* deriv1, std::size_t m,
                          const double* points, double* L, double* row, bool row_major = false);

}  // namespace velm
