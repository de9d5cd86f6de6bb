// Pseudo-arclength continuation of a boundary-value problem (see
// <velm/continuation.hpp>). Every point is a solve_bvp of an augmented
// problem, so it has the solver's adaptive mesh and error control; folds
// are located by another augmented problem, the extended system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <velm/check.hpp>
#include <velm/continuation.hpp>
#include <velm/core.hpp>

#include "common.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

using detail::Form;
using detail::refuse;
using detail::say;

// A solution's values at the points (n x P, component by component).
std::vector<double> values_at(const BvpSolution& s, std::span<const double> x) {
  std::vector<double> out(s.n * x.size());
  (void)bvp_eval(s.mesh, s.n, s.y, x, 0, out);
  return out;
}

// The integral of f (at the mesh's nodes) over the mesh.
double integral(const MeshTable& mesh, const std::vector<double>& f) {
  double sum = 0;
  const auto els = mesh.elements();
  for (std::size_t e = 0; e < els.size(); ++e) {
    const UnitElement& u = mesh.unit(e);
    const double h = els[e].b - els[e].a;
    for (int j = 0; j < els[e].nodes; ++j)
      sum = sum +
            u.W[static_cast<std::size_t>(j)] * h * f[els[e].first + static_cast<std::size_t>(j)];
  }
  return sum;
}

// solve_bvp_from for q from values y (rows components at the nodes of
// mesh) and parameters p. q's x and y become the breaks and the values
// there, for the checks that solve_bvp makes of a guess.
Status solve_from(BvpProblem q, const BvpOptions& options, const MeshTable& mesh, std::size_t rows,
                  const std::vector<double>& y, std::span<const double> p, BvpSolution& out) {
  const auto els = mesh.elements();
  const std::size_t N = mesh.nodes(), B = els.size() + 1;
  const std::vector<double> xb(mesh.breaks().begin(), mesh.breaks().end());
  std::vector<double> yb(rows * B, 0.0);
  for (std::size_t b = 0; b < B; ++b) {
    const std::size_t node =
        b == 0 ? 0 : els[b - 1].first + static_cast<std::size_t>(els[b - 1].nodes - 1);
    for (std::size_t c = 0; c < rows; ++c) yb[c * B + b] = y[c * N + node];
  }
  q.x = xb;
  q.y = yb;
  q.p = p;
  return detail::solve_bvp_from(q, options, mesh, y, out);
}

// The options of a helper system of `rows` components whose first n are
// the user's and whose last is a running integral: the user's atol for
// the first n (one value, or rtol, when not given per component), the
// smallest of them for the others (a null vector). The running integral
// (of the arclength condition, or of |phi|^2) gets atol 1: its error only
// moves the point along the branch or rescales phi, so it must not drive
// the mesh (where its estimate hovers at the tolerance the mesh was seen to
// be raised and lowered in a cycle until the solve gave up).
BvpOptions widened(const BvpOptions& o, std::size_t n, std::size_t rows) {
  BvpOptions w = o;
  if (o.atol.size() != n) w.atol.assign(n, o.atol.empty() ? o.rtol : o.atol[0]);
  w.atol.resize(rows - 1, *std::min_element(w.atol.begin(), w.atol.end()));
  w.atol.push_back(1.0);
  return w;
}

// The mesh with every element halved (the same degrees), and values y
// (rows components at the nodes of mesh) carried to it.
bool halved(const MeshTable& mesh, std::size_t rows, const std::vector<double>& y, MeshTable& out,
            std::vector<double>& yout) {
  const auto br = mesh.breaks();
  const auto counts = mesh.counts();
  std::vector<double> breaks{br.front()}, n_interior;
  for (std::size_t e = 0; e + 1 < br.size(); ++e) {
    breaks.push_back((br[e] + br[e + 1]) / 2);
    breaks.push_back(br[e + 1]);
    n_interior.push_back(counts[e]);
    n_interior.push_back(counts[e]);
  }
  if (!MeshTable::make(breaks, n_interior, MeshKind::lobatto, {}, Geometry::none, out).ok())
    return false;
  std::vector<double> x(out.nodes());
  const auto els = out.elements();
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = 0; j < els[e].nodes; ++j)
      x[els[e].first + static_cast<std::size_t>(j)] = out.node(e, j);
  yout.assign(rows * x.size(), 0.0);
  return bvp_eval(mesh, rows, y, x, 0, yout).ok();
}

// Newton's method converged on every mesh, but the meshes did not settle:
// the tolerance missed after three meshes at least (an estimate hovering at
// the tolerance, elements raised and lowered in turn).
bool unsettled(const BvpSolution& s) {
  return s.report.outcome == Outcome::tolerance_missed && s.report.meshes >= 3;
}

// The solve once more from values y on `mesh` halved, where the estimate
// starts well within the tolerance; out is left as it was when the halved
// mesh would exceed max_nodes.
Status again_halved(BvpProblem q, const BvpOptions& options, const MeshTable& mesh,
                    std::size_t rows, const std::vector<double>& y, std::span<const double> p,
                    BvpSolution& out) {
  MeshTable finer;
  std::vector<double> carried;
  if (!halved(mesh, rows, y, finer, carried) || finer.nodes() > options.max_nodes) return {};
  return solve_from(std::move(q), options, finer, rows, carried, p, out);
}

// The first rows of an augmented solution: the user's n components.
BvpSolution first_rows(const BvpSolution& a, std::size_t n) {
  BvpSolution s;
  s.n = n;
  s.m = a.m;
  s.mesh = a.mesh;
  s.x = a.x;
  // A solve a user function stopped has no values (nor errors) to take.
  const std::size_t N = a.x.size();
  const auto take = [](const std::vector<double>& v, std::size_t count) {
    return std::vector<double>(v.begin(),
                               v.begin() + static_cast<std::ptrdiff_t>(std::min(count, v.size())));
  };
  s.y = take(a.y, n * N);
  s.yp = take(a.yp, n * N);
  s.p = a.p;
  s.error = take(a.error, n);
  s.element_error = a.element_error;
  s.rms_residuals = a.rms_residuals;
  s.a = a.a;
  s.bc_residual = a.bc_residual;
  s.report = a.report;
  s.component = a.component;
  s.where_a = a.where_a;
  s.where_b = a.where_b;
  s.residual = a.residual;
  s.value = a.value;
  s.function = a.function;
  s.message = a.message;
  if (!a.S.empty()) {
    const std::size_t na = a.n;
    s.S.assign(n * n, 0.0);
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) s.S[r * n + c] = a.S[r * na + c];
  }
  return s;
}

