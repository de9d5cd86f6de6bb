// velm_quadrature(nodes, alpha, beta) -> W, weights for the integral of
// f(x) x^beta (1 - x)^alpha over [0, 1], in the shape of nodes
#include "hostbind/marshal.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/quadrature_weights.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"nodes", Kind::vector}, {"alpha", Kind::value}, {"beta", Kind::value}};
constexpr Signature signature{"velm_quadrature", inputs, 1};

// slots: alpha, beta; areas: nodes, deriv1, two scratch, Gauss points and
// weights, a row, the result
Storage<2, 8> store;
velm::check::Refusal refusal;

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  auto& [x, d1, s1, s2, t, g, row, W] = store.area;
  const int n = call.read_nodes(1, x);
  const double alpha = call.read_exponent(2, store.slot[0]);
  const double beta = call.read_exponent(3, store.slot[1]);
  const int m = velm::gauss_points(n);
  const velm::NewtonReport r =
      velm::gauss_rule(m, alpha, beta, t.data(), g.data(), s1.data(), s2.data());
  if (!velm::check::node_set(r, m, 0, t.data(), alpha, beta, refusal)) call.refuse(refusal);
  velm::node_derivatives(n, x.data(), d1.data(), s1.data(), s2.data());
  velm::interpolatory_weights(n, x.data(), d1.data(), m, t.data(), g.data(), W.data(), row.data());
  double* out = call.output(1, call.rows(1), call.cols(1));
  if (n > 0) copy_real8_to_ptr(W.data(), out, n);
}
