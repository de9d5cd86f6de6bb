// Element meshes: the global nodes, sparse derivative, continuity and
// interpolation matrices and the weights of Lobatto and Radau elements,
// assembled from each element's rule on [0, 1] scaled by its length.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <velm/core.hpp>

#include "engine.hpp"
#include "storage.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

using detail::room;

// Row pointers need one entry more than there are rows; the column and value arrays each need one
// entry per nonzero. The first array that is too short sets the status, under the same name for
// all three.
Status room(const char* name, const CsrSpan& m, std::size_t rows, std::size_t nonzeros) {
  Status s = room(name, m.row_ptr.size(), rows + 1);
  if (s.ok()) s = room(name, m.col.size(), nonzeros);
  if (s.ok()) s = room(name, m.values.size(), nonzeros);
  return s;
}

// The count of element e.
int count_of(std::span<const double> n_interior, std::size_t e) {
  // A list of one entry serves every element, so {5} on three elements reads as 5, 5, 5. The
  // counts arrive as doubles, and mesh_layout checks them before any are read here.
  return static_cast<int>(n_interior.size() == 1 ? n_interior[0] : n_interior[e]);
}

// Writes compressed rows in order.
struct RowWriter {
  // Held by reference, so the CsrSpan must outlive the writer.
  const CsrSpan& m;
  std::size_t row = 0, nz = 0;
  // Notes where the next row starts; the put calls that follow belong to it. Rows of 2 and 3
  // entries leave the row pointers 0, 2, 5, the last one written by end().
  void begin() { m.row_ptr[row++] = static_cast<std::int64_t>(nz); }
  void put(std::size_t col, double v) {
    m.col[nz] = static_cast<std::int64_t>(col);
    m.values[nz++] = v;
  }
  // Closes the last row. Without it the final row pointer, which gives the total number of
  // entries, is never set.
  void end() { m.row_ptr[row] = static_cast<std::int64_t>(nz); }
};

// An element's rule on [0, 1]: its p local nodes (both ends included), the
// weights of the integral of f over [0, 1] on them, and its derivative
// matrices, row-major.
struct UnitElement {
  // The arrays are not owned: mesh() points them into its scratch, sized for the largest element.
  // The matrices are packed with stride p, so a smaller element uses only the front of each.
  int p = 0;
  double *t, *W, *D1, *D2;
};

// For m interior nodes this fills p = m + 2 local nodes. Lobatto takes everything from one call of
// rule(); Radau takes p - 1 nodes from it, adds the left end by hand and then forms the matrices
// over all p.
Status unit_element(MeshKind kind, int m, const Exponents& e, UnitElement& u, double* work,
                    std::size_t work_size) {
  const int p = m + 2;
  const std::size_t pp = static_cast<std::size_t>(p);
  u.p = p;
  const std::span<double> rest{work, work_size};
  const bool plain = e.alpha == 0.0 && e.beta == 0.0;
  if (kind == MeshKind::lobatto) {
    Status s = rule(RuleKind::lobatto, m, e, Interval{},
                    {{u.t, pp},
                     {u.W, pp},
                     MatrixView::row_major(u.D1, pp, pp),
                     MatrixView::row_major(u.D2, pp, pp)},
                    rest);
    // The weight of the integral is 1: the rule's own weights when its
    // exponents are 0, else the interpolatory weights on its nodes.
    if (s.ok() && !plain) s = quadrature({u.t, pp}, {0.0, 0.0}, {u.W, pp}, rest);
    return s;
  }
  // Radau: the left end, then the right Radau rule's nodes.
  Status s = rule(RuleKind::radau_right, m, e, Interval{}, {{u.t + 1, pp - 1}, {u.W + 1, pp - 1}, {}, {}},
                  rest);
  if (!s.ok()) return s;
  // The left end is a node of the polynomial but not of the integral: it takes weight 0, and the p
  // - 1 Radau nodes carry the whole sum.
  u.t[0] = 0.0;
  u.W[0] = 0.0;
  if (!plain) s = quadrature({u.t + 1, pp - 1}, {0.0, 0.0}, {u.W + 1, pp - 1}, rest);
  if (!s.ok()) return s;
  // rule() and quadrature() are done with the work space, so it is cut again: p barycentric
  // weights first, the rest as scratch.
  double* lambda = work;
  detail::barycentric_weights(p, u.t, lambda, lambda + p);
  detail::differentiation_matrices(p, u.t, lambda, MatrixView::row_major(u.D1, pp, pp),
                                   MatrixView::row_major(u.D2, pp, pp), lambda + p);
  return s;
}


}  // namespace

