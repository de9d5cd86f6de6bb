// The value checks every host shares, and the text of every refusal they
// make. A check fills a Status with what the message needs; message() writes
// it with the positions counted from the base the host uses. A refusal of
// another layer (a solver's) carries its own writer, which message() calls.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <velm/check.hpp>
#include <velm/types.hpp>

#include "storage.hpp"

namespace velm {

namespace {

// Truncation toward zero of a value whose truncation fits 32 bits.
bool truncate_to_int32(double v, int& out) {
  // Both bounds are exact doubles and both are excluded, so 2147483647.9 still gives 2147483647
  // and -2147483648.9 gives -2147483648. The test must come before the cast, which is undefined
  // for a value out of range; on refusal out keeps its old value.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;  // NaN fails too
  out = static_cast<int>(v);
  return true;
}

// The form selects among the wordings message() has for one code, so a form given here must have
// its branch there. The caller fills the other fields that branch reads.
Status refusal(Errc code, const char* argument, double value, int form = 0) {
  Status s;
  s.code = code;
  s.argument = argument;
  s.value = value;
  s.form = form;
  return s;
}

// A text longer than the buffer is cut and still ends in a zero when size is at least 1. Variadic
// arguments are not converted to suit the format, so %lld, %zu and %s must match the exact type
// passed.
void format(char* buf, std::size_t size, const char* f, ...) {
  va_list args;
  va_start(args, f);
  std::vsnprintf(buf, size, f, args);
  va_end(args);
}

}  // namespace

// The result may be a literal instead of buf, so use the returned pointer, and give each number of
// one message its own buffer. 0.1 is settled at 15 digits; 0.1 + 0.2 fails to read back at 15 and
// 16 and ends as 0.30000000000000004.
const char* shown(double v, char (&buf)[32]) noexcept {
  // NaN equals nothing, itself included, so the read-back test below could not succeed for it.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  // The shortest form that reads back as the same double.
  for (int digits = 15; digits < 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) return buf;
  }
  // Seventeen significant digits identify a double uniquely, so this form needs no read-back.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Leaving out a default lets a compiler's switch warning point at an Errc added without a name
// here.
const char* mnemonic(Errc code) noexcept {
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
    case Errc::bad_shape:
      return "badShape";
    case Errc::bad_tolerance:
      return "badTolerance";
    case Errc::bad_function:
      return "badFunction";
    case Errc::bad_option:
      return "badOption";
    case Errc::out_of_memory:
      return "outOfMemory";
  }
  // Reached by a code that no case lists, such as an integer cast to Errc.
  return "unknown";
}

// The text buffer must hold 44 characters: 40 of the name, three dots and the closing zero. A name
// of exactly 40 is kept whole; one of 41 loses its last character and gains the dots.
void Status::quote(std::string_view name) noexcept {
  const std::size_t room = 40;
  std::size_t k = 0;
  for (; k < name.size() && k < room; ++k) {
    const char c = name[k];
    // The test goes byte by byte, so a letter that takes two bytes in UTF-8 becomes two question
    // marks.
    text[k] = c >= ' ' && c <= '~' ? c : '?';  // no control characters in a message
  }
  if (k < name.size())
    for (int d = 0; d < 3; ++d) text[k++] = '.';
  text[k] = '\0';
}

