// The allocating layer against the row routines, bit for bit; its refusals
// with their codes and 0-based positions; checked matrix access.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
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

TEST(CheckedLayer, EqualsTheRowRoutines) {
  for (const int n : {0, 1, 2, 5, 17, 40, 98})
    for (const int f : {0, 1, 2, 3}) {
      const bool wz = f & 1, wo = f & 2;
      const velm::Exponents e{0.5 + n % 3, -0.5 + n % 2};
      const int nt = n + wz + wo;
      Vec d1(nt + 1), d2(nt + 1), d3(nt + 1), x(nt + 1), row(nt + 1);
      velm::jacobi_nodes(n, wz, wo, e.alpha, e.beta, d1.data(), d2.data(), d3.data(), x.data());
      for (Vec* v : {&d1, &d2, &d3, &x}) v->resize(nt);
      const velm::Ends ends = velm::ends(wz, wo);
      const velm::NodeSet s = velm::node_set(n, ends, e);
      ASSERT_TRUE(same(s.nodes, x) && same(s.deriv1, d1) && same(s.deriv2, d2) &&
                  same(s.deriv3, d3));
      const velm::Matrices m = velm::matrices(n, ends, e);
      ASSERT_TRUE(same(m.nodes, x));
      ASSERT_EQ(m.A.rows(), static_cast<std::size_t>(nt));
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
      ASSERT_EQ(L.rows(), points.size());
      for (std::size_t k = 0; k < points.size(); ++k) {
        velm::lagrange_weights(nt, points[k], x.data(), d1.data(), row.data());
        for (int j = 0; j < nt; ++j)
          ASSERT_TRUE(std::isnan(points[k]) ? std::isnan(L(k, j)) : L(k, j) == row[j]);
      }
      const Vec W = velm::quadrature(x, e);
      ASSERT_EQ(W.size(), x.size());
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
     velm::Errc::too_many_nodes,
     "n_interior + with_zero + with_one must be at most 2147483647, got 2147483647 + 1 + 1 = "
     "2147483649"},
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
};

TEST(CheckedLayer, RefusesWithCodesAndZeroBasedPositions) {
  for (const Refusal& r : refusals) {
    try {
      r.call();
      ADD_FAILURE() << r.what << ": no exception";
    } catch (const velm::InvalidArgument& e) {
      EXPECT_EQ(e.code(), r.code) << r.what;
      EXPECT_STREQ(e.mnemonic(), velm::mnemonic(r.code)) << r.what;
      EXPECT_EQ(std::string(e.what()), r.text) << r.what;
    }
  }
}

TEST(CheckedLayer, ZerosThatAreNotANodeSetThrowNoConvergence) {
  EXPECT_THROW(velm::node_set(50, velm::Ends::none, {-0.99999, -0.99999}), velm::NoConvergence);
  EXPECT_THROW(velm::matrices(50, velm::Ends::both, {-0.99999, -0.99999}), velm::NoConvergence);
  Vec x(100);
  for (int j = 0; j < 100; ++j) x[j] = j / 99.0;
  try {
    velm::quadrature(x, {-0.99999, -0.99999});
    ADD_FAILURE() << "no exception";
  } catch (const velm::NoConvergence& e) {
    EXPECT_EQ(e.code(), velm::Errc::no_convergence);
    EXPECT_STREQ(e.mnemonic(), "noConvergence");
  }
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