// The singular term of an augmented problem: S on the blocks of y (and of
// phi), 0 elsewhere.
std::vector<double> blocks_of(std::span<const double> S, std::size_t n, std::size_t blocks,
                              std::size_t size) {
  if (S.empty()) return {};
  std::vector<double> out(size * size, 0.0);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) out[(b * n + r) * size + b * n + c] = S[r * n + c];
  return out;
}

// The derivative of g along v at u, g_u v, where g may be no more than
// evaluable: Richardson's extrapolation of central differences,
// (4 D(h/2) - D(h)) / 3 with D(h) = (g(u + h v) - g(u - h v)) / (2 h), whose
// error is h^4 g^(5) / 480 from truncation and about 3 eps |g| / h from
// rounding. The steps h (one per entry of u, and the one each entry of the
// output is divided by) come from richardson_step, which balances the two.
Callback along(const std::function<Callback(std::span<const double>, std::span<double>)>& g,
               std::span<const double> u, std::span<const double> v, std::span<const double> hu,
               std::span<const double> hout, std::span<double> out) {
  const std::size_t nu = u.size(), no = out.size();
  std::vector<double> w(nu), plus(no), minus(no), half_plus(no), half_minus(no);
  const auto at = [&](double f, std::vector<double>& r) {
    for (std::size_t i = 0; i < nu; ++i) w[i] = u[i] + f * hu[i] * v[i];
    return g(w, r);
  };
  Callback c = Callback::ok;
  if ((c = at(1, plus)) != Callback::ok || (c = at(-1, minus)) != Callback::ok ||
      (c = at(0.5, half_plus)) != Callback::ok || (c = at(-0.5, half_minus)) != Callback::ok)
    return c;
  for (std::size_t i = 0; i < no; ++i) {
    const double wide = (plus[i] - minus[i]) / (2 * hout[i]);
    const double narrow = (half_plus[i] - half_minus[i]) / hout[i];
    out[i] = (4 * narrow - wide) / 3;
  }
  return c;
}

// The step along v (its largest entry v_max) from a point of size u_max:
// h v_max = (360 eps)^(1/5) (1 + u_max) ~ 2.4e-3 (1 + u_max) minimises the
// sum of the two errors of `along`, h^4 / 480 + 3 eps / h (in units of g's
// scale and of its derivatives over that of u), at about 3.5e-13: below the
// tightest tolerance a fold is located to. v = 0 needs no step (g(u) - g(u)).
double richardson_step(double u_max, double v_max) {
  // (360 eps)^(1/5) as a literal: a library's pow may round it otherwise.
  constexpr double relative = 0.0024018647322747687;
  return v_max > 0 ? relative * (1 + u_max) / v_max : 1;
}

double largest_abs(std::span<const double> v) {
  double top = 0;
  for (const double x : v) top = std::max(top, std::fabs(x));
  return top;
}

// out = f_y phi + f_p psi at P points from fun_jac's arrays (n x n x P and
// n x m x P), phi n x P, psi the m parameters' direction.
void jac_times(std::size_t n, std::size_t m, std::size_t P, const std::vector<double>& dfdy,
               const std::vector<double>& dfdp, std::span<const double> phi,
               std::span<const double> psi, std::span<double> out) {
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t j = 0; j < P; ++j) {
      double v = 0;
      for (std::size_t d = 0; d < n; ++d) v = v + dfdy[(r * n + d) * P + j] * phi[d * P + j];
      for (std::size_t l = 0; l < m; ++l) v = v + dfdp[(r * m + l) * P + j] * psi[l];
      out[r * P + j] = v;
    }
}

// out = bc_ya pa + bc_yb pb + bc_p psi from bc_jac's arrays (nb rows).
void bc_jac_times(std::size_t n, std::size_t m, std::size_t nb, const std::vector<double>& dya,
                  const std::vector<double>& dyb, const std::vector<double>& dp,
                  std::span<const double> pa, std::span<const double> pb,
                  std::span<const double> psi, std::span<double> out) {
  for (std::size_t i = 0; i < nb; ++i) {
    double v = 0;
    for (std::size_t d = 0; d < n; ++d) v = v + dya[i * n + d] * pa[d] + dyb[i * n + d] * pb[d];
    for (std::size_t l = 0; l < m; ++l) v = v + dp[i * m + l] * psi[l];
    out[i] = v;
  }
}

// A forward-difference step for a Newton's method's derivative at v.
double newton_step(double v) { return std::sqrt(eps) * (1 + std::fabs(v)); }

class Tracer {
 public:
  Tracer(const BvpProblem& user, const ContinuationOptions& o) : user_(user), o_(o) {
    n_ = user.n;
    m_ = user.p.size();
    a_ = user.x.front();
    b_ = user.x.back();
  }

  // The problem at lam fixed: the user's residuals and p[k] - lam.
  BvpProblem at_fixed(double lam) const {
    BvpProblem q = user_;
    const std::size_t k = o_.k, nb = n_ + m_ - 1;
    const BvpBc& bc = user_.bc;
    q.bc = [&bc, k, nb, lam](std::span<const double> ya, std::span<const double> yb,
                             std::span<const double> p, std::span<double> r) {
      const Callback c = bc(ya, yb, p, r.subspan(0, nb));
      r[nb] = p[k] - lam;
      return c;
    };
    q.bc_jac = nullptr;
    if (user_.bc_jac) {
      const BvpBcJac& jac = user_.bc_jac;
      const std::size_t n = n_, m = m_;
      q.bc_jac = [&jac, k, nb, n, m](std::span<const double> ya, std::span<const double> yb,
                                     std::span<const double> p, std::span<double> dya,
                                     std::span<double> dyb, std::span<double> dp) {
        const Callback c =
            jac(ya, yb, p, dya.subspan(0, nb * n), dyb.subspan(0, nb * n), dp.subspan(0, nb * m));
        for (std::size_t d = 0; d < n; ++d) dya[nb * n + d] = dyb[nb * n + d] = 0;
        for (std::size_t l = 0; l < m; ++l) dp[nb * m + l] = l == k ? 1 : 0;
        return c;
      };
    }
    return q;
  }

