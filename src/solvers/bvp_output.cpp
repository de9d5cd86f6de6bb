// The solution's outputs: its values and derivative at the nodes, the
// residuals at more points than it was collocated at (also the residual
// check of a mesh, with a residual tolerance), the boundary check, and the
// report's one-line message; bvp_eval and the hosts' shape check.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "../toolkit/storage.hpp"
#include "bvp_internal.hpp"

namespace velm::detail::bvp {

// Forms I - S and factors it in place. S is stored by rows and lu by columns, so the two index
// expressions differ on purpose. With n = 2 and S = diag(0, -2) the matrix factored is diag(1, 3).
// The result of dense_lu is passed on, and piv belongs with lu in later solves.
bool factor_singular_term(const Problem& pr, std::vector<double>& lu, std::vector<Int>& piv) {
  const std::size_t n = pr.n;
  lu.assign(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) lu[r + c * n] = (r == c ? 1.0 : 0.0) - pr.S[r * n + c];
  return dense_lu(n, n, lu.data(), piv);
}

// Evaluates the collocation polynomial and its derivative at points other than the nodes and
// compares the derivative with the right-hand side there. All points go to the host's fun in one
// call, so the work runs in two passes: first fill xr, yr and dr for the whole mesh, then form the
// residuals element by element. V is node-major, while the arrays handed to fun are
// component-major with stride T. On false, f describes the stop and rms and peak have not been
// written.
bool residuals(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
               Degrees& degrees, bool ends, std::vector<double>& rms, std::vector<double>& peak,
               Fault& f) {
  const std::size_t n = pr.n, N = mesh.nodes(), E = mesh.elements().size();
  const auto els = mesh.elements();
  const std::span<const double> params(V.data() + N * n, pr.m);
  // The points: every element's residual Gauss points, then with ends
  // each element's a and b.
  std::vector<std::size_t> start(E + 1, 0);
  std::vector<const Degree*> ops(E);
  for (std::size_t e = 0; e < E; ++e) {
    Status s;
    ops[e] = degrees.get(mesh.unit(e), s);
    // Running offsets, since elements of different degree may have different numbers of Gauss
    // points: with 5 and 7 points, start is 0, 5, 12.
    start[e + 1] = start[e] + ops[e]->rg.size();
  }
  // With those 12 Gauss points and ends set, T is 16: element 0 has its a and b at 12 and 13,
  // element 1 at 14 and 15.
  const std::size_t G = start.back(), T = G + (ends ? 2 * E : 0);
  std::vector<double> xr(T), yr(n * T, 0.0), dr(n * T, 0.0), fr(n * T, 0.0);
  // With ends (the check against a residual tolerance), what rounding alone
  // leaves of the residual: |y'|'s terms times eps, and f's change when y
  // moves by a few units of its last place. No mesh gets the residual below
  // that, where f is a small difference of large terms (in a thin layer).
  std::vector<double> da(ends ? n * T : 0, 0.0), fq(ends ? n * T : 0, 0.0);
  for (std::size_t e = 0; e < E; ++e) {
    const Degree& d = *ops[e];
    const std::size_t p = static_cast<std::size_t>(d.p);
    // The derivative matrices act on the unit element, so the chain rule brings in 1 / h for the
    // derivative and for its rounding terms alike.
    const double h = els[e].b - els[e].a, inverse = 1 / h;
    for (std::size_t i = 0; i < d.rg.size(); ++i) {
      const std::size_t g = start[e] + i;
      xr[g] = detail::map_point({els[e].a, els[e].b}, h, d.rg[i]);
      for (std::size_t c = 0; c < n; ++c) {
        // terms adds the magnitudes that dv adds with their signs. Where 1000 and -999 cancel to
        // 1, terms is 1999, which is the size that rounding error follows.
        double v = 0, dv = 0, terms = 0;
        for (std::size_t j = 0; j < p; ++j) {
          v = v + d.RP[i * p + j] * V[(els[e].first + j) * n + c];
          dv = dv + d.RD[i * p + j] * V[(els[e].first + j) * n + c];
          terms = terms + std::fabs(d.RD[i * p + j] * V[(els[e].first + j) * n + c]);
        }
        yr[c * T + g] = v;
        dr[c * T + g] = dv * inverse;
        if (ends) da[c * T + g] = terms * inverse;
      }
    }
    for (std::size_t i = 0; ends && i < 2; ++i) {
      // The element's first and last nodes lie on its ends, so the values there are read straight
      // from V and only the derivative needs the matrix ED. An interior break is visited twice,
      // once from each side, because the two polynomials share the value there but may differ in
      // slope.
      const std::size_t g = G + 2 * e + i, at = els[e].first + (i == 0 ? 0 : p - 1);
      xr[g] = i == 0 ? els[e].a : els[e].b;
      for (std::size_t c = 0; c < n; ++c) {
        double dv = 0, terms = 0;
        for (std::size_t j = 0; j < p; ++j) {
          dv = dv + d.ED[i * p + j] * V[(els[e].first + j) * n + c];
          terms = terms + std::fabs(d.ED[i * p + j] * V[(els[e].first + j) * n + c]);
        }
        yr[c * T + g] = V[at * n + c];
        dr[c * T + g] = dv * inverse;
        da[c * T + g] = terms * inverse;
      }
    }
  }
  if (aborted(pr.user->fun(xr, yr, params, fr), f, "fun")) return false;
  if (ends) {
    std::vector<double> yq(yr);
    // The shift is relative, so a component that is exactly zero stays zero and adds nothing to
    // the change seen in f.
    for (double& v : yq) v = v + 4 * eps * std::fabs(v);
    if (aborted(pr.user->fun(xr, yq, params, fq), f, "fun")) return false;
  }
  // The rounding floor of the relative residual at point g (with ends).
  const auto floor_at = [&](std::size_t g) {
    // Callable only with ends set, as da and fq are empty otherwise. It divides by 1 + |f| and
    // sums over the components as squares does, so the two results can be compared.
    double sum = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const double rhs = std::fabs(fr[c * T + g]);
      const double v =
          (std::fabs(fq[c * T + g] - fr[c * T + g]) + 4 * eps * da[c * T + g]) / (1 + rhs);
      sum = sum + v * v;
    }
    return std::sqrt(sum);
  };
  // The relative residual at point g: its squares added to sum one by one
  // (the rms's order), and their own sum returned.
  const auto squares = [&](std::size_t g, double& sum) {
    // The factor of the singular term S y / (x - a) is infinite at x = a. Gauss points lie
    // strictly inside their element, and the loop over the ends below passes over a itself.
    const double over = pr.has_S() ? 1 / (xr[g] - pr.a) : 0;
    double here = 0;
    for (std::size_t c = 0; c < n; ++c) {
      double rhs = fr[c * T + g];
      if (pr.has_S()) {
        double sy = 0;
        for (std::size_t q = 0; q < n; ++q) sy = sy + pr.S[c * n + q] * yr[q * T + g];
        rhs = rhs + sy * over;
      }
      // The 1 in the divisor makes the measure absolute for small right-hand sides and relative
      // for large ones: a derivative of 101 against 99 gives 2 / 100 = 0.02.
      const double rel = (dr[c * T + g] - rhs) / (1 + std::fabs(rhs));
      sum = sum + rel * rel;
      here = here + rel * rel;
    }
    return here;
  };
  rms.assign(E, 0.0);
  peak.assign(E, 0.0);
  // The larger, or what is not a number (that the element is refined).
  const auto raise = [](double& to, double v) {
    if (!(v <= to)) to = v;
  };
  // With ends, a residual within ten times its rounding floor counts as
  // the tolerance met: the peak is scaled down by how far the floor lifts
  // the tolerance.
  const auto scaled = [&](std::size_t g, double v) {
    // For example, with a tolerance of 1e-6 and a floor of 1e-6 the divisor is 10, so a residual
    // of 5e-6 counts as 5e-7 and passes. A floor of 1e-7 or less leaves the residual as it is. The
    // test on ends must come first, since it keeps floor_at from reading empty arrays.
    return ends ? v / std::max(1.0, 10 * floor_at(g) / pr.residual_tol) : v;
  };
  for (std::size_t e = 0; e < E; ++e) {
    // The end points add their squares to unused, so that rms stays a mean over the Gauss points
    // and does not depend on ends. They take part in peak only.
    double sum = 0, unused = 0;
    for (std::size_t g = start[e]; g < start[e + 1]; ++g)
      raise(peak[e], scaled(g, std::sqrt(squares(g, sum))));
    // The mean is over points, not components: each point contributes the sum of its n squared
    // relative residuals.
    rms[e] = std::sqrt(sum / static_cast<double>(start[e + 1] - start[e]));
    // With a singular term the point at a is left out, because its residual would need the
    // division by x - a = 0.
    for (std::size_t g = G + 2 * e; ends && g < G + 2 * e + 2; ++g)
      if (!(pr.has_S() && xr[g] == pr.a)) raise(peak[e], scaled(g, std::sqrt(squares(g, unused))));
  }
  return true;
}

