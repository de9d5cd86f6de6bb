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

namespace {

constexpr double aim = 0.5;      // the error sought, of the tolerance
constexpr double coarse = 0.05;  // the error a coarsening may leave
constexpr int most_pieces = 8;   // the most pieces one element is split into a mesh
constexpr double growth = 2;     // the most a mesh's nodes may grow by many pieces
constexpr int most_merged = 16;  // the most elements merged into one a mesh

// Element e refined into the plan: raised in degree where its solution is
// smooth at its scale, else split into pieces that share its error evenly
// (the error of degree k falls as h^(k+1)), at most `cap`, and at most
// twice as many as its element was split into the mesh before (halves the
// first time): the run of splits into a layer takes 2, 4, 8 pieces, so a
// layer of any width is reached in a few meshes, while an element that
// one halving resolves is not cut finer.
void refine(Plan& plan, const MeshTable& mesh, const Estimate& est, std::size_t e, int max_degree,
            Adapt how, double cap) {
  constexpr double smooth = 1.0;  // decay per degree above which degree pays
  const auto b = mesh.breaks();
  const int k = static_cast<int>(mesh.counts()[e]) + 1;
  const double r = est.r[e], sigma = std::min(est.sigma[e], 8.0);
  const double more = est.ok ? std::ceil(std::log(r / aim) / std::max(sigma, 1e-3)) : 1;
  const int raised = even_at_most(k + static_cast<int>(std::clamp(more, 1.0, 6.0)) + 1, max_degree);
  if (est.ok && sigma >= smooth && raised > k) {
    plan.breaks.push_back(b[e + 1]);
    plan.counts.push_back(raised - 1);
    plan.pieces.push_back(1);
    ++plan.raised;
    return;
  }
  // The element's own share of the error (the global estimate also carries
  // what a layer elsewhere spreads): the lesser of the two.
  const double own = std::min(r, est.tail[e]);
  const double most = how.pieces.empty() ? 2 : std::min(cap, 2 * how.pieces[e]);
  double pieces = 2;
  if (est.ok && std::isfinite(own))
    pieces = std::clamp(std::ceil(std::pow(own / aim, 1.0 / (k + 1))), 2.0, std::max(most, 2.0));
  const double h = b[e + 1] - b[e];
  for (int i = 1; i < static_cast<int>(pieces); ++i) plan.breaks.push_back(b[e] + h * (i / pieces));
  plan.breaks.push_back(b[e + 1]);
  plan.counts.insert(plan.counts.end(), static_cast<std::size_t>(pieces),
                     static_cast<double>(k - 1));
  plan.pieces.insert(plan.pieces.end(), static_cast<std::size_t>(pieces), pieces);
  ++plan.split;
}

// The last element of the longest run from e (at most most_merged) that
// one element of the run's highest degree holds within the coarsening
// margin: each element's error grown by (H / h)^(k + 1), H the run's length.
std::size_t merge_run(const MeshTable& mesh, const Estimate& est, std::size_t e) {
  const auto b = mesh.breaks();
  const auto counts = mesh.counts();
  std::size_t last = e;
  for (std::size_t j = e + 1; j < counts.size() && j < e + most_merged; ++j) {
    if (!(est.r[j] <= 1)) break;
    const double H = b[j + 1] - b[e];
    bool fits = true;
    for (std::size_t i = e; i <= j && fits; ++i)
      fits = est.r[i] * std::pow(H / (b[i + 1] - b[i]), counts[i] + 2) <= coarse;
    if (!fits) break;
    last = j;
  }
  return last;
}

// Element e lowered by up to two degrees when the error, grown by the
// decay rate (at most a factor 10 a degree, as a fitted rate may flatter),
// stays a fifth of what a coarsening may leave: a lowering undone by the
// next mesh would cycle.
int lowered(const Estimate& est, std::size_t e, int k) {
  const double r = est.r[e];
  // An error far below the tolerance leaves coefficients at rounding level,
  // whose fitted decay says nothing: there the rate is taken as 10 a degree.
  const double sigma =
      est.sigma[e] >= 1.0 || !(r <= 1e-3 * coarse) ? std::min(est.sigma[e], 8.0) : std::log(10.0);
  if (!(sigma >= 1.0) || k <= 4 || !(r > 0)) return k;
  const double fewer = std::floor(std::log(0.2 * coarse / r) / std::min(sigma, std::log(10.0)));
  return std::max(4, even_at_most(k - static_cast<int>(std::clamp(fewer, 0.0, 2.0)), k));
}

// The plan with at most `cap` pieces an element.
Plan plan_with(const MeshTable& mesh, const Estimate& est, int max_degree, Adapt how, double cap) {
  Plan plan;
  const auto b = mesh.breaks();
  const auto counts = mesh.counts();
  const std::size_t E = counts.size();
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
    if (!(est.r[e] <= 1) && (how.every || !est.ok || !(est.tail[e] < marked))) {
      refine(plan, mesh, est, e, max_degree, how, cap);
      continue;
    }
    const std::size_t last = how.coarsen && est.r[e] <= 1 ? merge_run(mesh, est, e) : e;
    if (last > e) {
      plan.breaks.push_back(b[last + 1]);
      plan.counts.push_back(
          *std::max_element(counts.begin() + static_cast<std::ptrdiff_t>(e),
                            counts.begin() + static_cast<std::ptrdiff_t>(last) + 1));
      plan.pieces.push_back(1);
      plan.merged += last - e;
      e = last;
      continue;
    }
    const int lower = how.coarsen ? lowered(est, e, k) : k;
    if (lower < k) ++plan.lowered;
    plan.breaks.push_back(b[e + 1]);
    plan.counts.push_back(lower - 1);
    plan.pieces.push_back(1);
  }
  return plan;
}

}  // namespace

// Splits into many pieces where the estimate asks for them, unless that
// grows the mesh more than `growth` times: an estimate far above the
// tolerance spreads over elements that need no more than halving, and a
// solution carried to many more nodes from an unresolved mesh is a poor
// start for Newton's method. Then fewer pieces, down to halves.
Plan adapt(const MeshTable& mesh, const Estimate& est, int max_degree, Adapt how) {
  const double most = static_cast<double>(mesh.nodes()) * growth;
  for (double cap = most_pieces;; cap = cap / 2) {
    Plan plan = plan_with(mesh, est, max_degree, how, cap);
    if (cap <= 2 || static_cast<double>(plan.nodes()) <= most) return plan;
  }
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
