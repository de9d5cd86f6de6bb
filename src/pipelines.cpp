// Every pipeline of velm, composed once: checks first, then the routines,
// over the caller's storage.
#include <cstddef>
#include <velm/core.hpp>

#include "assembly.hpp"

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

Status node_set(int n_interior, Ends ends, const Exponents& e, const NodeSetSpan& out) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  if (s.ok()) s = check::exponents(e);
  if (!s.ok()) return s;
  return found_node_set(n_interior, ends, e.alpha, e.beta, out);
}

Status derivative_matrix(int n_interior, Ends ends, const NodeSetSpan& set, Derivative order,
                         const MatrixView& M, std::span<double> row) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok() && (M.rows != n || M.cols != n)) s = short_storage("matrix", n * n, M.rows * M.cols);
  if (s.ok()) s = room("row", row.size(), M.col_stride == 1 ? 0 : n);
  for (const auto& v : {set.nodes, set.deriv1, set.deriv2, set.deriv3})
    if (s.ok()) s = room("node set", v.size(), n);
  if (!s.ok() || n == 0) return s;
  detail::derivative_rows(n_interior, left_nodes(ends), right_nodes(ends), static_cast<int>(order),
                          set.deriv1.data(), set.deriv2.data(), set.deriv3.data(), set.nodes.data(),
                          M, row.data());
  return s;
}

Status matrices(int n_interior, Ends ends, const Exponents& e, const MatricesSpan& out,
                std::span<double> scratch) {
  int n_total = 0;
  Status s = check::node_total(n_interior, ends, n_total);
  const std::size_t n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = room("scratch", scratch.size(), matrices_scratch(n));
  if (s.ok() && !out.w.empty()) s = room("w", out.w.size(), n);
  if (!s.ok()) return s;
  const std::size_t r = node_room(n);
  const NodeSetSpan set{out.nodes, scratch.subspan(0, r), scratch.subspan(r, r),
                        scratch.subspan(2 * r, r)};
  const std::span<double> row = scratch.subspan(3 * r, r);
  s = node_set(n_interior, ends, e, set);
  for (const MatrixView* M : {&out.A, &out.B})
    if (s.ok() && M->data != nullptr)
      s = derivative_matrix(n_interior, ends, set,
                            M == &out.A ? Derivative::first : Derivative::second, *M, row);
  if (s.ok() && !out.w.empty() && n > 0)
    collocation_weights(n_interior, left_nodes(ends), right_nodes(ends), 1, 3, set.deriv1.data(),
                        set.deriv2.data(), set.deriv3.data(), set.nodes.data(), out.w.data());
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
  const std::size_t r = node_room(n);
  double* d1 = scratch.data();
  node_derivatives(static_cast<int>(n), nodes.data(), d1, d1 + r, d1 + 2 * r);
  detail::interpolation_matrix(static_cast<int>(n), nodes.data(), d1, points.data(), L, d1 + 3 * r);
  return s;
}

Status quadrature(std::span<const double> nodes, const Exponents& e, std::span<double> W,
                  std::span<double> scratch) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::capacity("nodes", nodes.size(), no_limit);
  if (s.ok()) s = check::exponents(e);
  const std::size_t n = nodes.size();
  if (s.ok()) s = room("W", W.size(), n);
  if (s.ok()) s = room("scratch", scratch.size(), quadrature_scratch(n));
  if (!s.ok()) return s;
  const std::size_t m = quadrature_points(n), r = node_room(n);
  double* t = scratch.data();
  double* g = t + m;
  double* s1 = g + m;
  double* s2 = s1 + m;
  double* d1 = s2 + m;
  const NewtonReport report =
      detail::gauss_rule(static_cast<int>(m), e.alpha, e.beta, t, g, s1, s2);
  s = valid_zeros(report, static_cast<int>(m), t, e.alpha, e.beta);
  if (!s.ok() || n == 0) return s;
  node_derivatives(static_cast<int>(n), nodes.data(), d1, d1 + r, d1 + 2 * r);
  detail::interpolatory_weights(static_cast<int>(n), nodes.data(), d1, static_cast<int>(m), t, g,
                                W.data(), d1 + 3 * r);
  return s;
}

}  // namespace velm
