// Every pipeline of velm on one interval, composed once: checks first, then
// the routines, over the caller's storage. Operators are formed on [0, 1]
// and scaled to the interval.
#include "pipelines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <velm/check.hpp>
#include <velm/core.hpp>

#include "../engine/dd.hpp"
#include "../engine/engine.hpp"
#include "storage.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

using detail::carve;
using detail::map_point;
using detail::measure;
using detail::Workspace;

namespace detail {

Status no_rule(long long n, double alpha, double beta) {
  Status s;
  s.code = Errc::no_convergence;
  s.form = 2;
  s.alpha = alpha;
  s.beta = beta;
  s.expected = n;
  return s;
}

Status unit_set(int n_interior, Ends ends, const Exponents& e, double* x, double* christoffel,
                double* residual, double* work, double* exponent) {
  const int left = left_nodes(ends);
  if (!gauss_jacobi(n_interior, e.alpha, e.beta, x + left, christoffel, residual, work, exponent))
    return no_rule(n_interior, e.alpha, e.beta);
  if (left != 0) x[0] = 0.0;
  if (right_nodes(ends) != 0) x[left + n_interior] = 1.0;
  return {};
}

void unit_operators(int n, const double* x, const MatrixView& D1, const MatrixView& D2,
                    const OperatorWork& w) {
  if (D1.data == nullptr && D2.data == nullptr) return;
  barycentric_weights(n, x, w.lambda, w.work, w.split);
  differentiation_matrices(n, x, w.split, D1, D2, w.work);
}

void to_interval(const Interval& iv, std::size_t n, double* x, const MatrixView& D1,
                 const MatrixView& D2, std::span<double> W) {
  if (iv.a == 0.0 && iv.b == 1.0) return;
  const double h = iv.b - iv.a;
  if (h != 1.0) {
    const double inverse = 1 / h;
    for (double& w : W) w = w * h;
    for (int order = 1; order <= 2; ++order) {
      const MatrixView& D = order == 1 ? D1 : D2;
      if (D.data != nullptr)
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t j = 0; j < n; ++j) D(i, j) = scaled(D(i, j), inverse, order);
    }
  }
  for (std::size_t j = 0; j < n; ++j) x[j] = map_point(iv, h, x[j]);
}

}  // namespace detail

namespace {

using detail::no_rule;
using detail::OperatorWork;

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
    s.got = report.unsettled;
    s.expected = n_interior;
    s.limit = newton_step_limit;
    return s;
  }
  double previous = 0.0;
  for (int i = 0; i < n_interior; ++i) {
    // Written so that NaN fails as well.
    if (!(zeros[i] > previous && zeros[i] < 1.0)) {
      s.code = Errc::no_convergence;
      s.form = 1;
      s.expected = n_interior;
      s.position = i;
      s.value = zeros[i];
      return s;
    }
    previous = zeros[i];
  }
  return s;
}

// The four columns of a node set, each of n values.
Status node_set_room(const NodeSetSpan& out, std::size_t n) {
  Status s = check::room("nodes", out.nodes.size(), n);
  if (s.ok()) s = check::room("deriv1", out.deriv1.size(), n);
  if (s.ok()) s = check::room("deriv2", out.deriv2.size(), n);
  if (s.ok()) s = check::room("deriv3", out.deriv3.size(), n);
  return s;
}

// An optional output of n values: empty, or room for n.
Status optional_room(const char* name, std::span<double> v, std::size_t n) {
  return v.empty() ? Status{} : check::room(name, v.size(), n);
}

// P', P'' and P''' of P(x) = prod (x - x_j) at each node, by the row
// routines' recurrence (d3 = y d3 + 3 d2, d2 = y d2 + 2 d1, d1 = y d1) in
// extended precision: each product's rounding, n units in double, stays a
// small part of the last place, and the range of the exponent takes any
// node count (a value beyond the double range comes out infinite).
void extended_node_derivatives(std::size_t n, const double* x, double* d1, double* d2, double* d3) {
  for (std::size_t i = 0; i < n; ++i) {
    long double p1 = 1, p2 = 0, p3 = 0;
    const long double xi = x[i];
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const long double y = xi - x[j];
      p3 = y * p3 + 3 * p2;
      p2 = y * p2 + 2 * p1;
      p1 = y * p1;
    }
    d1[i] = static_cast<double>(p1);
    d2[i] = static_cast<double>(p2);
    d3[i] = static_cast<double>(p3);
  }
}

