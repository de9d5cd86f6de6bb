// The value checks every host shares, and the text of every refusal. A check
// fills a Status with what the message needs; message() writes it with the
// positions counted from the base the host uses.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <velm/core.hpp>

namespace velm {

namespace {

// Truncation toward zero of a value whose truncation fits 32 bits.
bool truncate_to_int32(double v, int& out) {
  // The bounds are open and one beyond the int range, so 2147483647.9 passes and becomes
  // 2147483647. The test must come before the cast, which is undefined for a value that does not
  // fit. On failure out is left as it was.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;  // NaN fails too
  out = static_cast<int>(v);
  return true;
}

// The common start of the refusals below. The caller then adds the counts, positions or bounds
// that message() reads for this code and form, so the two sides must agree on which slot holds
// what.
Status refusal(Errc code, const char* argument, double value, int form = 0) {
  Status s;
  s.code = code;
  s.argument = argument;
  s.value = value;
  s.form = form;
  return s;
}

// A value as a user would type it, in buf.
const char* show(double v, char (&buf)[32]) {
  // These return literals and leave buf unwritten, so callers must use the returned pointer and
  // not buf.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  // The shortest form that reads back as the same double.
  for (int digits = 15; digits < 17; ++digits) {
    // 0.1 reads back at 15 digits and prints as 0.1, while the sum 0.1 + 0.2 fails at 15 and 16
    // digits and falls through to the 17 below, which identify any finite double.
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// vsnprintf cuts the text to size and still terminates it, provided size is not zero. The
// arguments must match the format exactly: %lld needs a long long, and strings go through show()
// or a char pointer.
void format(char* buf, std::size_t size, const char* f, ...) {
  va_list args;
  va_start(args, f);
  std::vsnprintf(buf, size, f, args);
  va_end(args);
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// code added without a name here. The last return serves values outside the enumeration.
const char* mnemonic(Errc code) {
  switch (code) {
    case Errc::ok:
      return "ok";
    case Errc::bad_count:
      return "badCount";
    case Errc::bad_flag:
      return "badFlag";
    case Errc::too_many_nodes:
      return "tooManyNodes";
    case Errc::bad_weight_kind:
      return "badWeightKind";
    case Errc::bad_node_index:
      return "badNodeIndex";
    case Errc::bad_exponent:
      return "badExponent";
    case Errc::bad_nodes:
      return "badNodes";
    case Errc::no_convergence:
      return "noConvergence";
    case Errc::bad_storage:
      return "badStorage";
    case Errc::bad_interval:
      return "badInterval";
    case Errc::bad_order:
      return "badOrder";
    case Errc::bad_kind:
      return "badKind";
    case Errc::bad_geometry:
      return "badGeometry";
    case Errc::bad_breaks:
      return "badBreaks";
    case Errc::bad_mesh:
      return "badMesh";
    case Errc::bad_points:
      return "badPoints";
  }
  return "unknown";
}

// Writes the text for s into buf and returns buf. Each code reads its own selection of the Status
// fields, and form picks the wording among the refusals that share a code. The three local buffers
// exist because one sentence can show three numbers, and each needs its own storage until format()
// has run.
const char* message(const Status& s, int base, char* buf, std::size_t size) {
  char v[32], a[32], b[32];
  const char* name = s.argument;
  const long long* c = s.count;
  // Stored positions count from 0, so position 2 is shown as 3 with base 1. Both sums are formed
  // for every code but mean something only in the branches that print them.
  const long long at = s.position + base, other = s.other_position + base;
  switch (s.code) {
    case Errc::ok:
      format(buf, size, "no error");
      break;
    case Errc::bad_count:
      // Form 1 is the wrong number of counts, from element_counts. Otherwise a position that is
      // not negative means one entry of an array was refused, and a negative one means a single
      // value.
      if (s.form == 1)
        format(buf, size, "%s must hold one count, or one per element (%lld), got %lld values",
               name, c[0], c[1]);
      else if (s.position >= 0)
        format(buf, size, "%s must hold counts from %lld to 2147483647, got %s at position %lld",
               name, c[0], show(s.value, v), at);
      else
        format(buf, size, "%s must be a count from %lld to 2147483647, got %s", name, c[0],
               show(s.value, v));
      break;
    case Errc::bad_flag:
      format(buf, size, "%s must be 0 or 1, got %s", name, show(s.value, v));
      break;
    case Errc::too_many_nodes:
      // Form 0 prints the five counts in the order node_counts and node_total store them: with a
      // limit of 100 and 99 interior nodes plus both ends, it reads at most 100, got 99 + 1 + 1 =
      // 101. Form 1 names one count that is too large, form 2 an array that is too long.
      if (s.form == 0)
        format(buf, size,
               "n_interior + with_zero + with_one must be at most %lld, got %lld + %lld + %lld = "
               "%lld",
               c[0], c[1], c[2], c[3], c[4]);
      else if (s.form == 1)
        format(buf, size, "%s must be at most %lld, got %lld", name, c[0], c[1]);
      else
        format(buf, size, "%s must have at most %lld elements, got %lld", name, c[0], c[1]);
      break;
    case Errc::bad_weight_kind:
      format(buf, size,
             "%s must be 1 (first derivative), 2 (second derivative) or 3 (quadrature), got %s",
             name, show(s.value, v));
      break;
    case Errc::bad_node_index:
      // Node numbers start at 1 here whatever base is, matching the range node_index accepts.
      format(buf, size, "%s must be a node number from 1 to %lld, got %s", name, c[0],
             show(s.value, v));
      break;
    case Errc::bad_exponent:
      format(buf, size, "%s must be finite and greater than -1, got %s", name, show(s.value, v));
      break;
    case Errc::bad_nodes:
      // Form 0 is a value that is not finite, form 1 a repeated one and form 2 one outside an
      // interval, whose ends travel in alpha and beta. For a repeat, other is the earlier of the
      // two positions.
      if (s.form == 0)
        format(buf, size, "%s must be finite, got %s at position %lld", name, show(s.value, v), at);
      else if (s.form == 1)
        format(buf, size, "%s must be distinct, got %s at positions %lld and %lld", name,
               show(s.value, v), other, at);
      else
        format(buf, size, "%s must lie in [%s, %s], got %s at position %lld", name,
               show(s.alpha, a), show(s.beta, b), show(s.value, v), at);
      break;
    case Errc::no_convergence: {
      // Exponents inside the domain fail velm1's search when they are large.
      const bool large = std::isfinite(s.alpha) && std::isfinite(s.beta) && s.alpha > -1 &&
                         s.beta > -1 && (s.alpha > 20 || s.beta > 20);
      // With alpha = 25 and beta = 0 the first text is chosen. With alpha = 25 and beta = -2 the
      // second is, since large needs both exponents to be valid.
      const char* why =
          large ? "velm1's search is reliable for exponents of moderate size only; "
                  "velm_matrices finds these zeros for exponents up to 500"
                : "zeros are found reliably only for finite alpha, beta > -1, not both close to -1";
      // Form 0 reads count as zeros concerned, zeros wanted and step limit. The other two forms
      // read only count[0], the number of zeros wanted, and the last one also shows the offending
      // zero through position and value.
      if (s.form == 0)
        format(buf, size,
               "the Newton search for %lld of %lld zeros did not settle within %lld steps "
               "for alpha = %s, beta = %s; %s",
               c[0], c[1], c[2], show(s.alpha, a), show(s.beta, b), why);
      else if (s.form == 2)
        format(buf, size,
               "no set of %lld zeros was found for alpha = %s, beta = %s; the search is tested "
               "for exponents from -0.9999 to 500",
               c[0], show(s.alpha, a), show(s.beta, b));
      else
        format(buf, size,
               "the zeros found for alpha = %s, beta = %s are not %lld increasing values inside "
               "(0, 1): zero %lld is %s; %s",
               show(s.alpha, a), show(s.beta, b), c[0], at, show(s.value, v), why);
      break;
    }
    case Errc::bad_storage:
      format(buf, size, "%s needs room for %lld values, got %lld", name, c[0], c[1]);
      break;
    case Errc::bad_interval:
      // Form 0 has only a length to report. Form 1 shows both ends, a in value and b in second.
      if (s.form == 0)
        format(buf, size, "%s must be two values [a, b], got %lld values", name, c[0]);
      else
        format(buf, size, "%s must be [a, b] with a < b, both finite and b - a finite, got [%s, %s]",
               name, show(s.value, a), show(s.second, b));
      break;
    case Errc::bad_order:
      format(buf, size, "%s must be an integer from 0 to 2147483647, got %s", name,
             show(s.value, v));
      break;
    case Errc::bad_breaks:
      // Form 2 shows the offending break together with its predecessor, which breaks() leaves in
      // second.
      if (s.form == 0)
        format(buf, size, "%s must hold at least two values, got %lld", name, c[0]);
      else if (s.form == 1)
        format(buf, size, "%s must be finite, got %s at position %lld", name, show(s.value, v), at);
      else
        format(buf, size, "%s must increase, got %s at position %lld after %s", name,
               show(s.value, v), at, show(s.second, a));
      break;
    case Errc::bad_mesh:
      format(buf, size, "%s is no mesh of velm_mesh: %s", name,
             s.form == 0   ? "x and element differ in length"
             : s.form == 1 ? "x must be finite and increasing"
                           : "element must number the elements from the first, in order");
      break;
    case Errc::bad_points:
      format(buf, size, "%s must lie in the mesh [%s, %s], got %s at position %lld", name,
             show(s.alpha, a), show(s.beta, b), show(s.value, v), at);
      break;
    case Errc::bad_kind:
    case Errc::bad_geometry: {
      // Only bad_kind looks at form: 1 lists the names mesh_kind knows, and any other value those
      // of rule_kind.
      const char* allowed = s.code == Errc::bad_geometry ? "'slab', 'cylinder' or 'sphere'"
                            : s.form == 1               ? "'lobatto' or 'radau'"
                                : "'gauss', 'radau-left', 'radau-right' or 'lobatto'";
      // The precision bounds how many characters are read, so the text needs no terminating zero.
      // A text of 45 characters shows its first 40 and then three dots. An empty text is replaced
      // by a literal because its data pointer may be null.
      const int shown = s.text.size() > 40 ? 40 : static_cast<int>(s.text.size());
      format(buf, size, "%s must be %s, got '%.*s%s'", name, allowed, shown, s.text.empty() ? "" : s.text.data(),
             s.text.size() > 40 ? "..." : "");
      break;
    }
  }
  return buf;
}

namespace check {

// The value is truncated before it is compared, so 3.7 counts as 3 and -0.5 as 0. When the
// truncated value is below lowest, out has already been overwritten; callers must use it only
// after an ok Status.
Status count(const char* name, double v, int lowest, int& out) {
  if (truncate_to_int32(v, out) && out >= lowest) return {};
  Status s = refusal(Errc::bad_count, name, v);
  s.count[0] = lowest;
  return s;
}

// Truncation applies here too: 1.9 is taken as 1, while 2 and NaN are refused.
Status flag(const char* name, double v, int& out) {
  if (truncate_to_int32(v, out) && (out == 0 || out == 1)) return {};
  return refusal(Errc::bad_flag, name, v);
}

// Checks the three values in argument order and reports the first that fails. The results gather
// in locals, so out changes only when everything has passed.
Status node_counts(double n_interior, double with_zero, double with_one, int limit,
                   NodeCounts& out) {
  int n = 0, z = 0, o = 0;
  Status s = count("n_interior", n_interior, 0, n);
  if (s.ok()) s = flag("with_zero", with_zero, z);
  if (s.ok()) s = flag("with_one", with_one, o);
  if (!s.ok()) return s;
  // Summed in 64 bits, since n may be 2147483647 and two end nodes would overflow an int.
  const long long sum = static_cast<long long>(o) + z + n;
  if (sum > limit) {
    s = refusal(Errc::too_many_nodes, "n_interior", 0);
    // The order is the one in which message() prints them: limit, interior, zero end, one end,
    // sum.
    const long long quoted[5] = {limit, n, z, o, sum};
    for (int k = 0; k < 5; ++k) s.count[k] = quoted[k];
    return s;
  }
  out = {n, ends(z != 0, o != 0), static_cast<int>(sum)};
  return s;
}

// The counterpart of node_counts for a count that is already an int and ends already given as
// Ends. It checks against no_limit and writes n_total only on success, when the sum fits the int.
Status node_total(int n_interior, Ends e, int& n_total) {
  int n = 0;
  Status s = count("n_interior", n_interior, 0, n);
  if (!s.ok()) return s;
  const long long sum = static_cast<long long>(n) + left_nodes(e) + right_nodes(e);
  if (sum > no_limit) {
    s = refusal(Errc::too_many_nodes, "n_interior", 0);
    const long long quoted[5] = {no_limit, n, left_nodes(e), right_nodes(e), sum};
    for (int k = 0; k < 5; ++k) s.count[k] = quoted[k];
    return s;
  }
  n_total = static_cast<int>(sum);
  return s;
}

// Here out keeps the count even when it exceeds limit, and the refusal quotes it from there.
Status total(const char* name, double v, int limit, int& out) {
  Status s = count(name, v, 0, out);
  if (!s.ok() || out <= limit) return s;
  s = refusal(Errc::too_many_nodes, name, v, 1);
  s.count[0] = limit;
  s.count[1] = out;
  return s;
}

// The comparison sees the truncated value, so 3.9 selects kind 3 and 0.9 is refused as 0.
Status weight_kind(const char* name, double v, int& out) {
  if (truncate_to_int32(v, out) && out >= 1 && out <= 3) return {};
  return refusal(Errc::bad_weight_kind, name, v);
}

// The index stays counted from 1 in out, so a caller must subtract 1 before using it as an array
// offset. With n_total = 0 no index passes.
Status node_index(const char* name, double v, int n_total, int& out) {
  if (truncate_to_int32(v, out) && out >= 1 && out <= n_total) return {};
  Status s = refusal(Errc::bad_node_index, name, v);
  s.count[0] = n_total;
  return s;
}

// limit must not be negative: the conversion to size_t would turn it into a huge bound that lets
// every length through.
Status capacity(const char* name, std::size_t n, int limit) {
  if (n <= static_cast<std::size_t>(limit)) return {};
  Status s = refusal(Errc::too_many_nodes, name, 0, 2);
  s.count[0] = limit;
  s.count[1] = static_cast<long long>(n);
  return s;
}

// Each test is a negated conjunction, so NaN, both infinities and -1 itself are refused. When both
// exponents are bad, alpha is the one reported.
Status exponents(const Exponents& e) {
  if (!(std::isfinite(e.alpha) && e.alpha > -1))
    return refusal(Errc::bad_exponent, "alpha", e.alpha);
  if (!(std::isfinite(e.beta) && e.beta > -1)) return refusal(Errc::bad_exponent, "beta", e.beta);
  return {};
}

// Compares each value with all earlier ones, which needs no storage and keeps the original
// positions for the message but takes time quadratic in the length. For {0.2, 0.5, 0.2} it stops
// at position 2 with other_position 0. Equality is exact, so 0.0 and -0.0 count as a repeat while
// neighbouring doubles do not.
Status distinct_nodes(const char* name, std::span<const double> x) {
  for (std::size_t j = 0; j < x.size(); ++j) {
    // This must precede the search for repeats: a NaN equals nothing, itself included, and would
    // pass that search.
    if (!std::isfinite(x[j])) {
      Status s = refusal(Errc::bad_nodes, name, x[j], 0);
      s.position = static_cast<std::ptrdiff_t>(j);
      return s;
    }
    for (std::size_t k = 0; k < j; ++k)
      if (x[k] == x[j]) {
        Status s = refusal(Errc::bad_nodes, name, x[j], 1);
        s.other_position = static_cast<std::ptrdiff_t>(k);
        s.position = static_cast<std::ptrdiff_t>(j);
        return s;
      }
  }
  return {};
}

Status in_unit_interval(const char* name, std::span<const double> x) {
  return in_interval(name, x, Interval{0.0, 1.0});
}

// Both ends belong to the interval, and an empty span passes. The negated test also catches NaN,
// for which each comparison is false. The interval's ends go into alpha and beta, where message()
// looks for them under form 2.
Status in_interval(const char* name, std::span<const double> x, const Interval& iv) {
  for (std::size_t j = 0; j < x.size(); ++j)
    if (!(x[j] >= iv.a && x[j] <= iv.b)) {
      Status s = refusal(Errc::bad_nodes, name, x[j], 2);
      s.position = static_cast<std::ptrdiff_t>(j);
      s.alpha = iv.a;
      s.beta = iv.b;
      return s;
    }
  return {};
}

Status interval(const char* name, const Interval& iv) {
  // The last condition is not implied by the others: a = -1e308 and b = 1e308 are finite and
  // ordered, yet b - a overflows to infinity.
  if (std::isfinite(iv.a) && std::isfinite(iv.b) && iv.a < iv.b && std::isfinite(iv.b - iv.a))
    return {};
  Status s = refusal(Errc::bad_interval, name, iv.a, 1);
  s.second = iv.b;
  return s;
}

// Once the length is 2, out receives the values before they are checked, so it may hold a refused
// interval. With any other length it is untouched.
Status interval(const char* name, std::span<const double> v, Interval& out) {
  if (v.size() != 2) {
    Status s = refusal(Errc::bad_interval, name, 0, 0);
    s.count[0] = static_cast<long long>(v.size());
    return s;
  }
  out = {v[0], v[1]};
  return interval(name, out);
}

// Unlike count, this refuses fractions: 2.5 truncates to 2, and 2 is not equal to 2.5.
Status order(const char* name, double v, int& out) {
  if (truncate_to_int32(v, out) && out >= 0 && static_cast<double>(out) == v) return {};
  return refusal(Errc::bad_order, name, v);
}

namespace {

// Only text is folded to lower case, so name must already be in lower case. The folding covers A
// to Z alone and does not depend on the locale: Radau-Left matches radau-left, but radau_left does
// not.
bool same_name(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
    if (c != name[k]) return false;
  }
  return true;
}

}  // namespace

// The whole name must match, so plain radau is refused here although mesh_kind accepts it. A
// refusal carries the user's text in place of a number and leaves out alone.
Status rule_kind(const char* name, std::string_view text, RuleKind& out) {
  constexpr std::pair<std::string_view, RuleKind> names[] = {{"gauss", RuleKind::gauss},
                                                             {"radau-left", RuleKind::radau_left},
                                                             {"radau-right", RuleKind::radau_right},
                                                             {"lobatto", RuleKind::lobatto}};
  for (const auto& [n, k] : names)
    if (same_name(text, n)) {
      out = k;
      return {};
    }
  Status s = refusal(Errc::bad_kind, name, 0);
  s.text = text;
  return s;
}

Status mesh_kind(const char* name, std::string_view text, MeshKind& out) {
  if (same_name(text, "lobatto")) {
    out = MeshKind::lobatto;
    return {};
  }
  if (same_name(text, "radau")) {
    out = MeshKind::radau;
    return {};
  }
  // Form 1 makes message() list the two mesh names instead of the four rule names.
  Status s = refusal(Errc::bad_kind, name, 0, 1);
  s.text = text;
  return s;
}

// Needs at least two breaks, all finite and strictly increasing, so a repeated break is refused.
// The scan stops at the first offender.
Status breaks(const char* name, std::span<const double> b) {
  if (b.size() < 2) {
    Status s = refusal(Errc::bad_breaks, name, 0, 0);
    s.count[0] = static_cast<long long>(b.size());
    return s;
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    Status s;
    if (!std::isfinite(b[j])) {
      s = refusal(Errc::bad_breaks, name, b[j], 1);
    } else if (j > 0 && !(b[j] > b[j - 1])) {
      s = refusal(Errc::bad_breaks, name, b[j], 2);
      s.second = b[j - 1];
    } else if (j > 0) {
      // Here both breaks are finite and in order, so interval() can fail only when their
      // difference overflows, as for -1e308 and 1e308. That refusal is returned as it is, with
      // code bad_interval and both ends but no position.
      s = interval(name, Interval{b[j - 1], b[j]});
      if (!s.ok()) return s;
    }
    if (!s.ok()) {
      s.position = static_cast<std::ptrdiff_t>(j);
      return s;
    }
  }
  return {};
}

// Accepts either one count for the whole mesh or one per element. Nothing is handed back: a caller
// that gets ok still has to convert the values itself, with the same truncation as count.
Status element_counts(const char* name, std::span<const double> counts, std::size_t elements,
                      int limit) {
  if (counts.size() != 1 && counts.size() != elements) {
    Status s = refusal(Errc::bad_count, name, 0, 1);
    s.count[0] = static_cast<long long>(elements);
    s.count[1] = static_cast<long long>(counts.size());
    return s;
  }
  for (std::size_t k = 0; k < counts.size(); ++k) {
    int m = 0;
    Status s = count(name, counts[k], 0, m);
    // Two places are kept for the ends of an element, so with a limit of 100 a count of 98 passes
    // and 99 is refused as more than 98. The sum is 64-bit because m may be the largest int.
    if (s.ok() && static_cast<long long>(m) + 2 > limit) {
      s = refusal(Errc::too_many_nodes, name, 0, 1);
      s.count[0] = limit - 2;
      s.count[1] = m;
    }
    if (!s.ok()) {
      // A single count gets no position, so its message speaks of the argument as one value.
      if (counts.size() > 1) s.position = static_cast<std::ptrdiff_t>(k);
      return s;
    }
  }
  return {};
}

// Checks that x is finite and strictly increasing and that element gives each node its element
// number from 0, without gaps. {0, 0, 0, 1, 1, 2} passes; {0, 0, 2} fails because it skips 1.
Status mesh_nodes(const char* name, std::span<const double> x,
                  std::span<const std::int64_t> element) {
  // The lengths come first because the loops below index both arrays by the same i.
  if (x.size() != element.size()) return refusal(Errc::bad_mesh, name, 0, 0);
  // At least two nodes must exist before element[1] is read below.
  if (x.size() < 2) return refusal(Errc::bad_mesh, name, 0, 1);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!std::isfinite(x[i]) || (i > 0 && !(x[i] > x[i - 1])))
      return refusal(Errc::bad_mesh, name, 0, 1);
  // The first element must hold the first two nodes. Later elements may hold a single entry.
  if (element[0] != 0 || element[1] != 0) return refusal(Errc::bad_mesh, name, 0, 2);
  for (std::size_t i = 1; i < element.size(); ++i)
    if (element[i] != element[i - 1] && element[i] != element[i - 1] + 1)
      return refusal(Errc::bad_mesh, name, 0, 2);
  return {};
}

// Both ends of the mesh are accepted and NaN is refused. Only the first point outside is reported,
// with lo and hi passed to the message through alpha and beta.
Status points_in_mesh(const char* name, std::span<const double> points, double lo, double hi) {
  for (std::size_t k = 0; k < points.size(); ++k)
    if (!(points[k] >= lo && points[k] <= hi)) {
      Status s = refusal(Errc::bad_points, name, points[k]);
      s.position = static_cast<std::ptrdiff_t>(k);
      s.alpha = lo;
      s.beta = hi;
      return s;
    }
  return {};
}

// Matches as rule_kind does, without regard to case and over the full length, and writes out only
// on a match.
Status geometry(const char* name, std::string_view text, Geometry& out) {
  constexpr std::pair<std::string_view, Geometry> names[] = {
      {"slab", Geometry::slab}, {"cylinder", Geometry::cylinder}, {"sphere", Geometry::sphere}};
  for (const auto& [n, g] : names)
    if (same_name(text, n)) {
      out = g;
      return {};
    }
  Status s = refusal(Errc::bad_geometry, name, 0);
  s.text = text;
  return s;
}

}  // namespace check

}  // namespace velm
