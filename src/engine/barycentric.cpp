// Barycentric interpolation and differentiation on any distinct nodes, with
// weights that neither overflow nor underflow at any scale.
#include <cmath>
#include <cstddef>
#include <limits>

#include "dd.hpp"
#include "engine.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm::detail {

namespace {

int exponent_of(double v) {
  int e = 0;
  std::frexp(v, &e);
  return e;
}

// prod_{k != skip} (t - xs_k) as a scaled double-double; t and the nodes xs
// are at most 1 in magnitude, so no factor exceeds 2 and the product is
// renormalised before it can leave the double range.
ScaledDD node_product(int n, const double* xs, double t, int skip) {
  ScaledDD p;
  for (int k = 0; k < n; ++k) {
    if (k == skip) continue;
    p.m = mul(p.m, two_sum(t, -xs[k]));
    if (!(std::fabs(p.m.hi) > 0x1p-500 && std::fabs(p.m.hi) < 0x1p500)) p.normalise();
  }
  p.normalise();
  return p;
}

// The exponent of the largest magnitude among the nodes.
int barycentric_shift(int n, const double* x) {
  double largest = 0;
  for (int j = 0; j < n; ++j) {
    const double v = std::fabs(x[j]);
    largest = v > largest ? v : largest;
  }
  return largest > 0 ? exponent_of(largest) : 0;
}

}  // namespace

// Node counts up to which the weights' products run in extended precision.
constexpr int extended_limit = 512;

long barycentric_weights(int n, const double* x, double* lambda, double* work, double* split) {
  if (n <= 0) return 0;
  // Nodes scaled by a power of two to at most 1 in magnitude: exact, and
  // the same power for every difference.
  const int shift = barycentric_shift(n, x);
  double* xs = work;
  double* exps = work + n;
  for (int j = 0; j < n; ++j) xs[j] = std::ldexp(x[j], -shift);
  long top = std::numeric_limits<long>::min();
  const auto keep = [&](int j, double inverse_mantissa, long total) {
    lambda[j] = inverse_mantissa;
    exps[j] = static_cast<double>(total);
    if (total > top) top = total;
  };
  if (n <= extended_limit) {
    // In extended precision (64-bit significands): each product's error
    // stays below n 2^-64, a small part of the last place of a double at
    // these node counts, at a fraction of the cost of double-double. Four
    // products side by side: each is one long chain of dependent
    // operations, and independent chains keep the processor busy.
    struct Lane {
      long double p = 1, t = 2;
      long scale = 0;
      void rescale() {
        if (std::fabs(p) > 0x1p-6000L && std::fabs(p) < 0x1p6000L) return;
        int e = 0;
        p = std::frexp(p, &e);
        scale += e;
      }
    };
    for (int j0 = 0; j0 < n; j0 += 4) {
      Lane a, b, c, d;
      if (j0 < n) a.t = xs[j0];
      if (j0 + 1 < n) b.t = xs[j0 + 1];
      if (j0 + 2 < n) c.t = xs[j0 + 2];
      if (j0 + 3 < n) d.t = xs[j0 + 3];
      // The four factors with k in j0 .. j0 + 3 skip their own node; every
      // other k multiplies all four, eight at a time between rescalings
      // (eight factors of at least 2^-1075 and at most 2 each cannot take
      // a product inside 2^+-6000 out of the extended range).
      const auto all = [&](int from, int to) {
        for (int k0 = from; k0 < to; k0 += 8) {
          const int k1 = k0 + 8 < to ? k0 + 8 : to;
          for (int k = k0; k < k1; ++k) {
            const long double xk = xs[k];
            a.p *= a.t - xk;
            b.p *= b.t - xk;
            c.p *= c.t - xk;
            d.p *= d.t - xk;
          }
          a.rescale();
          b.rescale();
          c.rescale();
          d.rescale();
        }
      };
      const int own = j0 + 4 < n ? j0 + 4 : n;
      all(0, j0);
      for (int k = j0; k < own; ++k) {
        const long double xk = xs[k];
        if (k != j0) a.p *= a.t - xk;
        if (k != j0 + 1) b.p *= b.t - xk;
        if (k != j0 + 2) c.p *= c.t - xk;
        if (k != j0 + 3) d.p *= d.t - xk;
      }
      all(own, n);
      const Lane* lanes[4] = {&a, &b, &c, &d};
      for (int l = 0; l < 4 && j0 + l < n; ++l) {
        int e = 0;
        const long double m = std::frexp(1.0L / lanes[l]->p, &e);
        int f = 0;
        const double rounded = std::frexp(static_cast<double>(m), &f);
        keep(j0 + l, rounded, e + f - lanes[l]->scale);
      }
    }
  } else {
    // Beyond that, double-double, four products side by side as above.
    constexpr int lanes = 4;
    for (int j0 = 0; j0 < n; j0 += lanes) {
      ScaledDD p[lanes];
      double t[lanes];
      for (int l = 0; l < lanes; ++l) t[l] = j0 + l < n ? xs[j0 + l] : 2.0;
      for (int k = 0; k < n; ++k) {
        const double xk = xs[k];
        for (int l = 0; l < lanes; ++l) {
          if (k == j0 + l) continue;
          p[l].m = mul(p[l].m, two_sum(t[l], -xk));
        }
        for (int l = 0; l < lanes; ++l)
          if (!(std::fabs(p[l].m.hi) > 0x1p-500 && std::fabs(p[l].m.hi) < 0x1p500))
            p[l].normalise();
      }
      for (int l = 0; l < lanes && j0 + l < n; ++l) {
        p[l].normalise();
        int e = 0;
        const double m = std::frexp(div(DD{1, 0}, p[l].m).hi, &e);
        keep(j0 + l, m, e - p[l].e);
      }
    }
  }
  if (split != nullptr)
    for (int j = 0; j < n; ++j) {
      split[j] = lambda[j];
      split[n + j] = exps[j] - static_cast<double>(static_cast<long>(shift) * (n - 1));
    }
  for (int j = 0; j < n; ++j) {
    const long k = static_cast<long>(exps[j]) - top;
    lambda[j] = k < -1100 ? 0.0 : std::ldexp(lambda[j], static_cast<int>(k));
  }
  if (split != nullptr)
    for (int j = 0; j < n; ++j) split[2 * n + j] = lambda[j];
  // The weights of the unscaled nodes are these times 2^(top - shift (n - 1)).
  return top - static_cast<long>(shift) * (n - 1);
}

