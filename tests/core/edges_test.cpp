// The engine at its edges: derivative rows against exact references at hard
// points (tests/data/rows.txt), rule masses for large exponents, and the
// integration matrix on an interval far from 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include <velm/core.hpp>
#include <velm/velm.hpp>

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double largest = std::numeric_limits<double>::max();

// A case of a reference table in tests/data: "case" and its fields, a
// line of nodes (hex) and a line of exact values.
struct TableCase {
  std::vector<std::string> fields;
  std::vector<double> nodes;
  std::vector<long double> exact;
  double number(std::size_t k) const { return std::strtod(fields[k].c_str(), nullptr); }
};

std::vector<TableCase> read_table(const std::string& file) {
  std::ifstream in(std::string(VELM_DATA_DIR) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<TableCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "case") {
      cases.emplace_back();
      for (std::string v; fields >> v;) cases.back().fields.push_back(v);
    } else if (word == "nodes") {
      for (std::string v; fields >> v;)
        cases.back().nodes.push_back(std::strtod(v.c_str(), nullptr));
    } else {
      for (std::string v; fields >> v;)
        cases.back().exact.push_back(std::strtold(v.c_str(), nullptr));
    }
  }
  return cases;
}

// Every entry within 8 eps of the largest exact entry of its row that a
// double holds; entries beyond the double range are infinities of their sign.
TEST(Edges, DerivativeRowsAtHardPointsAreExact) {
  const std::vector<TableCase> cases = read_table("rows.txt");
  ASSERT_GT(cases.size(), 50u);
  for (const TableCase& c : cases) {
    // case <label> <order> <t>
    const std::string& label = c.fields[0];
    const int order = static_cast<int>(c.number(1));
    const double point = c.number(2);
    const std::size_t n = c.nodes.size();
    ASSERT_EQ(c.exact.size(), n) << label;
    std::vector<double> row(n), scratch(velm::interp_scratch(n, static_cast<std::size_t>(order)));
    const double t[1] = {point};
    ASSERT_TRUE(
        velm::interp(c.nodes, t, order, velm::MatrixView::row_major(row.data(), 1, n), scratch)
            .ok());
    long double scale = 0;
    for (long double v : c.exact)
      if (std::fabs(v) <= largest) scale = std::fmax(scale, std::fabs(v));
    double worst = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const long double e = c.exact[j];
      if (std::fabs(e) > largest) {
        EXPECT_EQ(row[j], std::copysign(HUGE_VAL, static_cast<double>(e)))
            << label << " order " << order << " t " << point << " entry " << j;
        continue;
      }
      ASSERT_TRUE(std::isfinite(row[j]))
          << label << " order " << order << " t " << point << " entry " << j;
      worst = std::fmax(worst, static_cast<double>(std::fabs(row[j] - e) / scale) / eps);
    }
    EXPECT_LE(worst, 8) << label << " order " << order << " t " << point;
  }
}

// The mass of each rule, the sum of its weights, against
// B(beta + 1, alpha + 1) = beta! / ((alpha + 1) ... (alpha + beta + 1)) for
// whole beta, far beyond the range where Gamma comes from products.
TEST(Edges, RuleMassesForLargeExponents) {
  struct Case {
    velm::RuleKind kind;
    int n;
    double alpha, beta;
  };
  const Case cases[] = {
      {velm::RuleKind::gauss, 3, 5000, 0},
      {velm::RuleKind::gauss, 5, 1e10, 0},
      {velm::RuleKind::gauss, 4, 7000, 2},
      {velm::RuleKind::lobatto, 5, 1e10, 3},
      {velm::RuleKind::radau_left, 4, 7000, 2},
      {velm::RuleKind::radau_right, 6, 2e5, 1},
      {velm::RuleKind::gauss, 6, 3000, 30},
      {velm::RuleKind::gauss, 3, 1e15, 4},
      // Zeros crowded against 1.
      {velm::RuleKind::gauss, 5, 0, 1e10},
      {velm::RuleKind::lobatto, 5, 3, 1e10},
      {velm::RuleKind::radau_left, 4, 2, 7000},
      {velm::RuleKind::radau_right, 6, 1, 2e5},
  };
  for (const Case& c : cases) {
    const velm::Rule r = velm::rule(c.kind, c.n, {c.alpha, c.beta});
    long double sum = 0, mass = 1;
    for (double w : r.weights) sum += w;
    // The smaller exponent is whole: B = s! / ((L + 1) ... (L + s + 1)).
    const double small = std::fmin(c.alpha, c.beta), large = std::fmax(c.alpha, c.beta);
    for (int k = 1; k <= static_cast<int>(small); ++k) mass *= k / (large + k);
    mass /= large + small + 1;
    EXPECT_LE(std::fabs(sum / mass - 1), 16 * eps) << c.n << " " << c.alpha << " " << c.beta;
  }
}

