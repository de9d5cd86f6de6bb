#pragma once

#include "nodes/jacobi_nodes.hpp"

namespace velm {

// Interpolatory quadrature on any n distinct nodes for the weight
// x^beta (1 - x)^alpha on [0, 1], alpha, beta > -1:
//   W_j = integral over [0, 1] of l_j(x) x^beta (1 - x)^alpha dx,
// with l_j the Lagrange basis of the nodes. The weights are not normalised:
// they sum to B(beta + 1, alpha + 1).
//
// The integrand l_j(x) has degree n - 1, so a Gauss rule of gauss_points(n)
// points for the same weight integrates it exactly. That rule comes from
// jacobi_nodes, and its weights are the normalised kind-3 weights of
// collocation_weights times the Beta function. Then
//   W_j = sum over k = 1 .. m, in that order, of g_k l_j(t_k),
// with l_j(t_k) from lagrange_weights.

// Points of the Gauss rule used for n nodes: n / 2 + 1.
int gauss_points(int n);

// The m-point Gauss rule: points t, weights g (summing to the Beta
// function) and the report of the zero search, which the caller checks as a
// node set. Each array holds max(m, 1) values; s1 and s2 are scratch.
NewtonReport gauss_rule(int m, double alpha, double beta, double* t, double* g, double* s1,
                        double* s2);

// W from the rule (t, g) of m points, the n nodes and their P' in deriv1.
// `row` is scratch of max(n, 1) values.
void interpolatory_weights(int n, const double* nodes, const double* deriv1, int m, const double* t,
                           const double* g, double* W, double* row);

}  // namespace velm
