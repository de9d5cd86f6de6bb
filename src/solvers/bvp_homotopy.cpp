// What the boundary-value solver tries when Newton's method fails from the
// guess: a homotopy from the guess to the problem. With y0 the guess on its
// first mesh, p0 its parameters and b0 = bc(y0(a), y0(b), p0), the problems
//
//   y' = lam f(x, y, p) + (1 - lam) y0'(x),   bc(y(a), y(b), p) = (1 - lam) b0
//
// have y0 as their solution at lam = 0 and are the user's at lam = 1. The
// field is scaled rather than its defect at y0 removed (the Newton
// homotopy): for a layer, where f holds 1 / eps, lam f is the problem at
// eps / lam, so the path widens the layer where the guess cannot hold it,
// and keeps it in place, where removing the defect makes it appear from an
// end at once. Each step solves one problem from the last solution, on its
// mesh, at a loose tolerance and on a few meshes; the step in lam doubles
// after an easy solve and falls fourfold after a failed one (the problems
// come at eps / lam, so that the way back is geometric). The last, at
// lam = 1, is solved to the user's tolerance. The meshes of every solve
// count against max_meshes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bvp_internal.hpp"

namespace velm::detail::bvp {

namespace {

constexpr double loose_rtol = 1e-2;  // the tolerance of the steps before lam = 1, at least
constexpr int step_meshes = 5;       // the most meshes of a step before lam = 1
constexpr double first_step = 0.25;
constexpr double min_step = 1.0 / 4096;
constexpr int max_steps = 60;

// The guess, and the problem at lam.
class Path {
 public:
  Path(const BvpProblem& user, const MeshTable& mesh0, const std::vector<double>& V0)
      : user_(user), mesh0_(mesh0), n_(user.n), m_(user.p.size()) {
    const std::size_t N = mesh0.nodes();
    y0_.resize(n_ * N);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t c = 0; c < n_; ++c) y0_[c * N + j] = V0[j * n_ + c];
    p0_.assign(V0.begin() + static_cast<std::ptrdiff_t>(N * n_), V0.end());
  }

  const std::vector<double>& y0() const { return y0_; }
  const std::vector<double>& p0() const { return p0_; }

  // b0: the boundary residuals of the guess.
  Callback start() {
    const std::size_t N = mesh0_.nodes();
    std::vector<double> ya(n_), yb(n_);
    for (std::size_t c = 0; c < n_; ++c) {
      ya[c] = y0_[c * N];
      yb[c] = y0_[c * N + N - 1];
    }
    b0_.assign(n_ + m_, 0.0);
    return user_.bc(ya, yb, p0_, b0_);
  }

  // The problem at lam (the user's own at 1), its parameters' guess p.
  BvpProblem at(double lam, std::span<const double> p) {
    lam_ = lam;
    BvpProblem q = user_;
    q.p = p;
    if (lam == 1) return q;
    q.fun = [this](std::span<const double> x, std::span<const double> y, std::span<const double> pp,
                   std::span<double> f) {
      Callback c = user_.fun(x, y, pp, f);
      if (c == Callback::ok) c = slope(x);
      if (c != Callback::ok) return c;
      for (std::size_t i = 0; i < f.size(); ++i) f[i] = lam_ * f[i] + (1 - lam_) * dy0_[i];
      return Callback::ok;
    };
    q.bc = [this](std::span<const double> ya, std::span<const double> yb,
                  std::span<const double> pp, std::span<double> r) {
      const Callback c = user_.bc(ya, yb, pp, r);
      if (c != Callback::ok) return c;
      for (std::size_t i = 0; i < r.size(); ++i) r[i] = r[i] - (1 - lam_) * b0_[i];
      return Callback::ok;
    };
    if (user_.fun_jac)
      q.fun_jac = [this](std::span<const double> x, std::span<const double> y,
                         std::span<const double> pp, std::span<double> dfdy,
                         std::span<double> dfdp) {
        const Callback c = user_.fun_jac(x, y, pp, dfdy, dfdp);
        for (double& v : dfdy) v = lam_ * v;
        for (double& v : dfdp) v = lam_ * v;
        return c;
      };
    return q;
  }