// Exponents exchanged mirror the rule, bit for bit, however crowded its
// nodes are against one end.
TEST(Edges, RulesMirrorWithTheirExponents) {
  for (const auto& [alpha, beta] : {std::pair{1e10, 0.0}, {5000.0, 2.0}, {3e4, 1.0}}) {
    const auto a = velm::rule_points(velm::RuleKind::gauss, 5, {alpha, beta});
    const auto b = velm::rule_points(velm::RuleKind::gauss, 5, {beta, alpha});
    for (std::size_t k = 0; k < a.x.size(); ++k) {
      EXPECT_EQ(a.W[k], b.W[a.x.size() - 1 - k]) << alpha << " " << k;
      EXPECT_EQ(1 - a.x[k], b.x[a.x.size() - 1 - k]) << alpha << " " << k;
    }
  }
}

// On [1e6, 1e6 + 1] the integration matrix is as exact as on [0, 1]: Q
// applied to u^k, u = x - a (exact here), gives u_i^(k+1) / (k + 1).
TEST(Edges, IntegrationFarFromZero) {
  for (const double a : {0.0, 1e6, -3e9}) {
    const double b = a + 1;
    const velm::Rule r = velm::rule(velm::RuleKind::lobatto, 18, {}, {a, b});
    const velm::Matrix Q = velm::integration(r.nodes, {a, b});
    const std::size_t n = r.nodes.size();
    for (int k = 0; k < static_cast<int>(n); ++k)
      for (std::size_t i = 0; i < n; ++i) {
        long double s = 0;
        for (std::size_t j = 0; j < n; ++j) s += Q(i, j) * std::pow(r.nodes[j] - a, k);
        const long double u = r.nodes[i] - a;
        EXPECT_NEAR(static_cast<double>(s), static_cast<double>(std::pow(u, k + 1) / (k + 1)),
                    4 * n * eps)
            << a << " k " << k << " i " << i;
      }
  }
}

// Weights below the normal range on [0, 1] keep their digits on a longer
// interval: h joins them before their one rounding (scaling by 2^600 is
// exact and keeps them normal, the reference).
TEST(Edges, WeightsNearUnderflowKeepTheirDigits) {
  for (const auto& [n, e] : {std::pair{20, 500.0}, std::pair{10, 500.0}, std::pair{30, 400.0}}) {
    const double h = 3 * 0x1p40, big = 0x1p600;
    const velm::Rule on_h = velm::rule(velm::RuleKind::gauss, n, {e, e}, {0, h});
    const velm::Rule on_big = velm::rule(velm::RuleKind::gauss, n, {e, e}, {0, big});
    for (int j = 0; j < n; ++j) {
      const long double reference = static_cast<long double>(on_big.weights[j]) / big;
      const long double got = static_cast<long double>(on_h.weights[j]) / h;
      ASSERT_GT(on_h.weights[j], 0) << n << " " << j;
      EXPECT_LE(std::fabs(got / reference - 1), 2 * eps) << n << " " << e << " " << j;
    }
  }
}

// End weights at many points come in closed form,
// n! G(b) G(b + 1) G(a + n + 1) / (G(b + n + 1) G(a + b + n + 1)) for the
// zeros' exponents (a, b): against mpmath (Lobatto's first and last,
// Radau left's first, Radau right's last).
TEST(Edges, EndWeightsAtManyPoints) {
  struct Case {
    int n;
    double alpha, beta;
    long double w[4];
  };
  const Case cases[] = {
      {100,
       0.0,
       0.0,
       {0.0000970685303824500097069L, 0.0000970685303824500097069L, 0.0000980296049406920890109L,
        0.0000980296049406920890109L}},
      {100,
       1.0,
       0.5,
       {0.00000110219895377725149425L, 1.82997111596465200343e-8L, 0.00000111840776192103460446L,
        1.86602966012159095916e-8L}},
      {100,
       2.0,
       -0.5,
       {0.0153639186163523676622L, 1.05024885893996958444e-11L, 0.0154385007455579616799L,
        1.08159957114713285562e-11L}},
      {150,
       1.0,
       0.5,
       {3.33841458045079395112e-7L, 3.72247026178997997739e-9L, 3.37135946117892678616e-7L,
        3.77161178339776849194e-9L}},
      {1000,
       0.0,
       0.0,
       {9.97006985030937126746e-7L, 9.97006985030937126746e-7L, 9.98002996004994006992e-7L,
        9.98002996004994006992e-7L}},
      {1000,
       2.0,
       -0.5,
       {0.00156727167587998150779L, 1.18392939163699215582e-17L, 0.00156805296784203533705L,
        1.18747940480531896888e-17L}},
      {100000,
       1.0,
       0.5,
       {1.17801772730556507312e-15L, 1.99982001044950052145e-20L, 1.17803539721807640637e-15L,
        1.99986000624977250738e-20L}},
      {100000,
       2.0,
       -0.5,
       {0.0000157076098484453573444L, 1.19983801301918734358e-29L, 0.0000157076883841385287761L,
        1.19987400797960311712e-29L}},
  };
  for (const Case& c : cases) {
    const velm::Exponents e{c.alpha, c.beta};
    const auto lob = velm::rule_points(velm::RuleKind::lobatto, c.n, e);
    const auto left = velm::rule_points(velm::RuleKind::radau_left, c.n, e);
    const auto right = velm::rule_points(velm::RuleKind::radau_right, c.n, e);
    const double got[4] = {lob.W.front(), lob.W.back(), left.W.front(), right.W.back()};
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::fabs(got[k] / c.w[k] - 1), 4 * eps) << c.n << " " << c.alpha << " " << k;
  }
}

