// The mesh object over caller storage: its layout, its refusals of short
// storage, batched evaluation against the element's own interpolation,
// refinement and transfer, and the interval convention shared with rule().
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <velm/core.hpp>

namespace {

using Vec = std::vector<double>;
using Idx = std::vector<std::int64_t>;

velm::MeshTable table_of(const Vec& breaks, const Vec& counts, velm::MeshKind kind,
                         velm::Geometry g = velm::Geometry::none, velm::Exponents e = {}) {
  velm::MeshTable t;
  const velm::Status s = velm::MeshTable::make(breaks, counts, kind, e, g, t);
  EXPECT_TRUE(s.ok());
  return t;
}

std::string text_of(const velm::Status& s) {
  char buf[velm::message_capacity];
  return velm::message(s, 0, buf, sizeof buf);
}

// Everything mesh() writes, sized by its layout.
struct Written {
  velm::MeshLayout l;
  Vec x, W, g, v1, v2, vl, vj;
  Idx el, p1, c1, p2, c2, pl, cl, pj, cj;
  explicit Written(const velm::MeshTable& t) : l(velm::mesh_layout(t)) {
    const std::size_t n = l.nodes;
    x.resize(n), W.resize(n), g.resize(n), el.resize(n);
    for (Idx* p : {&p1, &p2, &pl}) p->resize(n + 1);
    for (Idx* c : {&c1, &c2, &cl}) c->resize(l.nonzeros);
    for (Vec* v : {&v1, &v2, &vl}) v->resize(l.nonzeros);
    pj.resize(l.continuity_rows + 1), cj.resize(l.continuity_nonzeros);
    vj.resize(l.continuity_nonzeros);
  }
  velm::MeshSpan span(bool body) {
    return {x,
            el,
            {p1, c1, v1},
            {p2, c2, v2},
            {pj, cj, vj},
            W,
            body ? velm::CsrSpan{pl, cl, vl} : velm::CsrSpan{},
            body ? std::span<double>(g) : std::span<double>{}};
  }
};

TEST(Mesh, LayoutMatchesWhatIsWritten) {
  for (const velm::MeshKind kind : {velm::MeshKind::lobatto, velm::MeshKind::radau}) {
    const velm::MeshTable t = table_of({0, 0.25, 1, 1.5}, {2, 0, 5}, kind);
    Written w(t);
    Vec scratch(velm::mesh_scratch(t));
    ASSERT_TRUE(velm::mesh(t, w.span(false), scratch).ok());
    EXPECT_EQ(w.p1.back(), static_cast<std::int64_t>(w.l.nonzeros));
    EXPECT_EQ(w.p2.back(), static_cast<std::int64_t>(w.l.nonzeros));
    EXPECT_EQ(w.l.nodes, t.nodes());
    if (kind == velm::MeshKind::lobatto) {
      EXPECT_EQ(w.pj.back(), static_cast<std::int64_t>(w.l.continuity_nonzeros));
    }
    // Each break is a node, exactly.
    EXPECT_EQ(w.x[0], 0.0);
    EXPECT_EQ(w.x.back(), 1.5);
  }
}

TEST(Mesh, ShortStorageIsRefusedByName) {
  const velm::MeshTable t = table_of({0, 0.5, 1}, {3}, velm::MeshKind::lobatto);
  Written w(t);
  Vec scratch(velm::mesh_scratch(t));
  w.v2.pop_back();
  const velm::Status s = velm::mesh(t, w.span(false), scratch);
  EXPECT_EQ(s.code, velm::Errc::bad_storage);
  EXPECT_EQ(text_of(s), "D2 needs room for " + std::to_string(w.l.nonzeros) + " values, got " +
                            std::to_string(w.l.nonzeros - 1));
  Written ok(t);
  Vec small(scratch.size() - 1);
  EXPECT_EQ(text_of(velm::mesh(t, ok.span(false), small)),
            "scratch needs room for " + std::to_string(scratch.size()) + " values, got " +
                std::to_string(small.size()));
}

// A view of the wrong shape names both shapes, even with room enough.
TEST(Mesh, WrongShapeSaysBothShapes) {
  const Vec x = {0, 0.5, 1}, t = {0.25, 0.75};
  Vec L(6), scratch(velm::interp_scratch(3));
  const velm::Status s =
      velm::interp(x, t, 0, velm::MatrixView::row_major(L.data(), 3, 2), scratch);
  EXPECT_EQ(text_of(s), "L must be 2x3, got 3x2");
}

// An element and rule() on the same interval: the same nodes and operators,
// bit for bit, for every kind of element.
TEST(Mesh, ElementEqualsRuleOnItsInterval) {
  const velm::Exponents e{0.5, 1.5};
  const velm::MeshTable t =
      table_of({-1, 0.3, 2.9}, {4}, velm::MeshKind::lobatto, velm::Geometry::none, e);
  Written w(t);
  Vec scratch(velm::mesh_scratch(t));
  ASSERT_TRUE(velm::mesh(t, w.span(false), scratch).ok());
  const std::size_t p = 6;
  Vec x(p), W(p), D1(p * p), D2(p * p), rs(velm::rule_scratch(p));
  ASSERT_TRUE(velm::rule(velm::RuleKind::lobatto, 4, e, {0.3, 2.9},
                         {x, W, velm::MatrixView::row_major(D1.data(), p, p),
                          velm::MatrixView::row_major(D2.data(), p, p)},
                         rs)
                  .ok());
  // The second element's nodes start at global node 5; its interior rows
  // are its own (columns 5..10).
  for (std::size_t k = 0; k < p; ++k) EXPECT_EQ(w.x[5 + k], x[k]);
  for (std::size_t r = 1; r + 1 < p; ++r) {
    const std::int64_t start = w.p1[5 + r];
    for (std::size_t c = 0; c < p; ++c) {
      EXPECT_EQ(w.v1[static_cast<std::size_t>(start) + c], D1[r * p + c]);
      EXPECT_EQ(w.v2[static_cast<std::size_t>(start) + c], D2[r * p + c]);
    }
  }
}

// Batched evaluation gives each element's interpolant: exact for
// polynomials of the element's degree, its derivatives too.
TEST(Mesh, InterpolationIsExactOnEachElement) {
  for (const velm::MeshKind kind : {velm::MeshKind::lobatto, velm::MeshKind::radau}) {
    const velm::MeshTable t = table_of({0, 0.1, 0.35, 1}, {4, 6, 5}, kind);
    Written w(t);
    Vec scratch(velm::mesh_scratch(t));
    ASSERT_TRUE(velm::mesh(t, w.span(false), scratch).ok());
    const auto f = [](double x, int order) {
      // x^5 and its derivatives
      return order == 0 ? std::pow(x, 5) : order == 1 ? 5 * std::pow(x, 4) : 20 * std::pow(x, 3);
    };
    Vec y(w.x.size());
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = f(w.x[i], 0);
    const Vec points = {0, 0.03, 0.1, 0.2, 0.35, 0.6, 0.99, 1, w.x[3]};
    for (int order = 0; order <= 2; ++order) {
      std::size_t nz = 0;
      ASSERT_TRUE(velm::mesh_interp_layout(t, points, nz).ok());
      Vec v(nz), work(velm::mesh_interp_scratch(t, order));
      Idx rp(points.size() + 1), col(nz);
      ASSERT_TRUE(velm::mesh_interp(t, points, order, {rp, col, v}, work).ok());
      for (std::size_t k = 0; k < points.size(); ++k) {
        double got = 0;
        for (auto q = rp[k]; q < rp[k + 1]; ++q)
          got += v[static_cast<std::size_t>(q)] *
                 y[static_cast<std::size_t>(col[static_cast<std::size_t>(q)])];
        EXPECT_NEAR(got, f(points[k], order), 1e-10 * (1 + std::fabs(f(points[k], order))))
            << "order " << order << " at " << points[k];
      }
    }
    // A point on a node takes its exact 0/1 row.
    std::size_t nz = 0;
    const Vec at = {w.x[3]};
    ASSERT_TRUE(velm::mesh_interp_layout(t, at, nz).ok());
    Vec v(nz), work(velm::mesh_interp_scratch(t, 0));
    Idx rp(2), col(nz);
    ASSERT_TRUE(velm::mesh_interp(t, at, 0, {rp, col, v}, work).ok());
    for (std::size_t q = 0; q < nz; ++q) EXPECT_EQ(v[q], col[q] == 3 ? 1.0 : 0.0);
  }
}

// Refinement: a split element or a raised degree, and values carried from
// one mesh to the other, exactly for what the coarse mesh represents.
TEST(Mesh, RefinementAndTransfer) {
  const velm::MeshTable coarse = table_of({0, 0.5, 2}, {3, 4}, velm::MeshKind::lobatto);
  velm::MeshTable split, raised;
  ASSERT_TRUE(coarse.split(1, split).ok());
  ASSERT_TRUE(split.with_degree(0, 7, raised).ok());
  ASSERT_EQ(split.elements().size(), 3u);
  EXPECT_EQ(split.breaks()[2], 1.25);
  EXPECT_EQ(raised.elements()[0].n_interior, 7);
  Written wc(coarse), wr(raised);
  Vec s1(velm::mesh_scratch(coarse)), s2(velm::mesh_scratch(raised));
  ASSERT_TRUE(velm::mesh(coarse, wc.span(false), s1).ok());
  ASSERT_TRUE(velm::mesh(raised, wr.span(false), s2).ok());
  // A quartic everywhere: the coarse elements hold it exactly.
  const auto f = [](double x) { return 1 - 2 * x + x * x * x * x; };
  Vec y(wc.x.size()), out(raised.nodes()), work(velm::transfer_scratch(coarse));
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = f(wc.x[i]);
  ASSERT_TRUE(velm::transfer(coarse, y, raised, out, work).ok());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], f(wr.x[i]), 1e-13);
  // Meshes of different intervals do not transfer.
  const velm::MeshTable other = table_of({0, 1}, {3}, velm::MeshKind::lobatto);
  Vec o(other.nodes());
  EXPECT_EQ(text_of(velm::transfer(coarse, y, other, o, work)),
            "to is not a mesh that velm made: it spans another interval than the mesh the values "
            "come from");
}