struct GaussWork {
  double* work;
  static GaussWork carve(Workspace& w, int m) {
    return {w.take(detail::gauss_jacobi_scratch(static_cast<std::size_t>(m)))};
  }
};

// A rule's zeros with their Christoffel numbers and residuals, and the
// operators on its nodes.
struct RuleWork {
  double *christoffel, *exponent, *residual;
  GaussWork gauss;
  OperatorWork ops;
  static RuleWork carve(Workspace& w, std::size_t n, int m) {
    return {w.take(n), w.take(n), w.take(n), GaussWork::carve(w, m), OperatorWork::carve(w, n)};
  }
};

// The node total of a set, and its exponents and interval checked.
Status set_checks(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                  std::size_t& n) {
  int n_total = 0;
  Status s = check::ends_value("ends", ends);
  if (s.ok()) s = check::node_total(n_interior, ends, n_total);
  n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = check::interval("interval", iv);
  return s;
}

// What matrices() and rule() write, with their names: nodes, optional
// weights and two optional n x n derivative matrices.
struct SetOutputs {
  std::span<double> nodes;
  const char* weights_name;
  std::span<double> weights;
  const char *first_name, *second_name;
  const MatrixView &first, &second;
};

// The checks of a set and of its outputs, and the scratch carved.
Status set_and_outputs(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                       const SetOutputs& out, std::span<double> scratch, std::size_t& n,
                       RuleWork& w) {
  Status s = set_checks(n_interior, ends, e, iv, n);
  if (s.ok()) s = check::room("nodes", out.nodes.size(), n);
  if (s.ok()) s = optional_room(out.weights_name, out.weights, n);
  if (s.ok()) s = check::shape(out.first_name, out.first, n, n);
  if (s.ok()) s = check::shape(out.second_name, out.second, n, n);
  if (s.ok()) s = carve(scratch, w, n, n_interior);
  return s;
}

}  // namespace

Status found_node_set(int n_interior, Ends ends, double alpha, double beta,
                      const NodeSetSpan& out) noexcept {
  int n_total = 0;
  Status s = check::ends_value("ends", ends);
  if (s.ok()) s = check::node_total(n_interior, ends, n_total);
  if (s.ok()) s = node_set_room(out, static_cast<std::size_t>(n_total));
  if (!s.ok() || n_total == 0) return s;
  const int left = left_nodes(ends);
  const NewtonReport report =
      jacobi_nodes(n_interior, left, right_nodes(ends), alpha, beta, out.deriv1.data(),
                   out.deriv2.data(), out.deriv3.data(), out.nodes.data());
  return valid_zeros(report, n_interior, out.nodes.data() + left, alpha, beta);
}

std::size_t node_set_scratch(std::size_t n_total) noexcept {
  return measure<GaussWork>(static_cast<int>(n_total));
}

Status node_set(int n_interior, Ends ends, const Exponents& e, const NodeSetSpan& out,
                std::span<double> scratch) noexcept {
  std::size_t n = 0;
  GaussWork w{};
  Status s = set_checks(n_interior, ends, e, Interval{}, n);
  if (s.ok()) s = node_set_room(out, n);
  if (s.ok()) s = carve(scratch, w, n_interior);
  if (!s.ok() || n == 0) return s;
  s = detail::unit_set(n_interior, ends, e, out.nodes.data(), nullptr, nullptr, w.work);
  if (s.ok())
    extended_node_derivatives(n, out.nodes.data(), out.deriv1.data(), out.deriv2.data(),
                              out.deriv3.data());
  return s;
}

std::size_t matrices_scratch(std::size_t n_total) noexcept { return rule_scratch(n_total); }

