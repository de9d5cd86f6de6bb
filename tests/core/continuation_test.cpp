// continuation: Bratu's fold against its known value, the S-curves of the
// non-isothermal slab and sphere through both folds, the refusals and the
// ways a branch stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <velm/continuation.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;
using Vec = std::vector<double>;

// y'' + lam e^y = 0, y(0) = y(1) = 0, from lam = 0.1 and y = 0.
struct Bratu {
  velm::BvpProblem pb;
  Vec x{0, 0.25, 0.5, 0.75, 1}, y = Vec(10, 0.0), p{0.1};
  Bratu() {
    pb.n = 2;
    pb.fun = [](auto x, auto y, auto p, auto f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = -p[0] * std::exp(y[j]);
      }
      return Callback::ok;
    };
    pb.bc = [](auto ya, auto yb, auto, auto r) {
      r[0] = ya[0];
      r[1] = yb[0];
      return Callback::ok;
    };
    pb.x = x;
    pb.y = y;
    pb.p = p;
  }
};

velm::ContinuationOptions options(double tol, double lo, double hi) {
  velm::ContinuationOptions o;
  o.bvp.rtol = tol;
  o.bvp.atol = {tol};
  o.bvp.max_nodes = 100000;
  o.lo = lo;
  o.hi = hi;
  return o;
}

// The largest root of the fold condition of Bratu's problem,
// lam* = 8 z^2 / cosh^2 z with z tanh z = 1: 3.513830719125161...
const double bratu_fold = 3.5138307191251616;

TEST(Continuation, BratuThroughItsFold) {
  Bratu b;
  const velm::Branch br = velm::continuation(b.pb, options(1e-8, 0.05, 4));
  ASSERT_TRUE(br.success()) << br.message;
  ASSERT_EQ(br.fold_lam.size(), 1u);
  EXPECT_TRUE(br.fold_located[0]);
  EXPECT_NEAR(br.fold_lam[0] / bratu_fold - 1, 0, 1e-10);
  // Up to the fold and back down the upper branch to lam = 0.05, y'(0)
  // growing all the way; every point within the tolerance.
  EXPECT_EQ(br.lam.back(), 0.05);
  double slope = 0;
  for (std::size_t i = 0; i < br.points.size(); ++i) {
    const velm::BvpSolution& s = br.points[i];
    EXPECT_TRUE(s.success()) << i;
    EXPECT_LE(br.error[i], 1.0);
    const double now = s.y[s.x.size()];  // y'(0)
    EXPECT_GT(now, slope) << i;
    slope = now;
  }
  EXPECT_LT(br.fold_after[0] + 1, br.points.size() - 1);
}

// y'' + ((a - 1)/x) y' = phi^2 y exp(gamma beta (1 - y) / (1 + beta (1 - y))),
// y'(0) = 0, y(1) = 1, gamma = 20, beta = 0.4: an S-curve in phi.
velm::BvpProblem pellet(bool sphere, const Vec& x, const Vec& y, const Vec& p, const Vec& S) {
  velm::BvpProblem pb;
  pb.n = 2;
  if (sphere) pb.S = S;
  pb.fun = [](auto x, auto y, auto p, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      const double q = 1 - y[j];
      f[j] = y[N + j];
      f[N + j] = p[0] * p[0] * y[j] * std::exp(20 * 0.4 * q / (1 + 0.4 * q));
    }
    return Callback::ok;
  };
  pb.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[1];
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  pb.x = x;
  pb.y = y;
  pb.p = p;
  return pb;
}

