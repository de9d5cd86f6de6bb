// velm_interp(nodes, points, order) -> L, numel(points) x numel(nodes): the
// interpolant's order-th derivative (0 if not given) at the points
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_interp", 1, {vector("nodes"), vector("points")},
                                       {value("order")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  const std::span<const double> points = call.read_array(2);
  const int order = call.read_order(3);
  double* L = call.output(1, points.size(), x.size());
  call.require(
      velm::interp(x, points, order, velm::MatrixView::column_major(L, points.size(), x.size()),
                   call.scratch(velm::interp_scratch(x.size(), static_cast<std::size_t>(order)))));
  call.finish();
}
