#pragma once
// velm for C++: the checked entries of <velm/core.hpp> with results that
// allocate themselves.
//
//   #include <velm/velm.hpp>
//   velm::Matrices m = velm::matrices(6, velm::Ends::right, {1.0, -0.5});
//   double a_00 = m.A.at(0, 0);
//
// Results are bit for bit those of the Octave and Python functions of the
// same names (node_set is the engine's, not velm1's). Bad values throw
// velm::InvalidArgument, a std::invalid_argument; a zero search that fails
// throws velm::NoConvergence, a std::runtime_error. Both are a velm::Error,
// which carries the error code and its mnemonic; messages count positions
// from 0.

// types.hpp first: it stops the compilation below C++20 before anything else fails.
#include <velm/core.hpp>
#include <velm/error.hpp>
#include <velm/types.hpp>
// clang-format off
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
// clang-format on

namespace velm {

namespace detail {
// Storage for a Buffer: blocks of many megabytes aligned and marked for
// huge pages where the system offers them (Linux), since filling a mesh's
// arrays in 4 KiB pages takes more time in page faults than in the mesh.
void* buffer_allocate(std::size_t bytes);
void buffer_deallocate(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// The allocator of the arrays a mesh fills: a new element is left unset
// (default-initialised) rather than zeroed, since the entries write every
// value; resize(n, v) and assign(n, v) still set the values. Large blocks
// come from detail::buffer_allocate.
template <class T>
struct DefaultInit : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = DefaultInit<U>;
  };
  DefaultInit() = default;
  template <class U>
  DefaultInit(const DefaultInit<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::buffer_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { detail::buffer_deallocate(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A std::vector with that allocator.
template <class T>
using Buffer = std::vector<T, DefaultInit<T>>;

// A Buffer compares with a std::vector of the same values.
template <class T>
bool operator==(const Buffer<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace detail {
struct MatrixMaker;
}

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
  // A rows x cols matrix of zeros.
  Matrix(std::size_t rows, std::size_t cols)
      : rows_(rows), cols_(cols), values_(rows * cols, 0.0) {}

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
  friend struct detail::MatrixMaker;
  // Values unset, for an entry that writes every one.
  struct Unset {};
  Matrix(std::size_t rows, std::size_t cols, Unset)
      : rows_(rows), cols_(cols), values_(rows * cols) {}
  void check(std::size_t i, std::size_t j) const;
  std::size_t rows_ = 0, cols_ = 0;
  Buffer<double> values_;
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

// A named rule's nodes x and weights W alone (n_total each).
struct RulePoints {
  std::vector<double> x, W;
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
  Buffer<std::int64_t> row_ptr, col;
  Buffer<double> values;

  // Entry (i, j), 0 where none is stored: for tests and small matrices.
  double at(std::size_t i, std::size_t j) const;
};

// An element mesh: its table (kind, breaks, elements and their unit
// operators); x, the global nodes (each break once, but the centre of a
// body); element, the element of each node (at an interface the left one);
// the sparse derivative matrices D1 and D2; J, for Lobatto, the continuity
// rows; W, the weights of the integral over the mesh, or on a body of the
// volume average; on a body, L, its Laplacian, and g, the derivative at
// the surface.
struct Mesh {
  MeshTable table;
  Buffer<double> x;
  Buffer<std::int64_t> element;
  Csr D1, D2, J, L;
  Buffer<double> W, g;

  MeshKind kind() const { return table.kind(); }
  Geometry geometry() const { return table.geometry(); }
  std::span<const double> breaks() const { return table.breaks(); }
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
// The same rule's nodes and weights, bit for bit, without forming D1 and D2
// (nor the barycentric weights they take): for quadrature alone.
RulePoints rule_points(RuleKind kind, int n_interior, const Exponents& e = {},
                       const Interval& iv = {});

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
// ((b - x)/h)^alpha ((x - a)/h)^beta. With a geometry, a Lobatto mesh of a
// symmetric body on [0, R], its first element the centre on even
// polynomials (of alpha, as for symmetric()).
Mesh mesh(std::span<const double> breaks, int n_interior, MeshKind kind, const Exponents& e = {},
          Geometry geometry = Geometry::none);
Mesh mesh(std::span<const double> breaks, std::span<const int> n_interior, MeshKind kind,
          const Exponents& e = {}, Geometry geometry = Geometry::none);

// The mesh's values y carried to another mesh of the same interval.
std::vector<double> transfer(const Mesh& from, std::span<const double> y, const Mesh& to);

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
