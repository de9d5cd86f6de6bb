// The allocating layer against the row routines, bit for bit; its refusals
// with their codes and 0-based positions; checked matrix access.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <velm/check.hpp>
#include <velm/velm.hpp>

namespace {

using Vec = std::vector<double>;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

bool same(const Vec& a, const Vec& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t j = 0; j < a.size(); ++j)
    if (!(a[j] == b[j] || (std::isnan(a[j]) && std::isnan(b[j])))) return false;
  return true;
}

// The allocating layer gives the core entries' bits.
TEST(CheckedLayer, EqualsTheCoreEntries) {
  for (const int n : {0, 1, 2, 5, 17, 40, 98, 150})
    for (const int f : {0, 1, 2, 3}) {
      const velm::Ends ends = velm::ends(f & 1, f & 2);
      const velm::Exponents e{0.5 + n % 3, -0.5 + n % 2};
      const std::size_t nt = static_cast<std::size_t>(n + (f & 1) + (f >> 1));
      Vec x(nt), d1(nt), d2(nt), d3(nt), A(nt * nt), B(nt * nt), w(nt);
      Vec scratch(velm::quadrature_scratch(nt + 8) + velm::matrices_scratch(nt));
      ASSERT_TRUE(velm::node_set(n, ends, e, {x, d1, d2, d3}, scratch).ok());
      const velm::NodeSet s = velm::node_set(n, ends, e);
      ASSERT_TRUE(same(s.nodes, x) && same(s.deriv1, d1) && same(s.deriv2, d2) &&
                  same(s.deriv3, d3));
      ASSERT_TRUE(velm::matrices(n, ends, e,
                                 {x, velm::MatrixView::row_major(A.data(), nt, nt),
                                  velm::MatrixView::row_major(B.data(), nt, nt), w},
                                 scratch)
                      .ok());
      const velm::Matrices m = velm::matrices(n, ends, e);
      ASSERT_TRUE(same(m.nodes, x) && same(m.w, w));
      ASSERT_EQ(m.A.rows(), nt);
      ASSERT_TRUE(same(Vec(m.A.data(), m.A.data() + m.A.size()), A));
      ASSERT_TRUE(same(Vec(m.B.data(), m.B.data() + m.B.size()), B));
      const Vec points = {0.3, nan, 1.25, x.empty() ? 0.5 : x[0]};
      Vec L(points.size() * nt);
      ASSERT_TRUE(
          velm::interp(x, points, velm::MatrixView::row_major(L.data(), points.size(), nt), scratch)
              .ok());
      const velm::Matrix M = velm::interp(x, points);
      ASSERT_EQ(M.rows(), points.size());
      ASSERT_TRUE(same(Vec(M.data(), M.data() + M.size()), L));
      Vec W(nt);
      ASSERT_TRUE(velm::quadrature(x, e, W, scratch).ok());
      ASSERT_TRUE(same(velm::quadrature(x, e), W));
    }
}

struct Refusal {
  const char* what;
  void (*call)();
  velm::Errc code;
  const char* text;
};

