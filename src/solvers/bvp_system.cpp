// The collocation system of one mesh: the residuals at the Gauss points,
// their Jacobians, and the Newton system condensed element by element to a
// banded one of the values at the breaks, factored by LAPACK.
#include <algorithm>
#include <cmath>
#include <utility>
#include <velm/check.hpp>

#include "../toolkit/storage.hpp"
#include "bvp_internal.hpp"

namespace velm::detail::bvp {

// The LU factors with partial pivoting of the m x n column-major matrix A
// (m >= n), in place, by LAPACK's unblocked band LU with the full
// bandwidth: the band routines are LAPACK's own code on every BLAS, while
// the dense ones may be the BLAS's replacements, whose results can depend
// on its threads. As with the band LU, row j's exchange with pivots[j] is
// made just before column j's elimination (see apply_lower). False when
// singular.
bool dense_lu(std::size_t m, std::size_t n, double* A, std::vector<Int>& pivots) {
  pivots.assign(n, 0);
  if (n == 0) return true;
  const Int M = static_cast<Int>(m), N = static_cast<Int>(n);
  const Int kl = M - 1, ku = N - 1, ld = 2 * kl + ku + 1;
  std::vector<double> band(static_cast<std::size_t>(ld) * n, 0.0);
  auto at = [&](std::size_t i, std::size_t j) -> double& {
    return band[static_cast<std::size_t>(kl + ku) + i - j + j * static_cast<std::size_t>(ld)];
  };
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) at(i, j) = A[i + j * m];
  Int info = 0;
  dgbtf2_(&M, &N, &kl, &ku, band.data(), &ld, pivots.data(), &info);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i)
      // Fill reaches kl + ku above the diagonal at most; below it, the multipliers.
      A[i + j * m] = i + static_cast<std::size_t>(kl + ku) >= j ? at(i, j) : 0.0;
  return info == 0;
}

// x (m values) through the row exchanges and unit lower factor of
// dense_lu's first n columns.
void apply_lower(std::size_t m, std::size_t n, const double* LU, const std::vector<Int>& pivots,
                 double* x) {
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t pj = static_cast<std::size_t>(pivots[j] - 1);
    if (pj != j) std::swap(x[j], x[pj]);
    const double v = x[j];
    if (v == 0) continue;
    for (std::size_t i = j + 1; i < m; ++i) x[i] = x[i] - LU[i + j * m] * v;
  }
}

// x through the upper factor of dense_lu's n x n leading block.
void apply_upper_inverse(std::size_t m, std::size_t n, const double* LU, double* x) {
  for (std::size_t i = n; i-- > 0;) {
    double v = x[i];
    for (std::size_t j = i + 1; j < n; ++j) v = v - LU[i + j * m] * x[j];
    x[i] = v / LU[i + i * m];
  }
}

// The Gauss points of k nodes on [0, 1].
Status gauss_points(int k, std::vector<double>& g) {
  g.assign(static_cast<std::size_t>(k), 0.0);
  std::vector<double> w(g.size()), scratch(rule_scratch(g.size()));
  RuleSpan out{g, w, {}, {}};
  return rule(RuleKind::gauss, k, {}, {}, out, scratch);
}

// Rows of the order-th derivative at the points of the interpolant on t.
Status rows_at(const std::vector<double>& t, const std::vector<double>& points, int order,
               std::vector<double>& out) {
  out.assign(points.size() * t.size(), 0.0);
  std::vector<double> scratch(interp_scratch(t.size(), static_cast<std::size_t>(order)));
  return interp(t, points, order, MatrixView::row_major(out.data(), points.size(), t.size()),
                scratch);
}

// The values at the nodes t to the coefficients of the Legendre
// polynomials on [0, 1]: the inverse of V_ij = P_j(2 t_i - 1), by LAPACK.
Status legendre_map(const std::vector<double>& t, std::vector<double>& out) {
  std::vector<double> V(t.size() * t.size());  // column-major
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double s = 2 * t[i] - 1;
    double before = 1, now = s;
    V[i] = 1;
    if (t.size() > 1) V[i + t.size()] = s;
    for (std::size_t j = 2; j < t.size(); ++j) {
      const double jj = static_cast<double>(j);
      const double next = ((2 * jj - 1) * s * now - (jj - 1) * before) / jj;
      V[i + j * t.size()] = next;
      before = now;
      now = next;
    }
  }
  out.assign(t.size() * t.size(), 0.0);
  for (std::size_t i = 0; i < t.size(); ++i) out[i + i * t.size()] = 1;
  std::vector<Int> pivots;
  Status s;
  if (!dense_lu(t.size(), t.size(), V.data(), pivots)) s.code = Errc::no_convergence;
  for (std::size_t j = 0; s.ok() && j < t.size(); ++j) {
    apply_lower(t.size(), t.size(), V.data(), pivots, out.data() + j * t.size());
    apply_upper_inverse(t.size(), t.size(), V.data(), out.data() + j * t.size());
  }
  return s;  // out: column-major, coefficient i of value j at out[i + j p]
}