// The volume-average weights of a body for alpha far from 0 and 1 are
// huge and alternate in sign; each must still be right for its nodes, so
// that the rule integrates x^(2k) to the rounding of its largest terms
// (the second barycentric formula cancels on these clustered nodes and
// gave weights wrong by orders of magnitude).
TEST(Edges, BodyWeightsOnClusteredNodes) {
  for (const auto& [n, geometry, alpha] : {std::tuple{20, velm::Geometry::cylinder, 50.0},
                                           {30, velm::Geometry::sphere, 20.0},
                                           {12, velm::Geometry::slab, 50.0}}) {
    const velm::Symmetric b = velm::symmetric(n, geometry, alpha);
    const double a = static_cast<int>(geometry);
    for (int k = 0; k <= n; ++k) {
      long double sum = 0, size = 0;
      for (std::size_t j = 0; j < b.W.size(); ++j) {
        const long double term = b.W[j] * std::pow(static_cast<long double>(b.nodes[j]), 2 * k);
        sum += term;
        size += std::fabs(term);
      }
      EXPECT_LE(std::fabs(sum - a / (2 * k + a)), 16 * (n + 1) * eps * size)
          << n << " " << a << " " << alpha << " k " << k;
    }
  }
}

// Barycentric weights of m equispaced nodes c + k d (exact doubles, so every
// difference is exact) are (-1)^(m-1-k) C(m-1, k) over the middle binomial;
// a node at 1 beyond a cluster near 0 flips every sign and takes a weight
// below the doubles, 0. The node products leave the double range (600 nodes
// 2^-44 apart: the double-double products, over 512 nodes, must be
// renormalised before they turn subnormal) and, 2^-1000 apart, even the
// extended range (near 2^-19000).
TEST(Edges, BarycentricWeightsOfEquispacedClusters) {
  struct Case {
    int m;
    double c, d;
    bool far_node;
  };
  for (const Case& t : {Case{600, 0.5, 0x1p-44, false}, Case{520, -3.0, 0x1p-43, false},
                        Case{20, 0.0, 0x1p-1000, true}, Case{40, 0.25, 0x1p-50, false}}) {
    std::vector<double> x;
    for (int k = 0; k < t.m; ++k) x.push_back(t.c + k * t.d);
    if (t.far_node) x.push_back(1.0);
    const std::vector<double> w = velm::barycentric(x);
    ASSERT_EQ(w.size(), x.size());
    const int n = t.m - 1, middle = n / 2;
    for (int k = 0; k < t.m; ++k) {
      // C(n, k) / C(n, middle), from the middle outwards.
      const int j = k <= middle ? k : n - k;
      long double ratio = 1;
      for (int i = j; i < middle; ++i) ratio = ratio * (i + 1) / (n - i);
      const long double want = ((n - k) % 2 == 0) == t.far_node ? -ratio : ratio;
      EXPECT_LE(std::fabs(w[static_cast<std::size_t>(k)] - want), 8 * eps * std::fabs(want))
          << t.m << " nodes " << t.d << " apart, weight " << k << ": "
          << w[static_cast<std::size_t>(k)] << ", want " << static_cast<double>(want);
    }
    if (t.far_node) {
      EXPECT_EQ(w.back(), 0.0) << t.m;
    }
  }
}

