// solve_bvp: problems with known solutions solved to their tolerance, the
// outcomes that are not success, the refusals of bad input, and the bits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;
using Vec = std::vector<double>;
using Span = std::span<const double>;
using Out = std::span<double>;
const double pi = std::numbers::pi;

// A first-order system written point by point: f(x, y, p) -> f for one point.
using PointFun = std::function<void(double x, const double* y, Span p, double* f)>;

velm::BvpFun pointwise(std::size_t n, PointFun f) {
  return [n, f](Span x, Span y, Span p, Out out) {
    const std::size_t N = x.size();
    std::vector<double> yj(n), fj(n);
    for (std::size_t j = 0; j < N; ++j) {
      for (std::size_t c = 0; c < n; ++c) yj[c] = y[c * N + j];
      f(x[j], yj.data(), p, fj.data());
      for (std::size_t c = 0; c < n; ++c) out[c * N + j] = fj[c];
    }
    return Callback::ok;
  };
}

struct Known {
  const char* name;
  std::size_t n;
  PointFun f;
  velm::BvpBc bc;
  Vec x, y, p, S;
  std::function<double(double)> exact, exact_slope;  // of the first component
  double tol;
  double p_exact;  // the first parameter's value, when there is one
};

Vec grid(double a, double b, int points) {
  Vec x(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) x[static_cast<std::size_t>(i)] = a + (b - a) * i / (points - 1);
  return x;
}

std::vector<Known> known() {
  std::vector<Known> k;
  const double eps = 1e-3;
  // A boundary layer of width 1e-3 at 0.
  k.push_back({"layer",
               2,
               [eps](double, const double* y, Span, double* f) {
                 f[0] = y[1];
                 f[1] = -y[1] / eps;
               },
               [](Span ya, Span yb, Span, Out r) {
                 r[0] = ya[0];
                 r[1] = yb[0] - 1;
                 return Callback::ok;
               },
               grid(0, 1, 5),
               Vec{0, 0.25, 0.5, 0.75, 1, 0, 0, 0, 0, 0},
               {},
               {},
               [eps](double x) { return std::expm1(-x / eps) / std::expm1(-1 / eps); },
               [eps](double x) { return -std::exp(-x / eps) / eps / std::expm1(-1 / eps); },
               1e-8,
               0});
  // Nonlinear: y'' = 1.5 y^2, y(0) = 4, y(1) = 1.
  k.push_back({"quadratic",
               2,
               [](double, const double* y, Span, double* f) {
                 f[0] = y[1];
                 f[1] = 1.5 * y[0] * y[0];
               },
               [](Span ya, Span yb, Span, Out r) {
                 r[0] = ya[0] - 4;
                 r[1] = yb[0] - 1;
                 return Callback::ok;
               },
               Vec{0, 0.5, 1},
               Vec{4, 2, 1, -8, -2, -1},
               {},
               {},
               [](double x) { return 4 / ((1 + x) * (1 + x)); },
               [](double x) { return -8 / ((1 + x) * (1 + x) * (1 + x)); },
               1e-10,
               0});
  // A sphere: y'' + (2/x) y' = 25 y, y'(0) = 0, y(1) = 1, with S = [0 0; 0 -2].
  k.push_back({"sphere",
               2,
               [](double, const double* y, Span, double* f) {
                 f[0] = y[1];
                 f[1] = 25 * y[0];
               },
               [](Span ya, Span yb, Span, Out r) {
                 r[0] = ya[1];
                 r[1] = yb[0] - 1;
                 return Callback::ok;
               },
               Vec{0, 0.5, 1},
               Vec{1, 1, 1, 0, 0, 0},
               {},
               Vec{0, 0, 0, -2},
               [](double x) {
                 return x == 0 ? 5 / std::sinh(5.0) : std::sinh(5 * x) / (x * std::sinh(5.0));
               },
               [](double x) {
                 return x == 0 ? 0
                               : (5 * x * std::cosh(5 * x) - std::sinh(5 * x)) /
                                     (x * x * std::sinh(5.0));
               },
               1e-10,
               0});
  // Periodic conditions tie both ends: y'' = y + cos 2x on [0, 2 pi].
  k.push_back({"periodic",
               2,
               [](double x, const double* y, Span, double* f) {
                 f[0] = y[1];
                 f[1] = y[0] + std::cos(2 * x);
               },
               [](Span ya, Span yb, Span, Out r) {
                 r[0] = ya[0] - yb[0];
                 r[1] = ya[1] - yb[1];
                 return Callback::ok;
               },
               grid(0, 2 * pi, 9),
               Vec(18, 0.0),
               {},
               {},
               [](double x) { return -std::cos(2 * x) / 5; },
               [](double x) { return 2 * std::sin(2 * x) / 5; },
               1e-10,
               0});
  // An eigenvalue: y'' + k^2 y = 0, y(0) = y(1) = 0, y'(0) = k: k = pi from 2.5.
  Vec ev = grid(0, 1, 5), evy(10, 0.0);
  for (std::size_t j = 0; j < 5; ++j) evy[j] = std::sin(pi * ev[j]);
  k.push_back({"eigenvalue",
               2,
               [](double, const double* y, Span p, double* f) {
                 f[0] = y[1];
                 f[1] = -p[0] * p[0] * y[0];
               },
               [](Span ya, Span yb, Span p, Out r) {
                 r[0] = ya[0];
                 r[1] = yb[0];
                 r[2] = ya[1] - p[0];
                 return Callback::ok;
               },
               ev,
               evy,
               Vec{2.5},
               {},
               [](double x) { return std::sin(pi * x); },
               [](double x) { return pi * std::cos(pi * x); },
               1e-10,
               pi});
  return k;
}

velm::BvpProblem problem_of(const Known& c) {
  velm::BvpProblem pb;
  pb.n = c.n;
  pb.fun = pointwise(c.n, c.f);
  pb.bc = c.bc;
  pb.x = c.x;
  pb.y = c.y;
  pb.p = c.p;
  pb.S = c.S;
  return pb;
}

velm::BvpOptions options(double tol) {
  velm::BvpOptions o;
  o.rtol = tol;
  o.max_nodes = 100000;
  return o;
}