Barycentric barycentric_of(int n, const double* x, double* lambda, double* work, double* split) {
  Barycentric b;
  b.n = n;
  b.x = x;
  b.lambda = lambda;
  b.scale = barycentric_weights(n, x, lambda, work, split);
  for (int j = 0; j < n; ++j) {
    b.lo = j == 0 || x[j] < b.lo ? x[j] : b.lo;
    b.hi = j == 0 || x[j] > b.hi ? x[j] : b.hi;
  }
  return b;
}

void barycentric_row(int n, const double* x, const double* lambda, long lambda_scale, double lo,
                     double hi, double t, double* row, std::ptrdiff_t stride, double* work) {
  if (n <= 0) return;
  auto at = [&](int j) -> double& { return row[static_cast<std::ptrdiff_t>(j) * stride]; };
  if (std::isnan(t) || std::isinf(t)) {
    for (int j = 0; j < n; ++j) at(j) = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  if (t > lo && t < hi) {
    // Inside the nodes: the second (true) barycentric formula, unless its
    // denominator cancels (by more than 2^8 of its terms: t in a wide gap
    // of clustered nodes, or nodes with a large Lebesgue constant) or
    // overflows (t within about 2^-1000 of a node, or on it); the first
    // form below serves then. The fast pass: the quotients (a loop the
    // compiler can vectorise), their compensated sum in two interleaved
    // halves (half the dependent chain), one division.
    if (stride == 1)
      for (int j = 0; j < n; ++j) row[j] = lambda[j] / (t - x[j]);
    else
      for (int j = 0; j < n; ++j) at(j) = lambda[j] / (t - x[j]);
    double s0 = 0, c0 = 0, s1 = 0, c1 = 0, m0 = 0, m1 = 0;
    // The same sums for any stride; written for a stride known at compile
    // time when it is 1.
    const auto sums = [&](const double* v, std::ptrdiff_t step) {
      int j = 0;
      for (; j + 1 < n; j += 2) {
        const double a = v[j * step], b = v[(j + 1) * step];
        const DD u = two_sum(s0, a), w = two_sum(s1, b);
        s0 = u.hi;
        c0 += u.lo;
        s1 = w.hi;
        c1 += w.lo;
        m0 += std::fabs(a);
        m1 += std::fabs(b);
      }
      if (j < n) {
        const double a = v[j * step];
        const DD u = two_sum(s0, a);
        s0 = u.hi;
        c0 += u.lo;
        m0 += std::fabs(a);
      }
    };
    if (stride == 1)
      sums(row, 1);
    else
      sums(row, stride);
    const double magnitude = m0 + m1;
    const DD both = two_sum(s0, s1);
    const double total = both.hi + (both.lo + (c0 + c1));
    if (std::isfinite(magnitude) && std::fabs(total) >= 0x1p-8 * magnitude && total != 0) {
      const double inverse = 1 / total;
      if (stride == 1)
        for (int k = 0; k < n; ++k) row[k] = row[k] * inverse;
      else
        for (int k = 0; k < n; ++k) at(k) = at(k) * inverse;
      return;
    }
  }
  for (int j = 0; j < n; ++j)
    if (t == x[j]) {
      for (int k = 0; k < n; ++k) at(k) = k == j ? 1.0 : 0.0;
      return;
    }
  // Outside (and where the second form fails inside): the first form,
  // l(t) lambda_j / (t - x_j), with the node product l(t) to the last bit,
  // scaled so that nothing overflows.
  const int nodes_shift = barycentric_shift(n, x);
  const int shift = nodes_shift > exponent_of(t) ? nodes_shift : exponent_of(t);
  double* xs = work;
  for (int j = 0; j < n; ++j) xs[j] = std::ldexp(x[j], -shift);
  const double ts = std::ldexp(t, -shift);
  const ScaledDD p = node_product(n, xs, ts, -1);
  // l(t) of the unscaled nodes is p 2^(n shift); lambda_j / (t - x_j) is
  // lambda_j 2^lambda_scale / ((ts - xs_j) 2^shift).
  const long scale = p.e + static_cast<long>(n) * shift + lambda_scale - shift;
  const double m = p.m.hi + p.m.lo;
  for (int j = 0; j < n; ++j) {
    const double v = m * lambda[j] / (ts - xs[j]);
    at(j) = scale > 2100    ? v * HUGE_VAL
            : scale < -2200 ? v * 0.0
                            : std::ldexp(v, static_cast<int>(scale));
  }
}

namespace {

// 1 / (a - b) in double-double, for doubles a and b.
DD reciprocal_difference(double a, double b) { return div(DD{1, 0}, two_sum(a, -b)); }

// The power of two that brings the nodes to at most 1 in magnitude, and
// its inverse as two factors (one would overflow for subnormal nodes).
struct NodeScale {
  int shift = 0;
  double down1 = 1, down2 = 1;
  NodeScale(int n, const double* x, double t = 0) {
    shift = barycentric_shift(n, x);
    if (t != 0 && exponent_of(t) > shift) shift = exponent_of(t);
    const int half = -shift / 2;
    down1 = pow2(half);
    down2 = pow2(-shift - half);
  }
  double operator()(double v) const { return v * down1 * down2; }
};

}  // namespace

namespace {

// A compensated sum: each addition's exact rounding error (two_sum,
// without a branch) collected apart.
struct Sum {
  double s = 0, c = 0;
  void add(double v) {
    const DD t = two_sum(s, v);
    s = t.hi;
    c += t.lo;
  }
  double value() const { return s + c; }
};

// The diagonal of a derivative row: the negative sum of the rest of the
// row where it agrees with the direct formula to 2 units of rounding of the
// row's largest entry and to 4 of the direct formula's own error scale
// (sum |1/(x_i - x_k)| to the power of the order), since it makes the row
// annihilate constants (the smaller error on smooth data); otherwise, as
// where the rest of the row dwarfs the diagonal (very unequal exponents)
// or overflows, the direct value.
double diagonal(double negative, double direct, double scale, double largest) {
  const double size = std::fabs(direct) > largest ? std::fabs(direct) : largest;
  const double gap = std::fabs(negative - direct);
  if (std::isfinite(negative) && gap <= 0x1p-51 * size && gap <= 0x1p-50 * scale) return negative;
  return direct;
}

}  // namespace

namespace {

// The split weights' exponents all within 1000 of each other: every ratio
// lambda_j / lambda_i is then a mantissa ratio times a power of two that
// one multiplication applies.
bool tame(int n, const double* e) {
  double lo = 0, hi = 0;
  for (int j = 0; j < n; ++j) {
    lo = j == 0 ? e[j] : (e[j] < lo ? e[j] : lo);
    hi = j == 0 ? e[j] : (e[j] > hi ? e[j] : hi);
  }
  return hi - lo <= 1000;
}

}  // namespace

void differentiation_row(int n, const double* x, const double* split, int i, double* row1,
                         double* row2, double* work) {
  const double* m = split;
  const double* e = split + n;
  const double* lambda = split + 2 * n;
  const NodeScale ns(n, x);
  // Plain rows: nodes of moderate size and weights whose common scale holds
  // every one of them, so that lambda_j / lambda_i is lambda_j times one
  // reciprocal per row. Otherwise the nodes are scaled by a power of two and
  // each ratio is a mantissa ratio with its own power of two.
  const bool plain = ns.shift > -500 && ns.shift < 500 && tame(n, e);
  const long off = plain ? 0 : -static_cast<long>(ns.shift);
  const double xi = plain ? x[i] : ns(x[i]);
  const double inverse = plain ? 1 / lambda[i] : 1 / m[i];
  // y_j = 1 / (x_i - x_j), one division per entry: D1_ij = lambda_j /
  // lambda_i y_j; the direct diagonal l_i'(x_i) = S1 = sum y_j, summed with
  // compensation. With the second row, y_j also to 2^-64 relative (one
  // correction of the double quotient in extended precision, without a
  // second division), kept as two doubles (the second in work), with S1
  // and S2 = sum y_j^2 in extended precision. The first row has the same
  // bits with or without the second.
  double sum1 = 0, sum1_err = 0, y_abs = 0, largest = 0;
  long double s1l = 0, s2l = 0;
  double rest = 0, rest_err = 0;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const double xj = plain ? x[j] : ns(x[j]);
    const DD d = two_sum(xi, -xj);
    const double y = 1 / d.hi;
    const double dv = plain ? lambda[j] * inverse * y
                            : scale2(m[j] * inverse * y, static_cast<long>(e[j] - e[i]) + off);
    row1[j] = dv;
    const DD t = two_sum(rest, dv);
    rest = t.hi;
    rest_err += t.lo;
    y_abs += std::fabs(y);
    const double size = std::fabs(dv);
    largest = size > largest ? size : largest;
    const DD u = two_sum(sum1, y);
    sum1 = u.hi;
    sum1_err += u.lo;
    if (row2 == nullptr) continue;
    const long double dl = static_cast<long double>(xi) - xj;
    const long double yl = y + y * (1 - y * dl);
    s1l += yl;
    const double hi = static_cast<double>(yl);
    row2[j] = hi;
    work[j] = static_cast<double>(yl - hi);
    s2l += yl * yl;
  }
  row1[i] = diagonal(-(rest + rest_err), scale2(sum1 + sum1_err, off), scale2(y_abs, off), largest);
  if (row2 == nullptr) return;
  // D2_ij = 2 D1_ij (S1 - y_j): S1 - y_j, the sum of the others, in
  // extended precision, as it cancels when nodes lie symmetric about x_i;
  // where it cancels by more than 2^8 of y_j (a node far nearer to x_i
  // than the rest), in double-double.
  DD s1{0, 0}, s2{0, 0};
  bool exact = false;
  const auto exact_sums = [&] {
    if (exact) return;
    exact = true;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const DD y = reciprocal_difference(xi, plain ? x[j] : ns(x[j]));
      s1 = add(s1, y);
      s2 = add(s2, mul(y, y));
    }
  };
  // others in work: NaN marks the cancelling ones, redone in double-double
  // apart, so that the loops stay free of the rare path.
  bool cancels = false;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const double others = static_cast<double>((s1l - row2[j]) - work[j]);
    const bool bad = !(std::fabs(row2[j]) <= 0x1p8 * std::fabs(others));
    work[j] = bad ? std::numeric_limits<double>::quiet_NaN() : others;
    cancels = cancels || bad;
  }
  if (cancels) {
    exact_sums();
    for (int j = 0; j < n; ++j) {
      if (j == i || !std::isnan(work[j])) continue;
      const DD o = add(s1, neg(reciprocal_difference(xi, plain ? x[j] : ns(x[j]))));
      work[j] = o.hi + o.lo;
    }
  }
  double rest2 = 0, rest2_err = 0, largest2 = 0;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const double v = 2 * row1[j] * (plain ? work[j] : scale2(work[j], off));
    row2[j] = v;
    const DD t = two_sum(rest2, v);
    rest2 = t.hi;
    rest2_err += t.lo;
    const double size = std::fabs(v);
    largest2 = size > largest2 ? size : largest2;
  }
  // The direct diagonal l_i''(x_i) = S1^2 - S2: in extended precision to
  // judge the negative sum, in double-double where it is refused.
  const double judge = scale2(static_cast<double>(s1l * s1l - s2l), 2 * off);
  const double negative2 = -(rest2 + rest2_err);
  row2[i] = diagonal(negative2, judge, scale2(y_abs * y_abs, 2 * off), largest2);
  if (row2[i] != negative2) {
    exact_sums();
    const DD direct = add(mul(s1, s1), neg(s2));
    row2[i] = scale2(direct.hi + direct.lo, 2 * off);
  }
}

