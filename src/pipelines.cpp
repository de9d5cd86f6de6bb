// Every pipeline of velm, composed once: checks first, then the routines,
// over the caller's storage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <velm/core.hpp>

#include "engine.hpp"
#include "storage.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

using detail::map_point;
using detail::room;
using detail::short_storage;

// The engine found no set of n zeros for these exponents.
Status no_rule(long long n, double alpha, double beta) {
  // form tells the no_convergence cases apart: 1 is a zero out of place, 2 is no rule at all.
  Status s;
  s.code = Errc::no_convergence;
  s.form = 2;
  s.alpha = alpha;
  s.beta = beta;
  s.count[0] = n;
  return s;
}

// What jacobi_nodes found is a node set: every search settled and the
// n_interior zeros (after the node 0, if any) are finite, strictly
// increasing and inside (0, 1).
Status valid_zeros(const NewtonReport& report, int n_interior, const double* zeros, double alpha,
                   double beta) {
  // The exponents are recorded at once so that either failure below carries them.
  Status s;
  s.alpha = alpha;
  s.beta = beta;
  if (report.unsettled > 0) {
    s.code = Errc::no_convergence;
    s.count[0] = report.unsettled;
    s.count[1] = n_interior;
    s.count[2] = newton_step_limit;
    return s;
  }
  // Starting from 0 makes the first zero strictly positive by the same test that keeps the others
  // increasing. Zeros 0.2, 0.2 fail at position 1 with value 0.2.
  double previous = 0.0;
  for (int i = 0; i < n_interior; ++i) {
    // Written so that NaN fails as well.
    if (!(zeros[i] > previous && zeros[i] < 1.0)) {
      s.code = Errc::no_convergence;
      s.form = 1;
      s.count[0] = n_interior;
      s.position = i;
      s.value = zeros[i];
      return s;
    }
    previous = zeros[i];
  }
  return s;
}

}  // namespace

// Runs the Newton search of jacobi_nodes and then judges its result. The derivative arrays are
// handed to the search along with the nodes, so after a failure the output may already have been
// written.
Status found_node_set(int n_interior, Ends ends, double alpha, double beta,
                      const NodeSetSpan& out) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t need = static_cast<std::size_t>(n_total);
  if (s.ok()) s = room("nodes", out.nodes.size(), need);
  if (s.ok()) s = room("deriv1", out.deriv1.size(), need);
  if (s.ok()) s = room("deriv2", out.deriv2.size(), need);
  if (s.ok()) s = room("deriv3", out.deriv3.size(), need);
  if (!s.ok() || n_total == 0) return s;
  const int left = left_nodes(ends);
  const NewtonReport report =
      jacobi_nodes(n_interior, left, right_nodes(ends), alpha, beta, out.deriv1.data(),
                   out.deriv2.data(), out.deriv3.data(), out.nodes.data());
  return valid_zeros(report, n_interior, out.nodes.data() + left, alpha, beta);
}

namespace {

// The engine's node set: 0 if asked for, the zeros, 1 if asked for. lambda
// (the zeros' Christoffel numbers) may be null.
Status engine_nodes(int n_interior, Ends ends, const Exponents& e, double* nodes, double* lambda,
                    double* scratch) {
  const int left = left_nodes(ends);
  // The zeros go in after the slot for the left end, but lambda is filled from its own start; a
  // caller that wants the two aligned must shift lambda itself.
  if (!detail::gauss_jacobi(n_interior, e.alpha, e.beta, nodes + left, lambda, nullptr, scratch))
    return no_rule(n_interior, e.alpha, e.beta);
  if (left != 0) nodes[0] = 0.0;
  // With 2 zeros and both ends, nodes[0] is 0, the zeros fill nodes[1] and nodes[2], and nodes[3]
  // is 1.
  if (right_nodes(ends) != 0) nodes[left + n_interior] = 1.0;
  return {};
}


void map_nodes(const Interval& iv, double* x, std::size_t n) {
  // On [0, 1] the nodes are left bit for bit as the engine gave them.
  if (iv.a == 0.0 && iv.b == 1.0) return;
  // jacobi_set_weights recognises mapped nodes by exact comparison, so it must use the same
  // map_point and the same h as here. Changing one alone would send such nodes down quadrature's
  // general path.
  const double h = iv.b - iv.a;
  for (std::size_t j = 0; j < n; ++j) x[j] = map_point(iv, h, x[j]);
}

}  // namespace