const Degree* Degrees::get(const UnitElement& u, Status& s) {
  const std::size_t p = static_cast<std::size_t>(u.p);
  if (p >= cache_.size()) cache_.resize(p + 1);
  if (!cache_[p]) {
    auto d = std::make_unique<Degree>();
    d->p = u.p;
    const int k = u.p - 1;
    s = gauss_points(k, d->g);
    if (s.ok()) s = rows_at(u.t, d->g, 0, d->P);
    if (s.ok()) s = rows_at(u.t, d->g, 1, d->D);
    if (s.ok()) s = gauss_points(k + 1, d->rg);
    if (s.ok()) s = rows_at(u.t, d->rg, 0, d->RP);
    if (s.ok()) s = rows_at(u.t, d->rg, 1, d->RD);
    if (s.ok()) s = rows_at(u.t, {0.0, 1.0}, 1, d->ED);
    if (s.ok()) d->legendre = legendre_.get(u, s);
    if (!s.ok()) return nullptr;
    cache_[p] = std::move(d);
  }
  return cache_[p].get();
}

Status System::prepare() {
  const auto els = mesh_.elements();
  ops_.resize(els.size());
  first_.resize(els.size() + 1);
  std::size_t G = 0;
  for (std::size_t e = 0; e < els.size(); ++e) {
    Status s;
    ops_[e] = degrees_.get(mesh_.unit(e), s);
    if (!s.ok()) return s;
    first_[e] = G;
    G += static_cast<std::size_t>(els[e].nodes - 1);
  }
  first_[els.size()] = G;
  xg_.resize(G);
  for (std::size_t e = 0; e < els.size(); ++e) {
    const Element& E = els[e];
    const double h = E.b - E.a;
    for (int i = 0; i < E.nodes - 1; ++i)
      xg_[first_[e] + static_cast<std::size_t>(i)] =
          detail::map_point({E.a, E.b}, h, ops_[e]->g[static_cast<std::size_t>(i)]);
  }
  return {};
}

bool System::residual(const std::vector<double>& V, std::vector<double>& R, std::vector<double>& r,
                      Fault& f) {
  const std::size_t n = pr_.n, G = xg_.size(), N = mesh_.nodes();
  Y_.assign(n * G, 0.0);
  F_.assign(n * G, 0.0);
  const auto els = mesh_.elements();
  for (std::size_t e = 0; e < els.size(); ++e) {
    const Degree& d = *ops_[e];
    const std::size_t p = static_cast<std::size_t>(d.p), k = p - 1;
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t c = 0; c < n; ++c) {
        double v = 0;
        for (std::size_t j = 0; j < p; ++j) v = v + d.P[i * p + j] * V[(els[e].first + j) * n + c];
        Y_[c * G + first_[e] + i] = v;
      }
  }
  const std::span<const double> p = params(V);
  if (aborted(pr_.user->fun(xg_, Y_, p, F_), f, "fun")) return false;
  if (!finite_values(F_, G, f, "fun")) return false;
  R.assign(n * G, 0.0);
  for (std::size_t e = 0; e < els.size(); ++e) {
    const Degree& d = *ops_[e];
    const std::size_t pn = static_cast<std::size_t>(d.p), k = pn - 1;
    const double inverse = 1 / (els[e].b - els[e].a);
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t g = first_[e] + i;
      const double over = pr_.has_S() ? 1 / (xg_[g] - pr_.a) : 0;
      for (std::size_t c = 0; c < n; ++c) {
        double dv = 0;
        for (std::size_t j = 0; j < pn; ++j)
          dv = dv + d.D[i * pn + j] * V[(els[e].first + j) * n + c];
        double rhs = F_[c * G + g];
        if (pr_.has_S()) {
          double sy = 0;
          for (std::size_t q = 0; q < n; ++q) sy = sy + pr_.S[c * n + q] * Y_[q * G + g];
          rhs = rhs + sy * over;
        }
        R[g * n + c] = dv * inverse - rhs;
      }
    }
  }
  ya_.assign(V.begin(), V.begin() + static_cast<std::ptrdiff_t>(n));
  yb_.assign(V.begin() + static_cast<std::ptrdiff_t>((N - 1) * n),
             V.begin() + static_cast<std::ptrdiff_t>(N * n));
  r.assign(n + pr_.m, 0.0);
  if (aborted(pr_.user->bc(ya_, yb_, p, r), f, "bc")) return false;
  if (const std::size_t i = first_non_finite(r); i < r.size()) {
    f = {Outcome::callback_failed, static_cast<int>(i), 0, r[i], "bc", true, true};
    return false;
  }
  return true;
}

