// The engine at its edges: derivative rows against exact references at hard
// points (tests/data/rows.txt), rule masses for large exponents, and the
// integration matrix on an interval far from 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <velm/core.hpp>
#include <velm/velm.hpp>

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double largest = std::numeric_limits<double>::max();

struct RowCase {
  std::string label;
  int order = 0;
  double t = 0;
  std::vector<double> nodes;
  std::vector<long double> exact;
};

std::vector<RowCase> read_rows() {
  std::ifstream in(std::string(VELM_DATA_DIR) + "/rows.txt");
  EXPECT_TRUE(in.good());
  std::vector<RowCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "case") {
      RowCase c;
      std::string t;
      fields >> c.label >> c.order >> t;
      c.t = std::strtod(t.c_str(), nullptr);
      cases.push_back(c);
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
  const std::vector<RowCase> cases = read_rows();
  ASSERT_GT(cases.size(), 50u);
  for (const RowCase& c : cases) {
    const std::size_t n = c.nodes.size();
    ASSERT_EQ(c.exact.size(), n) << c.label;
    std::vector<double> row(n), scratch(velm::interp_scratch(n, static_cast<std::size_t>(c.order)));
    const double t[1] = {c.t};
    ASSERT_TRUE(
        velm::interp(c.nodes, t, c.order, velm::MatrixView::row_major(row.data(), 1, n), scratch)
            .ok());
    long double scale = 0;
    for (long double v : c.exact)
      if (std::fabs(v) <= largest) scale = std::fmax(scale, std::fabs(v));
    double worst = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const long double e = c.exact[j];
      if (std::fabs(e) > largest) {
        EXPECT_EQ(row[j], std::copysign(HUGE_VAL, static_cast<double>(e)))
            << c.label << " order " << c.order << " t " << c.t << " entry " << j;
        continue;
      }
      ASSERT_TRUE(std::isfinite(row[j]))
          << c.label << " order " << c.order << " t " << c.t << " entry " << j;
      worst = std::fmax(worst, static_cast<double>(std::fabs(row[j] - e) / scale) / eps);
    }
    EXPECT_LE(worst, 8) << c.label << " order " << c.order << " t " << c.t;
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
      {velm::RuleKind::gauss, 3, 5000, 0},      {velm::RuleKind::gauss, 5, 1e10, 0},
      {velm::RuleKind::gauss, 4, 7000, 2},      {velm::RuleKind::lobatto, 5, 1e10, 3},
      {velm::RuleKind::radau_left, 4, 7000, 2}, {velm::RuleKind::radau_right, 6, 2e5, 1},
      {velm::RuleKind::gauss, 6, 3000, 30},     {velm::RuleKind::gauss, 3, 1e15, 4},
  };
  for (const Case& c : cases) {
    const velm::Rule r = velm::rule(c.kind, c.n, {c.alpha, c.beta});
    long double sum = 0, mass = 1;
    for (double w : r.weights) sum += w;
    for (int k = 1; k <= static_cast<int>(c.beta); ++k) mass *= k / (c.alpha + k);
    mass /= c.alpha + c.beta + 1;
    EXPECT_LE(std::fabs(sum / mass - 1), 16 * eps) << c.n << " " << c.alpha << " " << c.beta;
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

}  // namespace
