// solve_bvp at growing sizes: the time and the peak memory of one solve on
// meshes of 10^4 to 10^6 nodes, to show both grow linearly with the nodes.
//
//   build/default/bench/velm_bench_bvp_scale [largest nodes]
//
// The problem is y'' = 1.5 y^2, y(0) = 4, y(1) = 1 (y = 4 / (1 + x)^2) on a
// first mesh of M equal elements of degree 4 (4 M + 1 nodes) and a loose
// tolerance, so that the first mesh meets it: one Newton solve, the error
// estimate two degrees up (a second system of 6 M + 1 nodes) and the
// outputs.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/velm.hpp>

namespace {

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const double largest = argc > 1 ? std::atof(argv[1]) : 1e6;
  std::printf("%10s %10s %8s %12s %12s %10s %s\n", "nodes", "elements", "meshes", "time (s)",
              "us/node", "error", "peak RSS growth (MiB)");
  for (double target = 1e4; target <= largest * 1.0001; target *= 10) {
    const std::size_t M = static_cast<std::size_t>(target / 4);
    std::vector<double> x(M + 1), y(2 * (M + 1));
    for (std::size_t j = 0; j <= M; ++j) {
      x[j] = static_cast<double>(j) / static_cast<double>(M);
      y[j] = 4 / ((1 + x[j]) * (1 + x[j]));
      y[M + 1 + j] = -8 / ((1 + x[j]) * (1 + x[j]) * (1 + x[j]));
    }
    velm::BvpProblem pb;
    pb.n = 2;
    pb.fun = [](auto xs, auto ys, auto, auto f) {
      const std::size_t N = xs.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = ys[N + j];
        f[N + j] = 1.5 * ys[j] * ys[j];
      }
      return velm::Callback::ok;
    };
    pb.bc = [](auto ya, auto yb, auto, auto r) {
      r[0] = ya[0] - 4;
      r[1] = yb[0] - 1;
      return velm::Callback::ok;
    };
    pb.x = x;
    pb.y = y;
    velm::BvpOptions o;
    o.rtol = 1e-6;
    o.degree = 4;
    o.max_nodes = 8 * M + 8;
    const long before = peak_kib();
    const auto t0 = std::chrono::steady_clock::now();
    const velm::BvpSolution s = velm::solve_bvp(pb, o);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double err = 0;
    for (std::size_t j = 0; j < s.x.size(); ++j)
      err = std::max(err, std::fabs(s.y[j] - 4 / ((1 + s.x[j]) * (1 + s.x[j]))));
    std::printf("%10zu %10zu %8d %12.3f %12.3f %10.1e %.1f%s\n", s.x.size(),
                s.mesh.elements().size(), s.report.meshes, t, 1e6 * t / s.x.size(), err,
                (peak_kib() - before) / 1024.0, s.success() ? "" : "  (not converged)");
  }
}
