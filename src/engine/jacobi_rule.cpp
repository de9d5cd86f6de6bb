// Jacobi rules on [0, 1]: zeros by Newton's method on the recurrence of the
// orthonormal polynomials, Christoffel numbers with the node's rounding
// taken out, end-node weights from closed-form ratios in double-double, and
// the Beta function from double-double products.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

#include "asymptotic_rule.hpp"
#include "dd.hpp"
#include "engine.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm::detail {

namespace {

// Values beyond 2^400 are scaled down by 2^-400 as the recurrence runs:
// only ratios and scaled sums are used.
constexpr double big = 0x1p400;
constexpr double shrink = 0x1p-400;

// The recurrence of the orthonormal polynomials of the normalised weight
// x^beta (1 - x)^alpha:
//   s[j+1] q_{j+1} = (x - a[j]) q_j - s[j] q_{j-1},  q_0 = 1,
// with s[0] = 0, formed from 1 + alpha and 1 + beta so that nothing cancels
// when both exponents are close to -1.
// The coefficients in double, for the search: the same formulas, rounded
// at each operation.
void recurrence(int n, double alpha, double beta, double* a, double* s, double* inv) {
  const double ap = 1 + alpha, bp = 1 + beta, t = ap + bp;
  const double product = (beta - alpha) * (alpha + beta);
  if (n > 0) a[0] = bp / t;
  for (int j = 1; j < n; ++j) {
    const double z = t + 2.0 * (j - 1);
    a[j] = product / (z * 2 * (z + 2)) + 0.5;
  }
  s[0] = 0;
  for (int j = 1; j <= n; ++j) {
    double b;
    if (j == 1) {
      b = ap * bp / (t * t * (t + 1));
    } else {
      const double z = t + 2.0 * (j - 1);
      b = (ap + (j - 1.0)) * (bp + (j - 1.0)) * (t + (j - 2.0)) * j / (z * z * (z + 1) * (z - 1));
    }
    s[j] = std::sqrt(b);
    inv[j - 1] = 1 / s[j];
  }
}

DD dd_sqrt(const DD& v) {
  const double r = std::sqrt(v.hi);
  const DD r2 = two_prod(r, r);
  const double c = ((v.hi - r2.hi) - r2.lo + v.lo) / (2 * r);
  return fast_two_sum(r, c);
}

// The same coefficients in double-double, and 1 / s[j+1] as inv[j].
void recurrence_dd(int n, double alpha, double beta, DD* a, DD* s, DD* inv) {
  const DD ap = two_sum(1.0, alpha), bp = two_sum(1.0, beta), t = add(ap, bp);
  const DD sum = two_sum(alpha, beta), diff = two_sum(beta, -alpha);
  const DD product = mul(diff, sum);
  if (n > 0) a[0] = div(bp, t);
  for (int j = 1; j < n; ++j) {
    const DD z = add(t, 2.0 * (j - 1));
    a[j] = add(div(product, mul(mul(z, 2.0), add(z, 2.0))), 0.5);
  }
  s[0] = DD{0, 0};
  for (int j = 1; j <= n; ++j) {
    DD b;
    if (j == 1) {
      b = div(mul(ap, bp), mul(mul(t, t), add(t, 1.0)));
    } else {
      const DD z = add(t, 2.0 * (j - 1));
      const DD num = mul(mul(mul(add(ap, j - 1.0), add(bp, j - 1.0)), add(t, j - 2.0)), j);
      b = div(num, mul(mul(mul(z, z), add(z, 1.0)), add(z, -1.0)));
    }
    s[j] = dd_sqrt(b);
    inv[j - 1] = div(DD{1, 0}, s[j]);
  }
}

// Zeros are polished `lanes` at a time: the recurrence is one long chain of
// dependent operations, and independent chains side by side keep the
// processor busy. Each lane does exactly what a lone search would.
constexpr int lanes = 4;

// The derivative from q_n and q_{n-1} alone, by the Jacobi identity
//   2 (2n + s) x (1 - x) q_n' = n (a - b + (2n + s)(1 - 2x)) q_n + K q_{n-1},
//   K = 2 sqrt(n (n + a)(n + b)(n + s)(2n + s + 1) / (2n + s - 1)),
// with a = alpha, b = beta, s = a + b: half the work of a second recurrence.
struct Derivative {
  double twice, linear, k, n, b1, s2;
  Derivative(int degree, double alpha, double beta)
      : n(degree), b1(beta + 1), s2(alpha + beta + 2) {
    const double s = alpha + beta, m = 2 * n + s;
    twice = 2 * m;
    linear = alpha - beta;
    k = 2 * std::sqrt(n * (n + alpha) * (n + beta) * (n + s) * (m + 1) / (m - 1));
  }
  // |q_n'' / (2 q_n')| at a zero x, from the differential equation: the
  // constant of Newton's quadratic convergence there.
  double curvature(double x) const { return std::fabs(b1 - s2 * x) / (2 * x * (1 - x)); }
  // q_n / q_n' at x.
  double step(double x, double qn, double qm) const {
    const double m = twice / 2;
    return qn * twice * x * (1 - x) / (n * (linear + m * (1 - 2 * x)) * qn + k * qm);
  }
};

// q_n and q_{n-1} at each x[l], scaled alike within a lane.
void evaluate(int n, const double* a, const double* s, const double* inv, const double* x,
              double* q, double* qm) {
  double q0[lanes], q1[lanes];
  for (int l = 0; l < lanes; ++l) {
    q0[l] = 0;
    q1[l] = 1;
  }
  for (int j = 0; j < n; ++j) {
    const double aj = a[j], sj = s[j], ij = inv[j];
    for (int l = 0; l < lanes; ++l) {
      const double q2 = ((x[l] - aj) * q1[l] - sj * q0[l]) * ij;
      q0[l] = q1[l];
      q1[l] = q2;
    }
    for (int l = 0; l < lanes; ++l)
      if (std::fabs(q1[l]) > big) {
        q0[l] *= shrink;
        q1[l] *= shrink;
      }
  }
  for (int l = 0; l < lanes; ++l) {
    q[l] = q1[l];
    qm[l] = q0[l];
  }
}

// Newton's method on the first `to` zeros from the starts in x, each until
// its step is far below the node's distance to the ends of [0, 1] (or a few
// units of its last place), then one step more.
bool polish_all(int n, const double* a, const double* s, const double* inv, const Derivative& d,
                int to, double* x) {
  const double eps = std::numeric_limits<double>::epsilon();
  if (n == 1) {  // q_1 is linear: its zero is a[0]
    if (to > 0) x[0] = a[0];
    return true;
  }
  for (int k0 = 0; k0 < to; k0 += lanes) {
    double xs[lanes], q[lanes], qm[lanes];
    int state[lanes];  // 0 searching, 1 settled (one more step), 2 done
    for (int l = 0; l < lanes; ++l) {
      const bool used = k0 + l < to;
      xs[l] = used ? x[k0 + l] : 0.5;
      state[l] = used ? 0 : 2;
    }
    for (int step = 0;; ++step) {
      bool busy = false;
      for (int l = 0; l < lanes; ++l) busy = busy || state[l] != 2;
      if (!busy) break;
      if (step == 60) return false;
      evaluate(n, a, s, inv, xs, q, qm);
      for (int l = 0; l < lanes; ++l) {
        if (state[l] == 2) continue;
        const double h = d.step(xs[l], q[l], qm[l]);
        if (!std::isfinite(h)) return false;
        xs[l] -= h;
        if (state[l] == 1) {
          state[l] = 2;
          continue;
        }
        // The recurrence forms x - a_j with a_j near 1/2, so a step below a
        // few units of rounding of 1/2 is noise; nodes near 0 are refined
        // in double-double afterwards (refine_small).
        // Done when the error left after this step, about curvature * h^2,
        // is far below the node's last place; one step more when the step
        // itself is that small.
        if (d.curvature(xs[l]) * h * h <= 0.01 * eps * std::fabs(xs[l])) {
          state[l] = 2;
          continue;
        }
        const double near = std::min(std::fabs(xs[l]), std::fabs(1 - xs[l]));
        if (std::fabs(h) <= std::max(1e-8 * near, 2 * eps)) state[l] = 1;
      }
    }
    for (int l = 0; l < lanes && k0 + l < to; ++l) x[k0 + l] = xs[l];
  }
  return true;
}

// The Christoffel number 1 / sum_{j<n} q_j(x*)^2 at the zero x* next to x:
// the recurrence and the sum in double-double, so that neither rounding nor
// the coefficients' own rounding reach the result, and the node's rounding
// taken out to first order (the derivative of the sum, in double, times the
// last Newton correction).
double christoffel(int n, const DD* a, const DD* s, const DD* inv, double x, double& residual,
                   double* exponent = nullptr) {
  DD q0{0, 0}, q1{1, 0}, s0{1, 0};
  double d0 = 0, d1 = 0, s1 = 0;
  long scale = 0;  // the q_j are scaled by 2^-scale
  for (int j = 0; j < n; ++j) {
    const DD y = add(two_sum(x, -a[j].hi), -a[j].lo);
    const DD q2 = mul(add(mul(y, q1), neg(mul(s[j], q0))), inv[j]);
    const double d2 = (y.hi * d1 + q1.hi - s[j].hi * d0) * inv[j].hi;
    q0 = q1;
    q1 = q2;
    d0 = d1;
    d1 = d2;
    if (j + 1 < n) {
      s0 = add(s0, mul(q1, q1));
      s1 += q1.hi * d1;
    }
    if (std::fabs(q1.hi) > big || std::fabs(d1) > big) {
      q0 = mul(q0, shrink);
      q1 = mul(q1, shrink);
      d0 *= shrink;
      d1 *= shrink;
      s0 = mul(s0, shrink * shrink);
      s1 *= shrink * shrink;
      scale += 400;
    }
  }
  const double h = q1.hi / d1;  // x - x*
  residual = h;
  const DD inverse = div(DD{1, 0}, s0);
  const double lambda = inverse.hi + inverse.hi * (2 * (s1 / s0.hi) * h) + inverse.lo;
  if (exponent != nullptr) {
    *exponent = static_cast<double>(-2 * scale);
    return lambda;
  }
  return std::ldexp(lambda, static_cast<int>(-2 * scale));
}

// christoffel at up to `lanes` nodes side by side (count of them used):
// each lane does exactly the operations of christoffel, in the same order,
// so the bits are the same. The lanes keep their high and low halves in
// separate arrays and the rare rescaling in a loop of its own, so that the compiler
// can run the lanes in one vector register each.
void christoffel_lanes(int n, const DD* a, const DD* s, const DD* inv, const double* x, int count,
                       double* lambda, double* residual, double* exponent) {
  double q0h[lanes], q0l[lanes], q1h[lanes], q1l[lanes], s0h[lanes], s0l[lanes];
  double d0[lanes], d1[lanes], s1[lanes], xs[lanes];
  long scale[lanes];
  for (int l = 0; l < lanes; ++l) {
    q0h[l] = q0l[l] = q1l[l] = s0l[l] = 0;
    q1h[l] = s0h[l] = 1;
    d0[l] = d1[l] = s1[l] = 0;
    scale[l] = 0;
    xs[l] = l < count ? x[l] : 0.5;
  }
  // One step of the recurrence in every lane; the sums take q_{j+1} for
  // j + 1 < n only.
  auto advance = [&](int j, auto sum) {
    const DD aj = a[j], sj = s[j], ij = inv[j];
    for (int l = 0; l < lanes; ++l) {
      const DD q0{q0h[l], q0l[l]}, q1{q1h[l], q1l[l]};
      const DD y = add(two_sum(xs[l], -aj.hi), -aj.lo);
      const DD q2 = mul(add(mul(y, q1), neg(mul(sj, q0))), ij);
      const double d2 = (y.hi * d1[l] + q1.hi - sj.hi * d0[l]) * ij.hi;
      q0h[l] = q1.hi;
      q0l[l] = q1.lo;
      q1h[l] = q2.hi;
      q1l[l] = q2.lo;
      d0[l] = d1[l];
      d1[l] = d2;
      if constexpr (decltype(sum)::value) {
        const DD s0 = add(DD{s0h[l], s0l[l]}, mul(q2, q2));
        s0h[l] = s0.hi;
        s0l[l] = s0.lo;
        s1[l] += q2.hi * d2;
      }
    }
  };
  for (int j = 0; j < n; ++j) {
    if (j + 1 < n)
      advance(j, std::true_type{});
    else
      advance(j, std::false_type{});
    for (int l = 0; l < lanes; ++l)
      if (std::fabs(q1h[l]) > big || std::fabs(d1[l]) > big) {
        const DD q0 = mul(DD{q0h[l], q0l[l]}, shrink), q1 = mul(DD{q1h[l], q1l[l]}, shrink);
        const DD s0 = mul(DD{s0h[l], s0l[l]}, shrink * shrink);
        q0h[l] = q0.hi;
        q0l[l] = q0.lo;
        q1h[l] = q1.hi;
        q1l[l] = q1.lo;
        d0[l] *= shrink;
        d1[l] *= shrink;
        s0h[l] = s0.hi;
        s0l[l] = s0.lo;
        s1[l] *= shrink * shrink;
        scale[l] += 400;
      }
  }
  for (int l = 0; l < count; ++l) {
    const double h = q1h[l] / d1[l];
    residual[l] = h;
    const DD inverse = div(DD{1, 0}, DD{s0h[l], s0l[l]});
    const double v = inverse.hi + inverse.hi * (2 * (s1[l] / s0h[l]) * h) + inverse.lo;
    if (exponent != nullptr) {
      lambda[l] = v;
      exponent[l] = static_cast<double>(-2 * scale[l]);
    } else {
      lambda[l] = std::ldexp(v, static_cast<int>(-2 * scale[l]));
    }
  }
}

// Zeros near 0, where x - a_j loses the node's low bits in double, are
// brought to full relative accuracy by Newton steps whose residual comes
// from the double-double recurrence.
void refine_small(int n, const DD* a, const DD* s, const DD* inv, int to, double* x) {
  for (int k = 0; k < to && x[k] < 0x1p-16; ++k)
    for (int step = 0; step < 4; ++step) {
      double residual = 0;
      christoffel(n, a, s, inv, x[k], residual);
      const double ulp = std::nextafter(x[k], 1.0) - x[k];
      if (!(std::fabs(residual) > 0.5 * ulp)) break;
      x[k] -= residual;
    }
}

// Eigenvalues of the symmetric tridiagonal matrix with diagonal d and
// off-diagonal e (e[i] couples i and i + 1), by the implicit QL method;
// d is overwritten by them, unsorted, and e destroyed.
bool tridiagonal_eigenvalues(int n, double* d, double* e) {
  if (n > 0) e[n - 1] = 0;
  for (int l = 0; l < n; ++l) {
    int iterations = 0;
    int m;
    do {
      for (m = l; m < n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) <= 1e-17 * dd) break;
      }
      if (m != l) {
        if (++iterations > 60) return false;
        double g = (d[l + 1] - d[l]) / (2 * e[l]);
        double r = std::hypot(g, 1.0);
        g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
        double s = 1, c = 1, p = 0;
        int i;
        for (i = m - 1; i >= l; --i) {
          double f = s * e[i];
          const double b = c * e[i];
          e[i + 1] = r = std::hypot(f, g);
          if (r == 0) {
            d[i + 1] -= p;
            e[m] = 0;
            break;
          }
          s = f / r;
          c = g / r;
          g = d[i + 1] - p;
          r = (d[i] - g) * s + 2 * c * b;
          p = s * r;
          d[i + 1] = g + p;
          g = c * r - b;
        }
        if (r == 0 && i >= l) continue;
        d[l] -= p;
        e[l] = g;
        e[m] = 0;
      }
    } while (m != l);
  }
  return true;
}

