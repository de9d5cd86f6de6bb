#pragma once

namespace velm {

// The whole first- and second-derivative matrices and the quadrature weights
// of a node set from jacobi_nodes, built with collocation_weights one row at
// a time, so that row i equals collocation_weights(..., i, kind, ...) bit for
// bit. A and B are n_total x n_total, in column order (the hosts' order,
// entry (i, j) at [i + j * n_total]) or, when row_major is set, in row order
// ([i * n_total + j]). w holds n_total values. A null output is not
// computed. `row` is scratch of max(n_total, 1) values.
void collocation_matrices(int n_interior, int with_zero, int with_one, const double* deriv1,
                          const double* deriv2, const double* deriv3, const double* nodes,
                          double* A, double* B, double* w, double* row, bool row_major = false);

}  // namespace velm
