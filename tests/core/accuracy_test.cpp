// Accuracy of the engine against references: Gauss, Radau and Lobatto rules
// from mpmath (tests/data), interpolation and differentiation against
// extended-precision evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <velm/core.hpp>

namespace {

using Vec = std::vector<double>;
using Real = long double;
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double smallest_normal = std::numeric_limits<double>::min();

struct Rule {
  std::string kind;
  int n = 0;
  double alpha = 0, beta = 0;
  std::vector<Real> nodes, weights;
};

std::vector<Rule> read_rules(const std::string& file) {
  std::ifstream in(std::string(VELM_DATA_DIR) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<Rule> rules;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    if (line.rfind("case ", 0) == 0) {
      std::string word, a, b;
      Rule r;
      fields >> word >> r.kind >> r.n >> a >> b;
      r.alpha = std::strtod(a.c_str(), nullptr);
      r.beta = std::strtod(b.c_str(), nullptr);
      rules.push_back(r);
      continue;
    }
    std::string x, w;
    fields >> x >> w;
    rules.back().nodes.push_back(std::strtold(x.c_str(), nullptr));
    rules.back().weights.push_back(std::strtold(w.c_str(), nullptr));
  }
  return rules;
}

struct Worst {
  double node = 0, weight = 0, normalised = 0;
  std::string where;
};

// Every rule of the tables: nodes within 1 eps absolute, weights within
// 64 eps relative (the tiny end weights included), normalised weights too.
void check_rules(const std::vector<Rule>& rules, Worst& worst) {
  for (const Rule& r : rules) {
    const int left = r.kind == "left" || r.kind == "lobatto";
    const int right = r.kind == "right" || r.kind == "lobatto";
    const velm::Ends ends = velm::ends(left, right);
    const std::size_t nt = static_cast<std::size_t>(r.n + left + right);
    ASSERT_EQ(r.nodes.size(), nt);
    Vec x(nt), d1(nt), d2(nt), d3(nt), W(nt), A, B, w(nt);
    Vec scratch(velm::quadrature_scratch(nt) + velm::matrices_scratch(nt));
    ASSERT_TRUE(velm::node_set(r.n, ends, {r.alpha, r.beta}, {x, d1, d2, d3}, scratch).ok())
        << r.kind << " " << r.n << " " << r.alpha << " " << r.beta;
    const velm::Exponents rule{r.alpha - right, r.beta - left};
    ASSERT_TRUE(velm::quadrature(x, rule, W, scratch).ok());
    ASSERT_TRUE(velm::matrices(r.n, ends, {r.alpha, r.beta}, {x, {}, {}, w}, scratch).ok());
    const std::string what = r.kind + " n=" + std::to_string(r.n) +
                             " alpha=" + std::to_string(r.alpha) +
                             " beta=" + std::to_string(r.beta);
    Real gauss_total = 0;
    for (std::size_t j = left; j < nt - right; ++j) gauss_total += r.weights[j];
    for (std::size_t j = 0; j < nt; ++j) {
      const double node = static_cast<double>(std::fabs(x[j] - r.nodes[j]) / eps);
      ASSERT_LE(node, 1.0) << what << " node " << j;
      if (node > worst.node) worst = {node, worst.weight, worst.normalised, what};
      if (r.weights[j] < smallest_normal) continue;
      const double weight =
          static_cast<double>(std::fabs((W[j] - r.weights[j]) / r.weights[j]) / eps);
      ASSERT_LE(weight, 64.0) << what << " weight " << j;
      worst.weight = std::fmax(worst.weight, weight);
      if (r.kind == "gauss") {
        const Real exact = r.weights[j] / gauss_total;
        const double normalised = static_cast<double>(std::fabs((w[j] - exact) / exact) / eps);
        ASSERT_LE(normalised, 64.0) << what << " w " << j;
        worst.normalised = std::fmax(worst.normalised, normalised);
      }
    }
  }
}

TEST(Accuracy, GaussRulesAgainstMpmath) {
  Worst worst;
  check_rules(read_rules("gauss.txt"), worst);
  std::printf("gauss: worst node %.2f eps (%s), weight %.2f eps, normalised %.2f eps\n", worst.node,
              worst.where.c_str(), worst.weight, worst.normalised);
}

TEST(Accuracy, RadauAndLobattoRulesAgainstMpmath) {
  Worst worst;
  check_rules(read_rules("radau_lobatto.txt"), worst);
  std::printf("radau/lobatto: worst node %.2f eps (%s), weight %.2f eps\n", worst.node,
              worst.where.c_str(), worst.weight);
}

// The exact interpolant in extended precision, by the first barycentric
// form with weights from products of differences.
Real interpolant(const Vec& x, const Vec& f, Real t) {
  Real total = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    Real l = 1;
    for (std::size_t k = 0; k < x.size(); ++k)
      if (k != j) l *= (t - x[k]) / (static_cast<Real>(x[j]) - x[k]);
    total += l * f[j];
  }
  return total;
}