const Refusal refusals[] = {
    {"negative count", [] { velm::node_set(-1, velm::Ends::none); }, velm::Errc::bad_count,
     "n_interior must be a count from 0 to 2147483647, got -1"},
    {"count overflows with the ends", [] { velm::node_set(2147483647, velm::Ends::both); },
     velm::Errc::too_many_nodes, "n_interior must be at most 2147483645, got 2147483647"},
    {"alpha -1",
     [] {
       velm::matrices(3, velm::Ends::both, {-1, 0});
     },
     velm::Errc::bad_exponent, "alpha must be finite and greater than -1, got -1"},
    {"beta NaN",
     [] {
       velm::node_set(3, velm::Ends::both, {0, nan});
     },
     velm::Errc::bad_exponent, "beta must be finite and greater than -1, got NaN"},
    {"repeated node",
     [] {
       velm::interp(Vec{0, 0.5, 0}, Vec{0.3});
     },
     velm::Errc::bad_nodes, "nodes must be distinct, got 0 at positions 0 and 2"},
    {"infinite node",
     [] {
       velm::quadrature(Vec{0, inf});
     },
     velm::Errc::bad_nodes, "nodes must be finite, got Inf at position 1"},
    {"quadrature alpha",
     [] {
       velm::quadrature(Vec{0, 1}, {-2, 0});
     },
     velm::Errc::bad_exponent, "alpha must be finite and greater than -1, got -2"},
    {"reversed interval",
     [] {
       velm::rule(velm::RuleKind::gauss, 3, {}, {1, 0});
     },
     velm::Errc::bad_interval,
     "interval must be [a, b] with a < b, both finite and b - a finite, got [1, 0]"},
    {"interval too long",
     [] {
       velm::matrices(3, velm::Ends::none, {}, {-1e308, 1e308});
     },
     velm::Errc::bad_interval,
     "interval must be [a, b] with a < b, both finite and b - a finite, got [-1e+308, 1e+308]"},
    {"node outside the interval",
     [] {
       velm::quadrature(Vec{1, 2, 3.5}, {}, {1, 3});
     },
     velm::Errc::bad_nodes, "nodes must lie in [1, 3], got 3.5 at position 2"},
    {"integration outside",
     [] {
       velm::integration(Vec{0.5, 2}, {1, 3});
     },
     velm::Errc::bad_nodes, "nodes must lie in [1, 3], got 0.5 at position 0"},
    {"negative order",
     [] {
       velm::interp(Vec{0, 1}, Vec{0.5}, -1);
     },
     velm::Errc::bad_order, "order must be an integer from 0 to 2147483647, got -1"},
    {"no geometry", [] { velm::symmetric(3, velm::Geometry::none); }, velm::Errc::bad_geometry,
     "geometry must be 'slab', 'cylinder' or 'sphere', got '(no body)'"},
    // Values outside the enums, refused rather than read as the nearest one.
    {"geometry out of range", [] { velm::symmetric(3, static_cast<velm::Geometry>(4)); },
     velm::Errc::bad_geometry, ""},
    {"rule kind out of range", [] { velm::rule(static_cast<velm::RuleKind>(7), 3); },
     velm::Errc::bad_kind, ""},
    {"rule points, kind out of range", [] { velm::rule_points(static_cast<velm::RuleKind>(4), 3); },
     velm::Errc::bad_kind, ""},
    {"ends out of range", [] { velm::matrices(3, static_cast<velm::Ends>(7)); },
     velm::Errc::bad_kind, ""},
    {"node set, ends out of range", [] { velm::node_set(3, static_cast<velm::Ends>(4)); },
     velm::Errc::bad_kind, ""},
    {"mesh kind out of range",
     [] {
       velm::mesh(Vec{0, 1}, 3, static_cast<velm::MeshKind>(2));
     },
     velm::Errc::bad_kind, ""},
    {"mesh geometry out of range",
     [] {
       velm::mesh(Vec{0, 1}, 3, velm::MeshKind::lobatto, {}, static_cast<velm::Geometry>(5));
     },
     velm::Errc::bad_geometry, ""},
    {"rule points on too short an interval",
     [] {
       velm::rule_points(velm::RuleKind::gauss, 3, {}, {1, 1 + 0x1p-52});
     },
     velm::Errc::bad_interval, ""},
};

TEST(CheckedLayer, RefusesWithCodesAndZeroBasedPositions) {
  for (const Refusal& r : refusals) {
    try {
      r.call();
      ADD_FAILURE() << r.what << ": no exception";
    } catch (const velm::InvalidArgument& e) {
      EXPECT_EQ(e.code(), r.code) << r.what;
      EXPECT_STREQ(e.mnemonic(), velm::mnemonic(r.code)) << r.what;
      // The texts are the core's (tests/core/messages_test.cpp); here only
      // their translation: positions from 0.
      if (std::string(r.text).find("position") != std::string::npos) {
        EXPECT_EQ(std::string(e.what()), r.text) << r.what;
      }
    }
  }
}