// Merges the residual check into the error estimate, so that one number per element drives the
// refinement: est.r becomes the larger of the estimated error and the peak residual, each in units
// of its own tolerance. The division needs a nonzero residual_tol. If the host's function stops
// the run, est.r is left untouched and est.stop is set with the fault.
void weigh_residuals(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                     Degrees& degrees, Estimate& est) {
  std::vector<double> rms, peak;
  if (!residuals(pr, mesh, V, degrees, true, rms, peak, est.fault)) {
    est.stop = true;
    return;
  }
  double error = 0, both = 0;
  for (std::size_t e = 0; e < peak.size(); ++e) {
    // Taken before est.r[e] is overwritten, so error is the largest from the estimate alone and
    // both the largest after the merge.
    error = std::max(error, est.r[e]);
    const double ratio = peak[e] / pr.residual_tol;
    if (!(ratio <= est.r[e])) est.r[e] = ratio;
    if (!(est.r[e] <= both)) both = est.r[e];
  }
  // True when a residual, not the error estimate, sets the maximum. With estimates 0.4 and 2 and
  // residual ratios 3 and 1, est.r becomes 3 and 2, error is 2 and both is 3, so the residual is
  // on top.
  est.residual_top = !(both <= error);
}

// Turns the node-major V into the caller's solution, then checks it. False means only that a
// callback stopped the run. A boundary condition that is missed still returns true and is recorded
// in out.residual, or in out.component with function "S". out.residual must be negative on entry,
// since the later steps read a value of 0 or more as a miss.
bool finish(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
            Degrees& degrees, BvpSolution& out, Fault& f) {
  const std::size_t n = pr.n, m = pr.m, N = mesh.nodes();
  const auto els = mesh.elements();
  out.x.assign(N, 0.0);
  // Neighbouring elements share a node, so every element after the first starts at its second
  // node. Two elements of 4 nodes give 7 values of x, with the second element writing 4 to 6.
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = e == 0 ? 0 : 1; j < els[e].nodes; ++j)
      out.x[els[e].first + static_cast<std::size_t>(j)] = mesh.node(e, j);
  // From node-major to component-major, the layout that bvp_eval expects of y.
  out.y.assign(n * N, 0.0);
  for (std::size_t j = 0; j < N; ++j)
    for (std::size_t c = 0; c < n; ++c) out.y[c * N + j] = V[j * n + c];
  out.p.assign(V.begin() + static_cast<std::ptrdiff_t>(N * n), V.end());
  // yp is the derivative of the solution returned, as bvp_eval gives it at
  // the nodes (a host's interpolant at its own x gives the same bits), not
  // f there: the solution satisfies the equations at the Gauss points only.
  out.yp.assign(n * N, 0.0);
  // A refused evaluation does not fail the solution: yp is filled with NaN instead, so no partly
  // written derivative is returned.
  if (!velm::bvp_eval(mesh, n, out.y, out.x, 1, out.yp).ok())
    out.yp.assign(n * N, std::numeric_limits<double>::quiet_NaN());
  std::vector<double> peak;
  // Without ends the points are the Gauss points alone and no rounding floor is applied, so the
  // reported rms is the plain one. The peaks are not needed here.
  if (!residuals(pr, mesh, V, degrees, false, out.rms_residuals, peak, f)) return false;
  // The boundary residuals.
  std::vector<double> ya(n), yb(n), r(n + m);
  // The first and last nodes of the mesh are the interval's two ends, so the boundary values need
  // no interpolation.
  for (std::size_t c = 0; c < n; ++c) {
    ya[c] = V[c];
    yb[c] = V[(N - 1) * n + c];
  }
  // There are n + m boundary residuals: one per component and one more for each unknown parameter.
  if (aborted(pr.user->bc(ya, yb, out.p, r), f, "bc")) return false;
  out.bc_residual = 0;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!(std::fabs(r[i]) <= out.bc_residual)) {
      // bc_residual follows the largest magnitude, while the index is set only when that value is
      // also above bc_tol. With bc_tol = 1e-6 and residuals 1e-9, 3e-6 and 2e-6, the result is
      // 3e-6 at index 1.
      out.bc_residual = std::fabs(r[i]);
      if (out.bc_residual > pr.bc_tol || !std::isfinite(r[i])) out.residual = static_cast<int>(i);
    }
  if (out.residual >= 0) out.value = r[static_cast<std::size_t>(out.residual)];
  // S y(a) = 0 is what makes the solution smooth at a.
  if (pr.has_S() && out.residual < 0)
    for (std::size_t c = 0; c < n; ++c) {
      // Reached only when no boundary residual was missed, so out.value is not overwritten. The
      // first component of S y(a) beyond its allowance is the one reported, and bvp_message picks
      // its text by the name "S".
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

// Evaluates the piecewise polynomial, or its derivative of the given order, by building one sparse
// interpolation matrix for the points and applying it to each of the n components. y is n by N and
// out n by P, both component after component. out is written only once every check and the matrix
// itself have succeeded.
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
  // The layout pass counts the nonzeros, which must be known before col and values can be
  // allocated.
  if (s.ok()) s = mesh_interp_layout(mesh, points, nonzeros);
  if (!s.ok()) return s;
  std::vector<std::int64_t> row_ptr(P + 1), col(nonzeros);
  std::vector<double> values(nonzeros), scratch(mesh_interp_scratch(mesh, order));
  s = mesh_interp(mesh, points, order, CsrSpan{row_ptr, col, values}, scratch);
  if (!s.ok()) return s;
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t i = 0; i < P; ++i) {
      double v = 0;
      // Row i of the matrix holds the weights of point i in entries row_ptr[i] up to, but not
      // including, row_ptr[i + 1], and col names the node that each weight multiplies.
      for (std::int64_t k = row_ptr[i]; k < row_ptr[i + 1]; ++k)
        v = v + values[static_cast<std::size_t>(k)] *
                    y[c * N + static_cast<std::size_t>(col[static_cast<std::size_t>(k)])];
      out[c * P + i] = v;
    }
  return {};
}