  // The solve at lam fixed from a solution's mesh and values.
  bool fixed(double lam, const BvpSolution& guess, BvpSolution& out, Status& refusal) {
    BvpProblem q = at_fixed(lam);
    std::vector<double> p(guess.p);
    p[o_.k] = lam;
    refusal = solve_from(std::move(q), o_.bvp, guess.mesh, n_, guess.y, p, out);
    return refusal.ok() && out.success();
  }

  // The corrector: (y, lam) on the plane ds along the secant from p0 to p1.
  bool arclength(const BvpSolution& p0, const BvpSolution& p1, double ds, BvpSolution& out,
                 Status& refusal) {
    const std::size_t n = n_, m = m_, k = o_.k, N1 = p1.x.size(), na = n + 1;
    const double length = b_ - a_;
    // The secant in the norm int |y|^2 dx / (b - a) + lam^2.
    const std::vector<double> y0 = values_at(p0, p1.x);
    std::vector<double> dy2(N1, 0.0);
    for (std::size_t j = 0; j < N1; ++j)
      for (std::size_t c = 0; c < n; ++c) {
        const double d = p1.y[c * N1 + j] - y0[c * N1 + j];
        dy2[j] = dy2[j] + d * d;
      }
    // lam in units of the span, so that neither part of the norm swamps the other.
    const double dlam = p1.p[k] - p0.p[k], scale = o_.hi - o_.lo;
    const double norm =
        std::sqrt(integral(p1.mesh, dy2) / length + (dlam / scale) * (dlam / scale));
    if (!(norm > 0)) return false;
    const double t_lam = dlam / scale / norm;
    BvpProblem q;
    q.n = na;
    const BvpFun& fun = user_.fun;
    q.fun = [&fun, &p0, &p1, n, norm, length](std::span<const double> x, std::span<const double> y,
                                              std::span<const double> p, std::span<double> f) {
      const std::size_t P = x.size();
      const Callback c = fun(x, y.subspan(0, n * P), p, f.subspan(0, n * P));
      if (c != Callback::ok) return c;
      const std::vector<double> a = values_at(p1, x), b = values_at(p0, x);
      for (std::size_t j = 0; j < P; ++j) {
        double v = 0;
        for (std::size_t r = 0; r < n; ++r) {
          const double t = (a[r * P + j] - b[r * P + j]) / norm;
          v = v + (y[r * P + j] - a[r * P + j]) * t;
        }
        f[n * P + j] = v / length;
      }
      return c;
    };
    const BvpBc& bc = user_.bc;
    const double lam1 = p1.p[k];
    const std::size_t nb = n + m - 1;
    q.bc = [&bc, n, nb, k, lam1, t_lam, ds, scale](std::span<const double> ya,
                                                   std::span<const double> yb,
                                                   std::span<const double> p, std::span<double> r) {
      const Callback c = bc(ya.subspan(0, n), yb.subspan(0, n), p, r.subspan(0, nb));
      r[nb] = ya[n];
      r[nb + 1] = yb[n] + (p[k] - lam1) / scale * t_lam - ds;
      return c;
    };
    if (user_.fun_jac) q.fun_jac = corrector_fun_jac(p0, p1, norm);
    if (user_.bc_jac) q.bc_jac = corrector_bc_jac(t_lam / scale);
    const std::vector<double> S = blocks_of(user_.S, n, 1, na);
    q.S = S;
    // The predictor on p1's mesh: p1 + ds times the secant; the running
    // integral starts at 0.
    std::vector<double> guess(na * N1, 0.0);
    for (std::size_t j = 0; j < N1; ++j)
      for (std::size_t c = 0; c < n; ++c) {
        const double v1 = p1.y[c * N1 + j];
        guess[c * N1 + j] = v1 + ds * (v1 - y0[c * N1 + j]) / norm;
      }
    std::vector<double> p(p1.p);
    for (std::size_t l = 0; l < m; ++l) p[l] = p1.p[l] + ds * (p1.p[l] - p0.p[l]) / norm;
    BvpSolution augmented;
    const BvpOptions options = widened(o_.bvp, n, na);
    refusal = solve_from(q, options, p1.mesh, na, guess, p, augmented);
    if (!refusal.ok()) return false;
    // Meshes that did not settle are no fault of the step.
    if (unsettled(augmented)) {
      refusal = again_halved(std::move(q), options, p1.mesh, na, guess, p, augmented);
      if (!refusal.ok()) return false;
    }
    out = first_rows(augmented, n);
    iterations_ = augmented.report.iterations;
    return augmented.success();
  }

  // The corrector's df/dy and df/dp from the user's fun_jac: the user's
  // rows, and the running integral's, (secant / norm) / (b - a) in y.
  BvpFunJac corrector_fun_jac(const BvpSolution& p0, const BvpSolution& p1, double norm) const {
    const BvpFunJac& jac = user_.fun_jac;
    const std::size_t n = n_, m = m_, na = n + 1;
    const double length = b_ - a_;
    return [&jac, &p0, &p1, n, m, na, norm, length](
               std::span<const double> x, std::span<const double> y, std::span<const double> p,
               std::span<double> dfdy, std::span<double> dfdp) {
      const std::size_t P = x.size();
      std::vector<double> uy(n * n * P), up(n * m * P);
      const Callback c = jac(x, y.subspan(0, n * P), p, uy, up);
      if (c != Callback::ok) return c;
      const std::vector<double> a = values_at(p1, x), b = values_at(p0, x);
      std::fill(dfdy.begin(), dfdy.end(), 0.0);
      std::fill(dfdp.begin(), dfdp.end(), 0.0);
      for (std::size_t r = 0; r < n; ++r)
        for (std::size_t j = 0; j < P; ++j) {
          for (std::size_t d = 0; d < n; ++d) dfdy[(r * na + d) * P + j] = uy[(r * n + d) * P + j];
          for (std::size_t l = 0; l < m; ++l) dfdp[(r * m + l) * P + j] = up[(r * m + l) * P + j];
          dfdy[(n * na + r) * P + j] = (a[r * P + j] - b[r * P + j]) / norm / length;
        }
      return c;
    };
  }