TEST(SolveBvp, KnownSolutionsWithinTheirTolerance) {
  for (const Known& c : known()) {
    SCOPED_TRACE(c.name);
    const velm::BvpSolution s = velm::solve_bvp(problem_of(c), options(c.tol));
    ASSERT_TRUE(s.success()) << s.message;
    const Vec t = grid(c.x.front(), c.x.back(), 2001);
    const Vec y = velm::bvp_eval(s, t, 0), dy = velm::bvp_eval(s, t, 1);
    double error = 0, slope = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double e = c.exact(t[i]), d = c.exact_slope(t[i]);
      error = std::max(error, std::fabs(y[i] - e) / (1 + std::fabs(e)));
      slope = std::max(slope, std::fabs(dy[i] - d) / (1 + std::fabs(d)));
    }
    // The estimate bounds the error of the solution; its derivative is one
    // order less accurate between the nodes.
    EXPECT_LE(error, 10 * c.tol);
    EXPECT_LE(slope, 1e4 * c.tol);
    EXPECT_LE(s.report.error, 1.0);
    EXPECT_EQ(s.x.size(), s.mesh.nodes());
    EXPECT_EQ(s.y.size(), c.n * s.x.size());
    EXPECT_LE(s.bc_residual, c.tol);
    if (!c.p.empty()) {
      EXPECT_NEAR(s.p[0], c.p_exact, 10 * c.tol);
    }
    // yp is the derivative of the solution returned, as bvp_eval gives it
    // at the nodes, and near y' of the exact solution there.
    EXPECT_EQ(s.yp, velm::bvp_eval(s, s.x, 1));
    for (std::size_t j = 0; j < s.x.size(); ++j) {
      const double d = c.exact_slope(s.x[j]);
      EXPECT_LE(std::fabs(s.yp[j] - d), 1e3 * c.tol * (1 + std::fabs(d))) << "x = " << s.x[j];
    }
  }
}

TEST(SolveBvp, JacobiansGivenAgreeWithDifferences) {
  // The quadratic problem with its Jacobians written out.
  const Known c = known()[1];
  velm::BvpProblem pb = problem_of(c);
  pb.fun_jac = [](Span x, Span y, Span, Out dfdy, Out) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      dfdy[0 * N + j] = 0;         // df0/dy0
      dfdy[1 * N + j] = 1;         // df0/dy1
      dfdy[2 * N + j] = 3 * y[j];  // df1/dy0
      dfdy[3 * N + j] = 0;         // df1/dy1
    }
    return Callback::ok;
  };
  pb.bc_jac = [](Span, Span, Span, Out dya, Out dyb, Out) {
    dya[0] = 1, dya[1] = 0, dya[2] = 0, dya[3] = 0;
    dyb[0] = 0, dyb[1] = 0, dyb[2] = 1, dyb[3] = 0;
    return Callback::ok;
  };
  const velm::BvpSolution a = velm::solve_bvp(pb, options(1e-10));
  const velm::BvpSolution b = velm::solve_bvp(problem_of(c), options(1e-10));
  ASSERT_TRUE(a.success()) << a.message;
  ASSERT_TRUE(b.success()) << b.message;
  const Vec t = grid(0, 1, 101);
  const Vec ya = velm::bvp_eval(a, t), yb = velm::bvp_eval(b, t);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(ya[i], yb[i], 1e-9);
}

TEST(SolveBvp, JacobianValuesNotFiniteStopTheSolve) {
  // The eigenvalue problem (n = 2, m = 1) with its Jacobian, one entry of
  // component 1 spoilt past x = 0.5: the fault names fun_jac and that
  // component, whichever part (df/dy or df/dp) holds the entry.
  const Known c = known()[4];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* what;
    bool in_dfdp;
    double bad;
    const char* says;
  };
  for (const Row& row :
       {Row{"df1/dy0", false, nan, "stopped: fun_jac returned NaN for component 1"},
        Row{"df1/dp0", true, inf, "stopped: fun_jac returned Inf for component 1"}}) {
    SCOPED_TRACE(row.what);
    velm::BvpProblem pb = problem_of(c);
    pb.fun_jac = [&row](Span x, Span y, Span p, Out dfdy, Out dfdp) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        dfdy[0 * N + j] = 0;
        dfdy[1 * N + j] = 1;
        dfdy[2 * N + j] = -p[0] * p[0];
        dfdy[3 * N + j] = 0;
        dfdp[0 * N + j] = 0;
        dfdp[1 * N + j] = -2 * p[0] * y[j];
        if (x[j] > 0.5) (row.in_dfdp ? dfdp[1 * N + j] : dfdy[2 * N + j]) = row.bad;
      }
      return Callback::ok;
    };
    const velm::BvpSolution s = velm::solve_bvp(pb, options(1e-6));
    EXPECT_EQ(s.report.outcome, velm::Outcome::callback_failed) << s.message;
    EXPECT_STREQ(s.function, "fun_jac");
    EXPECT_EQ(s.component, 1);
    EXPECT_EQ(s.residual, -1);
    EXPECT_GT(s.where_a, 0.5);
    EXPECT_EQ(std::isnan(row.bad) ? std::isnan(s.value) : s.value == row.bad, true) << s.value;
    EXPECT_NE(s.message.find(row.says), std::string::npos) << s.message;
  }
}

TEST(SolveBvp, SameBitsEveryRun) {
  for (const Known& c : known()) {
    SCOPED_TRACE(c.name);
    const velm::BvpSolution a = velm::solve_bvp(problem_of(c), options(c.tol));
    const velm::BvpSolution b = velm::solve_bvp(problem_of(c), options(c.tol));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.yp, b.yp);
    EXPECT_EQ(a.p, b.p);
  }
}

TEST(SolveBvp, LayersGetGradedMeshesOfFewNodes) {
  // eps y'' + y' = 0 down to a layer of width 1e-5: the mesh grades toward
  // the layer rather than filling the interval.
  for (const double eps : {1e-4, 1e-5}) {
    Known c = known()[0];
    c.f = [eps](double, const double* y, Span, double* f) {
      f[0] = y[1];
      f[1] = -y[1] / eps;
    };
    const velm::BvpSolution s = velm::solve_bvp(problem_of(c), options(1e-8));
    ASSERT_TRUE(s.success()) << s.message;
    EXPECT_LT(s.x.size(), 400u);
    const Vec t = grid(0, 1, 20001);
    const Vec y = velm::bvp_eval(s, t);
    double error = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
      error = std::max(error, std::fabs(y[i] - std::expm1(-t[i] / eps) / std::expm1(-1 / eps)));
    EXPECT_LE(error, 1e-7) << eps;
  }
}