// A refusal of the zero search is NoConvergence, with its code.
TEST(CheckedLayer, NoConvergenceCarriesItsCode) {
  velm::Status s;
  s.code = velm::Errc::no_convergence;
  s.form = 2;
  s.expected = 50;
  s.alpha = 1e6;
  try {
    velm::raise_if_refused(s);
    ADD_FAILURE() << "no exception";
  } catch (const velm::NoConvergence& e) {
    EXPECT_EQ(e.code(), velm::Errc::no_convergence);
    EXPECT_STREQ(e.mnemonic(), "noConvergence");
    EXPECT_NE(std::string(e.what()).find("alpha = 1000000"), std::string::npos);
  }
  // Exponents near -1 are no longer a failure.
  EXPECT_EQ(velm::node_set(50, velm::Ends::none, {-0.99999, -0.99999}).nodes.size(), 50u);
}

// Names parse in any case, and an unknown name is listed against the choices.
TEST(CheckedLayer, NamesOfKindsAndGeometries) {
  velm::RuleKind k{};
  EXPECT_TRUE(velm::check::rule_kind("kind", "Radau-Right", k).ok());
  EXPECT_EQ(k, velm::RuleKind::radau_right);
  velm::Geometry g{};
  EXPECT_TRUE(velm::check::geometry("geometry", "SPHERE", g).ok());
  EXPECT_EQ(g, velm::Geometry::sphere);
  char text[velm::message_capacity];
  const velm::Status s = velm::check::rule_kind("kind", "simpson", k);
  EXPECT_EQ(s.code, velm::Errc::bad_kind);
  EXPECT_STREQ(velm::message(s, 0, text, sizeof text),
               "kind must be 'gauss', 'radau-left', 'radau-right' or 'lobatto', got 'simpson'");
  const std::string long_name(300, 'x');
  velm::message(velm::check::geometry("geometry", long_name, g), 0, text, sizeof text);
  EXPECT_EQ(std::string(text), "geometry must be 'slab', 'cylinder' or 'sphere', got '" +
                                   std::string(40, 'x') + "...'");
}

// The rules' parts agree with the lower layer: on [0, 1] the nodes and
// matrices of the shifted set bit for bit; on [a, b] the mapped nodes and
// the weights scaled by h.
TEST(Rules, AgreeWithTheLowerLayer) {
  const velm::Exponents e{0.5, 1.5};
  const struct {
    velm::RuleKind kind;
    velm::Ends ends;
  } kinds[] = {{velm::RuleKind::gauss, velm::Ends::none},
               {velm::RuleKind::radau_left, velm::Ends::left},
               {velm::RuleKind::radau_right, velm::Ends::right},
               {velm::RuleKind::lobatto, velm::Ends::both}};
  for (const auto& k : kinds) {
    const int l = velm::left_nodes(k.ends), r = velm::right_nodes(k.ends);
    const velm::Rule rule = velm::rule(k.kind, 7, e);
    const velm::Matrices m = velm::matrices(7, k.ends, {e.alpha + r, e.beta + l});
    EXPECT_TRUE(same(rule.nodes, m.nodes));
    EXPECT_TRUE(same(Vec(rule.D1.data(), rule.D1.data() + rule.D1.size()),
                     Vec(m.A.data(), m.A.data() + m.A.size())));
    EXPECT_TRUE(same(rule.weights, velm::quadrature(rule.nodes, e)));
    const velm::Rule far = velm::rule(k.kind, 7, e, {10, 14});
    EXPECT_EQ(far.nodes.front(), l ? 10.0 : 10 + 4 * rule.nodes.front());
    EXPECT_EQ(far.nodes.back(), r ? 14.0 : 10 + 4 * rule.nodes.back());
    for (std::size_t j = 0; j < far.nodes.size(); ++j)
      EXPECT_EQ(far.weights[j], 4 * rule.weights[j]);
    // velm_quadrature recognises the mapped rule and gives its weights.
    EXPECT_TRUE(same(velm::quadrature(far.nodes, e, {10, 14}), far.weights));
  }
}

