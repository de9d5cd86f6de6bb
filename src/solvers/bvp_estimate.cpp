// The error estimate: the solution on the same breaks two degrees higher,
// one Newton step from the solution carried there, and the decay of each
// element's Legendre coefficients.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bvp_internal.hpp"

namespace velm::detail::bvp {

Estimate estimate(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                  Degrees& degrees) {
  Estimate est;
  const std::size_t n = pr.n, m = pr.m, E = mesh.elements().size();
  std::vector<double> counts(mesh.counts().begin(), mesh.counts().end());
  for (double& c : counts) c = c + 2;
  est.r.assign(E, std::numeric_limits<double>::infinity());
  est.sigma.assign(E, 0.0);
  est.tail.assign(E, std::numeric_limits<double>::infinity());
  est.worst.assign(E, 0);
  est.component.assign(n, std::numeric_limits<double>::infinity());
  if (!make_mesh({mesh.breaks().begin(), mesh.breaks().end()}, counts, est.fine).ok()) return est;
  if (!carry(mesh, V, n, m, est.fine, est.Vf).ok()) return est;
  System sys(pr, est.fine, degrees);
  if (!sys.prepare().ok()) return est;
  std::vector<double> R, r, d;
  if (!sys.residual(est.Vf, R, r, est.fault) || !sys.factor(est.Vf, r, est.fault)) {
    est.stop = !sys.singular() && !est.fault.nonfinite;
    return est;
  }
  sys.solve(R, r, d);
  for (std::size_t i = 0; i < d.size(); ++i) est.Vf[i] = est.Vf[i] + d[i];
  est.ok = true;
  est.component.assign(n, 0.0);
  const auto els = est.fine.elements();
  for (std::size_t e = 0; e < E; ++e) {
    const Element& F = els[e];
    const std::size_t p = static_cast<std::size_t>(F.nodes);
    double top = 0;
    int worst = 0;
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t c = 0; c < n; ++c) {
        const std::size_t at = (F.first + j) * n + c;
        const double err = std::fabs(d[at]);
        est.component[c] = std::max(est.component[c], err);
        const double ratio = err / weight(pr, c, est.Vf[at]);
        if (ratio > top) {
          top = ratio;
          worst = static_cast<int>(c);
        }
      }
    est.r[e] = top;
    est.worst[e] = worst;
    // The Legendre coefficients of the higher solution on the element. Where
    // a stiff component is not resolved, Gauss collocation leaves a mode
    // that vanishes at the Gauss points, the top coefficient alone, which
    // it neither damps nor localises (it travels from a layer over the whole
    // interval); the next two coefficients are what the element's own
    // solution needs beyond its degree. Their decay, fitted over four of
    // them, says whether the solution is smooth at the element's scale.
    Status s;
    const Degree* dg = degrees.get(est.fine.unit(e), s);
    if (!s.ok()) continue;
    std::vector<double> coef(p);
    double tail = 0, sigma = 0;
    for (std::size_t c = 0; c < n; ++c) {
      double scale = 0;
      for (std::size_t j = 0; j < p; ++j)
        scale = std::max(scale, std::fabs(est.Vf[(F.first + j) * n + c]));
      scale = pr.atol[c] + pr.rtol * scale;
      for (std::size_t i = 0; i < p; ++i) {
        double v = 0;
        for (std::size_t j = 0; j < p; ++j)
          v = v + dg->legendre[i + j * p] * est.Vf[(F.first + j) * n + c];
        coef[i] = std::fabs(v) / scale;
      }
      tail = std::max(tail, coef[p - 2] + coef[p - 3]);
      if (c != static_cast<std::size_t>(worst)) continue;
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      const std::size_t from = p >= 5 ? p - 5 : 0;
      for (std::size_t i = from; i + 1 < p; ++i) {
        const double y = std::log(coef[i] + 1e-300), x = static_cast<double>(i);
        sx = sx + x;
        sy = sy + y;
        sxx = sxx + x * x;
        sxy = sxy + x * y;
      }
      const double count = static_cast<double>(p - 1 - from);
      const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
      sigma = std::isfinite(slope) ? -slope : 0;
    }
    est.sigma[e] = sigma;
    est.tail[e] = tail;
  }
  return est;
}

}  // namespace velm::detail::bvp