// Composes one line from the outcome. sol.function also serves as a tag that picks between texts,
// so its strings must match those set by the solver exactly. Each number has its own buffer
// because several are formatted within one snprintf call, and a line beyond 399 characters would
// be cut.
std::string bvp_message(const BvpSolution& sol, int base) {
  char a[32], b[32], v[32], e[32], line[400];
  const Report& r = sol.report;
  const std::size_t elements = sol.mesh.elements().size();
  // base shifts indices to the host's counting: component 2 prints as 3 with base 1. Whether an
  // index is set must be tested on sol itself, since -1 would become 0 here.
  const int c = sol.component + base, i = sol.residual + base;
  // What r.error measures: the error's estimate, or a residual over its own tolerance.
  const char* what = sol.residual_bound ? "the relative residual" : "the estimated error";
  switch (r.outcome) {
    case Outcome::converged:
      std::snprintf(line, sizeof line,
                    "converged: %s is within the tolerance (%s of it at most) on %zu nodes in %zu "
                    "elements",
                    what, detail::six_digits(r.error, e), r.nodes, elements);
      break;
    case Outcome::node_limit:
      std::snprintf(line, sizeof line,
                    "stopped: the next mesh needs more nodes than allowed; %s is %s times the "
                    "tolerance on %zu nodes, and the solution least resolved in [%s, %s], "
                    "component %d",
                    what, detail::six_digits(r.error, e), r.nodes,
                    detail::six_digits(sol.where_a, a), detail::six_digits(sol.where_b, b), c);
      break;
    case Outcome::tolerance_missed:
      // Under this tag sol.value is the error relative to the solution, and no interval is
      // printed.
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
                    "stopped after %d meshes: %s is %s times the tolerance on %zu nodes, and the "
                    "solution least resolved in [%s, %s], component %d",
                    r.meshes, what, detail::six_digits(r.error, e), r.nodes,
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
      // The most specific case comes first: a boundary residual has an index but no x, a component
      // has both, and otherwise only the function's name is known.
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

// Returns an ok status when the shape matches. Otherwise the wanted shape goes into expected and
// limit and the actual one into got and terms[0]: a 10 by 3 array where 3 by 10 is wanted gives 3,
// 10, 10 and 3.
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

// The one-dimensional counterpart, filled in the same way as the refusal of y in bvp_eval.
Status bvp_output_length(const char* name, std::size_t n, std::size_t want) noexcept {
  Status s;
  if (n == want) return s;
  s = detail::refuse(detail::Form::value_count, name);
  s.expected = static_cast<long long>(want);
  s.got = static_cast<long long>(n);
  return s;
}

}  // namespace velm
