#pragma once
// velm's core interface: every check and every pipeline, over storage the
// caller owns. Nothing here allocates or throws; each entry returns a Status,
// which a host turns into its own kind of error. The MEX gateways map their
// fixed storage onto these entries, the Python module numpy arrays, and
// <velm/velm.hpp> std::vector.
//
// Positions in a Status are 0-based; message() counts them from the base a
// host asks for.

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "velm needs C++20 or later: compile with -std=c++20 (or /std:c++20)"
#endif

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <velm/routines.hpp>

namespace velm {

// ---------------------------------------------------------------------------
// Named values

// Which ends of [0, 1] a node set has as nodes.
enum class Ends : unsigned char { none = 0, left = 1, right = 2, both = 3 };

constexpr Ends ends(bool left, bool right) {
  return static_cast<Ends>((left ? 1u : 0u) | (right ? 2u : 0u));
}
constexpr int left_nodes(Ends e) { return (static_cast<unsigned>(e) & 1u) != 0 ? 1 : 0; }
constexpr int right_nodes(Ends e) { return (static_cast<unsigned>(e) & 2u) != 0 ? 1 : 0; }

// The exponents of the weight x^beta (1 - x)^alpha on [0, 1].
struct Exponents {
  double alpha = 0;
  double beta = 0;
};

// The order of a derivative matrix.
enum class Derivative { first = 1, second = 2 };

// An interval [a, b]: a < b, both finite, and b - a finite.
struct Interval {
  double a = 0;
  double b = 1;
};

// A named rule: which ends of its interval are nodes.
enum class RuleKind : unsigned char { gauss, radau_left, radau_right, lobatto };

constexpr Ends ends_of(RuleKind k) {
  return k == RuleKind::gauss         ? Ends::none
         : k == RuleKind::radau_left  ? Ends::left
         : k == RuleKind::radau_right ? Ends::right
                                      : Ends::both;
}

// The kind of an element mesh: Lobatto elements sharing their ends (for
// boundary-value problems), or right Radau elements in time.
enum class MeshKind : unsigned char { lobatto, radau };

// A symmetric body; the value is its dimension a (the exponent of the
// volume element x^(a - 1)).
enum class Geometry : unsigned char { slab = 1, cylinder = 2, sphere = 3 };

// ---------------------------------------------------------------------------
// Status

enum class Errc : unsigned char {
  ok = 0,
  bad_count,        // a count out of range
  bad_flag,         // a flag other than 0 or 1
  too_many_nodes,   // more nodes than the storage or the count type holds
  bad_weight_kind,  // a weight kind other than 1, 2 or 3
  bad_node_index,   // a node number out of range
  bad_exponent,     // an exponent not finite or not above -1
  bad_nodes,        // a node list that is not finite and distinct
  no_convergence,   // the zeros found are no node set
  bad_storage,      // caller storage too small: a fault of the calling code
  bad_interval,     // an interval not finite, or with a >= b
  bad_order,        // a derivative order that is no integer >= 0
  bad_kind,         // a rule kind that is none of the names
  bad_geometry,     // a geometry that is none of the names
  bad_breaks,       // element ends not finite and increasing, or fewer than two
  bad_mesh,         // a mesh whose nodes or elements are not one velm_mesh made
  bad_points,       // points outside the mesh, or not finite
};

// The name an error identifier carries, such as "badCount".
const char* mnemonic(Errc code);

struct Status {
  Errc code = Errc::ok;
  const char* argument = "";  // the argument at fault, as the message names it
  int form = 0;               // which of the code's messages
  std::ptrdiff_t position = -1, other_position = -1;  // 0-based, or -1
  double value = 0, second = 0;  // the value refused (an interval: both ends)
  std::string_view text;          // the name refused (a kind or geometry); not owned
  double alpha = 0, beta = 0;                         // the exponents, for no_convergence
  long long count[5] = {};                            // bounds and counts the message quotes