// At n = 100 the rows are within 5 eps max|f| of the exact interpolant and
// sum to 1 within 4 eps, on Gauss, Radau, Lobatto and Chebyshev nodes (sets
// whose Lebesgue constant is small: for Jacobi points it grows like
// n^(max(alpha, beta) + 1/2), and with it any error of interpolation).
TEST(Accuracy, InterpolationAtOneHundredNodes) {
  struct Case {
    velm::Ends ends;
    velm::Exponents e;
  };
  const Case cases[] = {{velm::Ends::none, {0, 0}},
                        {velm::Ends::both, {1, 1}},
                        {velm::Ends::none, {-0.5, -0.5}},
                        {velm::Ends::right, {1, 0}},
                        {velm::Ends::none, {0.5, -0.5}}};
  double worst = 0, worst_sum = 0;
  for (const Case& c : cases) {
    const std::size_t n = 100;
    const int interior = 100 - velm::left_nodes(c.ends) - velm::right_nodes(c.ends);
    Vec x(n), d(n), scratch(velm::matrices_scratch(n));
    ASSERT_TRUE(velm::node_set(interior, c.ends, c.e, {x, d, d, d}, scratch).ok());
    Vec f(n);
    double fmax = 0;
    for (std::size_t j = 0; j < n; ++j) {
      f[j] = std::exp(x[j]) * std::sin(7 * x[j]);
      fmax = std::fmax(fmax, std::fabs(f[j]));
    }
    // Points inside the nodes' span: outside it the interpolant grows too
    // fast for max|f| to measure its error.
    Vec t(97);
    for (std::size_t k = 0; k < t.size(); ++k)
      t[k] = x[0] + (x[n - 1] - x[0]) * ((k + 0.5) / t.size() + 1e-3 * std::sin(k));
    Vec L(t.size() * n);
    ASSERT_TRUE(
        velm::interp(x, t, velm::MatrixView::row_major(L.data(), t.size(), n), scratch).ok());
    for (std::size_t k = 0; k < t.size(); ++k) {
      Real p = 0, sum = 0;
      for (std::size_t j = 0; j < n; ++j) {
        p += static_cast<Real>(L[k * n + j]) * f[j];
        sum += L[k * n + j];
      }
      const double err = static_cast<double>(std::fabs(p - interpolant(x, f, t[k])) / (eps * fmax));
      const double sum_err = static_cast<double>(std::fabs(sum - 1) / eps);
      ASSERT_LE(err, 5.0) << "point " << t[k] << " exponents " << c.e.alpha << " " << c.e.beta
                          << " p " << static_cast<double>(p);
      ASSERT_LE(sum_err, 4.0) << "point " << t[k];
      worst = std::fmax(worst, err);
      worst_sum = std::fmax(worst_sum, sum_err);
    }
  }
  std::printf("interpolation at n = 100: worst %.2f eps max|f|, row sums %.2f eps\n", worst,
              worst_sum);
}