// Sizes the arrays that mesh() fills, so the counts here must follow its row pattern exactly. Two
// elements of 3 interior nodes give 9 nodes; Lobatto has 20 + 29 = 49 nonzeros and one continuity
// row of 9, Radau 25 + 20 = 45 and no continuity row. out is left alone on failure.
Status mesh_layout(std::span<const double> breaks, std::span<const double> n_interior,
                   MeshKind kind, int limit, MeshLayout& out) {
  Status s = check::breaks("breaks", breaks);
  const std::size_t elements = s.ok() ? breaks.size() - 1 : 0;
  if (s.ok()) s = check::element_counts("n_interior", n_interior, elements, limit);
  if (!s.ok()) return s;
  MeshLayout l;
  l.elements = elements;
  l.nodes = 1;
  std::size_t previous = 0;
  for (std::size_t e = 0; e < elements; ++e) {
    const std::size_t m = static_cast<std::size_t>(count_of(n_interior, e)), p = m + 2;
    l.nodes += m + 1;
    l.largest_element = std::max(l.largest_element, p);
    if (kind == MeshKind::lobatto) {
      l.nonzeros += m * p;
      if (e == 0) l.nonzeros += p;
      if (e + 1 == elements) l.nonzeros += p;
      if (e > 0) {
        // An interface row covers both elements but has their shared node once, hence the minus 1:
        // 5 + 5 - 1 = 9 entries.
        l.nonzeros += previous + p - 1;
        l.continuity_rows += 1;
        l.continuity_nonzeros += previous + p - 1;
      }
    } else {
      l.nonzeros += (m + 1) * p + (e == 0 ? p : 0);
    }
    previous = p;
  }
  out = l;
  return s;
}

// All sizes are checked before the first write. The elements are then walked from left to right,
// each writing its rows in global order; if an element's rule fails on the way, the output is left
// partly filled.
Status mesh(std::span<const double> breaks, std::span<const double> n_interior, MeshKind kind,
            const Exponents& e, const MeshSpan& out, std::span<double> scratch) {
  MeshLayout l;
  Status s = mesh_layout(breaks, n_interior, kind, no_limit, l);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = room("x", out.x.size(), l.nodes);
  if (s.ok()) s = room("element", out.element.size(), l.nodes);
  if (s.ok()) s = room("W", out.W.size(), l.nodes);
  if (s.ok()) s = room("D1", out.D1, l.nodes, l.nonzeros);
  if (s.ok()) s = room("D2", out.D2, l.nodes, l.nonzeros);
  // J may be left out when there is no interface. If row pointers are given they are checked even
  // for zero rows, because the closing pointer is still written.
  if (s.ok() && (l.continuity_rows > 0 || !out.J.row_ptr.empty()))
    s = room("J", out.J, l.continuity_rows, l.continuity_nonzeros);
  if (s.ok()) s = room("scratch", scratch.size(), mesh_scratch(l.largest_element));
  if (!s.ok()) return s;

  const std::size_t P = l.largest_element;
  double* pending1 = scratch.data();  // the previous element's last rows, scaled
  double* pending2 = pending1 + P;
  UnitElement u;
  u.t = pending2 + P;
  u.W = u.t + P;
  u.D1 = u.W + P;
  u.D2 = u.D1 + P * P;
  double* work = u.D2 + P * P;
  const std::size_t work_size = scratch.size() - static_cast<std::size_t>(work - scratch.data());

  RowWriter d1{out.D1}, d2{out.D2}, j{out.J};
  // Cleared first because the weights are added up: an interface node collects a share from both
  // its elements.
  for (std::size_t k = 0; k < l.nodes; ++k) out.W[k] = 0.0;
  int cached = -1;
  std::size_t start = 0, previous_p = 0;
  for (std::size_t el = 0; el < l.elements; ++el) {
    const int m = count_of(n_interior, el);
    // Only the last unit element is kept, so counts 3, 3, 5, 3 build it three times. The lengths
    // may differ, as the scaling comes later.
    if (m != cached) {
      s = unit_element(kind, m, e, u, work, work_size);
      if (!s.ok()) return s;
      cached = m;
    }
    const std::size_t p = static_cast<std::size_t>(u.p);
    const double a = breaks[el], b = breaks[el + 1], h = b - a;
    for (std::size_t k = 0; k < p; ++k) {
      out.x[start + k] = detail::map_point({a, b}, h, u.t[k]);
      // An interface node keeps the index of the element on its left. element_of relies on this to
      // find where an element begins.
      if (el == 0 || k > 0) out.element[start + k] = static_cast<std::int64_t>(el);
      out.W[start + k] = out.W[start + k] + h * u.W[k];
    }
    // The rules live on [0, 1], so each derivative brings a factor 1/h. With h = 0.5 the
    // first-derivative entries double and the second-derivative entries grow fourfold.
    const auto row1 = [&](std::size_t r, std::size_t c) { return u.D1[r * p + c] / h; };
    const auto row2 = [&](std::size_t r, std::size_t c) { return u.D2[r * p + c] / h / h; };
    const auto whole_row = [&](std::size_t r) {
      d1.begin();
      d2.begin();
      for (std::size_t c = 0; c < p; ++c) {
        d1.put(start + c, row1(r, c));
        d2.put(start + c, row2(r, c));
      }
    };
    if (el == 0) {
      whole_row(0);
    } else if (kind == MeshKind::lobatto) {
      // The interface with the element before: the mean of the two rows, and
      // the difference of the first-derivative rows for J.
      const std::size_t before = start - (previous_p - 1);
      d1.begin();
      d2.begin();
      j.begin();
      // The last column of the element before is the first of this one. The loop stops short of it
      // so that it is written once, with both contributions, and the columns stay ascending.
      for (std::size_t c = 0; c + 1 < previous_p; ++c) {
        d1.put(before + c, 0.5 * pending1[c]);
        d2.put(before + c, 0.5 * pending2[c]);
        j.put(before + c, pending1[c]);
      }
      d1.put(start, 0.5 * (pending1[previous_p - 1] + row1(0, 0)));
      d2.put(start, 0.5 * (pending2[previous_p - 1] + row2(0, 0)));
      // A row of J is the derivative from the left minus the derivative from the right, so J times
      // the nodal values is zero where the slope is continuous.
      j.put(start, pending1[previous_p - 1] - row1(0, 0));
      for (std::size_t c = 1; c < p; ++c) {
        d1.put(start + c, 0.5 * row1(0, c));
        d2.put(start + c, 0.5 * row2(0, c));
        j.put(start + c, -row1(0, c));
      }
    }
    // The element's own rows: its interior nodes, and for Radau its right
    // end; for Lobatto the right end is the next interface, or the last node.
    const std::size_t own = kind == MeshKind::radau || el + 1 == l.elements ? p : p - 1;
    // Local node 0 is skipped: it is the mesh's first row, the mean row above, or for Radau the
    // row already written as the right end of the element before.
    for (std::size_t r = 1; r < own; ++r) whole_row(r);
    if (kind == MeshKind::lobatto && el + 1 < l.elements) {
      // Saved now, already divided by this element's h, because the next element may overwrite the
      // unit matrices and has its own length.
      for (std::size_t c = 0; c < p; ++c) {
        pending1[c] = row1(p - 1, c);
        pending2[c] = row2(p - 1, c);
      }
    }
    previous_p = p;
    // Moves by p - 1, not p, so that the next element's local node 0 falls on this one's last
    // node.
    start += p - 1;
  }
  d1.end();
  d2.end();
  if (!out.J.row_ptr.empty()) j.end();
  return s;
}

