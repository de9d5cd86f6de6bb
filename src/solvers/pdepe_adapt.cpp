// pdepe's adaptation of the mesh: each element's error from its Legendre
// coefficients, the next breaks from them (splitting, and merging only what
// was split), the first mesh fitted to the initial values and the move of
// the solution to a new mesh during the integration.
#include <algorithm>
#include <cmath>

#include "pdepe_detail.hpp"

namespace velm::pde_detail {

Status element_errors(const Space& sp, const std::vector<double>& y, const PdeOptions& o,
                      detail::LegendreMaps& est, std::vector<double>& ratio) {
  const auto els = sp.mesh.elements();
  const std::size_t n = sp.n;
  ratio.assign(els.size(), 0.0);
  const double rtol = o.adapt_tol > 0 ? o.adapt_tol : o.rtol;
  for (std::size_t e = 0; e < els.size(); ++e) {
    const UnitElement& u = sp.mesh.unit(e);
    const std::size_t p = static_cast<std::size_t>(u.p), first = els[e].first;
    Status s;
    const double* map = est.get(u, s);
    if (!s.ok()) return s;
    for (std::size_t c = 0; c < n; ++c) {
      const double atol = o.adapt_tol > 0  ? o.adapt_tol
                          : o.atol.empty() ? PdeOptions::default_atol
                                           : o.atol[o.atol.size() == 1 ? 0 : c];
      double big = 0, tail = 0;
      for (std::size_t j = 0; j < p; ++j) big = std::max(big, std::abs(y[(first + j) * n + c]));
      for (std::size_t i = p >= 3 ? p - 2 : 1; i < p; ++i) {
        double v = 0;
        for (std::size_t j = 0; j < p; ++j) v = v + map[i + j * p] * y[(first + j) * n + c];
        tail = tail + std::abs(v);
      }
      ratio[e] = std::max(ratio[e], tail / (atol + rtol * big));
    }
  }
  return {};
}

// The next breaks: pairs of elements well below the goal (whose common
// break is not the user's) joined, and elements above it halved, the worst
// first, as many as max_nodes leaves room for; short says some were not.
bool adapt_breaks(const Space& sp, const std::vector<double>& ratio, std::span<const double> user,
                  int degree, std::size_t max_nodes, std::vector<double>& out, bool& short_of) {
  const auto br = sp.mesh.breaks();
  const std::size_t E = ratio.size();
  // Halving an element divides its error by about 2^(degree + 1).
  const double low = std::ldexp(0.25, -(degree + 1));
  auto is_user = [&](double v) { return std::binary_search(user.begin(), user.end(), v); };
  std::vector<char> join(E, 0), split(E, 0);
  long joins = 0;
  for (std::size_t e = 0; e + 1 < E; ++e)
    if (ratio[e] < low && ratio[e + 1] < low && !is_user(br[e + 1])) {
      join[e] = 1;
      ++joins;
      ++e;
    }
  std::vector<std::size_t> want;
  for (std::size_t e = 0; e < E; ++e)
    if (ratio[e] > 1) want.push_back(e);
  std::stable_sort(want.begin(), want.end(),
                   [&](std::size_t i, std::size_t j) { return ratio[i] > ratio[j]; });
  // Each halving adds `degree` nodes and each joining frees as many.
  const long room = (static_cast<long>(max_nodes) - static_cast<long>(sp.N)) / degree + joins;
  const std::size_t take = std::min(want.size(), static_cast<std::size_t>(std::max(room, 0L)));
  for (std::size_t k = 0; k < take; ++k) split[want[k]] = 1;
  short_of = take < want.size();
  out.clear();
  out.push_back(br[0]);
  for (std::size_t e = 0; e < E; ++e) {
    if (join[e]) {
      out.push_back(br[e + 2]);
      ++e;
      continue;
    }
    if (split[e]) out.push_back(br[e] + (br[e + 1] - br[e]) / 2);
    out.push_back(br[e + 1]);
  }
  return joins > 0 || take > 0;
}

// degree - 1 free nodes in each element; a body's centre element at
// least one, since with none it would hold a constant.
Status Run::mesh_on(const std::vector<double>& breaks, MeshTable& mesh) const {
  std::vector<double> counts(breaks.size() - 1, o.degree - 1);
  if (geometry != Geometry::none) counts[0] = std::max(o.degree - 1, 1);
  return MeshTable::make(breaks, counts, MeshKind::lobatto, Exponents{}, geometry, mesh);
}

// The first mesh adapted to the initial values, from the user's function:
// ended says ic failed on one of the meshes (without a refusal).
Status Run::adapt_first(bool& ended) {
  Status s;
  for (int pass = 0; pass < 20; ++pass) {
    if (s = element_errors(*space, y, o, est, ratio); !s.ok()) return s;
    bool short_of = false;
    const bool changed = adapt_breaks(*space, ratio, user, o.degree, o.max_nodes, next, short_of);
    if (short_of) {
      capped = true;
      capped_at = pb.tspan[0];
    }
    if (!changed) break;
    MeshTable trial;
    if (s = mesh_on(next, trial); !s.ok()) return s;
    if (trial.nodes() > o.max_nodes) {
      capped = true;
      capped_at = pb.tspan[0];
      break;
    }
    auto sp2 = std::make_unique<Space>();
    if (s = make_space(trial, m, n, *sp2); !s.ok()) return s;
    space = std::move(sp2);
    bind(*space);
    if (!initial(*space, s)) {
      ended = true;
      return s;
    }
  }
  return s;
}

// The mesh to which the solution at t moves, when the next breaks give
// one within the node limit: true when it moved.
bool Run::move(double t, Status& st) {
  bool short_of = false;
  const bool changed = adapt_breaks(*space, ratio, user, o.degree, o.max_nodes, next, short_of);
  if (short_of) {
    if (!capped) capped_at = t;
    capped = true;
  }
  if (!changed) return false;
  MeshTable trial;
  if (st = mesh_on(next, trial); !st.ok()) return false;
  if (trial.nodes() > o.max_nodes) {
    if (!capped) capped_at = t;
    capped = true;
    return false;
  }
  auto sp2 = std::make_unique<Space>();
  if (st = make_space(trial, m, n, *sp2); !st.ok()) return false;
  const Space& from_space = *space;
  std::vector<double> from(from_space.N), to(sp2->N), scratch(transfer_scratch(from_space.mesh)),
      moved(n * sp2->N);
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t j = 0; j < from_space.N; ++j) from[j] = y[j * n + c];
    if (st = transfer(from_space.mesh, from, trial, to, scratch); !st.ok()) return false;
    for (std::size_t j = 0; j < sp2->N; ++j) moved[j * n + c] = to[j];
  }
  y = std::move(moved);
  ++used;
  t0 = t;
  space = std::move(sp2);
  bind(*space);
  return true;
}

}  // namespace velm::pde_detail
