// Gauss-Jacobi rules in O(n). Each half of [0, 1] is taken from its own
// end, in the variable z (the distance to that end) with e0 the exponent
// there and e1 the other: z = sin^2(phi/2), and the zeros are those of
// P_n^(e0,e1)(cos phi).
//
// Away from the end, P_n^(e0,e1)(cos phi) times sin^(e0+1/2)(phi/2)
// cos^(e1+1/2)(phi/2) is, up to a constant, Re[exp(i (rho phi - (e0 + 1/2) pi/2)) F],
//   F = sum_m D_m sum_{l+r=m} P0_l (1 - i cot(phi/2))^l P1_r (1 + i tan(phi/2))^r
// (Hahn's expansion: D_m = 1 / (2^m (2 rho + 1)_m),
// Pk_l = (1/2 + ek)_l (1/2 - ek)_l / l!, rho = n + (e0 + e1 + 1)/2). Writing phi = tau_k + u / rho
// with tau_k = (k + e0/2 - 1/4) pi / rho carried in double-double, the k-th zero solves u = -atan(B
// / A) with F = A + iB, a map that contracts by about (rho phi)^-2: the big phase never meets
// rounding, and u, of order 1/k, needs only double.
//
// Near the end, where rho phi < 45 and the series stops converging to full
// accuracy, the zeros come from the differential equation
//   z (1 - z) y'' + (e0 + 1 - (e0 + e1 + 2) z) y' + n (n + e0 + e1 + 1) y = 0
// by Taylor series in double-double from one zero to the next, starting at
// the innermost zero of the expansion with its derivative.
//
// Christoffel numbers: 1 / (z (1 - z) y'(z)^2) with y' in the expansion's
// scale, which is the same from both ends, normalised to sum 1.
#include "asymptotic_rule.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dd.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm::detail {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr DD pi_dd{3.141592653589793116, 1.2246467991473532072e-16};

// The expansion: at most this many orders, each summed until its terms
// (bounded by magnitudes) fall below a tolerance relative to A, which is
// near 1: 2^-56 leaves the weights within 0.1 eps and the angle within
// 0.01 of its last place; the zero that starts the steps near the end
// takes 2^-66, as its error spreads to theirs.
constexpr int max_orders = 40;
constexpr double order_tolerance = 0x1p-56, anchor_tolerance = 0x1p-66;
// rho phi from which the expansion serves. At 30 it reaches the tolerance
// (in 22 orders for exponents up to 6) but, measured against mpmath, its
// Christoffel numbers there are off by up to 7 eps for exponents beyond
// 1/2 in size, and the steps carry that scale to every zero nearer the end;
// at 45 they are within 2.
constexpr double anchor_phase = 45;
// Taylor terms of one step between zeros near an end (measured: 20 to 30).
constexpr int max_taylor = 96;

// a / b for a double b.
DD div_small(const DD& a, double b) {
  const double q1 = a.hi / b;
  const DD p = two_prod(q1, b);
  const double r = ((a.hi - p.hi) - p.lo) + a.lo;
  return fast_two_sum(q1, r / b);
}

// sin y = y - y^3/6 + y^5 R(y^2) for 0 < y < 0.9: R's terms to y^21.
double sin_rest(double t) {
  constexpr double c[] = {1.0 / 120,
                          -1.0 / 5040,
                          1.0 / 362880,
                          -1.0 / 39916800,
                          1.0 / 6227020800,
                          -1.0 / 1307674368000,
                          1.0 / 355687428096000,
                          -1.0 / 121645100408832000.0,
                          1.0 / 51090942171709440000.0};
  double r = c[8];
  for (int k = 7; k >= 0; --k) r = r * t + c[k];
  return r;
}

// sin y in double-double: y - y^3/6 carried exactly enough, the rest below
// y^4/120 of it in double.
DD sin_dd(const DD& y) {
  const double t = y.hi * y.hi;
  const DD y3 = mul(mul(y, y), y);
  constexpr DD sixth{1.0 / 6, 9.25185853854297e-18};
  const DD s = add(y, neg(mul(y3, sixth)));
  return add(s, t * t * y.hi * sin_rest(t));
}

// sqrt of a double-double, to a relative 2^-104 or so.
DD sqrt_dd(const DD& v) {
  const double r = std::sqrt(v.hi);
  const DD r2 = two_prod(r, r);
  const double c = ((v.hi - r2.hi) - r2.lo + v.lo) / (2 * r);
  return fast_two_sum(r, c);
}

