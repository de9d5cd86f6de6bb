// Rules with many points: the O(n) expansions against mpmath references
// (tests/data/large_rules.txt, sampled nodes at n = 200 to 100000), their
// agreement with the recurrence where the two paths meet, and a million
// points for every kind of rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <velm/core.hpp>

#include "engine/asymptotic_rule.hpp"
#include "engine/engine.hpp"

namespace {

using Vec = std::vector<double>;
using Real = long double;
constexpr double eps = std::numeric_limits<double>::epsilon();

struct Sample {
  int index;
  Real node, weight;
};

struct Case {
  std::string kind;
  int n = 0;
  double alpha = 0, beta = 0;  // of the zeros
  std::vector<Sample> samples;
};

std::vector<Case> read_cases() {
  std::ifstream in(std::string(VELM_DATA_DIR) + "/large_rules.txt");
  EXPECT_TRUE(in.good());
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    if (line.rfind("case ", 0) == 0) {
      std::string word, a, b;
      Case c;
      fields >> word >> c.kind >> c.n >> a >> b;
      c.alpha = std::strtod(a.c_str(), nullptr);
      c.beta = std::strtod(b.c_str(), nullptr);
      cases.push_back(c);
      continue;
    }
    Sample s{};
    std::string x, w;
    fields >> s.index >> x >> w;
    s.node = std::strtold(x.c_str(), nullptr);
    s.weight = std::strtold(w.c_str(), nullptr);
    cases.back().samples.push_back(s);
  }
  return cases;
}

velm::RuleKind kind_of(const std::string& k) {
  return k == "left"      ? velm::RuleKind::radau_left
         : k == "right"   ? velm::RuleKind::radau_right
         : k == "lobatto" ? velm::RuleKind::lobatto
                          : velm::RuleKind::gauss;
}

// The last place of a node in (0, 1].
double ulp(Real x) {
  const double d = static_cast<double>(x);
  return std::nextafter(d, 2.0) - d;
}

// Every sampled node within 1 unit in its last place (relative accuracy
// down to the smallest), every weight within 8 eps relative, through the
// public entry with only nodes and weights asked for.
TEST(LargeRules, AgainstMpmath) {
  const std::vector<Case> cases = read_cases();
  ASSERT_FALSE(cases.empty());
  std::printf("%-8s %7s %5s %5s  %10s %10s\n", "kind", "n", "alpha", "beta", "node ulp",
              "weight eps");
  for (const Case& c : cases) {
    const velm::RuleKind kind = kind_of(c.kind);
    const velm::Ends ends = velm::ends_of(kind);
    const int left = velm::left_nodes(ends), right = velm::right_nodes(ends);
    const std::size_t total = static_cast<std::size_t>(c.n + left + right);
    Vec x(total), W(total), scratch(velm::rule_scratch(total));
    const velm::Exponents weight{c.alpha - right, c.beta - left};
    ASSERT_TRUE(velm::rule(kind, c.n, weight, {}, {x, W, {}, {}}, scratch).ok())
        << c.kind << " " << c.n;
    double worst_node = 0, worst_weight = 0;
    for (const Sample& s : c.samples) {
      const std::size_t i = static_cast<std::size_t>(s.index);
      const double node =
          static_cast<double>(std::fabs(x[i] - s.node)) / ulp(s.node == 0 ? 1 : s.node);
      const double w = static_cast<double>(std::fabs((W[i] - s.weight) / s.weight)) / eps;
      EXPECT_LE(node, 1.0) << c.kind << " n=" << c.n << " " << c.alpha << " " << c.beta << " node "
                           << i;
      EXPECT_LE(w, 8.0) << c.kind << " n=" << c.n << " " << c.alpha << " " << c.beta << " weight "
                        << i;
      worst_node = std::fmax(worst_node, node);
      worst_weight = std::fmax(worst_weight, w);
    }
    std::printf("%-8s %7d %5g %5g  %10.3f %10.3f\n", c.kind.c_str(), c.n, c.alpha, c.beta,
                worst_node, worst_weight);
  }
}

