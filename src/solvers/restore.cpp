// The checks of a solution rebuilt from saved parts, which every host that
// reads one back (Octave's velm_bvp_eval and velm_pdeval, Python's eval and
// pickle) runs.
#include <cmath>
#include <new>
#include <string_view>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/pdepe.hpp>

#include "common.hpp"

namespace velm {

namespace {

// Checks saved solution arrays for consistency before they are used, and rebuilds the mesh for
// boundary value solutions. A refusal names the part and the index at fault, with -1 for the part
// as a whole. The regions form builds on the single-mesh form and restates its column counts for
// all regions together, while the PDE check only inspects the solution it is given.
Status part_refused(const char* part, std::ptrdiff_t at) {
  Status s = detail::refuse(detail::Form::solution_part, part);
  s.position = at;
  return s;
}

}  // namespace

// The form is stored as a plain integer, so the composer is compared as well.
bool refuses_solution_part(const Status& s) noexcept {
  return s.compose == &detail::compose && s.form == static_cast<int>(detail::Form::solution_part);
}

Status restore_bvp_mesh(std::span<const double> breaks, std::span<const double> degrees,
                        std::size_t rows, std::size_t cols, MeshTable& mesh, int limit) noexcept {
  // Testing for two breaks first keeps the unsigned size() - 1 from wrapping on an empty span.
  if (breaks.size() < 2 || degrees.size() != breaks.size() - 1) {
    Status s = part_refused("degrees", -1);
    s.expected = static_cast<long long>(breaks.size()) - 1;
    s.got = static_cast<long long>(degrees.size());
    return s;
  }
  std::vector<double> counts;
  // The function is noexcept, so an escaping bad_alloc would end the program.
  try {
    counts.resize(degrees.size());
  } catch (const std::bad_alloc&) {
    Status s;
    s.code = Errc::out_of_memory;
    s.argument = "degrees";
    return s;
  }
  for (std::size_t e = 0; e < degrees.size(); ++e) {
    const double k = degrees[e];
    // Written as a negation so that NaN is refused too. With limit 10, degrees 1 to 9 pass.
    if (!(k >= 1 && k < limit && k == std::floor(k))) {
      Status s = part_refused("degrees", static_cast<std::ptrdiff_t>(e));
      s.value = k;
      s.limit = limit - 1;
      return s;
    }
    // A Lobatto element of degree 4 has 5 nodes, 3 of them strictly inside, so 4 becomes 3.
    counts[e] = k - 1;
  }
  Status s = MeshTable::make(breaks, counts, MeshKind::lobatto, {}, Geometry::none, mesh, limit);
  if (!s.ok()) return s;
  if (rows == 0 || cols != mesh.nodes()) {
    s = part_refused("y", -1);
    s.expected = static_cast<long long>(mesh.nodes());
    s.got = static_cast<long long>(cols);
  }
  return s;
}

Status restore_bvp_regions(std::span<const double> breaks, std::span<const double> degrees,
                           std::span<const double> regions, std::size_t rows, std::size_t cols,
                           MeshTable& mesh, int limit) noexcept {
  if (regions.empty()) return restore_bvp_mesh(breaks, degrees, rows, cols, mesh, limit);
  if (regions.size() < 2) return part_refused("regions", -1);
  // Regions must be finite and strictly increasing; a repeated point is refused.
  for (std::size_t k = 0; k < regions.size(); ++k)
    if (!std::isfinite(regions[k]) || (k > 0 && !(regions[k] > regions[k - 1])))
      return part_refused("regions", static_cast<std::ptrdiff_t>(k));
  const std::size_t R = regions.size() - 1;
  // The division rounds down: with R = 2 and 5 nodes, 11 columns pass here as 5, and the
  // comparison with R * nodes below catches them.
  Status s = restore_bvp_mesh(breaks, degrees, rows, cols / R, mesh, limit);
  if (s.ok() && (mesh.breaks().front() != 0 || mesh.breaks().back() != 1))
    return part_refused("breaks", -1);
  // A refusal of y comes after the mesh is built, so nodes() is usable for the total.
  if ((s.ok() && cols != R * mesh.nodes()) ||
      (refuses_solution_part(s) && std::string_view(s.argument) == "y")) {
    s = part_refused("y", -1);
    s.expected = static_cast<long long>(R * mesh.nodes());
    s.got = static_cast<long long>(cols);
  }
  return s;
}

Status check_pde_solution(const PdeSolution& sol) noexcept {
  const auto fault = part_refused;
  if (sol.m < 0 || sol.m > 2) return fault("m", -1);
  const std::size_t nt = sol.t.size();
  if (sol.mesh_of.size() != nt || sol.values.size() != nt) return fault("t", -1);
  if (sol.xmesh.size() < 2) return fault("xmesh", -1);
  for (std::size_t i = 0; i < nt; ++i) {
    // Must come before the index is used to look up the mesh.
    if (sol.mesh_of[i] >= sol.meshes.size())
      return fault("mesh_of", static_cast<std::ptrdiff_t>(i));
    const std::size_t nodes = sol.meshes[sol.mesh_of[i]].nodes();
    // n is tested before dividing by it. With n = 2 and 5 nodes, 11 values give the quotient 5,
    // and only the remainder refuses them.
    if (sol.n == 0 || sol.values[i].size() / sol.n != nodes || sol.values[i].size() % sol.n != 0)
      return fault("values", static_cast<std::ptrdiff_t>(i));
  }
  return {};
}

}  // namespace velm
