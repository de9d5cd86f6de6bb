// velm_matrices(n_interior, with_zero, with_one, alpha, beta, interval) -> [nodes, A, B, w]
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"n_interior", Kind::value}, {"with_zero", Kind::value},
                            {"with_one", Kind::value},   {"alpha", Kind::value},
                            {"beta", Kind::value},       {"interval", Kind::vector}};
constexpr Signature signature{"velm_matrices", inputs, 4, 5};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const velm::check::NodeCounts n = call.read_node_counts(1, velm::no_limit);
  const velm::Exponents e{call.read_scalar(4), call.read_scalar(5)};
  const velm::Interval iv = call.read_interval(6);
  const std::size_t nt = static_cast<std::size_t>(n.n_total);
  double* w = call.output(4, nt, 1);
  const velm::MatricesSpan out{{call.output(1, nt, 1), nt},
                               velm::MatrixView::column_major(call.output(2, nt, nt), nt, nt),
                               velm::MatrixView::column_major(call.output(3, nt, nt), nt, nt),
                               {w, w != nullptr ? nt : 0}};
  call.require(
      velm::matrices(n.n_interior, n.ends, e, iv, out, call.scratch(velm::matrices_scratch(nt))));
  call.finish();
}
