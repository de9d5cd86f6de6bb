#pragma once
// The three row routines over caller-supplied arrays, numbered from 1 where
// their arguments are (node_index, weight_kind): the node set of a Jacobi
// polynomial on [0, 1], one derivative-matrix row or the normalised
// quadrature weights, and the Lagrange weights at one point. velm1, velm3
// and velm2 call them as they are; core.hpp composes checked, whole-set
// entries on top.

namespace velm {

// Upper bound on Newton steps per zero. For alpha, beta > -1 and up to 100
// interior nodes no search needs more than a handful of steps; outside that
// range the iteration can cycle forever, so it is cut off here.
inline constexpr int newton_step_limit = 200;

// What the zero search did. A zero whose search hit the step limit is stored
// as NaN and counted in `unsettled`.
struct NewtonReport {
  int unsettled = 0;   // zeros whose search hit newton_step_limit
  int most_steps = 0;  // largest number of Newton steps taken for one zero
};

// Collocation nodes on [0, 1]: the n_interior zeros of the polynomial
// orthogonal with weight x^beta (1 - x)^alpha, with the node 0 first when
// with_zero != 0 and the node 1 last when with_one == 1, followed by the first
// three derivatives of the node polynomial prod (x - x_j) at every node.
//
// Each output array must hold at least max(n_total, 1) values, where
// n_total = n_interior + with_zero + with_one. Entry 0 of deriv1 and deriv2 is
// always written (the first recurrence coefficients). While the zeros are
// sought, deriv1 and deriv2 hold the recurrence coefficients.
NewtonReport jacobi_nodes(int n_interior, int with_zero, int with_one, double alpha, double beta,
                          double* deriv1, double* deriv2, double* deriv3, double* nodes);

// The first three derivatives of the node polynomial prod (x - x_j) at each
// of the n_total nodes, as jacobi_nodes forms them: a product over the other
// nodes in their order. Each output holds n_total values.
void node_derivatives(int n_total, const double* nodes, double* deriv1, double* deriv2,
                      double* deriv3);

// Values at `point` of the Lagrange basis polynomials of the n_total nodes,
// from l_j(x) = P(x) / (P'(x_j) (x - x_j)) with P the node polynomial and
// deriv1[j] = P'(x_j). When `point` is a node the result is its exact 0/1 mark.
void lagrange_weights(int n_total, double point, const double* nodes, const double* deriv1,
                      double* weights);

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
