/*
 * Tests values and, on failure, returns false with a mnemonic and a formatted message in the
 * caller's Refusal; on success the Refusal is left alone. Counts, flags and indices arrive as
 * double, are truncated to int and only then compared with their range. Most checks run before any
 * computation, while node_set judges the nodes and the NewtonReport that a finished search
 * produced.
 */
#include "hostbind/checks.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velm::check {

namespace {

// Truncation toward zero of a value whose truncation fits 32 bits.
bool truncate_to_int32(double v, int& out) {
  // The open bounds lie one beyond the int range because the fraction is dropped: 2147483647.9
  // becomes 2147483647 and passes, 2147483648.0 fails. The test must come first, since casting a
  // value outside the range is undefined.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;  // NaN fails too
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// Only the pointer to the mnemonic is kept, so it must outlive the Refusal; the callers here pass
// literals. Text too long for the buffer is cut and still terminated.
void Refusal::set(const char* mnemonic_, const char* format, ...) {
  mnemonic = mnemonic_;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

// The result is either a literal or buf itself, so it lasts no longer than buf, and two values in
// one message need two buffers.
const char* show(double v, char (&buf)[32]) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  // The shortest form that reads back as the same double.
  for (int digits = 15; digits < 17; ++digits) {
    // 0.1 reads back at 15 digits and shows as 0.1. The sum 0.1 + 0.2 prints as 0.3 at 15 and 16
    // digits, which is another double, so it falls through to 17.
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

bool count(const char* name, double v, int lowest, int& out, Refusal& r) {
  char buf[32];
  // The range applies after truncation: with lowest 0, -0.5 becomes 0 and passes. A value refused
  // for being below lowest has still been written to out.
  if (truncate_to_int32(v, out) && out >= lowest) return true;
  r.set("badCount", "%s must be a count from %d to 2147483647, got %s", name, lowest, show(v, buf));
  return false;
}

bool flag(const char* name, double v, int& out, Refusal& r) {
  char buf[32];
  if (truncate_to_int32(v, out) && (out == 0 || out == 1)) return true;
  r.set("badFlag", "%s must be 0 or 1, got %s", name, show(v, buf));
  return false;
}

bool node_counts(double n_interior, double with_zero, double with_one, NodeCounts& out,
                 Refusal& r) {
  if (!count("n_interior", n_interior, 0, out.n_interior, r) ||
      !flag("with_zero", with_zero, out.with_zero, r) ||
      !flag("with_one", with_one, out.with_one, r))
    return false;
  // Summed in 64 bits, because n_interior may be 2147483647 here and adding a flag would overflow
  // int.
  const long long sum = static_cast<long long>(out.with_one) + out.with_zero + out.n_interior;
  if (sum > max_nodes) {
    r.set("tooManyNodes",
          "n_interior + with_zero + with_one must be at most %d, got %d + %d + %d = %lld",
          max_nodes, out.n_interior, out.with_zero, out.with_one, sum);
    return false;
  }
  out.n_total = static_cast<int>(sum);
  return true;
}

bool total(const char* name, double v, int& out, Refusal& r) {
  if (!count(name, v, 0, out, r)) return false;
  if (out <= max_nodes) return true;
  r.set("tooManyNodes", "%s must be at most %d, got %d", name, max_nodes, out);
  return false;
}

bool weight_kind(const char* name, double v, int& out, Refusal& r) {
  char buf[32];
  if (truncate_to_int32(v, out) && out >= 1 && out <= 3) return true;
  r.set("badWeightKind",
        "%s must be 1 (first derivative), 2 (second derivative) or 3 (quadrature), got %s", name,
        show(v, buf));
  return false;
}

bool node_index(const char* name, double v, int n_total, int& out, Refusal& r) {
  char buf[32];
  // With n_total 0 no index passes, and 0.9 is refused because it truncates to 0.
  if (truncate_to_int32(v, out) && out >= 1 && out <= n_total) return true;
  r.set("badNodeIndex", "%s must be a node number from 1 to %d, got %s", name, n_total,
        show(v, buf));
  return false;
}

bool exponent(const char* name, double v, Refusal& r) {
  char buf[32];
  if (std::isfinite(v) && v > -1) return true;
  r.set("badExponent", "%s must be finite and greater than -1, got %s", name, show(v, buf));
  return false;
}

bool distinct_nodes(const char* name, const double* x, std::size_t n, Refusal& r) {
  char buf[32];
  // Tested first, which holds the pairwise search below to at most 4950 comparisons.
  if (n > static_cast<std::size_t>(max_nodes)) {
    r.set("tooManyNodes", "%s must have at most %d elements, got %zu", name, max_nodes, n);
    return false;
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (!std::isfinite(x[j])) {
      r.set("badNodes", "%s must be finite, got %s at position %zu", name, show(x[j], buf), j + 1);
      return false;
    }
    // Compares with the earlier values, already known to be finite. Equality is exact, and 0.0
    // equals -0.0. For 0, 0.5, 0 the match is at k = 0, j = 2, reported as positions 1 and 3.
    for (std::size_t k = 0; k < j; ++k)
      if (x[k] == x[j]) {
        r.set("badNodes", "%s must be distinct, got %s at positions %zu and %zu", name,
              show(x[j], buf), k + 1, j + 1);
        return false;
      }
  }
  return true;
}

bool node_set(const NewtonReport& report, int n_interior, int with_zero, const double* nodes,
              double alpha, double beta, Refusal& r) {
  char a[32], b[32];
  // Unsettled searches are reported before the values are looked at.
  if (report.unsettled > 0) {
    r.set("noConvergence",
          "the Newton search for %d of %d zeros did not settle within %d steps; "
          "it is reliable for alpha, beta > -1, got alpha = %s, beta = %s",
          report.unsettled, n_interior, newton_step_limit, show(alpha, a), show(beta, b));
    return false;
  }
  const double* z = nodes + (with_zero != 0 ? 1 : 0);
  // Starting from 0 makes the first zero pass the same test as the rest: it must be above 0. With
  // n_interior 0 the loop is skipped and the set is accepted.
  double previous = 0.0;
  for (int i = 0; i < n_interior; ++i) {
    // Written so that NaN fails as well.
    if (!(z[i] > previous && z[i] < 1.0)) {
      char v[32];
      r.set("noConvergence",
            "the zeros found for alpha = %s, beta = %s are not %d increasing values inside "
            "(0, 1): zero %d is %s; zeros are found reliably only for finite alpha, beta > -1, "
            "not both close to -1",
            show(alpha, a), show(beta, b), n_interior, i + 1, show(z[i], v));
      return false;
    }
    previous = z[i];
  }
  return true;
}

}  // namespace velm::check
