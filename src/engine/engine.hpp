#pragma once
// The accurate engine behind every entry except the row routines: Jacobi
// rules on [0, 1] from the three-term recurrence of the orthonormal
// polynomials, with their Gauss, Radau and Lobatto weights formed to a few
// units of rounding each; the Beta function; and barycentric interpolation
// and differentiation on any distinct nodes.

#include <cstddef>
#include <velm/types.hpp>

namespace velm::detail {

// Doubles of scratch that gauss_jacobi needs for n points.
constexpr std::size_t gauss_jacobi_scratch(std::size_t n) { return 11 * n + 8; }

// The n zeros x (ascending) of the polynomial of degree n orthogonal for
// x^beta (1 - x)^alpha on [0, 1], each within about one unit of rounding;
// with lambda, their Christoffel numbers for the normalised weight (they sum
// to 1), and with residual, x minus the true zero (below the last place).
// lambda and residual may be null. With exponent (n doubles, only with
// lambda), each Christoffel number is lambda[k] 2^exponent[k], so that one
// below the double range keeps its digits. Returns false when no node set
// was found.
bool gauss_jacobi(int n, double alpha, double beta, double* x, double* lambda, double* residual,
                  double* scratch, double* exponent = nullptr);

// The same from the three-term recurrence alone, at any n: Newton's method
// per zero and double-double sums for the Christoffel numbers, in O(n^2).
// gauss_jacobi takes it below the expansions' range (asymptotic_rule.hpp).
bool gauss_jacobi_recurrence(int n, double alpha, double beta, double* x, double* lambda,
                             double* residual, double* scratch, double* exponent = nullptr);

// B(beta + 1, alpha + 1), the integral of x^beta (1 - x)^alpha over [0, 1],
// to a few units of rounding; 0 or Inf when out of the double range.
double beta_integral(double alpha, double beta);

// The weights of the rule with the n_interior zeros for (alpha, beta) and
// the end nodes of `ends`, for the weight x^(beta - left) (1 - x)^(alpha - right),
// in the order of the nodes (0 first, 1 last), times h (the interval's
// length) before their one rounding. x, lambda, exponent (may be null) and
// residual: the zeros, Christoffel numbers and residuals from gauss_jacobi.
void rule_weights(int n_interior, Ends ends, double alpha, double beta, const double* x,
                  const double* lambda, const double* exponent, const double* residual, double h,
                  double* W);

// Barycentric weights 1 / prod_{k != j} (x_j - x_k) of n distinct nodes,
// each to the last bit, times one power of two 2^-scale that brings the
// largest magnitude into [0.5, 1], so that no node count or scale
// overflows them; returns scale. work: 2n doubles. With split (3n doubles),
// also each weight as m_j 2^e_j (m_j in [0.5, 1) the first n values, e_j
// the next n), then the n scaled weights again: the form every derivative
// row takes, exact however far the weights spread, where the common scale
// flushes the smallest to 0.
long barycentric_weights(int n, const double* x, double* lambda, double* work,
                         double* split = nullptr);

// Row of the interpolation matrix at t (n values at stride `stride`): by the
// second barycentric formula inside the nodes' span, by the first (with the
// node polynomial to the last bit) outside it; a node gives its exact 0/1
// row, NaN or Inf a row of NaN. lambda and its scale from
// barycentric_weights; work: n doubles.
// lo and hi: the smallest and largest node.
void barycentric_row(int n, const double* x, const double* lambda, long lambda_scale, double lo,
                     double hi, double t, double* row, std::ptrdiff_t stride, double* work);

// First- and second-derivative matrices on the nodes (either may have no
// data), from the split weights: off the diagonal (lambda_j / lambda_i) /
// (x_i - x_j) and 2 D1_ij (D1_ii - 1/(x_i - x_j)); on it
// sum_k 1/(x_i - x_k) and its square less sum_k 1/(x_i - x_k)^2, summed in
// double-double, so that no entry depends on the size of the rest of its
// row. row: 3n doubles.
void differentiation_matrices(int n, const double* x, const double* split, const MatrixView& D1,
                              const MatrixView& D2, double* row);

// Row i of those matrices (row2 may be null), with the same bits. work: n
// doubles when row2 is not null.
void differentiation_row(int n, const double* x, const double* split, int i, double* row1,
                         double* row2, double* work);

// Work of the elementary symmetric functions of order k of n values.
constexpr std::size_t elementary_work(std::size_t n, std::size_t k) {
  return 2 * (n + 1) * (k + 1) + (n + 1) + 2 * (k + 1) + 2 * n;
}

// Row i of the differentiation matrix of order >= 1 (orders 1 and 2 the
// bits above), at stride `stride`: k! D1_ij e_(k-1) and k! e_k of the
// 1/(x_i - x_m) in double-double. work: node_row_work(n, order) doubles.
constexpr std::size_t node_row_work(std::size_t n, std::size_t order) {
  return 6 * n + elementary_work(n, order);
}
void node_derivative_row(int n, const double* x, const double* split, int i, int order, double* row,
                         std::ptrdiff_t stride, double* work);

// The row of the order-th derivative (1 <= order < n) of the interpolant
// at t, which is finite and no node, from the split weights: k! l_j(t)
// e_k of the 1/(t - x_m), every factor with its own exponent, so that the
// row is finite wherever the exact row is. work: point_row_work(n, order).
constexpr std::size_t point_row_work(std::size_t n, std::size_t order) {
  return node_row_work(n, order + 1) + n;
}
void point_derivative_row(int n, const double* x, const double* split, double t, int order,
                          double* row, std::ptrdiff_t stride, double* work);

// The barycentric weights of a node list with what every row needs.
struct Barycentric {
  int n = 0;
  const double* x = nullptr;
  double* lambda = nullptr;
  long scale = 0;
  double lo = 0, hi = 0;  // the smallest and largest node

  // Row of the interpolation matrix at t, as barycentric_row. work: n doubles.
  void row(double t, double* out, std::ptrdiff_t stride, double* work) const {
    barycentric_row(n, x, lambda, scale, lo, hi, t, out, stride, work);
  }
};

// Forms the weights of the n nodes x into lambda (n doubles), and their
// split form when split (3n doubles) is not null. work: 2n doubles.
Barycentric barycentric_of(int n, const double* x, double* lambda, double* work,
                           double* split = nullptr);

}  // namespace velm::detail