// Increasing inside (0, 1), and no two searches on one zero: true
// neighbours are never within a few dozen units of rounding of each other.
bool is_node_set(int n, const double* x) {
  const double apart = 64 * std::numeric_limits<double>::epsilon();
  double previous = 0;
  for (int k = 0; k < n; ++k) {
    if (!(x[k] > previous && x[k] < 1)) return false;
    if (k > 0 && !(x[k] - previous > apart * x[k])) return false;
    previous = x[k];
  }
  return true;
}

// Starting values from the asymptotic form of the zeros, in ascending order:
// exact to O(n^-4) for exponents in [-1/2, 1/2], and within a small part
// of the spacing for moderate ones (measured: 1e-4 of it for alpha = beta =
// 1, 5e-2 for 5); larger exponents take the plain first term.
void asymptotic_guesses(int n, double alpha, double beta, int to, double* x) {
  const double rho = n + (alpha + beta + 1) / 2;
  const bool corrected = std::fabs(alpha) <= 20 && std::fabs(beta) <= 20;
  for (int k = 0; k < to; ++k) {
    const int top = n - k;  // 1 for the largest zero
    const double tau = (top + alpha / 2 - 0.25) * std::numbers::pi / rho;
    double theta = tau;
    if (corrected) {
      theta +=
          ((0.25 - alpha * alpha) / std::tan(tau / 2) - (0.25 - beta * beta) * std::tan(tau / 2)) /
          (4 * rho * rho);
      if (!(theta > 0 && theta < std::numbers::pi)) theta = tau;
    }
    x[k] = (1 + std::cos(theta)) / 2;
  }
}