// Finds the nodes on [0, 1] for the exponents as given, then derives the three derivative arrays
// from the whole set, end nodes included. An empty set succeeds without touching the output.
Status node_set(int n_interior, Ends ends, const Exponents& e, const NodeSetSpan& out,
                std::span<double> scratch) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  if (s.ok()) s = check::exponents(e);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = room("nodes", out.nodes.size(), n);
  if (s.ok()) s = room("deriv1", out.deriv1.size(), n);
  if (s.ok()) s = room("deriv2", out.deriv2.size(), n);
  if (s.ok()) s = room("deriv3", out.deriv3.size(), n);
  if (s.ok()) s = room("scratch", scratch.size(), node_set_scratch(n));
  if (!s.ok() || n == 0) return s;
  s = engine_nodes(n_interior, ends, e, out.nodes.data(), nullptr, scratch.data());
  if (s.ok())
    node_derivatives(n_total, out.nodes.data(), out.deriv1.data(), out.deriv2.data(),
                     out.deriv3.data());
  return s;
}

// Works for any distinct nodes, not just those of the engine. The capacity check has to stay ahead
// of the casts of n to int.
Status derivative_matrix(std::span<const double> nodes, Derivative order, const MatrixView& M,
                         std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  const std::size_t n = nodes.size();
  // The shape must match exactly; enough room is not sufficient. For 6 nodes a 3 by 12 view is
  // refused although it also has 36 entries.
  if (s.ok() && (M.rows != n || M.cols != n)) s = short_storage("matrix", n * n, M.rows * M.cols);
  if (s.ok()) s = room("scratch", scratch.size(), interp_scratch(n));
  if (!s.ok() || n == 0) return s;
  double* lambda = scratch.data();
  detail::barycentric_weights(static_cast<int>(n), nodes.data(), lambda, lambda + n);
  // An empty view marks the derivative that is not wanted, so one call serves either order.
  const MatrixView none{};
  detail::differentiation_matrices(static_cast<int>(n), nodes.data(), lambda,
                                   order == Derivative::first ? M : none,
                                   order == Derivative::second ? M : none, lambda + n);
  return s;
}

Status matrices(int n_interior, Ends ends, const Exponents& e, const MatricesSpan& out,
                std::span<double> scratch) {
  return matrices(n_interior, ends, e, Interval{}, out, scratch);
}

// The interior nodes are the zeros for the exponents themselves, whichever ends are added; rule()
// instead raises an exponent for each end. The two therefore give different interior nodes for the
// same input once an end is included.
Status matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                const MatricesSpan& out, std::span<double> scratch) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = check::interval("interval", iv);
  if (s.ok()) s = room("scratch", scratch.size(), matrices_scratch(n));
  if (s.ok()) s = room("nodes", out.nodes.size(), n);
  if (s.ok() && !out.w.empty()) s = room("w", out.w.size(), n);
  // A null data pointer means that matrix is not wanted, so its shape is not looked at.
  for (const MatrixView* M : {&out.A, &out.B})
    if (s.ok() && M->data != nullptr && (M->rows != n || M->cols != n))
      s = short_storage("matrix", n * n, M->rows * M->cols);
  if (!s.ok() || n == 0) return s;
  // w: the interior nodes' Christoffel numbers, which sum to 1; the end
  // nodes carry none, and with no interior node w is all zeros.
  const int left = left_nodes(ends);
  // Cleared in full first, since the engine writes only the interior entries.
  double* w = out.w.empty() ? nullptr : out.w.data();
  if (w != nullptr)
    for (std::size_t j = 0; j < n; ++j) w[j] = 0.0;
  // Shifting w by left lines up each number with its node. The interval's length is not applied to
  // them later, so their sum does not depend on the interval.
  s = engine_nodes(n_interior, ends, e, out.nodes.data(), w != nullptr ? w + left : nullptr,
                   scratch.data());
  if (!s.ok()) return s;
  // Mapped before the matrices are formed, so the derivatives come out with respect to the
  // interval's own variable and need no factor of 1/h.
  map_nodes(iv, out.nodes.data(), n);
  if (out.A.data == nullptr && out.B.data == nullptr) return s;
  // The engine has finished with the scratch, so it is used again for the barycentric weights and
  // the work space behind them.
  double* lambda = scratch.data();
  detail::barycentric_weights(n_total, out.nodes.data(), lambda, lambda + n);
  detail::differentiation_matrices(n_total, out.nodes.data(), lambda, out.A, out.B, lambda + n);
  return s;
}