TEST(Continuation, NonIsothermalPelletsThroughBothFolds) {
  const Vec x{0, 0.25, 0.5, 0.75, 1}, y{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, p{0.01};
  const Vec S{0, 0, 0, -2};
  for (const bool sphere : {false, true}) {
    SCOPED_TRACE(sphere ? "sphere" : "slab");
    std::vector<Vec> folds;
    for (const double tol : {1e-6, 1e-10}) {
      const velm::Branch br =
          velm::continuation(pellet(sphere, x, y, p, S), options(tol, 0.005, 3));
      ASSERT_TRUE(br.success()) << br.message;
      ASSERT_EQ(br.fold_lam.size(), 2u);
      EXPECT_TRUE(br.fold_located[0] && br.fold_located[1]);
      // Ignition, then extinction at a smaller modulus.
      EXPECT_GT(br.fold_lam[0], br.fold_lam[1]);
      // The centre's concentration falls all along the S-curve (to the
      // tolerance, once it is all but 0).
      for (std::size_t i = 1; i < br.points.size(); ++i)
        EXPECT_LT(br.points[i].y[0], br.points[i - 1].y[0] + 10 * tol) << i;
      folds.push_back(br.fold_lam);
    }
    // Each fold within the looser tolerance of the tighter one's.
    for (std::size_t f = 0; f < 2; ++f) EXPECT_NEAR(folds[0][f], folds[1][f], 1e-6 * folds[1][f]);
  }
}

// From an 11-point mesh at 1e-8 the extended system's meshes for the
// extinction fold were raised and lowered in a cycle until the solve gave
// up, and the fold stayed unlocated; it is solved once more on its best
// mesh halved. The folds as doc/continuation.md gives them (tol 1e-10).
TEST(Continuation, PelletSlabFoldsFromAFinerMesh) {
  Vec x(11), y(22, 0.0);
  for (std::size_t i = 0; i < 11; ++i) {
    x[i] = static_cast<double>(i) / 10;
    y[i] = 1;
  }
  const Vec p{0.01}, S;
  const velm::Branch br = velm::continuation(pellet(false, x, y, p, S), options(1e-8, 0.005, 3));
  ASSERT_TRUE(br.success()) << br.message;
  ASSERT_EQ(br.fold_lam.size(), 2u);
  EXPECT_NEAR(br.fold_lam[0] / 0.3708873694544 - 1, 0, 1e-11);
  EXPECT_NEAR(br.fold_lam[1] / 0.2791600098847 - 1, 0, 1e-11);
}

TEST(Continuation, SameBitsEveryRun) {
  Bratu a, b;
  const velm::Branch x = velm::continuation(a.pb, options(1e-8, 0.05, 4));
  const velm::Branch y = velm::continuation(b.pb, options(1e-8, 0.05, 4));
  EXPECT_EQ(x.lam, y.lam);
  EXPECT_EQ(x.fold_lam, y.fold_lam);
  ASSERT_EQ(x.points.size(), y.points.size());
  for (std::size_t i = 0; i < x.points.size(); ++i) EXPECT_EQ(x.points[i].y, y.points[i].y);
}

TEST(Continuation, StopsWithWhyAndWhere) {
  Bratu b;
  velm::ContinuationOptions o = options(1e-8, 0.05, 4);
  o.max_points = 5;
  const velm::Branch br = velm::continuation(b.pb, o);
  EXPECT_FALSE(br.success());
  EXPECT_EQ(br.outcome, velm::Outcome::node_limit);
  EXPECT_EQ(br.points.size(), 5u);
  EXPECT_NE(br.message.find("after the 5 points allowed, at lam = "), std::string::npos)
      << br.message;
}

// An atol per component of the user's problem serves the helper systems
// too (the corrector's and the fold's, of more components).
TEST(Continuation, PerComponentAtolThroughTheFold) {
  Bratu b;
  velm::ContinuationOptions o = options(1e-8, 0.05, 4);
  o.bvp.atol = {1e-9, 1e-7};
  const velm::Branch br = velm::continuation(b.pb, o);
  ASSERT_TRUE(br.success()) << br.message;
  ASSERT_EQ(br.fold_lam.size(), 1u);
  EXPECT_TRUE(br.fold_located[0]);
  EXPECT_NEAR(br.fold_lam[0] / bratu_fold - 1, 0, 1e-8);
}

// An interval too short for the solver's arithmetic is refused as
// solve_bvp refuses it, before any point.
TEST(Continuation, RefusesAnIntervalTooShort) {
  Bratu b;
  for (double& v : b.x) v = v * 1e-300;
  b.pb.x = b.x;
  velm::Branch br;
  const velm::Status s = velm::continuation(b.pb, options(1e-8, 0.05, 4), br);
  EXPECT_EQ(s.code, velm::Errc::bad_interval);
  EXPECT_STREQ(s.argument, "x");
}

TEST(Continuation, RefusesBadInput) {
  struct Row {
    const char* what;
    std::function<void(velm::ContinuationOptions&, Vec& p)> change;
    velm::Errc code;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"k", [](auto& o, Vec&) { o.k = 1; }, velm::Errc::bad_option,
       "k must be an integer from 0 to 0, got 1"},
      {"no parameter", [](auto&, Vec& p) { p.clear(); }, velm::Errc::bad_shape,
       "p is empty: the problem has no parameter to follow (continuation needs at least 1)"},
      {"p_span", [](auto& o, Vec&) { o.hi = o.lo; }, velm::Errc::bad_interval,
       "p_span must be [a, b] with a < b"},
      {"start outside", [](auto&, Vec& p) { p[0] = 5; }, velm::Errc::bad_nodes,
       "p[k] must lie in [0.05, 4], got 5"},
      {"step", [](auto& o, Vec&) { o.step = -1; }, velm::Errc::bad_option,
       "step must be finite and greater than 0, got -1"},
      {"max_points", [](auto& o, Vec&) { o.max_points = 1; }, velm::Errc::bad_option,
       "max_points must be an integer from 2 to"},
      {"min_step above the largest", [](auto& o, Vec&) { o.min_step = 10; }, velm::Errc::bad_option,
       "min_step must be at most the largest step, 0.79, got 10"},
      {"min_step above max_step",
       [](auto& o, Vec&) {
         o.max_step = 0.5;
         o.min_step = 0.6;
       },
       velm::Errc::bad_option, "min_step must be at most the largest step, 0.5, got 0.6"},
      {"verbose", [](auto& o, Vec&) { o.verbose = -1; }, velm::Errc::bad_option,
       "verbose must be an integer from 0 to 2, got -1"},
      {"tolerance", [](auto& o, Vec&) { o.bvp.rtol = 0; }, velm::Errc::bad_tolerance,
       "rtol must be finite and greater than 0, got 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bratu b;
    velm::ContinuationOptions o = options(1e-8, 0.05, 4);
    row.change(o, b.p);
    b.pb.p = b.p;
    velm::Branch br;
    const velm::Status s = velm::continuation(b.pb, o, br);
    EXPECT_EQ(s.code, row.code);
    char buf[velm::message_capacity];
    const std::string text = velm::message(s, 0, buf, sizeof buf);
    EXPECT_NE(text.find(row.text), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// A Langmuir-Hinshelwood sphere, y'' + (2/x) y' = phi^2 y / (1 + K y)^2, with
// K = 30: an S-curve whose folds lie close (46.9 and 44.6) on a span of
// phi 300 wide. The arclength norm must weigh lam by the span, or its steps
// of many units in phi swamp the solution's part and the corrector falls
// back onto the branch it came from (three folds, the first twice).
TEST(Continuation, LangmuirHinshelwoodSphereThroughBothFolds) {
  velm::BvpProblem pb;
  pb.n = 2;
  const Vec S{0, 0, 0, -2};
  pb.S = S;
  pb.fun = [](auto x, auto y, auto p, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      const double q = 1 + 30 * y[j];
      f[j] = y[N + j];
      f[N + j] = p[0] * p[0] * y[j] / (q * q);
    }
    return Callback::ok;
  };
  pb.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[1];
    r[1] = yb[0] - 1;
    return Callback::ok;
  };
  const Vec x{0, 0.25, 0.5, 0.75, 1}, y{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, p{0.1};
  pb.x = x;
  pb.y = y;
  pb.p = p;
  // The folds from mpmath (24 digits): shooting from the centre value c in
  // t = phi x, a fold where y(T) = 1 and dy/dc = 0 there.
  const double folds[2] = {46.914435778109406780, 44.617196557437888140};
  // Each within 10 tol; at 1e-12 neither was located once (the linearisation
  // by differences of step cbrt(eps) was too coarse for it).
  for (const double tol : {1e-8, 1e-12}) {
    SCOPED_TRACE(tol);
    const velm::Branch br = velm::continuation(pb, options(tol, 0.05, 300));
    ASSERT_TRUE(br.success()) << br.message;
    ASSERT_EQ(br.fold_lam.size(), 2u);
    for (std::size_t f = 0; f < 2; ++f)
      EXPECT_LE(std::fabs(br.fold_lam[f] / folds[f] - 1), 10 * tol) << f;
    EXPECT_EQ(br.lam.back(), 300);
  }
}

}  // namespace

namespace {

// A user function that fails along the branch (a host's error, or an
// interrupt) ends it with the points found, and nothing is read from the
// step it stopped.
TEST(Continuation, FunctionFailingAlongTheBranchEndsIt) {
  for (const Callback answer : {Callback::failed, Callback::interrupted}) {
    Bratu b;
    velm::BvpFun inner = b.pb.fun;
    b.pb.fun = [inner, answer](auto x, auto y, auto p, auto f) {
      if (p[0] > 1) return answer;
      return inner(x, y, p, f);
    };
    const velm::Branch br = velm::continuation(b.pb, options(1e-8, 0.05, 4));
    EXPECT_FALSE(br.success());
    EXPECT_EQ(br.outcome, answer == Callback::failed ? velm::Outcome::callback_failed
                                                     : velm::Outcome::interrupted)
        << br.message;
    EXPECT_GE(br.points.size(), 2u);
    for (const double lam : br.lam) EXPECT_LE(lam, 1.0);
  }
}

// The solve at the end of the span failing: the branch stops short of
// success, saying so, with no point at the end.
TEST(Continuation, FailedSolveAtTheEndIsNoSuccess) {
  struct Row {
    const char* what;
    Callback answer;  // ok: NaN values
    velm::Outcome outcome;
    const char* says;
  };
  for (const Row& row :
       {Row{"NaN", Callback::ok, velm::Outcome::callback_failed, "fun returned NaN"},
        Row{"host error", Callback::failed, velm::Outcome::callback_failed, "fun failed"}}) {
    SCOPED_TRACE(row.what);
    Bratu b;
    velm::BvpFun inner = b.pb.fun;
    const Callback answer = row.answer;
    b.pb.fun = [inner, answer](auto x, auto y, auto p, auto f) {
      const Callback c = inner(x, y, p, f);
      if (p[0] != 0.05) return c;  // only the end's solve has lam = lo exactly
      if (answer != Callback::ok) return answer;
      f[0] = std::nan("");
      return c;
    };
    const velm::Branch br = velm::continuation(b.pb, options(1e-8, 0.05, 4));
    EXPECT_FALSE(br.success());
    EXPECT_EQ(br.outcome, row.outcome) << br.message;
    EXPECT_NE(br.message.find("stopped: the solve at the end of the span, lam = 0.05: "),
              std::string::npos)
        << br.message;
    EXPECT_NE(br.message.find(row.says), std::string::npos) << br.message;
    ASSERT_EQ(br.fold_lam.size(), 1u);  // the branch got round its fold
    EXPECT_GT(br.lam.back(), 0.05);
  }
}

// Bratu with e^y to second order, whose values are NaN within 1e-9 of its
// fold (lam = 3.99791188241, as BitsEveryHostGives finds it): the extended
// system cannot reach the fold, while the points of the branch pass it at
// a distance. A branch with one fold not located is no success.
TEST(Continuation, UnlocatedFoldIsNoSuccess) {
  Bratu b;
  b.pb.fun = [](auto x, auto y, auto p, auto f) {
    const std::size_t N = x.size();
    const bool near_fold = std::fabs(p[0] - 3.997911882409999) < 1e-9;
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = near_fold ? std::nan("") : -p[0] * (1 + y[j] + 0.5 * y[j] * y[j]);
    }
    return Callback::ok;
  };
  b.p = {3};
  b.pb.p = b.p;
  const velm::Branch br = velm::continuation(b.pb, options(1e-8, 3, 4));
  EXPECT_EQ(br.lam.back(), 3);  // round the fold to the end of the span
  ASSERT_EQ(br.fold_lam.size(), 1u);
  EXPECT_FALSE(br.fold_located[0]);
  EXPECT_FALSE(br.success());
  EXPECT_EQ(br.outcome, velm::Outcome::tolerance_missed);
  EXPECT_NE(br.message.find("1 of the 1 folds could not be located"), std::string::npos)
      << br.message;
}

}  // namespace

namespace {

// The branch's bits, which velm.continuation and velm_continuation must give
// too (tests/python/test_continuation.py, tests/host/test_continuation.m):
// Bratu with e^y to second order, plain arithmetic every host computes alike.
TEST(Continuation, BitsEveryHostGives) {
  Bratu b;
  b.pb.fun = [](auto x, auto y, auto p, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = -p[0] * (1 + y[j] + 0.5 * y[j] * y[j]);
    }
    return Callback::ok;
  };
  const velm::Branch br = velm::continuation(b.pb, options(1e-8, 0.05, 4));
  ASSERT_EQ(br.lam.size(), 200u);
  EXPECT_EQ(br.fold_lam[0], 3.9979118824099986);
  EXPECT_EQ(br.lam[198], 1.2067656340592432);
}

}  // namespace

