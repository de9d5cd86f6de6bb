// Element meshes: the element table with its cache of unit-element
// operators, the global operators assembled from it (derivative,
// continuity and, on a body, Laplacian matrices and weights), evaluation
// at points batched through the cache, and refinement.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <velm/check.hpp>
#include <velm/core.hpp>

#include "../engine/engine.hpp"
#include "pipelines.hpp"
#include "storage.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

using detail::map_point;
using detail::scaled;

namespace {

Status out_of_memory(const char* what) {
  Status s;
  s.code = Errc::out_of_memory;
  s.argument = what;
  return s;
}

std::size_t size_of(int p) { return static_cast<std::size_t>(p); }

// The smallest gap between neighbouring unit nodes.
double smallest_gap(const std::vector<double>& t) {
  double gap = 1;
  for (std::size_t j = 1; j < t.size(); ++j) gap = std::min(gap, t[j] - t[j - 1]);
  return gap;
}

// Whether nodes of [0, 1] with smallest gap `gap` stay strictly increasing
// on [a, b] for certain, without placing them: a + h t is off by at most
// eps/2 of h plus eps/2 of max(|a|, |b|) per node, and h <= 2 max(|a|, |b|),
// so two placed nodes keep their order when h gap > 3 eps max(|a|, |b|);
// the test asks for 8, and a margin above the subnormals.
bool surely_distinct(double a, double b, double gap) {
  const double largest = std::max(std::fabs(a), std::fabs(b));
  return (b - a) * gap > 8 * std::numeric_limits<double>::epsilon() * largest + 0x1p-1000;
}

// The unit operators of one rule and degree.
Status build_unit(ElementRule rule, int m, const Exponents& e, Geometry geometry, UnitElement& u) {
  const int p = rule == ElementRule::centre ? m + 1 : m + 2;
  const std::size_t pp = size_of(p);
  u.rule = rule;
  u.n_interior = m;
  u.p = p;
  u.t.assign(pp, 0.0);
  u.W.assign(pp, 0.0);
  u.D1.assign(pp * pp, 0.0);
  u.D2.assign(pp * pp, 0.0);
  u.lambda.assign(pp, 0.0);
  u.split.assign(3 * pp, 0.0);
  std::vector<double> scratch(std::max(
      {rule_scratch(pp), quadrature_scratch(pp), detail::measure<detail::CentreWork>(pp), 7 * pp}));
  const MatrixView D1 = MatrixView::row_major(u.D1.data(), pp, pp);
  const MatrixView D2 = MatrixView::row_major(u.D2.data(), pp, pp);
  const bool plain = e.alpha == 0.0 && e.beta == 0.0;
  Status s;
  if (rule == ElementRule::centre) {
    u.s.assign(pp, 0.0);
    u.V.assign(pp, 0.0);
    u.L.assign(pp * pp, 0.0);
    detail::Workspace w(scratch);
    const detail::CentreWork work = detail::CentreWork::carve(w, pp);
    s = detail::centre_element(m, geometry, e.alpha,
                               {u.t.data(), u.s.data(), MatrixView::row_major(u.L.data(), pp, pp),
                                D1, D2, nullptr, u.V.data(), u.W.data()},
                               work);
  } else if (rule == ElementRule::lobatto) {
    s = velm::rule(RuleKind::lobatto, m, e, Interval{}, {u.t, u.W, D1, D2}, scratch);
    // The weight of the integral is 1: the rule's own weights when its
    // exponents are 0, else the interpolatory weights on its nodes.
    if (s.ok() && !plain) s = quadrature(u.t, {0.0, 0.0}, Interval{}, u.W, scratch);
    u.s = u.t;
  } else {
    // Radau: the left end, then the right Radau rule's nodes.
    const std::span<double> t = std::span<double>(u.t).subspan(1);
    const std::span<double> W = std::span<double>(u.W).subspan(1);
    s = velm::rule(RuleKind::radau_right, m, e, Interval{}, {t, W, {}, {}}, scratch);
    if (s.ok() && !plain) s = quadrature(t, {0.0, 0.0}, Interval{}, W, scratch);
    if (s.ok()) {
      u.t[0] = 0.0;
      u.W[0] = 0.0;
      detail::unit_operators(p, u.t.data(), D1, D2,
                             {scratch.data(), scratch.data() + pp, scratch.data() + 4 * pp});
    }
    u.s = u.t;
  }
  if (s.ok())
    u.scale =
        detail::barycentric_weights(p, u.s.data(), u.lambda.data(), scratch.data(), u.split.data());
  return s;
}

}  // namespace

