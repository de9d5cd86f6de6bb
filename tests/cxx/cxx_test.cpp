// The checked layer against the raw routines, bit for bit, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>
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

TEST(CheckedLayer, EqualsTheRawRoutines) {
  for (const int n : {0, 1, 2, 5, 17, 40, 98})
    for (const int f : {0, 1, 2, 3}) {
      const bool wz = f & 1, wo = f & 2;
      const double alpha = 0.5 + n % 3, beta = -0.5 + n % 2;
      const int nt = n + wz + wo;
      if (nt > 100) continue;
      Vec d1(nt + 1), d2(nt + 1), d3(nt + 1), x(nt + 1), row(nt + 1);
      velm::jacobi_nodes(n, wz, wo, alpha, beta, d1.data(), d2.data(), d3.data(), x.data());
      for (Vec* v : {&d1, &d2, &d3, &x}) v->resize(nt);
      const velm::NodeSet s = velm::node_set(n, wz, wo, alpha, beta);
      ASSERT_TRUE(same(s.nodes, x) && same(s.deriv1, d1) && same(s.deriv2, d2) &&
                  same(s.deriv3, d3));
      const velm::Matrices m = velm::matrices(n, wz, wo, alpha, beta);
      ASSERT_TRUE(same(m.nodes, x));
      ASSERT_EQ(m.A.rows, static_cast<std::size_t>(nt));
      for (int i = 0; i < nt; ++i) {
        for (const int kind : {1, 2}) {
          velm::collocation_weights(n, wz, wo, i + 1, kind, d1.data(), d2.data(), d3.data(),
                                    x.data(), row.data());
          const velm::Matrix& M = kind == 1 ? m.A : m.B;
          for (int j = 0; j < nt; ++j) ASSERT_EQ(M(i, j), row[j]) << n << " " << i << " " << j;
        }
      }
      const Vec points = {0.3, nan, 1.25, x.empty() ? 0.5 : x[0]};
      const velm::Matrix L = velm::interp(x, points);
      ASSERT_EQ(L.rows, points.size());
      for (std::size_t k = 0; k < points.size(); ++k) {
        velm::lagrange_weights(nt, points[k], x.data(), d1.data(), row.data());
        for (int j = 0; j < nt; ++j)
          ASSERT_TRUE(std::isnan(points[k]) ? std::isnan(L(k, j)) : L(k, j) == row[j]);
      }
      const Vec W = velm::quadrature(x, alpha, beta);
      ASSERT_EQ(W.size(), x.size());
    }
}

struct Refusal {
  const char* what;
  void (*call)();
  const char* mnemonic;
  const char* text;
};

const Refusal refusals[] = {
    {"negative count", [] { velm::node_set(-1, false, false, 0, 0); }, "badCount",
     "n_interior must be a count from 0 to 2147483647, got -1"},
    {"too many nodes", [] { velm::matrices(99, true, true, 0, 0); }, "tooManyNodes",
     "n_interior + with_zero + with_one must be at most 100, got 99 + 1 + 1 = 101"},
    {"alpha -1", [] { velm::matrices(3, true, true, -1, 0); }, "badExponent",
     "alpha must be finite and greater than -1, got -1"},
    {"beta NaN", [] { velm::node_set(3, true, true, 0, nan); }, "badExponent",
     "beta must be finite and greater than -1, got NaN"},
    {"repeated node",
     [] {
       velm::interp(Vec{0, 0.5, 0}, Vec{0.3});
     },
     "badNodes", "nodes must be distinct, got 0 at positions 1 and 3"},
    {"infinite node",
     [] {
       velm::quadrature(Vec{0, inf}, 0, 0);
     },
     "badNodes", "nodes must be finite, got Inf at position 2"},
    {"101 nodes", [] { velm::interp(Vec(101, 0.5), Vec{}); }, "tooManyNodes",
     "nodes must have at most 100 elements, got 101"},
    {"quadrature alpha",
     [] {
       velm::quadrature(Vec{0, 1}, -2, 0);
     },
     "badExponent", "alpha must be finite and greater than -1, got -2"},
};

TEST(CheckedLayer, RefusesWithTheHostsMessages) {
  for (const Refusal& r : refusals) {
    try {
      r.call();
      ADD_FAILURE() << r.what << ": no exception";
    } catch (const velm::InvalidArgument& e) {
      EXPECT_EQ(e.mnemonic(), r.mnemonic) << r.what;
      EXPECT_EQ(std::string(e.what()), r.text) << r.what;
    }
  }
}

TEST(CheckedLayer, ZerosThatAreNotANodeSetThrowNoConvergence) {
  EXPECT_THROW(velm::node_set(50, false, false, -0.99999, -0.99999), velm::NoConvergence);
  EXPECT_THROW(velm::matrices(50, true, true, -0.99999, -0.99999), velm::NoConvergence);
  Vec x(100);
  for (int j = 0; j < 100; ++j) x[j] = j / 99.0;
  EXPECT_THROW(velm::quadrature(x, -0.99999, -0.99999), velm::NoConvergence);
}

TEST(CheckedLayer, EmptySets) {
  const velm::Matrices m = velm::matrices(0, false, false, 0, 0);
  EXPECT_TRUE(m.nodes.empty() && m.A.values.empty() && m.A.rows == 0 && m.w.empty());
  EXPECT_EQ(velm::interp(Vec{}, Vec{0.5, 0.7}).rows, 2u);
  EXPECT_TRUE(velm::interp(Vec{0, 1}, Vec{}).values.empty());
  EXPECT_TRUE(velm::quadrature(Vec{}, 0, 0).empty());
}

}  // namespace