// With alpha == beta the zeros are symmetric about 1/2: the lower half is
// found (to full relative accuracy, however close to 0), the upper half is
// 1 - x rounded, and an odd middle zero is 1/2.
void mirror(int n, double* x) {
  for (int k = 0; k < n / 2; ++k) x[n - 1 - k] = 1 - x[k];
  if (n % 2 == 1) x[n / 2] = 0.5;
}

// psi(y), the digamma function, for y >= 1, to about 1e-12: enough for the
// first-order correction it serves.
double digamma(double y) {
  double r = 0;
  while (y < 7) {
    r -= 1 / y;
    y += 1;
  }
  const double z2 = 1 / (y * y);
  return r + std::log(y) - 0.5 / y - z2 * (1.0 / 12 - z2 * (1.0 / 120 - z2 / 252));
}

// Gamma(x) for a double-double x > 0.
ScaledDD gamma_scaled(DD x) {
  ScaledDD g;
  while (x.hi < 1) {
    g.over(x);
    x = add(x, 1.0);
  }
  while (x.hi >= 2) {
    x = add(x, -1.0);
    g.times(x);
  }
  const double base = std::tgamma(x.hi);
  g.times(fast_two_sum(base, base * digamma(x.hi) * x.lo));
  return g;
}

// Beyond this argument Gamma comes from Stirling's series: the products
// would take too long.
constexpr double product_limit = 4096;

