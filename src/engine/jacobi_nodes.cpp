#include <cmath>
#include <velm/routines.hpp>

// Results are reproduced to the last bit, which needs plain IEEE double
// arithmetic in source order.
#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm {

namespace {

// Monic three-term recurrence coefficients on [0, 1]; a_j in a[j-1], b_j in b[j-1].
void recurrence(int n, double alpha, double beta, double* a, double* b) {
  const double s = alpha + beta;
  const double d = beta - alpha;
  const double p = beta * alpha;
  a[0] = (d / (s + 2) + 1) * 0.5;
  b[0] = 0;
  if (n < 2) return;
  const double sd = s * d;
  double g = 1.0;
  for (int j = 2; j <= n; ++j) {
    const double z = g * 2 + s;
    a[j - 1] = ((sd / z) / (z + 2) + 1) * 0.5;
    if (j == 2) {
      b[j - 1] = (g + (s + p)) / z / z / (z + 1);
    } else {
      const double y = g * (s + g);
      b[j - 1] = (y * (p + y)) / (z * z) / (z * z - 1);
    }
    g += 1.0;
  }
}

// Newton's method on p_n with the zeros found so far divided out. Returns the
// number of steps taken, or -1 when the step limit was reached.
int newton_zero(int n, const double* a, const double* b, const double* found, int n_found,
                double& x) {
  for (int steps = 1; steps <= newton_step_limit; ++steps) {
    double p_prev = 0, p = 1, q_prev = 0, q = 0;
    for (int j = 0; j < n; ++j) {
      const double p_next = (a[j] - x) * p - b[j] * p_prev;
      const double q_next = (a[j] - x) * q - b[j] * q_prev - p;
      p_prev = p;
      q_prev = q;
      p = p_next;
      q = q_next;
    }
    const double z = p / q;
    double h = 1;
    for (int k = 0; k < n_found; ++k) h = h - z / (x - found[k]);
    const double step = z / h;
    x = x - step;
    // A step that is not a number ends the search as well.
    if (!(std::fabs(step) > 1e-9)) return steps;
  }
  return -1;
}

}  // namespace

void node_derivatives(int n_total, const double* nodes, double* deriv1, double* deriv2,
                      double* deriv3) {
  // Four nodes at a time: each product is a chain of dependent operations,
  // and four independent chains keep the processor busy. Every node's
  // operations are those of a loop over it alone, in the same order.
  constexpr int lanes = 4;
  int i0 = 0;
  for (; i0 + lanes <= n_total; i0 += lanes) {
    double d1[lanes], d2[lanes], d3[lanes], xi[lanes];
    for (int l = 0; l < lanes; ++l) {
      d1[l] = 1;
      d2[l] = 0;
      d3[l] = 0;
      xi[l] = nodes[i0 + l];
    }
    for (int j = 0; j < n_total; ++j) {
      const double xj = nodes[j];
      for (int l = 0; l < lanes; ++l) {
        if (j == i0 + l) continue;
        const double y = xi[l] - xj;
        d3[l] = y * d3[l] + 3 * d2[l];
        d2[l] = y * d2[l] + 2 * d1[l];
        d1[l] = y * d1[l];
      }
    }
    for (int l = 0; l < lanes; ++l) {
      deriv1[i0 + l] = d1[l];
      deriv2[i0 + l] = d2[l];
      deriv3[i0 + l] = d3[l];
    }
  }
  for (int i = i0; i < n_total; ++i) {
    double d1 = 1, d2 = 0, d3 = 0;
    const double xi = nodes[i];
    for (int j = 0; j < n_total; ++j) {
      if (j == i) continue;
      const double y = xi - nodes[j];
      d3 = y * d3 + 3 * d2;
      d2 = y * d2 + 2 * d1;
      d1 = y * d1;
    }
    deriv1[i] = d1;
    deriv2[i] = d2;
    deriv3[i] = d3;
  }
}

NewtonReport jacobi_nodes(int n_interior, int with_zero, int with_one, double alpha, double beta,
                          double* deriv1, double* deriv2, double* deriv3, double* nodes) {
  const int n_total = n_interior + with_zero + with_one;
  NewtonReport report;

  recurrence(n_interior, alpha, beta, deriv1, deriv2);

  // 1e-4 rounded to single precision: the offset from one zero to the start
  // of the next search.
  const double restart_offset = static_cast<double>(1.0e-4f);
  double x = 0.0;
  for (int i = 0; i < n_interior; ++i) {
    const int steps = newton_zero(n_interior, deriv1, deriv2, nodes, i, x);
    if (steps < 0) {
      ++report.unsettled;
      report.most_steps = newton_step_limit;
      x = std::nan("");
    } else if (steps > report.most_steps) {
      report.most_steps = steps;
    }
    nodes[i] = x;
    x = x + restart_offset;
  }

  if (with_zero != 0) {
    for (int j = n_interior; j >= 1; --j) nodes[j] = nodes[j - 1];
    nodes[0] = 0.0;
  }
  if (with_one == 1) nodes[n_total - 1] = 1.0;

  node_derivatives(n_total, nodes, deriv1, deriv2, deriv3);
  return report;
}

}  // namespace velm
