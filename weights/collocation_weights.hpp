#pragma once

namespace velm {

// One weight vector of a node set from jacobi_nodes, n_total values:
//   weight_kind 1: row node_index (1-based) of the first-derivative matrix;
//   weight_kind 2: that row of the second-derivative matrix;
//   weight_kind 3: quadrature weights normalised to sum 1 (node_index unused).
// Any other kind takes the derivative branch: the second-derivative diagonal
// with first-derivative entries elsewhere.
void collocation_weights(int n_interior, int with_zero, int with_one, int node_index,
                         int weight_kind, const double* deriv1, const double* deriv2,
                         const double* deriv3, const double* nodes, double* weights);

}  // namespace velm