  // The corrector's boundary derivatives from the user's bc_jac: the
  // user's rows, then z(a) = 0 and the arclength condition, whose
  // derivative in p[k] is t_lam / (hi - lo).
  BvpBcJac corrector_bc_jac(double dlam) const {
    const BvpBcJac& jac = user_.bc_jac;
    const std::size_t n = n_, m = m_, k = o_.k, na = n + 1, nb = n + m - 1;
    return [&jac, n, m, k, na, nb, dlam](std::span<const double> ya, std::span<const double> yb,
                                         std::span<const double> p, std::span<double> dya,
                                         std::span<double> dyb, std::span<double> dp) {
      std::vector<double> ua(nb * n), ub(nb * n), up(nb * m);
      const Callback c = jac(ya.subspan(0, n), yb.subspan(0, n), p, ua, ub, up);
      if (c != Callback::ok) return c;
      std::fill(dya.begin(), dya.end(), 0.0);
      std::fill(dyb.begin(), dyb.end(), 0.0);
      std::fill(dp.begin(), dp.end(), 0.0);
      for (std::size_t i = 0; i < nb; ++i) {
        for (std::size_t d = 0; d < n; ++d) {
          dya[i * na + d] = ua[i * n + d];
          dyb[i * na + d] = ub[i * n + d];
        }
        for (std::size_t l = 0; l < m; ++l) dp[i * m + l] = up[i * m + l];
      }
      dya[nb * na + n] = 1;
      dyb[(nb + 1) * na + n] = 1;
      dp[(nb + 1) * m + k] = dlam;
      return c;
    };
  }

  // f_y phi + f_p psi at the points (phi n x P, psi the m parameters'
  // direction, 0 at k): from fun_jac when given, else by `along`, phi's
  // step point by point (f at a point depends on y there alone) and psi's
  // on its own, since p is shared by the points.
  Callback fun_linear(std::span<const double> x, std::span<const double> y,
                      std::span<const double> p, std::span<const double> phi,
                      std::span<const double> psi, std::span<double> out) const {
    const std::size_t n = n_, m = m_, P = x.size();
    if (user_.fun_jac) {
      std::vector<double> dfdy(n * n * P), dfdp(n * m * P);
      const Callback c = user_.fun_jac(x, y, p, dfdy, dfdp);
      if (c == Callback::ok) jac_times(n, m, P, dfdy, dfdp, phi, psi, out);
      return c;
    }
    const BvpFun& fun = user_.fun;
    std::vector<double> h(n * P);
    for (std::size_t j = 0; j < P; ++j) {
      double ymax = 0, vmax = 0;
      for (std::size_t c = 0; c < n; ++c) {
        ymax = std::max(ymax, std::fabs(y[c * P + j]));
        vmax = std::max(vmax, std::fabs(phi[c * P + j]));
      }
      for (std::size_t c = 0; c < n; ++c) h[c * P + j] = richardson_step(ymax, vmax);
    }
    Callback c =
        along([&](std::span<const double> w, std::span<double> r) { return fun(x, w, p, r); }, y,
              phi, h, h, out);
    if (c != Callback::ok || largest_abs(psi) == 0) return c;
    const std::vector<double> hp(m, richardson_step(largest_abs(p), largest_abs(psi))),
        ho(n * P, hp[0]);
    std::vector<double> fp(n * P);
    c = along([&](std::span<const double> w, std::span<double> r) { return fun(x, y, w, r); }, p,
              psi, hp, ho, fp);
    for (std::size_t i = 0; i < n * P; ++i) out[i] = out[i] + fp[i];
    return c;
  }

  // bc_ya phi(a) + bc_yb phi(b) + bc_p psi: from bc_jac when given, else
  // by `along` in all of them at once.
  Callback bc_linear(std::span<const double> ya, std::span<const double> yb,
                     std::span<const double> p, std::span<const double> pa,
                     std::span<const double> pb, std::span<const double> psi,
                     std::span<double> out) const {
    const std::size_t n = n_, m = m_, nb = n + m - 1;
    if (user_.bc_jac) {
      std::vector<double> dya(nb * n), dyb(nb * n), dp(nb * m);
      const Callback c = user_.bc_jac(ya, yb, p, dya, dyb, dp);
      if (c == Callback::ok) bc_jac_times(n, m, nb, dya, dyb, dp, pa, pb, psi, out);
      return c;
    }
    std::vector<double> u(ya.begin(), ya.end()), v(pa.begin(), pa.end());
    u.insert(u.end(), yb.begin(), yb.end());
    u.insert(u.end(), p.begin(), p.end());
    v.insert(v.end(), pb.begin(), pb.end());
    v.insert(v.end(), psi.begin(), psi.end());
    const std::vector<double> hu(u.size(), richardson_step(largest_abs(u), largest_abs(v))),
        ho(nb, hu[0]);
    const BvpBc& bc = user_.bc;
    return along(
        [&](std::span<const double> w, std::span<double> r) {
          return bc(w.subspan(0, n), w.subspan(n, n), w.subspan(2 * n, m), r);
        },
        u, v, hu, ho, out);
  }

  // The extended parameters: p, then psi for every p_l but p[k]; psi
  // spread over the m parameters, 0 at k.
  void split(std::span<const double> pe, std::vector<double>& p, std::vector<double>& psi) const {
    const std::size_t m = m_, k = o_.k;
    p.assign(pe.begin(), pe.begin() + static_cast<std::ptrdiff_t>(m));
    psi.assign(m, 0.0);
    for (std::size_t l = 0, q = m; l < m; ++l)
      if (l != k) psi[l] = pe[q++];
  }