// rule_points gives the rule's nodes and weights bit for bit without its
// matrices, on [0, 1] and on other intervals, for weights with exponents.
TEST(Rules, PointsAreTheRulesNodesAndWeights) {
  const velm::RuleKind kinds[] = {velm::RuleKind::gauss, velm::RuleKind::radau_left,
                                  velm::RuleKind::radau_right, velm::RuleKind::lobatto};
  const struct {
    velm::Exponents e;
    velm::Interval iv;
  } cases[] = {{{}, {}}, {{0.5, 1.5}, {10, 14}}, {{-0.75, 3}, {-1e-3, 1.7}}, {{2, 0}, {-5, -4}}};
  for (const velm::RuleKind kind : kinds)
    for (const auto& c : cases)
      for (const int n : {0, 1, 6, 40}) {
        const velm::Rule r = velm::rule(kind, n, c.e, c.iv);
        const velm::RulePoints p = velm::rule_points(kind, n, c.e, c.iv);
        EXPECT_TRUE(same(p.x, r.nodes)) << static_cast<int>(kind) << " " << n;
        EXPECT_TRUE(same(p.W, r.weights)) << static_cast<int>(kind) << " " << n;
      }
}

// The solution of A c = b by Gaussian elimination with partial pivoting,
// A dense n x n in row order (a test's own small solver).
Vec solve(std::vector<double> A, Vec b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r * n + c]) > std::fabs(A[p * n + c])) p = r;
    for (std::size_t j = 0; j < n; ++j) std::swap(A[c * n + j], A[p * n + j]);
    std::swap(b[c], b[p]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = A[r * n + c] / A[c * n + c];
      for (std::size_t j = c; j < n; ++j) A[r * n + j] -= f * A[c * n + j];
      b[r] -= f * b[c];
    }
  }
  for (std::size_t c = n; c-- > 0;) {
    for (std::size_t j = c + 1; j < n; ++j) b[c] -= A[c * n + j] * b[j];
    b[c] /= A[c * n + c];
  }
  return b;
}

// The effectiveness factor of first-order kinetics, L c = phi^2 c inside
// and c = 1 at the surface, with L and W of a body (dense L in row order).
double effectiveness(const std::vector<double>& L, std::span<const double> W, double phi) {
  const std::size_t n = W.size();
  std::vector<double> A(L);
  for (std::size_t i = 0; i + 1 < n; ++i) A[i * n + i] -= phi * phi;
  for (std::size_t j = 0; j < n; ++j) A[(n - 1) * n + j] = j + 1 == n ? 1.0 : 0.0;
  Vec b(n, 0.0);
  b[n - 1] = 1.0;
  const Vec c = solve(A, b);
  double eta = 0;
  for (std::size_t j = 0; j < n; ++j) eta += W[j] * c[j];
  return eta;
}

TEST(Bodies, EffectivenessFactorOfTheSphere) {
  const auto exact = [](double phi) { return 3 * (phi / std::tanh(phi) - 1) / (phi * phi); };
  // One element: the symmetric body at a moderate modulus.
  const velm::Symmetric s = velm::symmetric(12, velm::Geometry::sphere);
  std::vector<double> L(s.L.data(), s.L.data() + s.L.size());
  EXPECT_NEAR(effectiveness(L, s.W, 3) / exact(3), 1.0, 1e-13);
  // phi = 500: a mesh graded into the surface layer; the user writes only
  // the surface condition.
  const Vec breaks = {0, 0.9, 0.96, 0.98, 0.99, 0.995, 0.998, 0.9995, 1};
  const velm::Mesh m = velm::mesh(breaks, 8, velm::MeshKind::lobatto, {}, velm::Geometry::sphere);
  const std::size_t n = m.x.size();
  std::vector<double> dense(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) dense[i * n + j] = m.L.at(i, j);
  EXPECT_NEAR(effectiveness(dense, m.W, 500) / exact(500), 1.0, 1e-12);
}

