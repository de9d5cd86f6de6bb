#pragma once
// Whole-set routines that the entries of core.hpp compose, each built from
// the row routines so that its rows carry their bits.

#include <cstddef>
#include <velm/core.hpp>

namespace velm::detail {

// Rows 1 .. n_total of derivative order `kind` (1 or 2) of a node set from
// jacobi_nodes, each from collocation_weights. A row goes straight into M
// when its entries are contiguous, else through `row` (n_total values).
void derivative_rows(int n_interior, int with_zero, int with_one, int kind, const double* deriv1,
                     const double* deriv2, const double* deriv3, const double* nodes,
                     const MatrixView& M, double* row);

// Lagrange weights of n nodes at each of the L.rows points: row k equals
// lagrange_weights(n, points[k], nodes, deriv1, .) bit for bit, except that
// a NaN point gives a row of NaN, since the interpolant is undefined there.
// deriv1 is P'(x_j) as node_derivatives forms it; `row` as above.
void interpolation_matrix(int n, const double* nodes, const double* deriv1, const double* points,
                          const MatrixView& L, double* row);

// The m-point Gauss rule for x^beta (1 - x)^alpha on [0, 1]: points t and
// weights g, the normalised kind-3 weights of collocation_weights times
// B(beta + 1, alpha + 1), and the report of the zero search. Each array
// holds m values; s1 and s2 are scratch.
NewtonReport gauss_rule(int m, double alpha, double beta, double* t, double* g, double* s1,
                        double* s2);

// Interpolatory weights on n nodes from the rule (t, g) of m points:
// W_j = sum over k = 1 .. m, in that order, of g_k l_j(t_k), with l_j(t_k)
// from lagrange_weights and P' in deriv1. `row` holds n values.
void interpolatory_weights(int n, const double* nodes, const double* deriv1, int m, const double* t,
                           const double* g, double* W, double* row);

}  // namespace velm::detail