std::vector<double> System::element_residuals(const std::vector<double>& R) const {
  const std::size_t n = pr_.n, G = xg_.size();
  std::vector<double> out(ops_.size(), 0.0);
  for (std::size_t e = 0; e < ops_.size(); ++e)
    for (std::size_t g = first_[e]; g < first_[e + 1]; ++g)
      for (std::size_t c = 0; c < n; ++c)
        out[e] = std::max(out[e], std::fabs(R[g * n + c]) / (1 + std::fabs(F_[c * G + g])));
  return out;
}

double System::inverse_norm(const std::vector<double>& left, const std::vector<double>& right,
                            bool infinity) const {
  // Hager's estimate (LAPACK's dlacn2) of || diag(left) A^-1 diag(right) ||
  // in the 1-norm, or in the infinity norm (the 1-norm of its transpose),
  // with solves by the band factors, linear in the unknowns (dgbcon's
  // careful triangular solves can take time quadratic in them).
  const std::size_t order = static_cast<std::size_t>(order_);
  std::vector<double> v(order), y(order);
  std::vector<Int> sign(order);
  Int kase = 0, save[3] = {0, 0, 0}, info = 0;
  const Int one = 1;
  double estimate = 0;
  for (;;) {
    dlacn2_(&order_, v.data(), y.data(), sign.data(), &estimate, &kase, save);
    if (kase == 0) break;
    const bool transposed = (kase == 1) == infinity;  // kase 1 asks for M y, 2 for M' y
    for (std::size_t i = 0; i < order; ++i) y[i] = y[i] * (transposed ? left[i] : right[i]);
    dgbtrs_(transposed ? "T" : "N", &order_, &kl_, &ku_, &one, band_.data(), &ldab_,
            band_pivots_.data(), y.data(), &order_, &info, 1);
    for (std::size_t i = 0; i < order; ++i) y[i] = y[i] * (transposed ? right[i] : left[i]);
  }
  return estimate;
}

double System::reciprocal_condition(const std::vector<double>& V) const {
  // The condition relative to the solution's own scale (Skeel's),
  // || W^-1 |A^-1| g ||: g = |A| u each row's terms at the band's unknowns,
  // each at least eps times its component's largest (smaller values are
  // rounding of that component in general), W = u + atol / rtol. It is
  // the largest change, in units of W, that rounding of relative size
  // eps in every term brings, over eps. The normwise condition instead
  // refuses well-posed problems whose homogeneous solutions grow
  // exponentially (layers, solutions that grow across the interval): the
  // solution is as large where their effect is.
  const std::size_t order = static_cast<std::size_t>(order_), n = pr_.n;
  const std::vector<double> x = break_values(V);
  std::vector<double> floor(q_), largest(q_, 0.0), w(order), g(order, 0.0);
  for (std::size_t o = 0; o < q_; ++o)
    floor[o] = std::max(o < n + nz_ ? pr_.atol[o % n] / pr_.rtol : 1.0,
                        std::numeric_limits<double>::min());
  for (std::size_t j = 0; j < order; ++j)
    largest[j % q_] = std::max(largest[j % q_], std::fabs(x[j]));
  const std::size_t ld = static_cast<std::size_t>(ldab_), top = static_cast<std::size_t>(kl_),
                    width = static_cast<std::size_t>(kl_ + ku_);
  for (std::size_t j = 0; j < order; ++j) {
    // A component that vanishes is taken at rounding of its tolerance's scale.
    const std::size_t o = j % q_;
    const double u = std::max(std::fabs(x[j]), eps * std::max(largest[o], floor[o]));
    w[j] = 1 / (u + floor[o]);
    for (std::size_t r = top; r <= top + width; ++r)
      if (r + j >= width && j + r - width < order)
        g[j + r - width] = g[j + r - width] + std::fabs(scaled_[r + j * ld]) * u;
  }
  const double estimate = inverse_norm(w, g, true);
  return estimate > 0 ? 1 / estimate : std::numeric_limits<double>::infinity();
}

