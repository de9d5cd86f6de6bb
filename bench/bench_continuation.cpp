// Continuation's cost: Bratu's problem y'' + lam e^y = 0, y(0) = y(1) = 0
// traced from lam = 0.1 through its fold to lam = 0.05 on the upper branch,
// its fold against the known value, and the time per branch point against a
// plain solve_bvp at each point's lam (from the plain start y = 0, which
// reaches the lower branch only).
//
//   taskset -c 3 build/default/bench/velm_bench_continuation
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>
#include <velm/velm.hpp>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  const double fold = 3.5138307191251616;  // 8 z^2 / cosh^2 z with z tanh z = 1
  const std::vector<double> x{0, 0.25, 0.5, 0.75, 1}, y(10, 0.0);
  std::vector<double> p{0.1};
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = [](auto xs, auto ys, auto ps, auto f) {
    const std::size_t N = xs.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = ys[N + j];
      f[N + j] = -ps[0] * std::exp(ys[j]);
    }
    return velm::Callback::ok;
  };
  pb.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[0];
    r[1] = yb[0];
    return velm::Callback::ok;
  };
  pb.x = x;
  pb.y = y;
  pb.p = p;
  std::printf("%8s %8s %12s %22s %10s %14s %16s\n", "tol", "points", "branch ms", "fold",
              "rel error", "ms per point", "plain ms/point");
  for (const double tol : {1e-6, 1e-8, 1e-10}) {
    velm::ContinuationOptions o;
    o.bvp.rtol = tol;
    o.bvp.atol = {tol};
    o.bvp.max_nodes = 100000;
    o.lo = 0.05;
    o.hi = 4;
    double best = 1e300;
    velm::Branch br;
    for (int r = 0; r < 5; ++r) {
      const double t0 = now();
      br = velm::continuation(pb, o);
      best = std::min(best, now() - t0);
    }
    // A plain solve at each lam of the lower branch, from y = 0.
    double plain = 0;
    std::size_t solved = 0;
    for (std::size_t i = 0; i < br.points.size() && i <= br.fold_after[0]; ++i) {
      velm::BvpProblem q = pb;
      std::vector<double> lam{br.lam[i]};
      q.p = lam;
      const double l = br.lam[i];
      q.bc = [l](auto ya, auto yb, auto ps, auto r) {
        r[0] = ya[0];
        r[1] = yb[0];
        r[2] = ps[0] - l;
        return velm::Callback::ok;
      };
      double t = 1e300;
      for (int r = 0; r < 5; ++r) {
        const double t0 = now();
        const velm::BvpSolution s = velm::solve_bvp(q, o.bvp);
        t = std::min(t, now() - t0);
        if (r == 0 && s.success()) ++solved;
      }
      plain += t;
    }
    std::printf("%8.0e %8zu %12.2f %22.16f %10.1e %14.3f %16.3f\n", tol, br.points.size(),
                1e3 * best, br.fold_lam[0], br.fold_lam[0] / fold - 1,
                1e3 * best / br.points.size(), solved ? 1e3 * plain / solved : 0.0);
  }
}
