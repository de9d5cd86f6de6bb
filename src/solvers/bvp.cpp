// The boundary-value solver of <velm/bvp.hpp>: collocation at Gauss points
// on Lobatto meshes, damped Newton, condensation element by element and a
// banded LU of the values at the breaks, and hp-adaptive meshes from an
// error estimate two degrees up.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <velm/bvp.hpp>
#include <velm/check.hpp>
#include <velm/core.hpp>

#include "../toolkit/storage.hpp"
#include "bvp_detail.hpp"
#include "lapack.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

using lapack::Int;
constexpr double eps = std::numeric_limits<double>::epsilon();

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

// ---------------------------------------------------------------------------
// Unit operators by degree

// What collocation needs of the element of degree k = p - 1 (p nodes): the
// k Gauss points g on [0, 1], the interpolation P and derivative D rows at
// them from the element's nodes (k x p, row by row); the same at the k + 1
// Gauss points of the residual check; and for an element of this degree
// as the estimate's higher one, the map from values at its nodes to the
// Legendre coefficients on it (p x p).
struct Degree {
  int p = 0;
  std::vector<double> g, P, D;
  std::vector<double> rg, RP, RD;
  std::vector<double> legendre;
};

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

class Degrees {
 public:
  // The operators of the element's degree, made on first use.
  const Degree* get(const UnitElement& u, Status& s) {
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
      if (s.ok()) s = legendre_map(u.t, d->legendre);
      if (!s.ok()) return nullptr;
      cache_[p] = std::move(d);
    }
    return cache_[p].get();
  }

 private:
  std::vector<std::unique_ptr<Degree>> cache_;
};

// ---------------------------------------------------------------------------
// The problem, checked

struct Problem {
  std::size_t n = 0, m = 0;
  const BvpProblem* user = nullptr;
  std::vector<double> S;  // n x n or empty
  double a = 0, b = 1;
  double rtol = 0, bc_tol = 0;
  std::vector<double> atol;  // n
  bool has_S() const { return !S.empty(); }
};

// Where a user function went wrong.
struct Fault {
  Outcome outcome = Outcome::converged;
  int component = -1;
  double x = 0, value = 0;
  const char* function = "";
  bool residual = false;   // a boundary residual, not a component at x
  bool nonfinite = false;  // values that are not finite (else the host's own failure)
};

bool aborted(Callback c, Fault& f, const char* name) {
  if (c == Callback::ok) return false;
  f.outcome = c == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
  f.function = name;
  return true;
}

// ---------------------------------------------------------------------------
// One mesh: collocation residuals, Jacobians and the condensed banded solve

class System {
 public:
  System(const Problem& pr, const MeshTable& mesh, Degrees& degrees)
      : pr_(pr), mesh_(mesh), degrees_(degrees) {}