double System::normwise_condition() const {
  // kappa of D A, D scaling each row of A to a largest entry of 1, in the
  // 1-norm: || D A || || A^-1 D^-1 ||.
  const std::size_t order = static_cast<std::size_t>(order_), ld = static_cast<std::size_t>(ldab_);
  const std::size_t top = static_cast<std::size_t>(kl_),
                    width = static_cast<std::size_t>(kl_ + ku_);
  std::vector<double> largest(order, 0.0), ones(order, 1.0);
  for (std::size_t j = 0; j < order; ++j)
    for (std::size_t r = top; r <= top + width; ++r)
      if (r + j >= width && j + r - width < order)
        largest[j + r - width] = std::max(largest[j + r - width], std::fabs(scaled_[r + j * ld]));
  double norm = 0;
  for (std::size_t j = 0; j < order; ++j) {
    double column = 0;
    for (std::size_t r = top; r <= top + width; ++r)
      if (r + j >= width && j + r - width < order && largest[j + r - width] > 0)
        column = column + std::fabs(scaled_[r + j * ld]) / largest[j + r - width];
    norm = std::max(norm, column);
  }
  const double estimate = inverse_norm(ones, largest, false);
  return estimate > 0 && norm > 0 ? 1 / (norm * estimate) : 0;
}

std::vector<double> System::break_values(const std::vector<double>& V) const {
  const std::size_t n = pr_.n, m = pr_.m, N = mesh_.nodes();
  const auto els = mesh_.elements();
  std::vector<double> x(static_cast<std::size_t>(order_));
  for (std::size_t e = 0; e <= els.size(); ++e) {
    const std::size_t node =
        e == 0 ? 0 : els[e - 1].first + static_cast<std::size_t>(els[e - 1].nodes - 1);
    double* at = x.data() + e * q_;
    for (std::size_t c = 0; c < n; ++c) at[c] = V[node * n + c];
    for (std::size_t c = 0; c < nz_; ++c) at[n + c] = V[c];
    for (std::size_t l = 0; l < m; ++l) at[n + nz_ + l] = V[N * n + l];
  }
  return x;
}

bool System::finite_values(const std::vector<double>& F, std::size_t G, Fault& f,
                           const char* name) {
  // F holds n x G values, component by component.
  const std::size_t i = first_non_finite({F.data(), pr_.n * G});
  if (i == pr_.n * G) return true;
  f = {Outcome::callback_failed, static_cast<int>(i / G), xg_[i % G], F[i], name, false, true};
  return false;
}

