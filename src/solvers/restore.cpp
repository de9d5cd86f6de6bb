// The check of a solution rebuilt from saved parts, which every host that
// reads one back (Octave's velm_pdeval, Python's pickle) runs.
#include <velm/pdepe.hpp>

namespace velm {

Status check_pde_solution(const PdeSolution& sol) noexcept {
  Status s;
  auto fault = [&s](const char* part, std::ptrdiff_t at) {
    s.code = Errc::bad_mesh;
    s.form = 2;
    s.argument = part;
    s.position = at;
    return s;
  };
  if (sol.m < 0 || sol.m > 2) return fault("m", -1);
  const std::size_t nt = sol.t.size();
  if (sol.mesh_of.size() != nt || sol.values.size() != nt) return fault("t", -1);
  if (sol.xmesh.size() < 2) return fault("xmesh", -1);
  for (std::size_t i = 0; i < nt; ++i) {
    if (sol.mesh_of[i] >= sol.meshes.size())
      return fault("mesh_of", static_cast<std::ptrdiff_t>(i));
    const std::size_t nodes = sol.meshes[sol.mesh_of[i]].nodes();
    if (sol.n == 0 || sol.values[i].size() / sol.n != nodes || sol.values[i].size() % sol.n != 0)
      return fault("values", static_cast<std::ptrdiff_t>(i));
  }
  return s;
}

}  // namespace velm
