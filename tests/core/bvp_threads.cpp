// Prints the bits of a boundary-value solve large enough for a BLAS to
// run its threads (eps u'' - x u' = 0 at eps = 1e-3, thousands of nodes),
// so that runs under different thread counts can be compared.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/velm.hpp>

int main() {
  const double eps = 1e-3;
  velm::BvpProblem pb;
  pb.n = 2;
  pb.fun = [eps](auto x, auto y, auto, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = x[j] * y[N + j] / eps;
    }
    return velm::Callback::ok;
  };
  pb.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[0] - 1;
    r[1] = yb[0] - 2;
    return velm::Callback::ok;
  };
  std::vector<double> x(11), y(22, 0.5);
  for (int i = 0; i < 11; ++i) {
    x[i] = -1 + 0.2 * i;
    y[i] = 1.5 + 0.5 * x[i];
  }
  pb.x = x;
  pb.y = y;
  velm::BvpOptions o;
  o.rtol = 1e-4;
  o.atol = {1e-4};
  o.max_nodes = 20000;
  const velm::BvpSolution s = velm::solve_bvp(pb, o);
  std::uint64_t h = 1469598103934665603ull;
  for (const double v : s.y) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  std::printf("%zu nodes, %d iterations, %016llx\n", s.x.size(), s.report.iterations,
              static_cast<unsigned long long>(h));
}