bool System::jacobians(const std::vector<double>& V, const std::vector<double>& r, Fault& f) {
  const std::size_t n = pr_.n, m = pr_.m, G = xg_.size(), nb = n + m;
  const std::span<const double> p = params(V);
  dfdy_.assign(n * n * G, 0.0);
  dfdp_.assign(n * m * G, 0.0);
  if (pr_.user->fun_jac) {
    if (aborted(pr_.user->fun_jac(xg_, Y_, p, dfdy_, dfdp_), f, "fun_jac")) return false;
    // A value not finite fails fun_jac, at the component of its row: J holds
    // n x cols x G values.
    const auto finite = [&](const std::vector<double>& J, std::size_t cols) {
      const std::size_t i = first_non_finite(J);
      if (i == J.size()) return true;
      f = {Outcome::callback_failed,
           static_cast<int>(i / (cols * G)),
           xg_[i % G],
           J[i],
           "fun_jac",
           false,
           true};
      return false;
    };
    if (!finite(dfdy_, n) || !finite(dfdp_, m)) return false;
  } else {
    // Differences in one component at all points at once: f at a point
    // depends on y at that point alone.
    std::vector<double> Yd(Y_), Fd(n * G), step(G);
    for (std::size_t d = 0; d < n; ++d) {
      for (std::size_t g = 0; g < G; ++g) {
        const double y = Y_[d * G + g];
        const double moved = y + std::sqrt(eps) * (1 + std::fabs(y));
        step[g] = moved - y;
        Yd[d * G + g] = moved;
      }
      if (aborted(pr_.user->fun(xg_, Yd, p, Fd), f, "fun")) return false;
      if (!finite_values(Fd, G, f, "fun")) return false;
      for (std::size_t c = 0; c < n; ++c)
        for (std::size_t g = 0; g < G; ++g)
          dfdy_[(c * n + d) * G + g] = (Fd[c * G + g] - F_[c * G + g]) / step[g];
      for (std::size_t g = 0; g < G; ++g) Yd[d * G + g] = Y_[d * G + g];
    }
    std::vector<double> pd(p.begin(), p.end());
    for (std::size_t l = 0; l < m; ++l) {
      const double moved = pd[l] + std::sqrt(eps) * (1 + std::fabs(pd[l]));
      const double s = moved - pd[l];
      pd[l] = moved;
      if (aborted(pr_.user->fun(xg_, Y_, pd, Fd), f, "fun")) return false;
      if (!finite_values(Fd, G, f, "fun")) return false;
      for (std::size_t c = 0; c < n; ++c)
        for (std::size_t g = 0; g < G; ++g)
          dfdp_[(c * m + l) * G + g] = (Fd[c * G + g] - F_[c * G + g]) / s;
      pd[l] = p[l];
    }
  }
  dya_.assign(nb * n, 0.0);
  dyb_.assign(nb * n, 0.0);
  dp_.assign(nb * m, 0.0);
  if (pr_.user->bc_jac) {
    if (aborted(pr_.user->bc_jac(ya_, yb_, p, dya_, dyb_, dp_), f, "bc_jac")) return false;
  } else {
    std::vector<double> a(ya_), b(yb_), pd(p.begin(), p.end()), rd(nb);
    auto column = [&](double& x, const double x0, std::vector<double>& out, std::size_t cols,
                      std::size_t col) {
      const double moved = x0 + std::sqrt(eps) * (1 + std::fabs(x0));
      const double s = moved - x0;
      x = moved;
      const bool ok = !aborted(pr_.user->bc(a, b, pd, rd), f, "bc");
      x = x0;
      if (ok)
        for (std::size_t i = 0; i < nb; ++i) out[i * cols + col] = (rd[i] - r[i]) / s;
      return ok;
    };
    for (std::size_t d = 0; d < n; ++d)
      if (!column(a[d], ya_[d], dya_, n, d) || !column(b[d], yb_[d], dyb_, n, d)) return false;
    for (std::size_t l = 0; l < m; ++l)
      if (!column(pd[l], p[l], dp_, m, l)) return false;
  }
  for (const std::vector<double>* J : {&dya_, &dyb_, &dp_})
    if (const std::size_t i = first_non_finite(*J); i < J->size()) {
      const std::size_t cols = J == &dp_ ? m : n;
      f = {Outcome::callback_failed,
           static_cast<int>(i / cols),
           0,
           (*J)[i],
           pr_.user->bc_jac ? "bc_jac" : "bc",
           true,
           true};
      return false;
    }
  return true;
}

namespace {

// The power of two that scales a row whose terms at the solution add up to
// `terms` (its largest coefficient `largest`) to terms near 1. Partial
// pivoting then compares rows by their terms: rounding stays relative to
// each equation's own size, so where a growing mode is exponentially small
// (away from its layer) its equations are not swamped by others' rounding.
// Rows whose terms vanish are taken at a scale far below any solution's.
double row_scale(double terms, double largest) {
  const double floor = std::ldexp(largest, -600);
  const double v = std::max(terms, floor);
  return v > 0 ? std::ldexp(1.0, -std::ilogb(v)) : 1.0;
}

}  // namespace

bool System::condense(const std::vector<double>& V) {
  if (!condense_elements(V)) return false;
  boundary_rows();
  assemble_band();
  scale_rows(V);
  return factor_band();
}

