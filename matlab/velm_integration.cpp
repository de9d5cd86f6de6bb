// velm_integration(nodes, interval) -> Q, numel(nodes) x numel(nodes)
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_integration", 1, {vector("nodes")},
                                       {vector("interval")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  // The interval may be left out; no test is made here, so read_interval has to settle that case.
  const velm::Interval iv = call.read_interval(2);
  const std::size_t n = x.size();
  double* Q = call.output(1, n, n);
  // The host stores matrices by column, so the view lets the core fill Q in place; 3 nodes give 9
  // values.
  call.require(velm::integration(x, iv, velm::MatrixView::column_major(Q, n, n),
                                 call.scratch(velm::integration_scratch(n))));
  call.finish();
}
