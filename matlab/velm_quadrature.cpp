// velm_quadrature(nodes, alpha, beta, interval) -> W, weights for the integral
// of f(x) ((b - x)/h)^alpha ((x - a)/h)^beta over [a, b] ([0, 1] if not
// given), in the shape of nodes
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_quadrature", 1, {vector("nodes"), value("alpha"), value("beta")}, {vector("interval")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  const velm::Exponents e{call.read_scalar(2), call.read_scalar(3)};
  const velm::Interval iv = call.read_interval(4);
  double* W = call.output(1, call.rows(1), call.cols(1));
  call.require(
      velm::quadrature(x, e, iv, {W, x.size()}, call.scratch(velm::quadrature_scratch(x.size()))));
  call.finish();
}