// A body on a mesh: the volume average of x^2 over the sphere is 3/5, and
// L is exact for even polynomials across the centre element.
TEST(Mesh, BodyWeightsAndLaplacian) {
  const velm::MeshTable t =
      table_of({0, 0.4, 1}, {4, 5}, velm::MeshKind::lobatto, velm::Geometry::sphere);
  Written w(t);
  Vec scratch(velm::mesh_scratch(t));
  ASSERT_TRUE(velm::mesh(t, w.span(true), scratch).ok());
  double sum = 0, x2 = 0;
  for (std::size_t i = 0; i < w.x.size(); ++i) {
    sum += w.W[i];
    x2 += w.W[i] * w.x[i] * w.x[i];
  }
  EXPECT_NEAR(sum, 1.0, 4e-16);
  EXPECT_NEAR(x2, 0.6, 4e-16);
  // Laplacian of x^4 in a sphere: 20 x^2, at every node.
  for (std::size_t i = 0; i < w.x.size(); ++i) {
    double got = 0;
    for (auto q = w.pl[i]; q < w.pl[i + 1]; ++q)
      got += w.vl[static_cast<std::size_t>(q)] *
             std::pow(w.x[static_cast<std::size_t>(w.cl[static_cast<std::size_t>(q)])], 4);
    EXPECT_NEAR(got, 20 * w.x[i] * w.x[i], 1e-10) << "node " << i;
  }
  // The first node is inside the centre element: the centre is no node.
  EXPECT_GT(w.x[0], 0.0);
  // L is optional: without it the rest is the same.
  Written without(t);
  velm::MeshSpan span = without.span(true);
  span.L = {};
  ASSERT_TRUE(velm::mesh(t, span, scratch).ok());
  EXPECT_EQ(without.W, w.W);
  EXPECT_EQ(without.g, w.g);
}