  bool ok() const { return code == Errc::ok; }
};

// Longest message, with its terminating zero.
inline constexpr std::size_t message_capacity = 320;

// The message of a refusal, positions counted from `base` (1 for the
// MATLAB-style hosts, 0 for C++ and Python), written to buf and returned.
const char* message(const Status& s, int base, char* buf, std::size_t size);

// ---------------------------------------------------------------------------
// Value checks. Hosts whose values arrive as doubles read them with these;
// the entries below run the rest. A host whose storage holds only so many
// nodes passes that as `limit`.

inline constexpr int no_limit = INT_MAX;

namespace check {

struct NodeCounts {
  int n_interior;
  Ends ends;
  int n_total;
};

// A count: a finite value in the 32-bit range, truncated toward zero, at least `lowest`.
Status count(const char* name, double v, int lowest, int& out);
// A flag: a count that is 0 or 1.
Status flag(const char* name, double v, int& out);
// n_interior, with_zero and with_one, and their sum, at most `limit`.
Status node_counts(double n_interior, double with_zero, double with_one, int limit,
                   NodeCounts& out);
// n_interior >= 0 and the node total with the ends, which must fit an int.
Status node_total(int n_interior, Ends ends, int& n_total);
// A total node count, 0 to `limit`.
Status total(const char* name, double v, int limit, int& out);
// weight_kind: 1, 2 or 3.
Status weight_kind(const char* name, double v, int& out);
// node_index: an integer 1 .. n_total after truncation.
Status node_index(const char* name, double v, int n_total, int& out);
// At most `limit` values in a list.
Status capacity(const char* name, std::size_t n, int limit);
// An exponent of the weight: finite and above -1, so that it is integrable.
Status exponents(const Exponents& e);
// A node list: finite and distinct values.
Status distinct_nodes(const char* name, std::span<const double> x);
// Every value inside [0, 1].
Status in_unit_interval(const char* name, std::span<const double> x);
// Every value inside [iv.a, iv.b].
Status in_interval(const char* name, std::span<const double> x, const Interval& iv);
// An interval: finite ends, a < b and b - a finite.
Status interval(const char* name, const Interval& iv);
// An interval given as two values [a, b].
Status interval(const char* name, std::span<const double> v, Interval& out);
// A derivative order: an integer from 0 to INT_MAX.
Status order(const char* name, double v, int& out);
// 'gauss', 'radau-left', 'radau-right' or 'lobatto' (any case).
Status rule_kind(const char* name, std::string_view text, RuleKind& out);
// 'slab', 'cylinder' or 'sphere' (any case).
Status geometry(const char* name, std::string_view text, Geometry& out);
// 'lobatto' or 'radau' (any case).
Status mesh_kind(const char* name, std::string_view text, MeshKind& out);
// Element ends: two or more, finite, strictly increasing, each element's
// length finite.
Status breaks(const char* name, std::span<const double> b);
// Counts of free nodes: one value, or one per element, each a count whose
// element (with its two ends) holds at most `limit` nodes.
Status element_counts(const char* name, std::span<const double> counts, std::size_t elements,
                      int limit);
// The nodes and element numbers of a mesh as mesh() makes them: equal
// lengths, x finite and increasing, the elements numbered from 0 in order,
// the first holding two nodes at least.
Status mesh_nodes(const char* name, std::span<const double> x,
                  std::span<const std::int64_t> element);
// Every value inside [lo, hi] (NaN is not).
Status points_in_mesh(const char* name, std::span<const double> points, double lo, double hi);

}  // namespace check

// ---------------------------------------------------------------------------
// Views of caller storage

// A node set of n_total values: nodes, and P', P'', P''' of the node
// polynomial P(x) = prod (x - x_j) at them. Each span holds at least
// n_total values.
struct NodeSetSpan {
  std::span<double> nodes, deriv1, deriv2, deriv3;
};

constexpr std::size_t node_room(std::size_t n) { return n > 0 ? n : 1; }

// A matrix in caller storage: entry (i, j) at data[i * row_stride + j * col_stride].
struct MatrixView {
  double* data = nullptr;
  std::size_t rows = 0, cols = 0;
  std::ptrdiff_t row_stride = 0, col_stride = 0;