TEST(SolveBvp, TheResidualToleranceBoundsTheResidual) {
  // The layer of width 1e-3 at tol 1e-3: the error estimate is met while
  // the relative residual in the layer is still far above tol. With
  // residual_tol every element's rms residual (at its k + 1 Gauss points,
  // where the check looks too) is within it, and the error still meets tol.
  const Known c = known()[0];
  struct Row {
    double residual_tol;
    double below;  // the largest rms residual; 0: above 1e-2
  };
  for (const Row row : {Row{0, 0}, Row{1e-3, 1e-3}, Row{1e-6, 1e-6}}) {
    SCOPED_TRACE(row.residual_tol);
    velm::BvpOptions o = options(1e-3);
    o.residual_tol = row.residual_tol;
    const velm::BvpSolution s = velm::solve_bvp(problem_of(c), o);
    ASSERT_TRUE(s.success()) << s.message;
    if (row.below == 0)
      EXPECT_GT(s.report.residual, 1e-2);
    else
      EXPECT_LE(s.report.residual, row.below);
    for (const double r : s.element_error) EXPECT_LE(r, 1.0);
  }
  // One out of reach stops the solve, and the message says which measure.
  velm::BvpOptions o = options(1e-3);
  o.residual_tol = 1e-10;
  o.max_nodes = 60;
  const velm::BvpSolution s = velm::solve_bvp(problem_of(c), o);
  EXPECT_FALSE(s.success());
  EXPECT_TRUE(s.residual_bound);
  EXPECT_NE(s.message.find("the relative residual is"), std::string::npos) << s.message;
  // One below what rounding leaves of the residual (10 eps |f| and the
  // rounding of y' from the nodes) is met where the residual reaches that
  // floor, not chased to the node limit.
  o.residual_tol = 1e-16;
  o.max_nodes = 5000;
  const velm::BvpSolution floor = velm::solve_bvp(problem_of(known()[1]), o);
  ASSERT_TRUE(floor.success()) << floor.message;
  EXPECT_LT(floor.report.residual, 1e-10);
  EXPECT_LT(floor.x.size(), 1000u);
}

// A layer of width 1e-5 with the residual checked too: far from the layer
// the solution's decaying component underflows, and its rows were once
// scaled by that underflow, so that the condition test refused a solution
// correct to 6e-13 as "singular to working precision".
TEST(SolveBvp, UnderflowedLayerIsNoSingularity) {
  Known c = known()[0];
  const double eps = 1e-5;
  c.f = [eps](double, const double* y, Span, double* f) {
    f[0] = y[1];
    f[1] = -y[1] / eps;
  };
  velm::BvpOptions o = options(1e-8);
  o.residual_tol = 1e-8;
  o.max_nodes = 100000;
  const velm::BvpSolution s = velm::solve_bvp(problem_of(c), o);
  ASSERT_TRUE(s.success()) << s.message;
  double worst = 0;
  for (int i = 0; i <= 2000; ++i) {
    const double x = i < 1000 ? 20 * eps * i / 1000 : 20 * eps + (1 - 20 * eps) * (i - 1000) / 1000;
    const double want = std::expm1(-x / eps) / std::expm1(-1 / eps);
    worst =
        std::max(worst, std::fabs(velm::bvp_eval(s, Vec{x}, 0)[0] - want) / (1 + std::fabs(want)));
  }
  EXPECT_LE(worst, 10 * 1e-8);
}

TEST(SolveBvp, StopsShortWithTheBestSolutionAndWhy) {
  Known c = known()[0];
  c.f = [](double, const double* y, Span, double* f) {
    f[0] = y[1];
    f[1] = -y[1] / 1e-5;
  };
  velm::BvpOptions o = options(1e-8);
  o.max_nodes = 60;
  const velm::BvpSolution s = velm::solve_bvp(problem_of(c), o);
  EXPECT_FALSE(s.success());
  EXPECT_EQ(s.report.outcome, velm::Outcome::node_limit);
  EXPECT_LE(s.x.size(), 60u);
  EXPECT_GT(s.report.error, 1.0);
  EXPECT_NE(s.message.find("more nodes than allowed"), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("component"), std::string::npos) << s.message;
  // The interval named is an element of the mesh returned.
  const auto b = s.mesh.breaks();
  bool element = false;
  for (std::size_t e = 0; e + 1 < b.size(); ++e)
    element = element || (b[e] == s.where_a && b[e + 1] == s.where_b);
  EXPECT_TRUE(element) << s.where_a << " " << s.where_b;

  // Few meshes allowed: the tolerance is missed, not met.
  o = options(1e-8);
  o.max_meshes = 2;
  const velm::BvpSolution t = velm::solve_bvp(problem_of(c), o);
  EXPECT_EQ(t.report.outcome, velm::Outcome::tolerance_missed) << t.message;
  EXPECT_FALSE(t.success());
}

TEST(SolveBvp, OutcomesOfFunctionsThatFail) {
  const Known c = known()[1];
  struct Row {
    const char* what;
    Callback answer;
    int after;  // calls before it
    velm::Outcome outcome;
    const char* says;
  };
  for (const Row& row : {Row{"host error", Callback::failed, 3, velm::Outcome::callback_failed,
                             "stopped: fun failed"},
                         Row{"interrupt", Callback::interrupted, 3, velm::Outcome::interrupted,
                             "interrupted in fun"}}) {
    SCOPED_TRACE(row.what);
    velm::BvpProblem pb = problem_of(c);
    int calls = 0;
    velm::BvpFun inner = pb.fun;
    pb.fun = [&](Span x, Span y, Span p, Out f) {
      if (++calls > row.after) return row.answer;
      return inner(x, y, p, f);
    };
    const velm::BvpSolution s = velm::solve_bvp(pb, options(1e-10));
    EXPECT_EQ(s.report.outcome, row.outcome);
    EXPECT_FALSE(s.success());
    EXPECT_NE(s.message.find(row.says), std::string::npos) << s.message;
    EXPECT_EQ(calls, row.after + 1);  // nothing called after the failure
  }
  // Values that turn NaN during the iterations, and stay so.
  velm::BvpProblem pb = problem_of(c);
  int calls = 0;
  velm::BvpFun inner = pb.fun;
  pb.fun = [&](Span x, Span y, Span p, Out f) {
    const Callback r = inner(x, y, p, f);
    if (++calls > 2) f[x.size() + 1] = std::numeric_limits<double>::quiet_NaN();
    return r;
  };
  const velm::BvpSolution s = velm::solve_bvp(pb, options(1e-10));
  EXPECT_EQ(s.report.outcome, velm::Outcome::callback_failed) << s.message;
  EXPECT_NE(s.message.find("fun returned NaN for component 1 at x ="), std::string::npos)
      << s.message;
}

