// Heat flow into a sphere: u_t = r^-2 (r^2 u_r)_r, u(1, t) = 1, u(r, 0) = 0,
// by pdepe on Lobatto elements of degree 8, the centre against the series
//   u(0, t) = 1 + 2 sum_k (-1)^k exp(-k^2 pi^2 t).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>
#include <velm/pdepe.hpp>

namespace {

double centre(double t) {
  double u = 1;
  for (int k = 1; k <= 50; ++k) {
    u += 2 * (k % 2 ? -1 : 1) * std::exp(-k * k * std::numbers::pi * std::numbers::pi * t);
  }
  return u;
}

}  // namespace

int main() {
  velm::PdeProblem p;  // c u_t = x^-m (x^m f)_x + s with m = 2: a sphere
  p.m = 2;
  p.n = 1;
  p.pde = [](auto x, double, auto, auto ux, auto c, auto f, auto s) {
    for (std::size_t j = 0; j < x.size(); ++j) c[j] = 1, f[j] = ux[j], s[j] = 0;
    return velm::Callback::ok;
  };
  p.ic = [](auto, auto u0) {
    std::fill(u0.begin(), u0.end(), 0.0);
    return velm::Callback::ok;
  };
  // p + q f = 0 at each end: the surface u - 1 = 0; the centre's pl, ql are
  // not used (symmetry holds there by itself).
  p.bc = [](double, auto, double, auto ur, double, auto pl, auto ql, auto pr, auto qr) {
    pl[0] = 0, ql[0] = 1, pr[0] = ur[0] - 1, qr[0] = 0;
    return velm::Callback::ok;
  };
  const std::vector<double> xmesh{0, 0.5, 1}, tspan{0, 0.05, 0.2};
  p.xmesh = xmesh;
  p.tspan = tspan;
  velm::PdeOptions o;
  o.rtol = 1e-8;
  o.degree = 8;
  const velm::PdeSolution sol = velm::pdepe(p, o);
  std::printf("%s\n", sol.message.c_str());
  if (!sol.success()) return 1;
  double worst = 0;
  for (std::size_t i = 1; i < tspan.size(); ++i) {
    const double u = sol.u[(i * xmesh.size() + 0) * p.n + 0];  // t[i], x = 0
    const double err = std::abs(u - centre(tspan[i]));
    std::printf("t = %.2f: u(0) = %.10f, series %.10f, error %.1e\n", tspan[i], u, centre(tspan[i]),
                err);
    worst = std::max(worst, err);
  }
  return worst < 1e-5 ? 0 : 1;
}
