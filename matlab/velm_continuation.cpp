// velm_continuation(odefun, bcfun, solinit, k, pspan, options, p1, p2, ...) -> branch, a
// struct with the fields p, lam, measure, sols, error, folds, fold_sols,
// fold_after, fold_located, success, outcome and message
//
// The branch of solutions of a boundary-value problem as its parameter
// p(k) runs through pspan, by the core's continuation. The user's functions
// and options are velm_bvp's (bvp_host.hpp), but bcfun gives one residual
// fewer: p(k) is no longer fixed by the conditions. Each point comes back
// as a velm_bvp solution struct.
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <velm/continuation.hpp>

#include "bvp_host.hpp"

using namespace velm::host;

namespace {

// The options the branch adds to velm_bvp's, in the order read below.
constexpr const char* branch_option_names[] = {"MaxPoints", "Step", "MaxStep", "MinStep",
                                               "Measure"};
constexpr std::size_t n_branch_options = sizeof branch_option_names / sizeof(const char*);

// The parameter k (1-based) as the core's index: an integer 1 .. m.
std::size_t read_index(const Call& call, const Session& session) {
  const double k = call.read_scalar(4);
  if (session.m == 0)
    call.refuse("badIndex",
                "k must pick one of solinit.parameters, but solinit has no parameters: give the "
                "one followed there");
  if (!(k >= 1 && k <= static_cast<double>(session.m) && k == std::floor(k))) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.17g", k);
    call.refuse("badIndex",
                "k must be an integer from 1 to %zu (one of solinit.parameters), got %s", session.m,
                shown);
  }
  return static_cast<std::size_t>(k) - 1;
}

// A cell column of the solutions' structs.
mxArray* solution_cell(const std::vector<velm::BvpSolution>& sols, const Session& session) {
  mxArray* c = mxCreateCellMatrix(sols.size(), 1);
  for (std::size_t i = 0; i < sols.size(); ++i) {
    velm::BvpSolution sol = sols[i];
    const std::string message = solution_message(sol);
    mxSetCell(c, i, solution_struct(sol, session, message.c_str()));
  }
  return c;
}

mxArray* column(const std::vector<double>& v) { return host_matrix(v, v.size(), 1); }

// The measure of each point: Measure (sol) when given, or y(1) at a.
// False, with the session's fault kept, when Measure failed.
bool measure_points(const velm::Branch& b, Session& session, HostFunction& measure, mxArray* sols,
                    mxArray* out) {
  session.extra = {};  // Measure takes the point's solution alone
  for (std::size_t i = 0; i < b.points.size(); ++i) {
    const velm::BvpSolution& s = b.points[i];
    if (!measure.given()) {
      mxGetPr(out)[i] = s.y.empty() ? NAN : s.y[0];
      continue;
    }
    mxArray* in[1] = {mxGetCell(sols, i)};
    mxArray* got[1] = {};
    if (!session.invoke(measure, 1, got, 1, in)) return false;
    const bool one =
        got[0] != nullptr && real_doubles(got[0]) && mxGetNumberOfElements(got[0]) == 1;
    if (one) mxGetPr(out)[i] = mxGetPr(got[0])[0];
    if (got[0] != nullptr) mxDestroyArray(got[0]);
    if (!one) {
      session.keep_message("badShape", "Measure must return one real double value");
      return false;
    }
  }
  return true;
}

