// velm_matrices(n_interior, with_zero, with_one, alpha, beta, interval) -> [nodes, A, B, w]
#include "marshal.hpp"

using namespace velm::host;

// Sizes the outputs from the checked node total and lets the core write straight into the host's
// arrays. With 3 interior nodes and both ends, nt is 5, so A and B are 5 x 5.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_matrices", 4,
      {value("n_interior"), value("with_zero"), value("with_one"), value("alpha"), value("beta")},
      {vector("interval")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const velm::check::NodeCounts n = call.read_node_counts(1, dense_capacity);
  const velm::Exponents e{call.read_scalar(4), call.read_scalar(5)};
  const velm::Interval iv = call.read_interval(6);
  const std::size_t nt = static_cast<std::size_t>(n.n_total);
  // This pointer can be null, and the span below then gets length 0 rather than claiming nt values
  // at no address.
  double* w = call.output(4, nt, 1);
  const velm::MatricesSpan out{{call.output(1, nt, 1), nt},
                               velm::MatrixView::column_major(call.output(2, nt, nt), nt, nt),
                               velm::MatrixView::column_major(call.output(3, nt, nt), nt, nt),
                               {w, w != nullptr ? nt : 0}};
  call.require(
      velm::matrices(n.n_interior, n.ends, e, iv, out, call.scratch(velm::matrices_scratch(nt))));
  call.finish();
}
