// The core entries: one storage order gives the other's bits; derivative
// rows sum to zero and differentiate polynomials; interpolation rows sum to
// one, reproduce polynomials and keep their values at any scale; w never
// NaN; storage too small is a status.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <velm/core.hpp>

namespace {

using Vec = std::vector<double>;
constexpr double eps = std::numeric_limits<double>::epsilon();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct Set {
  std::size_t n;
  Vec x, A, B, w;
};

Set matrices(int n_interior, velm::Ends ends, velm::Exponents e, bool row_major) {
  const std::size_t n =
      static_cast<std::size_t>(n_interior) + velm::left_nodes(ends) + velm::right_nodes(ends);
  Set s{n, Vec(n), Vec(n * n), Vec(n * n), Vec(n)};
  Vec scratch(velm::matrices_scratch(n));
  auto view = [&](Vec& M) {
    return row_major ? velm::MatrixView::row_major(M.data(), n, n)
                     : velm::MatrixView::column_major(M.data(), n, n);
  };
  EXPECT_TRUE(velm::matrices(n_interior, ends, e, {s.x, view(s.A), view(s.B), s.w}, scratch).ok());
  return s;
}

TEST(Entries, MatricesOfEverySetAreExactAndSumToZero) {
  const double exponents[][2] = {{0, 0},       {1, 1},    {0.5, -0.5},
                                 {-0.75, 2.5}, {7, 0.25}, {-0.9999, -0.9999}};
  for (int n = 0; n <= 98; n += (n < 12 ? 1 : 7))
    for (const auto& ab : exponents)
      for (const int f : {0, 1, 2, 3}) {
        const velm::Ends ends = velm::ends(f & 1, f & 2);
        const Set c = matrices(n, ends, {ab[0], ab[1]}, false);
        const Set r = matrices(n, ends, {ab[0], ab[1]}, true);
        const std::size_t nt = c.n;
        ASSERT_EQ(c.x, r.x);
        // Column order is the transpose of row order, bit for bit.
        for (std::size_t i = 0; i < nt; ++i)
          for (std::size_t j = 0; j < nt; ++j) {
            ASSERT_EQ(c.A[i + j * nt], r.A[i * nt + j]);
            ASSERT_EQ(c.B[i + j * nt], r.B[i * nt + j]);
          }
        double wsum = 0;
        for (std::size_t j = 0; j < nt; ++j) {
          ASSERT_FALSE(std::isnan(r.w[j]));
          wsum += r.w[j];
        }
        if (n > 0) {
          EXPECT_NEAR(wsum, 1, 4 * nt * eps);
        } else {
          EXPECT_EQ(wsum, 0);
        }
        for (std::size_t i = 0; i < nt; ++i) {
          double sa = 0, sb = 0, ma = 0, mb = 0, da = 0;
          // x^3 - x differentiated: 3x^2 - 1 (exact for nt >= 4).
          for (std::size_t j = 0; j < nt; ++j) {
            sa += r.A[i * nt + j];
            sb += r.B[i * nt + j];
            ma = std::fmax(ma, std::fabs(r.A[i * nt + j]));
            mb = std::fmax(mb, std::fabs(r.B[i * nt + j]));
            const double xj = r.x[j];
            da += r.A[i * nt + j] * (xj * xj * xj - xj);
          }
          ASSERT_LE(std::fabs(sa), 4 * eps * ma * nt) << n << " " << ab[0] << " " << f;
          ASSERT_LE(std::fabs(sb), 4 * eps * mb * nt) << n << " " << ab[0] << " " << f;
          if (nt >= 4) {
            ASSERT_NEAR(da, 3 * r.x[i] * r.x[i] - 1, 64 * eps * ma * nt);
          }
        }
      }
}

Vec interp(const Vec& x, const Vec& t) {
  Vec L(t.size() * x.size()), scratch(velm::interp_scratch(x.size()));
  EXPECT_TRUE(
      velm::interp(x, t, velm::MatrixView::row_major(L.data(), t.size(), x.size()), scratch).ok());
  return L;
}

TEST(Entries, InterpolationRowsSumToOneAndMarkTheNodes) {
  const Set s = matrices(30, velm::Ends::both, {0.5, 0.5}, true);
  const Vec t = {0.3, 1e-9, 0.999999, s.x[4], nan, inf, -0.25, 1.5};
  const Vec L = interp(s.x, t);
  const std::size_t n = s.n;
  for (std::size_t k = 0; k < t.size(); ++k) {
    double sum = 0, f = 0, exact = 0;
    for (std::size_t j = 0; j < n; ++j) {
      sum += L[k * n + j];
      f += L[k * n + j] * std::pow(s.x[j], 5);
    }
    if (!std::isfinite(t[k])) {
      for (std::size_t j = 0; j < n; ++j) ASSERT_TRUE(std::isnan(L[k * n + j]));
      continue;
    }
    exact = std::pow(t[k], 5);
    if (t[k] == s.x[4]) {
      for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(L[k * n + j], j == 4 ? 1.0 : 0.0);
      continue;
    }
    if (t[k] > 0 && t[k] < 1) {
      EXPECT_NEAR(sum, 1, 4 * eps) << t[k];
      EXPECT_NEAR(f, exact, 64 * eps) << t[k];
      continue;
    }
    // Outside the nodes each entry is large and the sums cancel: compare the
    // entries with the Lagrange products in extended precision.
    for (std::size_t j = 0; j < n; ++j) {
      long double l = 1;
      for (std::size_t i = 0; i < n; ++i)
        if (i != j)
          l *= (t[k] - static_cast<long double>(s.x[i])) /
               (static_cast<long double>(s.x[j]) - s.x[i]);
      ASSERT_NEAR(L[k * n + j], static_cast<double>(l), 1e-13 * std::fabs(static_cast<double>(l)))
          << t[k];
    }
  }
}

// The nodes and points scaled by powers of ten from 1e-300 to 1e300 give the
// same rows to rounding: the weights neither underflow nor overflow.
TEST(Entries, InterpolationAtEveryScale) {
  const Set s = matrices(98, velm::Ends::none, {0, 0}, true);
  const Vec t = {0.3, 0.71, 1.2};
  const Vec L = interp(s.x, t);
  for (int p = -300; p <= 300; p += 25) {
    const double scale = std::pow(10.0, p);
    Vec x = s.x, u = t;
    for (double& v : x) v *= scale;
    for (double& v : u) v *= scale;
    const Vec M = interp(x, u);
    for (std::size_t k = 0; k < M.size(); ++k)
      ASSERT_NEAR(M[k], L[k], 1e-12 * std::fmax(1, std::fabs(L[k]))) << p << " " << k;
  }
}

// On nodes that are no Jacobi set, in any order, interpolation reproduces a
// polynomial of degree n - 1.
TEST(Entries, InterpolationOnNodesInAnyOrder) {
  const Vec x = {0.9, 0.1, 0.5, -2, 3.25};
  const Vec t = {0.2, 0.7, 5.0};
  const Vec L = interp(x, t);
  for (std::size_t k = 0; k < t.size(); ++k) {
    double f = 0;
    for (std::size_t j = 0; j < x.size(); ++j)
      f += L[k * 5 + j] * (x[j] * x[j] * x[j] * x[j] - x[j]);
    const double tk = t[k];
    EXPECT_NEAR(f, tk * tk * tk * tk - tk, 1e-12 * std::fmax(1, tk * tk * tk * tk));
  }
}

// Storage too small is a status, never a write out of bounds.
TEST(Entries, ShortStorageIsRefused) {
  Vec x = {0, 0.25, 0.5, 0.75, 1}, d(4), scratch(2), W(3), big(200);
  EXPECT_EQ(velm::node_set(3, velm::Ends::both, {}, {x, d, x, x}, big).code,
            velm::Errc::bad_storage);
  EXPECT_EQ(velm::quadrature(x, {}, W, big).code, velm::Errc::bad_storage);
  Vec L(4);
  EXPECT_EQ(
      velm::interp(Vec{0, 1}, Vec{0.5, 0.7}, velm::MatrixView::row_major(L.data(), 2, 2), scratch)
          .code,
      velm::Errc::bad_storage);
}

}  // namespace