// Each element's interior values eliminated: the interior block's LU and
// the coupling columns through it. False when a block is singular.
bool System::condense_elements(const std::vector<double>& V) {
  const std::size_t n = pr_.n, m = pr_.m, N = mesh_.nodes();
  const auto els = mesh_.elements();
  const std::size_t E = els.size(), G = xg_.size();
  const std::size_t cc = 2 * n + m;  // coupling columns: left, right, parameters
  lu_.resize(E);
  coupling_.resize(E);
  pivots_.resize(E);
  element_scale_.resize(E);
  singular_ = false;
  for (std::size_t e = 0; e < E; ++e) {
    const Degree& d = *ops_[e];
    const std::size_t p = static_cast<std::size_t>(d.p), k = p - 1, q = k * n, ni = (k - 1) * n;
    const double inverse = 1 / (els[e].b - els[e].a);
    std::vector<double>& A = lu_[e];
    std::vector<double>& C = coupling_[e];
    A.assign(q * ni, 0.0);
    C.assign(q * cc, 0.0);
    // Row (i, c): d/dV_(j, dd) of D_ij V / h - f - S y / (x - a).
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t g = first_[e] + i;
      const double over = pr_.has_S() ? 1 / (xg_[g] - pr_.a) : 0;
      for (std::size_t c = 0; c < n; ++c) {
        const std::size_t row = i * n + c;
        for (std::size_t j = 0; j < p; ++j)
          for (std::size_t dd = 0; dd < n; ++dd) {
            double v = -d.P[i * p + j] * dfdy_[(c * n + dd) * G + g];
            if (pr_.has_S()) v = v - d.P[i * p + j] * (pr_.S[c * n + dd] * over);
            if (dd == c) v = v + d.D[i * p + j] * inverse;
            if (j == 0)
              C[row + dd * q] = v;
            else if (j == k)
              C[row + (n + dd) * q] = v;
            else
              A[row + ((j - 1) * n + dd) * q] = v;
          }
        for (std::size_t l = 0; l < m; ++l) C[row + (2 * n + l) * q] = -dfdp_[(c * m + l) * G + g];
      }
    }
    // Each row's terms at V: |J| |V| and |f|, from which it is scaled.
    std::vector<double>& scale = element_scale_[e];
    scale.assign(q, 0.0);
    for (std::size_t row = 0; row < q; ++row) {
      double terms = std::fabs(F_[(row % n) * G + first_[e] + row / n]), largest = 0;
      for (std::size_t col = 0; col < ni; ++col) {
        const double a = std::fabs(A[row + col * q]);
        terms = terms + a * std::fabs(V[(els[e].first + 1) * n + col]);
        largest = std::max(largest, a);
      }
      for (std::size_t col = 0; col < cc; ++col) {
        const double a = std::fabs(C[row + col * q]);
        const std::size_t at = col < n       ? els[e].first * n + col
                               : col < 2 * n ? (els[e].first + k) * n + col - n
                                             : N * n + col - 2 * n;
        terms = terms + a * std::fabs(V[at]);
        largest = std::max(largest, a);
      }
      scale[row] = row_scale(terms, largest);
      for (std::size_t col = 0; col < ni; ++col) A[row + col * q] = A[row + col * q] * scale[row];
      for (std::size_t col = 0; col < cc; ++col) C[row + col * q] = C[row + col * q] * scale[row];
    }
    pivots_[e].assign(ni, 0);
    if (ni > 0) {
      if (!dense_lu(q, ni, A.data(), pivots_[e])) {
        singular_ = true;
        singular_a_ = els[e].a;
        singular_b_ = els[e].b;
        return false;
      }
      // The coupling columns through the same row exchanges and the unit
      // lower factor: the last n rows are then free of the interior values.
      for (std::size_t col = 0; col < cc; ++col)
        apply_lower(q, ni, A.data(), pivots_[e], C.data() + col * q);
    }
  }
  return true;
}

// The boundary rows: at a only, at b only, or at both (then the values
// at a travel to b as n more unknowns of every break).
void System::boundary_rows() {
  const std::size_t n = pr_.n, m = pr_.m, nb = n + m;
  row_kind_.assign(nb, 0);
  std::size_t left = 0;
  bool both = false;
  for (std::size_t i = 0; i < nb; ++i) {
    bool at_a = false, at_b = false;
    for (std::size_t dd = 0; dd < n; ++dd) {
      at_a = at_a || dya_[i * n + dd] != 0;
      at_b = at_b || dyb_[i * n + dd] != 0;
    }
    row_kind_[i] = at_b ? (at_a ? 2 : 1) : 0;
    if (row_kind_[i] == 0) ++left;
    both = both || row_kind_[i] == 2;
  }
  nz_ = both ? n : 0;
  q_ = n + nz_ + m;
  left_rows_ = left + nz_;
}

