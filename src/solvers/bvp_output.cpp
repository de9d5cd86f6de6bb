// The solution's outputs: its values and derivative at the nodes, the
// residuals at more points than it was collocated at, the boundary check,
// and the report's one-line message; bvp_eval and the hosts' shape check.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "../toolkit/storage.hpp"
#include "bvp_internal.hpp"

namespace velm::detail::bvp {

bool factor_singular_term(const Problem& pr, std::vector<double>& lu, std::vector<Int>& piv) {
  const std::size_t n = pr.n;
  lu.assign(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) lu[r + c * n] = (r == c ? 1.0 : 0.0) - pr.S[r * n + c];
  return dense_lu(n, n, lu.data(), piv);
}

bool finish(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
            Degrees& degrees, BvpSolution& out, Fault& f) {
  const std::size_t n = pr.n, m = pr.m, N = mesh.nodes();
  const auto els = mesh.elements();
  out.x.assign(N, 0.0);
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = e == 0 ? 0 : 1; j < els[e].nodes; ++j)
      out.x[els[e].first + static_cast<std::size_t>(j)] = mesh.node(e, j);
  out.y.assign(n * N, 0.0);
  for (std::size_t j = 0; j < N; ++j)
    for (std::size_t c = 0; c < n; ++c) out.y[c * N + j] = V[j * n + c];
  out.p.assign(V.begin() + static_cast<std::ptrdiff_t>(N * n), V.end());
  out.yp.assign(n * N, 0.0);
  if (aborted(pr.user->fun(out.x, out.y, out.p, out.yp), f, "fun")) return false;
  for (std::size_t j = 0; j < N; ++j) {
    if (!pr.has_S()) break;
    if (out.x[j] == pr.a) {
      std::vector<double> lu, rhs(n);
      std::vector<Int> piv;
      for (std::size_t c = 0; c < n; ++c) rhs[c] = out.yp[c * N + j];
      if (factor_singular_term(pr, lu, piv)) {
        apply_lower(n, n, lu.data(), piv, rhs.data());
        apply_upper_inverse(n, n, lu.data(), rhs.data());
      }
      for (std::size_t c = 0; c < n; ++c) out.yp[c * N + j] = rhs[c];
      continue;
    }
    const double over = 1 / (out.x[j] - pr.a);
    std::vector<double> add(n, 0.0);
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t q = 0; q < n; ++q) add[c] = add[c] + pr.S[c * n + q] * out.y[q * N + j];
    for (std::size_t c = 0; c < n; ++c) out.yp[c * N + j] = out.yp[c * N + j] + add[c] * over;
  }
  // Relative residuals at k + 1 Gauss points of every element.
  std::vector<double> xr, yr, dr, fr;
  std::vector<std::size_t> start(els.size() + 1, 0);
  std::vector<const Degree*> ops(els.size());
  for (std::size_t e = 0; e < els.size(); ++e) {
    Status s;
    ops[e] = degrees.get(mesh.unit(e), s);
    start[e + 1] = start[e] + ops[e]->rg.size();
  }
  const std::size_t G = start.back();
  xr.resize(G);
  yr.assign(n * G, 0.0);
  dr.assign(n * G, 0.0);
  fr.assign(n * G, 0.0);
  for (std::size_t e = 0; e < els.size(); ++e) {
    const Degree& d = *ops[e];
    const std::size_t p = static_cast<std::size_t>(d.p);
    const double h = els[e].b - els[e].a, inverse = 1 / h;
    for (std::size_t i = 0; i < d.rg.size(); ++i) {
      const std::size_t g = start[e] + i;
      xr[g] = detail::map_point({els[e].a, els[e].b}, h, d.rg[i]);
      for (std::size_t c = 0; c < n; ++c) {
        double v = 0, dv = 0;
        for (std::size_t j = 0; j < p; ++j) {
          v = v + d.RP[i * p + j] * V[(els[e].first + j) * n + c];
          dv = dv + d.RD[i * p + j] * V[(els[e].first + j) * n + c];
        }
        yr[c * G + g] = v;
        dr[c * G + g] = dv * inverse;
      }
    }
  }
  if (aborted(pr.user->fun(xr, yr, out.p, fr), f, "fun")) return false;
  out.rms_residuals.assign(els.size(), 0.0);
  for (std::size_t e = 0; e < els.size(); ++e) {
    double sum = 0;
    for (std::size_t g = start[e]; g < start[e + 1]; ++g) {
      const double over = pr.has_S() ? 1 / (xr[g] - pr.a) : 0;
      for (std::size_t c = 0; c < n; ++c) {
        double rhs = fr[c * G + g];
        if (pr.has_S()) {
          double sy = 0;
          for (std::size_t q = 0; q < n; ++q) sy = sy + pr.S[c * n + q] * yr[q * G + g];
          rhs = rhs + sy * over;
        }
        const double rel = (dr[c * G + g] - rhs) / (1 + std::fabs(rhs));
        sum = sum + rel * rel;
      }
    }
    out.rms_residuals[e] = std::sqrt(sum / static_cast<double>(start[e + 1] - start[e]));
  }
  // The boundary residuals.
  std::vector<double> ya(n), yb(n), r(n + m);
  for (std::size_t c = 0; c < n; ++c) {
    ya[c] = V[c];
    yb[c] = V[(N - 1) * n + c];
  }
  if (aborted(pr.user->bc(ya, yb, out.p, r), f, "bc")) return false;
  out.bc_residual = 0;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!(std::fabs(r[i]) <= out.bc_residual)) {
      out.bc_residual = std::fabs(r[i]);
      if (out.bc_residual > pr.bc_tol || !std::isfinite(r[i])) out.residual = static_cast<int>(i);
    }
  if (out.residual >= 0) out.value = r[static_cast<std::size_t>(out.residual)];
  // S y(a) = 0 is what makes the solution smooth at a.
  if (pr.has_S() && out.residual < 0)
    for (std::size_t c = 0; c < n; ++c) {
      double sy = 0;
      for (std::size_t q = 0; q < n; ++q) sy = sy + pr.S[c * n + q] * ya[q];
      if (std::fabs(sy) > pr.bc_tol + pr.rtol * std::fabs(ya[c])) {
        out.component = static_cast<int>(c);
        out.value = sy;
        out.function = "S";
        break;
      }
    }
  return true;
}

}  // namespace velm::detail::bvp

