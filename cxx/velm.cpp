// The checked, allocating layer of velm for C++ (and for the Python module,
// which binds it). Every value check comes from hostbind/checks.
#include "velm/velm.hpp"

#include "hostbind/checks.hpp"

namespace velm {

namespace {

// Never returns. The exception classes keep their own copies of the strings, so the message
// outlives the caller's local Refusal. r.mnemonic starts out null, so call this only after a check
// has returned false.
[[noreturn]] void refuse(const check::Refusal& r) {
  if (std::string(r.mnemonic) == "noConvergence") throw NoConvergence(r.text);
  throw InvalidArgument(r.mnemonic, r.text);
}

// The ints widen to double exactly for node_counts. The chain stops at the first check that fails,
// so the message names the first bad argument: the counts, then alpha, then beta.
check::NodeCounts counts(int n_interior, bool with_zero, bool with_one, double alpha, double beta) {
  check::Refusal r;
  check::NodeCounts c{};
  if (!check::node_counts(n_interior, with_zero ? 1 : 0, with_one ? 1 : 0, c, r) ||
      !check::exponent("alpha", alpha, r) || !check::exponent("beta", beta, r))
    refuse(r);
  return c;
}

// Room for a node set of n_total values: the routine writes entry 0 of
// deriv1 and deriv2 even for an empty set.
NodeSet checked_node_set(const check::NodeCounts& c, double alpha, double beta) {
  const std::size_t room = c.n_total > 0 ? c.n_total : 1;
  NodeSet s{std::vector<double>(room), std::vector<double>(room), std::vector<double>(room),
            std::vector<double>(room)};
  const NewtonReport report =
      jacobi_nodes(c.n_interior, c.with_zero, c.with_one, alpha, beta, s.deriv1.data(),
                   s.deriv2.data(), s.deriv3.data(), s.nodes.data());
  check::Refusal r;
  // The zeros are judged before anything is handed out: a failed search throws here and no NodeSet
  // leaves the function.
  if (!check::node_set(report, c.n_interior, c.with_zero, s.nodes.data(), alpha, beta, r))
    refuse(r);
  // Drops the spare entry of an empty set: with n_total 0 the room was 1 and the size becomes 0.
  // Otherwise the size stays as it is.
  for (auto* v : {&s.nodes, &s.deriv1, &s.deriv2, &s.deriv3}) v->resize(c.n_total);
  return s;
}

// Also holds the list to 100 values, so the callers can narrow nodes.size() to int.
void check_nodes(std::span<const double> nodes) {
  check::Refusal r;
  if (!check::distinct_nodes("nodes", nodes.data(), nodes.size(), r)) refuse(r);
}

}  // namespace

NodeSet node_set(int n_interior, bool with_zero, bool with_one, double alpha, double beta) {
  return checked_node_set(counts(n_interior, with_zero, with_one, alpha, beta), alpha, beta);
}

Matrices matrices(int n_interior, bool with_zero, bool with_one, double alpha, double beta) {
  const check::NodeCounts c = counts(n_interior, with_zero, with_one, alpha, beta);
  NodeSet s = checked_node_set(c, alpha, beta);
  const std::size_t n = c.n_total;
  // s.nodes is copied, not moved, because collocation_matrices still reads s below.
  Matrices m{s.nodes,
             {n, n, std::vector<double>(n * n)},
             {n, n, std::vector<double>(n * n)},
             std::vector<double>(n)};
  std::vector<double> row(n > 0 ? n : 1);
  collocation_matrices(c.n_interior, c.with_zero, c.with_one, s.deriv1.data(), s.deriv2.data(),
                       s.deriv3.data(), s.nodes.data(), m.A.values.data(), m.B.values.data(),
                       m.w.data(), row.data(), true);
  return m;
}

Matrix interp(std::span<const double> nodes, std::span<const double> points) {
  check_nodes(nodes);
  const int n = static_cast<int>(nodes.size());
  // One entry more than n keeps these arrays non-empty when nodes is empty.
  std::vector<double> d1(n + 1), d2(n + 1), d3(n + 1), row(n + 1);
  node_derivatives(n, nodes.data(), d1.data(), d2.data(), d3.data());
  Matrix L{points.size(), nodes.size(), std::vector<double>(points.size() * nodes.size())};
  // Unlike nodes, points gets no check here and may hold repeated or NaN values.
  interpolation_matrix(n, nodes.data(), d1.data(), points.size(), points.data(), L.values.data(),
                       row.data(), true);
  return L;
}

std::vector<double> quadrature(std::span<const double> nodes, double alpha, double beta) {
  check_nodes(nodes);
  check::Refusal r;
  if (!check::exponent("alpha", alpha, r) || !check::exponent("beta", beta, r)) refuse(r);
  const int n = static_cast<int>(nodes.size());
  // The rule's own arrays are sized by m, those that belong to the user's nodes by n.
  const int m = gauss_points(n);
  std::vector<double> t(m), g(m), s1(m), s2(m);
  const NewtonReport report = gauss_rule(m, alpha, beta, t.data(), g.data(), s1.data(), s2.data());
  // t holds zeros only, with no leading node 0, hence with_zero is 0 and m stands as n_interior.
  if (!check::node_set(report, m, 0, t.data(), alpha, beta, r)) refuse(r);
  std::vector<double> d1(n + 1), d2(n + 1), d3(n + 1), row(n + 1), W(n);
  node_derivatives(n, nodes.data(), d1.data(), d2.data(), d3.data());
  interpolatory_weights(n, nodes.data(), d1.data(), m, t.data(), g.data(), W.data(), row.data());
  return W;
}

}  // namespace velm