// The banded system of the values at the breaks: the rows at a, each
// element's condensed rows with the copies carried on, the rows at b.
void System::assemble_band() {
  const std::size_t n = pr_.n, m = pr_.m, nb = n + m, E = mesh_.elements().size();
  const std::size_t L0 = left_rows_, q = q_;
  order_ = static_cast<Int>((E + 1) * q);
  kl_ = static_cast<Int>(L0 + q - 1);
  ku_ = static_cast<Int>(std::max(q - 1, 2 * q - 1 - std::min(L0, 2 * q - 1)));
  ldab_ = 2 * kl_ + ku_ + 1;
  band_.assign(static_cast<std::size_t>(ldab_) * static_cast<std::size_t>(order_), 0.0);
  auto at = [&](std::size_t row, std::size_t col) -> double& {
    return band_[static_cast<std::size_t>(kl_ + ku_) + row - col +
                 col * static_cast<std::size_t>(ldab_)];
  };
  const std::size_t zc = n, pc = n + nz_;  // offsets in a break's block
  // Rows at a: the boundary rows there, then Z_0 - Y_0.
  std::size_t row = 0;
  for (std::size_t i = 0; i < nb; ++i)
    if (row_kind_[i] == 0) {
      for (std::size_t dd = 0; dd < n; ++dd) at(row, dd) = dya_[i * n + dd];
      for (std::size_t l = 0; l < m; ++l) at(row, pc + l) = dp_[i * m + l];
      ++row;
    }
  for (std::size_t dd = 0; dd < nz_; ++dd, ++row) {
    at(row, zc + dd) = 1;
    at(row, dd) = -1;
  }
  // Each element: its n condensed rows, then the copies carried on.
  for (std::size_t e = 0; e < E; ++e) {
    const std::size_t k = static_cast<std::size_t>(ops_[e]->p) - 1, qe = k * n, ni = (k - 1) * n;
    const std::vector<double>& C = coupling_[e];
    const std::size_t here = e * q, next = (e + 1) * q;
    for (std::size_t c = 0; c < n; ++c, ++row) {
      const std::size_t lr = ni + c;
      for (std::size_t dd = 0; dd < n; ++dd) {
        at(row, here + dd) = C[lr + dd * qe];
        at(row, next + dd) = C[lr + (n + dd) * qe];
      }
      for (std::size_t l = 0; l < m; ++l) at(row, here + pc + l) = C[lr + (2 * n + l) * qe];
    }
    for (std::size_t dd = 0; dd < nz_; ++dd, ++row) {
      at(row, next + zc + dd) = 1;
      at(row, here + zc + dd) = -1;
    }
    for (std::size_t l = 0; l < m; ++l, ++row) {
      at(row, next + pc + l) = 1;
      at(row, here + pc + l) = -1;
    }
  }
  // Rows at b.
  const std::size_t last = E * q;
  for (std::size_t i = 0; i < nb; ++i)
    if (row_kind_[i] != 0) {
      for (std::size_t dd = 0; dd < n; ++dd) {
        at(row, last + dd) = dyb_[i * n + dd];
        if (row_kind_[i] == 2) at(row, last + zc + dd) = dya_[i * n + dd];
      }
      for (std::size_t l = 0; l < m; ++l) at(row, last + pc + l) = dp_[i * m + l];
      ++row;
    }
}

// Every row scaled by its terms at the band's unknowns (see row_scale;
// the right-hand sides in solve() alike); the scaled band kept for the
// condition estimate.
void System::scale_rows(const std::vector<double>& V) {
  const std::size_t order = static_cast<std::size_t>(order_), ld = static_cast<std::size_t>(ldab_);
  const std::size_t top = static_cast<std::size_t>(kl_),
                    width = static_cast<std::size_t>(kl_ + ku_);
  std::vector<double> x = break_values(V);
  // A value below eps times its component's largest is rounding of that
  // component (or a mode underflowed away from its layer): taken at that
  // floor, so that no row is scaled by its terms' underflow.
  std::vector<double> biggest(q_, 0.0);
  for (std::size_t j = 0; j < order; ++j)
    biggest[j % q_] = std::max(biggest[j % q_], std::fabs(x[j]));
  for (std::size_t j = 0; j < order; ++j) x[j] = std::max(std::fabs(x[j]), eps * biggest[j % q_]);
  std::vector<double> largest(order, 0.0), terms(order, 0.0);
  // Band entry (o, j) is in row j + o - width.
  const auto each = [&](auto&& visit) {
    for (std::size_t j = 0; j < order; ++j)
      for (std::size_t o = top; o <= top + width; ++o)
        if (o + j >= width && j + o - width < order) visit(j + o - width, j, band_[o + j * ld]);
  };
  each([&](std::size_t i, std::size_t j, double a) {
    terms[i] = terms[i] + std::fabs(a) * std::fabs(x[j]);
    largest[i] = std::max(largest[i], std::fabs(a));
  });
  row_scale_.assign(order, 0.0);
  for (std::size_t i = 0; i < order; ++i) row_scale_[i] = row_scale(terms[i], largest[i]);
  each([&](std::size_t i, std::size_t, double& a) { a = a * row_scale_[i]; });
  scaled_ = band_;
}