  // The extended system's df/dy and df/dp from the user's fun_jac: f_y and
  // f_p where they stand, |phi|^2's 2 phi / (b - a), and the derivatives of
  // f_y phi + f_p psi in y and p by forward differences of fun_jac (for
  // Newton's method only; the residuals take fun_jac itself).
  BvpFunJac fold_fun_jac() const {
    return [this](std::span<const double> x, std::span<const double> y, std::span<const double> pe,
                  std::span<double> dfdy, std::span<double> dfdp) {
      const std::size_t n = n_, m = m_, k = o_.k, P = x.size(), ne = 2 * n + 1, me = 2 * m - 1;
      std::vector<double> p, psi, uy(n * n * P), up(n * m * P), lin(n * P), moved(n * P);
      split(pe, p, psi);
      const std::span<const double> yy = y.subspan(0, n * P), phi = y.subspan(n * P, n * P);
      Callback c = user_.fun_jac(x, yy, p, uy, up);
      if (c != Callback::ok) return c;
      jac_times(n, m, P, uy, up, phi, psi, lin);
      std::fill(dfdy.begin(), dfdy.end(), 0.0);
      std::fill(dfdp.begin(), dfdp.end(), 0.0);
      for (std::size_t r = 0; r < n; ++r)
        for (std::size_t j = 0; j < P; ++j) {
          for (std::size_t d = 0; d < n; ++d) {
            dfdy[(r * ne + d) * P + j] = uy[(r * n + d) * P + j];
            dfdy[((n + r) * ne + n + d) * P + j] = uy[(r * n + d) * P + j];
          }
          for (std::size_t l = 0, q = m; l < m; ++l) {
            dfdp[(r * me + l) * P + j] = up[(r * m + l) * P + j];
            if (l != k) dfdp[((n + r) * me + q++) * P + j] = up[(r * m + l) * P + j];
          }
          dfdy[(2 * n * ne + n + r) * P + j] = 2 * phi[r * P + j] / (b_ - a_);
        }
      std::vector<double> ym(yy.begin(), yy.end()), pm(p), step(P), jy(n * n * P), jp(n * m * P);
      for (std::size_t d = 0; d < n; ++d) {
        for (std::size_t j = 0; j < P; ++j) {
          step[j] = newton_step(yy[d * P + j]);
          ym[d * P + j] = yy[d * P + j] + step[j];
        }
        if ((c = user_.fun_jac(x, ym, p, jy, jp)) != Callback::ok) return c;
        jac_times(n, m, P, jy, jp, phi, psi, moved);
        for (std::size_t r = 0; r < n; ++r)
          for (std::size_t j = 0; j < P; ++j)
            dfdy[((n + r) * ne + d) * P + j] = (moved[r * P + j] - lin[r * P + j]) / step[j];
        for (std::size_t j = 0; j < P; ++j) ym[d * P + j] = yy[d * P + j];
      }
      for (std::size_t l = 0; l < m; ++l) {
        const double h = newton_step(p[l]);
        pm[l] = p[l] + h;
        if ((c = user_.fun_jac(x, yy, pm, jy, jp)) != Callback::ok) return c;
        pm[l] = p[l];
        jac_times(n, m, P, jy, jp, phi, psi, moved);
        for (std::size_t i = 0; i < n * P; ++i)
          dfdp[((n + i / P) * me + l) * P + i % P] = (moved[i] - lin[i]) / h;
      }
      return c;
    };
  }

  // The extended system's boundary derivatives from the user's bc_jac, in
  // the same way: the linearised rows differenced in ya, yb and p.
  BvpBcJac fold_bc_jac() const {
    return [this](std::span<const double> ya, std::span<const double> yb,
                  std::span<const double> pe, std::span<double> dya, std::span<double> dyb,
                  std::span<double> dp) {
      const std::size_t n = n_, m = m_, k = o_.k, nb = n + m - 1, ne = 2 * n + 1, me = 2 * m - 1;
      std::vector<double> p, psi, A(nb * n), B(nb * n), C(nb * m), lin(nb), moved(nb);
      split(pe, p, psi);
      const std::span<const double> pa = ya.subspan(n, n), pb = yb.subspan(n, n);
      std::vector<double> a(ya.begin(), ya.begin() + static_cast<std::ptrdiff_t>(n)),
          b(yb.begin(), yb.begin() + static_cast<std::ptrdiff_t>(n)), pm(p);
      Callback c = user_.bc_jac(a, b, p, A, B, C);
      if (c != Callback::ok) return c;
      bc_jac_times(n, m, nb, A, B, C, pa, pb, psi, lin);
      std::fill(dya.begin(), dya.end(), 0.0);
      std::fill(dyb.begin(), dyb.end(), 0.0);
      std::fill(dp.begin(), dp.end(), 0.0);
      for (std::size_t i = 0; i < nb; ++i) {
        for (std::size_t d = 0; d < n; ++d) {
          dya[i * ne + d] = dya[(nb + i) * ne + n + d] = A[i * n + d];
          dyb[i * ne + d] = dyb[(nb + i) * ne + n + d] = B[i * n + d];
        }
        for (std::size_t l = 0, q = m; l < m; ++l) {
          dp[i * me + l] = C[i * m + l];
          if (l != k) dp[(nb + i) * me + q++] = C[i * m + l];
        }
      }
      dya[2 * nb * ne + 2 * n] = 1;
      dyb[(2 * nb + 1) * ne + 2 * n] = 1;
      std::vector<double> jA(nb * n), jB(nb * n), jC(nb * m);
      // Column `col` of the linearised rows: bc_jac at v moved by h.
      const auto column = [&](double& v, std::span<double> out, std::size_t cols, std::size_t col) {
        const double v0 = v, h = newton_step(v0);
        v = v0 + h;
        const Callback r = user_.bc_jac(a, b, pm, jA, jB, jC);
        v = v0;
        if (r != Callback::ok) return r;
        bc_jac_times(n, m, nb, jA, jB, jC, pa, pb, psi, moved);
        for (std::size_t i = 0; i < nb; ++i) out[(nb + i) * cols + col] = (moved[i] - lin[i]) / h;
        return r;
      };
      for (std::size_t d = 0; d < n; ++d)
        if ((c = column(a[d], dya, ne, d)) != Callback::ok ||
            (c = column(b[d], dyb, ne, d)) != Callback::ok)
          return c;
      for (std::size_t l = 0; l < m; ++l)
        if ((c = column(pm[l], dp, me, l)) != Callback::ok) return c;
      return c;
    };
  }

