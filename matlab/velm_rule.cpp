// velm_rule(kind, n_interior, alpha, beta, interval) -> [x, W, A, B]
#include "marshal.hpp"

using namespace velm::host;

// Reads the kind first because it fixes which ends are nodes, and with them the size of all four
// outputs; the core then fills the host's arrays in one call.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_rule", 4, {text("kind"), value("n_interior")},
                                       {value("alpha"), value("beta"), vector("interval")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const auto kind = call.read_choice<velm::RuleKind>(1, velm::check::rule_kind);
  // The end nodes are taken off the limit so that the total, not just the free count, stays within
  // dense_capacity: a kind with two end nodes allows at most dense_capacity - 2 here.
  const int n_interior =
      call.read_whole_count(2, dense_capacity - velm::end_nodes(velm::ends_of(kind)));
  int n_total = 0;
  call.require(velm::check::node_total(n_interior, velm::ends_of(kind), n_total));
  const velm::Exponents e{call.read_scalar(3, 0.0), call.read_scalar(4, 0.0)};
  const velm::Interval iv = call.read_interval(5);
  const std::size_t n = static_cast<std::size_t>(n_total);
  double* W = call.output(2, n, 1);
  const velm::RuleSpan out{{call.output(1, n, 1), n},
                           {W, W != nullptr ? n : 0},
                           velm::MatrixView::column_major(call.output(3, n, n), n, n),
                           velm::MatrixView::column_major(call.output(4, n, n), n, n)};
  call.require(velm::rule(kind, n_interior, e, iv, out, call.scratch(velm::rule_scratch(n))));
  call.finish();
}