// beta above alpha by more than this: the zeros come from the mirrored weight.
constexpr double mirror_gap = 1000;

// From this many free nodes the end weights come in closed form.
constexpr int end_closed_form = 100;

constexpr DD ln2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DD half_log_2pi{0x1.d67f1c864beb5p-1, -0x1.65b5a1b7ff5dfp-55};

// e^x for a double-double x as a scaled double-double: x = k ln 2 + r,
// e^(r/256) by its Taylor series, squared eight times.
ScaledDD exp_scaled(const DD& x) {
  ScaledDD out;
  if (!std::isfinite(x.hi)) {
    out.m = DD{x.hi > 0 ? HUGE_VAL : 0.0, 0};
    return out;
  }
  const double k = std::nearbyint(x.hi / ln2.hi);
  DD r = add(x, neg(mul(ln2, k)));
  r = DD{r.hi / 256, r.lo / 256};
  // s = e^r - 1
  DD s = r, term = r;
  for (int j = 2; j <= 11; ++j) {
    term = div(mul(term, r), DD{static_cast<double>(j), 0});
    s = add(s, term);
  }
  for (int j = 0; j < 8; ++j) s = add(mul(s, 2.0), mul(s, s));
  out.m = add(s, 1.0);
  out.e = static_cast<long>(std::clamp(k, -1e15, 1e15));
  out.normalise();
  return out;
}