Status MeshTable::make(std::span<const double> breaks, std::span<const double> n_interior,
                       MeshKind kind, const Exponents& e, Geometry geometry, MeshTable& out,
                       int limit) noexcept {
  Status s = check::mesh_kind_value("kind", kind);
  if (s.ok()) s = check::geometry_value("geometry", geometry);
  if (s.ok()) s = check::breaks("breaks", breaks);
  const std::size_t elements = s.ok() ? breaks.size() - 1 : 0;
  if (s.ok()) s = check::element_counts("n_interior", n_interior, elements, limit);
  if (s.ok()) s = check::exponents(e);
  const bool body = geometry != Geometry::none;
  if (s.ok() && body) s = detail::body_check(geometry);
  if (s.ok() && body && kind != MeshKind::lobatto) {
    s.code = Errc::bad_geometry;
    s.argument = "geometry";
    s.form = 1;
  }
  if (s.ok() && body && breaks[0] != 0.0) {
    s.code = Errc::bad_breaks;
    s.argument = "breaks";
    s.form = 3;
    s.value = breaks[0];
  }
  if (!s.ok()) return s;
  try {
    MeshTable t;
    t.kind_ = kind;
    t.geometry_ = geometry;
    t.exponents_ = e;
    t.breaks_.assign(breaks.begin(), breaks.end());
    t.counts_.resize(elements);
    t.elements_.resize(elements);
    t.unit_of_.resize(elements);
    std::size_t first = 0;
    std::vector<double> gaps;  // of each unit in the cache
    for (std::size_t k = 0; k < elements; ++k) {
      const int m = static_cast<int>(n_interior.size() == 1 ? n_interior[0] : n_interior[k]);
      Element& el = t.elements_[k];
      el.rule = body && k == 0              ? ElementRule::centre
                : kind == MeshKind::lobatto ? ElementRule::lobatto
                                            : ElementRule::radau;
      el.n_interior = m;
      el.nodes = el.rule == ElementRule::centre ? m + 1 : m + 2;
      el.a = breaks[k];
      el.b = breaks[k + 1];
      el.first = first;
      first += size_of(el.nodes) - 1;
      t.counts_[k] = m;
      t.largest_ = std::max(t.largest_, size_of(el.nodes));
      std::size_t u = 0;
      while (u < t.cache_.size() && !(t.cache_[u].rule == el.rule && t.cache_[u].n_interior == m))
        ++u;
      if (u == t.cache_.size()) {
        t.cache_.emplace_back();
        s = build_unit(el.rule, m, e, geometry, t.cache_.back());
        if (!s.ok()) return s;
        gaps.push_back(smallest_gap(t.cache_.back().t));
      }
      t.unit_of_[k] = u;
      // A break apart from the next by a few units of rounding leaves no
      // room for the element's nodes between them: placed, they must stay
      // distinct. Most elements are long enough to tell at once.
      if (!surely_distinct(el.a, el.b, gaps[u])) {
        s = check::element_nodes("breaks", k, {el.a, el.b}, t.cache_[u].t);
        if (!s.ok()) return s;
      }
    }
    t.nodes_ = first + 1;
    out = std::move(t);
  } catch (const std::bad_alloc&) {
    return out_of_memory("the mesh");
  }
  return s;
}