TEST(SolveBvp, SingularJacobianIsAnOutcome) {
  Known c = known()[1];
  c.bc = [](Span ya, Span, Span, Out r) {  // both conditions at a on y0: y1 free
    r[0] = ya[0] - 4;
    r[1] = 2 * (ya[0] - 4);
    return Callback::ok;
  };
  const velm::BvpSolution s = velm::solve_bvp(problem_of(c), options(1e-6));
  EXPECT_EQ(s.report.outcome, velm::Outcome::singular) << s.message;
  EXPECT_NE(s.message.find("singular in ["), std::string::npos) << s.message;
}

TEST(SolveBvp, RefusesBadInput) {
  const Known c = known()[1];
  struct Row {
    const char* what;
    std::function<void(velm::BvpProblem&, velm::BvpOptions&, Vec& x, Vec& y)> change;
    velm::Errc code;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Vec Sbad{0, 0, 0};
  const Vec Sone{1, 0, 0, 1};
  const std::vector<Row> rows = {
      {"x not increasing",
       [](auto&, auto&, Vec& x, Vec&) {
         x = {0, 0.5, 0.4};
       },
       velm::Errc::bad_nodes, "x must be strictly increasing, got 0.4 at position 2 after 0.5"},
      {"x one point",
       [](auto&, auto&, Vec& x, Vec& y) {
         x = {0};
         y = {4, -8};
       },
       velm::Errc::bad_shape, "x must have at least 2 points, got 1"},
      {"x NaN", [nan](auto&, auto&, Vec& x, Vec&) { x[1] = nan; }, velm::Errc::bad_nodes,
       "x must be finite, got NaN at position 1"},
      {"y short", [](auto&, auto&, Vec&, Vec& y) { y.pop_back(); }, velm::Errc::bad_shape,
       "y must have 6 values, got 5"},
      {"S wrong size", [&Sbad](auto& pb, auto&, Vec&, Vec&) { pb.S = Sbad; }, velm::Errc::bad_shape,
       "S must have 4 values, got 3"},
      {"I - S singular", [&Sone](auto& pb, auto&, Vec&, Vec&) { pb.S = Sone; },
       velm::Errc::bad_function, "S must leave I - S invertible"},
      {"rtol 0", [](auto&, auto& o, Vec&, Vec&) { o.rtol = 0; }, velm::Errc::bad_tolerance,
       "rtol must be finite and greater than 0, got 0"},
      {"atol NaN",
       [nan](auto&, auto& o, Vec&, Vec&) {
         o.atol = {1e-6, nan};
       },
       velm::Errc::bad_tolerance, "atol must be finite and greater than 0, got NaN at position 1"},
      {"atol size",
       [](auto&, auto& o, Vec&, Vec&) {
         o.atol = {1, 2, 3};
       },
       velm::Errc::bad_shape, "atol must have 2 values, got 3"},
      {"bc_tol 0", [](auto&, auto& o, Vec&, Vec&) { o.bc_tol = 0; }, velm::Errc::bad_tolerance,
       "bc_tol must be finite and greater than 0, got 0"},
      {"residual_tol negative", [](auto&, auto& o, Vec&, Vec&) { o.residual_tol = -1e-3; },
       velm::Errc::bad_tolerance, "residual_tol must be finite and at least 0, got -0.001"},
      {"residual_tol NaN", [nan](auto&, auto& o, Vec&, Vec&) { o.residual_tol = nan; },
       velm::Errc::bad_tolerance, "residual_tol must be finite and at least 0, got NaN"},
      {"max_nodes", [](auto&, auto& o, Vec&, Vec&) { o.max_nodes = 2; }, velm::Errc::bad_option,
       "max_nodes must be at least 3 (the points of x), got 2"},
      {"max_nodes below the first mesh of the degree",
       [](auto&, auto& o, Vec&, Vec&) {
         o.degree = 6;
         o.max_nodes = 5;
       },
       velm::Errc::bad_option,
       "max_nodes must be at least 13 (the nodes of the first mesh, of degree 6), got 5"},
      {"degree", [](auto&, auto& o, Vec&, Vec&) { o.degree = 40; }, velm::Errc::bad_option,
       "degree must be an integer from 0 to 16, got 40"},
      {"max_meshes 0", [](auto&, auto& o, Vec&, Vec&) { o.max_meshes = 0; }, velm::Errc::bad_option,
       "max_meshes must be an integer from 1 to 100000, got 0"},
      {"max_meshes past the limit",
       [](auto&, auto& o, Vec&, Vec&) { o.max_meshes = velm::BvpOptions::meshes_limit + 1; },
       velm::Errc::bad_option, "max_meshes must be an integer from 1 to 100000, got 100001"},
      {"x too short for double arithmetic",
       [](auto&, auto&, Vec& x, Vec&) {
         for (double& v : x) v = v * 1e-300;
       },
       velm::Errc::bad_interval,
       "x must span an interval at least 1e-150 long (on a shorter one the solver's 1/h^2 "
       "overflows double arithmetic), got [0, 1e-300]"},
      {"no fun", [](auto& pb, auto&, Vec&, Vec&) { pb.fun = nullptr; }, velm::Errc::bad_function,
       "fun must be a function, got none"},
      {"NaN at the guess",
       [nan](auto& pb, auto&, Vec&, Vec&) {
         pb.fun = pointwise(2, [nan](double x, const double* y, Span, double* f) {
           f[0] = y[1];
           f[1] = x > 0.6 ? nan : 1.5 * y[0] * y[0];
         });
       },
       velm::Errc::bad_function, "fun returned NaN for component 1 at x = 0.6"},
      {"bc Inf at the guess",
       [](auto& pb, auto&, Vec&, Vec&) {
         pb.bc = [](Span, Span, Span, Out r) {
           r[0] = 0;
           r[1] = std::numeric_limits<double>::infinity();
           return Callback::ok;
         };
       },
       velm::Errc::bad_function, "bc returned Inf for residual 1, at the first guess"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Vec x = c.x, y = c.y;
    velm::BvpProblem pb = problem_of(c);
    velm::BvpOptions o = options(1e-6);
    row.change(pb, o, x, y);
    pb.x = x;
    pb.y = y;
    velm::BvpSolution s;
    const velm::Status st = velm::solve_bvp(pb, o, s);
    EXPECT_EQ(st.code, row.code);
    char buf[velm::message_capacity];
    const std::string text = velm::message(st, 0, buf, sizeof buf);
    EXPECT_NE(text.find(row.text), std::string::npos) << text;
    EXPECT_THROW((void)velm::solve_bvp(pb, o), velm::InvalidArgument);
  }
}

// A solver's refusal writes its own text through the toolkit's message(),
// whole and with positions from the host's base; so do the shape checks the
// hosts make of what a callback returned.
TEST(SolveBvp, RefusalTextsFollowTheHostsBase) {
  const Known c = known()[1];
  velm::BvpProblem pb = problem_of(c);
  const Vec x{0, 0.5, 0.4}, y(3 * c.n, 0.0);
  pb.x = x;
  pb.y = y;
  velm::BvpSolution sol;
  const velm::Status increasing = velm::solve_bvp(pb, options(1e-6), sol);
  const struct {
    velm::Status status;
    int base;
    velm::Errc code;
    const char* text;
  } rows[] = {
      {increasing, 0, velm::Errc::bad_nodes,
       "x must be strictly increasing, got 0.4 at position 2 after 0.5"},
      {increasing, 1, velm::Errc::bad_nodes,
       "x must be strictly increasing, got 0.4 at position 3 after 0.5"},
      {velm::bvp_output_shape("fun", 2, 3, 2, 4), 1, velm::Errc::bad_shape,
       "fun must be 2 x 4, got 2 x 3"},
      {velm::bvp_output_length("bc", 1, 3), 1, velm::Errc::bad_shape,
       "bc must have 3 values, got 1"},
      {velm::bvp_output_length("bc", 2, 1), 0, velm::Errc::bad_shape,
       "bc must have 1 value, got 2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.status.code, row.code);
    char buf[velm::message_capacity];
    EXPECT_STREQ(velm::message(row.status, row.base, buf, sizeof buf), row.text);
  }
  EXPECT_TRUE(velm::bvp_output_length("bc", 3, 3).ok());
}

TEST(BvpEval, RefusesPointsOutsideAndShortValues) {
  const velm::BvpSolution s = velm::solve_bvp(problem_of(known()[1]), options(1e-6));
  const Vec outside{1.5};
  EXPECT_THROW((void)velm::bvp_eval(s, outside), velm::InvalidArgument);
  Vec out(2);
  const Vec inside{0.5};
  const Vec short_y(s.y.begin(), s.y.end() - 1);
  EXPECT_EQ(velm::bvp_eval(s.mesh, 2, short_y, inside, 0, out).code, velm::Errc::bad_shape);
  // A solve whose function failed at the first guess made no mesh: its
  // solution is refused, not read past its end.
  const Known c = known()[1];
  velm::BvpProblem pb = problem_of(c);
  pb.fun = [](Span, Span, Span, Out) { return Callback::failed; };
  const velm::BvpSolution none = velm::solve_bvp(pb, options(1e-6));
  EXPECT_EQ(none.report.outcome, velm::Outcome::callback_failed);
  const velm::Status empty = velm::bvp_eval(none.mesh, 2, none.y, inside, 0, out);
  EXPECT_EQ(empty.code, velm::Errc::bad_mesh);
  char buf[velm::message_capacity];
  EXPECT_STREQ(velm::message(empty, 0, buf, sizeof buf),
               "mesh has no elements: an empty mesh holds no solution (a solve that stopped "
               "before its first mesh leaves one)");
  EXPECT_THROW((void)velm::bvp_eval(none, inside), velm::InvalidArgument);
  // At the nodes order 0 gives the values themselves.
  const Vec y = velm::bvp_eval(s, s.x);
  for (std::size_t j = 0; j < s.x.size(); ++j) EXPECT_EQ(y[j], s.y[j]);
}

}  // namespace

namespace {

// A sphere pellet with Langmuir-Hinshelwood kinetics, y'' + (2/x) y' =
// phi^2 y / (1 + y)^2, from the guess exp(phi (x - 1)) that its steep
// profile suggests: the first Newton step overshoots to y of about -5000,
// which a monotonicity test in the scale of the trial point takes for
// progress. The effectiveness factor 3 y'(1) / (phi^2 r(1)) tends to
// 3 sqrt(2 int_0^1 r) / (phi r(1)) as 1/phi.
TEST(SolveBvp, SteepNonlinearPelletFromItsUsualGuess) {
  for (const double phi : {500.0, 5000.0}) {
    SCOPED_TRACE(phi);
    velm::BvpProblem pb;
    pb.n = 2;
    const Vec S{0, 0, 0, -2};
    pb.S = S;
    pb.fun = pointwise(2, [phi](double, const double* y, Span, double* f) {
      const double q = 1 + y[0];
      f[0] = y[1];
      f[1] = phi * phi * y[0] / (q * q);
    });
    pb.bc = [](Span ya, Span yb, Span, Out r) {
      r[0] = ya[1];
      r[1] = yb[0] - 1;
      return Callback::ok;
    };
    const Vec x = grid(0, 1, 11);
    Vec y(22, 0.0);
    for (std::size_t j = 0; j < 11; ++j) y[j] = std::exp(phi * (x[j] - 1));
    pb.x = x;
    pb.y = y;
    const velm::BvpSolution s = velm::solve_bvp(pb, options(1e-8));
    ASSERT_TRUE(s.success()) << s.message;
    const double eta = 3 * s.y[2 * s.x.size() - 1] * 4 / (phi * phi);
    const double limit = 3 * std::sqrt(2 * (std::log(2.0) - 0.5)) * 4 / phi;
    EXPECT_LE(std::fabs(eta / limit - 1), 2 / phi) << eta << " " << limit;
  }
}

}  // namespace

namespace {

// An absolute tolerance far below every value is a relative one: from a
// zero guess, where the scaled first corrections are of 1/atol, Newton's
// method still converges, as with a merely small atol.
TEST(SolveBvp, TinyAbsoluteTolerancesActAsSmallOnes) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = pointwise(2, [](double, const double* y, Span, double* f) {
    f[0] = y[1];
    f[1] = -y[0];
  });
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[0];
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  const Vec x = grid(0, 1, 5), y(10, 0.0);
  pb.x = x;
  pb.y = y;
  for (const double atol : {1e-10, 1e-160, 1e-200, 1e-300}) {
    SCOPED_TRACE(atol);
    velm::BvpOptions o = options(1e-6);
    o.atol = {atol};
    const velm::BvpSolution s = velm::solve_bvp(pb, o);
    ASSERT_TRUE(s.success()) << s.message;
    const Vec half{0.5};
    EXPECT_NEAR(velm::bvp_eval(s, half)[0], std::sin(0.5) / std::sin(1.0), 1e-6);
  }
}

// No solution is correct beyond its rounding: a tolerance below it is met
// at the rounding level rather than chased with ever more nodes.
TEST(SolveBvp, TolerancesBelowRoundingMeetTheRoundingLevel) {
  for (const double tol : {3e-15, 1e-16}) {
    const velm::BvpSolution s = velm::solve_bvp(problem_of(known()[1]), options(tol));
    ASSERT_TRUE(s.success()) << tol << " " << s.message;
    EXPECT_LT(s.x.size(), 200u);
    for (std::size_t j = 0; j < s.x.size(); ++j)
      EXPECT_NEAR(s.y[j], 4 / ((1 + s.x[j]) * (1 + s.x[j])), 1e-13);
  }
}

}  // namespace

namespace {

// eps u'' - x u' = 0, u(-1) = 1, u(1) = 2: a resonant turning point. Any
// split of the jump between the two end layers solves the equations to an
// exponentially small residual, so both degrees can agree on a wrong split
// (u = 2 inside instead of 3/2). The equations' condition says so.
TEST(SolveBvp, ResonantTurningPointIsNoSuccess) {
  // eps = 2e-3 at tol 1e-5: both degrees agreed on a split 32 tol off where
  // the mesh was too coarse between the layers for the mode that ties them
  // (the condition relative to the solution's scale alone let it pass).
  const struct { double eps, tol; } rows[] = {{1.5e-3, 1e-4}, {2e-3, 1e-5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.eps);
    const double eps = row.eps;
    velm::BvpProblem pb;
    pb.n = 2;
    pb.fun = pointwise(2, [eps](double x, const double* y, Span, double* f) {
      f[0] = y[1];
      f[1] = x * y[1] / eps;
    });
    pb.bc = [](Span ya, Span yb, Span, Out r) {
      r[0] = ya[0] - 1;
      r[1] = yb[0] - 2;
      return Callback::ok;
    };
    pb.fun_jac = [eps](Span x, Span, Span, Out dfdy, Out) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        dfdy[j] = 0;
        dfdy[N + j] = 1;
        dfdy[2 * N + j] = 0;
        dfdy[3 * N + j] = x[j] / eps;
      }
      return Callback::ok;
    };
    Vec x(11);  // numpy's linspace(-1, 1, 11), bit for bit
    for (std::size_t j = 0; j < 11; ++j) x[j] = j == 10 ? 1.0 : -1 + static_cast<double>(j) * 0.2;
    Vec y(22, 0.5);
    for (std::size_t j = 0; j < 11; ++j) y[j] = 1.5 + 0.5 * x[j];
    pb.x = x;
    pb.y = y;
    velm::BvpOptions o = options(row.tol);
    o.atol = {row.tol};
    // Which wrong split the rounding picks varies; the solve must not end
    // in success: where the two degrees agree, the condition stops it, and
    // where they do not, the mesh grows to the node limit.
    const velm::BvpSolution s = velm::solve_bvp(pb, o);
    EXPECT_FALSE(s.success());
    EXPECT_TRUE(s.report.outcome == velm::Outcome::singular ||
                s.report.outcome == velm::Outcome::node_limit)
        << s.message;
    if (s.report.outcome == velm::Outcome::singular) {
      EXPECT_NE(s.message.find("singular to working precision"), std::string::npos) << s.message;
    }
  }
}

}  // namespace