// Row k of L holds the values at points[k] of the Lagrange polynomials of the nodes, so L times
// the nodal values interpolates. The strides of L decide whether it is stored by rows or by
// columns.
Status interp(std::span<const double> nodes, std::span<const double> points, const MatrixView& L,
              std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  const std::size_t n = nodes.size();
  if (s.ok() && (L.rows != points.size() || L.cols != n))
    s = short_storage("L", points.size() * n, L.rows * L.cols);
  if (s.ok()) s = room("scratch", scratch.size(), interp_scratch(n));
  if (!s.ok() || n == 0) return s;
  double* lambda = scratch.data();
  const int nn = static_cast<int>(n);
  const long scale = detail::barycentric_weights(nn, nodes.data(), lambda, lambda + n);
  // The nodes need only be distinct, not sorted, so the ends of their range are searched for.
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t k = 0; k < points.size(); ++k)
    detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, points[k],
                            L.data + static_cast<std::ptrdiff_t>(k) * L.row_stride, L.col_stride,
                            lambda + n);
  return s;
}

namespace {

// Whether the nodes are, bit for bit, a node set of the engine mapped to
// the interval: a first or not, then the zeros for (alpha + right,
// beta + left), then b or not; if so, W gets that rule's own weights on
// [0, 1].
bool jacobi_set_weights(std::span<const double> x, const Exponents& e, const Interval& iv,
                        double* W, double* scratch) {
  const std::size_t n = x.size();
  const int left = x[0] == iv.a ? 1 : 0;
  // The size test keeps a single node from counting as both ends: with n = 1 and x[0] equal to a,
  // left is 1 and right stays 0.
  const int right = n > static_cast<std::size_t>(left) && x[n - 1] == iv.b ? 1 : 0;
  const int m = static_cast<int>(n) - left - right;
  // Each end node adds its factor to the weight, which raises that side's exponent by 1. Nodes
  // with both ends and exponents 0, 0 are compared with the zeros for 1, 1.
  const double alpha = e.alpha + right, beta = e.beta + left;
  double* zeros = scratch;
  double* lambda = zeros + m;
  double* residual = lambda + m;
  // A failure here is not an error: the caller goes on to its general path. W is written only
  // after every node has matched.
  if (!detail::gauss_jacobi(m, alpha, beta, zeros, lambda, residual, residual + m)) return false;
  const double h = iv.b - iv.a;
  // The comparison is exact on purpose, since the rule's weights belong to these very nodes. A
  // node that differs in its last bit is handled as an arbitrary one.
  for (int k = 0; k < m; ++k)
    if (map_point(iv, h, zeros[k]) != x[left + k]) return false;
  detail::rule_weights(m, ends(left != 0, right != 0), alpha, beta, zeros, lambda, residual, W);
  return true;
}

}  // namespace

Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                  std::span<double> scratch) {
  return quadrature(nodes, e, Interval{}, W, scratch);
}

// Tries first to recognise the nodes as one of the engine's own rules, and otherwise integrates
// the Lagrange polynomials numerically. Both paths form weights on [0, 1] and leave through the
// same scaling.
Status quadrature(std::span<const double> nodes, const Exponents& e, const Interval& iv,
                  std::span<double> W, std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  if (s.ok()) s = check::interval("interval", iv);
  if (s.ok()) s = check::in_interval("nodes", nodes, iv);
  if (s.ok()) s = check::exponents(e);
  const std::size_t n = nodes.size();
  if (s.ok()) s = room("W", W.size(), n);
  if (s.ok()) s = room("scratch", scratch.size(), quadrature_scratch(n));
  if (!s.ok() || n == 0) return s;
  const double h = iv.b - iv.a;
  // Applied once, at the end of either path. Only the length enters, so the weight function is
  // taken in the unit variable: on [0, 2] with exponents 0, 0 the weights sum to 2.
  const auto scaled = [&] {
    if (h != 1.0)
      for (std::size_t j = 0; j < n; ++j) W[j] = W[j] * h;
    return s;
  };
  if (jacobi_set_weights(nodes, e, iv, W.data(), scratch.data())) return scaled();

  // Any other nodes: W_j = sum_k g_k l_j(t_k) over a Gauss rule (t, g) for
  // the same weight that integrates every l_j exactly.
  const std::size_t m = quadrature_points(n);
  // The recognition attempt used the same scratch and is over. t and g must survive the loop
  // below; the space after them serves the Gauss search first and is then cut into lambda, row and
  // rest.
  double* t = scratch.data();
  double* g = t + m;
  double* work = g + m;
  if (!detail::gauss_jacobi(static_cast<int>(m), e.alpha, e.beta, t, g, nullptr, work))
    return no_rule(static_cast<long long>(m), e.alpha, e.beta);
  // The numbers g sum to 1, so the integral of the weight function has to be multiplied back in.
  const double total = detail::beta_integral(e.alpha, e.beta);
  double* lambda = work;
  double* row = lambda + n;
  double* rest = row + n;
  const int nn = static_cast<int>(n);
  const long scale = detail::barycentric_weights(nn, nodes.data(), lambda, rest);
  // W is built up by addition in the loop, so it must start at zero.
  for (std::size_t j = 0; j < n; ++j) W[j] = 0.0;
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t k = 0; k < m; ++k) {
    // The Gauss points lie in [0, 1] but the nodes in the caller's interval, so each point is
    // mapped before the polynomials are evaluated.
    detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, map_point(iv, h, t[k]),
                            row, 1, rest);
    const double gk = total * g[k];
    for (std::size_t j = 0; j < n; ++j) W[j] = W[j] + gk * row[j];
  }
  return scaled();
}

