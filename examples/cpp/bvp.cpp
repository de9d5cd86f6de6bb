// A boundary-value problem: y'' = 1.5 y^2, y(0) = 4, y(1) = 1, written as
// y0' = y1, y1' = 1.5 y0^2. From the guess below the solver finds the
// solution y = 4 / (1 + x)^2, so y(0.5) = 16/9.
#include <cmath>
#include <cstdio>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/velm.hpp>

int main() {
  velm::BvpProblem p;
  p.n = 2;
  // Every point at once, component by component: y[c * N + j] is
  // component c at point j.
  p.fun = [](auto x, auto y, auto, auto f) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      f[j] = y[N + j];
      f[N + j] = 1.5 * y[j] * y[j];
    }
    return velm::Callback::ok;
  };
  p.bc = [](auto ya, auto yb, auto, auto r) {
    r[0] = ya[0] - 4;
    r[1] = yb[0] - 1;
    return velm::Callback::ok;
  };
  const std::vector<double> x{0, 0.5, 1}, y{4, 2, 1, -8, -2, -1};  // the guess
  p.x = x;
  p.y = y;
  velm::BvpOptions o;
  o.rtol = 1e-10;
  const velm::BvpSolution s = velm::solve_bvp(p, o);  // throws on bad input
  const std::vector<double> at{0.5};
  const double mid = velm::bvp_eval(s, at)[0], exact = 16.0 / 9.0;
  std::printf("%s\ny(0.5) = %.15f, exact 16/9 = %.15f\n", s.message.c_str(), mid, exact);
  return s.success() && std::abs(mid - exact) < 1e-9 ? 0 : 1;
}
