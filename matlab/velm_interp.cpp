// velm_interp(nodes, points) -> L, numel(points) x numel(nodes)
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"nodes", Kind::vector}, {"points", Kind::vector}};
constexpr Signature signature{"velm_interp", inputs, 1};

WorkArea nodes;
double scratch[velm::interp_scratch(work_capacity)];

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_nodes(1, nodes);
  const std::span<const double> points = call.read_array(2);
  double* L = call.output(1, points.size(), x.size());
  call.require(
      velm::interp(x, points, velm::MatrixView::column_major(L, points.size(), x.size()), scratch));
  call.finish();
}
