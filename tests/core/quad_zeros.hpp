#pragma once
// Zeros of the Jacobi polynomials on [0, 1] polished in quadruple precision,
// the reference for the accuracy of the nodes.

namespace velm::test {

#if defined(__SIZEOF_FLOAT128__)
using Quad = __float128;
#else
using Quad = long double;
#endif

// Value and derivative of the monic orthogonal polynomial of degree n at x,
// from the recurrence coefficients of the Jacobi polynomials mapped to [0, 1].
inline void jacobi_quad(int n, Quad alpha, Quad beta, Quad x, Quad& p, Quad& dp) {
  const Quad s = alpha + beta;
  Quad p0 = 0, p1 = 1, d0 = 0, d1 = 0;
  for (int m = 0; m < n; ++m) {
    const Quad z = 2 * m + s;
    Quad a, b;
    if (m == 0) {
      a = (beta + 1) / (s + 2);
      b = 0;
    } else if (m == 1) {
      a = (1 + (beta * beta - alpha * alpha) / (z * (z + 2))) / 2;
      b = (alpha + 1) * (beta + 1) / ((s + 2) * (s + 2) * (s + 3));
    } else {
      a = (1 + (beta * beta - alpha * alpha) / (z * (z + 2))) / 2;
      b = m * (m + alpha) * (m + beta) * (m + s) / (z * z * (z + 1) * (z - 1));
    }
    const Quad p2 = (x - a) * p1 - b * p0;
    const Quad d2 = (x - a) * d1 + p1 - b * d0;
    p0 = p1;
    p1 = p2;
    d0 = d1;
    d1 = d2;
  }
  p = p1;
  dp = d1;
}

inline Quad polish(int n, double alpha, double beta, double x0) {
  Quad x = x0;
  for (int it = 0; it < 8; ++it) {
    Quad p, dp;
    jacobi_quad(n, alpha, beta, x, p, dp);
    x -= p / dp;
  }
  return x;
}

}  // namespace velm::test