// log x for a double-double x > 0: one Newton step on e^y = x from the
// double logarithm doubles its digits.
DD log_dd(const DD& x) {
  const double y = std::log(x.hi);
  const ScaledDD e = exp_scaled(DD{-y, 0});
  const DD scaled = mul(x, e.m);  // x e^-y 2^-e.e
  const DD ratio = mul(scaled, std::ldexp(1.0, static_cast<int>(e.e)));
  return add(add(ratio, -1.0), y);
}

// log(1 + u) for a double-double u > -1, accurate also when u is tiny.
DD log1p_dd(const DD& u) {
  if (std::fabs(u.hi) > 1e-4) return log_dd(add(u, 1.0));
  DD sum{0, 0}, power = u;
  for (int j = 1; j <= 9; ++j) {
    const DD t = div(power, DD{static_cast<double>(j), 0});
    sum = j % 2 == 1 ? add(sum, t) : add(sum, neg(t));
    power = mul(power, u);
  }
  return sum;
}

// The tail of Stirling's series, log Gamma(z) - ((z - 1/2) log z - z +
// log(2 pi) / 2), for z >= product_limit, where five terms reach the
// last double-double digit.
DD stirling_tail(const DD& z) {
  static constexpr double numerators[] = {1, -1, 1, -1, 1};
  static constexpr double denominators[] = {12, 360, 1260, 1680, 1188};
  const DD inverse = div(DD{1, 0}, z), inverse2 = mul(inverse, inverse);
  DD sum{0, 0}, power = inverse;
  for (int j = 0; j < 5; ++j) {
    sum = add(sum, div(mul(power, numerators[j]), DD{denominators[j], 0}));
    power = mul(power, inverse2);
  }
  return sum;
}

