// Mathematical properties of the node sets and weights, with tolerances from
// rounding-error bounds: quadrature exactness, exact differentiation and
// interpolation of low-degree polynomials, and agreement of the nodes with
// zeros found independently in quadruple precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>
#include <velm/core.hpp>
#include <velm/routines.hpp>

#include "quad_zeros.hpp"

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr int room = 100;

struct NodeSet {
  int n_interior, with_zero, with_one, n_total;
  std::array<double, room> d1{}, d2{}, d3{}, x{};
  velm::NewtonReport report;
  NodeSet(int n, int wz, int wo, double alpha, double beta)
      : n_interior(n), with_zero(wz), with_one(wo), n_total(n + wz + wo) {
    report = velm::jacobi_nodes(n, wz, wo, alpha, beta, d1.data(), d2.data(), d3.data(), x.data());
  }
  std::vector<double> weights(int node_index, int kind) const {
    std::vector<double> w(n_total);
    velm::collocation_weights(n_interior, with_zero, with_one, node_index, kind, d1.data(),
                              d2.data(), d3.data(), x.data(), w.data());
    return w;
  }
};

const double params[] = {-0.9, -0.5, 0.0, 0.5, 1.0, 2.5, 6.0, 10.0};
const int flag_sets[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// Normalised moment of x^k under x^beta (1-x)^alpha: B(beta+k+1, alpha+1) /
// B(beta+1, alpha+1) = prod_{m<k} (beta+1+m) / (alpha+beta+2+m).
long double moment(int k, double alpha, double beta) {
  long double r = 1;
  for (int m = 0; m < k; ++m) r *= (beta + 1.0L + m) / (alpha + beta + 2.0L + m);
  return r;
}

// Bound on the absolute error of a computed node. The recurrence evaluates
// p_n with a backward error of O(n eps); near alpha = -1 or beta = -1 the
// coefficient b_2 is formed as 1 + (s + p), which cancels down to
// (1 + alpha)(1 + beta) and so carries a relative error of
// eps / ((1 + alpha)(1 + beta)).
double node_tolerance(int n, double alpha, double beta) {
  const double tol = (4 + n / 10.0) * eps;
  if (alpha >= -0.9 && beta >= -0.9) return tol;
  return tol * 0.05 / ((1 + alpha) * (1 + beta));
}

TEST(Quadrature, ExactForDegreeBelowTwiceTheInteriorCount) {
  // The kind-3 weights are Gauss weights for the interior zeros (end nodes get
  // weight zero), so sum w_j x_j^k equals the normalised moment for k < 2n.
  // Every term is positive. The rounding of the weights and powers adds
  // O((n + k) eps) relative to the sum. The rule is exact only at the exact
  // zeros: an error dx in node x_j moves the term w_j x_j^k by a relative
  // (k + 1) dx / x_j + dx / (1 - x_j) + 2 sum_m dx / |x_j - x_m| to first order
  // (the power, the factor 1 / (x (1 - x)) and P'(x_j)^2), and once more through
  // the normalisation.
  for (const int n : {1, 2, 3, 5, 8, 13, 21, 34, 60, 98}) {
    for (const double alpha : params) {
      for (const double beta : params) {
        for (const auto& f : flag_sets) {
          if (n + f[0] + f[1] > room) continue;
          const NodeSet s(n, f[0], f[1], alpha, beta);
          const std::vector<double> w = s.weights(1, 3);
          std::vector<long double> spread(s.n_total, 0);
          for (int j = 0; j < s.n_total; ++j)
            for (int m = 0; m < s.n_total; ++m)
              if (m != j) spread[j] += 1 / std::fabs(static_cast<long double>(s.x[j]) - s.x[m]);
          for (int k = 0; k < 2 * n; ++k) {
            long double sum = 0, size = 0, moved = 0;
            for (int j = 0; j < s.n_total; ++j) {
              if (w[j] == 0) continue;
              const long double xj = s.x[j], term = w[j] * std::pow(xj, k);
              sum += term;
              size += term;
              moved += term * ((k + 1) / xj + 1 / (1 - xj) + 2 * spread[j]);
            }
            const long double exact = moment(k, alpha, beta);
            const double tol =
                8 * (n + k + 4) * eps * size + 2 * moved * node_tolerance(n, alpha, beta);
            ASSERT_LE(std::fabs(sum - exact), tol)
                << "n=" << n << " alpha=" << alpha << " beta=" << beta << " flags=" << f[0] << f[1]
                << " k=" << k;
          }
          for (int j = 0; j < s.n_total; ++j) {
            const bool end = (f[0] && j == 0) || (f[1] && j == s.n_total - 1);
            if (end) {
              ASSERT_EQ(w[j], 0.0);
            } else {
              ASSERT_GT(w[j], 0.0);
            }
          }
        }
      }
    }
  }
}

// Sum of c_j x_j^k over the node set, with the sum of |terms| as its scale.
struct Applied {
  long double value = 0, size = 0;
};
Applied apply(const std::vector<double>& row, const NodeSet& s, int k) {
  Applied a;
  for (int j = 0; j < s.n_total; ++j) {
    const long double term = row[j] * std::pow(static_cast<long double>(s.x[j]), k);
    a.value += term;
    a.size += std::fabs(term);
  }
  return a;
}

TEST(DerivativeRows, DifferentiatePolynomialsBelowTheNodeCount) {
  // Each weight is a short product or quotient of computed node-polynomial
  // derivatives (relative error O(n eps)), so the row applied to x^k has an
  // error bounded by O(n eps) times the sum of |terms|.
  for (const int n : {0, 1, 2, 4, 7, 12, 18}) {
    for (const double alpha : {-0.5, 0.0, 1.0, 4.0}) {
      for (const double beta : {-0.5, 0.0, 1.0, 4.0}) {
        for (const auto& f : flag_sets) {
          const NodeSet s(n, f[0], f[1], alpha, beta);
          for (int i = 1; i <= s.n_total; ++i) {
            const std::vector<double> r1 = s.weights(i, 1), r2 = s.weights(i, 2);
            const long double xi = s.x[i - 1];
            for (int k = 0; k < s.n_total; ++k) {
              const long double dk = k == 0 ? 0 : k * std::pow(xi, k - 1);
              const long double ddk = k < 2 ? 0 : k * (k - 1) * std::pow(xi, k - 2);
              const double tol = 32 * (s.n_total + 2) * eps;
              const Applied a1 = apply(r1, s, k), a2 = apply(r2, s, k);
              ASSERT_LE(std::fabs(a1.value - dk), tol * a1.size + eps)
                  << "first n=" << n << " flags=" << f[0] << f[1] << " i=" << i << " k=" << k;
              ASSERT_LE(std::fabs(a2.value - ddk), tol * a2.size + eps)
                  << "second n=" << n << " flags=" << f[0] << f[1] << " i=" << i << " k=" << k;
            }
          }
        }
      }
    }
  }
}

TEST(Interpolation, ReproducesPolynomialsAndSumsToOne) {
  const double points[] = {0.0, 1e-3, 0.123456789, 0.5, 0.77, 0.999, 1.0, -0.25, 1.4};
  for (const int n : {0, 1, 2, 5, 9, 15}) {
    for (const double alpha : {-0.5, 0.0, 2.0}) {
      for (const double beta : {-0.5, 0.0, 2.0}) {
        for (const auto& f : flag_sets) {
          const NodeSet s(n, f[0], f[1], alpha, beta);
          if (s.n_total == 0) continue;
          for (const double t : points) {
            std::vector<double> l(s.n_total);
            velm::lagrange_weights(s.n_total, t, s.x.data(), s.d1.data(), l.data());
            for (int k = 0; k < s.n_total; ++k) {
              const Applied a = apply(l, s, k);
              const long double exact = std::pow(static_cast<long double>(t), k);
              const double tol = 16 * (s.n_total + 2) * eps;
              ASSERT_LE(std::fabs(a.value - exact), tol * a.size)
                  << "n=" << n << " flags=" << f[0] << f[1] << " t=" << t << " k=" << k;
            }
          }
        }
      }
    }
  }
}

// --- nodes against zeros polished in quadruple precision ----------------

using velm::test::polish;
using velm::test::Quad;

TEST(NodesAgainstQuadPrecision, WithinTheRoundingBound) {
  const double grid[] = {-0.999, -0.99, -0.9, -0.85, -0.8, -0.5, 0.0,
                         0.5,    1.0,   2.0,  4.0,   7.0,  10.0};
  double worst = 0;
  int most_steps = 0;
  for (const int n : {1, 2, 3, 4, 5, 6, 8, 10, 12, 17, 30, 50, 75, 98}) {
    for (const double alpha : grid) {
      for (const double beta : grid) {
        const NodeSet s(n, 0, 0, alpha, beta);
        ASSERT_EQ(s.report.unsettled, 0) << n << " " << alpha << " " << beta;
        most_steps = std::max(most_steps, s.report.most_steps);
        Quad previous = 0;
        for (int j = 0; j < n; ++j) {
          const Quad exact = polish(n, alpha, beta, s.x[j]);
          const double err = static_cast<double>(exact - static_cast<Quad>(s.x[j]));
          worst = std::max(worst, std::fabs(err));
          ASSERT_LE(std::fabs(err), node_tolerance(n, alpha, beta))
              << "n=" << n << " alpha=" << alpha << " beta=" << beta << " j=" << j;
          // Found in ascending order, all distinct and inside (0, 1).
          ASSERT_GT(exact, previous) << "n=" << n << " j=" << j;
          previous = exact;
        }
        ASSERT_LT(previous, 1);
      }
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_node_error", text);
  RecordProperty("most_newton_steps", most_steps);
}

TEST(NewtonBound, EveryClassicalSearchSettlesFarBelowTheBound) {
  // alpha, beta > -1 is the range of the classical polynomials; there the
  // bound only ever guards, it never cuts a search short.
  int most = 0;
  for (int n = 1; n <= 100; n += 3) {
    for (double alpha = -0.99; alpha <= 10; alpha += 0.73) {
      for (double beta = -0.99; beta <= 10; beta += 0.73) {
        const NodeSet s(n, 0, 0, alpha, beta);
        ASSERT_EQ(s.report.unsettled, 0) << n << " " << alpha << " " << beta;
        most = std::max(most, s.report.most_steps);
      }
    }
  }
  EXPECT_LE(most, velm::newton_step_limit / 4);
  RecordProperty("most_newton_steps", most);
}

}  // namespace

// The quadrature weights' total is B(beta + 1, alpha + 1), formed from
// products of Gamma below alpha + beta + 2 = 4096 and from log-gamma above. Reference
// values from mpmath at 40 digits; the log-gamma branch loses about
// |log B| eps, hence the tolerance.
TEST(Quadrature, TotalIsTheBetaFunctionOnBothBranches) {
  struct Case {
    double alpha, beta, total, mean;
  };
  const Case cases[] = {
      {150.5, 30.25, 2.4306703114344325455e-37, 0.17099863201094391245},
      {100, 80, 1.8368825038306762783e-55, 0.44505494505494505495},
      {300, 2, 7.261292453418627379e-8, 0.0098684210526315789474},
      {84, 84, 2.5729708794507200355e-52, 0.5},
      {83.99, 84, 2.5909445032661756946e-52, 0.50002941349491148043},
      {84.01, 84, 2.5551234566769498654e-52, 0.499970589965296144},
      {0.5, 167.4, 0.00040463795328909203504, 0.99117127722189523279},
  };
  const std::vector<double> x = {0.1, 0.4, 0.7};
  for (const Case& c : cases) {
    std::vector<double> W(3), scratch(velm::quadrature_scratch(3));
    ASSERT_TRUE(velm::quadrature(x, {c.alpha, c.beta}, W, scratch).ok()) << c.alpha;
    const double total = W[0] + W[1] + W[2];
    const double mean = (W[0] * x[0] + W[1] * x[1] + W[2] * x[2]) / total;
    EXPECT_NEAR(total / c.total, 1, 1e-11) << c.alpha << " " << c.beta;
    EXPECT_NEAR(mean, c.mean, 1e-13) << c.alpha << " " << c.beta;
  }
}