namespace {

// The local nodes first .. last of the element that holds t (at an
// interface the left one); t inside [x.front(), x.back()].
void element_of(std::span<const double> x, std::span<const std::int64_t> element, double t,
                std::size_t& first, std::size_t& last) {
  // The first node not below t. At an interface this is the shared node, which carries the left
  // element's index. Both searches need ascending input, and t must not exceed x.back() or the
  // index runs off the end.
  const std::size_t i = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), t) - x.begin());
  const std::int64_t e = element[i];
  const std::size_t begin =
      static_cast<std::size_t>(std::lower_bound(element.begin(), element.end(), e) - element.begin());
  const std::size_t end =
      static_cast<std::size_t>(std::upper_bound(element.begin(), element.end(), e) - element.begin());
  // Every element but the first lacks its left end in the index array, so it starts one node
  // earlier. With indices 0,0,0,0,0,1,1,1,1 element 1 has begin 5 and end 9, giving local nodes 4
  // to 8.
  first = e == 0 ? 0 : begin - 1;
  last = end - 1;
}

}  // namespace

Status mesh_interp_layout(std::span<const double> x, std::span<const std::int64_t> element,
                          std::span<const double> points, MeshInterpLayout& out) {
  Status s = check::mesh_nodes("mesh", x, element);
  if (s.ok()) s = check::points_in_mesh("points", points, x.front(), x.back());
  if (!s.ok()) return s;
  MeshInterpLayout l;
  // Each point makes one row, as long as its element has nodes.
  for (const double t : points) {
    std::size_t first = 0, last = 0;
    element_of(x, element, t, first, last);
    l.nonzeros += last - first + 1;
    l.largest_element = std::max(l.largest_element, last - first + 1);
  }
  out = l;
  return s;
}

// The layout call does the checks on the mesh and the points as well as the sizing. After that
// each point is an ordinary interpolation on the nodes of its own element.
Status mesh_interp(std::span<const double> x, std::span<const std::int64_t> element,
                   std::span<const double> points, int order, const CsrSpan& out,
                   std::span<double> scratch) {
  MeshInterpLayout l;
  Status s = mesh_interp_layout(x, element, points, l);
  int checked = 0;
  if (s.ok()) s = check::order("order", order, checked);
  if (s.ok()) s = room("L", out, points.size(), l.nonzeros);
  if (s.ok()) s = room("scratch", scratch.size(), mesh_interp_scratch(l.largest_element));
  if (!s.ok()) return s;
  RowWriter w{out};
  for (const double t : points) {
    std::size_t first = 0, last = 0;
    element_of(x, element, t, first, last);
    const std::size_t p = last - first + 1;
    w.begin();
    // interp writes the values straight into the CSR array, so put() is not used; the column loop
    // below advances nz past them.
    double* row = out.values.data() + w.nz;
    s = interp(x.subspan(first, p), {&t, 1}, order, MatrixView::row_major(row, 1, p), scratch);
    if (!s.ok()) return s;
    for (std::size_t c = 0; c < p; ++c) out.col[w.nz++] = static_cast<std::int64_t>(first + c);
  }
  w.end();
  return s;
}

}  // namespace velm
