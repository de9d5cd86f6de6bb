#pragma once
// velm for C++: the checked entries of <velm/core.hpp> with results that
// allocate themselves.
//
//   #include <velm/velm.hpp>
//   velm::Matrices m = velm::matrices(6, velm::Ends::right, {1.0, -0.5});
//   double a_00 = m.A.at(0, 0);
//
// Results are bit for bit those of the Octave functions of the same names
// (velm1 for node_set). Bad values throw velm::InvalidArgument, a
// std::invalid_argument; a zero search that fails throws velm::NoConvergence.
// Both carry the error code and its mnemonic, and their messages count
// positions from 0.

// core.hpp first: it stops the compilation below C++20 before anything else fails.
#include <velm/core.hpp>
// clang-format off
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
// clang-format on

namespace velm {

// A refused value.
class InvalidArgument : public std::invalid_argument {
 public:
  explicit InvalidArgument(const Status& s);
  Errc code() const { return code_; }
  // The part of the Octave identifier after the colon, such as "badExponent".
  const char* mnemonic() const { return velm::mnemonic(code_); }

 private:
  Errc code_;
};

// The zeros for these exponents could not be found as a node set.
class NoConvergence : public std::runtime_error {
 public:
  explicit NoConvergence(const Status& s);
  Errc code() const { return Errc::no_convergence; }
  const char* mnemonic() const { return velm::mnemonic(Errc::no_convergence); }
};

// Throws the exception of a refusal; does nothing when s is ok.
void raise_if_refused(const Status& s);

// A node set: all four vectors hold n_total = n_interior + the end nodes
// values. nodes: 0 if asked for, the interior zeros in ascending order, 1 if
// asked for; deriv1..3: P', P'', P''' of P(x) = prod (x - x_j).
struct NodeSet {
  std::vector<double> nodes, deriv1, deriv2, deriv3;
};

// A dense matrix in row order: entry (i, j) is data()[i * cols() + j].
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols) : rows_(rows), cols_(cols), values_(rows * cols) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  double* data() { return values_.data(); }
  const double* data() const { return values_.data(); }

  // Unchecked access, as std::vector's operator[].
  double operator()(std::size_t i, std::size_t j) const { return values_[i * cols_ + j]; }
  double& operator()(std::size_t i, std::size_t j) { return values_[i * cols_ + j]; }
  // Checked access: std::out_of_range when i >= rows() or j >= cols().
  double at(std::size_t i, std::size_t j) const;
  double& at(std::size_t i, std::size_t j);

  // Row i as a span.
  std::span<const double> row(std::size_t i) const { return {values_.data() + i * cols_, cols_}; }
  // The matrix as a view for the core entries.
  MatrixView view() { return MatrixView::row_major(values_.data(), rows_, cols_); }

 private:
  void check(std::size_t i, std::size_t j) const;
  std::size_t rows_ = 0, cols_ = 0;
  std::vector<double> values_;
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
// x^beta (1 - x)^alpha: n_interior >= 0, alpha and beta finite and > -1.
NodeSet node_set(int n_interior, Ends ends, const Exponents& e = {});

// The node set's nodes, derivative matrices and quadrature weights.
Matrices matrices(int n_interior, Ends ends, const Exponents& e = {});

// The points.size() x nodes.size() Lagrange interpolation matrix: row k holds
// the weights at points[k] (a NaN point gives a row of NaN). nodes: finite,
// distinct values.
Matrix interp(std::span<const double> nodes, std::span<const double> points);

// Weights W with sum W_j f(x_j) = integral over [0, 1] of p(x) x^beta (1 - x)^alpha,
// p the interpolant of f at the nodes. nodes as for interp.
std::vector<double> quadrature(std::span<const double> nodes, const Exponents& e = {});

}  // namespace velm