// v^p for v = v.hi + v.lo > 0, to first order in v.lo.
double power(const DD& v, double p) {
  const double base = p == 0.5   ? std::sqrt(v.hi)
                      : p == 1   ? v.hi
                      : p == 1.5 ? v.hi * std::sqrt(v.hi)
                                 : std::pow(v.hi, p);
  return base + base * (p * (v.lo / v.hi));
}

// atan t, by its series when |t| < 2^-10 (the usual case: t is of order
// 1 / (rho phi)).
double arctan(double t) {
  if (!(std::fabs(t) < 0x1p-10)) return std::atan(t);
  const double t2 = t * t;
  return t - t * t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7)));
}

struct Sums {
  double A, B, dA, dB;  // the sum and its derivative in phi
};

struct Expansion {
  int n;
  double e0, e1, rho, inv_rho;
  bool symmetric;
  DD step;  // pi / rho
  double P0[max_orders], P1[max_orders], D[max_orders];

  Expansion(int degree, double a, double b) : n(degree), e0(a), e1(b), symmetric(a == b) {
    const DD r = add(mul(add(two_sum(a, b), 1.0), 0.5), static_cast<double>(degree));
    rho = r.hi;
    inv_rho = 1 / rho;
    step = div(pi_dd, r);
    P0[0] = P1[0] = D[0] = 1;
    for (int l = 1; l < max_orders; ++l) {
      P0[l] = P0[l - 1] * ((l - 0.5 + e0) * (l - 0.5 - e0)) / l;
      P1[l] = P1[l - 1] * ((l - 0.5 + e1) * (l - 0.5 - e1)) / l;
      D[l] = D[l - 1] / (2 * (2 * rho + l));
    }
    if (symmetric) {
      // The single sum of the ultraspherical case, kept in P0:
      // (lambda)_m (1 - lambda)_m / (m! (n + lambda + 1)_m), lambda = e0 + 1/2.
      const double lambda = e0 + 0.5;
      for (int m = 1; m < max_orders; ++m)
        P0[m] = P0[m - 1] * ((lambda + m - 1) * (m - lambda)) / (m * (n + lambda + m));
    }
  }

  // With e0 = e1 the polynomial is, up to a constant, sin^-(e0+1/2)(phi)
  // times Re[exp(i (rho phi - (e0 + 1/2) pi/2)) F] with F = sum_m P0_m t^m,
  // t = (1 - i cot phi) / 2: one sum instead of a product of two, with
  // d/dphi t^m = m (i - cot phi) t^m.
  bool symmetric_sums(double S, double C, double tolerance, Sums& out) const {
    const double inverse = 1 / (2 * S * C), cot = (1 - 2 * S * S) * inverse, size = 0.5 * inverse;
    double tr = 1, ti = 0, mag = 1;
    double fr = 1, fi = 0, gr = 0, gi = 0;
    for (int m = 1; m < max_orders; ++m) {
      const double nr = (tr + ti * cot) / 2, ni = (ti - tr * cot) / 2;
      tr = nr;
      ti = ni;
      mag *= size;
      const double cr = P0[m] * tr, ci = P0[m] * ti;
      fr += cr;
      fi += ci;
      gr += m * cr;
      gi += m * ci;
      if (std::fabs(P0[m]) * mag < tolerance) {
        out.A = fr;
        out.B = fi;
        out.dA = -cot * gr - gi;
        out.dB = gr - cot * gi;
        return true;
      }
    }
    return false;
  }