TEST(Rules, SymmetricBodiesIntegrationAndBarycentricWeights) {
  const velm::Symmetric s = velm::symmetric(12, velm::Geometry::sphere);
  EXPECT_EQ(s.nodes.back(), 1.0);
  double total = 0;
  for (const double w : s.W) total += w;
  EXPECT_NEAR(total, 1.0, 4e-16);
  EXPECT_EQ(s.W.back(), 0.0);  // alpha = 0: the Gauss rule of the interior
  const velm::Symmetric s1 = velm::symmetric(12, velm::Geometry::sphere, 1.0);
  EXPECT_GT(s1.W.back(), 0.0);  // alpha = 1: the Radau rule with the surface
  // The integral from 1 of x^2 at each node of a right Radau rule on [1, 3].
  const Vec r = velm::rule(velm::RuleKind::radau_right, 12, {}, {1, 3}).nodes;
  const velm::Matrix Q = velm::integration(r, {1, 3});
  for (std::size_t i = 0; i < r.size(); ++i) {
    double v = 0;
    for (std::size_t j = 0; j < r.size(); ++j) v += Q(i, j) * r[j] * r[j];
    EXPECT_NEAR(v, (std::pow(r[i], 3) - 1) / 3, 32 * 9 * 0x1p-52);
  }
  // Chebyshev points: weights alternate, the ends half, at any scale.
  Vec x(9);
  for (std::size_t j = 0; j < x.size(); ++j) x[j] = 1e-250 * std::cos(M_PI * j / 8.0);
  // (The cosines are rounded, which moves the weights by a few eps.)
  const Vec w = velm::barycentric(x);
  double largest = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    EXPECT_NEAR(w[j], (j % 2 ? -1.0 : 1.0) * (j == 0 || j == 8 ? 0.5 : 1.0), 4e-15);
    largest = std::fmax(largest, std::fabs(w[j]));
  }
  EXPECT_EQ(largest, 1.0);
}

// Entry (i, j) of a compressed-row matrix applied to f at the nodes.
double apply_row(const velm::Csr& m, std::size_t i, const Vec& f) {
  double v = 0;
  for (std::int64_t k = m.row_ptr[i]; k < m.row_ptr[i + 1]; ++k)
    v += m.values[static_cast<std::size_t>(k)] *
         f[static_cast<std::size_t>(m.col[static_cast<std::size_t>(k)])];
  return v;
}