Status matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv,
                const MatricesSpan& out, std::span<double> scratch) noexcept {
  std::size_t n = 0;
  RuleWork w{};
  Status s = set_and_outputs(n_interior, ends, e, iv,
                             {out.nodes, "w", out.w, "A", "B", out.A, out.B}, scratch, n, w);
  if (!s.ok() || n == 0) return s;
  // w: the interior nodes' Christoffel numbers, which sum to 1; the end
  // nodes carry none, and with no interior node w is all zeros.
  double* wts = out.w.empty() ? nullptr : out.w.data();
  if (wts != nullptr)
    for (std::size_t j = 0; j < n; ++j) wts[j] = 0.0;
  double* x = out.nodes.data();
  s = detail::unit_set(n_interior, ends, e, x, wts != nullptr ? wts + left_nodes(ends) : nullptr,
                       nullptr, w.gauss.work);
  if (s.ok()) s = check::mapped_nodes("interval", iv, {x, n});
  if (!s.ok()) return s;
  detail::unit_operators(static_cast<int>(n), x, out.A, out.B, w.ops);
  detail::to_interval(iv, n, x, out.A, out.B, {});
  return s;
}

std::size_t rule_scratch(std::size_t n_total) noexcept {
  return measure<RuleWork>(n_total, static_cast<int>(n_total));
}

Status rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv,
            const RuleSpan& out, std::span<double> scratch) noexcept {
  if (Status s = check::rule_kind_value("kind", kind); !s.ok()) return s;
  const Ends ends = ends_of(kind);
  std::size_t n = 0;
  RuleWork w{};
  Status s = set_and_outputs(n_interior, ends, e, iv,
                             {out.nodes, "weights", out.weights, "D1", "D2", out.D1, out.D2},
                             scratch, n, w);
  if (!s.ok() || n == 0) return s;
  // The free nodes are the zeros for the weight times the factor of each
  // end node; the rule's weights are for the weight itself.
  const int left = left_nodes(ends);
  const Exponents set{e.alpha + right_nodes(ends), e.beta + left};
  double* x = out.nodes.data();
  s = detail::unit_set(n_interior, ends, set, x, w.christoffel, w.residual, w.gauss.work,
                       w.exponent);
  if (s.ok()) s = check::mapped_nodes("interval", iv, {x, n});
  if (!s.ok()) return s;
  // The weights on the interval itself: h joins them before their rounding.
  if (!out.weights.empty())
    detail::rule_weights(n_interior, ends, set.alpha, set.beta, x + left, w.christoffel, w.exponent,
                         w.residual, iv.b - iv.a, out.weights.data());
  detail::unit_operators(static_cast<int>(n), x, out.D1, out.D2, w.ops);
  detail::to_interval(iv, n, x, out.D1, out.D2, {});
  return s;
}

namespace {

// Barycentric weights of n nodes, an interpolation row and the work of a
// derivative row of the order.
struct InterpWork {
  double *lambda, *split, *work;
  static InterpWork carve(Workspace& w, std::size_t n, std::size_t order) {
    const std::size_t k = std::min(order, n > 0 ? n - 1 : 0);
    const std::size_t rows = order == 0 ? 2 * n : detail::point_row_work(n, k);
    return {w.take(n), w.take(order == 0 ? 0 : 3 * n), w.take(std::max(2 * n, rows))};
  }
};

}  // namespace

std::size_t interp_scratch(std::size_t n, std::size_t order) noexcept {
  return measure<InterpWork>(n, order);
}