  // symmetric_sums for four angles side by side, lanes with live false
  // left alone: each lane does exactly the operations of symmetric_sums and
  // stops where it would. ok: whether each live lane reached the tolerance.
  void symmetric_sums4(const double* S, const double* C, const bool* live, double tolerance,
                       Sums* out, bool* ok) const {
    double cot[4] = {}, size[4] = {}, tr[4] = {}, ti[4] = {}, mag[4] = {};
    double fr[4] = {}, fi[4] = {}, gr[4] = {}, gi[4] = {};
    bool open[4];
    for (int l = 0; l < 4; ++l) {
      open[l] = live[l];
      ok[l] = false;
      if (!live[l]) continue;
      const double inverse = 1 / (2 * S[l] * C[l]);
      cot[l] = (1 - 2 * S[l] * S[l]) * inverse;
      size[l] = 0.5 * inverse;
      tr[l] = mag[l] = fr[l] = 1;
      ti[l] = fi[l] = gr[l] = gi[l] = 0;
    }
    for (int m = 1; m < max_orders && (open[0] || open[1] || open[2] || open[3]); ++m)
      for (int l = 0; l < 4; ++l) {
        if (!open[l]) continue;
        const double nr = (tr[l] + ti[l] * cot[l]) / 2, ni = (ti[l] - tr[l] * cot[l]) / 2;
        tr[l] = nr;
        ti[l] = ni;
        mag[l] *= size[l];
        const double cr = P0[m] * tr[l], ci = P0[m] * ti[l];
        fr[l] += cr;
        fi[l] += ci;
        gr[l] += m * cr;
        gi[l] += m * ci;
        if (std::fabs(P0[m]) * mag[l] < tolerance) {
          out[l].A = fr[l];
          out[l].B = fi[l];
          out[l].dA = -cot[l] * gr[l] - gi[l];
          out[l].dB = gr[l] - cot[l] * gi[l];
          ok[l] = true;
          open[l] = false;
        }
      }
  }

  // The sum at phi; false when it does not reach the tolerance. The
  // derivative from the same products: d/dphi of p^l q^r is
  // (l p'/p + r q'/q) p^l q^r with p'/p = (i - cot)/2, q'/q = (i + tan)/2,
  // so it needs only the sums E of l alpha_l beta_r and G of m alpha_l beta_r.
  // S = sin(phi/2), C = cos(phi/2).
  bool sums(double S, double C, double tolerance, Sums& out) const {
    if (symmetric) return symmetric_sums(S, C, tolerance, out);
    const double invS = 1 / S, invC = 1 / C, cot = C * invS, tan = S * invC;
    double ar[max_orders], ai[max_orders], lr[max_orders], li[max_orders];
    double br[max_orders], bi[max_orders], ma[max_orders], mb[max_orders];
    double pr = 1, pi = 0, qr = 1, qi = 0, is = 1, ic = 1;
    double fr = 0, fi = 0, er = 0, ei = 0, gr = 0, gi = 0;
    for (int m = 0; m < max_orders; ++m) {
      if (m > 0) {
        const double npr = pr + pi * cot, npi = pi - pr * cot;
        const double nqr = qr - qi * tan, nqi = qi + qr * tan;
        pr = npr;
        pi = npi;
        qr = nqr;
        qi = nqi;
        is *= invS;
        ic *= invC;
      }
      ar[m] = P0[m] * pr;
      ai[m] = P0[m] * pi;
      lr[m] = m * ar[m];
      li[m] = m * ai[m];
      br[m] = P1[m] * qr;
      bi[m] = P1[m] * qi;
      ma[m] = std::fabs(P0[m]) * is;
      mb[m] = std::fabs(P1[m]) * ic;
      double cr = 0, ci = 0, dr = 0, di = 0, bound = 0;
      for (int l = 0; l <= m; ++l) {
        const int r = m - l;
        cr += ar[l] * br[r] - ai[l] * bi[r];
        ci += ar[l] * bi[r] + ai[l] * br[r];
        dr += lr[l] * br[r] - li[l] * bi[r];
        di += lr[l] * bi[r] + li[l] * br[r];
        bound += ma[l] * mb[r];
      }
      fr += D[m] * cr;
      fi += D[m] * ci;
      er += D[m] * dr;
      ei += D[m] * di;
      gr += D[m] * (m * cr);
      gi += D[m] * (m * ci);
      if (m > 0 && D[m] * bound < tolerance) {
        const double hr = gr - er, hi = gi - ei;
        out.A = fr;
        out.B = fi;
        out.dA = (-cot * er - ei + tan * hr - hi) / 2;
        out.dB = (er - cot * ei + hr + tan * hi) / 2;
        return true;
      }
    }
    return false;
  }
};

// A zero: z from its end in double-double, its unnormalised Christoffel
// number, and y'(z) in the expansion's scale.
struct Zero {
  DD z;
  double f;
  DD dy;
};

// The k-th zero from the end by the expansion, in three stages (start,
// settle, finish) so that a block of zeros can pass each stage together:
// the first and last have no branches that depend on the data, and
// independent zeros side by side keep the processor busy. Each zero takes
// the same operations either way.
struct Search {
  DD tau, S0d;
  double j, S0, C0, u, dS, dC;
  Sums s;
};