// Intervals a few units of rounding long, at several scales: a rule or set
// either has strictly increasing nodes or is refused as badInterval, never
// repeated nodes; and a long enough interval is taken. The same for mesh
// elements, refused as badBreaks.
TEST(Entries, ShortIntervalsGiveDistinctNodesOrARefusal) {
  const double starts[] = {1.0, -3.0, 1e16, 0x1p-1000, 0.0};
  const int counts[] = {0, 1, 3, 9};
  const velm::RuleKind kinds[] = {velm::RuleKind::gauss, velm::RuleKind::radau_left,
                                  velm::RuleKind::radau_right, velm::RuleKind::lobatto};
  for (const double a : starts)
    for (const int m : counts)
      for (const velm::RuleKind kind : kinds) {
        const std::size_t n = static_cast<std::size_t>(m) + velm::end_nodes(velm::ends_of(kind));
        int refused = 0, taken_after_refusal = 0;
        for (int ulps = 1; ulps <= 64; ++ulps) {
          double b = a;
          for (int k = 0; k < ulps; ++k) b = std::nextafter(b, inf);
          Vec x(n), W(n), D1(n * n), scratch(velm::rule_scratch(n));
          const velm::Status s =
              velm::rule(kind, m, {}, {a, b},
                         {x, W, velm::MatrixView::row_major(D1.data(), n, n), {}}, scratch);
          const double t = static_cast<double>(m);
          double nodes[] = {t};
          velm::MeshTable table;
          const velm::Status e = velm::MeshTable::make(
              Vec{a, b}, nodes,
              kind == velm::RuleKind::radau_right ? velm::MeshKind::radau : velm::MeshKind::lobatto,
              {}, velm::Geometry::none, table);
          if (!s.ok()) {
            EXPECT_EQ(s.code, velm::Errc::bad_interval) << a << " " << ulps;
            ++refused;
          } else {
            for (std::size_t j = 1; j < n; ++j) ASSERT_LT(x[j - 1], x[j]) << a << " " << ulps;
            if (refused > 0) ++taken_after_refusal;
          }
          if (!e.ok()) {
            EXPECT_EQ(e.code, velm::Errc::bad_breaks) << a << " " << ulps;
          } else {
            for (int j = 1; j < table.elements()[0].nodes; ++j)
              ASSERT_LT(table.node(0, j - 1), table.node(0, j)) << a << " " << ulps;
          }
        }
        // With room for n distinct doubles the interval is long enough.
        if (n > 2) {
          EXPECT_GT(refused, 0) << a << " " << m;
        }
        EXPECT_GT(taken_after_refusal + (refused == 0), 0) << a << " " << m;
      }
}

