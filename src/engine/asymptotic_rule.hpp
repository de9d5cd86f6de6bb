#pragma once
// Gauss-Jacobi rules for many points in O(n): the zeros and Christoffel
// numbers from the asymptotic expansion of the polynomial in the angle away
// from the ends of [0, 1], and near each end from the differential equation,
// stepped zero to zero by Taylor series in double-double.

namespace velm::detail {

// The fewest points, and the range of exponents, that the expansions serve
// at full accuracy. Measured against mpmath (tests/data/large_rules.txt,
// n = 200 to 100000): nodes within 0.63 units in the last place, rule
// weights within 6.2 eps. From about 70 points they are also faster than
// the recurrence; 100 keeps every rule of up to 98 free nodes on the
// recurrence's bits.
constexpr int asymptotic_min_points = 100;
constexpr double asymptotic_min_exponent = -0.9;
constexpr double asymptotic_max_exponent = 6.0;

inline bool asymptotic_serves(int n, double alpha, double beta) {
  return n >= asymptotic_min_points && alpha >= asymptotic_min_exponent &&
         alpha <= asymptotic_max_exponent && beta >= asymptotic_min_exponent &&
         beta <= asymptotic_max_exponent;
}

// gauss_jacobi's contract without scratch, for n and exponents that
// asymptotic_serves accepts: the zeros x ascending within about one unit of
// rounding, Christoffel numbers lambda for the normalised weight, and
// residual = x minus the true zero. lambda and residual may be null.
// Returns false when a step does not settle (the caller then takes the
// recurrence).
bool asymptotic_gauss_jacobi(int n, double alpha, double beta, double* x, double* lambda,
                             double* residual);

}  // namespace velm::detail
