#pragma once
// velm's vocabulary: the named values every layer speaks (ends, exponents,
// intervals, rules, geometries), views of caller storage, and the Status
// that an entry returns and a host turns into its own kind of error.

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "velm needs C++20 or later: compile with -std=c++20 (or /std:c++20)"
#endif

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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
constexpr int end_nodes(Ends e) { return left_nodes(e) + right_nodes(e); }

// The exponents of the weight x^beta (1 - x)^alpha on [0, 1].
struct Exponents {
  double alpha = 0;
  double beta = 0;
};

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

// A body on [0, R] symmetric about its centre; the value is its dimension a
// (the exponent of the volume element x^(a - 1)). `none`: a plain interval.
enum class Geometry : unsigned char { none = 0, slab = 1, cylinder = 2, sphere = 3 };

// The most nodes a count type holds.
inline constexpr int no_limit = INT_MAX;

// The highest verbose level of the solvers: 0 silent, 1 a summary, 2 a
// line per mesh, point or output time.
inline constexpr int verbose_limit = 2;

// ---------------------------------------------------------------------------
// Views of caller storage

// A matrix: entry (i, j) at data[i * row_stride + j * col_stride].
template <class T>
struct BasicMatrixView {
  T* data = nullptr;
  std::size_t rows = 0, cols = 0;
  std::ptrdiff_t row_stride = 0, col_stride = 0;

  static BasicMatrixView column_major(T* d, std::size_t r, std::size_t c) {
    return {d, r, c, 1, static_cast<std::ptrdiff_t>(r)};
  }
  static BasicMatrixView row_major(T* d, std::size_t r, std::size_t c) {
    return {d, r, c, static_cast<std::ptrdiff_t>(c), 1};
  }
  T& operator()(std::size_t i, std::size_t j) const {
    return data[static_cast<std::ptrdiff_t>(i) * row_stride +
                static_cast<std::ptrdiff_t>(j) * col_stride];
  }
  T* row(std::size_t i) const { return data + static_cast<std::ptrdiff_t>(i) * row_stride; }
};

using MatrixView = BasicMatrixView<double>;
using ConstMatrixView = BasicMatrixView<const double>;

// A sparse matrix in compressed rows: row i holds the entries
// row_ptr[i] .. row_ptr[i + 1] - 1 of col and values, its columns
// ascending. 64-bit indices, so that Eigen (Map of a row-major SparseMatrix
// with StorageIndex std::int64_t), SuiteSparse's long-index routines and
// scipy take the arrays as they are.
struct CsrSpan {
  std::span<std::int64_t> row_ptr;  // rows + 1 values
  std::span<std::int64_t> col;      // nonzeros
  std::span<double> values;         // nonzeros
};

// ---------------------------------------------------------------------------
// Status

enum class Errc : unsigned char {
  ok = 0,
  bad_count,        // a count out of range, or not an integer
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
  bad_geometry,     // a geometry that is none of the names, or on no body
  bad_breaks,       // element ends not finite and increasing, or fewer than two
  bad_mesh,         // a mesh whose fields are not those velm made
  bad_points,       // points outside the mesh, or not finite
  out_of_memory,    // storage for a mesh could not be had
  bad_shape,        // an array of the wrong shape or size
  bad_tolerance,    // a tolerance (rtol, atol, bc_tol...) that is not allowed
  bad_function,     // a user function with no finite values at the first guess
  bad_option,       // a solver option that is no tolerance (a limit, level or step) out of range
};

// The name an error identifier carries, such as "badCount".
const char* mnemonic(Errc code) noexcept;

// What an entry did: ok, or a refusal with what its message quotes. The
// status owns everything it quotes, so it outlives the call's arguments.
struct [[nodiscard]] Status {
  Errc code = Errc::ok;
  const char* argument = "";                          // the argument at fault, a literal
  int form = 0;                                       // which of the code's messages
  std::ptrdiff_t position = -1, other_position = -1;  // 0-based, or -1
  double value = 0, second = 0;                       // the value refused (an interval: both ends)
  double alpha = 0, beta = 0;                         // exponents, or the ends of a range
  long long limit = 0;                                // the bound the value broke
  long long expected = 0;                             // a count that was wanted
  long long got = 0;                                  // the count that came
  long long terms[3] = {};                            // the parts of a node total
  double time = 0;                                    // the time of a solver's refusal
  char text[48] = {};  // the name refused (a kind or geometry), cut short
  // The writer of the message when the refusal is not the toolkit's own
  // (a solver's): message() hands the status to it.
  const char* (*compose)(const Status&, int base, char* buf, std::size_t size) noexcept = nullptr;

  bool ok() const noexcept { return code == Errc::ok; }
  // Quotes a name: at most 40 characters of it, and "..." after a longer one.
  void quote(std::string_view name) noexcept;
};

// Longest message, with its terminating zero.
inline constexpr std::size_t message_capacity = 320;

// The message of a refusal, positions counted from `base` (1 for the
// MATLAB-style hosts, 0 for C++ and Python), written to buf and returned.
const char* message(const Status& s, int base, char* buf, std::size_t size) noexcept;

// A value as a user would type it: NaN, Inf, -Inf, or the fewest of 15 to 17
// significant digits that read back as the same double. Written to buf (or a
// literal) and returned.
const char* shown(double v, char (&buf)[32]) noexcept;

// ---------------------------------------------------------------------------
// Solver outcomes

// How a solve ended. These are results, not refusals: the solution reached
// comes back with them, and `success` says whether it meets the tolerance.
enum class Outcome : unsigned char {
  converged = 0,     // the error estimate is within the tolerance
  node_limit,        // the mesh would need more nodes than allowed
  no_convergence,    // Newton's method did not converge
  tolerance_missed,  // converged, but the estimate is above the tolerance
  singular,          // the Jacobian is singular
  callback_failed,   // a user function failed or returned no finite values
  interrupted,       // the host asked the solve to stop
  bc_missed,         // the boundary residuals (or S y(a)) are above their tolerance
};

// A solver's report: the outcome and the figures that back it.
struct Report {
  Outcome outcome = Outcome::converged;
  int iterations = 0;     // Newton iterations, all meshes
  int meshes = 0;         // meshes tried
  std::size_t nodes = 0;  // nodes of the last mesh
  double residual = 0;    // largest scaled collocation residual (of an element, rms)
  double error = 0;       // largest estimated error relative to the tolerance
  double at = 0;          // where the outcome arose (x or t), when it has a place
  bool success() const noexcept { return outcome == Outcome::converged; }
};

// A one-line message for a report, written to buf and returned.
const char* message(const Report& r, char* buf, std::size_t size) noexcept;

// The name of an outcome as the hosts report it: the enumerator's own, such
// as "node_limit" ("unknown" for a value that is none of them).
const char* outcome_name(Outcome o) noexcept;

}  // namespace velm