  static MatrixView column_major(double* d, std::size_t r, std::size_t c) {
    return {d, r, c, 1, static_cast<std::ptrdiff_t>(r)};
  }
  static MatrixView row_major(double* d, std::size_t r, std::size_t c) {
    return {d, r, c, static_cast<std::ptrdiff_t>(c), 1};
  }
  double& operator()(std::size_t i, std::size_t j) const {
    return data[static_cast<std::ptrdiff_t>(i) * row_stride +
                static_cast<std::ptrdiff_t>(j) * col_stride];
  }
};

// What matrices() writes: nodes (n_total), the first- and second-derivative
// matrices (n_total x n_total) and the weights w (n_total). A view with no
// data, or an empty w, is not computed.
struct MatricesSpan {
  std::span<double> nodes;
  MatrixView A, B;
  std::span<double> w;
};

// Scratch each entry needs, in doubles.
constexpr std::size_t node_set_scratch(std::size_t n_total) { return 11 * n_total + 8; }
constexpr std::size_t matrices_scratch(std::size_t n_total) { return 11 * n_total + 8; }
constexpr std::size_t interp_scratch(std::size_t n) { return 6 * node_room(n); }
// For a derivative of the order (the orders from n on need no more than n - 1).
constexpr std::size_t interp_scratch(std::size_t n, std::size_t order) {
  return order == 0 ? interp_scratch(n)
                    : 6 * node_room(n) + (n + 2) * ((order < n ? order : n) + 2);
}
constexpr std::size_t quadrature_points(std::size_t n) { return n / 2 + 1; }
constexpr std::size_t quadrature_scratch(std::size_t n) { return 14 * n + 32; }
// The engine's Gauss search, within the entries below.
constexpr std::size_t gauss_scratch_bound(std::size_t n) { return 11 * n + 8; }
constexpr std::size_t rule_scratch(std::size_t n_total) { return 16 * n_total + 16; }
constexpr std::size_t integration_scratch(std::size_t n) {
  return 5 * n + 2 * (n / 2 + 1) + gauss_scratch_bound(n / 2 + 1) + 16;
}
constexpr std::size_t barycentric_scratch(std::size_t n) { return 3 * node_room(n); }
constexpr std::size_t mesh_scratch(std::size_t largest_element) {
  const std::size_t p = largest_element;
  return 3 * p * p + rule_scratch(p) + quadrature_scratch(p) + 8 * p + 16;
}
constexpr std::size_t mesh_interp_scratch(std::size_t largest_element) {
  return interp_scratch(largest_element, largest_element) + largest_element;
}
constexpr std::size_t symmetric_scratch(std::size_t n_total) {
  return 5 * n_total + gauss_scratch_bound(n_total) + quadrature_scratch(n_total) + 16;
}

// What rule() writes: nodes and weights (n_total each) and the first- and
// second-derivative matrices (n_total x n_total). A view with no data, or
// an empty span, is not computed; nodes always are.
struct RuleSpan {
  std::span<double> nodes, weights;
  MatrixView D1, D2;
};

// What symmetric() writes: the radial nodes (n_total), the Laplacian
// (n_total x n_total), the surface-gradient row and the volume-average
// weights (n_total each). As for RuleSpan, missing parts are not computed.
struct SymmetricSpan {
  std::span<double> nodes;
  MatrixView L;
  std::span<double> g, W;
};

// A sparse matrix in compressed rows, in caller storage: row i holds the
// entries row_ptr[i] .. row_ptr[i + 1] - 1 of col and values, its columns
// ascending. 64-bit indices, so that Eigen (Map of a row-major SparseMatrix
// with StorageIndex std::int64_t), SuiteSparse's long-index routines and
// scipy take the arrays as they are.
struct CsrSpan {
  std::span<std::int64_t> row_ptr;  // rows + 1 values
  std::span<std::int64_t> col;      // nonzeros
  std::span<double> values;         // nonzeros
};

// The sizes of a mesh, from mesh_layout().
struct MeshLayout {
  std::size_t elements = 0;         // elements
  std::size_t nodes = 0;            // global nodes, each interface once
  std::size_t nonzeros = 0;         // of D1 and of D2
  std::size_t continuity_rows = 0;  // rows of J: interfaces for Lobatto, 0 for Radau
  std::size_t continuity_nonzeros = 0;
  std::size_t largest_element = 0;  // the most nodes of one element, its ends included
};

// What mesh() writes: x and element (nodes values), D1 and D2 (nodes rows),
// J (continuity_rows rows) and W (nodes values).
struct MeshSpan {
  std::span<double> x;
  std::span<std::int64_t> element;
  CsrSpan D1, D2, J;
  std::span<double> W;
};

// The sizes of a mesh where each point falls, from mesh_interp_layout().
struct MeshInterpLayout {
  std::size_t nonzeros = 0;
  std::size_t largest_element = 0;
};

// ---------------------------------------------------------------------------
// Entries

// The node set that jacobi_nodes finds, refused (no_convergence) unless it
// is one: every search settled, and the interior zeros finite, increasing
// and inside (0, 1). The exponents are not checked beforehand, as velm1
// does not check them.
Status found_node_set(int n_interior, Ends ends, double alpha, double beta, const NodeSetSpan& out);

// The node set for checked exponents (n_interior >= 0, alpha and beta
// finite and > -1) from the accurate engine: the zeros of the Jacobi
// polynomial to about one unit of rounding, with P', P'' and P''' formed
// from them as node_derivatives forms them. Unlike velm1's, these are not
// the row routine's bits. scratch: node_set_scratch(n_total).
Status node_set(int n_interior, Ends ends, const Exponents& e, const NodeSetSpan& out,
                std::span<double> scratch);

// The engine's node set with its derivative matrices and w, the interior
// nodes' quadrature weights for x^beta (1 - x)^alpha normalised to sum 1
// (0 at the end nodes; all 0 when there is no interior node). A and B are
// exact for polynomials of degree below n_total; every row sums to zero to
// rounding.
Status matrices(int n_interior, Ends ends, const Exponents& e, const MatricesSpan& out,
                std::span<double> scratch);
// The same on [iv.a, iv.b]: the nodes a + h t of the set t on [0, 1]
// (h = b - a; the ends exactly a and b), and A and B on those nodes; w is
// unchanged. [0, 1] gives the bits above.
Status matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                const MatricesSpan& out, std::span<double> scratch);

