// velm_symmetric(n_interior, geometry, alpha) -> [x, L, g, W]
#include "marshal.hpp"

using namespace velm::host;

// Builds a node set of the free nodes plus one at the right end, so x and W are n x 1, g is 1 x n
// and L is n x n; 4 free nodes give n = 5.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_symmetric", 4, {value("n_interior"), text("geometry")},
                                       {value("alpha")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const int n_interior = call.read_whole_count(1, dense_capacity - 1);
  int n_total = 0;
  call.require(velm::check::node_total(n_interior, velm::Ends::right, n_total));
  // The lambda gives the check the three-argument form used here; the fourth argument, with which
  // the Python module lets none through, is left out.
  const auto geometry = call.read_choice<velm::Geometry>(
      2, [](const char* name, std::string_view text, velm::Geometry& out) {
        return velm::check::geometry(name, text, out);
      });
  const double alpha = call.read_scalar(3, 0.0);
  const std::size_t n = static_cast<std::size_t>(n_total);
  double* g = call.output(3, 1, n);
  double* W = call.output(4, n, 1);
  const velm::SymmetricSpan out{{call.output(1, n, 1), n},
                                velm::MatrixView::column_major(call.output(2, n, n), n, n),
                                {g, g != nullptr ? n : 0},
                                {W, W != nullptr ? n : 0}};
  call.require(
      velm::symmetric(n_interior, geometry, alpha, out, call.scratch(velm::symmetric_scratch(n))));
  call.finish();
}