namespace {

// u'' = b u' + c u (b, c constants or b = x / eps), as a system (u, u').
struct Linear2 {
  const char* name;
  std::function<double(double)> b;
  double c, a, z;                           // the interval [a, z]
  std::function<void(Span, Span, Out)> bc;  // ya, yb -> r
  std::function<Vec(const Vec&)> exact;     // points t -> u(t), then u'(t)
};

velm::BvpProblem linear_problem(const Linear2& L, Vec& x, Vec& y) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = pointwise(2, [L](double t, const double* v, Span, double* f) {
    f[0] = v[1];
    f[1] = L.b(t) * v[1] + L.c * v[0];
  });
  pb.fun_jac = [L](Span t, Span, Span, Out dfdy, Out) {
    const std::size_t N = t.size();
    for (std::size_t j = 0; j < N; ++j) {
      dfdy[j] = 0;
      dfdy[N + j] = 1;
      dfdy[2 * N + j] = L.c;
      dfdy[3 * N + j] = L.b(t[j]);
    }
    return Callback::ok;
  };
  pb.bc = [L](Span ya, Span yb, Span, Out r) {
    L.bc(ya, yb, r);
    return Callback::ok;
  };
  x = grid(L.a, L.z, 11);
  y.assign(22, 0.0);
  for (std::size_t j = 0; j < 11; ++j) y[j] = 0.5 + 0.25 * x[j];
  pb.x = x;
  pb.y = y;
  return pb;
}

