#pragma once
// Value checks, for the hosts and the entries alike. Hosts whose values
// arrive as doubles (counts, flags, orders) read them with these; the
// entries of <velm/core.hpp> run the rest themselves. A host whose storage
// holds only so many nodes passes that as `limit`.

#include <velm/types.hpp>

namespace velm::check {

struct NodeCounts {
  int n_interior;
  Ends ends;
  int n_total;
};

// A count: a finite value in the 32-bit range, truncated toward zero, at
// least `lowest` (the row functions' reading of their counts).
Status count(const char* name, double v, int lowest, int& out) noexcept;
// A count that must be an integer: fractions are refused, not truncated.
Status whole_count(const char* name, double v, int lowest, int& out) noexcept;
// A flag: a count that is 0 or 1.
Status flag(const char* name, double v, int& out) noexcept;
// n_interior, with_zero and with_one, and their sum, at most `limit`.
Status node_counts(double n_interior, double with_zero, double with_one, int limit,
                   NodeCounts& out) noexcept;
// n_interior >= 0 and the node total with the ends, which must fit an int.
Status node_total(int n_interior, Ends ends, int& n_total) noexcept;
// A total node count, 0 to `limit`.
Status total(const char* name, double v, int limit, int& out) noexcept;
// weight_kind: 1, 2 or 3.
Status weight_kind(const char* name, double v, int& out) noexcept;
// node_index: an integer 1 .. n_total after truncation.
Status node_index(const char* name, double v, int n_total, int& out) noexcept;
// At most `limit` values in a list.
Status capacity(const char* name, std::size_t n, int limit) noexcept;
// An exponent of the weight: finite and above -1, so that it is integrable.
Status exponents(const Exponents& e) noexcept;
// A node list: finite and distinct values, as many as an int counts.
Status distinct_nodes(const char* name, std::span<const double> x) noexcept;
// Every value inside [iv.a, iv.b].
Status in_interval(const char* name, std::span<const double> x, const Interval& iv) noexcept;
// An interval: finite ends, a < b and b - a finite.
Status interval(const char* name, const Interval& iv) noexcept;
// An interval given as two values [a, b].
Status interval(const char* name, std::span<const double> v, Interval& out) noexcept;
// A derivative order: an integer from 0 to INT_MAX.
Status order(const char* name, double v, int& out) noexcept;
// 'gauss', 'radau-left', 'radau-right' or 'lobatto' (any case).
Status rule_kind(const char* name, std::string_view text, RuleKind& out) noexcept;
// 'slab', 'cylinder' or 'sphere' (any case); with `none_too`, also 'none'.
Status geometry(const char* name, std::string_view text, Geometry& out,
                bool none_too = false) noexcept;
// 'lobatto' or 'radau' (any case).
Status mesh_kind(const char* name, std::string_view text, MeshKind& out) noexcept;
// Nodes t of [0, 1] (ascending) placed on iv as every entry places them,
// a + h t with the ends exact: refused unless they stay strictly
// increasing, which an interval too short for that many doubles between
// its ends does not allow.
Status mapped_nodes(const char* name, const Interval& iv, std::span<const double> t) noexcept;
// The same for the nodes of element `element` (0-based) of a mesh.
Status element_nodes(const char* name, std::size_t element, const Interval& iv,
                     std::span<const double> t) noexcept;
// Values of the named enums that the C++ entries take: one of the
// enumerators, else a refusal that quotes the number.
Status rule_kind_value(const char* name, RuleKind k) noexcept;
Status mesh_kind_value(const char* name, MeshKind k) noexcept;
Status ends_value(const char* name, Ends e) noexcept;
Status geometry_value(const char* name, Geometry g) noexcept;
// Element ends: two or more, finite, strictly increasing, each element's
// length finite.
Status breaks(const char* name, std::span<const double> b) noexcept;
// Counts of free nodes: one value, or one per element, each an integer count
// whose element (with its two ends) holds at most `limit` nodes.
Status element_counts(const char* name, std::span<const double> counts, std::size_t elements,
                      int limit) noexcept;
// Every value inside [lo, hi] (NaN is not).
Status points_in_mesh(const char* name, std::span<const double> points, double lo,
                      double hi) noexcept;
// Caller storage of `have` values where `need` are written.
Status room(const char* name, std::size_t have, std::size_t need) noexcept;
// A matrix view of exactly rows x cols (a view with no data is not written).
Status shape(const char* name, const MatrixView& m, std::size_t rows, std::size_t cols) noexcept;

}  // namespace velm::check
