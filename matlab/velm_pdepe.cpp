// velm_pdepe(m, pdefun, icfun, bcfun, xmesh, tspan, options) -> [sol, info]:
// sol(i, j, k) is component k at tspan(i), xmesh(j); info is the whole
// solution, for velm_pdeval
//
// The user's functions run in the host while the core integrates, through
// the session of pde_host.hpp, which keeps their faults and raises them
// once pdepe has returned. An integration that stops short is no error:
// the output times reached come back, with the warning velm_pdepe:failed.
#include <cmath>
#include <cstdio>
#include <string>
#include <velm/check.hpp>
#include <velm/pdepe.hpp>

#include "pde_host.hpp"

using namespace velm::host;

namespace {

// out[0] is sol, the values at the output times reached, and out[1] info,
// the whole solution, when asked for; warn: it stopped before the last
// output time.
void solve(const PdeInputs& in, PdeSession& session, bool want_info, Result& result) {
  const velm::PdeProblem problem = session.problem(in);
  const velm::PdeOptions options = pde_options(in);
  velm::PdeSolution sol;
  const velm::Status s = velm::pdepe(problem, options, sol);
  if (session.fault != Pending::none) return;
  if (!s.ok()) {
    result.refusal = s;
    return;
  }
  // The message names the user's functions.
  sol.function = pde_host_name(sol.function);
  const std::string line = velm::pde_message(sol, 1);
  std::snprintf(result.message, sizeof result.message, "%s", line.c_str());
  std::snprintf(result.summary, sizeof result.summary,
                "velm_pdepe: %s\n"
                "  output times %zu of %zu, nodes %zu, meshes %d\n"
                "  estimated spatial error %.3g times the goal at most\n"
                "  steps %ld, residual evaluations %ld, Jacobians %ld\n"
                "  calls: pdefun %zu, icfun %zu, bcfun %zu\n",
                result.message, sol.t.size(), in.tspan.size(), sol.report.nodes, sol.report.meshes,
                sol.report.error, sol.steps, sol.residuals, sol.jacobians, session.pde.calls,
                session.ic.calls, session.bc.calls);
  // A success on a fixed mesh that misses the spatial goal is warned of
  // under an identifier of its own.
  result.warn = !sol.success() || sol.coarse();
  if (sol.success()) result.warning = "velm_pdepe:spatialError";
  result.out[0] = pde_solution_array(sol);
  if (want_info) result.out[1] = pde_info_struct(sol, session, result.message);
}

int read_m(const Call& call) {
  const double m = call.read_scalar(1);
  if (!(m == 0 || m == 1 || m == 2)) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.17g", m);
    call.refuse("badGeometry", "m must be 0 (slab), 1 (cylinder) or 2 (sphere), got %s", shown);
  }
  return static_cast<int>(m);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_pdepe", 2,
                                       {value("m"), function("pdefun"), function("icfun"),
                                        function("bcfun"), vector("xmesh"), vector("tspan")},
                                       {record("options", "odeset")});
  static constexpr Signature with_parameters = signature.then_trailing();
  Call call(with_parameters, nlhs, plhs, nrhs, prhs);
  PdeSession session(VELM_HOST_ERRORS);
  // pdepe's extra parameters: pdefun, icfun and bcfun take them after their own.
  session.extra = call.trailing();
  PdeInputs in;
  in.m = read_m(call);
  bind(call, session.pde, "pdefun", call.array(2));
  bind(call, session.ic, "icfun", call.array(3));
  bind(call, session.bc, "bcfun", call.array(4));
  in.xmesh = call.read_list(5);
  in.tspan = call.read_list(6);
  read_pde_options(call, 7, in, session);
  // The meshes and times are checked before any user function is called,
  // and the number of components is that of icfun's first values.
  call.require(velm::check::breaks("xmesh", in.xmesh));
  call.require(velm::check::breaks("tspan", in.tspan));
  session.centre = pde_geometry(in.m, in.xmesh[0]) != velm::Geometry::none;
  session.n = session.components(in.xmesh[0]);
  session.raise(call);

  Result result;
  session.attempt("the integration", [&] { solve(in, session, nlhs > 1, result); });
  finish_solve(call, session, result, in.stats, "velm_pdepe:failed");
}
