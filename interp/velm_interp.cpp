// velm_interp(nodes, points) -> L, numel(points) x numel(nodes)
#include "hostbind/marshal.hpp"
#include "interp/interpolation_matrix.hpp"
#include "nodes/jacobi_nodes.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"nodes", Kind::vector}, {"points", Kind::vector}};
constexpr Signature signature{"velm_interp", inputs, 1};

Storage<0, 5> store;  // areas: nodes, deriv1, deriv2, deriv3, a row

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  auto& [x, d1, d2, d3, row] = store.area;
  const int n = call.read_nodes(1, x);
  const ArrayView points = call.read_array(2);
  // Only d1 is used below; d2 and d3 just receive the other outputs of node_derivatives.
  velm::node_derivatives(n, x.data(), d1.data(), d2.data(), d3.data());
  // L is the output array itself, filled in place. row_major stays false, so entry (k, j) lands at
  // k + j * numel, the host's column order.
  double* L = call.output(1, points.numel, static_cast<std::size_t>(n));
  velm::interpolation_matrix(n, x.data(), d1.data(), points.numel, points.data, L, row.data());
}
