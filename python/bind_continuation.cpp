// Branches of boundary-value problems through their folds in velm._velm:
// _continuation, which velm.continuation wraps.
#include <cstdint>
#include <velm/check.hpp>
#include <velm/continuation.hpp>

#include "bind.hpp"
#include "convert.hpp"
#include "problem.hpp"

namespace velm_python {

namespace {

// A branch's results, by the names velm.continuation reads: each point and
// each fold as a solve's result.
py::dict branch_dict(const velm::Branch& b) {
  // Points and folds go through the same solution_dict as a single solve, so each entry has the
  // layout _solve_bvp returns.
  py::list points, folds;
  for (const velm::BvpSolution& s : b.points) points.append(solution_dict(s));
  for (const velm::BvpSolution& s : b.folds) folds.append(solution_dict(s));
  // Each entry is cast to a 64-bit integer, which gives the NumPy array a fixed width whatever
  // index type the core uses.
  Index fold_after = indices(b.fold_after.size());
  for (std::size_t k = 0; k < b.fold_after.size(); ++k)
    fold_after.mutable_data()[k] = static_cast<std::int64_t>(b.fold_after[k]);
  py::dict d;
  d["points"] = points;
  d["lam"] = array_of(b.lam, {b.lam.size()});
  d["error"] = array_of(b.error, {b.error.size()});
  d["folds"] = folds;
  d["fold_lam"] = array_of(b.fold_lam, {b.fold_lam.size()});
  d["fold_after"] = fold_after;
  // Copied one element at a time, so fold_located needs just size and indexing, not a contiguous
  // block of bool.
  py::array_t<bool> located(static_cast<py::ssize_t>(b.fold_located.size()));
  for (std::size_t k = 0; k < b.fold_located.size(); ++k)
    located.mutable_data()[k] = b.fold_located[k];
  d["fold_located"] = located;
  d["status"] = status_of(b.outcome);
  d["outcome"] = outcome_name(b.outcome);
  d["success"] = b.success();
  d["message"] = b.message;
  return d;
}

// Follows a branch with the problem set up as in solve_bvp, but with a single tolerance:
// options_in gets None for atol and bc_tol and true for one_tol, and run gets true to match.
// max_meshes and residual_tol have no None case here, so the caller must pass numbers; step may be
// None, which keeps the core's own value.
py::dict continuation(const py::object& fun, const py::object& bc, const py::object& x_in,
                      const py::object& y_in, const py::object& p_in, const py::object& k_in,
                      const py::object& lo_in, const py::object& hi_in, const py::object& S_in,
                      const py::object& fun_jac, const py::object& bc_jac, const py::object& tol_in,
                      const py::object& max_points_in, const py::object& step_in,
                      const py::object& max_nodes_in, const py::object& verbose,
                      const py::object& max_meshes, const py::object& residual_tol) {
  PythonProblem problem(fun, bc, x_in, y_in, p_in, S_in, fun_jac, bc_jac, 1);
  velm::ContinuationOptions options;
  options.bvp = options_in(tol_in, py::none(), py::none(), max_nodes_in, true);
  options.bvp.print = problem.printer();
  options.bvp.max_meshes = int_in(max_meshes, "max_meshes");
  options.bvp.residual_tol = real_in(residual_tol, "residual_tol");
  // k and max_points are read as int with a lower limit of 0 before the casts to size_t. Cast
  // unchecked, -1 would turn into the largest size_t value.
  int k = 0, max_points = 0;
  raise_python(velm::check::whole_count("k", integer_in(k_in, "k"), 0, k));
  options.k = static_cast<std::size_t>(k);
  options.lo = real_in(lo_in, "lo");
  options.hi = real_in(hi_in, "hi");
  raise_python(velm::check::whole_count("max_points", integer_in(max_points_in, "max_points"), 0,
                                        max_points));
  options.max_points = static_cast<std::size_t>(max_points);
  if (!step_in.is_none()) options.step = real_in(step_in, "step");
  // Verbosity is set on the branch options; options.bvp.verbose stays as options_in left it.
  options.verbose = verbose_in(verbose);
  velm::Branch branch;
  // The core fills branch through the reference, and its outcome is copied out before the status
  // is returned. The dict is built after run returns, so an exception thrown by run leaves no
  // partial result.
  problem.run(true, [&](velm::Outcome& outcome) {
    const velm::Status s = velm::continuation(problem.problem(), options, branch);
    outcome = branch.outcome;
    return s;
  });
  return branch_dict(branch);
}

}  // namespace

void bind_continuation(py::module_& m) {
  // None of these arguments has a default, so the Python caller must pass each one, in the order
  // of continuation's parameters.
  m.def("_continuation", continuation, py::arg("fun"), py::arg("bc"), py::arg("x"), py::arg("y"),
        py::arg("p"), py::arg("k"), py::arg("lo"), py::arg("hi"), py::arg("S"), py::arg("fun_jac"),
        py::arg("bc_jac"), py::arg("tol"), py::arg("max_points"), py::arg("step"),
        py::arg("max_nodes"), py::arg("verbose"), py::arg("max_meshes"), py::arg("residual_tol"));
  const velm::ContinuationOptions core;
  py::dict defaults = m.attr("defaults");
  // tol is published from bvp.rtol, the one tolerance used here. lo, hi and step are left out: the
  // bounds must come from the caller, and None stands for the core's step.
  defaults["continuation"] =
      py::dict(py::arg("k") = core.k, py::arg("tol") = core.bvp.rtol,
               py::arg("max_points") = core.max_points, py::arg("max_nodes") = core.bvp.max_nodes,
               py::arg("verbose") = core.verbose, py::arg("max_meshes") = core.bvp.max_meshes,
               py::arg("residual_tol") = core.bvp.residual_tol);
}

}  // namespace velm_python