Status interp(std::span<const double> nodes, std::span<const double> points, int order,
              const MatrixView& L, std::span<double> scratch) noexcept {
  int checked = 0;
  Status s = check::order("order", order, checked);
  const std::size_t n = nodes.size();
  InterpWork w{};
  if (s.ok()) s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::shape("L", L, points.size(), n);
  if (s.ok()) s = carve(scratch, w, n, static_cast<std::size_t>(order));
  if (!s.ok() || n == 0) return s;
  const int nn = static_cast<int>(n);
  const detail::Barycentric b =
      detail::barycentric_of(nn, nodes.data(), w.lambda, w.work, order == 0 ? nullptr : w.split);
  for (std::size_t k = 0; k < points.size(); ++k) {
    double* row = L.row(k);
    const double t = points[k];
    const auto put = [&](std::size_t j, double v) {
      row[static_cast<std::ptrdiff_t>(j) * L.col_stride] = v;
    };
    if (order == 0) {
      b.row(t, row, L.col_stride, w.work);
      continue;
    }
    if (!std::isfinite(t)) {
      for (std::size_t j = 0; j < n; ++j) put(j, std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    if (order >= nn) {
      for (std::size_t j = 0; j < n; ++j) put(j, 0.0);
      continue;
    }
    const auto hit = std::find(nodes.begin(), nodes.end(), t);
    if (hit != nodes.end()) {
      detail::node_derivative_row(nn, nodes.data(), w.split, static_cast<int>(hit - nodes.begin()),
                                  order, row, L.col_stride, w.work);
      continue;
    }
    detail::point_derivative_row(nn, nodes.data(), w.split, t, order, row, L.col_stride, w.work);
  }
  return s;
}

namespace {

// Nodes on an interval mapped to [0, 1], where the operators are formed:
// (x - a)/h, which must stay distinct.
Status to_unit(std::span<const double> nodes, const Interval& iv, double* u) {
  const double h = iv.b - iv.a;
  for (std::size_t j = 0; j < nodes.size(); ++j)
    u[j] = iv.a == 0.0 && h == 1.0 ? nodes[j] : std::clamp((nodes[j] - iv.a) / h, 0.0, 1.0);
  return check::distinct_nodes("nodes", {u, nodes.size()});
}

// The checks of a node list on an interval.
Status nodes_on(std::span<const double> nodes, const Interval& iv) {
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::interval("interval", iv);
  if (s.ok()) s = check::in_interval("nodes", nodes, iv);
  return s;
}

// A Gauss rule of m points on [0, 1] and the rows of n nodes at them.
struct GaussRowsWork {
  double *u, *t, *g, *lambda, *row, *sum;
  GaussWork gauss;
  double* work;
  static GaussRowsWork carve(Workspace& w, std::size_t n) {
    const std::size_t m = quadrature_points(n);
    return {w.take(n),
            w.take(m),
            w.take(m),
            w.take(n),
            w.take(n),
            w.take(n),
            GaussWork::carve(w, static_cast<int>(m)),
            w.take(2 * n)};
  }
};

// With the Gauss points' residuals and the first-derivative rows that take
// the points' rounding out of the weights.
struct CorrectionWork {
  double *residual, *split, *slope, *work;
  static CorrectionWork carve(Workspace& w, std::size_t n) {
    const std::size_t m = quadrature_points(n);
    return {w.take(m), w.take(3 * n), w.take(n),
            w.take(std::max(2 * n, detail::point_row_work(n, n > 1 ? 1 : 0)))};
  }
};

}  // namespace

std::size_t integration_scratch(std::size_t n) noexcept { return measure<GaussRowsWork>(n); }

Status integration(std::span<const double> nodes, const Interval& iv, const MatrixView& Q,
                   std::span<double> scratch) noexcept {
  const std::size_t n = nodes.size();
  GaussRowsWork w{};
  Status s = nodes_on(nodes, iv);
  if (s.ok()) s = check::shape("Q", Q, n, n);
  if (s.ok()) s = carve(scratch, w, n);
  if (s.ok() && n > 0) s = to_unit(nodes, iv, w.u);
  if (!s.ok() || n == 0) return s;
  // (Q f)_i = h u_i sum_k g_k p(u_i t_k) over the Gauss-Legendre rule (t, g)
  // of m points on [0, 1], exact for the degree n - 1 of p.
  const std::size_t m = quadrature_points(n);
  if (!detail::gauss_jacobi(static_cast<int>(m), 0.0, 0.0, w.t, w.g, nullptr, w.gauss.work))
    return no_rule(static_cast<long long>(m), 0.0, 0.0);
  const double h = iv.b - iv.a;
  const detail::Barycentric b = detail::barycentric_of(static_cast<int>(n), w.u, w.lambda, w.work);
  for (std::size_t i = 0; i < n; ++i) {
    const double len = w.u[i];
    for (std::size_t j = 0; j < n; ++j) w.sum[j] = 0.0;
    for (std::size_t k = 0; k < m && len > 0; ++k) {
      b.row(len * w.t[k], w.row, 1, w.work);
      for (std::size_t j = 0; j < n; ++j) w.sum[j] = w.sum[j] + w.g[k] * w.row[j];
    }
    for (std::size_t j = 0; j < n; ++j) Q(i, j) = h * (len * w.sum[j]);
  }
  return s;
}

namespace {

struct BarycentricWork {
  double* work;
  static BarycentricWork carve(Workspace& w, std::size_t n) { return {w.take(2 * n)}; }
};

}  // namespace

std::size_t barycentric_scratch(std::size_t n) noexcept { return measure<BarycentricWork>(n); }

Status barycentric(std::span<const double> nodes, std::span<double> w,
                   std::span<double> scratch) noexcept {
  const std::size_t n = nodes.size();
  BarycentricWork work{};
  Status s = check::distinct_nodes("nodes", nodes);
  if (s.ok()) s = check::room("w", w.size(), n);
  if (s.ok()) s = carve(scratch, work, n);
  if (!s.ok() || n == 0) return s;
  detail::barycentric_weights(static_cast<int>(n), nodes.data(), w.data(), work.work);
  double largest = 0;
  for (std::size_t j = 0; j < n; ++j) largest = std::fmax(largest, std::fabs(w[j]));
  for (std::size_t j = 0; j < n; ++j) w[j] = w[j] / largest;
  return s;
}

namespace {

// Whether the nodes are, bit for bit, a node set of the engine mapped to
// the interval: a first or not, then the zeros for (alpha + right,
// beta + left), then b or not; if so, W gets that rule's own weights on
// [0, 1].
bool jacobi_set_weights(std::span<const double> x, const Exponents& e, const Interval& iv,
                        double* W, const RuleWork& w) {
  const std::size_t n = x.size();
  const int left = x[0] == iv.a ? 1 : 0;
  const int right = n > static_cast<std::size_t>(left) && x[n - 1] == iv.b ? 1 : 0;
  const int m = static_cast<int>(n) - left - right;
  const double alpha = e.alpha + right, beta = e.beta + left;
  double* zeros = w.ops.lambda;
  if (!detail::gauss_jacobi(m, alpha, beta, zeros, w.christoffel, w.residual, w.gauss.work))
    return false;
  const double h = iv.b - iv.a;
  for (int k = 0; k < m; ++k)
    if (map_point(iv, h, zeros[k]) != x[left + k]) return false;
  detail::rule_weights(m, ends(left != 0, right != 0), alpha, beta, zeros, w.christoffel, nullptr,
                       w.residual, 1.0, W);
  return true;
}

struct QuadratureWork {
  RuleWork set;
  GaussRowsWork rows;
  CorrectionWork correction;
  static QuadratureWork carve(Workspace& w, std::size_t n) {
    return {RuleWork::carve(w, n, static_cast<int>(n)), GaussRowsWork::carve(w, n),
            CorrectionWork::carve(w, n)};
  }
};

}  // namespace

std::size_t quadrature_scratch(std::size_t n) noexcept { return measure<QuadratureWork>(n); }

Status quadrature(std::span<const double> nodes, const Exponents& e, const Interval& iv,
                  std::span<double> W, std::span<double> scratch) noexcept {
  const std::size_t n = nodes.size();
  QuadratureWork w{};
  Status s = nodes_on(nodes, iv);
  if (s.ok()) s = check::exponents(e);
  if (s.ok()) s = check::room("W", W.size(), n);
  if (s.ok()) s = carve(scratch, w, n);
  if (!s.ok() || n == 0) return s;
  const double h = iv.b - iv.a;
  const auto scaled = [&] {
    if (h != 1.0)
      for (std::size_t j = 0; j < n; ++j) W[j] = W[j] * h;
    return s;
  };
  if (jacobi_set_weights(nodes, e, iv, W.data(), w.set)) return scaled();

  // Any other nodes: W_j = sum_k g_k l_j(t_k) over a Gauss rule (t, g) for
  // the same weight that integrates every l_j exactly, on [0, 1]. The
  // points t_k are doubles: their rounding r_k, times the slope of l_j
  // (of order n^2 and far more on equispaced nodes), is taken out to first
  // order, l_j(t_k - r_k) = l_j(t_k) - r_k l_j'(t_k), and the sums are
  // compensated.
  GaussRowsWork& r = w.rows;
  const CorrectionWork& c = w.correction;
  s = to_unit(nodes, iv, r.u);
  if (!s.ok()) return s;
  const std::size_t m = quadrature_points(n);
  if (!detail::gauss_jacobi(static_cast<int>(m), e.alpha, e.beta, r.t, r.g, c.residual,
                            r.gauss.work))
    return no_rule(static_cast<long long>(m), e.alpha, e.beta);
  const double total = detail::beta_integral(e.alpha, e.beta);
  const int nn = static_cast<int>(n);
  const detail::Barycentric b = detail::barycentric_of(nn, r.u, r.lambda, r.work, c.split);
  for (std::size_t j = 0; j < n; ++j) W[j] = r.sum[j] = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    const double t = r.t[k];
    b.row(t, r.row, 1, r.work);
    if (n > 1 && c.residual[k] != 0) {
      // The correction is itself at the level of rounding, so the slope
      // needs only a few digits: l_j'(t) = l_j(t) (S - y_j), y_m = 1/(t -
      // u_m), S = sum y_m, in double; on a node, that node's row.
      const double* hit = std::find(r.u, r.u + n, t);
      if (hit != r.u + n) {
        detail::node_derivative_row(nn, r.u, c.split, static_cast<int>(hit - r.u), 1, c.slope, 1,
                                    c.work);
      } else {
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
          c.slope[j] = 1 / (t - r.u[j]);
          sum += c.slope[j];
        }
        for (std::size_t j = 0; j < n; ++j) c.slope[j] = r.row[j] * (sum - c.slope[j]);
      }
      for (std::size_t j = 0; j < n; ++j) r.row[j] = r.row[j] - c.residual[k] * c.slope[j];
    }
    const double gk = total * r.g[k];
    for (std::size_t j = 0; j < n; ++j) {
      const detail::DD u = detail::two_sum(W[j], gk * r.row[j]);
      W[j] = u.hi;
      r.sum[j] += u.lo;
    }
  }
  for (std::size_t j = 0; j < n; ++j) W[j] = W[j] + r.sum[j];
  return scaled();
}

