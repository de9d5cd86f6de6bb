// The solvers' throwing C++ forms: a refusal becomes velm::InvalidArgument.
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>
#include <velm/eig.hpp>
#include <velm/error.hpp>
#include <velm/pdepe.hpp>

namespace velm {

using detail::filled;

// Wraps the solver calls that return a Status and fill a caller's object, so that C++ callers get
// the result by value. Each inner call passes an extra output argument, which selects the Status
// overload instead of recursing into the wrapper.
BvpSolution solve_bvp(const BvpProblem& problem, const BvpOptions& options) {
  return filled<BvpSolution>([&](BvpSolution& out) { return solve_bvp(problem, options, out); });
}

EigSolution eig_bvp(const EigProblem& problem, const EigOptions& options) {
  return filled<EigSolution>([&](EigSolution& out) { return eig_bvp(problem, options, out); });
}

std::vector<double> bvp_eval(const BvpSolution& sol, std::span<const double> points, int order) {
  std::vector<double> out(sol.n * points.size());
  // A solution without regions is evaluated on its mesh directly, otherwise the regions are passed
  // along. The status is checked before out is returned, so a refused evaluation yields no values.
  raise_if_refused(sol.regions.empty()
                       ? bvp_eval(sol.mesh, sol.n, sol.y, points, order, out)
                       : bvp_eval_regions(sol.mesh, sol.regions, sol.n, sol.y, points, order, out));
  return out;
}

PdeSolution pdepe(const PdeProblem& problem, const PdeOptions& options) {
  return filled<PdeSolution>([&](PdeSolution& out) { return pdepe(problem, options, out); });
}

Branch continuation(const BvpProblem& problem, const ContinuationOptions& options) {
  return filled<Branch>([&](Branch& out) { return continuation(problem, options, out); });
}

}  // namespace velm
