// velm3(dim, n_interior, with_zero, with_one, node_index, weight_kind,
//       deriv1, deriv2, deriv3, nodes) -> weights
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm3", 1,
      {scalar("dim"), scalar("n_interior"), scalar("with_zero"), scalar("with_one"),
       scalar("node_index"), scalar("weight_kind"), vector("deriv1"), vector("deriv2"),
       vector("deriv3"), vector("nodes")});
  static WorkArea area[5];  // deriv1, deriv2, deriv3, nodes, weights
  Call call(signature, nlhs, plhs, nrhs, prhs);
  call.read_scalar(1);  // dim: read and ignored
  const velm::check::NodeCounts n = call.read_node_counts(2, work_capacity);
  const double index = call.read_scalar(5);
  const int kind = call.read_weight_kind(6);
  auto& [d1, d2, d3, x, w] = area;
  for (int k = 7; k <= 10; ++k) call.read_vector(k, n.n_total, area[k - 7]);
  // Quadrature weights and empty node sets use no node index: any value will do.
  const bool indexed = kind != 3 && n.n_total > 0;
  const int node_index = indexed ? call.node_index(5, index, n.n_total) : 0;
  velm::collocation_weights(n.n_interior, velm::left_nodes(n.ends), velm::right_nodes(n.ends),
                            node_index, kind, d1.data(), d2.data(), d3.data(), x.data(), w.data());
  call.write_columns({&w}, n.n_total);
}