namespace {

// y'' + lam e^y = 0 on [0, 1] with y(1) = 0 and y(0) = 0 or y'(0) = 0, on
// a first mesh of `points` points, with fun_jac and bc_jac or without; fun
// and fun_jac count their calls.
struct ExpSlab {
  velm::BvpProblem pb;
  Vec x, y, p{0.1};
  long fun_calls = 0, jac_calls = 0;
  ExpSlab(bool neumann, bool jac, std::size_t points) : x(points), y(2 * points, 0.0) {
    for (std::size_t i = 0; i < points; ++i) x[i] = static_cast<double>(i) / (points - 1);
    pb.n = 2;
    pb.fun = [this](auto x, auto y, auto p, auto f) {
      ++fun_calls;
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = -p[0] * std::exp(y[j]);
      }
      return Callback::ok;
    };
    const std::size_t first = neumann ? 1 : 0;
    pb.bc = [first](auto ya, auto yb, auto, auto r) {
      r[0] = ya[first];
      r[1] = yb[0];
      return Callback::ok;
    };
    if (jac) {
      pb.fun_jac = [this](auto x, auto y, auto p, auto dfdy, auto dfdp) {
        ++jac_calls;
        const std::size_t N = x.size();
        for (std::size_t j = 0; j < N; ++j) {
          dfdy[j] = 0;
          dfdy[N + j] = 1;
          dfdy[2 * N + j] = -p[0] * std::exp(y[j]);
          dfdy[3 * N + j] = 0;
          dfdp[j] = 0;
          dfdp[N + j] = -std::exp(y[j]);
        }
        return Callback::ok;
      };
      pb.bc_jac = [first](auto, auto, auto, auto dya, auto dyb, auto dp) {
        for (std::size_t i = 0; i < 4; ++i) dya[i] = dyb[i] = 0;
        dya[first] = 1;
        dyb[2] = 1;
        dp[0] = dp[1] = 0;
        return Callback::ok;
      };
    }
    pb.x = x;
    pb.y = y;
    pb.p = p;
  }
};