namespace velm {

Status bvp_eval(const MeshTable& mesh, std::size_t n, std::span<const double> y,
                std::span<const double> points, int order, std::span<double> out) {
  const std::size_t N = mesh.nodes(), P = points.size();
  Status s;
  if (y.size() != n * N) {
    s = detail::refuse(detail::Form::value_count, "y");
    s.expected = static_cast<long long>(n * N);
    s.got = static_cast<long long>(y.size());
  }
  if (s.ok()) s = check::room("out", out.size(), n * P);
  std::size_t nonzeros = 0;
  if (s.ok()) s = mesh_interp_layout(mesh, points, nonzeros);
  if (!s.ok()) return s;
  std::vector<std::int64_t> row_ptr(P + 1), col(nonzeros);
  std::vector<double> values(nonzeros), scratch(mesh_interp_scratch(mesh, order));
  s = mesh_interp(mesh, points, order, CsrSpan{row_ptr, col, values}, scratch);
  if (!s.ok()) return s;
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t i = 0; i < P; ++i) {
      double v = 0;
      for (std::int64_t k = row_ptr[i]; k < row_ptr[i + 1]; ++k)
        v = v + values[static_cast<std::size_t>(k)] *
                    y[c * N + static_cast<std::size_t>(col[static_cast<std::size_t>(k)])];
      out[c * P + i] = v;
    }
  return {};
}