void differentiation_matrices(int n, const double* x, const double* split, const MatrixView& D1,
                              const MatrixView& D2, double* row) {
  for (int i = 0; i < n; ++i) {
    double* row2 = row + n;
    differentiation_row(n, x, split, i, row, D2.data != nullptr ? row2 : nullptr, row + 2 * n);
    if (D1.data != nullptr)
      for (int j = 0; j < n; ++j) D1(i, j) = row[j];
    if (D2.data != nullptr)
      for (int j = 0; j < n; ++j) D2(i, j) = row2[j];
  }
}

namespace {

// k! as m 2^e, m in [0.5, 1), so that no order overflows it on the way:
// the product in double-double, rounded once.
double factorial_scaled(int k, int& e) {
  ScaledDD f;
  for (int q = 2; q <= k; ++q) f.times(DD{static_cast<double>(q), 0});
  f.normalise();
  int g = 0;
  const double m = std::frexp(f.m.hi + f.m.lo, &g);
  e = static_cast<int>(f.e) + g;
  return m;
}

// The elementary symmetric functions e_k(y without y_j), for every j, of n
// double-double values y (some may be 0), and e_(k-1) likewise when `below`
// is set: by prefix and suffix sums in double-double, each level kept
// within the double range by its own power of two, and the y scaled first
// by the power of two c that centres the sums on order k (so that the terms
// that matter are the largest of their level). Written as mantissa and
// exponent: e_k = m[j] 2^ex[j], without the scaling by c^k (returned as g:
// the results are e_k(c y) with c = 2^g). work: elementary_work(n, k).
void renormalise(DD* v, std::size_t width, double& exponent) {
  double largest = 0;
  for (std::size_t i = 0; i < width; ++i) largest = std::fmax(largest, std::fabs(v[i].hi));
  if (!(largest > 0) || !std::isfinite(largest)) return;
  const int q = exponent_of(largest);
  if (q > -200 && q < 200) return;
  const double f = scale2(1.0, -q);
  for (std::size_t i = 0; i < width; ++i) v[i] = DD{v[i].hi * f, v[i].lo * f};
  exponent += q;
}

int elementary_without(int n, const DD* y, int k, double* m, double* ex, double* m_below,
                       double* ex_below, double* work) {
  // The centring power: sum_m p_m = k with p_m = c |y_m| / (1 + c |y_m|).
  int lo = -80, hi = 1000;
  while (hi - lo > 1) {
    const int g = (lo + hi) / 2;
    const double c = pow2(g);
    double expected = 0;
    for (int j = 0; j < n; ++j) {
      const double v = c * std::fabs(y[j].hi);
      expected += v / (1 + v);
    }
    if (expected < k)
      lo = g;
    else
      hi = g;
  }
  const int g = hi;
  const double c = pow2(g);
  const std::size_t width = static_cast<std::size_t>(k) + 1;
  DD* suffix = reinterpret_cast<DD*>(work);  // n + 1 levels of width
  double* suffix_e = work + 2 * (static_cast<std::size_t>(n) + 1) * width;
  DD* prefix = reinterpret_cast<DD*>(suffix_e + n + 1);
  DD* z = prefix + width;
  for (int j = 0; j < n; ++j) z[j] = DD{y[j].hi * c, y[j].lo * c};
  auto S = [&](int j) { return suffix + static_cast<std::size_t>(j) * width; };
  for (std::size_t i = 0; i < width; ++i) S(n)[i] = DD{i == 0 ? 1.0 : 0.0, 0};
  suffix_e[n] = 0;
  for (int j = n - 1; j >= 0; --j) {
    DD* to = S(j);
    const DD* from = S(j + 1);
    to[0] = from[0];
    for (std::size_t i = 1; i < width; ++i) to[i] = add(from[i], mul(z[j], from[i - 1]));
    suffix_e[j] = suffix_e[j + 1];
    renormalise(to, width, suffix_e[j]);
  }
  for (std::size_t i = 0; i < width; ++i) prefix[i] = DD{i == 0 ? 1.0 : 0.0, 0};
  double prefix_e = 0;
  for (int j = 0; j < n; ++j) {
    const DD* after = S(j + 1);
    for (int target = k; target >= k - 1; --target) {
      double* mo = target == k ? m : m_below;
      double* eo = target == k ? ex : ex_below;
      if (mo == nullptr || target < 0) continue;
      DD sum{0, 0};
      for (int i = 0; i <= target; ++i) sum = add(sum, mul(prefix[i], after[target - i]));
      int q = 0;
      mo[j] = std::frexp(sum.hi + sum.lo, &q);
      eo[j] = prefix_e + suffix_e[j + 1] + q;
    }
    for (std::size_t i = width - 1; i >= 1; --i)
      prefix[i] = add(prefix[i], mul(z[j], prefix[i - 1]));
    renormalise(prefix, width, prefix_e);
  }
  return g;
}

}  // namespace