// The mesh's rows are its elements' rules on their intervals: each row at
// a node of one element is that element's row (scaled from [0, 1], so to
// rounding), an interface row the mean, J the difference; the weights
// add up the elements' own.
TEST(Meshes, AreAssembledFromTheElementRules) {
  const Vec breaks = {0, 0.2, 0.5, 1.25};
  const std::vector<int> counts = {2, 5, 3};
  const velm::Mesh m = velm::mesh(breaks, counts, velm::MeshKind::lobatto, {0.5, 0.25});
  std::size_t start = 0;
  for (std::size_t e = 0; e < 3; ++e) {
    const velm::Rule r =
        velm::rule(velm::RuleKind::lobatto, counts[e], {0.5, 0.25}, {breaks[e], breaks[e + 1]});
    const std::size_t p = r.nodes.size();
    for (std::size_t k = 0; k < p; ++k) {
      EXPECT_NEAR(m.x[start + k], r.nodes[k], 4e-16 * 1.25);
      const bool left_interface = k == 0 && e > 0, right_interface = k + 1 == p && e < 2;
      // Scaling the unit rule and forming it on the element differ by a few
      // units of rounding of the row's largest entry.
      double big1 = 0, big2 = 0;
      for (std::size_t c = 0; c < p; ++c) {
        big1 = std::fmax(big1, std::fabs(r.D1.at(k, c)));
        big2 = std::fmax(big2, std::fabs(r.D2.at(k, c)));
      }
      for (std::size_t c = 0; c < p && !left_interface && !right_interface; ++c) {
        EXPECT_NEAR(m.D1.at(start + k, start + c), r.D1.at(k, c), 16 * 0x1p-52 * big1);
        EXPECT_NEAR(m.D2.at(start + k, start + c), r.D2.at(k, c), 16 * 0x1p-52 * big2);
      }
    }
    start += p - 1;
  }
  // J: the left element's last D1 row minus the right element's first.
  const velm::Rule r0 = velm::rule(velm::RuleKind::lobatto, 2, {0.5, 0.25}, {0, 0.2});
  const velm::Rule r1 = velm::rule(velm::RuleKind::lobatto, 5, {0.5, 0.25}, {0.2, 0.5});
  EXPECT_NEAR(m.J.at(0, 0), r0.D1.at(3, 0), 1e-12);
  EXPECT_NEAR(m.J.at(0, 3), r0.D1.at(3, 3) - r1.D1.at(0, 0), 1e-11);
  EXPECT_NEAR(m.J.at(0, 4), -r1.D1.at(0, 1), 1e-12);
  EXPECT_NEAR(m.D1.at(3, 4), 0.5 * r1.D1.at(0, 1), 1e-12);
  EXPECT_EQ(m.J.rows, 2u);
  EXPECT_EQ(m.element, (std::vector<std::int64_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}));
}

// On a C1 piecewise polynomial of the elements' degree D1 is exact
// everywhere and J vanishes; on one that is not C1, the interface rows are
// the mean of the one-sided derivatives. W integrates each element to its
// rule's degree.
TEST(Meshes, ExactOnPiecewisePolynomials) {
  const Vec breaks = {-1, -0.4, 0.1, 2};
  for (const velm::MeshKind kind : {velm::MeshKind::lobatto, velm::MeshKind::radau}) {
    const velm::Mesh m = velm::mesh(breaks, 4, kind);
    const std::size_t n = m.x.size();
    Vec f(n), kinked(n);
    for (std::size_t i = 0; i < n; ++i) {
      f[i] = std::pow(m.x[i], 5);
      kinked[i] = std::fabs(m.x[i] - 0.1) * m.x[i];  // a kink at the break 0.1
    }
    for (std::size_t i = kind == velm::MeshKind::radau ? 1 : 0; i < n; ++i) {
      EXPECT_NEAR(apply_row(m.D1, i, f), 5 * std::pow(m.x[i], 4), 1e-11);
      EXPECT_NEAR(apply_row(m.D2, i, f), 20 * std::pow(m.x[i], 3), 1e-9);
    }
    const double degree = kind == velm::MeshKind::lobatto ? 9 : 8;  // 2m + 1 or 2m
    double integral = 0;
    for (std::size_t i = 0; i < n; ++i) integral += m.W[i] * std::pow(m.x[i], degree);
    EXPECT_NEAR(integral, (std::pow(2.0, degree + 1) - std::pow(-1.0, degree + 1)) / (degree + 1),
                1e-12);
    if (kind == velm::MeshKind::radau) continue;
    for (std::size_t r = 0; r < m.J.rows; ++r) EXPECT_NEAR(apply_row(m.J, r, f), 0.0, 1e-11);
    // At the kink x = 0.1 (node 10): one-sided slopes 2(0.1) - 0.1 = 0.1 and
    // -0.1; their mean 0; J gives their difference, -0.2.
    ASSERT_EQ(m.x[10], 0.1);
    EXPECT_NEAR(apply_row(m.D1, 10, kinked), 0.0, 1e-13);
    EXPECT_NEAR(apply_row(m.J, 1, kinked), -0.2, 1e-13);
  }
}

