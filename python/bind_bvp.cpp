// Boundary-value problems in velm._velm: _solve_bvp, which velm.solve_bvp
// wraps, and _bvp_eval, which its solution's interpolant calls.
#include <string>
#include <string_view>
#include <velm/bvp.hpp>
#include <velm/mesh.hpp>

#include "bind.hpp"
#include "convert.hpp"
#include "problem.hpp"

namespace velm_python {

namespace {

// Turns the Python arguments into a problem and options, solves through problem.run and returns
// the solution as a dict. None for max_meshes or residual_tol keeps the value options_in left
// there. one_tol goes to both options_in and run, so the two must be given the same flag.
py::dict solve_bvp(const py::object& fun, const py::object& bc, const py::object& x_in,
                   const py::object& y_in, const py::object& p_in, const py::object& S_in,
                   const py::object& fun_jac, const py::object& bc_jac, const py::object& rtol_in,
                   const py::object& atol_in, const py::object& bc_tol_in,
                   const py::object& max_nodes_in, const py::object& verbose, bool one_tol,
                   const py::object& max_meshes, const py::object& residual_tol, bool homotopy) {
  PythonProblem problem(fun, bc, x_in, y_in, p_in, S_in, fun_jac, bc_jac, 0);
  velm::BvpOptions options = options_in(rtol_in, atol_in, bc_tol_in, max_nodes_in, one_tol);
  if (!max_meshes.is_none()) options.max_meshes = int_in(max_meshes, "max_meshes");
  if (!residual_tol.is_none()) options.residual_tol = real_in(residual_tol, "residual_tol");
  options.homotopy = homotopy;
  options.verbose = verbose_in(verbose);
  // problem is declared before options and so is destroyed after it; the printer stays usable for
  // the whole solve.
  options.print = problem.printer();
  velm::BvpSolution sol;
  problem.run(
      one_tol,
      [&](velm::Outcome& outcome) {
        // The outcome is copied from the report before the status is returned, whatever that
        // status is, so run gets both.
        const velm::Status s = velm::solve_bvp(problem.problem(), options, sol);
        outcome = sol.report.outcome;
        return s;
      },
      !atol_in.is_none());
  return solution_dict(sol);
}

// The solution's values, or a derivative, at the points: its mesh rebuilt,
// and checked against y, by the core from the breaks and each element's
// degree.
// regions: None for a two-point solution, else a multipoint one's ends.
Array bvp_eval(const py::object& breaks_in, const py::object& degrees_in, const py::object& y_in,
               const py::object& points, const py::object& order_obj,
               const py::object& regions_in) {
  const Input breaks = doubles_in(breaks_in, "breaks", true);
  const Input degrees = doubles_in(degrees_in, "degrees", true);
  const Input y = doubles_in(y_in, "y", false);
  // None becomes an array of length 0, and regions.size() == 0 is what marks a two-point solution
  // in the branches below.
  const Input regions = regions_in.is_none() ? Input(0) : doubles_in(regions_in, "regions", true);
  // A y without exactly two axes is passed to the core as 0 x 0, so shape(1) is not asked of an
  // array that lacks it; the error text still shows y's real shape.
  const bool two_d = y.ndim() == 2;
  velm::MeshTable table;
  const velm::Status s =
      velm::restore_bvp_regions(span_of(breaks), span_of(degrees), span_of(regions),
                                two_d ? static_cast<std::size_t>(y.shape(0)) : 0,
                                two_d ? static_cast<std::size_t>(y.shape(1)) : 0, table);
  // These three cases get messages in the caller's terms and must come before raise_python, which
  // takes the remaining failures. Testing part first keeps s.argument from being read when the
  // status is not such a refusal.
  const bool part = velm::refuses_solution_part(s);
  if (part && std::string_view(s.argument) == "y")
    raise_invalid(velm::mnemonic(velm::Errc::bad_shape),
                  "y must have shape (n, " +
                      std::to_string(regions.size() == 0 ? table.nodes() : s.expected) + "), got " +
                      shape_text(dims_of(y)));
  if (part && std::string_view(s.argument) == "regions")
    raise_invalid(velm::mnemonic(velm::Errc::bad_mesh),
                  "regions must be the regions' ends, finite and strictly increasing");
  if (part && std::string_view(s.argument) == "breaks")
    raise_invalid(velm::mnemonic(velm::Errc::bad_mesh),
                  "breaks of a multipoint solution must run from 0 to 1");
  raise_python(s);
  // y's first axis is the number of components; it is read after the checks above have thrown for
  // a refused shape.
  const std::size_t n = static_cast<std::size_t>(y.shape(0));
  const Input t = doubles_in(points, "points", false);
  const int order = order_in(order_obj);
  Array out = matrix(n, static_cast<std::size_t>(t.size()));
  // The lambda ignores the span run hands it, as both evaluators write straight into out, one row
  // per component and one column per point.
  run(0, [&](std::span<double>) {
    if (regions.size() == 0)
      return velm::bvp_eval(table, n, span_of(y), span_of(t), order, span_of(out));
    return velm::bvp_eval_regions(table, span_of(regions), n, span_of(y), span_of(t), order,
                                  span_of(out));
  });
  return out;
}

}  // namespace

void bind_bvp(py::module_& m) {
  // pybind11 pairs the names with solve_bvp's parameters by position. Nearly all are py::object,
  // so a swapped pair would still compile and send values to the wrong option.
  m.def("_solve_bvp", solve_bvp, py::arg("fun"), py::arg("bc"), py::arg("x"), py::arg("y"),
        py::arg("p"), py::arg("S"), py::arg("fun_jac"), py::arg("bc_jac"), py::arg("rtol"),
        py::arg("atol"), py::arg("bc_tol"), py::arg("max_nodes"), py::arg("verbose"),
        py::arg("one_tol") = false, py::arg("max_meshes") = py::none(),
        py::arg("residual_tol") = py::none(), py::arg("homotopy") = velm::BvpOptions{}.homotopy);
  m.def("_bvp_eval", bvp_eval, py::arg("breaks"), py::arg("degrees"), py::arg("y"),
        py::arg("points"), py::arg("order"), py::arg("regions") = py::none());
  // A default-constructed BvpOptions supplies the published defaults, so they follow the core. The
  // module must already have its defaults dict, or reading the attribute throws.
  const velm::BvpOptions core;
  py::dict defaults = m.attr("defaults");
  defaults["solve_bvp"] =
      // atol: None, for tol (the core's empty atol, which takes rtol).
      py::dict(py::arg("tol") = core.rtol, py::arg("atol") = py::none(),
               py::arg("max_nodes") = core.max_nodes, py::arg("verbose") = core.verbose,
               py::arg("max_meshes") = core.max_meshes, py::arg("residual_tol") = core.residual_tol,
               py::arg("homotopy") = core.homotopy);
}

}  // namespace velm_python