  // The fold near `near` (between the two neighbours), from the extended
  // system: y' = f, phi' = f_y phi + f_p psi, int |phi|^2 dx = b - a, with
  // psi the parameters' part of the null vector (p[k] excluded).
  bool fold(const BvpSolution& before, const BvpSolution& near, const BvpSolution& after,
            BvpSolution& out) {
    const std::size_t n = n_, m = m_, k = o_.k, N = near.x.size(), ne = 2 * n + 1;
    const double length = b_ - a_;
    // The null vector's guess: the chord from before to after at near's nodes.
    const std::vector<double> yb0 = values_at(before, near.x), ya1 = values_at(after, near.x);
    std::vector<double> phi(n * N), phi2(N, 0.0);
    for (std::size_t i = 0; i < n * N; ++i) phi[i] = ya1[i] - yb0[i];
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t c = 0; c < n; ++c) phi2[j] = phi2[j] + phi[c * N + j] * phi[c * N + j];
    const double scale = std::sqrt(integral(near.mesh, phi2) / length);
    if (!(scale > 0)) return false;
    for (double& v : phi) v = v / scale;
    BvpProblem q;
    q.n = ne;
    const BvpFun& fun = user_.fun;
    q.fun = [this, &fun, n, length](std::span<const double> x, std::span<const double> y,
                                    std::span<const double> pe, std::span<double> f) {
      const std::size_t P = x.size();
      std::vector<double> p, psi;
      split(pe, p, psi);
      Callback c = fun(x, y.subspan(0, n * P), p, f.subspan(0, n * P));
      if (c != Callback::ok) return c;
      c = fun_linear(x, y.subspan(0, n * P), p, y.subspan(n * P, n * P), psi,
                     f.subspan(n * P, n * P));
      if (c != Callback::ok) return c;
      for (std::size_t j = 0; j < P; ++j) {
        double v = 0;
        for (std::size_t c2 = 0; c2 < n; ++c2) v = v + y[(n + c2) * P + j] * y[(n + c2) * P + j];
        f[2 * n * P + j] = v / length;
      }
      return Callback::ok;
    };
    const BvpBc& bc = user_.bc;
    const std::size_t nb = n + m - 1;
    q.bc = [this, &bc, n, nb](std::span<const double> ya, std::span<const double> yb,
                              std::span<const double> pe, std::span<double> r) {
      std::vector<double> p, psi;
      split(pe, p, psi);
      Callback c = bc(ya.subspan(0, n), yb.subspan(0, n), p, r.subspan(0, nb));
      if (c != Callback::ok) return c;
      c = bc_linear(ya.subspan(0, n), yb.subspan(0, n), p, ya.subspan(n, n), yb.subspan(n, n), psi,
                    r.subspan(nb, nb));
      if (c != Callback::ok) return c;
      r[2 * nb] = ya[2 * n];
      r[2 * nb + 1] = yb[2 * n] - 1;
      return Callback::ok;
    };
    if (user_.fun_jac) q.fun_jac = fold_fun_jac();
    if (user_.bc_jac) q.bc_jac = fold_bc_jac();
    const std::vector<double> S = blocks_of(user_.S, n, 2, ne);
    q.S = S;
    std::vector<double> guess(ne * N, 0.0);
    for (std::size_t i = 0; i < n * N; ++i) {
      guess[i] = near.y[i];
      guess[n * N + i] = phi[i];
    }
    std::vector<double> p(near.p);
    for (std::size_t l = 0; l < m; ++l)
      if (l != k) p.push_back((after.p[l] - before.p[l]) / scale);
    BvpSolution extended;
    const BvpOptions options = widened(o_.bvp, n, ne);
    if (!solve_from(q, options, near.mesh, ne, guess, p, extended).ok()) return false;
    if (unsettled(extended)) {
      // Once more from the best solution reached, on its mesh halved.
      const MeshTable mesh = extended.mesh;
      const std::vector<double> y = extended.y, pe = extended.p;
      if (!again_halved(std::move(q), options, mesh, ne, y, pe, extended).ok()) return false;
    }
    if (!extended.success()) return false;
    out = first_rows(extended, n);
    out.p.resize(m);  // the null vector's parameter part is not the problem's
    out.m = m;
    return true;
  }

  // Whether the step from p1 to next goes on the way p0 to p1 went: a
  // positive inner product of the two chords (in the arclength norm).
  bool forward(const BvpSolution& p0, const BvpSolution& p1, const BvpSolution& next) const {
    const std::size_t n = n_, k = o_.k, N = p1.x.size();
    const std::vector<double> y0 = values_at(p0, p1.x), y2 = values_at(next, p1.x);
    std::vector<double> dot(N, 0.0);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t c = 0; c < n; ++c)
        dot[j] = dot[j] + (p1.y[c * N + j] - y0[c * N + j]) * (y2[c * N + j] - p1.y[c * N + j]);
    const double scale = o_.hi - o_.lo;
    const double inner = integral(p1.mesh, dot) / (b_ - a_) +
                         (p1.p[k] - p0.p[k]) / scale * ((next.p[k] - p1.p[k]) / scale);
    return inner > 0;
  }

  // Whether f lies ahead of mid along the chord from first to last.
  bool ahead(const BvpSolution& first, const BvpSolution& mid, const BvpSolution& last,
             const BvpSolution& f) const {
    const std::size_t n = n_, k = o_.k, N = mid.x.size();
    const std::vector<double> a = values_at(first, mid.x), b = values_at(last, mid.x),
                              c = values_at(f, mid.x);
    std::vector<double> dot(N, 0.0);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t r = 0; r < n; ++r)
        dot[j] = dot[j] + (c[r * N + j] - mid.y[r * N + j]) * (b[r * N + j] - a[r * N + j]);
    const double scale = o_.hi - o_.lo;
    return integral(mid.mesh, dot) / (b_ - a_) +
               (f.p[k] - mid.p[k]) / scale * ((last.p[k] - first.p[k]) / scale) >
           0;
  }

  int iterations() const { return iterations_; }

 private:
  const BvpProblem& user_;
  const ContinuationOptions& o_;
  std::size_t n_ = 0, m_ = 0;
  double a_ = 0, b_ = 1;
  int iterations_ = 0;
};

double largest(const std::vector<double>& v) {
  double top = 0;
  for (const double x : v) top = std::max(top, x);
  return top;
}

