#pragma once
// velm's core entries: every pipeline, composed once, over storage the
// caller owns. None throws; each returns a Status, which a host turns into
// its own kind of error. The MEX gateways map host arrays onto these
// entries, the Python module numpy arrays, and <velm/velm.hpp> std::vector.
//
// Positions in a Status are 0-based; message() counts them from the base a
// host asks for. Scratch sizes come from the functions beside each entry,
// which measure with the same code that carves the scratch.
//
// On an interval [a, b] every operator is the one on [0, 1] scaled by the
// length h = b - a (derivatives divided by h once per order, weights
// multiplied by h), and the nodes are a + h t with the ends exactly a and b.

#include <cstddef>
#include <cstdint>
#include <span>
#include <velm/mesh.hpp>
#include <velm/routines.hpp>
#include <velm/types.hpp>

namespace velm {

// ---------------------------------------------------------------------------
// What the entries write

// A node set of n_total values: nodes, and P', P'', P''' of the node
// polynomial P(x) = prod (x - x_j) at them. Each span holds at least
// n_total values.
struct NodeSetSpan {
  std::span<double> nodes, deriv1, deriv2, deriv3;
};

// What matrices() writes: nodes (n_total), the first- and second-derivative
// matrices (n_total x n_total) and the weights w (n_total). A view with no
// data, or an empty w, is not computed.
struct MatricesSpan {
  std::span<double> nodes;
  MatrixView A, B;
  std::span<double> w;
};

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

// The sizes of a mesh's operators.
struct MeshLayout {
  std::size_t elements = 0;         // elements
  std::size_t nodes = 0;            // global nodes, each interface once
  std::size_t nonzeros = 0;         // of D1, of D2 and of L
  std::size_t continuity_rows = 0;  // rows of J: interfaces for Lobatto, 0 for Radau
  std::size_t continuity_nonzeros = 0;
  std::size_t largest_element = 0;  // the most nodes of one element, its ends included
};

// What mesh() writes: x and element (nodes values), D1 and D2 (nodes rows),
// J (continuity_rows rows) and W (nodes values); with a geometry also L
// (nodes rows) and g (nodes values). L and g are written only when given.
struct MeshSpan {
  std::span<double> x;
  std::span<std::int64_t> element;
  CsrSpan D1, D2, J;
  std::span<double> W;
  CsrSpan L;
  std::span<double> g;
};

// ---------------------------------------------------------------------------
// Node sets on [0, 1]

// The node set that jacobi_nodes finds, refused (no_convergence) unless it
// is one: every search settled, and the interior zeros finite, increasing
// and inside (0, 1). The exponents are not checked beforehand, as velm1
// does not check them.
Status found_node_set(int n_interior, Ends ends, double alpha, double beta,
                      const NodeSetSpan& out) noexcept;

// The node set for checked exponents (n_interior >= 0, alpha and beta
// finite and > -1) from the accurate engine: the zeros of the Jacobi
// polynomial to about one unit of rounding, with P', P'' and P''' formed
// from them as node_derivatives forms them. Unlike velm1's, these are not
// the row routine's bits.
std::size_t node_set_scratch(std::size_t n_total) noexcept;
Status node_set(int n_interior, Ends ends, const Exponents& e, const NodeSetSpan& out,
                std::span<double> scratch) noexcept;

// The engine's node set with its derivative matrices and w, the interior
// nodes' quadrature weights for x^beta (1 - x)^alpha normalised to sum 1
// (0 at the end nodes; all 0 when there is no interior node). A and B are
// exact for polynomials of degree below n_total; every row sums to zero to
// the rounding of its entries. On [iv.a, iv.b] the nodes and matrices are those of [0, 1]
// mapped and scaled; w is unchanged.
std::size_t matrices_scratch(std::size_t n_total) noexcept;
Status matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                const MatricesSpan& out, std::span<double> scratch) noexcept;
inline Status matrices(int n_interior, Ends ends, const Exponents& e, const MatricesSpan& out,
                       std::span<double> scratch) noexcept {
  return matrices(n_interior, ends, e, Interval{}, out, scratch);
}

// A named rule on [iv.a, iv.b] for the weight ((b - x)/h)^alpha ((x - a)/h)^beta:
// n_interior free nodes and the ends that `kind` names (a for radau_left, b
// for radau_right, both for lobatto). sum weights_j f(x_j) integrates f
// against the weight over [a, b], exactly to degree
// 2 n_interior - 1 + (the number of end nodes); D1 and D2 differentiate on
// the nodes.
std::size_t rule_scratch(std::size_t n_total) noexcept;
Status rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv,
            const RuleSpan& out, std::span<double> scratch) noexcept;

// ---------------------------------------------------------------------------
// Any nodes

// The matrix of the order-th derivative of the interpolant at the points
// (points.size() x nodes.size()), by the barycentric formulas with weights
// that cannot overflow. Order 0: a point on a node gives its exact 0/1 row,
// NaN or Inf a row of NaN. Order >= 1: a point on a node gets that node's
// row of the differentiation matrix of the order, its diagonal summed
// directly; an order of n or more gives zeros.
// nodes: finite and distinct.
std::size_t interp_scratch(std::size_t n, std::size_t order = 0) noexcept;
Status interp(std::span<const double> nodes, std::span<const double> points, int order,
              const MatrixView& L, std::span<double> scratch) noexcept;