// e^(-z1^2) times the integral of e^(s^2) from 0 to each of the points
// z (increasing from 0), by Simpson's rule on 20 intervals between each
// two: for z <= z1 = 5 at steps of 1/200, relative errors below 1e-14.
Vec scaled_erfi(const Vec& z, double z1) {
  Vec out(z.size(), 0.0);
  for (std::size_t i = 1; i < z.size(); ++i) {
    const int m = 20;
    const double h = (z[i] - z[i - 1]) / m;
    double sum = 0;
    for (int j = 0; j <= m; ++j) {
      const double v = z[i - 1] + j * h, w = j == 0 || j == m ? 1 : (j % 2 ? 4 : 2);
      sum = sum + w * std::exp(v * v - z1 * z1);
    }
    out[i] = out[i - 1] + sum * h / 3;
  }
  return out;
}

std::vector<Linear2> growing() {
  std::vector<Linear2> k;
  const double lam = 40;
  // Both conditions at 0: u = cosh(40 x), 1.2e17 at 1. The normwise
  // condition of the equations is e^40, beyond 1/eps, but rounding moves
  // the solution only in proportion to itself.
  k.push_back({"cosh", [](double) { return 0.0; }, lam * lam, 0, 1,
               [](Span ya, Span, Out r) {
                 r[0] = ya[0] - 1;
                 r[1] = ya[1];
               },
               [lam](const Vec& t) {
                 Vec u(2 * t.size());
                 for (std::size_t j = 0; j < t.size(); ++j) {
                   u[j] = std::cosh(lam * t[j]);
                   u[t.size() + j] = lam * std::sinh(lam * t[j]);
                 }
                 return u;
               }});
  // eps u'' = u', u(0) = 0, u'(0) = 1: a terminal layer, u = eps (e^(x/eps) - 1).
  const double eps = 0.02;
  k.push_back({"terminal layer", [eps](double) { return 1 / eps; }, 0, 0, 1,
               [](Span ya, Span, Out r) {
                 r[0] = ya[0];
                 r[1] = ya[1] - 1;
               },
               [eps](const Vec& t) {
                 Vec u(2 * t.size());
                 for (std::size_t j = 0; j < t.size(); ++j) {
                   u[j] = eps * std::expm1(t[j] / eps);
                   u[t.size() + j] = std::exp(t[j] / eps);
                 }
                 return u;
               }});
  // eps u'' = x u' on [-1, 1], u(-1) = 0, u(1) = 1: a turning point, a layer
  // at each end; u = 1/2 + erfi(x / w) / (2 erfi(1 / w)), w = sqrt(2 eps).
  const double te = 0.02, w = std::sqrt(2 * te), z1 = 1 / w;
  k.push_back({"turning point", [te](double t) { return t / te; }, 0, -1, 1,
               [](Span ya, Span yb, Out r) {
                 r[0] = ya[0];
                 r[1] = yb[0] - 1;
               },
               [w, z1](const Vec& t) {
                 // t symmetric about 0 (an odd count): the integral is odd.
                 const std::size_t T = t.size(), half = T / 2;
                 Vec z(T - half);
                 for (std::size_t j = 0; j < z.size(); ++j) z[j] = t[half + j] / w;
                 const Vec I = scaled_erfi(z, z1);
                 Vec u(2 * T);
                 for (std::size_t j = 0; j < T; ++j) {
                   const double at = j >= half ? I[j - half] : -I[half - j], s = t[j] / w;
                   u[j] = 0.5 + 0.5 * at / I.back();
                   u[T + j] = 0.5 * std::exp(s * s - z1 * z1) / (w * I.back());
                 }
                 return u;
               }});
  return k;
}