// The options: k a parameter, [lo, hi] an interval holding the first lam,
// the steps finite and not negative, at least two points.
Status check_options(const BvpProblem& problem, const ContinuationOptions& options) {
  const std::size_t m = problem.p.size();
  Status s;
  if (m == 0) return refuse(Form::no_parameter, "p");
  if (options.k >= m) {
    s = refuse(Form::not_integer, "k");
    s.expected = 0;
    s.limit = static_cast<long long>(m) - 1;
    s.value = static_cast<double>(options.k);
    return s;
  }
  const double lo = options.lo, hi = options.hi;
  if (s = check::interval("p_span", Interval{lo, hi}); !s.ok()) return s;
  const double lam0 = problem.p[options.k];
  if (!(lam0 >= lo && lam0 <= hi)) {
    s = refuse(Form::outside, "p[k]");
    s.alpha = lo;
    s.beta = hi;
    s.value = lam0;
    return s;
  }
  for (const auto& [name, v] :
       {std::pair{"step", options.step}, std::pair{"max_step", options.max_step},
        std::pair{"min_step", options.min_step}})
    if (!(std::isfinite(v) && v >= 0)) {
      s = refuse(Form::not_positive, name);
      s.code = Errc::bad_option;  // a step, not a tolerance
      s.value = v;
      return s;
    }
  // No step shorter than the least may be longer than the longest.
  const double longest = options.max_step > 0 ? options.max_step : (hi - lo) / 5;
  if (options.min_step > longest) {
    s = refuse(Form::above_largest_step, "min_step");
    s.value = options.min_step;
    s.alpha = longest;
    return s;
  }
  if (s = detail::integer("verbose", options.verbose, 0, verbose_limit); !s.ok()) return s;
  if (options.max_points < 2) {
    s = refuse(Form::not_integer, "max_points");
    s.expected = 2;
    s.limit = std::numeric_limits<int>::max();
    s.value = static_cast<double>(options.max_points);
    return s;
  }
  return s;
}

// A failed solve the host's own error or an interrupt ended: no retry.
bool host_stopped(const BvpSolution& sol) {
  return sol.report.outcome == Outcome::interrupted ||
         (sol.report.outcome == Outcome::callback_failed && sol.component < 0 && sol.residual < 0);
}

// The branch, point by point.
class Follower {
 public:
  Follower(const BvpProblem& problem, const ContinuationOptions& options, Branch& out)
      : problem_(problem), o_(options), out_(out), tracer_(problem, options), k_(options.k) {
    const double span = o_.hi - o_.lo;
    // Steps along the branch in the arclength norm, lam in units of the span.
    max_step_ = o_.max_step > 0 ? o_.max_step / span : 0.2;
    min_step_ = o_.min_step > 0 ? o_.min_step / span : 1e-8;
    ds_ = o_.step > 0 ? o_.step / span : 0.02;
    // A first step below the least is the least.
    ds_ = std::clamp(ds_, min_step_, std::max(min_step_, max_step_));
  }

  // The first point, at the guess's lam; the second a natural step on;
  // `done` when the branch ended there.
  Status first_points(bool& done);
  // Pseudo-arclength steps along the secant of the last two points.
  Status steps();
  // The branch's closing message.
  void close();

 private:
  void add(const BvpSolution& sol);
  void stop(Outcome why, const std::string& text) {
    out_.outcome = why;
    out_.message = text;
  }
  // A step halved; false (the branch stopped) once it falls below the least.
  bool shorter(const char* after, double lam, Outcome why);
  // The branch stopped: the step fell below the least after lam.
  void too_short(const char* after, double lam, Outcome why);
  Status step(bool& done);
  // The fold between the last three points, when lam turned back there;
  // false when the branch goes back to locate it in shorter steps.
  bool fold();

  const BvpProblem& problem_;
  const ContinuationOptions& o_;
  Branch& out_;
  Tracer tracer_;
  const std::size_t k_;
  double max_step_ = 0, min_step_ = 0, ds_ = 0;
  int retries_ = 0;  // of the fold being located
};

void Follower::add(const BvpSolution& sol) {
  out_.points.push_back(sol);
  out_.lam.push_back(sol.p[k_]);
  out_.error.push_back(sol.report.error);
  if (o_.verbose >= 2)
    say(o_.bvp.print, "point %4zu: lam = %.15g, %zu nodes, %d Newton iterations, error %.3g of tol",
        out_.points.size(), sol.p[k_], sol.x.size(), sol.report.iterations, sol.report.error);
}

bool Follower::shorter(const char* after, double lam, Outcome why) {
  ds_ = ds_ / 2;
  if (ds_ >= min_step_) return true;
  too_short(after, lam, why);
  return false;
}

void Follower::too_short(const char* after, double lam, Outcome why) {
  char text[400];
  std::snprintf(text, sizeof text,
                "stopped: the step fell below its minimum %.3g after lam = %.15g: %s",
                min_step_ * (o_.hi - o_.lo), lam, after);
  stop(why, text);
}

Status Follower::first_points(bool& done) {
  done = true;
  const double lam0 = problem_.p[k_], span = o_.hi - o_.lo;
  BvpSolution first;
  // A plain solve at lam fixed, from the user's guess.
  if (Status s = solve_bvp(tracer_.at_fixed(lam0), o_.bvp, first); !s.ok()) return s;
  if (!first.success()) {
    stop(first.report.outcome, "stopped at the first point: " + first.message);
    return {};
  }
  add(first);
  const double direction = lam0 < o_.hi ? 1 : -1;
  BvpSolution second;
  double natural = ds_ * span;
  for (;;) {
    Status refusal;
    if (tracer_.fixed(lam0 + direction * natural, first, second, refusal)) break;
    if (!refusal.ok() && refusal.code != Errc::bad_function) return refusal;
    if (refusal.ok() && host_stopped(second)) {
      stop(second.report.outcome, second.message);
      return {};
    }
    natural = natural / 2;
    if (natural < min_step_ * span) {
      too_short(second.message.c_str(), lam0, Outcome::no_convergence);
      return {};
    }
  }
  add(second);
  done = false;
  return {};
}