namespace {

// The zero search's refusal: which search, and why it failed.
void no_convergence_text(const Status& s, long long at, char* buf, std::size_t size) {
  // One buffer for each number, since the arguments of a single format call are all alive at once.
  char v[32], a[32], b[32];
  // Exponents inside the domain fail velm1's search when they are large.
  const bool large = std::isfinite(s.alpha) && std::isfinite(s.beta) && s.alpha > -1 &&
                     s.beta > -1 && (s.alpha > 20 || s.beta > 20);
  const char* why =
      large ? "velm1's search is reliable for exponents of moderate size only; "
              "velm_matrices finds these zeros for exponents up to 500"
            : "zeros are found reliably only for finite alpha, beta > -1, not both close to -1";
  // Form 0 is a search that ran out of steps, form 2 one that found no set of zeros, and the rest
  // a set that fails the test of order and range. In that last case, at is the number of the
  // offending zero, already shifted by the base.
  if (s.form == 0)
    format(buf, size,
           "the Newton search for %lld of %lld zeros did not settle within %lld steps "
           "for alpha = %s, beta = %s; %s",
           s.got, s.expected, s.limit, shown(s.alpha, a), shown(s.beta, b), why);
  else if (s.form == 2)
    format(buf, size,
           "no set of %lld zeros was found for alpha = %s, beta = %s; the search is tested "
           "for exponents from -0.9999 to 500",
           s.expected, shown(s.alpha, a), shown(s.beta, b));
  else
    format(buf, size,
           "the zeros found for alpha = %s, beta = %s are not %lld increasing values inside "
           "(0, 1): zero %lld is %s; %s",
           shown(s.alpha, a), shown(s.beta, b), s.expected, at, shown(s.value, v), why);
}

// A kind or geometry refused: a name, a number, or a mesh that cannot carry it.
void kind_text(const Status& s, char* buf, std::size_t size) {
  const char* name = s.argument;
  // These forms come from enumerator(), where text holds the name of the enum type and got the
  // refused number; in the refusals by name below, text holds what the user wrote.
  if ((s.code == Errc::bad_kind && s.form == 2) || (s.code == Errc::bad_geometry && s.form == 3)) {
    format(buf, size, "%s must be a %s from 0 to %lld, got %lld", name, s.text, s.limit, s.got);
    return;
  }
  // MeshTable::make sets this form itself when a body is asked for on a mesh that is not lobatto.
  if (s.code == Errc::bad_geometry && s.form == 1) {
    format(buf, size, "%s needs a lobatto mesh, got a radau one", name);
    return;
  }
  // These lists repeat the name tables of rule_kind, mesh_kind and geometry, and the form says
  // which table was searched. A name added to a table must be added here too.
  const char* allowed = s.code == Errc::bad_geometry
                            ? (s.form == 2 ? "'none', 'slab', 'cylinder' or 'sphere'"
                                           : "'slab', 'cylinder' or 'sphere'")
                        : s.form == 1 ? "'lobatto' or 'radau'"
                                      : "'gauss', 'radau-left', 'radau-right' or 'lobatto'";
  format(buf, size, "%s must be %s, got '%s'", name, allowed, s.text);
}

}  // namespace