mxArray* branch_struct(const velm::Branch& b, Session& session, HostFunction& measure,
                       const char* message) {
  static const char* fields[] = {"p",       "lam",       "measure",    "sols",         "error",
                                 "folds",   "fold_sols", "fold_after", "fold_located", "success",
                                 "outcome", "message"};
  mxArray* out = mxCreateStructMatrix(1, 1, sizeof fields / sizeof fields[0], fields);
  const std::size_t P = b.points.size(), m = session.m;
  // One row of parameters per point, and y(1) at a.
  mxArray* p = mxCreateDoubleMatrix(P, m, mxREAL);
  for (std::size_t i = 0; i < P; ++i)
    for (std::size_t q = 0; q < m && q < b.points[i].p.size(); ++q)
      mxGetPr(p)[q * P + i] = b.points[i].p[q];
  mxSetField(out, 0, "p", p);
  mxSetField(out, 0, "lam", column(b.lam));
  mxArray* sols = solution_cell(b.points, session);
  mxSetField(out, 0, "sols", sols);
  mxArray* values = mxCreateDoubleMatrix(P, 1, mxREAL);
  mxSetField(out, 0, "measure", values);
  if (!measure_points(b, session, measure, sols, values)) {
    mxDestroyArray(out);
    return nullptr;
  }
  mxSetField(out, 0, "error", column(b.error));
  mxSetField(out, 0, "folds", column(b.fold_lam));
  mxSetField(out, 0, "fold_sols", solution_cell(b.folds, session));
  mxArray* after = mxCreateDoubleMatrix(b.fold_after.size(), 1, mxREAL);
  for (std::size_t i = 0; i < b.fold_after.size(); ++i)
    mxGetPr(after)[i] = static_cast<double>(b.fold_after[i]) + 1;
  mxSetField(out, 0, "fold_after", after);
  mxArray* located = mxCreateLogicalMatrix(b.fold_located.size(), 1);
  for (std::size_t i = 0; i < b.fold_located.size(); ++i)
    mxGetLogicals(located)[i] = b.fold_located[i];
  mxSetField(out, 0, "fold_located", located);
  mxSetField(out, 0, "success", mxCreateLogicalScalar(b.success()));
  mxSetField(out, 0, "outcome", mxCreateString(outcome_name(b.outcome)));
  mxSetField(out, 0, "message", mxCreateString(message));
  return out;
}

// The branch struct is out[0]; warn: it stopped before leaving pspan.
void follow(const Inputs& in, const velm::ContinuationOptions& options, Session& session,
            HostFunction& measure, Result& result) {
  const velm::BvpProblem problem = session.problem(in);
  velm::Branch branch;
  if (!session.completed(velm::continuation(problem, options, branch), result)) return;
  std::snprintf(result.message, sizeof result.message, "%s", branch.message.c_str());
  session.flush(branch.message, result.message);
  if (session.fault != Pending::none) return;
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < branch.lam.size(); ++i) {
    if (i == 0 || branch.lam[i] < lo) lo = branch.lam[i];
    if (i == 0 || branch.lam[i] > hi) hi = branch.lam[i];
  }
  std::snprintf(result.summary, sizeof result.summary,
                "velm_continuation: %s\n"
                "  points %zu, p(%zu) from %.6g to %.6g, folds %zu\n"
                "  calls: odefun %zu, bcfun %zu, FJacobian %zu, BCJacobian %zu\n",
                result.message, branch.points.size(), options.k + 1, lo, hi, branch.fold_lam.size(),
                session.ode.calls, session.bc.calls, session.fjac.calls, session.bcjac.calls);
  result.warn = !branch.success();
  result.out[0] = branch_struct(branch, session, measure, result.message);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_continuation", 1,
      {function("odefun"), function("bcfun"), record("solinit", "velm_bvpinit"), value("k"),
       vector("pspan")},
      {record("options", "velm_bvpset")});
  static constexpr Signature with_parameters = signature.then_trailing();
  Call call(with_parameters, nlhs, plhs, nrhs, prhs);
  Session session(VELM_HOST_ERRORS);
  // As velm_bvp's: odefun, bcfun and the Jacobians take them after their own (Measure does not).
  session.extra = call.trailing();
  Inputs in;
  read_problem(call, in, session);
  velm::ContinuationOptions options;
  options.k = read_index(call, session);
  const velm::Interval span = call.read_interval(5);
  options.lo = span.a;
  options.hi = span.b;
  // p(k) is the branch's: the conditions fix the rest.
  session.residuals = session.n + session.m - 1;
  const mxArray* extra[n_branch_options] = {};
  read_options(call, 6, in, session, branch_option_names, extra);
  if (extra[0] != nullptr)
    options.max_points =
        static_cast<std::size_t>(option_whole(call, "MaxPoints", extra[0], 2, INT_MAX));
  if (extra[1] != nullptr) options.step = option_value(call, "Step", extra[1]);
  if (extra[2] != nullptr) options.max_step = option_value(call, "MaxStep", extra[2]);
  if (extra[3] != nullptr) options.min_step = option_value(call, "MinStep", extra[3]);
  HostFunction measure;
  if (extra[4] != nullptr) {
    if (!is_function(extra[4]))
      call.refuse("badOption", "options.Measure must be a function of a point's solution");
    bind(call, measure, "Measure", extra[4]);
  }

  Result result;
  session.attempt("the branch", [&] {
    options.bvp = session.options(in);
    // The points' own solves stay quiet: Verbose tells of the branch.
    options.verbose = in.verbose;
    options.bvp.verbose = 0;
    follow(in, options, session, measure, result);
  });
  finish_solve(call, session, result, in.stats, "velm_continuation:stoppedEarly");
}
