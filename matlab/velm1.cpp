// velm1(n_interior, with_zero, with_one, alpha, beta) -> [deriv1, deriv2, deriv3, nodes]
#include "marshal.hpp"

using namespace velm::host;

// The core fills the static work arrays, and the outputs are written from them only after require
// has passed its status.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm1", 4,
                                       {scalar("n_interior"), scalar("with_zero"),
                                        scalar("with_one"), scalar("alpha"), scalar("beta")});
  static WorkArea area[4];  // deriv1, deriv2, deriv3, nodes
  Call call(signature, nlhs, plhs, nrhs, prhs);
  // The flags follow n_interior at positions 2 and 3, so alpha is read from 4.
  const velm::check::NodeCounts n = call.read_node_counts(1, work_capacity);
  const double alpha = call.read_scalar(4);
  const double beta = call.read_scalar(5);
  auto& [d1, d2, d3, x] = area;
  // The core takes the nodes first, while area and the outputs keep them last.
  call.require(velm::found_node_set(n.n_interior, n.ends, alpha, beta,
                                    {x.span(), d1.span(), d2.span(), d3.span()}));
  call.write_columns({&d1, &d2, &d3, &x}, n.n_total);
}
