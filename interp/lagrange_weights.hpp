#pragma once

namespace velm {

// Values at `point` of the Lagrange basis polynomials of the n_total nodes,
// from l_j(x) = P(x) / (P'(x_j) (x - x_j)) with P the node polynomial and
// deriv1[j] = P'(x_j). When `point` is a node the result is its exact 0/1 mark.
void lagrange_weights(int n_total, double point, const double* nodes, const double* deriv1,
                      double* weights);

}  // namespace velm
