// velm_barycentric(nodes) -> w, in the shape of nodes, the largest magnitude 1
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_barycentric", 1, {vector("nodes")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  double* w = call.output(1, call.rows(1), call.cols(1));
  // The core writes straight into the output array, one weight per node, so a 1 x 5 list of nodes
  // gives 1 x 5 weights without a copy.
  call.require(
      velm::barycentric(x, {w, x.size()}, call.scratch(velm::barycentric_scratch(x.size()))));
  call.finish();
}