std::string bvp_message(const BvpSolution& sol, int base) {
  char a[32], b[32], v[32], e[32], line[400];
  const Report& r = sol.report;
  const std::size_t elements = sol.mesh.elements().size();
  const int c = sol.component + base, i = sol.residual + base;
  switch (r.outcome) {
    case Outcome::converged:
      std::snprintf(line, sizeof line,
                    "converged: the estimated error is within the tolerance (%s of it at most) "
                    "on %zu nodes in %zu elements",
                    detail::six_digits(r.error, e), r.nodes, elements);
      break;
    case Outcome::node_limit:
      std::snprintf(line, sizeof line,
                    "stopped: the next mesh needs more nodes than allowed; the estimated error is "
                    "%s times the tolerance on %zu nodes, and the solution least resolved in "
                    "[%s, %s], component %d",
                    detail::six_digits(r.error, e), r.nodes, detail::six_digits(sol.where_a, a),
                    detail::six_digits(sol.where_b, b), c);
      break;
    case Outcome::tolerance_missed:
      if (std::string_view(sol.function) == "rounding") {
        std::snprintf(line, sizeof line,
                      "stopped after %d meshes: the estimated error stopped falling at %s times "
                      "the tolerance (%s of the solution) on %zu nodes: the tolerance is below "
                      "the rounding level this problem's solution reaches in double precision",
                      r.meshes, detail::six_digits(r.error, e), detail::six_digits(sol.value, v),
                      r.nodes);
        break;
      }
      std::snprintf(line, sizeof line,
                    "stopped after %d meshes: the estimated error is %s times the tolerance on "
                    "%zu nodes, and the solution least resolved in [%s, %s], component %d",
                    r.meshes, detail::six_digits(r.error, e), r.nodes,
                    detail::six_digits(sol.where_a, a), detail::six_digits(sol.where_b, b), c);
      break;
    case Outcome::no_convergence:
      std::snprintf(line, sizeof line,
                    "stopped: Newton's method did not converge on [%s, %s] after %d iterations "
                    "on %d meshes; a better guess or a finer first mesh may help",
                    detail::six_digits(sol.where_a, a), detail::six_digits(sol.where_b, b),
                    r.iterations, r.meshes);
      break;
    case Outcome::singular:
      if (std::string_view(sol.function) == "conditioning")
        std::snprintf(line, sizeof line,
                      "stopped: the collocation equations are singular to working precision "
                      "(reciprocal condition %s): the problem is too ill-conditioned for its "
                      "solution to be determined in double precision",
                      detail::six_digits(sol.value, v));
      else
        std::snprintf(line, sizeof line,
                      "stopped: the Jacobian of the collocation equations is singular in [%s, %s]",
                      detail::six_digits(sol.where_a, a), detail::six_digits(sol.where_b, b));
      break;
    case Outcome::callback_failed:
      if (sol.residual >= 0)
        std::snprintf(line, sizeof line, "stopped: %s returned %s for residual %d", sol.function,
                      detail::six_digits(sol.value, v), i);
      else if (sol.component >= 0)
        std::snprintf(line, sizeof line, "stopped: %s returned %s for component %d at x = %s",
                      sol.function, detail::six_digits(sol.value, v), c,
                      detail::six_digits(sol.where_a, a));
      else
        std::snprintf(line, sizeof line, "stopped: %s failed", sol.function);
      break;
    case Outcome::interrupted:
      std::snprintf(line, sizeof line, "stopped: interrupted in %s", sol.function);
      break;
    case Outcome::bc_missed:
      if (std::string_view(sol.function) == "S")
        std::snprintf(line, sizeof line,
                      "stopped: S y(a) is %s for component %d, not 0: the boundary conditions at "
                      "a must make it vanish",
                      detail::six_digits(sol.value, v), c);
      else
        std::snprintf(line, sizeof line, "stopped: boundary residual %d is %s, above its tolerance",
                      i, detail::six_digits(sol.value, v));
      break;
  }
  return line;
}

Status bvp_output_shape(const char* name, std::size_t rows, std::size_t cols, std::size_t want_rows,
                        std::size_t want_cols) noexcept {
  Status s;
  if (rows == want_rows && cols == want_cols) return s;
  s = detail::refuse(detail::Form::matrix_shape, name);
  s.expected = static_cast<long long>(want_rows);
  s.limit = static_cast<long long>(want_cols);
  s.got = static_cast<long long>(rows);
  s.terms[0] = static_cast<long long>(cols);
  return s;
}

Status bvp_output_length(const char* name, std::size_t n, std::size_t want) noexcept {
  Status s;
  if (n == want) return s;
  s = detail::refuse(detail::Form::value_count, name);
  s.expected = static_cast<long long>(want);
  s.got = static_cast<long long>(n);
  return s;
}

}  // namespace velm
