// A boundary-value problem as velm.solve_bvp and velm.continuation take it,
// their options and a solve's result, shared by bind_bvp.cpp and
// bind_continuation.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <velm/bvp.hpp>

#include "convert.hpp"

namespace velm_python {

class PythonFunctions;

// The problem's arrays, kept alive while the core reads them, and the
// functions that call back into Python. bc_less: the residuals bc returns
// short of n + m (a branch's conditions leave p[k] free).
class PythonProblem {
 public:
  PythonProblem(const py::object& fun, const py::object& bc, const py::object& x_in,
                const py::object& y_in, const py::object& p_in, const py::object& S_in,
                const py::object& fun_jac, const py::object& bc_jac, std::size_t bc_less);
  PythonProblem(const PythonProblem&) = delete;
  PythonProblem& operator=(const PythonProblem&) = delete;
  ~PythonProblem();

  const velm::BvpProblem& problem() const { return problem_; }

  // Where the verbose lines go: sys.stdout.
  std::function<void(const char*)> printer();

  // Runs a solve or a branch as run_solve does; with one_tol the relative
  // tolerance is named tol, and so is the absolute one when it is that
  // same value (no atol given).
  template <class Entry>
  void run(bool one_tol, Entry entry, bool atol_given = false) {
    run_solve(calls(), entry, [one_tol, atol_given](const char* name) {
      const std::string_view a(name);
      return one_tol && (a == "rtol" || (a == "atol" && !atol_given)) ? "tol" : name;
    });
  }

 private:
  PythonCalls& calls();

  Input x_, y_, p_, S_;
  std::unique_ptr<PythonFunctions> functions_;
  velm::BvpProblem problem_;
};

// The tolerances and limits of every solve, read as solve_bvp reads them:
// atol None for the value of rtol.
velm::BvpOptions options_in(const py::object& rtol_in, const py::object& atol_in,
                            const py::object& bc_tol_in, const py::object& max_nodes_in,
                            bool one_tol);

// A solve's results, by the names of velm.solve_bvp's result.
py::dict solution_dict(const velm::BvpSolution& sol);

}  // namespace velm_python
