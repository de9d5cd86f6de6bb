// velm1(n_interior, with_zero, with_one, alpha, beta) -> [deriv1, deriv2, deriv3, nodes]
#include "hostbind/marshal.hpp"
#include "nodes/jacobi_nodes.hpp"

namespace {

using namespace velm::host;

// Computes a node set and the derivatives of its node polynomial in storage that outlives the
// call, and copies them out only after the node set has been checked.
constexpr Input inputs[] = {{"n_interior", Kind::scalar},
                            {"with_zero", Kind::scalar},
                            {"with_one", Kind::scalar},
                            {"alpha", Kind::scalar},
                            {"beta", Kind::scalar}};
constexpr Signature signature{"velm1", inputs, 4};

Storage<5, 4> store;  // slots: the five inputs; areas: deriv1, deriv2, deriv3, nodes
velm::check::Refusal refusal;

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const NodeCounts n = call.read_node_counts(1, store.slot);
  const double alpha = call.read_scalar(4, store.slot[3]);
  const double beta = call.read_scalar(5, store.slot[4]);
  auto& [d1, d2, d3, x] = store.area;
  // During the search d1 and d2 hold the recurrence coefficients, so they are derivatives only
  // once this returns.
  const velm::NewtonReport r = velm::jacobi_nodes(n.n_interior, n.with_zero, n.with_one, alpha,
                                                  beta, d1.data(), d2.data(), d3.data(), x.data());
  // A zero that hits the step limit is stored as NaN and counted in r, so this check must come
  // before the outputs are written.
  if (!velm::check::node_set(r, n.n_interior, n.with_zero, x.data(), alpha, beta, refusal))
    call.refuse(refusal);
  call.write_columns({&d1, &d2, &d3, &x}, n.n_total);
}
