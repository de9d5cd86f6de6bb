#pragma once
// Double-double arithmetic from plain IEEE operations (no fused multiply-add,
// so the bits are the same on every compiler and machine): a value is
// hi + lo with |lo| <= ulp(hi) / 2. Used where a double result must be
// correct to its last bits: products over many factors, sums that cancel.

#include <bit>
#include <cmath>
#include <cstdint>

namespace velm::detail {

struct DD {
  double hi = 0, lo = 0;
};

// s + e = a + b exactly.
inline DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// s + e = a + b exactly, for |a| >= |b|.
inline DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split: a = hi + lo with each half fitting 26 bits.
inline void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// p + e = a * b exactly (Dekker), barring overflow and underflow.
inline DD two_prod(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, e};
}

inline DD add(const DD& a, const DD& b) {
  const DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  DD r = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(r.hi, r.lo + t.lo);
}

inline DD add(const DD& a, double b) {
  const DD s = two_sum(a.hi, b);
  return fast_two_sum(s.hi, s.lo + a.lo);
}

inline DD mul(const DD& a, const DD& b) {
  const DD p = two_prod(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD mul(const DD& a, double b) {
  const DD p = two_prod(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline DD neg(const DD& a) { return {-a.hi, -a.lo}; }

inline DD div(const DD& a, const DD& b) {
  const double q1 = a.hi / b.hi;
  const DD r = add(a, neg(mul(b, q1)));
  const double q2 = r.hi / b.hi;
  const DD r2 = add(r, neg(mul(b, q2)));
  const double q3 = r2.hi / b.hi;
  return add(fast_two_sum(q1, q2), q3);
}

// 2^k for -1022 <= k <= 1023, from its bits.
inline double pow2(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// v 2^k rounded once, for any k: one multiplication by an exact power of
// two where 2^k is a normal double (no call to ldexp in the row loops),
// ldexp beyond.
inline double scale2(double v, long k) {
  if (k >= -1022 && k <= 1023) return v * pow2(static_cast<int>(k));
  return std::ldexp(v, static_cast<int>(k < -2200 ? -2200 : k > 2200 ? 2200 : k));
}

// A product kept as a double-double mantissa in [0.5, 1) in magnitude and a
// binary exponent, so that no factor count can overflow or underflow it.
struct ScaledDD {
  DD m{1, 0};
  long e = 0;

  void normalise() {
    if (m.hi == 0 || !std::isfinite(m.hi)) return;
    int k = 0;
    std::frexp(m.hi, &k);
    m.hi = std::ldexp(m.hi, -k);
    m.lo = std::ldexp(m.lo, -k);
    e += k;
  }
  void times(const DD& f) {
    m = mul(m, f);
    normalise();
  }
  void over(const DD& f) {
    m = div(m, f);
    normalise();
  }
  // The value as a double scaled by 2^shift.
  double value(long shift = 0) const {
    const long k = e + shift;
    if (k > 4000) return std::copysign(HUGE_VAL, m.hi);
    if (k < -4000) return std::copysign(0.0, m.hi);
    return std::ldexp(m.hi + m.lo, static_cast<int>(k));
  }
};

}  // namespace velm::detail