std::size_t MeshTable::locate(double t) const noexcept {
  // The first element whose right end is at t or beyond.
  const auto it = std::lower_bound(breaks_.begin() + 1, breaks_.end(), t);
  const std::size_t e = static_cast<std::size_t>(it - (breaks_.begin() + 1));
  return std::min(e, elements_.size() - 1);
}

double MeshTable::node(std::size_t e, int j) const noexcept {
  const Element& el = elements_[e];
  return map_point({el.a, el.b}, el.b - el.a, unit(e).t[size_of(j)]);
}

Status MeshTable::split(std::size_t e, MeshTable& out) const noexcept {
  try {
    std::vector<double> b(breaks_), c(counts_);
    const double mid = breaks_[e] + (breaks_[e + 1] - breaks_[e]) / 2;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(e) + 1, mid);
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(e), counts_[e]);
    return make(b, c, kind_, exponents_, geometry_, out);
  } catch (const std::bad_alloc&) {
    return out_of_memory("the mesh");
  }
}

Status MeshTable::with_degree(std::size_t e, int n_interior, MeshTable& out) const noexcept {
  try {
    std::vector<double> c(counts_);
    c[e] = n_interior;
    return make(breaks_, c, kind_, exponents_, geometry_, out);
  } catch (const std::bad_alloc&) {
    return out_of_memory("the mesh");
  }
}

// ---------------------------------------------------------------------------
// Global operators

MeshLayout mesh_layout(const MeshTable& m) noexcept {
  MeshLayout l;
  const std::span<const Element> els = m.elements();
  l.elements = els.size();
  l.nodes = m.nodes();
  l.largest_element = m.largest();
  std::size_t previous = 0;
  for (std::size_t e = 0; e < els.size(); ++e) {
    const std::size_t p = size_of(els[e].nodes);
    const bool last = e + 1 == els.size();
    const std::size_t own = m.kind() == MeshKind::radau || last ? p : p - 1;
    l.nonzeros += (own - (e == 0 ? 0 : 1)) * p;
    if (e > 0 && m.kind() == MeshKind::lobatto) {
      l.nonzeros += previous + p - 1;
      l.continuity_rows += 1;
      l.continuity_nonzeros += previous + p - 1;
    }
    previous = p;
  }
  return l;
}

namespace {

Status csr_room(const char* name, const CsrSpan& m, std::size_t rows, std::size_t nonzeros) {
  Status s = check::room(name, m.row_ptr.size(), rows + 1);
  if (s.ok()) s = check::room(name, m.col.size(), nonzeros);
  if (s.ok()) s = check::room(name, m.values.size(), nonzeros);
  return s;
}

// Writes compressed rows in order; with no storage, writes nothing.
struct RowWriter {
  std::int64_t *row_ptr, *col;
  double* values;
  std::size_t row = 0, nz = 0;
  explicit RowWriter(const CsrSpan& m)
      : row_ptr(m.row_ptr.empty() ? nullptr : m.row_ptr.data()),
        col(m.col.data()),
        values(m.values.data()) {}
  void begin() {
    if (row_ptr != nullptr) row_ptr[row++] = static_cast<std::int64_t>(nz);
  }
  // Only into a writer with storage.
  void put(std::size_t c, double v) {
    col[nz] = static_cast<std::int64_t>(c);
    values[nz++] = v;
  }
  void end() {
    if (row_ptr != nullptr) row_ptr[row] = static_cast<std::int64_t>(nz);
  }
};

// The pending last rows of an element, for the interface with the next.
struct MeshWork {
  double *d1, *d2, *l;
  static MeshWork carve(detail::Workspace& w, std::size_t largest) {
    return {w.take(largest), w.take(largest), w.take(largest)};
  }
};

}  // namespace

std::size_t mesh_scratch(const MeshTable& m) noexcept {
  return detail::measure<MeshWork>(m.largest());
}