Status Follower::steps() {
  for (;;) {
    if (out_.points.size() >= o_.max_points) {
      char text[400];
      std::snprintf(text, sizeof text, "stopped after the %zu points allowed, at lam = %.15g",
                    o_.max_points, out_.lam.back());
      stop(Outcome::node_limit, text);
      return {};
    }
    bool done = false;
    if (Status s = step(done); !s.ok() || done) return s;
  }
}

// One step: the corrector from the last two points, a shorter step when it
// fails or goes back, the point kept, and a fold located when lam turned.
Status Follower::step(bool& done) {
  const std::size_t last = out_.points.size() - 1;
  const BvpSolution& p0 = out_.points[last - 1];
  const BvpSolution& p1 = out_.points[last];
  BvpSolution next;
  Status refusal;
  if (!tracer_.arclength(p0, p1, ds_, next, refusal)) {
    // Values that are not finite at the step's prediction (a refusal of
    // its first guess) or on the way to it: a shorter step, as for any
    // failed one; a host's own error or an interrupt ends the branch.
    std::string why = next.message;
    Outcome failed = next.report.outcome;
    if (!refusal.ok()) {
      if (refusal.code != Errc::bad_function) return refusal;
      char buf[message_capacity];
      why = message(refusal, 0, buf, sizeof buf);
      failed = Outcome::callback_failed;
    } else if (host_stopped(next)) {
      stop(next.report.outcome, next.message);
      done = true;
      return {};
    }
    done = !shorter(
        why.c_str(), p1.p[k_],
        failed == Outcome::callback_failed ? Outcome::callback_failed : Outcome::no_convergence);
    return {};
  }
  // A point the corrector found behind the last one (a Newton's method
  // drawn back to the branch just traced) is no step on: shorter steps.
  if (!(tracer_.forward(p0, p1, next))) {
    done = !shorter("the branch turned back on itself", p1.p[k_], Outcome::no_convergence);
    return {};
  }
  const int it = tracer_.iterations();
  if (it <= 4) ds_ = std::min(2 * ds_, max_step_);
  if (it >= 10) ds_ = ds_ / 2;
  const double lam = next.p[k_];
  if (lam > o_.hi || lam < o_.lo) {
    // The end of the span: the point on it, at lam fixed; the branch ends
    // short of success when that solve fails.
    BvpSolution end;
    const double at = lam > o_.hi ? o_.hi : o_.lo;
    done = true;
    if (tracer_.fixed(at, next, end, refusal)) {
      add(end);
      stop(Outcome::converged, "");
      return {};
    }
    if (!refusal.ok() && refusal.code != Errc::bad_function) return refusal;
    char buf[message_capacity], text[400];
    std::snprintf(text, sizeof text, "stopped: the solve at the end of the span, lam = %.15g: %s",
                  at, refusal.ok() ? end.message.c_str() : message(refusal, 0, buf, sizeof buf));
    stop(refusal.ok() ? end.report.outcome : Outcome::callback_failed, text);
    return {};
  }
  add(next);
  fold();
  return {};
}

bool Follower::fold() {
  const std::size_t z = out_.points.size() - 1;
  const double before = out_.lam[z - 1] - out_.lam[z - 2], after = out_.lam[z] - out_.lam[z - 1];
  if (!((before > 0 && after < 0) || (before < 0 && after > 0))) return true;
  // The extended system from the middle point, else from either
  // neighbour, with the null vector's guess the chord across.
  BvpSolution at;
  bool located = false;
  for (const std::size_t from : {z - 1, z, z - 2})
    if (!located) located = tracer_.fold(out_.points[z - 2], out_.points[from], out_.points[z], at);
  // Too far from the fold for Newton's method on the extended system:
  // back to the point before the last two, and on in shorter steps.
  if (!located && retries_ < 6 && z >= 3) {
    ++retries_;
    out_.points.resize(z - 1);
    out_.lam.resize(z - 1);
    out_.error.resize(z - 1);
    ds_ = ds_ / 4;
    return false;
  }
  retries_ = 0;
  out_.fold_located.push_back(located);
  out_.fold_lam.push_back(located ? at.p[k_] : out_.lam[z - 1]);
  out_.folds.push_back(located ? at : out_.points[z - 1]);
  // The fold follows the middle point when it lies ahead of it along the
  // chord from the first to the last of the three.
  out_.fold_after.push_back(
      located && tracer_.ahead(out_.points[z - 2], out_.points[z - 1], out_.points[z], at) ? z - 1
                                                                                           : z - 2);
  if (o_.verbose >= 1) say(o_.bvp.print, "fold at lam = %.15g", out_.fold_lam.back());
  return true;
}

void Follower::close() {
  char text[400];
  const std::size_t unlocated = static_cast<std::size_t>(
      std::count(out_.fold_located.begin(), out_.fold_located.end(), false));
  if (out_.outcome == Outcome::converged && unlocated > 0) {
    // A fold seen but not located is no success: its value is only a point near it.
    std::snprintf(text, sizeof text,
                  "stopped short of success: %zu of the %zu folds could not be located by the "
                  "extended system; their values are the nearest points'",
                  unlocated, out_.fold_lam.size());
    stop(Outcome::tolerance_missed, text);
  }
  if (out_.outcome == Outcome::converged) {
    std::snprintf(text, sizeof text,
                  "converged: %zu points from lam = %.15g to %.15g, %zu folds, the largest error "
                  "estimate %.3g of the tolerance",
                  out_.points.size(), out_.lam.front(), out_.lam.back(), out_.fold_lam.size(),
                  largest(out_.error));
    out_.message = text;
  }
  if (o_.verbose >= 1) say(o_.bvp.print, "%s", out_.message.c_str());
}

}  // namespace

Status continuation(const BvpProblem& problem, const ContinuationOptions& options, Branch& out) {
  out = Branch{};
  if (Status s = detail::two_points_only(problem.x); !s.ok()) return s;
  if (Status s = check_options(problem, options); !s.ok()) return s;
  // A point the corrector misses is the branch's to handle, with a shorter
  // step, not the homotopy's.
  ContinuationOptions own = options;
  own.bvp.homotopy = false;
  Follower follower(problem, own, out);
  bool done = false;
  if (Status s = follower.first_points(done); !s.ok() || done) return s;
  if (Status s = follower.steps(); !s.ok()) return s;
  follower.close();
  return {};
}

}  // namespace velm
