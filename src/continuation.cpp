// Pseudo-arclength continuation (see <velm/continuation.hpp>). In progress.
#include <velm/continuation.hpp>

namespace velm {

Status continuation(const BvpProblem&, const ContinuationOptions&, Branch& out) {
  out = Branch{};
  out.outcome = Outcome::no_convergence;
  out.message = "not yet";
  return {};
}

}  // namespace velm
