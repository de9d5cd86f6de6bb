// Bratu's problem y'' + lam e^y = 0, y(0) = y(1) = 0, followed in lam from
// 0.1 through its fold to lam = 0.05 on the upper branch. The fold is at
// lam = 8 z^2 / cosh^2 z with z tanh z = 1, 3.5138307191251616.
#include <cmath>
#include <cstdio>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>

int main() {
  velm::BvpProblem p;
  p.n = 2;
  p.fun = [](auto x, auto y, auto lam, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = -lam[0] * std::exp(y[j]);
    }
    return velm::Callback::ok;
  };
  // lam is no longer fixed by bc: one residual fewer than unknowns.
  p.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[0];
    r[1] = yb[0];
    return velm::Callback::ok;
  };
  const std::vector<double> x{0, 0.25, 0.5, 0.75, 1}, y(10, 0.0), lam{0.1};
  p.x = x;
  p.y = y;
  p.p = lam;
  velm::ContinuationOptions c;
  c.bvp.rtol = 1e-8;  // the tolerances of every point
  c.bvp.atol = {1e-8};
  c.k = 0;  // follow p[0]
  c.lo = 0.05;
  c.hi = 4;
  const velm::Branch b = velm::continuation(p, c);
  const double exact = 3.5138307191251616;
  std::printf("%s\n%zu points, ", b.message.c_str(), b.lam.size());
  if (b.fold_lam.size() != 1) {
    std::printf("%zu folds, expected 1\n", b.fold_lam.size());
    return 1;
  }
  std::printf("fold at lam = %.15f, exact %.15f\n", b.fold_lam[0], exact);
  return b.success() && std::abs(b.fold_lam[0] - exact) < 1e-10 * exact ? 0 : 1;
}