// Lagrange rows at points outside an equispaced cluster c + k d take the
// first form, with the node product l(t) renormalised as it runs. The rows
// do not depend on the scale: at c + s d they are those of the nodes
// 0 .. m-1 at s, products of small integers and halves, exact in long double
// to well within an eps. 30 factors of about 2^-44 carry the product through
// the double range's floor, where one step too many turns it subnormal.
TEST(Edges, InterpolationOutsideEquispacedClusters) {
  struct Case {
    int m;
    double c, d, s;
  };
  for (const Case& t : {Case{30, 0.5, 0x1p-44, -1.5}, Case{30, 0.5, 0x1p-44, 30.25},
                        Case{24, -0.75, 0x1p-40, -0.5}, Case{12, 0.0, 0x1p-1000, 13.0}}) {
    std::vector<double> x;
    for (int k = 0; k < t.m; ++k) x.push_back(t.c + k * t.d);
    const double point = t.c + t.s * t.d;
    const velm::Matrix L = velm::interp(x, std::span<const double>(&point, 1));
    ASSERT_EQ(L.cols(), x.size());
    for (int j = 0; j < t.m; ++j) {
      long double want = 1;
      for (int k = 0; k < t.m; ++k)
        if (k != j) want = want * (t.s - k) / (j - k);
      const double got = L.data()[j];
      EXPECT_LE(std::fabs(got - want), 8 * eps * std::fabs(want))
          << t.m << " nodes " << t.d << " apart at s = " << t.s << ", row entry " << j << ": "
          << got << ", want " << static_cast<double>(want);
    }
  }
}

// Interpolatory weights on nodes that are no Jacobi set for the weight
// (tests/data/quadrature.txt, from mpmath): within 8 eps of the largest.
// The inner Gauss rule's points are doubles, and their rounding times the
// slope of the Lagrange basis (large on equispaced nodes) once cost
// hundreds to millions of units.
TEST(Edges, QuadratureOnAnyNodes) {
  const std::vector<TableCase> cases = read_table("quadrature.txt");
  ASSERT_EQ(cases.size(), 4u);
  for (const TableCase& c : cases) {
    // case <label> <alpha> <beta>
    const double alpha = c.number(1), beta = c.number(2);
    ASSERT_EQ(c.exact.size(), c.nodes.size());
    const std::vector<double> W = velm::quadrature(c.nodes, {alpha, beta});
    long double largest = 0;
    for (long double v : c.exact) largest = std::fmax(largest, std::fabs(v));
    for (std::size_t j = 0; j < W.size(); ++j)
      EXPECT_LE(std::fabs(W[j] - c.exact[j]) / largest, 8 * eps)
          << c.fields[0] << " " << alpha << " " << beta << " " << j;
  }
}

// The rules' own matrices where the negative sum of a row was wrong by 50
// orders of magnitude (D1's diagonal, and D2 built from it) or NaN: the
// diagonals against mpmath's sum 1/(x_0 - x_k) on velm's nodes, and the
// largest entry of D2's first row.
TEST(Edges, DiagonalsOfUnequalExponents) {
  const velm::Rule g = velm::rule(velm::RuleKind::gauss, 100, {-0.9999, 500});
  EXPECT_LE(std::fabs(g.D1(0, 0) / -469.011198687987475045L - 1), 4 * eps);
  EXPECT_LE(std::fabs(g.D2(0, 94) / 3.6889443826722792596e70L - 1), 4 * eps);
  const velm::Rule l = velm::rule(velm::RuleKind::lobatto, 2000, {-0.9999, 500});
  EXPECT_LE(std::fabs(l.D1(0, 0) / -9969.12788844620638239L - 1), 4 * eps);
  std::size_t not_finite = 0;
  for (std::size_t i = 0; i < l.nodes.size(); ++i) not_finite += !std::isfinite(l.D1(i, i));
  EXPECT_EQ(not_finite, 0u);
}

// node_set's P' and P'' at 100 nodes, against each other through
// P''(x_i) / (2 P'(x_i)) = sum 1/(x_i - x_j), summed here in extended
// precision: within 4 eps of the sum's magnitude (the products in double
// were off by 14).
TEST(Edges, NodePolynomialDerivatives) {
  for (const auto& [with_zero, with_one, alpha, beta] :
       {std::tuple{false, true, -0.5, 0.5}, {true, true, 0.0, 0.0}, {false, false, 46.9, -0.8}}) {
    const velm::NodeSet s = velm::node_set(100, velm::ends(with_zero, with_one), {alpha, beta});
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
      long double sum = 0, size = 0;
      for (std::size_t j = 0; j < s.nodes.size(); ++j) {
        if (j == i) continue;
        const long double y = 1 / (static_cast<long double>(s.nodes[i]) - s.nodes[j]);
        sum += y;
        size += std::fabs(y);
      }
      const long double ratio = static_cast<long double>(s.deriv2[i]) / (2 * s.deriv1[i]);
      EXPECT_LE(std::fabs(ratio - sum), 4 * eps * size) << alpha << " " << i;
    }
  }
}

}  // namespace
