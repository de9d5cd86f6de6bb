// velm_bvp(odefun, bcfun, solinit, options, p1, p2, ...) -> sol, a struct with the fields
// x, y, yp, parameters (with unknown parameters), solver, stats, error,
// breaks, degrees and message
//
// The user's functions run in the host while the core solves, through the
// session of bvp_host.hpp, which keeps their faults and raises them once
// solve_bvp has returned.
#include <cstdio>
#include <string>
#include <velm/bvp.hpp>

#include "bvp_host.hpp"

using namespace velm::host;

namespace {

// The solution struct is out[0]; warn: it ended short of the tolerance.
void solve(const Inputs& in, Session& session, Result& result) {
  const velm::BvpProblem problem = session.problem(in);
  const velm::BvpOptions options = session.options(in);
  velm::BvpSolution sol;
  if (!session.completed(velm::solve_bvp(problem, options, sol), result)) return;
  // The messages name the user's functions.
  const std::string core_message = sol.message;
  const std::string line = solution_message(sol);
  std::snprintf(result.message, sizeof result.message, "%s", line.c_str());
  session.flush(core_message, result.message);
  if (session.fault != Pending::none) return;
  const velm::Report& r = sol.report;
  std::snprintf(result.summary, sizeof result.summary,
                "velm_bvp: %s\n"
                "  nodes %zu, elements %zu, meshes %d, Newton iterations %d\n"
                "  error estimate %.3g of the tolerance, collocation residual %.3g, boundary "
                "residual %.3g\n"
                "  calls: odefun %zu, bcfun %zu, FJacobian %zu, BCJacobian %zu\n",
                result.message, r.nodes, sol.mesh.elements().size(), r.meshes, r.iterations,
                r.error, largest_residual(sol), sol.bc_residual, session.ode.calls,
                session.bc.calls, session.fjac.calls, session.bcjac.calls);
  result.warn = !sol.success();
  result.out[0] = solution_struct(sol, session, result.message);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_bvp", 1, {function("odefun"), function("bcfun"), record("solinit", "velm_bvpinit")},
      {record("options", "velm_bvpset")});
  static constexpr Signature with_parameters = signature.then_trailing();
  Call call(with_parameters, nlhs, plhs, nrhs, prhs);
  Session session(VELM_HOST_ERRORS);
  // bvp4c's extra parameters: odefun, bcfun and the Jacobians take them after their own.
  session.extra = call.trailing();
  Inputs in;
  read_problem(call, in, session);
  // MaxPoints, which velm_bvpset makes for velm_continuation, is no option of a single solve.
  constexpr const char* branch_only[] = {"MaxPoints"};
  const mxArray* ignored[1] = {};
  read_options(call, 4, in, session, branch_only, ignored);

  Result result;
  session.attempt("the solve", [&] { solve(in, session, result); });
  finish_solve(call, session, result, in.stats, "velm_bvp:notConverged");
}