const char* message(const Status& s, int base, char* buf, std::size_t size) noexcept {
  // A status with its own writer goes to it before its code is looked at, so the wordings below do
  // not apply to it.
  if (s.compose != nullptr) return s.compose(s, base, buf, size);
  char v[32], a[32], b[32], where[48] = "";
  const char* name = s.argument;
  // Positions are stored from 0: index 2 prints as 3 when the base is 1. A negative position means
  // there is none, and where then stays empty.
  const long long at = s.position + base, other = s.other_position + base;
  if (s.position >= 0) std::snprintf(where, sizeof where, " at position %lld", at);
  // The refusals of one value against what is allowed.
  const char* allowed = s.code == Errc::bad_flag       ? "0 or 1"
                        : s.code == Errc::bad_exponent ? "finite and greater than -1"
                        : s.code == Errc::bad_order    ? "an integer from 0 to 2147483647"
                        : s.code == Errc::bad_weight_kind
                            ? "1 (first derivative), 2 (second derivative) or 3 (quadrature)"
                            : nullptr;
  // The codes with an entry above are finished here, which is why the switch below lists them with
  // a bare break.
  if (allowed != nullptr) {
    format(buf, size, "%s must be %s, got %s", name, allowed, shown(s.value, v));
    return buf;
  }
  switch (s.code) {
    case Errc::ok:
      format(buf, size, "no error");
      break;
    case Errc::bad_count:
      // Form 1 is a list of the wrong length. Otherwise a position marks one value of a list, and
      // its absence a lone value; form 2 says integers instead of counts, as in "n_interior must
      // hold integers from 0 to 2147483647, got 2.5 at position 3".
      if (s.form == 1)
        format(buf, size, "%s must hold one count, or one per element (%lld), got %lld values",
               name, s.expected, s.got);
      else if (s.position >= 0)
        format(buf, size, "%s must hold %s from %lld to 2147483647, got %s%s", name,
               s.form == 2 ? "integers" : "counts", s.limit, shown(s.value, v), where);
      else
        format(buf, size, "%s must be %s from %lld to 2147483647, got %s", name,
               s.form == 2 ? "an integer" : "a count", s.limit, shown(s.value, v));
      break;
    case Errc::too_many_nodes:
      // Form 0 spells out the sum from terms, form 1 gives one count too large, and form 2 a list
      // with too many elements.
      if (s.form == 0)
        format(buf, size,
               "n_interior + with_zero + with_one must be at most %lld, got %lld + %lld + %lld = "
               "%lld",
               s.limit, s.terms[0], s.terms[1], s.terms[2], s.got);
      else if (s.form == 1)
        format(buf, size, "%s must be at most %lld, got %lld%s", name, s.limit, s.got, where);
      else
        format(buf, size, "%s must have at most %lld elements, got %lld", name, s.limit, s.got);
      break;
    case Errc::bad_node_index:
      // Node numbers run from 1 here whatever the base, matching the range that node_index
      // accepts, so no shift is added.
      format(buf, size, "%s must be a node number from 1 to %lld, got %s", name, s.limit,
             shown(s.value, v));
      break;
    case Errc::bad_nodes:
      // Form 0 is a value that is not finite, form 1 a repeated node with both positions, and the
      // rest a node outside an interval whose ends travel in alpha and beta.
      if (s.form == 0)
        format(buf, size, "%s must be finite, got %s%s", name, shown(s.value, v), where);
      else if (s.form == 1)
        format(buf, size, "%s must be distinct, got %s at positions %lld and %lld", name,
               shown(s.value, v), other, at);
      else
        format(buf, size, "%s must lie in [%s, %s], got %s%s", name, shown(s.alpha, a),
               shown(s.beta, b), shown(s.value, v), where);
      break;
    case Errc::no_convergence:
      no_convergence_text(s, at, buf, size);
      break;
    case Errc::bad_storage:
      // For a matrix, limit and expected are the rows and columns wanted, while got and terms[0]
      // are those found.
      if (s.form == 1)
        format(buf, size, "%s must be %lldx%lld, got %lldx%lld", name, s.limit, s.expected, s.got,
               s.terms[0]);
      else
        format(buf, size, "%s needs room for %lld values, got %lld", name, s.expected, s.got);
      break;
    case Errc::bad_interval:
      // Form 0 is a wrong number of values. Form 2 is an interval so short that two placed nodes
      // coincide, their common value being in alpha; the ends are in value and second, as in the
      // general case.
      if (s.form == 0)
        format(buf, size, "%s must be two values [a, b], got %lld values", name, s.got);
      else if (s.form == 2)
        format(buf, size,
               "%s must be long enough for %lld distinct nodes, got [%s, %s], where nodes %lld "
               "and %lld are both %s",
               name, s.expected, shown(s.value, a), shown(s.second, b), other, at,
               shown(s.alpha, v));
      else
        format(buf, size,
               "%s must be [a, b] with a < b, both finite and b - a finite, got [%s, %s]", name,
               shown(s.value, a), shown(s.second, b));
      break;
    case Errc::bad_breaks:
      // Forms 0 to 2 come from check::breaks, form 3 from MeshTable::make for a body, and the last
      // from element_nodes. That one keeps the element's index in terms[0], counted from 0, so the
      // base is added here as it is for positions.
      if (s.form == 0)
        format(buf, size, "%s must hold at least two values, got %lld", name, s.got);
      else if (s.form == 1)
        format(buf, size, "%s must be finite, got %s%s", name, shown(s.value, v), where);
      else if (s.form == 2)
        format(buf, size, "%s must increase, got %s%s after %s", name, shown(s.value, v), where,
               shown(s.second, a));
      else if (s.form == 3)
        format(buf, size, "%s must start at 0, the centre of the body, got %s", name,
               shown(s.value, v));
      else
        format(buf, size,
               "%s must leave each element room for distinct nodes, got element %lld = [%s, %s] "
               "of %lld nodes, where nodes %lld and %lld are both %s",
               name, s.terms[0] + base, shown(s.value, a), shown(s.second, b), s.expected, other,
               at, shown(s.alpha, v));
      break;
    case Errc::bad_mesh:
      // Form 3 is an empty mesh, form 0 arrays that differ from the mesh rebuilt from breaks and
      // counts, and form 1 a transfer between meshes with different ends.
      if (s.form == 3) {
        format(buf, size,
               "%s has no elements: an empty mesh holds no solution (a solve that stopped before "
               "its first mesh leaves one)",
               name);
        break;
      }
      format(buf, size, "%s is not a mesh that velm made: %s", name,
             s.form == 0 ? "its nodes x and elements are not those of its breaks and counts"
                         : "it spans another interval than the mesh the values come from");
      break;
    case Errc::bad_points:
      format(buf, size, "%s must lie in the mesh [%s, %s], got %s%s", name, shown(s.alpha, a),
             shown(s.beta, b), shown(s.value, v), where);
      break;
    case Errc::out_of_memory:
      // Here the argument is a phrase for what was being built, such as "the mesh", and not a
      // parameter's name.
      format(buf, size, "not enough memory for %s", name);
      break;
    case Errc::bad_shape:
    case Errc::bad_tolerance:
    case Errc::bad_function:
    case Errc::bad_option:
      // The solvers' refusals, which carry their writer: a status made by
      // hand without one names its argument alone.
      format(buf, size, "%s is refused (%s)", name, mnemonic(s.code));
      break;
    case Errc::bad_flag:
    case Errc::bad_exponent:
    case Errc::bad_order:
    case Errc::bad_weight_kind:
      break;  // above
    case Errc::bad_kind:
    case Errc::bad_geometry:
      kind_text(s, buf, size);
      break;
  }
  return buf;
}

