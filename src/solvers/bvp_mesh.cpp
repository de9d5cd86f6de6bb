// The meshes: values carried between them, and the next mesh from the
// error estimate or after Newton's method failed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bvp_internal.hpp"

namespace velm::detail::bvp {

// Node-major values with n components on `from` carried to `to`; the
// parameters (after the nodes) kept.
Status carry(const MeshTable& from, const std::vector<double>& V, std::size_t n, std::size_t m,
             const MeshTable& to, std::vector<double>& out) {
  const std::size_t N = from.nodes(), M = to.nodes();
  std::vector<double> y(N), z(M), scratch(transfer_scratch(from));
  out.assign(M * n + m, 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t j = 0; j < N; ++j) y[j] = V[j * n + c];
    Status s = transfer(from, y, to, z, scratch);
    if (!s.ok()) return s;
    for (std::size_t j = 0; j < M; ++j) out[j * n + c] = z[j];
  }
  for (std::size_t l = 0; l < m; ++l) out[M * n + l] = V[N * n + l];
  return {};
}

Status make_mesh(const std::vector<double>& breaks, const std::vector<double>& counts,
                 MeshTable& out) {
  return MeshTable::make(breaks, counts, MeshKind::lobatto, {}, Geometry::none, out);
}

// The largest even degree up to k and limit (1 when the limit is 1). Gauss
// collocation of odd degree k maps a growing mode e^(lambda x) across an
// element by a rational function of h lambda with a real pole, where the
// collocation equations are singular; of even degree it has none.
int even_at_most(int k, int limit) {
  const int d = std::min(k, limit);
  return d >= 2 ? d - d % 2 : 1;
}

Plan adapt(const MeshTable& mesh, const Estimate& est, int max_degree) {
  Plan plan;
  const auto b = mesh.breaks();
  const auto counts = mesh.counts();
  const std::size_t E = counts.size();
  constexpr double aim = 0.5;      // the error sought, of the tolerance
  constexpr double smooth = 1.0;   // decay per degree above which degree pays
  constexpr double coarse = 0.05;  // the error a coarsening may leave
  // The estimate is of the global error, which an unresolved layer spreads
  // over every element: refine only the elements whose own solution the
  // degree holds worst (the Legendre coefficients past it, two degrees
  // up), within a factor 4 of the worst; the others' turn comes once the
  // error they carry from elsewhere has gone.
  double top_tail = 0;
  for (std::size_t e = 0; e < E; ++e)
    if (!(est.r[e] <= 1)) top_tail = std::max(top_tail, est.tail[e]);
  const double marked = 0.25 * top_tail;
  plan.breaks.push_back(b[0]);
  for (std::size_t e = 0; e < E; ++e) {
    const int k = static_cast<int>(counts[e]) + 1;
    const double r = est.r[e], sigma = std::min(est.sigma[e], 8.0);
    if (!(r <= 1) && (!est.ok || !(est.tail[e] < marked))) {
      const double more = est.ok ? std::ceil(std::log(r / aim) / std::max(sigma, 1e-3)) : 1;
      const int raised =
          even_at_most(k + static_cast<int>(std::clamp(more, 1.0, 6.0)) + 1, max_degree);
      if (est.ok && sigma >= smooth && raised > k) {
        plan.breaks.push_back(b[e + 1]);
        plan.counts.push_back(raised - 1);
        ++plan.raised;
      } else {
        // Halves: halving the unresolved elements mesh after mesh grades
        // the mesh geometrically into a layer.
        plan.breaks.push_back(0.5 * (b[e] + b[e + 1]));
        plan.breaks.push_back(b[e + 1]);
        plan.counts.push_back(k - 1);
        plan.counts.push_back(k - 1);
        ++plan.split;
      }
      continue;
    }
    // Merge two neighbours of one degree when both are far inside the
    // tolerance (the error of degree k grows as h^(k+1)).
    if (e + 1 < E && counts[e + 1] == counts[e] && est.r[e + 1] <= 1 &&
        std::max(r, est.r[e + 1]) * std::pow(2.0, k + 1) <= coarse) {
      plan.breaks.push_back(b[e + 2]);
      plan.counts.push_back(k - 1);
      ++plan.merged;
      ++e;
      continue;
    }
    int lower = k;
    // Lowered by two degrees when the error, grown by the decay rate (at
    // most a factor 10 a degree, as a fitted rate may flatter), stays a
    // fifth of what a coarsening may leave: a lowering undone by the next
    // mesh would cycle.
    if (sigma >= smooth && k > 4 && r > 0) {
      const double fewer = std::floor(std::log(0.2 * coarse / r) / std::min(sigma, std::log(10.0)));
      lower = std::max(4, even_at_most(k - static_cast<int>(std::clamp(fewer, 0.0, 2.0)), k));
    }
    if (lower < k) ++plan.lowered;
    plan.breaks.push_back(b[e + 1]);
    plan.counts.push_back(lower - 1);
  }
  return plan;
}

Plan split_worst(const MeshTable& mesh, const std::vector<double>& residual) {
  Plan plan;
  const auto b = mesh.breaks();
  double worst = 0;
  for (const double v : residual) worst = std::max(worst, v);
  plan.breaks.push_back(b[0]);
  for (std::size_t e = 0; e + 1 < b.size(); ++e) {
    if (!(residual[e] < 0.25 * worst)) {
      plan.breaks.push_back(0.5 * (b[e] + b[e + 1]));
      plan.counts.push_back(mesh.counts()[e]);
      ++plan.split;
    }
    plan.breaks.push_back(b[e + 1]);
    plan.counts.push_back(mesh.counts()[e]);
  }
  return plan;
}

}  // namespace velm::detail::bvp