 private:
  // y0' at the points x, kept for the next call at the same points (the
  // solver calls f at one set of points many times).
  Callback slope(std::span<const double> x) {
    if (std::equal(x.begin(), x.end(), at_.begin(), at_.end())) return Callback::ok;
    dy0_.resize(n_ * x.size());
    if (!bvp_eval(mesh0_, n_, y0_, x, 1, dy0_).ok())  // x outside the mesh: never met
      std::fill(dy0_.begin(), dy0_.end(), std::numeric_limits<double>::quiet_NaN());
    at_.assign(x.begin(), x.end());
    return Callback::ok;
  }

  const BvpProblem& user_;
  const MeshTable& mesh0_;
  std::size_t n_, m_;
  std::vector<double> y0_, p0_, b0_;
  double lam_ = 0;
  std::vector<double> at_, dy0_;
};

// The options of a step: the user's, but for the last at a loose tolerance
// and on a few meshes; at most `meshes` meshes, silent, with no homotopy of
// its own.
BvpOptions step_options(const BvpOptions& o, bool last, int meshes) {
  BvpOptions s = o;
  s.homotopy = false;
  s.verbose = 0;
  s.max_meshes = last ? meshes : std::min(meshes, step_meshes);
  if (last || o.rtol >= loose_rtol) return s;
  const double scale = loose_rtol / o.rtol;
  s.rtol = loose_rtol;
  for (double& a : s.atol) a = a * scale;
  if (s.bc_tol) s.bc_tol = *s.bc_tol * scale;
  return s;
}

// Outcomes after which Newton's method had converged on some mesh: a point
// of the path, whatever its estimate.
bool newton_reached(Outcome o) {
  return o == Outcome::converged || o == Outcome::tolerance_missed || o == Outcome::node_limit ||
         o == Outcome::bc_missed;
}

// A user function's own failure or an interrupt: the solve stops there.
bool stops(const BvpSolution& s) {
  return s.report.outcome == Outcome::interrupted ||
         (s.report.outcome == Outcome::callback_failed && std::isfinite(s.value));
}

}  // namespace

Status homotopy(const BvpProblem& problem, const BvpOptions& options, const MeshTable& mesh0,
                const std::vector<double>& V0, BvpSolution& out) {
  Path path(problem, mesh0, V0);
  int meshes = out.report.meshes, iterations = out.report.iterations;
  // The end: out as it stands (the first failure, or the last solve), with
  // the work of every solve counted.
  const auto end = [&](const char* what, double lam) {
    out.report.meshes = meshes;
    out.report.iterations = iterations;
    out.message = bvp_message(out, 0);
    if (options.verbose >= 2) say(options.print, "homotopy: %s at lambda = %.6g", what, lam);
    if (options.verbose >= 1) say(options.print, "%s", out.message.c_str());
    return Status{};
  };
  if (options.verbose >= 1)
    say(options.print, "homotopy: from the guess to the problem, its field scaled by lambda");
  if (const Callback c = path.start(); c != Callback::ok) {
    out.report.outcome =
        c == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
    out.function = "bc";
    return end("stopped by bc", 0);
  }
  MeshTable mesh = mesh0;
  std::vector<double> y = path.y0(), p = path.p0();
  double lam = 0, step = first_step;
  for (int k = 0; k < max_steps && step >= min_step && meshes < options.max_meshes; ++k) {
    const double next = std::min(1.0, lam + step);
    const bool last = next == 1;
    BvpSolution sol;
    const Status s = solve_bvp_from(
        path.at(next, p), step_options(options, last, options.max_meshes - meshes), mesh, y, sol);
    if (s.code == Errc::out_of_memory) return s;
    meshes += sol.report.meshes;
    iterations += sol.report.iterations;
    if (s.ok() && stops(sol)) {
      out = std::move(sol);
      return end("stopped by a user function", next);
    }
    // A refusal here is of the last solution as a guess (a function not
    // finite there): the step missed.
    const bool reached = s.ok() && newton_reached(sol.report.outcome);
    if (options.verbose >= 2)
      say(options.print, "homotopy: lambda = %-10.6g %s: %d meshes, %zu nodes", next,
          reached ? "reached" : "missed", sol.report.meshes, sol.report.nodes);
    if (reached && last) {
      out = std::move(sol);
      return end("the problem reached", 1);
    }
    if (!reached) {
      step = step / 4;
      continue;
    }
    lam = next;
    mesh = sol.mesh;
    y = std::move(sol.y);
    p = std::move(sol.p);
    if (sol.report.meshes <= 3) step = 2 * step;
  }
  return end("given up", lam);
}

}  // namespace velm::detail::bvp
