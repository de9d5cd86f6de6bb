#pragma once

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

}  // namespace velm