Status mesh(const MeshTable& m, const MeshSpan& out, std::span<double> scratch) noexcept {
  const MeshLayout l = mesh_layout(m);
  const bool body = m.geometry() != Geometry::none;
  const bool laplacian = body && !out.L.row_ptr.empty();
  MeshWork pending{};
  Status s = check::room("x", out.x.size(), l.nodes);
  if (s.ok()) s = check::room("element", out.element.size(), l.nodes);
  if (s.ok()) s = check::room("W", out.W.size(), l.nodes);
  if (s.ok()) s = csr_room("D1", out.D1, l.nodes, l.nonzeros);
  if (s.ok()) s = csr_room("D2", out.D2, l.nodes, l.nonzeros);
  if (s.ok() && (l.continuity_rows > 0 || !out.J.row_ptr.empty()))
    s = csr_room("J", out.J, l.continuity_rows, l.continuity_nonzeros);
  if (s.ok() && laplacian) s = csr_room("L", out.L, l.nodes, l.nonzeros);
  if (s.ok() && body && !out.g.empty()) s = check::room("g", out.g.size(), l.nodes);
  if (s.ok()) s = detail::carve(scratch, pending, l.largest_element);
  if (!s.ok()) return s;

  const double a_dim = static_cast<int>(m.geometry());
  const double R = m.breaks().back();
  const std::span<const Element> els = m.elements();
  RowWriter d1(out.D1), d2(out.D2), j(out.J), lw(body ? out.L : CsrSpan{});
  for (std::size_t k = 0; k < l.nodes; ++k) out.W[k] = 0.0;
  if (body && !out.g.empty())
    for (std::size_t k = 0; k < l.nodes; ++k) out.g[k] = 0.0;
  std::size_t previous_p = 0;
  double previous_weight = 0;  // the volume weight of the previous element's last node
  for (std::size_t el = 0; el < els.size(); ++el) {
    const Element& E = els[el];
    const UnitElement& u = m.unit(el);
    const std::size_t p = size_of(u.p), start = E.first;
    const double a = E.a, b = E.b, h = b - a;
    const bool centre = u.rule == ElementRule::centre;
    // The volume weight of local node k, normalised so that they sum to 1
    // over the body: the integral of f x^(a-1) times a / R^a.
    const auto volume = [&](std::size_t k) {
      if (centre) return u.V[k] * std::pow(h / R, a_dim);
      const double x = out.x[start + k];
      return a_dim * (h / R) * u.W[k] * std::pow(x / R, a_dim - 1);
    };
    for (std::size_t k = 0; k < p; ++k) {
      out.x[start + k] = map_point({a, b}, h, u.t[k]);
      if (el == 0 || k > 0) out.element[start + k] = static_cast<std::int64_t>(el);
      out.W[start + k] = out.W[start + k] + (body ? volume(k) : h * u.W[k]);
    }
    const double inverse = 1 / h;
    const auto row1 = [&](std::size_t r, std::size_t c) {
      return scaled(u.D1[r * p + c], inverse, 1);
    };
    const auto row2 = [&](std::size_t r, std::size_t c) {
      return scaled(u.D2[r * p + c], inverse, 2);
    };
    // The body's Laplacian: the centre's own, elsewhere d2/dx2 + (a-1)/x d/dx.
    const auto rowL = [&](std::size_t r, std::size_t c) {
      if (centre) return scaled(u.L[r * p + c], inverse, 2);
      if (a_dim == 1) return row2(r, c);
      return row2(r, c) + (a_dim - 1) / out.x[start + r] * row1(r, c);
    };
    const auto whole_row = [&](std::size_t r) {
      const double* r1 = u.D1.data() + r * p;
      const double* r2 = u.D2.data() + r * p;
      d1.begin();
      d2.begin();
      for (std::size_t c = 0; c < p; ++c) {
        d1.put(start + c, scaled(r1[c], inverse, 1));
        d2.put(start + c, scaled(r2[c], inverse, 2));
      }
      if (!laplacian) return;
      lw.begin();
      for (std::size_t c = 0; c < p; ++c) lw.put(start + c, rowL(r, c));
    };
    if (el == 0) {
      whole_row(0);
    } else if (m.kind() == MeshKind::lobatto) {
      // The interface with the element before: the mean of the two rows, and
      // the difference of the first-derivative rows for J. On a body, L
      // balances the flux across it against both elements' volume weights.
      const std::size_t before = start - (previous_p - 1);
      const double wl = previous_weight, wr = body ? volume(0) : 0.0, total = wl + wr;
      const double flux = body ? a_dim / R * std::pow(out.x[start] / R, a_dim - 1) : 0.0;
      d1.begin();
      d2.begin();
      j.begin();
      if (laplacian) lw.begin();
      for (std::size_t c = 0; c + 1 < previous_p; ++c) {
        d1.put(before + c, 0.5 * pending.d1[c]);
        d2.put(before + c, 0.5 * pending.d2[c]);
        j.put(before + c, pending.d1[c]);
        if (laplacian) lw.put(before + c, (wl * pending.l[c] - flux * pending.d1[c]) / total);
      }
      const std::size_t last = previous_p - 1;
      d1.put(start, 0.5 * (pending.d1[last] + row1(0, 0)));
      d2.put(start, 0.5 * (pending.d2[last] + row2(0, 0)));
      j.put(start, pending.d1[last] - row1(0, 0));
      if (laplacian)
        lw.put(start,
               (wl * pending.l[last] + wr * rowL(0, 0) + flux * (row1(0, 0) - pending.d1[last])) /
                   total);
      for (std::size_t c = 1; c < p; ++c) {
        d1.put(start + c, 0.5 * row1(0, c));
        d2.put(start + c, 0.5 * row2(0, c));
        j.put(start + c, -row1(0, c));
        if (laplacian) lw.put(start + c, (wr * rowL(0, c) + flux * row1(0, c)) / total);
      }
    }
    // The element's own rows: its interior nodes, and for Radau its right
    // end; for Lobatto the right end is the next interface, or the last node.
    const bool last_element = el + 1 == els.size();
    const std::size_t own = m.kind() == MeshKind::radau || last_element ? p : p - 1;
    for (std::size_t r = 1; r < own; ++r) whole_row(r);
    if (m.kind() == MeshKind::lobatto && !last_element) {
      for (std::size_t c = 0; c < p; ++c) {
        pending.d1[c] = row1(p - 1, c);
        pending.d2[c] = row2(p - 1, c);
        if (laplacian) pending.l[c] = rowL(p - 1, c);
      }
      if (body) previous_weight = volume(p - 1);
    }
    if (body && last_element && !out.g.empty())
      for (std::size_t c = 0; c < p; ++c) out.g[start + c] = row1(p - 1, c);
    previous_p = p;
  }
  d1.end();
  d2.end();
  j.end();
  lw.end();
  return s;
}