// The band LU; false when singular, with where it broke down.
bool System::factor_band() {
  const auto els = mesh_.elements();
  const std::size_t E = els.size(), q = q_, order = static_cast<std::size_t>(order_);
  band_pivots_.assign(order, 0);
  Int info = 0;
  dgbtf2_(&order_, &order_, &kl_, &ku_, band_.data(), &ldab_, band_pivots_.data(), &info);
  if (info != 0) {
    singular_ = true;
    const std::size_t brk = std::min(static_cast<std::size_t>(info - 1) / q, E);
    const std::size_t e = std::min(brk, E - 1);
    singular_a_ = brk == 0 ? els[0].a : els[brk - 1].a;
    singular_b_ = els[e].b;
    return false;
  }
  return true;
}

void System::solve(const std::vector<double>& R, const std::vector<double>& r,
                   std::vector<double>& d) {
  const std::size_t n = pr_.n, m = pr_.m, nb = n + m;
  const auto els = mesh_.elements();
  const std::size_t E = els.size(), q = q_, N = mesh_.nodes();
  std::vector<double> rhs(static_cast<std::size_t>(order_), 0.0);
  std::vector<std::vector<double>> local(E);
  std::size_t row = 0;
  for (std::size_t i = 0; i < nb; ++i)
    if (row_kind_[i] == 0) rhs[row++] = -r[i];
  row += nz_;
  for (std::size_t e = 0; e < E; ++e) {
    const std::size_t k = static_cast<std::size_t>(ops_[e]->p) - 1, qe = k * n, ni = (k - 1) * n;
    std::vector<double>& x = local[e];
    x.assign(qe, 0.0);
    for (std::size_t i = 0; i < qe; ++i) x[i] = -R[first_[e] * n + i] * element_scale_[e][i];
    apply_lower(qe, ni, lu_[e].data(), pivots_[e], x.data());
    for (std::size_t c = 0; c < n; ++c) rhs[row + c] = x[ni + c];
    row += q;
  }
  for (std::size_t i = 0; i < nb; ++i)
    if (row_kind_[i] != 0) rhs[row++] = -r[i];
  for (std::size_t i = 0; i < rhs.size(); ++i) rhs[i] = rhs[i] * row_scale_[i];
  const Int one = 1;
  Int info = 0;
  dgbtrs_("N", &order_, &kl_, &ku_, &one, band_.data(), &ldab_, band_pivots_.data(), rhs.data(),
          &order_, &info, 1);
  d.assign(N * n + m, 0.0);
  for (std::size_t e = 0; e <= E; ++e) {
    const std::size_t node =
        e == 0 ? 0 : els[e - 1].first + static_cast<std::size_t>(els[e - 1].nodes - 1);
    for (std::size_t c = 0; c < n; ++c) d[node * n + c] = rhs[e * q + c];
  }
  for (std::size_t l = 0; l < m; ++l) d[N * n + l] = rhs[n + nz_ + l];
  // The interior values: U x_I = x_top - C_top (left, right, p).
  for (std::size_t e = 0; e < E; ++e) {
    const std::size_t k = static_cast<std::size_t>(ops_[e]->p) - 1, qe = k * n, ni = (k - 1) * n;
    if (ni == 0) continue;
    std::vector<double>& x = local[e];
    const std::vector<double>& A = lu_[e];
    const std::vector<double>& C = coupling_[e];
    const std::size_t f0 = els[e].first, f1 = els[e].first + k;
    for (std::size_t i = 0; i < ni; ++i) {
      double v = x[i];
      for (std::size_t dd = 0; dd < n; ++dd)
        v = v - C[i + dd * qe] * d[f0 * n + dd] - C[i + (n + dd) * qe] * d[f1 * n + dd];
      for (std::size_t l = 0; l < m; ++l) v = v - C[i + (2 * n + l) * qe] * d[N * n + l];
      x[i] = v;
    }
    apply_upper_inverse(qe, ni, A.data(), x.data());
    for (std::size_t j = 1; j < k; ++j)
      for (std::size_t c = 0; c < n; ++c) d[(f0 + j) * n + c] = x[(j - 1) * n + c];
  }
}

}  // namespace velm::detail::bvp

namespace velm::detail {

Status legendre_coefficients(const std::vector<double>& t, std::vector<double>& out) {
  return bvp::legendre_map(t, out);
}

}  // namespace velm::detail
