#pragma once
// What the continuation and pdepe need of the boundary-value solver beyond
// its public entries.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>
#include <velm/bvp.hpp>

namespace velm::detail {

// A refusal of the argument, with the form of its code's message.
inline Status refuse(Errc code, const char* argument, int form = 0) {
  Status s;
  s.code = code;
  s.argument = argument;
  s.form = form;
  return s;
}

// A figure of a solver's message: NaN, Inf, -Inf or six significant
// digits, in buf.
inline const char* six_digits(double v, char (&buf)[32]) {
  if (std::isnan(v))
    std::snprintf(buf, sizeof buf, "NaN");
  else if (std::isinf(v))
    std::snprintf(buf, sizeof buf, v > 0 ? "Inf" : "-Inf");
  else
    std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The option checks the solvers share, each a refusal of bad_tolerance (or
// bad_shape for atol's size) with the fields its message quotes.

// A value finite and above 0; `at` is its position in a list, or -1.
inline Status positive(const char* name, double v, std::ptrdiff_t at = -1) {
  Status s;
  if (!(std::isfinite(v) && v > 0)) {
    s = refuse(Errc::bad_tolerance, name);
    s.value = v;
    s.position = at;
  }
  return s;
}

// A value finite and at least 0.
inline Status not_negative(const char* name, double v) {
  Status s;
  if (!(std::isfinite(v) && v >= 0)) {
    s = refuse(Errc::bad_tolerance, name, 3);
    s.value = v;
  }
  return s;
}

// A whole-number setting from lo to hi, the value as a double (exact for
// every int).
inline Status integer(const char* name, double v, long long lo, long long hi) {
  Status s;
  if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
    s = refuse(Errc::bad_tolerance, name, 2);
    s.expected = lo;
    s.limit = hi;
    s.value = v;
  }
  return s;
}

// rtol, and atol for n components: empty (rtol serves), one value, or one
// per component, every value positive.
inline Status tolerances(double rtol, std::span<const double> atol, std::size_t n) {
  Status s = positive("rtol", rtol);
  if (!s.ok()) return s;
  if (!(atol.empty() || atol.size() == 1 || atol.size() == n)) {
    s = refuse(Errc::bad_shape, "atol", 1);
    s.expected = static_cast<long long>(n);
    s.got = static_cast<long long>(atol.size());
    return s;
  }
  for (std::size_t i = 0; i < atol.size(); ++i)
    if (s = positive("atol", atol[i], atol.size() > 1 ? static_cast<std::ptrdiff_t>(i) : -1);
        !s.ok())
      return s;
  return s;
}

// solve_bvp from values y (n x first_mesh.nodes(), component by component)
// at the nodes of a first mesh in place of the problem's x and y guess
// (which must still be a consistent guess: it is checked as solve_bvp
// checks it).
Status solve_bvp_from(const BvpProblem& problem, const BvpOptions& options,
                      const MeshTable& first_mesh, std::span<const double> first_values,
                      BvpSolution& out);

// The map from values at the nodes t (in [0, 1]) to the coefficients of the
// Legendre polynomials on [0, 1]: column-major, coefficient i of value j at
// out[i + j t.size()].
Status legendre_coefficients(const std::vector<double>& t, std::vector<double>& out);

}  // namespace velm::detail