// sin and cos at phi/2 = tau/2 + d, d = u / (2 rho), by the angle sum with
// sin d and 1 - cos d to d^5 and d^6 (|d| is below 1/100 of tau/2), the
// change in double.
void move(const Expansion& e, Search& q) {
  const double d = q.u * (0.5 * e.inv_rho), d2 = d * d;
  const double sd = d - d * d2 * (1.0 / 6 - d2 * (1.0 / 120));
  const double cd = d2 * (0.5 - d2 * (1.0 / 24 - d2 * (1.0 / 720)));
  q.dS = q.C0 * sd - q.S0 * cd;
  q.dC = -(q.S0 * sd + q.C0 * cd);
}

// tau, sin(tau/2) in double-double (once) and the first-order u.
void start(const Expansion& e, int k, Search& q) {
  q.tau = mul(add(two_sum(static_cast<double>(k), 0.5 * e.e0), -0.25), e.step);
  q.j = e.rho * q.tau.hi;
  q.S0d = sin_dd({q.tau.hi / 2, q.tau.lo / 2});
  q.S0 = q.S0d.hi;
  q.C0 = std::sqrt((1 - q.S0) * (1 + q.S0));
  q.u = ((0.25 - e.e0 * e.e0) * q.C0 * q.C0 - (0.25 - e.e1 * e.e1) * q.S0 * q.S0) *
        (0.25 * e.inv_rho) / (q.S0 * q.C0);
}

// u = -atan(B / A) until it settles, with the sums at the last u but one.
bool settle(const Expansion& e, double tolerance, Search& q) {
  for (int it = 0;; ++it) {
    if (it == 12) return false;
    move(e, q);
    if (!e.sums(q.S0 + q.dS, q.C0 + q.dC, tolerance, q.s) || !(q.s.A > 0)) return false;
    const double next = -arctan(q.s.B / q.s.A);
    const bool settled = std::fabs(next - q.u) <= 0.25 * eps * q.j;
    q.u = next;
    if (settled) return true;
  }
}

// The zero and its Christoffel number (and y' when asked).
void finish(const Expansion& e, Search& q, bool derivative, Zero& out) {
  move(e, q);
  const DD Sd = add(q.S0d, q.dS);
  out.z = mul(Sd, Sd);
  const DD w = add(two_sum(1.0, -out.z.hi), -out.z.lo);  // 1 - z = cos^2(phi/2)
  // g' at the zero, g = sin(u) A + cos(u) B with cos u = A / R, sin u = -B / R.
  const Sums& s = q.s;
  const double R = std::sqrt(s.A * s.A + s.B * s.B);
  const double g = e.rho * R + (s.A * s.dB - s.B * s.dA) / R;
  if (e.symmetric && e.e0 == 0) {
    // sqrt(z (1 - z)) / g^2, the low half of z (1 - z) in the same division.
    const DD zw = mul(out.z, w);
    const double r = std::sqrt(zw.hi);
    out.f = r * (2 * zw.hi + zw.lo) / (2 * zw.hi * (g * g));
  } else {
    out.f = power(out.z, e.e0 + 0.5) * power(w, e.e1 + 0.5) / (g * g);
  }
  if (derivative) {
    // y' from the Christoffel number itself, in double-double, so that the
    // steps continue its scale exactly.
    const DD a0 = mul(mul(out.z, w), out.f);
    out.dy = sqrt_dd(div(DD{1, 0}, a0));
  }
}

bool expansion_zero(const Expansion& e, int k, bool derivative, Zero& out) {
  Search q{};
  start(e, k, q);
  if (!settle(e, derivative ? anchor_tolerance : order_tolerance, q)) return false;
  finish(e, q, derivative, out);
  return true;
}

// settle for up to four zeros of the ultraspherical case side by side, each
// with the operations it takes alone.
bool settle4(const Expansion& e, double tolerance, Search* q, int count) {
  bool live[4];
  for (int l = 0; l < 4; ++l) live[l] = l < count;
  for (int it = 0; live[0] || live[1] || live[2] || live[3]; ++it) {
    if (it == 12) return false;
    double S[4] = {}, C[4] = {};
    for (int l = 0; l < 4; ++l)
      if (live[l]) {
        move(e, q[l]);
        S[l] = q[l].S0 + q[l].dS;
        C[l] = q[l].C0 + q[l].dC;
      }
    Sums s[4];
    bool ok[4];
    e.symmetric_sums4(S, C, live, tolerance, s, ok);
    for (int l = 0; l < 4; ++l) {
      if (!live[l]) continue;
      q[l].s = s[l];
      if (!ok[l] || !(s[l].A > 0)) return false;
      const double next = -arctan(s[l].B / s[l].A);
      const bool settled = std::fabs(next - q[l].u) <= 0.25 * eps * q[l].j;
      q[l].u = next;
      if (settled) live[l] = false;
    }
  }
  return true;
}