// log Gamma(z) for a double-double z > 0.
DD log_gamma_dd(const DD& z) {
  if (z.hi < product_limit) {
    const ScaledDD g = gamma_scaled(z);
    return add(log_dd(g.m), mul(ln2, static_cast<double>(g.e)));
  }
  const DD main = add(add(mul(add(z, -0.5), log_dd(z)), neg(z)), half_log_2pi);
  return add(main, stirling_tail(z));
}

// log Gamma(b) - log Gamma(b + a) for b >= product_limit and any a > 0,
// by Stirling's series with the large terms cancelled in closed form:
//   -(b - 1/2) log(1 + a/b) - a log(a + b) + a + tail(b) - tail(a + b).
DD log_gamma_ratio(const DD& b, const DD& a) {
  const DD c = add(a, b);
  DD r = neg(mul(add(b, -0.5), log1p_dd(div(a, b))));
  r = add(r, neg(mul(a, log_dd(c))));
  r = add(r, a);
  return add(r, add(stirling_tail(b), neg(stirling_tail(c))));
}

ScaledDD beta_scaled(double alpha, double beta) {
  const DD a = two_sum(beta, 1.0), b = two_sum(alpha, 1.0);
  const DD c = add(a, b);
  if (c.hi > product_limit) {
    // B(a, b) = Gamma(small) (Gamma(big) / Gamma(small + big)), in logs.
    const bool a_small = a.hi < b.hi;
    const DD small = a_small ? a : b, big = a_small ? b : a;
    DD l;
    if (big.hi < product_limit)
      l = add(add(log_gamma_dd(a), log_gamma_dd(b)), neg(log_gamma_dd(c)));
    else
      l = add(log_gamma_dd(small), log_gamma_ratio(big, small));
    ScaledDD r = exp_scaled(l);
    r.e = std::clamp(r.e, -1000000L, 1000000L);
    return r;
  }
  ScaledDD r = gamma_scaled(a);
  const ScaledDD gb = gamma_scaled(b), gc = gamma_scaled(c);
  r.m = mul(r.m, gb.m);
  r.e += gb.e;
  r.normalise();
  r.m = div(r.m, gc.m);
  r.e -= gc.e;
  r.normalise();
  return r;
}

// sum_{j=0}^{n} q_j(1)^2 for the orthonormal polynomials of the normalised
// weight x^b (1 - x)^a, from q_j(1)^2 / q_{j-1}(1)^2 =
// (a + j)(2j + s + 1)(j + s) / (j (2j + s - 1)(j + b)), s = a + b.
ScaledDD endpoint_sum(int n, double a, double b) {
  const DD s = two_sum(a, b);
  ScaledDD term, total;
  for (int j = 1; j <= n; ++j) {
    DD num, den;
    if (j == 1) {
      num = mul(two_sum(a, 1.0), add(s, 3.0));
      den = two_sum(b, 1.0);
    } else {
      num = mul(mul(two_sum(a, j), add(s, 2.0 * j + 1)), add(s, j));
      den = mul(mul(add(s, 2.0 * j - 1), j), two_sum(b, j));
    }
    term.times(num);
    term.over(den);
    // total += term, at the larger exponent of the two.
    if (term.e > total.e) {
      const double f = std::ldexp(1.0, static_cast<int>(std::max(total.e - term.e, -1100L)));
      total.m = add(mul(total.m, f), term.m);
      total.e = term.e;
    } else {
      const double f = std::ldexp(1.0, static_cast<int>(std::max(term.e - total.e, -1100L)));
      total.m = add(total.m, mul(term.m, f));
    }
    total.normalise();
  }
  return total;
}

}  // namespace