Status mesh_matches(const char* name, std::span<const double> x, std::span<const double> element,
                    int base, const MeshTable& m) noexcept {
  bool same = x.size() == m.nodes() && element.size() == m.nodes();
  const std::span<const Element> els = m.elements();
  for (std::size_t e = 0; e < els.size() && same; ++e)
    for (int j = 0; j < els[e].nodes && same; ++j) {
      const std::size_t i = els[e].first + size_of(j);
      // A shared end belongs to the element on its left.
      same = x[i] == m.node(e, j) &&
             (j == 0 && e > 0 ? true : element[i] == static_cast<double>(e) + base);
    }
  if (same) return {};
  Status s;
  s.code = Errc::bad_mesh;
  s.argument = name;
  return s;
}

// ---------------------------------------------------------------------------
// Evaluation at points

namespace {

// What one row at a point needs, for elements of up to p nodes.
struct PointWork {
  double *part, *work;
  static PointWork carve(detail::Workspace& w, std::size_t p, int order) {
    const std::size_t k = std::min(static_cast<std::size_t>(order), p > 0 ? p - 1 : 0);
    return {w.take(p), w.take(std::max(2 * p, detail::point_row_work(p, k)))};
  }
};

// Row of the order-th derivative of the interpolant on the unit nodes s at
// v (the node j of s when j >= 0), written to out (p values).
void unit_row(const UnitElement& u, double v, int j, int order, double* out, const PointWork& w) {
  const int p = u.p;
  const double* s = u.s.data();
  if (order == 0) {
    detail::barycentric_row(p, s, u.lambda.data(), u.scale, s[0], s[p - 1], j >= 0 ? s[j] : v, out,
                            1, w.work);
    return;
  }
  if (order >= p) {
    for (int c = 0; c < p; ++c) out[c] = 0.0;
    return;
  }
  if (j < 0) {
    const double* hit = std::find(s, s + p, v);
    if (hit != s + p) j = static_cast<int>(hit - s);
  }
  if (j >= 0) {
    detail::node_derivative_row(p, s, u.split.data(), j, order, out, 1, w.work);
    return;
  }
  detail::point_derivative_row(p, s, u.split.data(), v, order, out, 1, w.work);
}

// Row of the order-th derivative at t of element e's interpolant (its p
// columns), scaled to the element.
void element_row(const MeshTable& m, std::size_t e, double t, int order, double* out,
                 const PointWork& w) {
  const Element& E = m.elements()[e];
  const UnitElement& u = m.unit(e);
  const int p = u.p;
  const double h = E.b - E.a;
  // Beyond the degree of the element's polynomial (twice its nodes' in
  // u = x^2 for the centre) every derivative vanishes.
  const long long degree = u.rule == ElementRule::centre ? 2LL * (p - 1) : p - 1LL;
  if (order > degree) {
    for (int c = 0; c < p; ++c) out[c] = 0.0;
    return;
  }
  // The node at t, if any: one of the two unit nodes around (t - a)/h,
  // which rounding may put on either side of it.
  int j = -1;
  const double guess = std::clamp((t - E.a) / h, 0.0, 1.0);
  const int above = static_cast<int>(std::lower_bound(u.t.begin(), u.t.end(), guess) - u.t.begin());
  for (int k = std::max(above - 1, 0); k <= std::min(above, p - 1) && j < 0; ++k)
    if (map_point({E.a, E.b}, h, u.t[size_of(k)]) == t) j = k;
  if (u.rule != ElementRule::centre) {
    unit_row(u, guess, j, order, out, w);
  } else {
    // y(x) = Y(u), u = (x/h)^2: d^k y / dx^k = sum over q of
    // k! / ((2q - k)! (k - q)!) (2 x/h)^(2q - k) Y^(q)(u) / h^k.
    const double xh = j >= 0 ? u.t[size_of(j)] : guess;  // a = 0: guess is x/h
    const double v = xh * xh;
    if (order == 0) {
      unit_row(u, v, j, 0, out, w);
      return;
    }
    for (int c = 0; c < p; ++c) out[c] = 0.0;
    for (int q = (order + 1) / 2; q <= order && q < p; ++q) {
      double coefficient = 1;
      for (int f = 2; f <= order; ++f) coefficient = coefficient * f;
      for (int f = 2; f <= 2 * q - order; ++f) coefficient = coefficient / f;
      for (int f = 2; f <= order - q; ++f) coefficient = coefficient / f;
      coefficient = coefficient * std::pow(2 * xh, 2 * q - order);
      unit_row(u, v, j, q, w.part, w);
      for (int c = 0; c < p; ++c) out[c] = out[c] + coefficient * w.part[c];
    }
  }
  if (order > 0) {
    const double inverse = 1 / h;
    for (int c = 0; c < p; ++c) out[c] = scaled(out[c], inverse, order);
  }
}

}  // namespace