// A named rule on [iv.a, iv.b] for the weight ((b - x)/h)^alpha ((x - a)/h)^beta:
// n_interior free nodes and the ends that `kind` names (a for radau_left, b
// for radau_right, both for lobatto). sum weights_j f(x_j) integrates f
// against the weight over [a, b], exactly to degree
// 2 n_interior - 1 + (the number of end nodes); D1 and D2 differentiate on
// the nodes. scratch: rule_scratch(n_total).
Status rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv,
            const RuleSpan& out, std::span<double> scratch);

// The differentiation matrix of the given order on any distinct nodes, by
// the barycentric formulas with the negative-sum diagonal. scratch:
// interp_scratch(n).
Status derivative_matrix(std::span<const double> nodes, Derivative order, const MatrixView& M,
                         std::span<double> scratch);

// The points.size() x nodes.size() interpolation matrix, by the barycentric
// formulas with weights that cannot overflow: a point on a node gives its
// exact 0/1 row, NaN or Inf a row of NaN. nodes: finite and distinct.
Status interp(std::span<const double> nodes, std::span<const double> points, const MatrixView& L,
              std::span<double> scratch);
// The matrix of the order-th derivative of the interpolant at the points
// (order 0: the matrix above, bit for bit). A point on a node gets that
// node's row of the differentiation matrix of the order, whose diagonal is
// the negative sum of the rest of the row; an order of n or more gives
// zeros. scratch: interp_scratch(n, order).
Status interp(std::span<const double> nodes, std::span<const double> points, int order,
              const MatrixView& L, std::span<double> scratch);

// The integration matrix Q (n x n): (Q f)_i is the integral from iv.a to
// nodes[i] of the interpolant of f, exactly for degree below n. nodes:
// finite, distinct, inside the interval. scratch: integration_scratch(n).
Status integration(std::span<const double> nodes, const Interval& iv, const MatrixView& Q,
                   std::span<double> scratch);

// The barycentric weights 1 / prod_{k != j} (x_j - x_k), divided by the
// largest magnitude among them, so that it is 1 and none overflows.
// scratch: barycentric_scratch(n).
Status barycentric(std::span<const double> nodes, std::span<double> w, std::span<double> scratch);

