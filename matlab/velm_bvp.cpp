// velm_bvp(odefun, bcfun, solinit, options) -> sol, a struct with the fields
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

// What the solve leaves for the gateway to do, once its C++ objects are gone.
struct Result {
  mxArray* sol = nullptr;  // the solution, when there is one
  bool warn = false;       // it ended short of the tolerance
  velm::Status refusal;    // the core refused
  char message[512] = {};  // the solution's message, or the stats summary
  char summary[1024] = {};
};

void solve(const Inputs& in, Session& session, Result& result) {
  const velm::BvpProblem problem = session.problem(in);
  const velm::BvpOptions options = session.options(in);
  velm::BvpSolution sol;
  const velm::Status s = velm::solve_bvp(problem, options, sol);
  if (session.fault == Fault::none && !s.ok()) session.flush("", "");
  if (session.fault != Fault::none) return;
  if (!s.ok()) {
    result.refusal = s;
    return;
  }
  // The messages name the user's functions.
  const std::string core_message = sol.message;
  const std::string line = solution_message(sol);
  std::snprintf(result.message, sizeof result.message, "%s", line.c_str());
  session.flush(core_message, result.message);
  if (session.fault != Fault::none) return;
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
  result.sol = solution_struct(sol, session, result.message);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_bvp", 1, {function("odefun"), function("bcfun"), record("solinit", "velm_bvpinit")},
      {record("options", "velm_bvpset")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  Session session(VELM_HOST_ERRORS);
  bind(call, session.ode, "odefun", call.array(1));
  bind(call, session.bc, "bcfun", call.array(2));
  Inputs in;
  read_guess(call, in, session);
  read_options(call, 4, in, session, {}, {});

  Result result;
  try {
    solve(in, session, result);
  } catch (const std::bad_alloc&) {
    session.keep_message("outOfMemory", "not enough memory for the solve");
  } catch (...) {
    session.keep_message("failed", "the solve failed");
  }
  session.raise(call);
  if (!result.refusal.ok()) {
    result.refusal.argument = host_name(result.refusal.argument);
    call.refuse(result.refusal);
  }
  call.adopt(1, result.sol);
  if (in.stats) mexPrintf("%s", result.summary);
  if (result.warn) mexWarnMsgIdAndTxt("velm_bvp:notConverged", "%s", result.message);
  call.finish();
}