// ---------------------------------------------------------------------------
// The centre of a symmetric body

namespace detail {

CentreWork CentreWork::carve(Workspace& w, std::size_t n) {
  CentreWork c;
  c.christoffel = w.take(n);
  c.lambda = w.take(n);
  c.split = w.take(3 * n);
  c.row1 = w.take(n);
  c.row2 = w.take(n);
  c.work = w.take(2 * n);
  c.gauss = w.take(gauss_jacobi_scratch(n));
  c.quadrature = w.take(quadrature_scratch(n));
  c.quadrature_size = quadrature_scratch(n);
  return c;
}

Status body_check(Geometry geometry) {
  const int dimension = static_cast<int>(geometry);
  if (dimension >= 1 && dimension <= 3) return {};
  Status s;
  s.code = Errc::bad_geometry;
  s.argument = "geometry";
  s.quote("(no body)");
  return s;
}

Status centre_checks(int n_interior, Geometry geometry, double alpha, std::size_t& n) {
  int n_total = 0;
  Status s = check::node_total(n_interior, Ends::right, n_total);
  n = static_cast<std::size_t>(n_total);
  if (s.ok()) s = check::geometry_value("geometry", geometry);
  if (s.ok()) s = body_check(geometry);
  if (s.ok()) s = check::exponents({alpha, (static_cast<int>(geometry) - 2) / 2.0});
  return s;
}

Status centre_element(int n_interior, Geometry geometry, double alpha, const CentreOut& out,
                      const CentreWork& w) {
  const std::size_t n = static_cast<std::size_t>(n_interior) + 1;
  const double a = static_cast<int>(geometry);
  // In u = x^2 the volume element x^(a-1) dx is u^((a - 2)/2) du / 2.
  const Exponents e{alpha, (a - 2) / 2};
  double* u = out.u;
  Status s = unit_set(n_interior, Ends::right, e, u, w.christoffel, nullptr, w.gauss);
  if (!s.ok()) return s;
  for (std::size_t j = 0; j < n; ++j) out.x[j] = std::sqrt(u[j]);
  const std::span<double> quad{w.quadrature, w.quadrature_size};
  if (out.W != nullptr) {
    if (alpha == 0.0 && n_interior > 0) {
      // The Gauss rule of u^beta: its Christoffel numbers sum to 1, which
      // is the volume average's total; the surface takes none.
      for (std::size_t j = 0; j + 1 < n; ++j) out.W[j] = w.christoffel[j];
      out.W[n - 1] = 0.0;
    } else {
      // a/2 times the weights for u^beta on [0, 1] (alpha = 1: the Radau rule).
      s = quadrature({u, n}, {0.0, e.beta}, {out.W, n}, quad);
      if (!s.ok()) return s;
      for (std::size_t j = 0; j < n; ++j) out.W[j] = out.W[j] * (a / 2);
    }
  }
  if (out.plain != nullptr) {
    // The integral of f dx: of Y(u) u^(-1/2) / 2 du.
    s = quadrature({u, n}, {0.0, -0.5}, {out.plain, n}, quad);
    if (!s.ok()) return s;
    for (std::size_t j = 0; j < n; ++j) out.plain[j] = out.plain[j] / 2;
  }
  const bool rows =
      out.L.data != nullptr || out.g != nullptr || out.D1.data != nullptr || out.D2.data != nullptr;
  if (!rows) return s;
  // With y(x) = Y(u): dy/dx = 2 x Y', d2y/dx2 = 4 u Y'' + 2 Y', and the
  // Laplacian is 4 u Y'' + 2 a Y'.
  const int nn = static_cast<int>(n);
  barycentric_weights(nn, u, w.lambda, w.work, w.split);
  for (int i = 0; i < nn; ++i) {
    const bool last = i + 1 == nn;
    if (out.L.data == nullptr && out.D1.data == nullptr && out.D2.data == nullptr && !last)
      continue;
    differentiation_row(nn, u, w.split, i, w.row1, w.row2, w.work);
    for (int j = 0; j < nn; ++j) {
      if (out.L.data != nullptr) out.L(i, j) = 4 * u[i] * w.row2[j] + 2 * a * w.row1[j];
      if (out.D1.data != nullptr) out.D1(i, j) = 2 * out.x[i] * w.row1[j];
      if (out.D2.data != nullptr) out.D2(i, j) = 4 * u[i] * w.row2[j] + 2 * w.row1[j];
    }
    if (last && out.g != nullptr)
      for (int j = 0; j < nn; ++j) out.g[j] = 2 * w.row1[j];
  }
  return s;
}

}  // namespace detail