// Derivative matrices at n = 100, Lobatto: rows sum to zero to rounding, and
// the error on exp is no worse than that of the usual recipe (barycentric
// weights from products in double, negative-sum diagonal).
TEST(Accuracy, DerivativeMatricesAtOneHundredNodes) {
  const std::size_t n = 100;
  Vec x(n), A(n * n), B(n * n), w(n), scratch(velm::matrices_scratch(n));
  ASSERT_TRUE(velm::matrices(98, velm::Ends::both, {1, 1},
                             {x, velm::MatrixView::row_major(A.data(), n, n),
                              velm::MatrixView::row_major(B.data(), n, n), w},
                             scratch)
                  .ok());
  // The recipe.
  Vec lambda(n), RA(n * n), RB(n * n);
  for (std::size_t j = 0; j < n; ++j) {
    double p = 1;
    for (std::size_t k = 0; k < n; ++k)
      if (k != j) p *= x[j] - x[k];
    lambda[j] = 1 / p;
  }
  for (std::size_t i = 0; i < n; ++i) {
    double s1 = 0, s2 = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i) {
        RA[i * n + j] = lambda[j] / lambda[i] / (x[i] - x[j]);
        s1 += RA[i * n + j];
      }
    RA[i * n + i] = -s1;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i) {
        RB[i * n + j] = 2 * RA[i * n + j] * (RA[i * n + i] - 1 / (x[i] - x[j]));
        s2 += RB[i * n + j];
      }
    RB[i * n + i] = -s2;
  }
  // The largest error over three smooth functions, and the largest row sum
  // relative to the row's largest entry.
  auto errors = [&](const Vec& M, bool second, double& err, double& rowsum) {
    err = rowsum = 0;
    for (int f = 0; f < 3; ++f)
      for (std::size_t i = 0; i < n; ++i) {
        Real d = 0, s = 0, scale = 0;
        for (std::size_t j = 0; j < n; ++j) {
          const Real xj = x[j];
          const Real v = f == 0 ? std::exp(xj) : f == 1 ? std::sin(5 * xj) : 1 / (1 + xj * xj);
          d += static_cast<Real>(M[i * n + j]) * v;
          s += M[i * n + j];
          scale = std::fmax(scale, std::fabs(static_cast<Real>(M[i * n + j])));
        }
        const Real xi = x[i];
        Real exact;
        if (!second)
          exact = f == 0   ? std::exp(xi)
                  : f == 1 ? 5 * std::cos(5 * xi)
                           : -2 * xi / ((1 + xi * xi) * (1 + xi * xi));
        else
          exact = f == 0   ? std::exp(xi)
                  : f == 1 ? -25 * std::sin(5 * xi)
                           : (6 * xi * xi - 2) / ((1 + xi * xi) * (1 + xi * xi) * (1 + xi * xi));
        err = std::fmax(err, static_cast<double>(std::fabs(d - exact)));
        rowsum = std::fmax(rowsum, static_cast<double>(std::fabs(s) / scale / eps));
      }
  };
  double ea, sa, eb, sb, ra, rsa, rb, rsb;
  errors(A, false, ea, sa);
  errors(B, true, eb, sb);
  errors(RA, false, ra, rsa);
  errors(RB, true, rb, rsb);
  EXPECT_LE(sa, 4.0);
  EXPECT_LE(sb, 4.0);
  // Within the spread of rounding of two recipes that differ only in the
  // weights' last bits and the diagonal's summation.
  EXPECT_LE(ea, 1.5 * ra);
  EXPECT_LE(eb, 1.5 * rb);
  std::printf(
      "Lobatto n = 100: A error %.2g (recipe %.2g), row sums %.2f eps (recipe %.2f); "
      "B error %.2g (recipe %.2g), row sums %.2f eps (recipe %.2f)\n",
      ea, ra, sa, rsa, eb, rb, sb, rsb);
}

}  // namespace