// Whatever exponents place the nodes, W integrates f dx: on each element
// exactly for the degree of its nodes' interpolant.
TEST(Meshes, WeightsIntegrateDxForAnyExponents) {
  const Vec breaks = {0, 1, 3};
  for (const velm::MeshKind kind : {velm::MeshKind::lobatto, velm::MeshKind::radau}) {
    const velm::Mesh m = velm::mesh(breaks, 2, kind, {1.0, 0.5});
    for (int d = 0; d <= 2; ++d) {
      double integral = 0;
      for (std::size_t i = 0; i < m.x.size(); ++i) integral += m.W[i] * std::pow(m.x[i], d);
      EXPECT_NEAR(integral, std::pow(3.0, d + 1) / (d + 1), 1e-13) << static_cast<int>(kind) << d;
    }
  }
}

TEST(Meshes, InterpolationTakesTheLeftElementAtABreak) {
  const velm::Mesh m = velm::mesh(Vec{0, 1, 2}, 3, velm::MeshKind::lobatto);
  const velm::Csr L = velm::mesh_interp(m, Vec{1.0, 1.5}, 0);
  EXPECT_EQ(L.row_ptr, (std::vector<std::int64_t>{0, 5, 10}));
  EXPECT_EQ(L.col.front(), 0);
  EXPECT_EQ(L.at(0, 4), 1.0);
  EXPECT_EQ(L.col[5], 4);
  EXPECT_THROW(velm::mesh_interp(m, Vec{2.5}), velm::InvalidArgument);
  EXPECT_THROW(velm::mesh(Vec{0, 1, 1}, 3, velm::MeshKind::lobatto), velm::InvalidArgument);
  EXPECT_THROW(velm::mesh(Vec{0, 1, 2}, std::vector<int>{1, 2, 3}, velm::MeshKind::radau),
               velm::InvalidArgument);
}

TEST(CheckedLayer, NoNodeCapOfItsOwn) {
  // The 100-node limit is the MEX storage's, not the library's.
  const velm::Matrices m = velm::matrices(110, velm::Ends::both, {0.5, 0.5});
  EXPECT_EQ(m.nodes.size(), 112u);
  EXPECT_EQ(velm::interp(m.nodes, Vec{0.25}).cols(), 112u);
  Vec x(150);
  for (std::size_t j = 0; j < x.size(); ++j) x[j] = 0.5 - 0.5 * std::cos(M_PI * j / 149.0);
  EXPECT_EQ(velm::quadrature(x).size(), 150u);
}

TEST(CheckedLayer, EmptySets) {
  const velm::Matrices m = velm::matrices(0, velm::Ends::none);
  EXPECT_TRUE(m.nodes.empty() && m.A.empty() && m.A.rows() == 0 && m.w.empty());
  EXPECT_EQ(velm::interp(Vec{}, Vec{0.5, 0.7}).rows(), 2u);
  EXPECT_TRUE(velm::interp(Vec{0, 1}, Vec{}).empty());
  EXPECT_TRUE(velm::quadrature(Vec{}).empty());
}

TEST(Matrix, CheckedAccessAndData) {
  velm::Matrix L = velm::interp(Vec{0, 0.5, 1}, Vec{0.25, 0.75});
  ASSERT_EQ(L.rows(), 2u);
  ASSERT_EQ(L.cols(), 3u);
  EXPECT_EQ(L.at(1, 2), L.data()[1 * 3 + 2]);
  EXPECT_EQ(L.row(1)[0], L(1, 0));
  EXPECT_THROW(L.at(0, 3), std::out_of_range);
  EXPECT_THROW(L.at(2, 0), std::out_of_range);
  L.at(0, 0) = 7;
  EXPECT_EQ(L(0, 0), 7);
}

}  // namespace