// The folds of the slab, from mpmath at 30 digits: with both ends fixed
// lam* = 8 z^2 / cosh^2 z where z tanh z = 1, 3.51383071912516120620...;
// with y'(0) = 0 the slab is the half of one twice as wide, lam* / 4 =
// 0.878457679781290301552.
const double slab_fold = 3.5138307191251612, half_slab_fold = 0.87845767978129030;

// Each fold located within 10 tol (relative) of its value, at tolerances
// down to 1e-12, with the derivatives from fun_jac and bc_jac or from
// differences; the branch to its end without the step falling below its
// minimum (the Neumann slab from an 11-point mesh at 1e-8 and 1e-9 once
// stopped so, its corrector's meshes raised and lowered in a cycle).
TEST(Continuation, FoldsWithinTheTolerance) {
  struct Row {
    bool neumann;
    std::size_t points;
    double tol, hi;
  };
  const std::vector<Row> rows = {
      {false, 5, 1e-8, 4}, {false, 5, 1e-10, 4}, {false, 5, 1e-12, 4}, {true, 11, 1e-8, 1},
      {true, 11, 1e-9, 1}, {true, 11, 1e-10, 1}, {true, 11, 1e-12, 1},
  };
  for (const Row& row : rows)
    for (const bool jac : {false, true}) {
      char what[80];
      std::snprintf(what, sizeof what, "%s, tol %g%s", row.neumann ? "Neumann" : "Dirichlet",
                    row.tol, jac ? ", with jacobians" : "");
      SCOPED_TRACE(what);
      ExpSlab s(row.neumann, jac, row.points);
      const velm::Branch br = velm::continuation(s.pb, options(row.tol, 0.05, row.hi));
      ASSERT_TRUE(br.success()) << br.message;
      ASSERT_EQ(br.fold_lam.size(), 1u);
      EXPECT_TRUE(br.fold_located[0]);
      const double fold = row.neumann ? half_slab_fold : slab_fold;
      EXPECT_LE(std::fabs(br.fold_lam[0] / fold - 1), 10 * row.tol);
      EXPECT_EQ(br.lam.back(), 0.05);
    }
}

// Given fun_jac and bc_jac, the corrector's Newton's method and the fold's
// linearisation take them rather than differences of fun: the branch
// calls fun less than half as often, and the same fold comes out.
TEST(Continuation, JacobiansServeTheCorrectorAndTheFold) {
  ExpSlab plain(false, false, 5), given(false, true, 5);
  const velm::Branch a = velm::continuation(plain.pb, options(1e-8, 0.05, 4));
  const velm::Branch b = velm::continuation(given.pb, options(1e-8, 0.05, 4));
  ASSERT_TRUE(a.success() && b.success()) << a.message << b.message;
  EXPECT_GT(given.jac_calls, 0);
  EXPECT_LT(2 * given.fun_calls, plain.fun_calls);
  ASSERT_EQ(b.fold_lam.size(), 1u);
  EXPECT_NEAR(b.fold_lam[0] / a.fold_lam[0] - 1, 0, 1e-12);
}

}  // namespace
