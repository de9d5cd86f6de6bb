#pragma once
// velm for C++: the raw routines as they are, over storage the caller
// manages, and a checked layer that allocates its results.
//
//   #include <velm/velm.hpp>
//   velm::Matrices m = velm::matrices(6, false, true, 1.0, -0.5);
//   double a_00 = m.A(0, 0);
//
// Results are bit for bit those of the Octave functions of the same names
// (velm1 for node_set). Bad values throw velm::InvalidArgument, a
// std::invalid_argument, with the message text the Octave functions give;
// a zero search that fails throws velm::NoConvergence.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "interp/interpolation_matrix.hpp"
#include "interp/lagrange_weights.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_matrices.hpp"
#include "weights/collocation_weights.hpp"
#include "weights/quadrature_weights.hpp"

namespace velm {

// A refused value. mnemonic() is the part of the Octave identifier after the
// colon, such as "badExponent".
class InvalidArgument : public std::invalid_argument {
 public:
  InvalidArgument(const std::string& mnemonic, const std::string& text)
      : std::invalid_argument(text), mnemonic_(mnemonic) {}
  const std::string& mnemonic() const { return mnemonic_; }

 private:
  std::string mnemonic_;
};

// The zeros for these exponents could not be found as a node set.
class NoConvergence : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A node set: all four vectors hold n_total = n_interior + with_zero +
// with_one values. nodes: 0 if asked for, the interior zeros in ascending
// order, 1 if asked for; deriv1..3: P', P'', P''' of P(x) = prod (x - x_j).
struct NodeSet {
  std::vector<double> nodes, deriv1, deriv2, deriv3;
};

// A dense matrix in row order: entry (i, j) is values[i * cols + j].
struct Matrix {
  std::size_t rows = 0, cols = 0;
  std::vector<double> values;
  double operator()(std::size_t i, std::size_t j) const { return values[i * cols + j]; }
};

// nodes; A and B, n_total x n_total, with A * f and B * f the first and second
// derivatives at the nodes; w, the quadrature weights of velm3's kind 3
// (interior nodes only, for the weight x^beta (1 - x)^alpha, sum 1).
struct Matrices {
  std::vector<double> nodes;
  Matrix A, B;
  std::vector<double> w;
};

// The node set of the polynomial orthogonal on [0, 1] with weight
// x^beta (1 - x)^alpha: n_interior >= 0, n_total <= 100, alpha and beta finite
// and > -1.
NodeSet node_set(int n_interior, bool with_zero, bool with_one, double alpha, double beta);

// The node set's nodes, derivative matrices and quadrature weights.
Matrices matrices(int n_interior, bool with_zero, bool with_one, double alpha, double beta);

// The points.size() x nodes.size() Lagrange interpolation matrix: row k holds
// the weights at points[k] (a NaN point gives a row of NaN). nodes: at most
// 100 finite, distinct values.
Matrix interp(std::span<const double> nodes, std::span<const double> points);

// Weights W with sum W_j f(x_j) = integral over [0, 1] of p(x) x^beta (1 - x)^alpha,
// p the interpolant of f at the nodes. nodes as for interp; alpha, beta as for
// node_set.
std::vector<double> quadrature(std::span<const double> nodes, double alpha, double beta);

}  // namespace velm