// Order 0 is handed to the plain version. For higher orders each point takes one of four routes,
// and the order of the tests below matters.
Status interp(std::span<const double> nodes, std::span<const double> points, int order,
              const MatrixView& L, std::span<double> scratch) {
  int checked = 0;
  if (Status s = check::order("order", order, checked); !s.ok()) return s;
  if (order == 0) return interp(nodes, points, L, scratch);
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  const std::size_t n = nodes.size();
  if (s.ok() && (L.rows != points.size() || L.cols != n))
    s = short_storage("L", points.size() * n, L.rows * L.cols);
  if (s.ok()) s = room("scratch", scratch.size(), interp_scratch(n, order));
  if (!s.ok() || n == 0) return s;
  double* lambda = scratch.data();
  double* l = lambda + n;
  double* work = l + n;
  const int nn = static_cast<int>(n);
  const long scale = detail::barycentric_weights(nn, nodes.data(), lambda, work);
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t k = 0; k < points.size(); ++k) {
    double* row = L.data + static_cast<std::ptrdiff_t>(k) * L.row_stride;
    const double t = points[k];
    const auto put = [&](std::size_t j, double v) {
      row[static_cast<std::ptrdiff_t>(j) * L.col_stride] = v;
    };
    // A point that is not finite yields a row of NaN instead of an error, so the other points are
    // still served. Tested first, so that it holds for high orders too.
    if (!std::isfinite(t)) {
      for (std::size_t j = 0; j < n; ++j) put(j, std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    // The interpolant through n nodes has degree at most n - 1, so its derivatives from order n on
    // vanish: with 3 nodes, order 2 may be nonzero and order 3 is zero.
    if (order >= nn) {
      for (std::size_t j = 0; j < n; ++j) put(j, 0.0);
      continue;
    }
    // Only exact equality counts as being on a node. Such a point gets its row from the node's
    // index; the rest need the polynomial values first.
    const auto hit = std::find(nodes.begin(), nodes.end(), t);
    if (hit != nodes.end()) {
      detail::node_derivative_row(nn, nodes.data(), lambda, static_cast<int>(hit - nodes.begin()),
                                  order, row, L.col_stride, work);
      continue;
    }
    // l must be filled before the next call, which builds the derivative row from these values. It
    // is kept packed, whatever the stride of L.
    detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, t, l, 1, work);
    detail::point_derivative_row(nn, nodes.data(), lambda, l, t, order, row, L.col_stride, work);
  }
  return s;
}

