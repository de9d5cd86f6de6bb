// The core entries against the row routines, bit for bit, over the whole
// grid the hosts offer: n_interior 0 to 98, every end-node choice, several
// exponents, matrices in both storage orders, points on and off the nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <velm/core.hpp>

namespace {

using Vec = std::vector<double>;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(Entries, MatricesAndInterpolationEqualTheRowRoutines) {
  const double exponents[][2] = {{0, 0}, {1, 1}, {0.5, -0.5}, {-0.75, 2.5}, {7, 0.25}};
  int sets = 0;
  for (int n = 0; n <= 98; ++n) {
    const velm::Exponents e{exponents[n % 5][0], exponents[n % 5][1]};
    for (const int f : {0, 1, 2, 3}) {
      const int wz = f & 1, wo = (f & 2) >> 1;
      const std::size_t nt = static_cast<std::size_t>(n + wz + wo);
      Vec d1(nt + 1), d2(nt + 1), d3(nt + 1), x(nt + 1), row(nt + 1);
      velm::jacobi_nodes(n, wz, wo, e.alpha, e.beta, d1.data(), d2.data(), d3.data(), x.data());
      for (const bool row_major : {false, true}) {
        Vec y(nt), A(nt * nt), B(nt * nt), w(nt), scratch(velm::matrices_scratch(nt));
        auto view = [&](Vec& M) {
          return row_major ? velm::MatrixView::row_major(M.data(), nt, nt)
                           : velm::MatrixView::column_major(M.data(), nt, nt);
        };
        const velm::MatricesSpan out{y, view(A), view(B), w};
        ASSERT_TRUE(velm::matrices(n, velm::ends(wz, wo), e, out, scratch).ok()) << n << f;
        for (std::size_t i = 0; i < nt; ++i) {
          ASSERT_EQ(y[i], x[i]);
          for (const int kind : {1, 2}) {
            velm::collocation_weights(n, wz, wo, static_cast<int>(i) + 1, kind, d1.data(),
                                      d2.data(), d3.data(), x.data(), row.data());
            const velm::MatrixView& M = kind == 1 ? out.A : out.B;
            for (std::size_t j = 0; j < nt; ++j)
              ASSERT_EQ(M(i, j), row[j]) << n << " " << f << " " << i << " " << j;
          }
        }
        velm::collocation_weights(n, wz, wo, 1, 3, d1.data(), d2.data(), d3.data(), x.data(),
                                  row.data());
        for (std::size_t j = 0; j < nt; ++j)
          ASSERT_TRUE(w[j] == row[j] || (std::isnan(w[j]) && std::isnan(row[j])));

        // velm_interp forms P' with node_derivatives, as jacobi_nodes does.
        Vec t = {0.3, -0.25, 1.5, 0, 1, nan, inf};
        for (std::size_t j = 0; j < std::min<std::size_t>(nt, 3); ++j) t.push_back(x[j]);
        Vec L(t.size() * nt), s2(velm::interp_scratch(nt));
        const velm::MatrixView Lv = row_major
                                        ? velm::MatrixView::row_major(L.data(), t.size(), nt)
                                        : velm::MatrixView::column_major(L.data(), t.size(), nt);
        ASSERT_TRUE(velm::interp({x.data(), nt}, t, Lv, s2).ok());
        for (std::size_t k = 0; k < t.size(); ++k) {
          velm::lagrange_weights(static_cast<int>(nt), t[k], x.data(), d1.data(), row.data());
          for (std::size_t j = 0; j < nt; ++j)
            ASSERT_TRUE(std::isnan(t[k])
                            ? std::isnan(Lv(k, j))
                            : Lv(k, j) == row[j] || (std::isnan(Lv(k, j)) && std::isnan(row[j])))
                << n << " " << f << " point " << t[k];
        }
      }
      ++sets;
    }
  }
  EXPECT_EQ(sets, 99 * 4);
}

// On nodes that are no jacobi_nodes set, in any order, interp still equals
// lagrange_weights with P' formed over the other nodes in their order.
TEST(Entries, InterpolationOnNodesInAnyOrder) {
  const Vec x = {0.9, 0.1, 0.5, -2, 3.25};
  Vec d1(5, 1.0), row(5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      if (j != i) d1[i] = (x[i] - x[j]) * d1[i];
  const Vec t = {0.2, 0.7};
  Vec L(10), scratch(velm::interp_scratch(5));
  ASSERT_TRUE(velm::interp(x, t, velm::MatrixView::row_major(L.data(), 2, 5), scratch).ok());
  for (int k = 0; k < 2; ++k) {
    velm::lagrange_weights(5, t[k], x.data(), d1.data(), row.data());
    for (int j = 0; j < 5; ++j) EXPECT_EQ(L[k * 5 + j], row[j]);
  }
}

// Storage too small is a status, never a write out of bounds.
TEST(Entries, ShortStorageIsRefused) {
  Vec x = {0, 0.25, 0.5, 0.75, 1}, d(4), scratch(2), W(3), big(100);
  EXPECT_EQ(velm::node_set(3, velm::Ends::both, {}, {x, d, x, x}, big).code, velm::Errc::bad_storage);
  EXPECT_EQ(velm::quadrature(x, {}, W, big).code, velm::Errc::bad_storage);
  Vec L(4);
  EXPECT_EQ(
      velm::interp(Vec{0, 1}, Vec{0.5, 0.7}, velm::MatrixView::row_major(L.data(), 2, 2), scratch)
          .code,
      velm::Errc::bad_storage);
}

}  // namespace