// Out-of-range enum values are refused by every entry that takes them,
// not read as the nearest rule, set or body.
TEST(Entries, EnumsOutOfRangeAreRefused) {
  Vec x(8), d(8), W(8), scratch(velm::rule_scratch(8) + velm::symmetric_scratch(8));
  const auto bad_kind = static_cast<velm::RuleKind>(7);
  const auto bad_ends = static_cast<velm::Ends>(4);
  const double one = 1;
  velm::MeshTable t;
  const struct {
    const char* what;
    velm::Status s;
    velm::Errc code;
  } cases[] = {
      {"rule", velm::rule(bad_kind, 2, {}, {}, {x, W, {}, {}}, scratch), velm::Errc::bad_kind},
      {"node_set", velm::node_set(2, bad_ends, {}, {x, d, d, d}, scratch), velm::Errc::bad_kind},
      {"found_node_set", velm::found_node_set(2, bad_ends, 0, 0, {x, d, d, d}),
       velm::Errc::bad_kind},
      {"matrices", velm::matrices(2, bad_ends, {}, {x, {}, {}, {}}, scratch), velm::Errc::bad_kind},
      {"symmetric", velm::symmetric(2, static_cast<velm::Geometry>(4), 0, {x, {}, {}, {}}, scratch),
       velm::Errc::bad_geometry},
      {"mesh kind",
       velm::MeshTable::make(Vec{0, 1}, {&one, 1}, static_cast<velm::MeshKind>(2), {},
                             velm::Geometry::none, t),
       velm::Errc::bad_kind},
      {"mesh geometry",
       velm::MeshTable::make(Vec{0, 1}, {&one, 1}, velm::MeshKind::lobatto, {},
                             static_cast<velm::Geometry>(9), t),
       velm::Errc::bad_geometry},
  };
  for (const auto& c : cases) EXPECT_EQ(c.s.code, c.code) << c.what;
}
