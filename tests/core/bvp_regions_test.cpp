// Multipoint conditions: heat through two layers of different conductivity
// against its exact solution, the evaluation across the interface, the
// refusals of bad region layouts and the restore of a saved solution.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;
using Vec = std::vector<double>;
using Span = std::span<const double>;
using Out = std::span<double>;

// -(k u')' = e^x on [0, 1], k = k0 left of xi and k1 right of it, u(0) =
// u(1) = 0, u and the flux q = k u' continuous: y = (u, q), u' = q / k,
// q' = -e^x. The flux is q = C - e^x throughout.
struct Layers {
  double k[2] = {1, 4}, xi = 0.4;
  double C() const {
    const double e = std::numbers::e, ex = std::exp(xi);
    return (k[0] * (e - ex) - k[1] * (1 - ex)) / (k[1] * xi + k[0] * (1 - xi));
  }
  double u(double x, int region) const {
    const double c = C();
    return region == 0 ? (1 - std::exp(x) + c * x) / k[0]
                       : (std::numbers::e - std::exp(x) + c * (x - 1)) / k[1];
  }
  double q(double x) const { return C() - std::exp(x); }
};

velm::BvpProblem layers_problem(const Layers& L, const Vec& x, const Vec& y) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun_region = [&L](std::size_t k, Span x, Span y, Span, Out f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j] / L.k[k];
      f[N + j] = -std::exp(x[j]);
    }
    return Callback::ok;
  };
  // ya, yb: 2 x 2, row by row (component c of region k at [c * 2 + k]).
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    if (ya.size() != 4 || yb.size() != 4 || r.size() != 4) return Callback::failed;
    r[0] = ya[0];
    r[1] = yb[1];
    r[2] = yb[0] - ya[1];
    r[3] = yb[2] - ya[3];
    return Callback::ok;
  };
  pb.x = x;
  pb.y = y;
  return pb;
}

const Vec layers_x{0, 0.2, 0.4, 0.4, 0.7, 1};
const Vec layers_y(12, 0.0);

velm::BvpOptions tight() {
  velm::BvpOptions o;
  o.rtol = 1e-10;
  o.atol = {1e-10};
  return o;
}

TEST(Multipoint, TwoLayersMatchTheirExactSolution) {
  const Layers L;
  const velm::BvpProblem plain = layers_problem(L, layers_x, layers_y);
  velm::BvpProblem with_jac = plain;
  with_jac.fun_jac_region = [&L](std::size_t k, Span x, Span, Span, Out dy, Out) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      dy[j] = dy[2 * N + j] = dy[3 * N + j] = 0;
      dy[N + j] = 1 / L.k[k];
    }
    return Callback::ok;
  };
  for (const velm::BvpProblem* pb : std::vector<const velm::BvpProblem*>{&plain, &with_jac}) {
    const velm::BvpSolution sol = velm::solve_bvp(*pb, tight());
    ASSERT_TRUE(sol.success()) << sol.message;
    ASSERT_EQ(sol.regions, (Vec{0, 0.4, 1}));
    const std::size_t N = sol.mesh.nodes(), P = sol.x.size();
    ASSERT_EQ(P, 2 * N);
    // Each region's nodes in turn, the interface at the end of the first
    // and the start of the second.
    EXPECT_EQ(sol.x[0], 0);
    EXPECT_EQ(sol.x[N - 1], 0.4);
    EXPECT_EQ(sol.x[N], 0.4);
    EXPECT_EQ(sol.x[P - 1], 1);
    for (std::size_t j = 0; j < P; ++j) {
      const int region = j < N ? 0 : 1;
      EXPECT_NEAR(sol.y[j], L.u(sol.x[j], region), 1e-9) << j;
      EXPECT_NEAR(sol.y[P + j], L.q(sol.x[j]), 1e-9) << j;
      EXPECT_NEAR(sol.yp[j], L.q(sol.x[j]) / L.k[region], 1e-8) << j;
    }
    EXPECT_LT(sol.error[0], 1e-8);
    // Between the nodes, and at the interface the mean of the two sides'
    // limits: u and q are continuous, u' = q / k is not.
    const Vec t{0, 0.13, 0.4, 0.55, 1};
    const Vec y = velm::bvp_eval(sol, t), d = velm::bvp_eval(sol, t, 1);
    for (std::size_t i = 0; i < t.size(); ++i) {
      const int region = t[i] < 0.4 ? 0 : 1;
      EXPECT_NEAR(y[i], L.u(t[i], region), 1e-9) << t[i];
      EXPECT_NEAR(y[t.size() + i], L.q(t[i]), 1e-9) << t[i];
      const double slope =
          t[i] == 0.4 ? (L.q(0.4) / L.k[0] + L.q(0.4) / L.k[1]) / 2 : L.q(t[i]) / L.k[region];
      EXPECT_NEAR(d[i], slope, 1e-7) << t[i];
    }
  }
}

