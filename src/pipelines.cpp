// Every pipeline of velm, composed once: checks first, then the routines,
// over the caller's storage.
#include <algorithm>
#include <cstddef>
#include <velm/core.hpp>

#include "engine.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

Status short_storage(const char* name, std::size_t need, std::size_t have) {
  Status s;
  s.code = Errc::bad_storage;
  s.argument = name;
  s.count[0] = static_cast<long long>(need);
  s.count[1] = static_cast<long long>(have);
  return s;
}

Status room(const char* name, std::size_t have, std::size_t need) {
  return have >= need ? Status{} : short_storage(name, need, have);
}

// What jacobi_nodes found is a node set: every search settled and the
// n_interior zeros (after the node 0, if any) are finite, strictly
// increasing and inside (0, 1).
Status valid_zeros(const NewtonReport& report, int n_interior, const double* zeros, double alpha,
                   double beta) {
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
  if (!detail::gauss_jacobi(n_interior, e.alpha, e.beta, nodes + left, lambda, nullptr, scratch)) {
    Status s;
    s.code = Errc::no_convergence;
    s.form = 2;
    s.alpha = e.alpha;
    s.beta = e.beta;
    s.count[0] = n_interior;
    return s;
  }
  if (left != 0) nodes[0] = 0.0;
  if (right_nodes(ends) != 0) nodes[left + n_interior] = 1.0;
  return {};
}

}  // namespace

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

Status derivative_matrix(std::span<const double> nodes, Derivative order, const MatrixView& M,
                         std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  const std::size_t n = nodes.size();
  if (s.ok() && (M.rows != n || M.cols != n)) s = short_storage("matrix", n * n, M.rows * M.cols);
  if (s.ok()) s = room("scratch", scratch.size(), interp_scratch(n));
  if (!s.ok() || n == 0) return s;
  double* lambda = scratch.data();
  detail::barycentric_weights(static_cast<int>(n), nodes.data(), lambda, lambda + n);
  const MatrixView none{};
  detail::differentiation_matrices(static_cast<int>(n), nodes.data(), lambda,
                                   order == Derivative::first ? M : none,
                                   order == Derivative::second ? M : none, lambda + n);
  return s;
}

Status matrices(int n_interior, Ends ends, const Exponents& e, const MatricesSpan& out,
                std::span<double> scratch) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = room("scratch", scratch.size(), matrices_scratch(n));
  if (s.ok()) s = room("nodes", out.nodes.size(), n);
  if (s.ok() && !out.w.empty()) s = room("w", out.w.size(), n);
  for (const MatrixView* M : {&out.A, &out.B})
    if (s.ok() && M->data != nullptr && (M->rows != n || M->cols != n))
      s = short_storage("matrix", n * n, M->rows * M->cols);
  if (!s.ok() || n == 0) return s;
  // w: the interior nodes' Christoffel numbers, which sum to 1; the end
  // nodes carry none, and with no interior node w is all zeros.
  const int left = left_nodes(ends);
  double* w = out.w.empty() ? nullptr : out.w.data();
  if (w != nullptr)
    for (std::size_t j = 0; j < n; ++j) w[j] = 0.0;
  s = engine_nodes(n_interior, ends, e, out.nodes.data(), w != nullptr ? w + left : nullptr,
                   scratch.data());
  if (!s.ok() || (out.A.data == nullptr && out.B.data == nullptr)) return s;
  double* lambda = scratch.data();
  detail::barycentric_weights(n_total, out.nodes.data(), lambda, lambda + n);
  detail::differentiation_matrices(n_total, out.nodes.data(), lambda, out.A, out.B, lambda + n);
  return s;
}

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
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t k = 0; k < points.size(); ++k)
    detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, points[k],
                            L.data + static_cast<std::ptrdiff_t>(k) * L.row_stride, L.col_stride,
                            lambda + n);
  return s;
}

namespace {

// Whether the nodes are, bit for bit, a node set of the engine: 0 first or
// not, then the zeros for (alpha + right, beta + left), then 1 or not; if
// so, W gets that rule's own weights.
bool jacobi_set_weights(std::span<const double> x, const Exponents& e, double* W, double* scratch) {
  const std::size_t n = x.size();
  const int left = x[0] == 0.0 ? 1 : 0;
  const int right = n > static_cast<std::size_t>(left) && x[n - 1] == 1.0 ? 1 : 0;
  const int m = static_cast<int>(n) - left - right;
  const double alpha = e.alpha + right, beta = e.beta + left;
  double* zeros = scratch;
  double* lambda = zeros + m;
  double* residual = lambda + m;
  if (!detail::gauss_jacobi(m, alpha, beta, zeros, lambda, residual, residual + m)) return false;
  for (int k = 0; k < m; ++k)
    if (zeros[k] != x[left + k]) return false;
  detail::rule_weights(m, ends(left != 0, right != 0), alpha, beta, zeros, lambda, residual, W);
  return true;
}

}  // namespace

Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                  std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  if (s.ok()) s = check::in_unit_interval("nodes", nodes);
  if (s.ok()) s = check::exponents(e);
  const std::size_t n = nodes.size();
  if (s.ok()) s = room("W", W.size(), n);
  if (s.ok()) s = room("scratch", scratch.size(), quadrature_scratch(n));
  if (!s.ok() || n == 0) return s;
  if (jacobi_set_weights(nodes, e, W.data(), scratch.data())) return s;

  // Any other nodes: W_j = sum_k g_k l_j(t_k) over a Gauss rule (t, g) for
  // the same weight that integrates every l_j exactly.
  const std::size_t m = quadrature_points(n);
  double* t = scratch.data();
  double* g = t + m;
  double* work = g + m;
  if (!detail::gauss_jacobi(static_cast<int>(m), e.alpha, e.beta, t, g, nullptr, work)) {
    s.code = Errc::no_convergence;
    s.form = 2;
    s.alpha = e.alpha;
    s.beta = e.beta;
    s.count[0] = static_cast<long long>(m);
    return s;
  }
  const double total = detail::beta_integral(e.alpha, e.beta);
  double* lambda = work;
  double* row = lambda + n;
  double* rest = row + n;
  const int nn = static_cast<int>(n);
  const long scale = detail::barycentric_weights(nn, nodes.data(), lambda, rest);
  for (std::size_t j = 0; j < n; ++j) W[j] = 0.0;
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  for (std::size_t k = 0; k < m; ++k) {
    detail::barycentric_row(nn, nodes.data(), lambda, scale, *lo, *hi, t[k], row, 1, rest);
    const double gk = total * g[k];
    for (std::size_t j = 0; j < n; ++j) W[j] = W[j] + gk * row[j];
  }
  return s;
}

}  // namespace velm