bool gauss_jacobi(int n, double alpha, double beta, double* x, double* lambda, double* residual,
                  double* scratch, double* exponent) {
  // Zeros crowded against 1 (beta far above alpha): found as 1 minus those
  // of the mirrored weight, which crowd against 0, where they are found to
  // full relative accuracy; their distances to 1, which the weights take,
  // keep it too.
  if (beta > alpha + mirror_gap) {
    if (!gauss_jacobi(n, beta, alpha, x, lambda, residual, scratch, exponent)) return false;
    std::reverse(x, x + n);
    if (lambda != nullptr) std::reverse(lambda, lambda + n);
    if (exponent != nullptr && lambda != nullptr) std::reverse(exponent, exponent + n);
    if (residual != nullptr) std::reverse(residual, residual + n);
    for (int k = 0; k < n; ++k) {
      const DD u = two_sum(1.0, -x[k]);
      x[k] = u.hi;
      if (residual != nullptr) residual[k] = -(u.lo + residual[k]);
    }
    return true;
  }
  // Many points with moderate exponents: the expansions, in O(n).
  if (asymptotic_serves(n, alpha, beta) &&
      asymptotic_gauss_jacobi(n, alpha, beta, x, lambda, residual)) {
    if (exponent != nullptr && lambda != nullptr)
      for (int k = 0; k < n; ++k) exponent[k] = 0;
    return true;
  }
  return gauss_jacobi_recurrence(n, alpha, beta, x, lambda, residual, scratch, exponent);
}

bool gauss_jacobi_recurrence(int n, double alpha, double beta, double* x, double* lambda,
                             double* residual, double* scratch, double* exponent) {
  if (n <= 0) return true;
  double* a = scratch;
  double* s = a + n;
  double* inv = s + n + 1;
  double* d = inv + n + 1;
  double* e = d + n;
  DD* ad = reinterpret_cast<DD*>(e + n);
  DD* sd = ad + n;
  DD* invd = sd + n + 1;
  recurrence(n, alpha, beta, a, s, inv);
  // The double-double coefficients only when a pass needs them.
  bool dd_ready = false;
  auto need_dd = [&] {
    if (!dd_ready) recurrence_dd(n, alpha, beta, ad, sd, invd);
    dd_ready = true;
  };

  const bool symmetric = alpha == beta;
  const int to = symmetric ? n / 2 : n;
  asymptotic_guesses(n, alpha, beta, to, x);
  const Derivative derivative(n, alpha, beta);
  bool found = polish_all(n, a, s, inv, derivative, to, x);
  if (found && x[0] < 0x1p-16) {
    need_dd();
    refine_small(n, ad, sd, invd, to, x);
  }
  if (found && symmetric) mirror(n, x);
  if (!found || !is_node_set(n, x)) {
    // The eigenvalues of the Jacobi matrix start every search in its basin.
    for (int j = 0; j < n; ++j) {
      d[j] = a[j];
      e[j] = j + 1 < n ? s[j + 1] : 0;
    }
    if (!tridiagonal_eigenvalues(n, d, e)) return false;
    std::sort(d, d + n);
    std::copy(d, d + n, x);
    if (!polish_all(n, a, s, inv, derivative, to, x)) return false;
    if (x[0] < 0x1p-16) {
      need_dd();
      refine_small(n, ad, sd, invd, to, x);
    }
    if (symmetric) mirror(n, x);
    if (!is_node_set(n, x)) return false;
  }
  if (lambda == nullptr) return true;
  need_dd();
  double unused = 0;
  double* r = residual != nullptr ? residual : &unused;
  const std::ptrdiff_t step = residual != nullptr ? 1 : 0;
  for (int k0 = 0; k0 < to; k0 += lanes) {
    const int count = std::min(lanes, to - k0);
    double h[lanes];
    christoffel_lanes(n, ad, sd, invd, x + k0, count, lambda + k0, h,
                      exponent != nullptr ? exponent + k0 : nullptr);
    for (int l = 0; l < count; ++l) r[(k0 + l) * step] = h[l];
  }
  if (symmetric) {
    for (int k = 0; k < n / 2; ++k) {
      lambda[n - 1 - k] = lambda[k];
      if (exponent != nullptr) exponent[n - 1 - k] = exponent[k];
      // x[n-1-k] + residual is 1 - (x[k] + its residual), exactly enough.
      const DD u = two_sum(1.0, -x[k]);
      if (residual != nullptr) residual[n - 1 - k] = -(u.lo + residual[k]);
    }
    if (n % 2 == 1)
      lambda[n / 2] = christoffel(n, ad, sd, invd, 0.5, r[(n / 2) * step],
                                  exponent != nullptr ? exponent + n / 2 : nullptr);
  }
  return true;
}