// Where gauss_jacobi changes from the recurrence to the expansions, both
// paths give the same zeros (x - residual) within half a unit in the last
// place and the same Christoffel numbers within 8 eps, just below and at
// the crossover; and gauss_jacobi takes each path on its side.
TEST(LargeRules, PathsAgreeAtTheCrossover) {
  const int n0 = velm::detail::asymptotic_min_points;
  const double pairs[][2] = {{0, 0}, {0.5, -0.5}, {1, 1}, {2, 0}, {-0.9, 0.3}, {6, -0.9}, {6, 6}};
  for (const auto& p : pairs)
    for (const int n : {n0 - 1, n0}) {
      const std::size_t m = static_cast<std::size_t>(n);
      Vec x1(m), l1(m), r1(m), x2(m), l2(m), r2(m), x3(m), l3(m), r3(m);
      Vec work(velm::detail::gauss_jacobi_scratch(m));
      ASSERT_TRUE(
          velm::detail::asymptotic_gauss_jacobi(n, p[0], p[1], x1.data(), l1.data(), r1.data()));
      ASSERT_TRUE(velm::detail::gauss_jacobi_recurrence(n, p[0], p[1], x2.data(), l2.data(),
                                                        r2.data(), work.data()));
      ASSERT_TRUE(
          velm::detail::gauss_jacobi(n, p[0], p[1], x3.data(), l3.data(), r3.data(), work.data()));
      const Vec& chosen = n < n0 ? x2 : x1;
      for (std::size_t k = 0; k < m; ++k) {
        const double zero = std::fabs((x1[k] - x2[k]) - (r1[k] - r2[k])) / ulp(x2[k]);
        EXPECT_LE(zero, 0.5) << n << " " << p[0] << " " << p[1] << " node " << k;
        EXPECT_LE(std::fabs(l1[k] - l2[k]) / l2[k], 8 * eps)
            << n << " " << p[0] << " " << p[1] << " weight " << k;
        EXPECT_EQ(x3[k], chosen[k]) << n << " node " << k;
      }
    }
}

// A million points for each kind of rule: the weights integrate x^k
// exactly (against the Beta function) for k up to 20, the nodes increase,
// and the rule is found through the public entry.
TEST(LargeRules, AMillionPoints) {
  const int n = 1000000;
  struct Kind {
    velm::RuleKind kind;
    velm::Exponents e;
  };
  const Kind kinds[] = {{velm::RuleKind::gauss, {0, 0}},
                        {velm::RuleKind::gauss, {1, 0.5}},
                        {velm::RuleKind::radau_left, {0, 0}},
                        {velm::RuleKind::radau_right, {0.5, 0}},
                        {velm::RuleKind::lobatto, {0, 0}}};
  for (const Kind& k : kinds) {
    const velm::Ends ends = velm::ends_of(k.kind);
    const std::size_t total =
        static_cast<std::size_t>(n + velm::left_nodes(ends) + velm::right_nodes(ends));
    Vec x(total), W(total), scratch(velm::rule_scratch(total));
    ASSERT_TRUE(velm::rule(k.kind, n, k.e, {}, {x, W, {}, {}}, scratch).ok());
    for (std::size_t j = 1; j < total; ++j) ASSERT_LT(x[j - 1], x[j]) << j;
    Real sums[21] = {};
    for (std::size_t j = 0; j < total; ++j) {
      Real p = W[j];
      for (Real& s : sums) {
        s += p;
        p *= x[j];
      }
    }
    for (int power = 0; power <= 20; ++power) {
      // B(beta + power + 1, alpha + 1) from lgamma in long double.
      const Real a = k.e.alpha + 1, b = k.e.beta + power + 1;
      const Real exact = std::exp(std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b));
      EXPECT_LE(std::fabs(sums[power] / exact - 1), 1e-13)
          << static_cast<int>(k.kind) << " x^" << power;
    }
  }
}

}  // namespace
