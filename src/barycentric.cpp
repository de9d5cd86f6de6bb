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

// Neumaier's compensated sum.
struct Sum {
  double s = 0, c = 0;
  void add(double v) {
    const double t = s + v;
    if (std::fabs(s) >= std::fabs(v))
      c += (s - t) + v;
    else
      c += (v - t) + s;
    s = t;
  }
  double value() const { return s + c; }
};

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
  for (int j = 0; j < n; ++j) largest = std::fmax(largest, std::fabs(x[j]));
  return largest > 0 ? exponent_of(largest) : 0;
}

}  // namespace

long barycentric_weights(int n, const double* x, double* lambda, double* work) {
  if (n <= 0) return 0;
  // Nodes scaled by a power of two to at most 1 in magnitude: exact, and
  // the same power for every difference.
  const int shift = barycentric_shift(n, x);
  double* xs = work;
  double* exps = work + n;
  for (int j = 0; j < n; ++j) xs[j] = std::ldexp(x[j], -shift);
  long top = std::numeric_limits<long>::min();
  for (int j = 0; j < n; ++j) {
    const ScaledDD p = node_product(n, xs, xs[j], j);
    int e = 0;
    lambda[j] = std::frexp(div(DD{1, 0}, p.m).hi, &e);
    const long total = e - p.e;
    exps[j] = static_cast<double>(total);
    if (total > top) top = total;
  }
  for (int j = 0; j < n; ++j) {
    const long k = static_cast<long>(exps[j]) - top;
    lambda[j] = k < -1100 ? 0.0 : std::ldexp(lambda[j], static_cast<int>(k));
  }
  // The weights of the unscaled nodes are these times 2^(top - shift (n - 1)).
  return top - static_cast<long>(shift) * (n - 1);
}

Barycentric barycentric_of(int n, const double* x, double* lambda, double* work) {
  Barycentric b;
  b.n = n;
  b.x = x;
  b.lambda = lambda;
  b.scale = barycentric_weights(n, x, lambda, work);
  for (int j = 0; j < n; ++j) {
    b.lo = j == 0 ? x[j] : std::fmin(b.lo, x[j]);
    b.hi = j == 0 ? x[j] : std::fmax(b.hi, x[j]);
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
    // Inside the nodes: the second (true) barycentric formula. The weights
    // are at most 1, so no quotient overflows unless t lies within 2^-900
    // of a node, which takes the scaled pass below.
    double sum = 0, compensation = 0, nearest = HUGE_VAL;
    int hit = -1;
    for (int j = 0; j < n; ++j) {
      const double d = t - x[j];
      if (d == 0) hit = j;
      nearest = std::fmin(nearest, std::fabs(d));
      const double c = lambda[j] / d;
      at(j) = c;
      const DD u = two_sum(sum, c);
      sum = u.hi;
      compensation += u.lo;
    }
    if (hit >= 0) {
      for (int k = 0; k < n; ++k) at(k) = k == hit ? 1.0 : 0.0;
      return;
    }
    if (nearest < 0x1p-900) {
      // Differences scaled by a power of two (exactly) before dividing.
      const double f = std::ldexp(1.0, -exponent_of(nearest));
      sum = compensation = 0;
      for (int j = 0; j < n; ++j) {
        const double c = lambda[j] / ((t - x[j]) * f);
        at(j) = c;
        const DD u = two_sum(sum, c);
        sum = u.hi;
        compensation += u.lo;
      }
    }
    const double total = sum + compensation;
    for (int j = 0; j < n; ++j) at(j) = at(j) / total;
    return;
  }
  for (int j = 0; j < n; ++j)
    if (t == x[j]) {
      for (int k = 0; k < n; ++k) at(k) = k == j ? 1.0 : 0.0;
      return;
    }
  // Outside: the first form, l(t) lambda_j / (t - x_j), with the node
  // product l(t) to the last bit, as the second form cancels there.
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

void differentiation_row(int n, const double* x, const double* lambda, int i, double* row1,
                         double* row2) {
  Sum diagonal;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    row1[j] = lambda[j] / lambda[i] / (x[i] - x[j]);
    diagonal.add(row1[j]);
  }
  row1[i] = -diagonal.value();
  if (row2 == nullptr) return;
  Sum second;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const double v = 2 * row1[j] * (row1[i] - 1 / (x[i] - x[j]));
    row2[j] = v;
    second.add(v);
  }
  row2[i] = -second.value();
}

void differentiation_matrices(int n, const double* x, const double* lambda, const MatrixView& D1,
                              const MatrixView& D2, double* row) {
  for (int i = 0; i < n; ++i) {
    double* row2 = row + n;
    differentiation_row(n, x, lambda, i, row, D2.data != nullptr ? row2 : nullptr);
    if (D1.data != nullptr)
      for (int j = 0; j < n; ++j) D1(i, j) = row[j];
    if (D2.data != nullptr)
      for (int j = 0; j < n; ++j) D2(i, j) = row2[j];
  }
}

