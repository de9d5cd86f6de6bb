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
#include <span>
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
};

// The name an error identifier carries, such as "badCount".
const char* mnemonic(Errc code);

struct Status {
  Errc code = Errc::ok;
  const char* argument = "";  // the argument at fault, as the message names it
  int form = 0;               // which of the code's messages
  std::ptrdiff_t position = -1, other_position = -1;  // 0-based, or -1
  double value = 0;                                   // the value refused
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
constexpr std::size_t interp_scratch(std::size_t n) { return 4 * node_room(n); }
constexpr std::size_t quadrature_points(std::size_t n) { return n / 2 + 1; }
constexpr std::size_t quadrature_scratch(std::size_t n) { return 14 * n + 32; }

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

// Weights W (nodes.size() values) with sum W_j f(x_j) the integral over
// [0, 1] of p(x) x^beta (1 - x)^alpha, p the interpolant of f at the nodes.
// On a node set of the engine (0 and 1 optional) for exponents
// (alpha + [1 is a node], beta + [0 is a node]) they are that Gauss, Radau
// or Lobatto rule's weights, each to a few units of rounding; on any other
// nodes W_j = sum_k g_k l_j(t_k) over a Gauss rule of quadrature_points(n)
// points. nodes: finite, distinct and inside [0, 1].
Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                  std::span<double> scratch);

}  // namespace velm