// Well-posed problems whose homogeneous solutions grow exponentially are
// solved, not refused as singular, and the stated error of each component
// is within a factor 10 of its true largest error.
TEST(SolveBvp, GrowingSolutionsSolvedWithHonestEstimates) {
  for (const Linear2& L : growing())
    for (const double tol : {1e-4, 1e-7, 1e-10}) {
      SCOPED_TRACE(std::string(L.name) + " at " + std::to_string(tol));
      Vec x, y;
      const velm::BvpSolution s = velm::solve_bvp(linear_problem(L, x, y), options(tol));
      ASSERT_TRUE(s.success()) << s.message;
      const Vec t = grid(L.a, L.z, 2001);
      const Vec got = velm::bvp_eval(s, t), want = L.exact(t);
      for (std::size_t c = 0; c < 2; ++c) {
        double worst = 0;
        for (std::size_t j = 0; j < t.size(); ++j)
          worst = std::max(worst, std::fabs(got[c * t.size() + j] - want[c * t.size() + j]));
        EXPECT_LE(worst, 10 * s.error[c]) << "component " << c;
        EXPECT_GE(worst, 0.1 * s.error[c]) << "component " << c;
      }
    }
}

// Problems without a unique solution are still refused: u'' = 0 with u'
// given at both ends leaves a constant free.
TEST(SolveBvp, SingularProblemStillRefused) {
  const Linear2 L{"neumann",
                  [](double) { return 0.0; },
                  0,
                  0,
                  1,
                  [](Span ya, Span yb, Out r) {
                    r[0] = ya[1];
                    r[1] = yb[1];
                  },
                  {}};
  for (const double tol : {1e-4, 1e-8}) {
    Vec x, y;
    const velm::BvpSolution s = velm::solve_bvp(linear_problem(L, x, y), options(tol));
    EXPECT_EQ(s.report.outcome, velm::Outcome::singular) << s.message;
  }
}

}  // namespace

namespace {

// y'' + (2/x) y' = phi^2 y / (1 + K y)^2 in a sphere, y'(0) = 0, y(1) = 1:
// a saturating reaction, smooth for the phi and K used here.
velm::BvpProblem saturating_sphere(double phi, double K, const Vec& x, Vec& y) {
  velm::BvpProblem pb;
  pb.n = 2;
  static const Vec S{0, 0, 0, -2};
  pb.S = S;
  pb.fun = pointwise(2, [phi, K](double, const double* v, Span, double* f) {
    const double q = 1 + K * v[0];
    f[0] = v[1];
    f[1] = phi * phi * v[0] / (q * q);
  });
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[1];
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  y.assign(2 * x.size(), 0.0);
  for (std::size_t j = 0; j < x.size(); ++j) y[j] = 1;
  pb.x = x;
  pb.y = y;
  return pb;
}

// eps y'' + x y' = 0 on [-1, 1], y(-1) = -1, y(1) = 1: a shock at 0 of
// width sqrt(eps), from the straight line or a guess given.
velm::BvpProblem shock(double eps, Span x, Span y) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = pointwise(2, [eps](double t, const double* v, Span, double* f) {
    f[0] = v[1];
    f[1] = -t * v[1] / eps;
  });
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[0] + 1;
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  pb.x = x;
  pb.y = y;
  return pb;
}

// Smooth problems at tolerances where the mesh used to alternate between
// two plans (raising some elements, lowering others) until its meshes ran
// out: a plan is never made twice, so each ends, and well inside the limit.
TEST(SolveBvp, MeshSelectionEndsOnSmoothProblems) {
  struct Case {
    double phi, K, tol;
  };
  for (const Case c : {Case{3, 1, 1e-10}, Case{3, 1, 1.8e-10}, Case{10, 5, 1e-9},
                       Case{10, 5, 1.8e-9}, Case{3, 1, 1e-8}, Case{10, 5, 1e-11}}) {
    SCOPED_TRACE(testing::Message() << c.phi << " " << c.K << " " << c.tol);
    const Vec x = grid(0, 1, 11);
    Vec y;
    const velm::BvpSolution s =
        velm::solve_bvp(saturating_sphere(c.phi, c.K, x, y), options(c.tol));
    ASSERT_TRUE(s.success()) << s.message;
    EXPECT_LT(s.report.meshes, 20) << s.message;
  }
}