  // The Gauss points and their elements' operators.
  Status prepare() {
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

  std::size_t unknowns() const { return mesh_.nodes() * pr_.n + pr_.m; }
  std::size_t points() const { return xg_.size(); }

  // The collocation residuals at V (node-major: V[j n + c]; then p): R
  // (point-major per element, R[(first_e + i) n + c]) and the boundary
  // residuals r; F, Y: f and y at the Gauss points (n x G). False when a
  // function failed or gave values that are not finite (f says where).
  bool residual(const std::vector<double>& V, std::vector<double>& R, std::vector<double>& r,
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
          for (std::size_t j = 0; j < p; ++j)
            v = v + d.P[i * p + j] * V[(els[e].first + j) * n + c];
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
    for (std::size_t i = 0; i < r.size(); ++i)
      if (!std::isfinite(r[i])) {
        f = {Outcome::callback_failed, static_cast<int>(i), 0, r[i], "bc", true, true};
        return false;
      }
    return true;
  }

  // The Jacobians at V, whose residual() was the last one formed; then the
  // condensed system factored. False when a function failed (f says where)
  // or the system is singular (singular_ is set).
  bool factor(const std::vector<double>& V, const std::vector<double>& r, Fault& f) {
    if (!jacobians(V, r, f)) return false;
    return condense();
  }

  // Solves J d = -(R, r) with the factors: d node-major, then p.
  void solve(const std::vector<double>& R, const std::vector<double>& r, std::vector<double>& d);

  // Each element's largest collocation residual in R, relative to 1 + |f|
  // (f of the last residual formed).
  std::vector<double> element_residuals(const std::vector<double>& R) const {
    const std::size_t n = pr_.n, G = xg_.size();
    std::vector<double> out(ops_.size(), 0.0);
    for (std::size_t e = 0; e < ops_.size(); ++e)
      for (std::size_t g = first_[e]; g < first_[e + 1]; ++g)
        for (std::size_t c = 0; c < n; ++c)
          out[e] = std::max(out[e], std::fabs(R[g * n + c]) / (1 + std::fabs(F_[c * G + g])));
    return out;
  }

  // The reciprocal condition number of the factored system (rows scaled),
  // LAPACK's estimate in the 1-norm.
  double reciprocal_condition() const {
    // Hager's estimate of the 1-norm of the inverse (LAPACK's dlacn2) with
    // solves by the band factors, linear in the unknowns (dgbcon's careful
    // triangular solves can take time quadratic in them).
    const std::size_t order = static_cast<std::size_t>(order_);
    std::vector<double> v(order), x(order);
    std::vector<Int> sign(order);
    Int kase = 0, save[3] = {0, 0, 0}, info = 0;
    const Int one = 1;
    double estimate = 0;
    for (;;) {
      dlacn2_(&order_, v.data(), x.data(), sign.data(), &estimate, &kase, save);
      if (kase == 0) break;
      dgbtrs_(kase == 1 ? "N" : "T", &order_, &kl_, &ku_, &one, band_.data(), &ldab_,
              band_pivots_.data(), x.data(), &order_, &info, 1);
    }
    return estimate > 0 && norm_ > 0 ? 1 / (norm_ * estimate) : 0;
  }

  bool singular() const { return singular_; }
  // Where the factorisation broke down.
  double singular_a() const { return singular_a_; }
  double singular_b() const { return singular_b_; }
  const std::vector<double>& gauss() const { return xg_; }

 private:
  std::span<const double> params(const std::vector<double>& V) const {
    const std::size_t at = mesh_.nodes() * pr_.n;
    return {V.data() + at, pr_.m};
  }

  bool finite_values(const std::vector<double>& F, std::size_t G, Fault& f, const char* name) {
    for (std::size_t c = 0; c < pr_.n; ++c)
      for (std::size_t g = 0; g < G; ++g)
        if (!std::isfinite(F[c * G + g])) {
          f = {Outcome::callback_failed,
               static_cast<int>(c),
               xg_[g],
               F[c * G + g],
               name,
               false,
               true};
          return false;
        }
    return true;
  }

  bool jacobians(const std::vector<double>& V, const std::vector<double>& r, Fault& f);
  bool condense();

  const Problem& pr_;
  const MeshTable& mesh_;
  Degrees& degrees_;
  std::vector<const Degree*> ops_;
  std::vector<std::size_t> first_;
  std::vector<double> xg_, Y_, F_, ya_, yb_;
  std::vector<double> dfdy_, dfdp_, dya_, dyb_, dp_;
  // The element factors: the interior block's LU (q x (k - 1) n, column-
  // major) with its pivots, and the coupling columns transformed
  // (q x (2 n + m), column-major); q = k n.
  std::vector<std::vector<double>> lu_, coupling_;
  std::vector<std::vector<Int>> pivots_;
  // The banded system of the values at the breaks.
  std::vector<double> band_, row_scale_;
  double norm_ = 0;
  std::vector<Int> band_pivots_;
  Int kl_ = 0, ku_ = 0, ldab_ = 0, order_ = 0;
  std::size_t q_ = 0, nz_ = 0, left_rows_ = 0;
  std::vector<int> row_kind_;  // per boundary residual: 0 left, 1 right, 2 both ends
  bool singular_ = false;
  double singular_a_ = 0, singular_b_ = 0;
};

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
      for (std::size_t i = 0; i < J.size(); ++i)
        if (!std::isfinite(J[i])) {
          f = {Outcome::callback_failed,
               static_cast<int>(i / (cols * G)),
               xg_[i % G],
               J[i],
               "fun_jac",
               false,
               true};
          return false;
        }
      return true;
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
    for (std::size_t i = 0; i < J->size(); ++i)
      if (!std::isfinite((*J)[i])) {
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

bool System::condense() {
  const std::size_t n = pr_.n, m = pr_.m, nb = n + m;
  const auto els = mesh_.elements();
  const std::size_t E = els.size(), G = xg_.size();
  const std::size_t cc = 2 * n + m;  // coupling columns: left, right, parameters
  lu_.resize(E);
  coupling_.resize(E);
  pivots_.resize(E);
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
  // The boundary rows: at a only, at b only, or at both (then the values
  // at a travel to b as n more unknowns of every break).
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
  // Every row scaled to a largest entry of 1 (the right-hand sides in
  // solve() alike), so that the condition estimate measures the problem
  // rather than the scales of its equations; then the 1-norm for it.
  const std::size_t order = static_cast<std::size_t>(order_), ld = static_cast<std::size_t>(ldab_);
  const std::size_t top = static_cast<std::size_t>(kl_),
                    width = static_cast<std::size_t>(kl_ + ku_);
  row_scale_.assign(order, 0.0);
  for (std::size_t j = 0; j < order; ++j)
    for (std::size_t o = top; o <= top + width; ++o) {
      const std::size_t i = j + o - width;  // the row of band entry (o, j)
      if (o + j >= width && i < order)
        row_scale_[i] = std::max(row_scale_[i], std::fabs(band_[o + j * ld]));
    }
  for (double& v : row_scale_) v = v > 0 ? 1 / v : 1;
  norm_ = 0;
  for (std::size_t j = 0; j < order; ++j) {
    double column = 0;
    for (std::size_t o = top; o <= top + width; ++o) {
      const std::size_t i = j + o - width;
      if (o + j >= width && i < order) {
        band_[o + j * ld] = band_[o + j * ld] * row_scale_[i];
        column = column + std::fabs(band_[o + j * ld]);
      }
    }
    norm_ = std::max(norm_, column);
  }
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
    for (std::size_t i = 0; i < qe; ++i) x[i] = -R[first_[e] * n + i];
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

// ---------------------------------------------------------------------------
// Newton's method on one mesh

double weight(const Problem& pr, std::size_t c, double y) {
  return pr.atol[c] + pr.rtol * std::fabs(y);
}

// The scaled size of a correction d at V: root mean square and largest.
void sizes(const Problem& pr, std::size_t N, const std::vector<double>& V,
           const std::vector<double>& d, double& rms, double& largest) {
  const std::size_t n = pr.n;
  double sum = 0, top = 0;
  for (std::size_t j = 0; j < N; ++j)
    for (std::size_t c = 0; c < n; ++c) {
      const double s = d[j * n + c] / weight(pr, c, V[j * n + c]);
      sum = sum + s * s;
      top = std::max(top, std::fabs(s));
    }
  for (std::size_t l = 0; l < pr.m; ++l) {
    const double v = V[N * n + l];
    const double s = d[N * n + l] / (pr.rtol * (1 + std::fabs(v)));
    sum = sum + s * s;
    top = std::max(top, std::fabs(s));
  }
  rms = std::sqrt(sum / static_cast<double>(d.size()));
  largest = top;
}

enum class NewtonEnd { converged, no_convergence, singular, fault };

struct NewtonResult {
  NewtonEnd end = NewtonEnd::converged;
  int iterations = 0;
  Fault fault;
  double at_a = 0, at_b = 0;
  std::vector<double> residual;  // no convergence: each element's largest relative residual
};

// Damped Newton with the affine-invariant monotonicity test on the
// simplified correction. V: the start, and the solution on return.
NewtonResult newton(System& sys, const Problem& pr, std::size_t N, std::vector<double>& V,
                    int max_iterations) {
  NewtonResult out;
  std::vector<double> R, r, d, dbar, Vt, Rt, rt;
  if (!sys.residual(V, R, r, out.fault)) {
    out.end = NewtonEnd::fault;
    return out;
  }
  const double goal = 0.02;  // corrections below 2% of the tolerance
  // The last correction: converged, unless the residual fails there.
  const auto last_step = [&](const std::vector<double>& step) {
    for (std::size_t i = 0; i < V.size(); ++i) V[i] = V[i] + step[i];
    out.end = sys.residual(V, R, r, out.fault) ? NewtonEnd::converged : NewtonEnd::fault;
  };
  double lambda = 1, previous = 0;
  for (int it = 0; it < max_iterations; ++it) {
    out.iterations = it + 1;
    if (!sys.factor(V, r, out.fault)) {
      if (sys.singular()) {
        out.end = NewtonEnd::singular;
        out.at_a = sys.singular_a();
        out.at_b = sys.singular_b();
      } else {
        out.end = NewtonEnd::fault;
      }
      return out;
    }
    sys.solve(R, r, d);
    double rms = 0, largest = 0;
    sizes(pr, N, V, d, rms, largest);
    // Rounding alone: the correction cannot shrink below what the tolerance
    // can see in double precision.
    const bool floor = largest < 1e3 * eps / pr.rtol && it > 0 && rms >= 0.5 * previous;
    if (largest <= goal || floor) {
      last_step(d);
      return out;
    }
    previous = rms;
    Fault last;
    bool accepted = false;
    while (lambda >= 1e-8) {
      Vt.resize(V.size());
      for (std::size_t i = 0; i < V.size(); ++i) Vt[i] = V[i] + lambda * d[i];
      if (!sys.residual(Vt, Rt, rt, last)) {
        if (!last.nonfinite) {  // the host's error, or an interrupt: stop at once
          out.fault = last;
          out.end = NewtonEnd::fault;
          return out;
        }
        lambda = lambda / 4;  // values that are not finite: a shorter step
        continue;
      }
      sys.solve(Rt, rt, dbar);
      double rms_bar = 0, largest_bar = 0;
      // Both corrections in the scale of the step's start, so that the test
      // compares like with like.
      sizes(pr, N, V, dbar, rms_bar, largest_bar);
      const double theta = rms_bar / rms;
      if (theta <= 1 - lambda / 4) {
        V.swap(Vt);
        R.swap(Rt);
        r.swap(rt);
        accepted = true;
        // A full step whose simplified correction is already below the goal:
        // take that correction too, with no new Jacobian.
        if (lambda == 1 && largest_bar <= goal) {
          last_step(dbar);
          return out;
        }
        // The next step: full once the contraction is fast.
        lambda = theta < 0.25 ? 1 : std::min(1.0, 2 * lambda);
        break;
      }
      // Deuflhard's prediction of the damping from the simplified correction.
      std::vector<double> w(d.size());
      for (std::size_t i = 0; i < d.size(); ++i) w[i] = dbar[i] - (1 - lambda) * d[i];
      double rw = 0, lw = 0;
      sizes(pr, N, V, w, rw, lw);
      const double mu = rw > 0 ? 0.5 * rms * lambda * lambda / rw : lambda / 2;
      lambda = std::min(lambda / 2, std::max(mu, lambda / 10));
    }
    if (!accepted) {
      out.end = NewtonEnd::no_convergence;
      (void)sys.residual(V, R, r, last);
      out.residual = sys.element_residuals(R);
      if (last.outcome != Outcome::converged) {
        out.fault = last;
        out.end = NewtonEnd::fault;
      }
      return out;
    }
  }
  out.end = NewtonEnd::no_convergence;
  out.residual = sys.element_residuals(R);
  return out;
}

// ---------------------------------------------------------------------------
// Values between meshes

// Node-major values with n components on `from` carried to `to`; the
// parameters (after the nodes) kept.
Status carry(const MeshTable& from, const std::vector<double>& V, std::size_t n, std::size_t m,
             const MeshTable& to, std::vector<double>& out) {
  const std::size_t N = from.nodes(), M = to.nodes();
  std::vector<double> y(N), z(M), scratch(transfer_scratch(from));
  out.assign(M * n + m, 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    for (std::size_t j = 0; j < N; ++j) y[j] = V[j * n + c];
    Status s = transfer(from, y, to, z, scratch);
    if (!s.ok()) return s;
    for (std::size_t j = 0; j < M; ++j) out[j * n + c] = z[j];
  }
  for (std::size_t l = 0; l < m; ++l) out[M * n + l] = V[N * n + l];
  return {};
}

Status make_mesh(const std::vector<double>& breaks, const std::vector<double>& counts,
                 MeshTable& out) {
  return MeshTable::make(breaks, counts, MeshKind::lobatto, {}, Geometry::none, out);
}

// ---------------------------------------------------------------------------
// The error estimate and the next mesh

struct Estimate {
  bool ok = false;                // the higher solution was found
  MeshTable fine;                 // the breaks, two degrees up
  std::vector<double> Vf;         // the solution there
  std::vector<double> r, sigma;   // per element: error over tolerance, Legendre decay rate
  std::vector<double> tail;       // per element: what degree k cannot hold, over tolerance
  std::vector<int> worst;         // per element: the component of its largest error
  std::vector<double> component;  // per component: the largest error
  Fault fault;
  bool stop = false;  // a user function failed: stop the solve
};

Estimate estimate(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                  Degrees& degrees) {
  Estimate est;
  const std::size_t n = pr.n, m = pr.m, E = mesh.elements().size();
  std::vector<double> counts(mesh.counts().begin(), mesh.counts().end());
  for (double& c : counts) c = c + 2;
  est.r.assign(E, std::numeric_limits<double>::infinity());
  est.sigma.assign(E, 0.0);
  est.tail.assign(E, std::numeric_limits<double>::infinity());
  est.worst.assign(E, 0);
  est.component.assign(n, std::numeric_limits<double>::infinity());
  if (!make_mesh({mesh.breaks().begin(), mesh.breaks().end()}, counts, est.fine).ok()) return est;
  if (!carry(mesh, V, n, m, est.fine, est.Vf).ok()) return est;
  System sys(pr, est.fine, degrees);
  if (!sys.prepare().ok()) return est;
  std::vector<double> R, r, d;
  if (!sys.residual(est.Vf, R, r, est.fault) || !sys.factor(est.Vf, r, est.fault)) {
    est.stop = !sys.singular() && !est.fault.nonfinite;
    return est;
  }
  sys.solve(R, r, d);
  for (std::size_t i = 0; i < d.size(); ++i) est.Vf[i] = est.Vf[i] + d[i];
  est.ok = true;
  est.component.assign(n, 0.0);
  const auto els = est.fine.elements();
  for (std::size_t e = 0; e < E; ++e) {
    const Element& F = els[e];
    const std::size_t p = static_cast<std::size_t>(F.nodes);
    double top = 0;
    int worst = 0;
    for (std::size_t j = 0; j < p; ++j)
      for (std::size_t c = 0; c < n; ++c) {
        const std::size_t at = (F.first + j) * n + c;
        const double err = std::fabs(d[at]);
        est.component[c] = std::max(est.component[c], err);
        const double ratio = err / weight(pr, c, est.Vf[at]);
        if (ratio > top) {
          top = ratio;
          worst = static_cast<int>(c);
        }
      }
    est.r[e] = top;
    est.worst[e] = worst;
    // The Legendre coefficients of the higher solution on the element. Where
    // a stiff component is not resolved, Gauss collocation leaves a mode
    // that vanishes at the Gauss points, the top coefficient alone, which
    // it neither damps nor localises (it travels from a layer over the whole
    // interval); the next two coefficients are what the element's own
    // solution needs beyond its degree. Their decay, fitted over four of
    // them, says whether the solution is smooth at the element's scale.
    Status s;
    const Degree* dg = degrees.get(est.fine.unit(e), s);
    if (!s.ok()) continue;
    std::vector<double> coef(p);
    double tail = 0, sigma = 0;
    for (std::size_t c = 0; c < n; ++c) {
      double scale = 0;
      for (std::size_t j = 0; j < p; ++j)
        scale = std::max(scale, std::fabs(est.Vf[(F.first + j) * n + c]));
      scale = pr.atol[c] + pr.rtol * scale;
      for (std::size_t i = 0; i < p; ++i) {
        double v = 0;
        for (std::size_t j = 0; j < p; ++j)
          v = v + dg->legendre[i + j * p] * est.Vf[(F.first + j) * n + c];
        coef[i] = std::fabs(v) / scale;
      }
      tail = std::max(tail, coef[p - 2] + coef[p - 3]);
      if (c != static_cast<std::size_t>(worst)) continue;
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      const std::size_t from = p >= 5 ? p - 5 : 0;
      for (std::size_t i = from; i + 1 < p; ++i) {
        const double y = std::log(coef[i] + 1e-300), x = static_cast<double>(i);
        sx = sx + x;
        sy = sy + y;
        sxx = sxx + x * x;
        sxy = sxy + x * y;
      }
      const double count = static_cast<double>(p - 1 - from);
      const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
      sigma = std::isfinite(slope) ? -slope : 0;
    }
    est.sigma[e] = sigma;
    est.tail[e] = tail;
  }
  return est;
}

// The largest even degree up to k and limit (1 when the limit is 1). Gauss
// collocation of odd degree k maps a growing mode e^(lambda x) across an
// element by a rational function of h lambda with a real pole, where the
// collocation equations are singular; of even degree it has none.
int even_at_most(int k, int limit) {
  const int d = std::min(k, limit);
  return d >= 2 ? d - d % 2 : 1;
}

struct Plan {
  std::vector<double> breaks, counts;  // counts: free nodes, the degree less one
  std::size_t split = 0, raised = 0, merged = 0, lowered = 0;
  std::size_t nodes() const {
    std::size_t total = 1;
    for (const double c : counts) total += static_cast<std::size_t>(c) + 1;
    return total;
  }
};

// The next mesh: split where the solution is not smooth at the element's
// scale, raise the degree where it is, merge or lower where the error is
// far below the tolerance.
Plan adapt(const MeshTable& mesh, const Estimate& est, int max_degree) {
  Plan plan;
  const auto b = mesh.breaks();
  const auto counts = mesh.counts();
  const std::size_t E = counts.size();
  constexpr double aim = 0.5;      // the error sought, of the tolerance
  constexpr double smooth = 1.0;   // decay per degree above which degree pays
  constexpr double coarse = 0.05;  // the error a coarsening may leave
  // The estimate is of the global error, which an unresolved layer spreads
  // over every element: refine only the elements whose own solution the
  // degree holds worst (the Legendre coefficients past it, two degrees
  // up), within a factor 4 of the worst; the others' turn comes once the
  // error they carry from elsewhere has gone.
  double top_tail = 0;
  for (std::size_t e = 0; e < E; ++e)
    if (!(est.r[e] <= 1)) top_tail = std::max(top_tail, est.tail[e]);
  const double marked = 0.25 * top_tail;
  plan.breaks.push_back(b[0]);
  for (std::size_t e = 0; e < E; ++e) {
    const int k = static_cast<int>(counts[e]) + 1;
    const double r = est.r[e], sigma = std::min(est.sigma[e], 8.0);
    if (!(r <= 1) && (!est.ok || !(est.tail[e] < marked))) {
      const double more = est.ok ? std::ceil(std::log(r / aim) / std::max(sigma, 1e-3)) : 1;
      const int raised =
          even_at_most(k + static_cast<int>(std::clamp(more, 1.0, 6.0)) + 1, max_degree);
      if (est.ok && sigma >= smooth && raised > k) {
        plan.breaks.push_back(b[e + 1]);
        plan.counts.push_back(raised - 1);
        ++plan.raised;
      } else {
        // Halves: halving the unresolved elements mesh after mesh grades
        // the mesh geometrically into a layer.
        plan.breaks.push_back(0.5 * (b[e] + b[e + 1]));
        plan.breaks.push_back(b[e + 1]);
        plan.counts.push_back(k - 1);
        plan.counts.push_back(k - 1);
        ++plan.split;
      }
      continue;
    }
    // Merge two neighbours of one degree when both are far inside the
    // tolerance (the error of degree k grows as h^(k+1)).
    if (e + 1 < E && counts[e + 1] == counts[e] && est.r[e + 1] <= 1 &&
        std::max(r, est.r[e + 1]) * std::pow(2.0, k + 1) <= coarse) {
      plan.breaks.push_back(b[e + 2]);
      plan.counts.push_back(k - 1);
      ++plan.merged;
      ++e;
      continue;
    }
    int lower = k;
    // Lowered by two degrees when the error, grown by the decay rate (at
    // most a factor 10 a degree, as a fitted rate may flatter), stays a
    // fifth of what a coarsening may leave: a lowering undone by the next
    // mesh would cycle.
    if (sigma >= smooth && k > 4 && r > 0) {
      const double fewer = std::floor(std::log(0.2 * coarse / r) / std::min(sigma, std::log(10.0)));
      lower = std::max(4, even_at_most(k - static_cast<int>(std::clamp(fewer, 0.0, 2.0)), k));
    }
    if (lower < k) ++plan.lowered;
    plan.breaks.push_back(b[e + 1]);
    plan.counts.push_back(lower - 1);
  }
  return plan;
}

// ---------------------------------------------------------------------------
// Input checks

using detail::integer;
using detail::positive;
using detail::refuse;
using detail::tolerances;

Status check_finite(const char* name, std::span<const double> v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i])) {
      Status s = refuse(Errc::bad_nodes, name);
      s.value = v[i];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  return {};
}

Status check_problem(const BvpProblem& pb, const BvpOptions& o, Problem& pr) {
  const std::size_t n = pb.n, M = pb.x.size();
  Status s;
  if (!pb.fun) return refuse(Errc::bad_function, "fun", 3);
  if (!pb.bc) return refuse(Errc::bad_function, "bc", 3);
  if (n == 0) {
    s = refuse(Errc::bad_shape, "y", 2);
    s.expected = 1;
    s.got = 0;
    return s;
  }
  if (M < 2) {
    s = refuse(Errc::bad_shape, "x", 2);
    s.expected = 2;
    s.got = static_cast<long long>(M);
    return s;
  }
  if (s = check_finite("x", pb.x); !s.ok()) return s;
  for (std::size_t i = 1; i < M; ++i)
    if (!(pb.x[i] > pb.x[i - 1])) {
      s = refuse(Errc::bad_nodes, "x", 3);
      s.value = pb.x[i];
      s.second = pb.x[i - 1];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  if (pb.y.size() != n * M) {
    s = refuse(Errc::bad_shape, "y", 1);
    s.expected = static_cast<long long>(n * M);
    s.got = static_cast<long long>(pb.y.size());
    return s;
  }
  if (s = check_finite("y", pb.y); !s.ok()) return s;
  if (s = check_finite("p", pb.p); !s.ok()) return s;
  if (!pb.S.empty() && pb.S.size() != n * n) {
    s = refuse(Errc::bad_shape, "S", 1);
    s.expected = static_cast<long long>(n * n);
    s.got = static_cast<long long>(pb.S.size());
    return s;
  }
  if (s = check_finite("S", pb.S); !s.ok()) return s;
  if (s = tolerances(o.rtol, o.atol, n); !s.ok()) return s;
  if (o.bc_tol) s = positive("bc_tol", *o.bc_tol);
  if (!s.ok()) return s;
  if (o.max_nodes < M) {
    s = refuse(Errc::bad_tolerance, "max_nodes", 1);
    s.limit = static_cast<long long>(M);
    s.value = static_cast<double>(o.max_nodes);
    return s;
  }
  if (s = integer("max_degree", o.max_degree, 1, 60); !s.ok()) return s;
  if (s = integer("degree", o.degree, 0, o.max_degree); !s.ok()) return s;
  if (s = integer("max_meshes", o.max_meshes, 1, 100000); !s.ok()) return s;
  if (s = integer("verbose", o.verbose, 0, 2); !s.ok()) return s;
  pr.n = n;
  pr.m = pb.p.size();
  pr.user = &pb;
  pr.S.assign(pb.S.begin(), pb.S.end());
  if (std::all_of(pr.S.begin(), pr.S.end(), [](double v) { return v == 0; })) pr.S.clear();
  pr.a = pb.x.front();
  pr.b = pb.x.back();
  // No solution is correct to less than its own rounding: a relative
  // tolerance below 100 eps is taken as 100 eps.
  pr.rtol = std::max(o.rtol, 100 * eps);
  pr.atol.assign(n, pr.rtol);
  if (o.atol.size() == 1) pr.atol.assign(n, o.atol[0]);
  if (o.atol.size() == n) pr.atol.assign(o.atol.begin(), o.atol.end());
  pr.bc_tol = o.bc_tol ? *o.bc_tol : pr.rtol;
  return {};
}

// I - S factored, for y'(a) = (I - S)^(-1) f(a, y(a)); false when singular.
bool factor_singular_term(const Problem& pr, std::vector<double>& lu, std::vector<Int>& piv) {
  const std::size_t n = pr.n;
  lu.assign(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) lu[r + c * n] = (r == c ? 1.0 : 0.0) - pr.S[r * n + c];
  return dense_lu(n, n, lu.data(), piv);
}

void print(const BvpOptions& o, const char* f, ...) __attribute__((format(printf, 2, 3)));
void print(const BvpOptions& o, const char* f, ...) {
  if (!o.print) return;
  char line[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(line, sizeof line, f, args);
  va_end(args);
  o.print(line);
}

// ---------------------------------------------------------------------------
// The solution's outputs

// x, y, yp, the residuals and the boundary check of V on the mesh. False
// when a user function failed (f says how).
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

}  // namespace

namespace {

// The solve from the guess of the problem (x as breaks of degree 4 or what
// fits, the guess linear between), or from values y (n x N, component by
// component) at the nodes of a first mesh.
Status solve(const BvpProblem& problem, const BvpOptions& options, const MeshTable* first_mesh,
             std::span<const double> first_values, BvpSolution& out) {
  Problem pr;
  Status s = check_problem(problem, options, pr);
  if (!s.ok()) return s;
  const std::size_t n = pr.n, m = pr.m, M = problem.x.size();
  if (pr.has_S()) {
    std::vector<double> lu;
    std::vector<Int> piv;
    if (!factor_singular_term(pr, lu, piv)) return refuse(Errc::bad_function, "S", 2);
  }
  MeshTable mesh;
  std::vector<double> V;
  if (first_mesh != nullptr) {
    mesh = *first_mesh;
    const std::size_t N = mesh.nodes();
    if (first_values.size() != n * N) return refuse(Errc::bad_shape, "y", 1);
    V.assign(N * n + m, 0.0);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t c = 0; c < n; ++c) V[j * n + c] = first_values[c * N + j];
    for (std::size_t l = 0; l < m; ++l) V[N * n + l] = problem.p[l];
  } else {
    // The first mesh: the points of x as breaks, of degree 4 or what fits.
    int k0 = options.degree;
    if (k0 == 0) {
      const std::size_t fits = (options.max_nodes - 1) / (M - 1);
      k0 = even_at_most(static_cast<int>(std::clamp<std::size_t>(fits, 1, 4)), options.max_degree);
    }
    std::vector<double> breaks(problem.x.begin(), problem.x.end());
    std::vector<double> counts(M - 1, static_cast<double>(k0 - 1));
    if (s = make_mesh(breaks, counts, mesh); !s.ok()) {
      if (s.code == Errc::bad_breaks) s.argument = "x";
      return s;
    }
    if (mesh.nodes() > options.max_nodes) {
      s = refuse(Errc::bad_tolerance, "max_nodes", 1);
      s.limit = static_cast<long long>(M);
      s.value = static_cast<double>(options.max_nodes);
      return s;
    }
    // The guess between the points of x: linear on each interval.
    V.assign(mesh.nodes() * n + m, 0.0);
    {
      const auto els = mesh.elements();
      for (std::size_t e = 0; e < els.size(); ++e)
        for (int j = e == 0 ? 0 : 1; j < els[e].nodes; ++j) {
          const double t = (mesh.node(e, j) - els[e].a) / (els[e].b - els[e].a);
          const std::size_t at = els[e].first + static_cast<std::size_t>(j);
          for (std::size_t c = 0; c < n; ++c) {
            const double l = problem.y[c * M + e], r = problem.y[c * M + e + 1];
            V[at * n + c] = j == 0 ? l : j == els[e].nodes - 1 ? r : l + t * (r - l);
          }
        }
      for (std::size_t l = 0; l < m; ++l) V[mesh.nodes() * n + l] = problem.p[l];
    }
  }
  Degrees degrees;
  // The first guess must give finite values.
  {
    System first(pr, mesh, degrees);
    if (s = first.prepare(); !s.ok()) return s;
    std::vector<double> R, r;
    Fault f;
    if (!first.residual(V, R, r, f)) {
      if (!f.nonfinite) {
        // The host keeps its own error: report it as a result.
        out = BvpSolution{};
        out.n = n;
        out.m = m;
        out.report.outcome = f.outcome;
        out.function = f.function;
        out.message = bvp_message(out, 0);
        return {};
      }
      s = refuse(Errc::bad_function, f.function, f.residual ? 1 : 0);
      s.value = f.value;
      s.second = f.x;
      s.position = f.component;
      return s;
    }
  }

  out = BvpSolution{};
  out.n = n;
  out.m = m;
  out.a = pr.a;
  out.S = pr.S;
  Report report;
  bool have_best = false;
  MeshTable best_mesh;
  std::vector<double> best_V;
  Estimate best_est;
  int failures = 0;
  Fault fault;
  Outcome outcome = Outcome::tolerance_missed;
  double ill_conditioned = -1;  // the reciprocal condition, when that is why
  double where_a = 0, where_b = 0;
  int where_c = -1;
  if (options.verbose >= 2)
    print(options, "%6s %9s %9s %7s %14s  %s", "mesh", "elements", "nodes", "newton", "error/tol",
          "next mesh");
  for (int round = 0;; ++round) {
    report.meshes = round + 1;
    System sys(pr, mesh, degrees);
    if (s = sys.prepare(); !s.ok()) return s;
    std::vector<double> start(V);
    const NewtonResult nr = newton(sys, pr, mesh.nodes(), V, round == 0 ? 40 : 25);
    report.iterations += nr.iterations;
    if (nr.end == NewtonEnd::fault) {
      fault = nr.fault;
      outcome = fault.outcome;
      break;
    }
    if (nr.end == NewtonEnd::singular) {
      outcome = Outcome::singular;
      where_a = nr.at_a;
      where_b = nr.at_b;
      break;
    }
    if (nr.end == NewtonEnd::no_convergence) {
      // A finer mesh where the equations are furthest from holding often
      // lets Newton's method in: split the elements of the largest
      // residuals, within a factor 4 of the largest, and start again from
      // the guess.
      if (++failures > 6 || round + 1 >= options.max_meshes) {
        outcome = Outcome::no_convergence;
        where_a = pr.a;
        where_b = pr.b;
        break;
      }
      Plan plan;
      const auto b = mesh.breaks();
      double worst = 0;
      for (const double v : nr.residual) worst = std::max(worst, v);
      plan.breaks.push_back(b[0]);
      for (std::size_t e = 0; e + 1 < b.size(); ++e) {
        if (!(nr.residual[e] < 0.25 * worst)) {
          plan.breaks.push_back(0.5 * (b[e] + b[e + 1]));
          plan.counts.push_back(mesh.counts()[e]);
          ++plan.split;
        }
        plan.breaks.push_back(b[e + 1]);
        plan.counts.push_back(mesh.counts()[e]);
      }
      if (options.verbose >= 2)
        print(options, "%6d %9zu %9zu %7d %14s  Newton failed: %zu split", round + 1,
              mesh.elements().size(), mesh.nodes(), nr.iterations, "-", plan.split);
      if (plan.nodes() > options.max_nodes) {
        outcome = Outcome::no_convergence;
        where_a = pr.a;
        where_b = pr.b;
        break;
      }
      MeshTable next;
      if (s = make_mesh(plan.breaks, plan.counts, next); !s.ok()) {
        outcome = Outcome::no_convergence;
        break;
      }
      if (s = carry(mesh, start, n, m, next, V); !s.ok()) return s;
      mesh = std::move(next);
      continue;
    }
    failures = 0;
    Estimate est = estimate(pr, mesh, V, degrees);
    if (est.stop) {
      fault = est.fault;
      outcome = fault.outcome;
      break;
    }
    have_best = true;
    best_mesh = mesh;
    best_V = V;
    // The largest estimate, and where the solution is least resolved: of
    // the elements above the tolerance, the one whose own solution the
    // degree holds worst (the global estimate spreads over every element).
    double top = 0, worst_tail = -1;
    std::size_t at = 0;
    for (std::size_t e = 0; e < est.r.size(); ++e) {
      if (!(est.r[e] <= top)) top = est.r[e];
      if (!(est.r[e] <= 1) && !(est.tail[e] <= worst_tail)) {
        worst_tail = est.tail[e];
        at = e;
      }
    }
    if (worst_tail < 0)
      for (std::size_t e = 0; e < est.r.size(); ++e)
        if (est.r[e] == top) at = e;
    report.error = top;
    where_a = mesh.breaks()[at];
    where_b = mesh.breaks()[at + 1];
    where_c = est.worst[at];
    best_est = std::move(est);
    if (top <= 1) {
      outcome = Outcome::converged;
      // Equations singular to working precision determine no solution,
      // however well two degrees agree (as in a resonant turning point,
      // where any split of a jump between the two ends nearly solves them).
      const double rcond = sys.reciprocal_condition();
      if (!(rcond >= eps)) {
        outcome = Outcome::singular;
        where_a = pr.a;
        where_b = pr.b;
        ill_conditioned = rcond;
      }
      if (options.verbose >= 2)
        print(options, "%6d %9zu %9zu %7d %14.3e  none: the estimate is within the tolerance",
              round + 1, mesh.elements().size(), mesh.nodes(), nr.iterations, top);
      break;
    }
    const Plan plan = adapt(mesh, best_est, options.max_degree);
    if (options.verbose >= 2)
      print(options, "%6d %9zu %9zu %7d %14.3e  %zu split, %zu raised, %zu merged, %zu lowered",
            round + 1, mesh.elements().size(), mesh.nodes(), nr.iterations, top, plan.split,
            plan.raised, plan.merged, plan.lowered);
    if (plan.nodes() > options.max_nodes) {
      outcome = Outcome::node_limit;
      break;
    }
    if (round + 1 >= options.max_meshes) {
      outcome = Outcome::tolerance_missed;
      break;
    }
    MeshTable next;
    if (s = make_mesh(plan.breaks, plan.counts, next); !s.ok()) {
      outcome = Outcome::tolerance_missed;  // elements too short for distinct nodes
      break;
    }
    const Estimate& e = best_est;
    if (e.ok)
      s = carry(e.fine, e.Vf, n, m, next, V);
    else
      s = carry(mesh, V, n, m, next, V);
    if (!s.ok()) return s;
    mesh = std::move(next);
  }

  // The best solution reached: the last one Newton's method converged on.
  if (!have_best) {
    best_mesh = mesh;
    best_V = V;
  }
  out.mesh = best_mesh;
  report.nodes = best_mesh.nodes();
  out.element_error = have_best ? best_est.r
                                : std::vector<double>(best_mesh.elements().size(),
                                                      std::numeric_limits<double>::infinity());
  out.error = have_best ? best_est.component
                        : std::vector<double>(n, std::numeric_limits<double>::infinity());
  Fault last;
  const bool interrupted =
      outcome == Outcome::interrupted || (outcome == Outcome::callback_failed && !fault.nonfinite);
  if (!interrupted && !finish(pr, best_mesh, best_V, degrees, out, last)) {
    fault = last;
    outcome = last.outcome;
  }
  if (outcome == Outcome::converged && (out.residual >= 0 || std::string_view(out.function) == "S"))
    outcome = Outcome::bc_missed;
  report.outcome = outcome;
  // The largest rms collocation residual of an element, as Report says.
  report.residual = 0;
  for (const double v : out.rms_residuals) report.residual = std::max(report.residual, v);
  out.report = report;
  if (outcome == Outcome::callback_failed || outcome == Outcome::interrupted) {
    out.function = fault.function;
    out.component = fault.residual ? -1 : fault.component;
    out.residual = fault.residual ? fault.component : -1;
    out.value = fault.value;
    out.where_a = out.where_b = fault.x;
    out.report.at = fault.x;
  } else if (outcome != Outcome::bc_missed) {
    out.component =
        outcome == Outcome::singular || outcome == Outcome::no_convergence ? -1 : where_c;
    out.where_a = where_a;
    out.where_b = where_b;
    out.report.at = where_a;
    if (outcome == Outcome::singular && ill_conditioned >= 0) {
      out.function = "conditioning";
      out.value = ill_conditioned;
    }
  }
  out.message = bvp_message(out, 0);
  if (options.verbose >= 1) print(options, "%s", out.message.c_str());
  return {};
}

}  // namespace

Status solve_bvp(const BvpProblem& problem, const BvpOptions& options, BvpSolution& out) {
  return solve(problem, options, nullptr, {}, out);
}

namespace detail {

Status solve_bvp_from(const BvpProblem& problem, const BvpOptions& options,
                      const MeshTable& first_mesh, std::span<const double> first_values,
                      BvpSolution& out) {
  return solve(problem, options, &first_mesh, first_values, out);
}

Status legendre_coefficients(const std::vector<double>& t, std::vector<double>& out) {
  return legendre_map(t, out);
}

}  // namespace detail

Status bvp_eval(const MeshTable& mesh, std::size_t n, std::span<const double> y,
                std::span<const double> points, int order, std::span<double> out) {
  const std::size_t N = mesh.nodes(), P = points.size();
  Status s;
  if (y.size() != n * N) {
    s = refuse(Errc::bad_shape, "y", 1);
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
  s.code = Errc::bad_shape;
  s.argument = name;
  s.expected = static_cast<long long>(want_rows);
  s.limit = static_cast<long long>(want_cols);
  s.got = static_cast<long long>(rows);
  s.terms[0] = static_cast<long long>(cols);
  return s;
}

}  // namespace velm