double beta_integral(double alpha, double beta) { return beta_scaled(alpha, beta).value(); }

namespace {

// The end node 0's weight for zeros of (alpha, beta) at many points, in
// closed form: n! G(b) G(b + 1) G(a + n + 1) / (G(b + n + 1) G(a + b + n + 1)),
// from log Gamma differences in double-double (O(1) where the Christoffel
// sum at the end takes O(n)); as m 2^e.
ScaledDD end_weight(int n, double a, double b) {
  const DD nn = DD{static_cast<double>(n) + 1, 0}, bb = two_sum(b, 0.0);
  const DD an = add(two_sum(a, static_cast<double>(n)), 1.0);
  const auto difference = [](const DD& z, const DD& c) {
    // log Gamma(z) - log Gamma(z + c)
    if (z.hi >= product_limit) return log_gamma_ratio(z, c);
    return add(log_gamma_dd(z), neg(log_gamma_dd(add(z, c))));
  };
  DD l = add(difference(nn, bb), difference(an, bb));
  l = add(l, add(log_gamma_dd(bb), log_gamma_dd(add(bb, 1.0))));
  return exp_scaled(l);
}

}  // namespace

void rule_weights(int n, Ends ends, double alpha, double beta, const double* x,
                  const double* lambda, const double* exponent, const double* residual, double h,
                  double* W) {
  const int left = left_nodes(ends), right = right_nodes(ends);
  // h = hm 2^he and each Christoffel number's own exponent join the Beta
  // function's before the one rounding, so that a weight near the
  // underflow threshold keeps every bit a double can hold.
  int he = 0;
  const double hm = std::frexp(h, &he);
  const ScaledDD mu = beta_scaled(alpha, beta);
  const double m = mu.m.hi + mu.m.lo;
  for (int k = 0; k < n; ++k) {
    // The true zero is x - residual: its distance to each end from that.
    double den = 1;
    if (left != 0) den = x[k] - residual[k];
    if (right != 0) den = den * ((1 - x[k]) + residual[k]);
    const long e = mu.e + he + (exponent != nullptr ? static_cast<long>(exponent[k]) : 0);
    W[left + k] = scale2(m * lambda[k] / den * hm, e);
  }
  // A fixed end node weighs the Christoffel function there, for the weight
  // that the other end's factor leaves; at many points in closed form.
  const auto end = [&](double a, double b) {
    if (n >= end_closed_form) {
      const ScaledDD w = end_weight(n, a, b);
      return scale2((w.m.hi + w.m.lo) * hm, w.e + he);
    }
    const ScaledDD mb = beta_scaled(a, b - 1), sum = endpoint_sum(n, b - 1, a);
    return scale2((mb.m.hi + mb.m.lo) / (sum.m.hi + sum.m.lo) * hm,
                  std::clamp(mb.e - sum.e, -1100L, 1100L) + he);
  };
  if (left != 0) W[0] = end(alpha, beta);
  if (right != 0) W[left + n] = end(beta, alpha);
}

}  // namespace velm::detail