// fun in place of fun_region sees each region's points, the interface's in
// both; bc gets n x R ends and writes n R residuals.
TEST(Multipoint, PlainFunAndTheCountsBcSees) {
  Layers L;
  L.k[1] = L.k[0];
  velm::BvpProblem pb = layers_problem(L, layers_x, layers_y);
  pb.fun = [](Span x, Span y, Span, Out f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = -std::exp(x[j]);
    }
    return Callback::ok;
  };
  pb.fun_region = nullptr;
  const velm::BvpSolution sol = velm::solve_bvp(pb, tight());
  ASSERT_TRUE(sol.success()) << sol.message;
  for (std::size_t j = 0; j < sol.x.size(); ++j) EXPECT_NEAR(sol.y[j], L.u(sol.x[j], 0), 1e-9) << j;
}

// The singular term acts in the first region: heat made uniformly in a
// sphere of two shells, (r^2 k u')' / r^2 = -1, u(1) = 0. With q = k u',
// q' = -1 - 2 q / r: S in the first region, f in the second. Then q = -r / 3
// and u = A - r^2 / (6 k) in each shell.
TEST(Multipoint, SingularTermInTheFirstRegion) {
  const double k[2] = {1, 4}, xi = 0.5;
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun_region = [&k](std::size_t region, Span x, Span y, Span, Out f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j] / k[region];
      f[N + j] = -1 - (region == 1 ? 2 * y[N + j] / x[j] : 0);
    }
    return Callback::ok;
  };
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[2];          // q(0) = 0, as S y(0) = 0 wants
    r[1] = yb[1];          // u(1) = 0
    r[2] = yb[0] - ya[1];  // u continuous
    r[3] = yb[2] - ya[3];  // q continuous
    return Callback::ok;
  };
  const Vec x{0, 0.25, xi, xi, 1}, y(10, 0.0), S{0, 0, 0, -2};
  pb.x = x;
  pb.y = y;
  pb.S = S;
  const velm::BvpSolution sol = velm::solve_bvp(pb, tight());
  ASSERT_TRUE(sol.success()) << sol.message;
  EXPECT_EQ(sol.S, S);
  const double B = 1 / (6 * k[1]), A = B + xi * xi / 6 * (1 / k[0] - 1 / k[1]);
  const std::size_t N = sol.mesh.nodes(), P = sol.x.size();
  for (std::size_t j = 0; j < P; ++j) {
    const double r = sol.x[j];
    const int shell = j < N ? 0 : 1;
    EXPECT_NEAR(sol.y[j], (shell == 0 ? A : B) - r * r / (6 * k[shell]), 1e-9) << j;
    EXPECT_NEAR(sol.y[P + j], -r / 3, 1e-9) << j;
    EXPECT_NEAR(sol.yp[P + j], -1.0 / 3, 1e-8) << j;  // at r = 0 too, by (I - S)^-1 f
  }
}