// Derivatives beyond an element's degree vanish, and the largest order
// returns at once (the centre element's degree is twice its nodes').
TEST(Mesh, OrdersBeyondTheDegreeGiveZeros) {
  for (const velm::Geometry g : {velm::Geometry::none, velm::Geometry::sphere}) {
    const velm::MeshTable t = table_of({0, 0.5, 1}, {4}, velm::MeshKind::lobatto, g);
    const Vec points = {0.1, 0.25, 0.7};
    for (const int order : {9, 2147483647}) {
      std::size_t nz = 0;
      ASSERT_TRUE(velm::mesh_interp_layout(t, points, nz).ok());
      Vec v(nz, 1.0), work(velm::mesh_interp_scratch(t, order));
      Idx rp(points.size() + 1), col(nz);
      ASSERT_TRUE(velm::mesh_interp(t, points, order, {rp, col, v}, work).ok());
      for (const double x : v) EXPECT_EQ(x, 0.0) << "order " << order;
    }
  }
}

TEST(Mesh, RefusesBodiesItCannotBuild) {
  velm::MeshTable t;
  const Vec one = {3};
  EXPECT_EQ(text_of(velm::MeshTable::make(Vec{0.5, 1}, one, velm::MeshKind::lobatto, {},
                                          velm::Geometry::sphere, t)),
            "breaks must start at 0, the centre of the body, got 0.5");
  EXPECT_EQ(text_of(velm::MeshTable::make(Vec{0, 1}, one, velm::MeshKind::radau, {},
                                          velm::Geometry::slab, t)),
            "geometry needs a lobatto mesh, got a radau one");
  EXPECT_EQ(text_of(velm::MeshTable::make(Vec{0, 1}, Vec{2.5}, velm::MeshKind::lobatto, {},
                                          velm::Geometry::none, t)),
            "n_interior must be an integer from 0 to 2147483647, got 2.5");
}

}  // namespace