// y'' + (2/x) y' = phi^2 y with phi = 1e6: a layer of width 1e-6 at the
// surface, reached by splitting the elements there into as many pieces as
// their error asks for rather than halving them one mesh at a time.
TEST(SolveBvp, ThinLayerReachedInFewMeshes) {
  for (const double tol : {1e-3, 1e-6, 1e-10}) {
    SCOPED_TRACE(tol);
    const Vec x = grid(0, 1, 11);
    Vec y;
    velm::BvpProblem pb = saturating_sphere(1e6, 0, x, y);
    const velm::BvpSolution s = velm::solve_bvp(pb, options(tol));
    ASSERT_TRUE(s.success()) << s.message;
    EXPECT_LT(s.x.size(), 1000u);
    // y = sinh(phi x) / (x sinh phi): e^(phi (x - 1)) / x within the layer.
    const Vec t{1 - 1e-6, 1 - 3e-6};
    const Vec v = velm::bvp_eval(s, t);
    for (std::size_t i = 0; i < t.size(); ++i)
      EXPECT_NEAR(v[i], std::exp(1e6 * (t[i] - 1)) / t[i], 20 * tol) << t[i];
  }
}

// A solution handed back as the guess keeps its own breaks and degrees (its
// x is the node set of its mesh, bit for bit) rather than making every node
// a break; and a chain of solves through smaller eps, each from the last
// solution, ends near the nodes of a start from the straight line.
TEST(SolveBvp, ReusedSolutionKeepsItsMesh) {
  const Vec x0 = grid(-1, 1, 11);
  Vec y0(22, 1.0);
  for (std::size_t j = 0; j < 11; ++j) y0[j] = x0[j];
  const velm::BvpSolution cold = velm::solve_bvp(shock(1e-3, x0, y0), options(1e-8));
  ASSERT_TRUE(cold.success()) << cold.message;
  velm::BvpOptions once = options(1e-8);
  once.max_meshes = 1;
  const velm::BvpSolution again = velm::solve_bvp(shock(1e-3, cold.x, cold.y), once);
  ASSERT_TRUE(again.success()) << again.message;
  EXPECT_EQ(again.x, cold.x);
  const auto b0 = cold.mesh.breaks(), b1 = again.mesh.breaks();
  const auto c0 = cold.mesh.counts(), c1 = again.mesh.counts();
  EXPECT_EQ(Vec(b1.begin(), b1.end()), Vec(b0.begin(), b0.end()));
  EXPECT_EQ(Vec(c1.begin(), c1.end()), Vec(c0.begin(), c0.end()));

  velm::BvpSolution last = velm::solve_bvp(shock(1e-1, x0, y0), options(1e-8));
  for (const double eps : {3e-2, 1e-2, 3e-3, 1e-3, 3e-4, 1e-4}) {
    SCOPED_TRACE(eps);
    const velm::BvpSolution next = velm::solve_bvp(shock(eps, last.x, last.y), options(1e-8));
    ASSERT_TRUE(next.success()) << next.message;
    last = next;
  }
  const velm::BvpSolution fresh = velm::solve_bvp(shock(1e-4, x0, y0), options(1e-8));
  ASSERT_TRUE(fresh.success()) << fresh.message;
  EXPECT_LE(2 * last.x.size(), 3 * fresh.x.size()) << last.x.size() << " " << fresh.x.size();
}

// A first mesh far finer than the tolerance needs is coarsened, several
// elements merged at once, down to about what a coarse start reaches.
TEST(SolveBvp, FineFirstMeshIsCoarsened) {
  for (const double tol : {1e-4, 1e-6, 1e-8}) {
    SCOPED_TRACE(tol);
    Vec y;
    const Vec coarse_x = grid(0, 1, 11), fine_x = grid(0, 1, 801);
    const velm::BvpSolution coarse =
        velm::solve_bvp(saturating_sphere(3, 1, coarse_x, y), options(tol));
    const velm::BvpSolution fine =
        velm::solve_bvp(saturating_sphere(3, 1, fine_x, y), options(tol));
    ASSERT_TRUE(coarse.success()) << coarse.message;
    ASSERT_TRUE(fine.success()) << fine.message;
    EXPECT_LE(fine.x.size(), 2 * coarse.x.size()) << fine.x.size() << " " << coarse.x.size();
    EXPECT_LT(fine.report.meshes, 12);
  }
}

// Where the solution cannot be had to the tolerance (here f carries an
// error of 1e-11 that no mesh removes, as rounding does), refinement stops
// once the estimate no longer falls, with the least estimate reached and
// a message that says why, rather than running to the node limit.
TEST(SolveBvp, RoundingLevelStopsRefinement) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = pointwise(2, [](double x, const double* v, Span, double* f) {
    // A pseudo-random value in [-1, 1] from the bits of x.
    std::uint64_t h = std::bit_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    const double noise = static_cast<double>(h >> 11) * 0x1p-52 - 1;
    f[0] = v[1];
    f[1] = -4 * v[0] + 1e-11 * noise;
  });
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[0];
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  const Vec x = grid(0, 1, 11);
  Vec y(22, 1.0);
  for (std::size_t j = 0; j < 11; ++j) y[j] = x[j];
  pb.x = x;
  pb.y = y;
  for (const double tol : {1e-13, 1e-14}) {
    SCOPED_TRACE(tol);
    const velm::BvpSolution s = velm::solve_bvp(pb, options(tol));
    EXPECT_EQ(s.report.outcome, velm::Outcome::tolerance_missed) << s.message;
    EXPECT_NE(s.message.find("rounding level"), std::string::npos) << s.message;
    EXPECT_LT(s.x.size(), 2000u);
    EXPECT_LT(s.report.error * tol, 1e-10);
    // The solution returned is the one of least estimate: sin 2x / sin 2.
    const Vec half{0.5};
    EXPECT_NEAR(velm::bvp_eval(s, half)[0], std::sin(1.0) / std::sin(2.0), 1e-9);
  }
}

}  // namespace