void node_derivative_row(int n, const double* x, const double* split, int i, int order, double* row,
                         std::ptrdiff_t stride, double* work) {
  auto at = [&](int j) -> double& { return row[static_cast<std::ptrdiff_t>(j) * stride]; };
  if (order <= 2) {
    double* first = work;
    double* second = work + n;
    differentiation_row(n, x, split, i, first, order == 2 ? second : nullptr, work + 2 * n);
    const double* r = order == 2 ? second : first;
    for (int j = 0; j < n; ++j) at(j) = r[j];
    return;
  }
  // l_j^(k)(x_i) = k! D1_ij e_(k-1)(y without y_j) off the diagonal and
  // k! e_k(y) on it, y_m = 1/(x_i - x_m) and y_i = 0.
  const double* m = split;
  const double* ex = split + n;
  const NodeScale ns(n, x);
  const double xi = ns(x[i]);
  DD* y = reinterpret_cast<DD*>(work);
  double* em = work + 2 * n;
  double* ee = em + n;
  double* bm = ee + n;
  double* be = bm + n;
  double* rest = be + n;
  for (int j = 0; j < n; ++j) y[j] = j == i ? DD{0, 0} : reciprocal_difference(xi, ns(x[j]));
  const int g = elementary_without(n, y, order, em, ee, bm, be, rest);
  int fe = 0;
  const double fm = factorial_scaled(order, fe);
  // e_r in the unscaled y: times 2^(-r g) for c and 2^(-r shift) for the nodes.
  const long unscale = -static_cast<long>(g) - ns.shift;
  Sum others;
  double y_abs = 0, largest = 0;
  for (int j = 0; j < n; ++j) {
    y_abs += std::fabs(y[j].hi);
    if (j == i) continue;
    const double v = fm * (m[j] / m[i] / (xi - ns(x[j]))) * bm[j];
    at(j) = scale2(v, fe + static_cast<long>(ex[j] - ex[i]) - ns.shift + static_cast<long>(be[j]) +
                          (order - 1) * unscale);
    others.add(at(j));
    const double size = std::fabs(at(j));
    largest = size > largest ? size : largest;
  }
  // The direct value's error scale: k! e_k(|y|) <= (sum |y|)^k.
  double power = 1;
  long power_e = 0;
  for (int q = 0; q < order; ++q) {
    int f = 0;
    power = std::frexp(power * y_abs, &f);
    power_e += f;
  }
  const double direct = scale2(fm * em[i], fe + static_cast<long>(ee[i]) + order * unscale);
  at(i) = diagonal(-others.value(), direct, scale2(power, power_e - order * ns.shift), largest);
}