TEST(Multipoint, RefusesBadRegionLayouts) {
  const Layers L;
  struct Row {
    const char* what;
    Vec x;
    std::function<void(velm::BvpProblem&, velm::BvpOptions&)> change;
    velm::Errc code;
    const char* text;
  };
  const auto none = [](velm::BvpProblem&, velm::BvpOptions&) {};
  const std::vector<Row> rows = {
      {"a point three times",
       {0, 0.4, 0.4, 0.4, 0.7, 1},
       none,
       velm::Errc::bad_nodes,
       "x may repeat a point only once (two copies split [a, b] into regions), got 0.4 three "
       "times from position 1"},
      {"a repeated first point",
       {0, 0, 0.4, 0.4, 0.7, 1},
       none,
       velm::Errc::bad_interval,
       "x must not repeat its first or last point, 0: that region would have zero length"},
      {"a repeated last point",
       {0, 0.2, 0.4, 0.4, 1, 1},
       none,
       velm::Errc::bad_interval,
       "x must not repeat its first or last point, 1: that region would have zero length"},
      {"decreasing after an interface",
       {0, 0.2, 0.4, 0.4, 0.3, 1},
       none,
       velm::Errc::bad_nodes,
       "x must be strictly increasing, got 0.3 at position 4 after 0.4"},
      {"bc_jac", layers_x,
       [](velm::BvpProblem& pb, velm::BvpOptions&) {
         pb.bc_jac = [](Span, Span, Span, Out, Out, Out) { return Callback::ok; };
       },
       velm::Errc::bad_option, "bc_jac is not taken with multipoint conditions"},
      {"atol of n R values", layers_x,
       [](velm::BvpProblem&, velm::BvpOptions& o) {
         o.atol = {1, 1, 1, 1};
       },
       velm::Errc::bad_shape, "atol must have 2 values, got 4"},
      {"no function", layers_x,
       [](velm::BvpProblem& pb, velm::BvpOptions&) { pb.fun_region = nullptr; },
       velm::Errc::bad_function, "fun must be a function, got none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    velm::BvpProblem pb = layers_problem(L, row.x, layers_y);
    velm::BvpOptions o = tight();
    row.change(pb, o);
    velm::BvpSolution sol;
    const velm::Status st = velm::solve_bvp(pb, o, sol);
    EXPECT_EQ(st.code, row.code);
    char buf[velm::message_capacity];
    const std::string text = velm::message(st, 0, buf, sizeof buf);
    EXPECT_NE(text.find(row.text), std::string::npos) << text;
  }
  // y and S are the user's, not the stacked problem's: their counts and
  // positions.
  Vec short_y(11, 0.0), nan_y(12, 0.0), S{0, 0, 0, std::nan("")};
  nan_y[7] = std::nan("");
  velm::BvpProblem with_S = layers_problem(L, layers_x, layers_y);
  with_S.S = S;
  const struct {
    velm::BvpProblem pb;
    const char* text;
  } cases[] = {
      {layers_problem(L, layers_x, short_y), "y must have 12 values, got 11"},
      {layers_problem(L, layers_x, nan_y), "y must be finite, got NaN at position 7"},
      {with_S, "S must be finite, got NaN at position 3"},
  };
  for (const auto& c : cases) {
    velm::BvpSolution sol;
    const velm::Status st = velm::solve_bvp(c.pb, tight(), sol);
    char buf[velm::message_capacity];
    EXPECT_STREQ(velm::message(st, 0, buf, sizeof buf), c.text);
  }
}

// Continuation follows two-point problems only: a multipoint x is refused
// before any solve.
TEST(Multipoint, ContinuationRefusesRegions) {
  const Layers L;
  velm::BvpProblem pb = layers_problem(L, layers_x, layers_y);
  const Vec p{1};
  pb.p = p;
  velm::ContinuationOptions o;
  o.lo = 0;
  o.hi = 2;
  velm::Branch b;
  const velm::Status st = velm::continuation(pb, o, b);
  EXPECT_EQ(st.code, velm::Errc::bad_nodes);
  char buf[velm::message_capacity];
  EXPECT_STREQ(velm::message(st, 1, buf, sizeof buf),
               "x must be strictly increasing here: it repeats 0.4 at position 4, as multipoint "
               "conditions do, which continuation does not follow");
}

// A fault at the first guess names the user's component and x.
TEST(Multipoint, GuessFaultsNameTheRegionsPoint) {
  const Layers L;
  velm::BvpProblem pb = layers_problem(L, layers_x, layers_y);
  pb.fun_region = [](std::size_t k, Span x, Span, Span, Out f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = 0;
      f[N + j] = k == 1 ? std::nan("") : 0;
    }
    return Callback::ok;
  };
  velm::BvpSolution sol;
  const velm::Status st = velm::solve_bvp(pb, tight(), sol);
  EXPECT_EQ(st.code, velm::Errc::bad_function);
  EXPECT_EQ(st.position, 1);
  EXPECT_GT(st.second, 0.4);  // the stacked problem's s would be below
  EXPECT_LT(st.second, 0.5);
}

TEST(Multipoint, SavedPartsRestoreOrAreRefused) {
  const Layers L;
  const velm::BvpSolution sol = velm::solve_bvp(layers_problem(L, layers_x, layers_y), tight());
  ASSERT_TRUE(sol.success());
  Vec degrees;
  for (const double c : sol.mesh.counts()) degrees.push_back(c + 1);
  const Span breaks = sol.mesh.breaks();
  const std::size_t cols = sol.x.size();
  velm::MeshTable mesh;
  ASSERT_TRUE(velm::restore_bvp_regions(breaks, degrees, sol.regions, 2, cols, mesh).ok());
  const Vec t{0.1, 0.4, 0.9};
  Vec again(2 * t.size());
  ASSERT_TRUE(velm::bvp_eval_regions(mesh, sol.regions, 2, sol.y, t, 0, again).ok());
  EXPECT_EQ(again, velm::bvp_eval(sol, t));
  const Vec unsorted{0, 0.4, 0.3}, scaled{0, 4, 10};
  Vec stretched(breaks.begin(), breaks.end());
  for (double& b : stretched) b = b * 2;
  const struct {
    const char* what;
    Span breaks, regions;
    std::size_t cols;
    const char* argument;
  } rows[] = {
      {"regions not increasing", breaks, unsorted, cols, "regions"},
      {"y of one region", breaks, sol.regions, cols / 2, "y"},
      {"y a column short", breaks, sol.regions, cols - 1, "y"},
      {"breaks off [0, 1]", stretched, scaled, cols, "breaks"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const velm::Status s =
        velm::restore_bvp_regions(row.breaks, degrees, row.regions, 2, row.cols, mesh);
    EXPECT_TRUE(velm::refuses_solution_part(s));
    EXPECT_STREQ(s.argument, row.argument);
  }
  Vec out(2);
  EXPECT_EQ(velm::bvp_eval_regions(mesh, sol.regions, 2, sol.y, Vec{1.5}, 0, out).code,
            velm::Errc::bad_points);
}

}  // namespace
