// The boundary-value solver (see <velm/bvp.hpp>). Work in progress.
#include <velm/bvp.hpp>

#include "lapack.hpp"

namespace velm {

Status solve_bvp(const BvpProblem&, const BvpOptions&, BvpSolution&) {
  Status s;
  s.code = Errc::bad_function;
  s.argument = "fun";
  s.form = 2;
  return s;
}

Status bvp_eval(const MeshTable&, std::size_t, std::span<const double>, std::span<const double>, int,
                std::span<double>) {
  return {};
}

std::string bvp_message(const BvpSolution& sol, int) { return sol.message; }

// Returns an ok Status when both dimensions match. A mismatch fills general fields with the two
// shapes: expected and limit hold the wanted rows and columns, got and terms[0] the actual ones.
// An array of the right total size but transposed, 3 x 2 for 2 x 3, is refused.
Status bvp_output_shape(const char* name, std::size_t rows, std::size_t cols,
                        std::size_t want_rows, std::size_t want_cols) noexcept {
  Status s;
  if (rows == want_rows && cols == want_cols) return s;
  s.code = Errc::bad_shape;
  s.argument = name;
  s.expected = static_cast<long long>(want_rows);
  s.limit = static_cast<long long>(want_cols);
  s.got = static_cast<long long>(rows);
  s.terms[0] = static_cast<long long>(cols);
  return s;
}

}  // namespace velm