namespace {

struct SymmetricWork {
  double* u;
  detail::CentreWork centre;
  static SymmetricWork carve(Workspace& w, std::size_t n) {
    double* u = w.take(n);
    return {u, detail::CentreWork::carve(w, n)};
  }
};

}  // namespace

std::size_t symmetric_scratch(std::size_t n_total) noexcept {
  return measure<SymmetricWork>(n_total);
}

Status symmetric(int n_interior, Geometry geometry, double alpha, const SymmetricSpan& out,
                 std::span<double> scratch) noexcept {
  std::size_t n = 0;
  SymmetricWork w{};
  Status s = detail::centre_checks(n_interior, geometry, alpha, n);
  if (s.ok()) s = check::room("nodes", out.nodes.size(), n);
  if (s.ok()) s = optional_room("g", out.g, n);
  if (s.ok()) s = optional_room("W", out.W, n);
  if (s.ok()) s = check::shape("L", out.L, n, n);
  if (s.ok()) s = carve(scratch, w, n);
  if (!s.ok()) return s;
  return detail::centre_element(n_interior, geometry, alpha,
                                {out.nodes.data(),
                                 w.u,
                                 out.L,
                                 {},
                                 {},
                                 out.g.empty() ? nullptr : out.g.data(),
                                 out.W.empty() ? nullptr : out.W.data(),
                                 nullptr},
                                w.centre);
}

}  // namespace velm
