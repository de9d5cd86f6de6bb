// Time-dependent problems on Lobatto elements, integrated by SUNDIALS IDA.
#include <velm/pdepe.hpp>

namespace velm {

Status pdepe(const PdeProblem&, const PdeOptions&, PdeSolution& out) {
  out = PdeSolution{};
  Status s;
  s.code = Errc::bad_function;
  s.argument = "pde";
  return s;
}

Status pde_eval(const PdeSolution&, std::size_t, std::span<const double>, std::span<double>,
                std::span<double>) {
  Status s;
  s.code = Errc::bad_shape;
  s.argument = "sol";
  return s;
}

std::string pde_message(const PdeSolution& sol, int) { return sol.message; }

}  // namespace velm
