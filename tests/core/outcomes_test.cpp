// The figures a boundary-value solve reports, recomputed here from what it
// returns: the boundary residual, S y(a), the rms collocation residuals; the
// node limit's edge; the Newton iterations of a damped solve; and branches
// that must not report success (a fold not located, a failed last solve).
#include <gtest/gtest.h>

#include <cmath>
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

// y'' = 1.5 y^2, y(0) = 4, y(1) = 1 (y = 4 / (1 + x)^2), from a linear guess
// that meets neither condition.
struct Quadratic {
  Vec x{0, 0.25, 0.5, 0.75, 1}, y{3.5, 3, 2.5, 2, 1.5, -2, -2, -2, -2, -2};
  velm::BvpProblem pb;
  Quadratic() {
    pb.n = 2;
    pb.fun = [](Span x, Span y, Span, Out f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = 1.5 * y[j] * y[j];
      }
      return Callback::ok;
    };
    pb.bc = [](Span ya, Span yb, Span, Out r) {
      r[0] = ya[0] - 4;
      r[1] = yb[0] - 1;
      return Callback::ok;
    };
    pb.x = x;
    pb.y = y;
  }
};

double largest_bc(const velm::BvpProblem& pb, const velm::BvpSolution& s) {
  const std::size_t N = s.x.size();
  Vec ya(pb.n), yb(pb.n), r(pb.n + s.p.size());
  for (std::size_t c = 0; c < pb.n; ++c) {
    ya[c] = s.y[c * N];
    yb[c] = s.y[c * N + N - 1];
  }
  pb.bc(ya, yb, s.p, r);
  double top = 0;
  for (const double v : r) top = std::max(top, std::fabs(v));
  return top;
}

// A bc Jacobian a quarter too steep slows Newton's method to a linear rate
// on the conditions, so that it stops with boundary residuals that are not
// 0: success only when they are within bc_tol.
TEST(BvpOutcomes, BoundaryResidualAgainstItsTolerance) {
  Quadratic q;
  q.pb.bc_jac = [](Span, Span, Span, Out dya, Out dyb, Out) {
    for (double& v : dya) v = 0;
    for (double& v : dyb) v = 0;
    dya[0] = 1.25;  // d r0 / d ya0 is 1
    dyb[2] = 1.25;  // d r1 / d yb0 is 1
    return Callback::ok;
  };
  velm::BvpOptions o;
  o.rtol = 1e-6;
  const velm::BvpSolution loose = velm::solve_bvp(q.pb, o);
  const double r = largest_bc(q.pb, loose);
  ASSERT_TRUE(loose.success()) << loose.message;
  EXPECT_EQ(loose.bc_residual, r);
  ASSERT_GT(r, 0.0);  // what the rows below rely on
  struct Row {
    double bc_tol;
    bool success;
  };
  for (const Row row : {Row{2 * r, true}, Row{r / 2, false}, Row{r / 50, false}}) {
    SCOPED_TRACE(row.bc_tol);
    o.bc_tol = row.bc_tol;
    const velm::BvpSolution s = velm::solve_bvp(q.pb, o);
    EXPECT_EQ(largest_bc(q.pb, s), r);  // the same solve: bc_tol only judges it
    EXPECT_EQ(s.success(), row.success) << s.message;
    if (!row.success) {
      EXPECT_EQ(s.report.outcome, velm::Outcome::bc_missed);
      EXPECT_GE(s.residual, 0);
    }
  }
}

// y'' + (2 / x) y' = 0 as y' = f + S y / x with S = [0 0; 0 -2]: the
// smooth solution needs y1(0) = 0, which the bc asks to be delta instead.
TEST(BvpOutcomes, SingularTermAtTheLeftEnd) {
  struct Row {
    double delta;
    bool success;
  };
  for (const Row row : {Row{0, true}, Row{1e-7, false}, Row{3e-8, false}}) {
    SCOPED_TRACE(row.delta);
    const Vec x{0, 0.5, 1}, y{1, 1, 1, 0, 0, 0}, S{0, 0, 0, -2};
    velm::BvpProblem pb;
    pb.n = 2;
    pb.fun = [](Span x, Span y, Span, Out f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = 0;
      }
      return Callback::ok;
    };
    const double delta = row.delta;
    pb.bc = [delta](Span ya, Span yb, Span, Out r) {
      r[0] = ya[1] - delta;
      r[1] = yb[0] - 1;
      return Callback::ok;
    };
    pb.x = x;
    pb.y = y;
    pb.S = S;
    velm::BvpOptions o;
    o.rtol = 1e-6;
    o.bc_tol = 1e-9;
    const velm::BvpSolution s = velm::solve_bvp(pb, o);
    EXPECT_EQ(s.success(), row.success) << s.message;
    const double sy = -2 * s.y[s.x.size()];  // S y(a), second row
    if (!row.success) {
      EXPECT_EQ(s.report.outcome, velm::Outcome::bc_missed) << s.message;
      EXPECT_EQ(s.component, 1);
      EXPECT_EQ(s.value, sy);
      EXPECT_STREQ(s.function, "S");
    }
  }
}