namespace {

// k! as m 2^e, m in [0.5, 1), so that no order overflows it on the way.
double factorial_scaled(int k, int& e) {
  double m = 1;
  e = 0;
  for (int q = 2; q <= k; ++q) {
    int f = 0;
    m = std::frexp(m * q, &f);
    e += f;
  }
  if (k < 2) m = std::frexp(1.0, &e);
  return m;
}

// sum_j c_j e_k(y without y_j) 2^(-k shift) for each j, written to out[j]
// times c_j: the elementary symmetric functions of the others by prefix and
// suffix sums. y: scaled by 2^shift; work: (n + 2) (k + 1) doubles.
void symmetric_without(int n, const double* y, int k, double* out, double* work) {
  const std::size_t width = static_cast<std::size_t>(k) + 1;
  double* prefix = work;
  double* suffix = prefix + width;  // n + 1 rows of width
  auto S = [&](int j) { return suffix + static_cast<std::size_t>(j) * width; };
  for (std::size_t i = 0; i < width; ++i) S(n)[i] = i == 0 ? 1.0 : 0.0;
  for (int j = n - 1; j >= 0; --j) {
    S(j)[0] = 1.0;
    for (std::size_t i = 1; i < width; ++i) S(j)[i] = S(j + 1)[i] + y[j] * S(j + 1)[i - 1];
  }
  for (std::size_t i = 0; i < width; ++i) prefix[i] = i == 0 ? 1.0 : 0.0;
  for (int j = 0; j < n; ++j) {
    Sum e;
    for (std::size_t i = 0; i < width; ++i) e.add(prefix[i] * S(j + 1)[k - i]);
    out[j] = e.value();
    for (std::size_t i = width - 1; i >= 1; --i) prefix[i] = prefix[i] + y[j] * prefix[i - 1];
  }
}

}  // namespace

void node_derivative_row(int n, const double* x, const double* lambda, int i, int order,
                         double* row, std::ptrdiff_t stride, double* work) {
  auto at = [&](int j) -> double& { return row[static_cast<std::ptrdiff_t>(j) * stride]; };
  double* first = work;
  double* second = work + n;
  if (order <= 2) {
    differentiation_row(n, x, lambda, i, first, order == 2 ? second : nullptr);
    const double* r = order == 2 ? second : first;
    for (int j = 0; j < n; ++j) at(j) = r[j];
    return;
  }
  // l_j^(k)(x_i) = k! (lambda_j / lambda_i) / (x_i - x_j) e_(k-1)(y without
  // y_j), y_m = 1/(x_i - x_m) and y_i = 0; the diagonal the negative sum.
  differentiation_row(n, x, lambda, i, first, nullptr);
  double* y = second;
  double* e = y + n;
  double largest = 0;
  for (int m = 0; m < n; ++m)
    if (m != i) largest = std::fmax(largest, std::fabs(1 / (x[i] - x[m])));
  const int shift = -exponent_of(largest);
  for (int m = 0; m < n; ++m) y[m] = m == i ? 0.0 : std::ldexp(1 / (x[i] - x[m]), shift);
  symmetric_without(n, y, order - 1, e, e + n);
  int fe = 0;
  const double fm = factorial_scaled(order, fe);
  Sum diagonal;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    at(j) = std::ldexp(fm * first[j] * e[j], fe - (order - 1) * shift);
    diagonal.add(at(j));
  }
  at(i) = -diagonal.value();
}

void point_derivative_row(int n, const double* x, const double* lambda, const double* l, double t,
                          int order, double* row, std::ptrdiff_t stride, double* work) {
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
    node_derivative_row(n, x, lambda, nearest, order, row, stride, work);
    if (order + 1 >= n) return;
    node_derivative_row(n, x, lambda, nearest, order + 1, next, 1, work);
    for (int j = 0; j < n; ++j) at(j) = at(j) + delta * next[j];
    return;
  }
  // l_j^(k)(t) = k! l_j(t) e_k(y without y_j), y_m = 1/(t - x_m) and e_k
  // the elementary symmetric function; the y are scaled by a power of two
  // to at most 1 so that no e_k over- or underflows on the way. Outside the
  // nodes' span every term has one sign.
  double* y = work;
  double* e = y + n;
  double largest = 0;
  for (int m = 0; m < n; ++m) largest = std::fmax(largest, std::fabs(1 / (t - x[m])));
  const int shift = -exponent_of(largest);
  for (int m = 0; m < n; ++m) y[m] = std::ldexp(1 / (t - x[m]), shift);
  symmetric_without(n, y, order, e, e + n);
  int fe = 0;
  const double fm = factorial_scaled(order, fe);
  for (int j = 0; j < n; ++j) at(j) = std::ldexp(fm * l[j] * e[j], fe - order * shift);
}

}  // namespace velm::detail