inline Status interp(std::span<const double> nodes, std::span<const double> points,
                     const MatrixView& L, std::span<double> scratch) noexcept {
  return interp(nodes, points, 0, L, scratch);
}

// The integration matrix Q (n x n): (Q f)_i is the integral from iv.a to
// nodes[i] of the interpolant of f, exactly for degree below n. nodes:
// finite, distinct, inside the interval.
std::size_t integration_scratch(std::size_t n) noexcept;
Status integration(std::span<const double> nodes, const Interval& iv, const MatrixView& Q,
                   std::span<double> scratch) noexcept;

// The barycentric weights 1 / prod_{k != j} (x_j - x_k), divided by the
// largest magnitude among them, so that it is 1 and none overflows.
std::size_t barycentric_scratch(std::size_t n) noexcept;
Status barycentric(std::span<const double> nodes, std::span<double> w,
                   std::span<double> scratch) noexcept;

// Weights W (nodes.size() values) with sum W_j f(x_j) the integral over
// [a, b] of p(x) ((b - x)/h)^alpha ((x - a)/h)^beta, p the interpolant of f
// at the nodes. On a node set of the engine mapped to the interval (a and b
// optional) for exponents (alpha + [b is a node], beta + [a is a node]) they
// are that Gauss, Radau or Lobatto rule's weights, each to a few units of
// rounding; on any other nodes W_j = h sum_k g_k l_j(t_k) over a Gauss rule
// of quadrature_points(n) points on [0, 1]. nodes: finite, distinct and
// inside the interval.
constexpr std::size_t quadrature_points(std::size_t n) { return n / 2 + 1; }
std::size_t quadrature_scratch(std::size_t n) noexcept;
Status quadrature(std::span<const double> nodes, const Exponents& e, const Interval& iv,
                  std::span<double> W, std::span<double> scratch) noexcept;
inline Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                         std::span<double> scratch) noexcept {
  return quadrature(nodes, e, Interval{}, W, scratch);
}

// ---------------------------------------------------------------------------
// Symmetric bodies and meshes

// Collocation on a symmetric slab, cylinder or sphere (x in [0, 1], the
// surface at x = 1) with even polynomials: u = x^2 takes the n_interior
// zeros of the Jacobi polynomial for u^((a - 2)/2) (1 - u)^alpha and the
// surface. nodes: x (interior, then 1); L: (1/x^(a-1)) d/dx (x^(a-1) d/dx)
// on them; g: d/dx at the surface; W: the weights of the volume average
// a * integral of f x^(a-1) over [0, 1] (they sum to 1). alpha = 0 puts
// the nodes where the surface flux is most accurate, alpha = 1 where the
// volume average is. It is the one-element mesh of the body.
std::size_t symmetric_scratch(std::size_t n_total) noexcept;
Status symmetric(int n_interior, Geometry geometry, double alpha, const SymmetricSpan& out,
                 std::span<double> scratch) noexcept;

// The sizes of the mesh's operators.
MeshLayout mesh_layout(const MeshTable& m) noexcept;

// The mesh's operators: x, the global nodes (each break once, but the
// centre of a body, which is no node); element, the element of each node
// (at an interface the left one); D1 and D2, the derivative matrices: at a
// node of one element that element's row, and for Lobatto the mean of the
// two elements' rows at an interface, for Radau the row of the element a
// node is a collocation point of (the first node: the first element's row
// there); J, for Lobatto, one row per interface, the left element's
// first-derivative row minus the right one's at the shared node; W, with
// sum W_j f(x_j) the integral of f over the mesh, exact on each element for
// the degree of its rule (the weight 1, whatever alpha and beta).
//
// With a geometry: L, the Laplacian of the body, each element's own rows
// inside it and at an interface the balance of the flux across it with
// the two elements' rows weighted by their volume weights, so that L y = r
// holds at every node but the surface R with no other condition; g, the
// derivative at R; and W the weights of the volume average (sum 1).
std::size_t mesh_scratch(const MeshTable& m) noexcept;
Status mesh(const MeshTable& m, const MeshSpan& out, std::span<double> scratch) noexcept;

// A mesh that a host rebuilt from its table (breaks, counts, kind,
// exponents, geometry) is the one whose nodes the host holds: x must be
// its nodes, bit for bit, and element their elements counted from base.
Status mesh_matches(const char* name, std::span<const double> x, std::span<const double> element,
                    int base, const MeshTable& m) noexcept;

// The nonzeros of the interpolation matrix of the points on the mesh
// (finite, inside [breaks.front(), breaks.back()]).
Status mesh_interp_layout(const MeshTable& m, std::span<const double> points,
                          std::size_t& nonzeros) noexcept;

// The points.size() x m.nodes() sparse matrix of the order-th derivative of
// the mesh's piecewise interpolant: each point is taken by the element that
// holds it (at a break the left one), its row that element's unit row at
// (t - a)/h scaled by h; a point on a node gets that node's row.
std::size_t mesh_interp_scratch(const MeshTable& m, int order) noexcept;
Status mesh_interp(const MeshTable& m, std::span<const double> points, int order,
                   const CsrSpan& out, std::span<double> scratch) noexcept;

// Values y at the nodes of `from` carried to the nodes of `to` (both on the
// same interval) by from's piecewise interpolant.
std::size_t transfer_scratch(const MeshTable& from) noexcept;
Status transfer(const MeshTable& from, std::span<const double> y, const MeshTable& to,
                std::span<double> out, std::span<double> scratch) noexcept;

}  // namespace velm