// The rms residual of every element, from the returned solution at its
// k + 1 Gauss points: (y' - f) / (1 + |f|) over the components, divided by
// the points.
TEST(BvpOutcomes, RmsResidualsFromTheSolution) {
  Quadratic q;
  velm::BvpOptions o;
  o.rtol = 1e-3;
  const velm::BvpSolution s = velm::solve_bvp(q.pb, o);
  ASSERT_TRUE(s.success()) << s.message;
  const auto b = s.mesh.breaks();
  const auto counts = s.mesh.counts();
  ASSERT_EQ(s.rms_residuals.size(), b.size() - 1);
  for (std::size_t e = 0; e + 1 < b.size(); ++e) {
    const std::size_t g = static_cast<std::size_t>(counts[e]) + 2;  // degree + 1 points
    Vec t(g), w(g), d1(g * g), d2(g * g), scratch(velm::rule_scratch(g));
    ASSERT_TRUE(velm::rule(velm::RuleKind::gauss, static_cast<int>(g), {0, 0}, {b[e], b[e + 1]},
                           {t, w, velm::MatrixView::row_major(d1.data(), g, g),
                            velm::MatrixView::row_major(d2.data(), g, g)},
                           scratch)
                    .ok());
    const Vec y = velm::bvp_eval(s, t, 0), yp = velm::bvp_eval(s, t, 1);
    double sum = 0;
    for (std::size_t j = 0; j < g; ++j) {
      const double f[2] = {y[g + j], 1.5 * y[j] * y[j]};
      for (std::size_t c = 0; c < 2; ++c) {
        const double rel = (yp[c * g + j] - f[c]) / (1 + std::fabs(f[c]));
        sum += rel * rel;
      }
    }
    const double rms = std::sqrt(sum / static_cast<double>(g));
    EXPECT_NEAR(s.rms_residuals[e], rms, 1e-3 * rms) << e;
  }
}

// max_nodes against the points of the guess: as many is enough for a first
// mesh of degree 1, one fewer is refused, naming max_nodes.
TEST(BvpOutcomes, NodeLimitAtTheGuessesPoints) {
  Quadratic q;
  velm::BvpOptions o;
  o.max_nodes = q.x.size();
  velm::BvpSolution s;
  const velm::Status fits = velm::solve_bvp(q.pb, o, s);
  EXPECT_TRUE(fits.ok()) << fits.argument;
  EXPECT_EQ(s.report.outcome, velm::Outcome::node_limit) << s.message;
  o.max_nodes = q.x.size() - 1;
  const velm::Status refused = velm::solve_bvp(q.pb, o, s);
  EXPECT_EQ(refused.code, velm::Errc::bad_option);
  EXPECT_STREQ(refused.argument, "max_nodes");
  EXPECT_EQ(refused.limit, static_cast<long long>(q.x.size()));
}

// log cosh z without overflow.
double log_cosh(double z) {
  z = std::fabs(z);
  return z + std::log1p(std::exp(-2 * z)) - std::log(2.0);
}

// eps y'' = 1 - y'^2, y(0) = A, y(1) = B (|B - A| < 1): y = eps log cosh((x -
// c) / eps) + d, a corner at c, where B - A fixes c; and eps y'' = y y',
// y(0) = 1, y(1) = -1: y = -k tanh(k (x - 1/2) / (2 eps)), k tanh(k / (4
// eps)) = 1, a shock at 1/2. From the straight line between the boundary
// values, on the points given.
struct Layer {
  const char* name;
  bool burgers;
  double eps, A, B;
  std::size_t points;
  bool jacobian;  // fun_jac given
};

struct LayerProblem {
  Vec x, y;
  velm::BvpProblem pb;
  double c = 0.5, d = 0, k = 1;
  const Layer& l;
  explicit LayerProblem(const Layer& layer) : l(layer) {
    const std::size_t M = l.points;
    const double slope = l.B - l.A;
    for (std::size_t j = 0; j < M; ++j) x.push_back(static_cast<double>(j) / (M - 1));
    for (std::size_t j = 0; j < M; ++j) y.push_back(l.A + slope * x[j]);
    for (std::size_t j = 0; j < M; ++j) y.push_back(slope);
    const double eps = l.eps;
    const bool burgers = l.burgers;
    pb.n = 2;
    pb.fun = [eps, burgers](Span xs, Span v, Span, Out f) {
      const std::size_t N = xs.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = v[N + j];
        f[N + j] = burgers ? v[j] * v[N + j] / eps : (1 - v[N + j] * v[N + j]) / eps;
      }
      return Callback::ok;
    };
    if (l.jacobian)
      pb.fun_jac = [eps, burgers](Span xs, Span v, Span, Out J, Out) {
        const std::size_t N = xs.size();
        for (std::size_t j = 0; j < N; ++j) {
          J[j] = 0;
          J[N + j] = 1;
          J[2 * N + j] = burgers ? v[N + j] / eps : 0;
          J[3 * N + j] = burgers ? v[j] / eps : -2 * v[N + j] / eps;
        }
        return Callback::ok;
      };
    const double A = l.A, B = l.B;
    pb.bc = [A, B](Span ya, Span yb, Span, Out r) {
      r[0] = ya[0] - A;
      r[1] = yb[0] - B;
      return Callback::ok;
    };
    pb.x = x;
    pb.y = y;
    if (burgers) {
      for (int i = 0; i < 200; ++i) k = 1 / std::tanh(k / (4 * eps));
      return;
    }
    // B - A = eps (log cosh((1 - c) / eps) - log cosh(c / eps)) falls as c rises.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      const double gap = eps * (log_cosh((1 - mid) / eps) - log_cosh(mid / eps)) - (B - A);
      (gap > 0 ? lo : hi) = mid;
    }
    c = 0.5 * (lo + hi);
    d = A - eps * log_cosh(c / eps);
  }
  double exact(double t) const {
    return l.burgers ? -k * std::tanh(k * (t - 0.5) / (2 * l.eps))
                     : l.eps * log_cosh((t - c) / l.eps) + d;
  }
};