const char* outcome_name(Outcome o) noexcept {
  switch (o) {
    case Outcome::converged:
      return "converged";
    case Outcome::node_limit:
      return "node_limit";
    case Outcome::no_convergence:
      return "no_convergence";
    case Outcome::tolerance_missed:
      return "tolerance_missed";
    case Outcome::singular:
      return "singular";
    case Outcome::callback_failed:
      return "callback_failed";
    case Outcome::interrupted:
      return "interrupted";
    case Outcome::bc_missed:
      return "bc_missed";
  }
  // Reached by a value that no case lists, such as an integer cast to Outcome.
  return "unknown";
}

// No base is needed: a report gives node totals and a place on the axis, not indices into an
// array. The buffer is written by each listed outcome.
const char* message(const Report& r, char* buf, std::size_t size) noexcept {
  char e[32], x[32];
  switch (r.outcome) {
    case Outcome::converged:
      // The error is printed as a multiple of the tolerance, so 0.5 means half of what was
      // allowed; tolerance_missed below reads the same field.
      format(buf, size, "converged: error estimate %s of the tolerance on %zu nodes",
             shown(r.error, e), r.nodes);
      break;
    case Outcome::node_limit:
      format(buf, size, "stopped: the mesh needs more than the %zu nodes allowed", r.nodes);
      break;
    case Outcome::no_convergence:
      format(buf, size, "stopped: Newton's method did not converge after %d iterations",
             r.iterations);
      break;
    case Outcome::tolerance_missed:
      format(buf, size, "stopped: error estimate %s of the tolerance on %zu nodes",
             shown(r.error, e), r.nodes);
      break;
    case Outcome::singular:
      format(buf, size, "stopped: the Jacobian is singular near %s", shown(r.at, x));
      break;
    case Outcome::callback_failed:
      format(buf, size,
             "stopped: a user function failed or returned values that are not finite at %s",
             shown(r.at, x));
      break;
    case Outcome::interrupted:
      format(buf, size, "stopped: interrupted");
      break;
    case Outcome::bc_missed:
      format(buf, size, "stopped: the boundary residuals are above their tolerance");
      break;
  }
  return buf;
}

