#pragma once
// The element mesh as an object: a table of elements (first node, degree,
// ends, rule) and a cache of the unit-element operators by rule and degree,
// from which every mesh operator, evaluation and refinement is built. Each
// element's operators are its unit operators scaled by its length h, as for
// every other function on an interval.

#include <cstddef>
#include <span>
#include <vector>
#include <velm/types.hpp>

namespace velm {

// How an element holds its nodes.
enum class ElementRule : unsigned char {
  lobatto,  // both ends and the Lobatto rule's free nodes
  radau,    // the left end, then the right Radau rule's nodes
  centre,   // the centre of a symmetric body: even polynomials, free nodes and the right end
};

struct Element {
  std::size_t first = 0;  // global number of its first node
  int nodes = 0;          // its nodes, ends included
  int n_interior = 0;     // its free nodes
  double a = 0, b = 1;    // its ends
  ElementRule rule = ElementRule::lobatto;
};

// The operators of one rule and degree on [0, 1] (the centre element: on
// [0, 1] in x, with the interpolation variable u = x^2).
struct UnitElement {
  ElementRule rule = ElementRule::lobatto;
  int n_interior = 0;
  int p = 0;                   // nodes
  std::vector<double> t;       // the nodes in x
  std::vector<double> s;       // the nodes of the interpolation variable: t, or t^2
  std::vector<double> W;       // weights of the integral of f over [0, 1]
  std::vector<double> V;       // the centre: the volume-average weights, a times int f x^(a-1)
  std::vector<double> D1, D2;  // p x p, row-major: d/dx and d2/dx2 in x
  std::vector<double> L;       // geometry: p x p, row-major, the Laplacian in x
  std::vector<double> lambda;  // barycentric weights of s
  std::vector<double> split;   // the same split (3p, see barycentric_weights)
  long scale = 0;              // their power-of-two scale
};

class MeshTable {
 public:
  // A mesh between the breaks with n_interior[e] free nodes in element e
  // (or n_interior[0] in each), counts as doubles checked as integers; an
  // element of more than `limit` nodes is refused. With a geometry the
  // breaks run from 0 to R, the kind must be lobatto, and the first element
  // is the centre element of the body.
  [[nodiscard]] static Status make(std::span<const double> breaks,
                                   std::span<const double> n_interior, MeshKind kind,
                                   const Exponents& e, Geometry geometry, MeshTable& out,
                                   int limit = no_limit) noexcept;

  MeshKind kind() const noexcept { return kind_; }
  Geometry geometry() const noexcept { return geometry_; }
  const Exponents& exponents() const noexcept { return exponents_; }
  std::span<const Element> elements() const noexcept { return elements_; }
  std::span<const double> breaks() const noexcept { return breaks_; }
  // The free nodes of each element.
  std::span<const double> counts() const noexcept { return counts_; }
  std::size_t nodes() const noexcept { return nodes_; }
  std::size_t largest() const noexcept { return largest_; }
  const UnitElement& unit(std::size_t element) const noexcept { return cache_[unit_of_[element]]; }
  // The element that holds t (at a break the left one); t inside the mesh.
  std::size_t locate(double t) const noexcept;
  // Global node k of element e, local node j: the break itself at the ends.
  double node(std::size_t e, int j) const noexcept;

  // Refinement: the mesh with element e cut in two halves of its degree,
  // or with n_interior free nodes in element e.
  [[nodiscard]] Status split(std::size_t e, MeshTable& out) const noexcept;
  [[nodiscard]] Status with_degree(std::size_t e, int n_interior, MeshTable& out) const noexcept;

 private:
  MeshKind kind_ = MeshKind::lobatto;
  Geometry geometry_ = Geometry::none;
  Exponents exponents_;
  std::vector<double> breaks_, counts_;
  std::vector<Element> elements_;
  std::vector<UnitElement> cache_;
  std::vector<std::size_t> unit_of_;
  std::size_t nodes_ = 0, largest_ = 0;
};

}  // namespace velm