// An empty mesh (MeshTable's default, or a solve's that made none) has no
// ends to interpolate between.
static Status not_empty(const MeshTable& m, const char* name = "mesh") noexcept {
  Status s;
  if (m.elements().empty()) {
    s.code = Errc::bad_mesh;
    s.argument = name;
    s.form = 3;
  }
  return s;
}

Status mesh_interp_layout(const MeshTable& m, std::span<const double> points,
                          std::size_t& nonzeros) noexcept {
  const std::span<const double> b = m.breaks();
  Status s = not_empty(m);
  if (s.ok()) s = check::points_in_mesh("points", points, b.front(), b.back());
  if (!s.ok()) return s;
  // Elements of one size, the common case, need no search.
  const std::span<const Element> els = m.elements();
  const bool uniform = std::all_of(els.begin(), els.end(),
                                   [&](const Element& e) { return e.nodes == els[0].nodes; });
  std::size_t nz = 0;
  if (uniform)
    nz = points.size() * size_of(els[0].nodes);
  else
    for (const double t : points) nz += size_of(els[m.locate(t)].nodes);
  nonzeros = nz;
  return s;
}

std::size_t mesh_interp_scratch(const MeshTable& m, int order) noexcept {
  return detail::measure<PointWork>(m.largest(), order);
}