// Computes nodes, weights and matrices in one pass. The weights are formed while the zeros are
// still on [0, 1]; only then are the ends set, the nodes mapped and the matrices built.
Status rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv,
            const RuleSpan& out, std::span<double> scratch) {
  const Ends ends = ends_of(kind);
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = check::interval("interval", iv);
  if (s.ok()) s = room("scratch", scratch.size(), rule_scratch(n));
  if (s.ok()) s = room("nodes", out.nodes.size(), n);
  if (s.ok() && !out.weights.empty()) s = room("weights", out.weights.size(), n);
  for (const MatrixView* M : {&out.D1, &out.D2})
    if (s.ok() && M->data != nullptr && (M->rows != n || M->cols != n))
      s = short_storage("matrix", n * n, M->rows * M->cols);
  if (!s.ok() || n == 0) return s;
  // The free nodes are the zeros for the weight times the factor of each
  // end node; the rule's weights are for the weight itself.
  const int left = left_nodes(ends), right = right_nodes(ends);
  // A Lobatto rule with exponents 0, 0 thus seeks its interior nodes as the zeros for 1, 1; a
  // right Radau rule raises alpha alone.
  const double alpha = e.alpha + right, beta = e.beta + left;
  double* x = out.nodes.data();
  double* lambda = scratch.data();
  double* residual = lambda + n;
  double* work = residual + n;
  if (!detail::gauss_jacobi(n_interior, alpha, beta, x + left, lambda, residual, work))
    return no_rule(n_interior, alpha, beta);
  if (!out.weights.empty()) {
    double* W = out.weights.data();
    // Needs the unmapped zeros, and lambda and residual as the engine left them, so it cannot move
    // below the mapping or the barycentric step.
    detail::rule_weights(n_interior, ends, alpha, beta, x + left, lambda, residual, W);
    const double h = iv.b - iv.a;
    if (h != 1.0)
      for (std::size_t j = 0; j < n; ++j) W[j] = W[j] * h;
  }
  if (left != 0) x[0] = 0.0;
  if (right != 0) x[n - 1] = 1.0;
  map_nodes(iv, x, n);
  if (out.D1.data == nullptr && out.D2.data == nullptr) return s;
  // Overwrites lambda, and its work space at lambda + n covers residual. From here the Gauss data
  // is gone.
  detail::barycentric_weights(n_total, x, lambda, lambda + n);
  detail::differentiation_matrices(n_total, x, lambda, out.D1, out.D2, lambda + n);
  return s;
}

// Row i of Q integrates the interpolant from a to node i. The Gauss rule is shrunk onto that
// stretch for each row, so the cost is n times m evaluations of a barycentric row.
Status integration(std::span<const double> nodes, const Interval& iv, const MatrixView& Q,
                   std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  if (s.ok()) s = check::interval("interval", iv);
  if (s.ok()) s = check::in_interval("nodes", nodes, iv);
  const std::size_t n = nodes.size();
  if (s.ok() && (Q.rows != n || Q.cols != n)) s = short_storage("Q", n * n, Q.rows * Q.cols);
  if (s.ok()) s = room("scratch", scratch.size(), integration_scratch(n));
  if (!s.ok() || n == 0) return s;
  // (Q f)_i = (x_i - a) sum_k g_k p(a + (x_i - a) t_k) over the Gauss-Legendre
  // rule (t, g) of m points on [0, 1], exact for the degree n - 1 of p.
  const std::size_t m = quadrature_points(n);
  // t, g, lambda, row and sum are all in use during the loops, so none may overlap. The work space
  // behind them serves the Gauss search and then the barycentric rows.
  double* t = scratch.data();
  double* g = t + m;
  double* lambda = g + m;
  double* row = lambda + n;
  double* sum = row + n;
  double* work = sum + n;  // 2n, and the Gauss rule's 11 m + 8 before
  // On failure the count reported is m, the points of the inner rule, not the number of nodes.
  if (!detail::gauss_jacobi(static_cast<int>(m), 0.0, 0.0, t, g, nullptr, work))
    return no_rule(static_cast<long long>(m), 0.0, 0.0);
  const int nn = static_cast<int>(n);
  const long scale = detail::barycentric_weights(nn, nodes.data(), lambda, work);
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t i = 0; i < n; ++i) {
    // A node at a gives len = 0: the inner loop is skipped and the row is zero, as an integral
    // over nothing should be.
    const double len = nodes[i] - iv.a;
    for (std::size_t j = 0; j < n; ++j) sum[j] = 0.0;
    for (std::size_t k = 0; k < m && len > 0; ++k) {
      detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, iv.a + len * t[k], row, 1,
                              work);
      for (std::size_t j = 0; j < n; ++j) sum[j] = sum[j] + g[k] * row[j];
    }
    for (std::size_t j = 0; j < n; ++j) Q(i, j) = len * sum[j];
  }
  return s;
}

// Returns the weights divided by the largest magnitude, signs kept. Nodes 0, 0.5, 1 have weights
// in the ratio 2, -4, 2 and give 0.5, -1, 0.5.
Status barycentric(std::span<const double> nodes, std::span<double> w, std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  const std::size_t n = nodes.size();
  if (s.ok()) s = room("w", w.size(), n);
  if (s.ok()) s = room("scratch", scratch.size(), barycentric_scratch(n));
  if (!s.ok() || n == 0) return s;
  // The scale it returns is dropped: the division below removes any common factor, and the
  // barycentric formula does not depend on one.
  detail::barycentric_weights(static_cast<int>(n), nodes.data(), w.data(), scratch.data());
  double largest = 0;
  for (std::size_t j = 0; j < n; ++j) largest = std::fmax(largest, std::fabs(w[j]));
  for (std::size_t j = 0; j < n; ++j) w[j] = w[j] / largest;
  return s;
}