// Collocation on a symmetric slab, cylinder or sphere (x in [0, 1], the
// surface at x = 1) with even polynomials: u = x^2 takes the n_interior
// zeros of the Jacobi polynomial for u^((a - 2)/2) (1 - u)^alpha and the
// surface. nodes: x (interior, then 1); L: (1/x^(a-1)) d/dx (x^(a-1) d/dx)
// on them; g: d/dx at the surface; W: the weights of the volume average
// a * integral of f x^(a-1) over [0, 1] (they sum to 1). alpha = 0 puts
// the nodes where the surface flux is most accurate, alpha = 1 where the
// volume average is. scratch: symmetric_scratch(n_total).
Status symmetric(int n_interior, Geometry geometry, double alpha, const SymmetricSpan& out,
                 std::span<double> scratch);

// Weights W (nodes.size() values) with sum W_j f(x_j) the integral over
// [0, 1] of p(x) x^beta (1 - x)^alpha, p the interpolant of f at the nodes.
// On a node set of the engine (0 and 1 optional) for exponents
// (alpha + [1 is a node], beta + [0 is a node]) they are that Gauss, Radau
// or Lobatto rule's weights, each to a few units of rounding; on any other
// nodes W_j = sum_k g_k l_j(t_k) over a Gauss rule of quadrature_points(n)
// points. nodes: finite, distinct and inside [0, 1].
Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                  std::span<double> scratch);
// A mesh of elements between the breaks (at least two, finite, strictly
// increasing), with n_interior[e] free nodes in element e, or n_interior[0]
// in every element when it holds one value (counts as doubles, each
// truncated and checked as a count; an element of more than `limit` nodes
// is refused). Lobatto elements hold the Lobatto rule of the weight
// ((b - x)/h)^alpha ((x - a)/h)^beta with its two ends; Radau elements the
// right Radau rule and, first, the element's left end. Fills `out` with
// the sizes that mesh() writes.
Status mesh_layout(std::span<const double> breaks, std::span<const double> n_interior,
                   MeshKind kind, int limit, MeshLayout& out);

// The mesh: x, the global nodes (each break once); element, the element of
// each node (at an interface the left one); D1 and D2, the derivative
// matrices: at a node of one element that element's row, and for Lobatto
// the mean of the two elements' rows at an interface, for Radau the row of
// the element a node is a collocation point of (the first node: the first
// element's row there); J, for Lobatto, one row per interface, the left
// element's first-derivative row minus the right one's at the shared node;
// W, with sum W_j f(x_j) the integral of f over the mesh, exact on each
// element for the degree of its rule (the weight 1, whatever alpha and
// beta). Each element's operators are its rule's on [0, 1] scaled by its
// length. scratch: mesh_scratch(layout.largest_element).
Status mesh(std::span<const double> breaks, std::span<const double> n_interior, MeshKind kind,
            const Exponents& e, const MeshSpan& out, std::span<double> scratch);

// For points on a mesh (x and element as mesh() made them): the number of
// nonzeros of its interpolation matrix, and the largest element touched.
// Points must be finite and inside [x.front(), x.back()].
Status mesh_interp_layout(std::span<const double> x, std::span<const std::int64_t> element,
                          std::span<const double> points, MeshInterpLayout& out);

// The points.size() x x.size() sparse matrix of the order-th derivative of
// the mesh's piecewise interpolant: each point is taken by the element that
// holds it (at an interface the left one), its row that element's
// velm::interp row. scratch: mesh_interp_scratch(layout.largest_element).
Status mesh_interp(std::span<const double> x, std::span<const std::int64_t> element,
                   std::span<const double> points, int order, const CsrSpan& out,
                   std::span<double> scratch);

// The same on [iv.a, iv.b] for the weight ((b - x)/h)^alpha ((x - a)/h)^beta:
// the weights for the nodes (x - a)/h on [0, 1], times h. Nodes outside the
// interval are refused. The rule's own weights are recognised on nodes
// a + h t for a node set t of the engine.
Status quadrature(std::span<const double> nodes, const Exponents& e, const Interval& iv,
                  std::span<double> W, std::span<double> scratch);

}  // namespace velm
