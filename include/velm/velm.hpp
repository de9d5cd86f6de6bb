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
#include <cstdint>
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

// A named rule on an interval: nodes and weights (n_total each), and the
// first- and second-derivative matrices on the nodes.
struct Rule {
  std::vector<double> nodes, weights;
  Matrix D1, D2;
};

// Collocation on a symmetric body: the radial nodes x (interior, then the
// surface 1), the Laplacian L, the surface-gradient row g and the weights W
// of the volume average.
struct Symmetric {
  std::vector<double> nodes;
  Matrix L;
  std::vector<double> g, W;
};

// A sparse matrix in compressed rows: row i holds the entries
// row_ptr[i] .. row_ptr[i + 1] - 1 of col and values, columns ascending.
// The arrays map without copying onto Eigen,
//   Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor, std::int64_t>>(
//       rows, cols, values.size(), row_ptr.data(), col.data(), values.data()),
// and onto SuiteSparse's long-index routines as the compressed columns of
// the transpose.
struct Csr {
  std::size_t rows = 0, cols = 0;
  std::vector<std::int64_t> row_ptr, col;
  std::vector<double> values;

  // Entry (i, j), 0 where none is stored: for tests and small matrices.
  double at(std::size_t i, std::size_t j) const;
};

// An element mesh: its kind and breaks; x, the global nodes (each break
// once); element, the element of each node (at an interface the left one);
// the sparse derivative matrices D1 and D2; J, for Lobatto, the continuity
// rows; W, the weights of the integral over the mesh.
struct Mesh {
  MeshKind kind = MeshKind::lobatto;
  std::vector<double> breaks, x;
  std::vector<std::int64_t> element;
  Csr D1, D2, J;
  std::vector<double> W;
};

// The node set of the polynomial orthogonal on [0, 1] with weight
// x^beta (1 - x)^alpha: n_interior >= 0, alpha and beta finite and > -1.
NodeSet node_set(int n_interior, Ends ends, const Exponents& e = {});

// The node set's nodes, derivative matrices and quadrature weights, on
// [iv.a, iv.b] (the nodes a + h t, A and B on them; w unchanged).
Matrices matrices(int n_interior, Ends ends, const Exponents& e = {}, const Interval& iv = {});

// The rule of `kind` with n_interior free nodes on [iv.a, iv.b] for the weight
// ((b - x)/h)^alpha ((x - a)/h)^beta, h = b - a: weights' f(x) integrates f
// against it, exactly to degree 2 n_interior - 1 + the number of end nodes.
Rule rule(RuleKind kind, int n_interior, const Exponents& e = {}, const Interval& iv = {});

// The points.size() x nodes.size() Lagrange interpolation matrix: row k holds
// the weights at points[k] (a NaN point gives a row of NaN). nodes: finite,
// distinct values.
Matrix interp(std::span<const double> nodes, std::span<const double> points);
// The matrix of the order-th derivative of the interpolant at the points;
// with points = nodes, the differentiation matrix of that order.
Matrix interp(std::span<const double> nodes, std::span<const double> points, int order);

// The integration matrix: (Q f)_i is the integral from iv.a to nodes[i] of
// the interpolant of f. nodes inside [iv.a, iv.b].
Matrix integration(std::span<const double> nodes, const Interval& iv = {});

// The barycentric weights, scaled so that the largest magnitude is 1.
std::vector<double> barycentric(std::span<const double> nodes);

// A mesh of Lobatto or Radau elements between the breaks, with n_interior
// free nodes in every element, or n_interior[e] in element e; each
// element's nodes those of its rule for the weight
// ((b - x)/h)^alpha ((x - a)/h)^beta.
Mesh mesh(std::span<const double> breaks, int n_interior, MeshKind kind, const Exponents& e = {});
Mesh mesh(std::span<const double> breaks, std::span<const int> n_interior, MeshKind kind,
          const Exponents& e = {});

// The sparse matrix of the order-th derivative of the mesh's piecewise
// interpolant at the points (inside the mesh; at an interface the element on
// the left).
Csr mesh_interp(const Mesh& m, std::span<const double> points, int order = 0);

// Slab, cylinder or sphere on even polynomials; alpha = 0 gives the surface
// flux most accurately, alpha = 1 the volume average.
Symmetric symmetric(int n_interior, Geometry geometry, double alpha = 0);

// Weights W with sum W_j f(x_j) = integral over [0, 1] of p(x) x^beta (1 - x)^alpha,
// p the interpolant of f at the nodes. nodes as for interp. On [iv.a, iv.b]
// the weight is ((b - x)/h)^alpha ((x - a)/h)^beta, and nodes lie inside.
std::vector<double> quadrature(std::span<const double> nodes, const Exponents& e = {},
                               const Interval& iv = {});

}  // namespace velm