void point_derivative_row(int n, const double* x, const double* split, double t, int order,
                          double* row, std::ptrdiff_t stride, double* work) {
  auto at = [&](int j) -> double& { return row[static_cast<std::ptrdiff_t>(j) * stride]; };
  int nearest = 0;
  for (int j = 1; j < n; ++j)
    if (std::fabs(t - x[j]) < std::fabs(t - x[nearest])) nearest = j;
  double gap = HUGE_VAL;
  for (int j = 0; j < n; ++j)
    if (j != nearest) gap = std::fmin(gap, std::fabs(x[j] - x[nearest]));
  const double delta = t - x[nearest];
  if (std::fabs(delta) < 0x1p-30 * gap) {
    // So close to a node that the next Taylor term is below the last place:
    // D^(k) + delta D^(k+1) of that node's rows.
    double* next = work + node_row_work(n, order + 1);
    node_derivative_row(n, x, split, nearest, order, row, stride, work);
    if (order + 1 >= n) return;
    node_derivative_row(n, x, split, nearest, order + 1, next, 1, work);
    for (int j = 0; j < n; ++j) at(j) = at(j) + delta * next[j];
    return;
  }
  // l_j^(k)(t) = k! l_j(t) e_k(y without y_j), y_m = 1/(t - x_m), with
  // l_j(t) = lambda_j prod_m (t - x_m) / (t - x_j): every factor as
  // mantissa and exponent, so that the row is finite wherever it is.
  const double* m = split;
  const double* ex = split + n;
  const NodeScale ns(n, x, t);
  const double ts = ns(t);
  DD* y = reinterpret_cast<DD*>(work);
  double* em = work + 2 * n;
  double* ee = em + n;
  double* xs = ee + n;
  double* rest = xs + n;
  for (int j = 0; j < n; ++j) {
    xs[j] = ns(x[j]);
    y[j] = reciprocal_difference(ts, xs[j]);
  }
  const ScaledDD p = node_product(n, xs, ts, -1);
  const double pm = p.m.hi + p.m.lo;
  const int g = elementary_without(n, y, order, em, ee, nullptr, nullptr, rest);
  int fe = 0;
  const double fm = factorial_scaled(order, fe);
  const long unscale = -static_cast<long>(g) - ns.shift;
  for (int j = 0; j < n; ++j) {
    const double v = fm * (pm * m[j] / (ts - xs[j])) * em[j];
    at(j) = scale2(v, fe + p.e + static_cast<long>(n - 1) * ns.shift + static_cast<long>(ex[j]) +
                          static_cast<long>(ee[j]) + order * unscale);
  }
}

}  // namespace velm::detail
