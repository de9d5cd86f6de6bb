// velm_integration(nodes, interval) -> Q, numel(nodes) x numel(nodes)
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"nodes", Kind::vector}, {"interval", Kind::vector}};
constexpr Signature signature{"velm_integration", inputs, 1, 1};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  const velm::Interval iv = call.read_interval(2);
  const std::size_t n = x.size();
  double* Q = call.output(1, n, n);
  call.require(velm::integration(x, iv, velm::MatrixView::column_major(Q, n, n),
                                 call.scratch(velm::integration_scratch(n))));
  call.finish();
}