Status mesh_interp(const MeshTable& m, std::span<const double> points, int order,
                   const CsrSpan& out, std::span<double> scratch) noexcept {
  int checked = 0;
  PointWork w{};
  const std::span<const double> b = m.breaks();
  Status s = check::order("order", order, checked);
  if (s.ok()) s = not_empty(m);
  if (s.ok()) s = check::points_in_mesh("points", points, b.front(), b.back());
  if (s.ok()) s = check::room("L", out.row_ptr.size(), points.size() + 1);
  if (s.ok()) s = detail::carve(scratch, w, m.largest(), order);
  if (!s.ok()) return s;
  // One pass: the room of each row is checked before it is written.
  const std::size_t room = std::min(out.col.size(), out.values.size());
  RowWriter rows(out);
  for (const double t : points) {
    const std::size_t e = m.locate(t);
    const Element& E = m.elements()[e];
    if (rows.nz + size_of(E.nodes) > room) {
      std::size_t nonzeros = 0;
      (void)mesh_interp_layout(m, points, nonzeros);
      return check::room("L", room, nonzeros);
    }
    rows.begin();
    element_row(m, e, t, order, out.values.data() + rows.nz, w);
    for (int c = 0; c < E.nodes; ++c)
      out.col[rows.nz++] = static_cast<std::int64_t>(E.first + size_of(c));
  }
  rows.end();
  return s;
}

namespace {

struct TransferWork {
  double* row;
  PointWork point;
  static TransferWork carve(detail::Workspace& w, std::size_t p) {
    double* row = w.take(p);
    return {row, PointWork::carve(w, p, 0)};
  }
};

}  // namespace

std::size_t transfer_scratch(const MeshTable& from) noexcept {
  return detail::measure<TransferWork>(from.largest());
}

Status transfer(const MeshTable& from, std::span<const double> y, const MeshTable& to,
                std::span<double> out, std::span<double> scratch) noexcept {
  TransferWork w{};
  const std::span<const double> a = from.breaks(), b = to.breaks();
  Status s = not_empty(from, "from");
  if (s.ok()) s = not_empty(to, "to");
  if (s.ok()) s = check::room("y", y.size(), from.nodes());
  if (s.ok()) s = check::room("out", out.size(), to.nodes());
  if (s.ok() && !(a.front() == b.front() && a.back() == b.back())) {
    s.code = Errc::bad_mesh;
    s.argument = "to";
    s.form = 1;
  }
  if (s.ok()) s = detail::carve(scratch, w, from.largest());
  if (!s.ok()) return s;
  std::size_t k = 0;
  for (std::size_t e = 0; e < to.elements().size(); ++e)
    for (int jn = e == 0 ? 0 : 1; jn < to.elements()[e].nodes; ++jn, ++k) {
      const double t = to.node(e, jn);
      const std::size_t f = from.locate(t);
      const Element& F = from.elements()[f];
      element_row(from, f, t, 0, w.row, w.point);
      double v = 0;
      for (int c = 0; c < F.nodes; ++c) v = v + w.row[c] * y[F.first + size_of(c)];
      out[k] = v;
    }
  return s;
}

}  // namespace velm