// Zeros k0 to k0 + count - 1 (count <= block), stage by stage.
constexpr int block = 16;
bool expansion_zeros(const Expansion& e, int k0, int count, Zero* out) {
  Search q[block];
  for (int i = 0; i < count; ++i) start(e, k0 + i, q[i]);
  if (e.symmetric) {
    for (int i = 0; i < count; i += 4)
      if (!settle4(e, order_tolerance, q + i, std::min(4, count - i))) return false;
  } else {
    for (int i = 0; i < count; ++i)
      if (!settle(e, order_tolerance, q[i])) return false;
  }
  for (int i = 0; i < count; ++i) finish(e, q[i], false, out[i]);
  return true;
}

// McMahon's approximation of the k-th zero of the Bessel function J_nu.
double bessel_zero(double nu, int k) {
  const double b = (k + nu / 2 - 0.25) * std::numbers::pi, m = 4 * nu * nu;
  const double c = 8 * b;
  return b - (m - 1) / c - 4 * (m - 1) * (7 * m - 31) / (3 * c * c * c);
}

// The differential equation near the end z = 0.
struct Equation {
  double e0, e1;
  DD lambda, b1;  // n (n + e0 + e1 + 1) and e0 + e1 + 2
  Equation(int n, double a, double b) : e0(a), e1(b) {
    const DD s = two_sum(a, b);
    lambda = mul(add(s, 1.0 + n), static_cast<double>(n));
    b1 = add(s, 2.0);
  }
};

// From the zero z with derivative dy to the next zero toward 0, near
// z (1 + s_guess); false when the series or Newton's method does not settle
// near the guess.
bool taylor_step(const Equation& q, DD& z, DD& dy, double s_guess, double& f) {
  const DD w = add(two_sum(1.0, -z.hi), -z.lo);
  const DD A0 = mul(z, w), A1 = add(w, neg(z));
  const DD B0 = add(two_sum(q.e0, 1.0), neg(mul(q.b1, z)));
  const double H = z.hi;
  const DD a1h = mul(A1, H), b0h = mul(B0, H), h2 = two_prod(H, H);
  const DD lamh2 = mul(q.lambda, h2), b1h2 = mul(q.b1, h2);
  const DD inv = div(DD{1, 0}, A0);
  // Coefficients of y(z (1 + s)) in powers of s, until three in a row are
  // negligible over the range of s that the search may visit. Those of the
  // polynomial fall off faster than any power; the start's own error (a
  // trace of the solution singular at 0) falls off as a power of s.
  const double reach = std::fmin(0.995, 1.1 * std::fabs(s_guess));
  DD d[max_taylor];
  d[0] = DD{0, 0};
  d[1] = mul(dy, H);
  const double small = 1e-21 * std::fabs(d[1].hi) * reach;
  int N = 1, quiet = 0;
  double power_of_reach = reach;
  for (int j = 0; j + 2 < max_taylor; ++j) {
    const DD t1 = mul(mul(add(mul(a1h, static_cast<double>(j)), b0h), j + 1.0), d[j + 1]);
    DD c2 = add(lamh2, mul(h2, -static_cast<double>(j) * (j - 1)));
    c2 = add(c2, neg(mul(b1h2, static_cast<double>(j))));
    const DD t2 = mul(c2, d[j]);
    d[j + 2] = neg(div_small(mul(add(t1, t2), inv), (j + 2.0) * (j + 1.0)));
    N = j + 2;
    power_of_reach *= reach;
    if (j >= 2 && std::fabs(d[N].hi) * power_of_reach < small) {
      if (++quiet == 3) break;
    } else {
      quiet = 0;
    }
  }
  if (quiet < 3) return false;
  // Newton's method on the series in double, then one step from the
  // series in double-double.
  double s = s_guess, fp = 0;
  for (int it = 0;; ++it) {
    if (it == 40) return false;
    double v = d[N].hi, dv = N * d[N].hi;
    for (int i = N - 1; i >= 1; --i) {
      v = v * s + d[i].hi;
      dv = dv * s + i * d[i].hi;
    }
    v *= s;
    fp = dv;
    const double h = v / dv;
    s -= h;
    if (!(std::fabs(s) <= reach)) return false;
    if (std::fabs(h) <= 4 * eps * std::fabs(s)) break;
  }
  if (std::fabs(s - s_guess) > 0.3 * std::fabs(s_guess)) return false;
  DD v = d[N], dv = mul(d[N], static_cast<double>(N));
  for (int i = N - 1; i >= 1; --i) {
    v = add(mul(v, s), d[i]);
    dv = add(mul(dv, s), mul(d[i], static_cast<double>(i)));
  }
  v = mul(v, s);
  const double delta = -(v.hi + v.lo) / fp;
  const DD sd = two_sum(s, delta);
  z = add(z, mul(sd, H));
  // y' at the new zero: the series' derivative at s, moved by delta with
  // y'' = -B y' / (z (1 - z)) from the equation.
  const double zn = z.hi, a0 = zn * (1 - zn);
  const double b = (q.e0 + 1) - q.b1.hi * zn;
  dy = div_small(mul(dv, two_sum(1.0, -H * b * delta / a0)), H);
  const double dyv = dy.hi + dy.lo;
  f = 1 / (a0 * dyv * dyv);
  return true;
}

