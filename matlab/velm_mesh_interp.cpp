// velm_mesh_interp(M, points, order) -> L, sparse numel(points) x numel(M.x)
#include "marshal.hpp"
#include "mesh_struct.hpp"
#include "sparse.hpp"

using namespace velm::host;

// Rebuilds the mesh table from M, then goes through the points in two steps: one counts the
// nonzeros, the other fills the sparse matrix.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_mesh_interp", 1, {record("M"), vector("points")},
                                       {value("order")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  velm::MeshTable table;
  read_mesh(call, 1, table);
  const std::span<const double> points = call.read_array(2);
  const int order = call.read_order(3);
  std::size_t nonzeros = 0;
  // This must run before L is built, since the count sizes its storage; mesh_interp then writes
  // into that storage through the span.
  call.require(velm::mesh_interp_layout(table, points, nonzeros));
  const HostCsr L(points.size(), table.nodes(), nonzeros);
  call.require(velm::mesh_interp(table, points, order, L.span(),
                                 call.scratch(velm::mesh_interp_scratch(table, order))));
  call.adopt(1, sparse_of(L));
  call.finish();
}