// Works in u = x^2, so that a polynomial in u is an even function of x and the symmetry at the
// centre is built in. The outer end u = 1 is a node; the centre is not.
Status symmetric(int n_interior, Geometry geometry, double alpha, const SymmetricSpan& out,
                 std::span<double> scratch) {
  int n_total = 0;
  Status s = check::node_total(n_interior, Ends::right, n_total);
  const int dimension = static_cast<int>(geometry);
  if (s.ok() && (dimension < 1 || dimension > 3)) {
    s.code = Errc::bad_geometry;
    s.argument = "geometry";
    s.text = "(not a Geometry)";
  }
  // Dimensions 1, 2 and 3 give beta = -1/2, 0 and 1/2 below.
  const double a = dimension;
  // In u = x^2 the volume element x^(a-1) dx is u^((a - 2)/2) du / 2.
  const Exponents e{alpha, (a - 2) / 2};
  if (s.ok()) s = check::exponents(e);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = room("scratch", scratch.size(), symmetric_scratch(n));
  if (s.ok()) s = room("nodes", out.nodes.size(), n);
  if (s.ok() && !out.g.empty()) s = room("g", out.g.size(), n);
  if (s.ok() && !out.W.empty()) s = room("W", out.W.size(), n);
  if (s.ok() && out.L.data != nullptr && (out.L.rows != n || out.L.cols != n))
    s = short_storage("L", n * n, out.L.rows * out.L.cols);
  if (!s.ok()) return s;
  // Five arrays of n come before work; the scratch size passed to quadrature further down
  // subtracts the same 5n and must change with this layout.
  double* u = scratch.data();
  double* christoffel = u + n;
  double* lambda = christoffel + n;
  double* row1 = lambda + n;
  double* row2 = row1 + n;
  double* work = row2 + n;
  s = engine_nodes(n_interior, Ends::right, e, u, christoffel, work);
  if (!s.ok()) return s;
  // u is kept for the weights and matrices below; only the nodes handed out are in x.
  for (std::size_t j = 0; j < n; ++j) out.nodes[j] = std::sqrt(u[j]);

  if (!out.W.empty()) {
    if (alpha == 0.0 && n_interior > 0) {
      // The Gauss rule of u^beta: its Christoffel numbers sum to 1, which
      // is the volume average's total; the surface takes none.
      for (std::size_t j = 0; j + 1 < n; ++j) out.W[j] = christoffel[j];
      out.W[n - 1] = 0.0;
    } else {
      // a/2 times the weights for u^beta on [0, 1] (alpha = 1: the Radau rule).
      s = quadrature({u, n}, {0.0, e.beta}, out.W, {work, scratch.size() - 5 * n});
      if (!s.ok()) return s;
      // The integral of u^beta over [0, 1] is 2/a, so this factor makes the weights average a
      // constant to itself: for a = 3, 2/3 times 3/2 is 1.
      for (std::size_t j = 0; j < n; ++j) out.W[j] = out.W[j] * (a / 2);
    }
  }
  if (out.L.data == nullptr && out.g.empty()) return s;
  // With y(x) = Y(u): dy/dx = 2 x Y', and the Laplacian is 4 u Y'' + 2 a Y'.
  const int nn = n_total;
  detail::barycentric_weights(nn, u, lambda, work);
  for (int i = 0; i < nn; ++i) {
    // With g alone wanted, only the last row matters, so the others are not computed.
    if (out.L.data == nullptr && i + 1 < nn) continue;
    // row1 and row2 receive the first and second derivative rows at node i with respect to u. The
    // Laplacian formed from them has no division by x.
    detail::differentiation_row(nn, u, lambda, i, row1, row2);
    if (out.L.data != nullptr)
      for (int j = 0; j < nn; ++j) out.L(i, j) = 4 * u[i] * row2[j] + 2 * a * row1[j];
    // The last node is x = 1, where 2 x Y' becomes 2 Y'; g is therefore the slope at the surface.
    if (i + 1 == nn && !out.g.empty())
      for (int j = 0; j < nn; ++j) out.g[j] = 2 * row1[j];
  }
  return s;
}

}  // namespace velm
