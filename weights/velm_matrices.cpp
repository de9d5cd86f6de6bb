// velm_matrices(n_interior, with_zero, with_one, alpha, beta) -> [nodes, A, B, w]
#include "hostbind/marshal.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_matrices.hpp"

namespace {

using namespace velm::host;

// The order here matches the argument numbers used by the read calls below, which count from 1.
constexpr Input inputs[] = {{"n_interior", Kind::value},
                            {"with_zero", Kind::value},
                            {"with_one", Kind::value},
                            {"alpha", Kind::value},
                            {"beta", Kind::value}};
constexpr Signature signature{"velm_matrices", inputs, 4};

// At file scope, so the buffers outlive a single call; each call refills them before use.
Storage<5, 5> store;  // slots: the five inputs; areas: deriv1, deriv2, deriv3, nodes, a row
velm::check::Refusal refusal;

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const NodeCounts n = call.read_node_counts(1, store.slot);
  // Arguments count from 1 but slots from 0, so argument 4 pairs with slot[3].
  const double alpha = call.read_exponent(4, store.slot[3]);
  const double beta = call.read_exponent(5, store.slot[4]);
  auto& [d1, d2, d3, x, row] = store.area;
  // Fills all four arrays that the matrices are built from, so it must run first.
  const velm::NewtonReport r = velm::jacobi_nodes(n.n_interior, n.with_zero, n.with_one, alpha,
                                                  beta, d1.data(), d2.data(), d3.data(), x.data());
  // The node set is checked before any output is requested.
  if (!velm::check::node_set(r, n.n_interior, n.with_zero, x.data(), alpha, beta, refusal))
    call.refuse(refusal);
  const std::size_t nt = static_cast<std::size_t>(n.n_total);
  double* nodes = call.output(1, nt, 1);
  double* A = call.output(2, nt, nt);
  double* B = call.output(3, nt, nt);
  double* w = call.output(4, nt, 1);
  if (n.n_total > 0) copy_real8_to_ptr(x.data(), nodes, n.n_total);
  // Leaving row_major at its default gives column order, the layout of mxArray data, so A and B
  // are filled in place without a transpose.
  velm::collocation_matrices(n.n_interior, n.with_zero, n.with_one, d1.data(), d2.data(), d3.data(),
                             x.data(), A, B, w, row.data());
}