// Writes the count zeros nearest one end: the end at 0 (upper false, x = z)
// or at 1 (x = 1 - z), with f their unnormalised Christoffel numbers (may be
// null) and r their residuals (may be null).
bool half(int n, double e0, double e1, int count, bool upper, double* x, double* f, double* r) {
  const Expansion e(n, e0, e1);
  int anchor = static_cast<int>(std::ceil(anchor_phase / std::numbers::pi - e0 / 2 + 0.25));
  if (anchor < 1) anchor = 1;
  if (anchor >= count) return false;
  auto store = [&](int k, const DD& z, double weight) {
    int i;
    DD v;
    if (upper) {
      i = n - k;
      v = add(two_sum(1.0, -z.hi), -z.lo);
    } else {
      i = k - 1;
      v = z;
    }
    x[i] = v.hi;
    if (r != nullptr) r[i] = -v.lo;
    if (f != nullptr) f[i] = weight;
  };
  Zero first{};
  if (!expansion_zero(e, anchor, true, first)) return false;
  store(anchor, first.z, first.f);
  for (int k0 = anchor + 1; k0 <= count; k0 += block) {
    const int m = std::min(block, count - k0 + 1);
    Zero zk[block];
    if (!expansion_zeros(e, k0, m, zk)) return false;
    for (int i = 0; i < m; ++i) store(k0 + i, zk[i].z, zk[i].f);
  }
  const Equation q(n, e0, e1);
  DD z = first.z, dy = first.dy;
  for (int k = anchor - 1; k >= 1; --k) {
    const double ratio = bessel_zero(e0, k) / bessel_zero(e0, k + 1);
    double weight = 0;
    if (!taylor_step(q, z, dy, ratio * ratio - 1, weight)) return false;
    store(k, z, weight);
  }
  return true;
}

}  // namespace

bool asymptotic_gauss_jacobi(int n, double alpha, double beta, double* x, double* lambda,
                             double* residual) {
  if (n < 2) return false;
  const bool symmetric = alpha == beta;
  const int upper = n / 2, lower = n - upper;
  if (!half(n, beta, alpha, lower, false, x, lambda, residual)) return false;
  if (symmetric) {
    for (int k = 0; k < upper; ++k) {
      x[n - 1 - k] = 1 - x[k];
      if (lambda != nullptr) lambda[n - 1 - k] = lambda[k];
      if (residual != nullptr) {
        const DD u = two_sum(1.0, -x[k]);
        residual[n - 1 - k] = -(u.lo + residual[k]);
      }
    }
    if (n % 2 == 1) {
      x[n / 2] = 0.5;
      if (residual != nullptr) residual[n / 2] = 0;
    }
  } else if (!half(n, alpha, beta, upper, true, x, lambda, residual)) {
    return false;
  }
  for (int k = 1; k < n; ++k)
    if (!(x[k] > x[k - 1])) return false;
  if (lambda != nullptr) {
    DD total{0, 0};
    for (int k = 0; k < n; ++k) total = add(total, lambda[k]);
    const DD inv = div(DD{1, 0}, total);
    for (int k = 0; k < n; ++k) lambda[k] = lambda[k] * inv.hi + lambda[k] * inv.lo;
  }
  return true;
}

}  // namespace velm::detail
