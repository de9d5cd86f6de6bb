// velm_quadrature(nodes, alpha, beta, interval) -> W, weights for the integral
// of f(x) ((b - x)/h)^alpha ((x - a)/h)^beta over [a, b] ([0, 1] if not
// given), in the shape of nodes
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"nodes", Kind::vector},
                            {"alpha", Kind::value},
                            {"beta", Kind::value},
                            {"interval", Kind::vector}};
constexpr Signature signature{"velm_quadrature", inputs, 1, 3};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_list(1);
  const velm::Exponents e{call.read_scalar(2), call.read_scalar(3)};
  const velm::Interval iv = call.read_interval(4);
  double* W = call.output(1, call.rows(1), call.cols(1));
  call.require(
      velm::quadrature(x, e, iv, {W, x.size()}, call.scratch(velm::quadrature_scratch(x.size()))));
  call.finish();
}