// Layers that Newton's method does not reach from a straight line: the
// homotopy from it does, to a true error within ten times the tolerance;
// switched off, the solve ends as it did without it.
TEST(BvpHomotopy, ReachesLayersFromAStraightLine) {
  for (const Layer& l : {Layer{"corner", false, 1e-3, 1, 1.5, 11, false},
                         Layer{"corner, fun_jac", false, 1e-3, 1, 1.5, 11, true},
                         Layer{"corner near b", false, 1e-4, 1, 0.2, 2, false},
                         Layer{"shock", true, 5e-3, 1, -1, 11, false}}) {
    SCOPED_TRACE(l.name);
    LayerProblem lp(l);
    velm::BvpOptions o;
    o.homotopy = false;
    velm::BvpSolution off, on;
    ASSERT_TRUE(velm::solve_bvp(lp.pb, o, off).ok());
    // Newton's method failed: it did not converge, or its Jacobian was
    // singular at an iterate.
    EXPECT_TRUE(off.report.outcome == velm::Outcome::no_convergence ||
                off.report.outcome == velm::Outcome::singular)
        << off.message;
    o.homotopy = true;
    ASSERT_TRUE(velm::solve_bvp(lp.pb, o, on).ok());
    ASSERT_TRUE(on.success()) << on.message;
    EXPECT_LE(on.report.meshes, o.max_meshes);
    EXPECT_GT(on.report.meshes, off.report.meshes);  // the failed attempt's meshes counted
    Vec t(1001);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i) / 1000;
    const Vec y = velm::bvp_eval(on, t, 0);
    double worst = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double want = lp.exact(t[i]);
      worst = std::max(worst, std::fabs(y[i] - want) / (o.rtol * (1 + std::fabs(want))));
    }
    EXPECT_LE(worst, 10) << "true error over the tolerance";
  }
}

// Past the fold of y'' = -lam (1 + y + y^2 / 2) (lam = 5) there is no
// solution: the homotopy gives up within max_meshes, and the solve ends
// with Newton's failure and the iterate it had before the homotopy began.
TEST(BvpHomotopy, NoSolutionEndsInNoConvergenceWithinTheMeshes) {
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = [](Span x, Span y, Span, Out f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = -5 * (1 + y[j] + 0.5 * y[j] * y[j]);
    }
    return Callback::ok;
  };
  pb.bc = [](Span ya, Span yb, Span, Out r) {
    r[0] = ya[0];
    r[1] = yb[0];
    return Callback::ok;
  };
  const Vec x{0, 0.5, 1}, y{0, 0, 0, 0, 0, 0};
  pb.x = x;
  pb.y = y;
  for (const int limit : {20, 60, 300}) {
    SCOPED_TRACE(limit);
    velm::BvpOptions o;
    o.max_meshes = limit;
    o.homotopy = false;
    velm::BvpSolution off, on;
    ASSERT_TRUE(velm::solve_bvp(pb, o, off).ok());
    o.homotopy = true;
    ASSERT_TRUE(velm::solve_bvp(pb, o, on).ok());
    // Newton's method failed: it did not converge, or its Jacobian was
    // singular at an iterate.
    EXPECT_TRUE(off.report.outcome == velm::Outcome::no_convergence ||
                off.report.outcome == velm::Outcome::singular)
        << off.message;
    EXPECT_EQ(on.report.outcome, velm::Outcome::no_convergence) << on.message;
    EXPECT_LE(on.report.meshes, limit);
    EXPECT_GE(on.report.meshes, off.report.meshes);
    EXPECT_EQ(on.y, off.y);
    EXPECT_NE(on.message.find("on " + std::to_string(on.report.meshes) + " meshes"),
              std::string::npos)
        << on.message;
  }
}

}  // namespace