namespace check {

// A fraction is dropped, not refused: 3.7 counts as 3, and -0.5 as 0, which passes when lowest is
// 0. When the value fits 32 bits but is below lowest, out has already been overwritten, so read it
// only after an ok status.
Status count(const char* name, double v, int lowest, int& out) noexcept {
  if (truncate_to_int32(v, out) && out >= lowest) return {};
  Status s = refusal(Errc::bad_count, name, v);
  s.limit = lowest;
  return s;
}

// The range is tested by count(), then a fraction is refused with the wording for integers. For
// 2.5, count() accepts and stores 2, yet the result is a refusal. NaN fails the comparison too and
// gets form 2, while an infinity equals its own truncation and keeps count()'s refusal.
Status whole_count(const char* name, double v, int lowest, int& out) noexcept {
  Status s = count(name, v, lowest, out);
  if (std::trunc(v) == v) return s;  // in range or not, no fraction
  s = refusal(Errc::bad_count, name, v, 2);
  s.limit = lowest;
  return s;
}

// The value is truncated first, so 0.5 and -0.9 read as 0 and 1.9 as 1; 2 is refused.
Status flag(const char* name, double v, int& out) noexcept {
  if (truncate_to_int32(v, out) && (out == 0 || out == 1)) return {};
  return refusal(Errc::bad_flag, name, v);
}

// The first argument that fails is the one reported, and out is written only when the three values
// and their sum pass.
Status node_counts(double n_interior, double with_zero, double with_one, int limit,
                   NodeCounts& out) noexcept {
  int n = 0, z = 0, o = 0;
  Status s = count("n_interior", n_interior, 0, n);
  if (s.ok()) s = flag("with_zero", with_zero, z);
  if (s.ok()) s = flag("with_one", with_one, o);
  if (!s.ok()) return s;
  // Summed in 64 bits, because n may be 2147483647 and adding the two ends would overflow an int.
  const long long sum = static_cast<long long>(o) + z + n;
  if (sum > limit) {
    // The value is left at 0 because form 0 prints the terms and their sum instead.
    s = refusal(Errc::too_many_nodes, "n_interior", 0);
    s.limit = limit;
    s.terms[0] = n;
    s.terms[1] = z;
    s.terms[2] = o;
    s.got = sum;
    return s;
  }
  out = {n, ends(z != 0, o != 0), static_cast<int>(sum)};
  return s;
}

// Does for a rule whose ends are fixed by its kind what node_counts does for two flags; n_total is
// written only on success.
Status node_total(int n_interior, Ends e, int& n_total) noexcept {
  int n = 0;
  Status s = count("n_interior", n_interior, 0, n);
  if (!s.ok()) return s;
  // The free nodes as the caller gave them: the ends are the rule's own.
  const long long most = static_cast<long long>(no_limit) - end_nodes(e);
  // The end nodes were taken off the limit beforehand, so the comparison cannot overflow and the
  // addition below stays within no_limit.
  if (n > most) {
    s = refusal(Errc::too_many_nodes, "n_interior", n, 1);
    s.limit = most;
    s.got = n;
    return s;
  }
  n_total = n + end_nodes(e);
  return s;
}

// Two different refusals: a value that is no count at all keeps count()'s own, and a valid count
// above the limit gets too_many_nodes. In the second case out already holds the count.
Status total(const char* name, double v, int limit, int& out) noexcept {
  Status s = count(name, v, 0, out);
  if (!s.ok() || out <= limit) return s;
  s = refusal(Errc::too_many_nodes, name, v, 1);
  s.limit = limit;
  s.got = out;
  return s;
}

// Truncated before the range test, so 3.9 is taken as 3 and 0.5 becomes 0 and is refused.
Status weight_kind(const char* name, double v, int& out) noexcept {
  if (truncate_to_int32(v, out) && out >= 1 && out <= 3) return {};
  return refusal(Errc::bad_weight_kind, name, v);
}

// Numbers start at 1, so with n_total 0 no value passes. The caller must subtract 1 before
// indexing an array with out.
Status node_index(const char* name, double v, int n_total, int& out) noexcept {
  if (truncate_to_int32(v, out) && out >= 1 && out <= n_total) return {};
  Status s = refusal(Errc::bad_node_index, name, v);
  s.limit = n_total;
  return s;
}

Status capacity(const char* name, std::size_t n, int limit) noexcept {
  // The limit is widened rather than n narrowed, so a huge size is not cut to a small int. This
  // needs a limit that is not negative.
  if (n <= static_cast<std::size_t>(limit)) return {};
  Status s = refusal(Errc::too_many_nodes, name, 0, 2);
  s.limit = limit;
  s.got = static_cast<long long>(n);
  return s;
}

// Extra room is accepted; shape() below, in contrast, wants the exact dimensions.
Status room(const char* name, std::size_t have, std::size_t need) noexcept {
  if (have >= need) return {};
  Status s = refusal(Errc::bad_storage, name, 0);
  s.expected = static_cast<long long>(need);
  s.got = static_cast<long long>(have);
  return s;
}

Status shape(const char* name, const MatrixView& m, std::size_t rows, std::size_t cols) noexcept {
  // A view with null data passes whatever its dimensions, so a caller can leave a matrix out.
  if (m.data == nullptr || (m.rows == rows && m.cols == cols)) return {};
  Status s = refusal(Errc::bad_storage, name, 0, 1);
  s.limit = static_cast<long long>(rows);
  s.expected = static_cast<long long>(cols);
  s.got = static_cast<long long>(m.rows);
  s.terms[0] = static_cast<long long>(m.cols);
  return s;
}

// Alpha is tested first, so when both are bad only alpha is reported. The bound is open: -1 is
// refused and -0.9999 passes.
Status exponents(const Exponents& e) noexcept {
  if (!(std::isfinite(e.alpha) && e.alpha > -1))
    return refusal(Errc::bad_exponent, "alpha", e.alpha);
  if (!(std::isfinite(e.beta) && e.beta > -1)) return refusal(Errc::bad_exponent, "beta", e.beta);
  return {};
}

// Each node is compared with those before it, so the nodes may come in any order, at a cost that
// grows with the square of their number. For 0.5, 0.2, 0.5 the refusal names indices 0 and 2.
Status distinct_nodes(const char* name, std::span<const double> x) noexcept {
  if (Status s = capacity(name, x.size(), no_limit); !s.ok()) return s;
  for (std::size_t j = 0; j < x.size(); ++j) {
    // Tested before the comparison because NaN equals nothing and would pass as distinct.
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

// Both ends belong to the interval. The condition is written as a negation so that NaN, for which
// each comparison is false, is refused.
Status in_interval(const char* name, std::span<const double> x, const Interval& iv) noexcept {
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

Status interval(const char* name, const Interval& iv) noexcept {
  // The length is tested as well as the ends: -1e308 and 1e308 are finite, but their difference
  // overflows to infinity.
  if (std::isfinite(iv.a) && std::isfinite(iv.b) && iv.a < iv.b && std::isfinite(iv.b - iv.a))
    return {};
  Status s = refusal(Errc::bad_interval, name, iv.a, 1);
  s.second = iv.b;
  return s;
}

Status interval(const char* name, std::span<const double> v, Interval& out) noexcept {
  if (v.size() != 2) {
    Status s = refusal(Errc::bad_interval, name, 0, 0);
    s.got = static_cast<long long>(v.size());
    return s;
  }
  // Stored before the test, so out holds the two values even when they are refused.
  out = {v[0], v[1]};
  return interval(name, out);
}

Status order(const char* name, double v, int& out) noexcept {
  // Comparing back with v refuses fractions: 2.5 truncates to 2, which differs. Unlike count(),
  // nothing is rounded off here.
  if (truncate_to_int32(v, out) && out >= 0 && static_cast<double>(out) == v) return {};
  return refusal(Errc::bad_order, name, v);
}

namespace {

// Only text is lowered, so name must be in lower case already or it can never match. The
// conversion covers ASCII letters alone and does not depend on the locale.
bool same_name(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c =
        text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
    if (c != name[k]) return false;
  }
  return true;
}

// The value of the name that text spells, any case; else a refusal that quotes it.
template <class T, std::size_t N>
Status named(const char* name, std::string_view text,
             const std::pair<std::string_view, T> (&names)[N], T& out, Errc code, int form) {
  for (const auto& [n, v] : names)
    if (same_name(text, n)) {
      out = v;
      return {};
    }
  Status s = refusal(code, name, 0, form);
  s.quote(text);
  return s;
}

}  // namespace

// Form 0 makes kind_text list these four names; mesh_kind below passes 1 for its own two.
Status rule_kind(const char* name, std::string_view text, RuleKind& out) noexcept {
  constexpr std::pair<std::string_view, RuleKind> names[] = {{"gauss", RuleKind::gauss},
                                                             {"radau-left", RuleKind::radau_left},
                                                             {"radau-right", RuleKind::radau_right},
                                                             {"lobatto", RuleKind::lobatto}};
  return named(name, text, names, out, Errc::bad_kind, 0);
}

Status mesh_kind(const char* name, std::string_view text, MeshKind& out) noexcept {
  constexpr std::pair<std::string_view, MeshKind> names[] = {{"lobatto", MeshKind::lobatto},
                                                             {"radau", MeshKind::radau}};
  return named(name, text, names, out, Errc::bad_kind, 1);
}

Status geometry(const char* name, std::string_view text, Geometry& out, bool none_too) noexcept {
  constexpr std::pair<std::string_view, Geometry> names[] = {
      {"slab", Geometry::slab}, {"cylinder", Geometry::cylinder}, {"sphere", Geometry::sphere}};
  // 'none' is kept out of the table because only some callers accept it. The form follows the same
  // choice, so the message offers 'none' just when it would have been taken.
  if (none_too && same_name(text, "none")) {
    out = Geometry::none;
    return {};
  }
  return named(name, text, names, out, Errc::bad_geometry, none_too ? 2 : 0);
}

// Places the nodes as the mesh does and asks that rounding keep them strictly increasing; t must
// itself increase. Between 1 and 1 + 2^-52 there is no double, so an inner node cannot stay apart
// from both ends.
Status mapped_nodes(const char* name, const Interval& iv, std::span<const double> t) noexcept {
  const double h = iv.b - iv.a;
  double previous = 0;
  for (std::size_t j = 0; j < t.size(); ++j) {
    const double x = detail::map_point(iv, h, t[j]);
    // The first node has nothing before it, so previous is not read then. Equal values are
    // refused, and the negation refuses NaN too.
    if (j > 0 && !(x > previous)) {
      Status s = refusal(Errc::bad_interval, name, iv.a, 2);
      s.second = iv.b;
      s.alpha = x;
      s.expected = static_cast<long long>(t.size());
      s.other_position = static_cast<std::ptrdiff_t>(j - 1);
      s.position = static_cast<std::ptrdiff_t>(j);
      return s;
    }
    previous = x;
  }
  return {};
}

Status element_nodes(const char* name, std::size_t element, const Interval& iv,
                     std::span<const double> t) noexcept {
  Status s = mapped_nodes(name, iv, t);
  if (s.ok()) return s;
  // The refusal of mapped_nodes is relabelled rather than rebuilt: its ends, common value and
  // positions stay, and only the element's index is added. Form 4 of bad_breaks reads these same
  // fields.
  s.code = Errc::bad_breaks;
  s.form = 4;
  s.terms[0] = static_cast<long long>(element);
  return s;
}

namespace {

// An enum value from its first enumerator to `highest`, else a refusal that
// names its type.
template <class Enum>
Status enumerator(Errc code, int form, const char* name, const char* type, Enum e, Enum highest) {
  // As unsigned, a negative value becomes a very large one, so a single comparison covers both
  // sides of the range.
  const auto value = static_cast<unsigned>(e);
  if (value <= static_cast<unsigned>(highest)) return {};
  Status s = refusal(code, name, value, form);
  s.quote(type);
  s.limit = static_cast<unsigned>(highest);
  s.got = value;
  return s;
}

}  // namespace

// The last argument must be the highest enumerator of its type, here and in the three checks
// below; one added after it would be refused until this changes.
Status rule_kind_value(const char* name, RuleKind k) noexcept {
  return enumerator(Errc::bad_kind, 2, name, "velm::RuleKind", k, RuleKind::lobatto);
}

Status mesh_kind_value(const char* name, MeshKind k) noexcept {
  return enumerator(Errc::bad_kind, 2, name, "velm::MeshKind", k, MeshKind::radau);
}

Status ends_value(const char* name, Ends e) noexcept {
  return enumerator(Errc::bad_kind, 2, name, "velm::Ends", e, Ends::both);
}

// Takes form 3 because form 2 of bad_geometry already means a name refused where 'none' was
// allowed.
Status geometry_value(const char* name, Geometry g) noexcept {
  return enumerator(Errc::bad_geometry, 3, name, "velm::Geometry", g, Geometry::sphere);
}

Status breaks(const char* name, std::span<const double> b) noexcept {
  // One element needs two ends, so a mesh has one element fewer than it has breaks.
  if (b.size() < 2) {
    Status s = refusal(Errc::bad_breaks, name, 0, 0);
    s.got = static_cast<long long>(b.size());
    return s;
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    Status s;
    if (!std::isfinite(b[j])) {
      s = refusal(Errc::bad_breaks, name, b[j], 1);
    } else if (j > 0 && !(b[j] > b[j - 1])) {
      // Equal breaks are refused as well, since they would make an element of length zero. The
      // break before is kept in second for the message.
      s = refusal(Errc::bad_breaks, name, b[j], 2);
      s.second = b[j - 1];
    } else if (j > 0) {
      // Both ends are finite and increasing by now, so what can still fail is a length that
      // overflows. That refusal keeps the code bad_interval and returns without a position, as it
      // quotes both ends itself.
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

Status element_counts(const char* name, std::span<const double> counts, std::size_t elements,
                      int limit) noexcept {
  // A single count serves each element; otherwise there must be one for each.
  if (counts.size() != 1 && counts.size() != elements) {
    Status s = refusal(Errc::bad_count, name, 0, 1);
    s.expected = static_cast<long long>(elements);
    s.got = static_cast<long long>(counts.size());
    return s;
  }
  for (std::size_t k = 0; k < counts.size(); ++k) {
    int m = 0;
    Status s = whole_count(name, counts[k], 0, m);
    // Each element is allowed for its count plus two end nodes. With a limit of 10, 8 passes and 9
    // is refused with 8 shown as the most. The sum is taken in 64 bits because m may be the
    // largest int.
    if (s.ok() && static_cast<long long>(m) + 2 > limit) {
      s = refusal(Errc::too_many_nodes, name, 0, 1);
      s.limit = limit - 2;
      s.got = m;
    }
    if (!s.ok()) {
      // A single count is reported without a position, since there is no list to point into.
      if (counts.size() > 1) s.position = static_cast<std::ptrdiff_t>(k);
      return s;
    }
  }
  return {};
}

// Points on either end of the mesh pass and NaN is refused; an empty list passes. The first point
// outside is the one reported, with the mesh's ends in alpha and beta.
Status points_in_mesh(const char* name, std::span<const double> points, double lo,
                      double hi) noexcept {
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

}  // namespace check

}  // namespace velm
