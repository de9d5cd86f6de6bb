// The solvers' common part: refusals, option checks, faults, the Legendre
// maps and the verbose printer (see common.hpp).
#include "common.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace velm::detail {

namespace {

// Turns failed checks into Status values that carry both an error code and the exact Form, and
// holds the small helpers the solvers share. A check such as positive() starts from an ok Status
// and, on bad input, replaces it with one from refuse(), which takes the code from the switch here
// and attaches compose; the check then fills in the figures the message quotes. LegendreMaps is
// the one part that keeps state between calls.
Errc code_of(Form f) {
  switch (f) {
    case Form::no_function:
    case Form::guess_component:
    case Form::guess_residual:
    case Form::singular_term:
    case Form::not_finite_at:
    case Form::not_finite_at_start:
      return Errc::bad_function;
    case Form::not_positive:
    case Form::negative:
      // The continuation's option check reuses not_positive for its steps and overwrites this code
      // with bad_option.
      return Errc::bad_tolerance;
    case Form::below_points:
    case Form::below_first_mesh:
    case Form::above_largest_step:
    case Form::not_integer:
    case Form::not_multipoint:
      return Errc::bad_option;
    case Form::no_parameter:
    case Form::matrix_shape:
    case Form::value_count:
    case Form::too_few_rows:
    case Form::too_few_points:
    case Form::too_few_components:
      return Errc::bad_shape;
    case Form::not_finite:
    case Form::not_increasing:
    case Form::outside:
    case Form::point_thrice:
    case Form::no_regions:
      return Errc::bad_nodes;
    case Form::too_few_values:
    case Form::break_not_finite:
    case Form::not_rising:
    case Form::below_zero:
      return Errc::bad_breaks;
    case Form::too_short:
    case Form::region_at_end:
      return Errc::bad_interval;
    case Form::solution_part:
      return Errc::bad_mesh;
    case Form::geometry_number:
      return Errc::bad_geometry;
    case Form::no_memory:
      return Errc::out_of_memory;
  }
  // With no default above, a compiler can warn of a new Form left out of the switch; only a value
  // that is no enumerator gets here.
  return Errc::bad_function;
}

}  // namespace

Status refuse(Form form, const char* argument) noexcept {
  Status s;
  s.code = code_of(form);
  s.argument = argument;
  s.form = static_cast<int>(form);
  s.compose = compose;
  return s;
}

// NaN and infinities are spelled out because printf's own spelling varies by platform;
// 0.00012345678 gives 0.000123457.
const char* six_digits(double v, char (&buf)[32]) noexcept {
  if (std::isnan(v))
    std::snprintf(buf, sizeof buf, "NaN");
  else if (std::isinf(v))
    std::snprintf(buf, sizeof buf, v > 0 ? "Inf" : "-Inf");
  else
    std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::size_t first_non_finite(std::span<const double> v) noexcept {
  std::size_t i = 0;
  while (i < v.size() && std::isfinite(v[i])) ++i;
  return i;
}

const double* LegendreMaps::get(const UnitElement& u, Status& s) {
  std::vector<std::vector<double>>& by_nodes = by_rule_[static_cast<std::size_t>(u.rule)];
  const std::size_t p = static_cast<std::size_t>(u.p);
  // Growing the outer vector moves the inner ones, and a moved vector keeps its heap buffer, so
  // pointers handed out earlier stay valid.
  if (p >= by_nodes.size()) by_nodes.resize(p + 1);
  // An empty slot means not made yet. A failed attempt leaves it empty, so the next call tries
  // again; on a hit s is not touched.
  if (by_nodes[p].empty()) {
    std::vector<double> map;
    s = legendre_coefficients(u.s, map);
    if (!s.ok()) return nullptr;
    by_nodes[p] = std::move(map);
  }
  return by_nodes[p].data();
}

Status positive(const char* name, double v, std::ptrdiff_t at) noexcept {
  Status s;
  // The isfinite test is what stops +Inf, which would pass v > 0.
  if (!(std::isfinite(v) && v > 0)) {
    s = refuse(Form::not_positive, name);
    s.value = v;
    s.position = at;
  }
  return s;
}

Status not_negative(const char* name, double v) noexcept {
  Status s;
  if (!(std::isfinite(v) && v >= 0)) {
    s = refuse(Form::negative, name);
    s.value = v;
  }
  return s;
}

Status integer(const char* name, double v, long long lo, long long hi) noexcept {
  Status s;
  if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
    s = refuse(Form::not_integer, name);
    s.expected = lo;
    s.limit = hi;
    s.value = v;
  }
  return s;
}

Status tolerances(double rtol, std::span<const double> atol, std::size_t n) noexcept {
  Status s = positive("rtol", rtol);
  if (!s.ok()) return s;
  if (!(atol.empty() || atol.size() == 1 || atol.size() == n)) {
    s = refuse(Form::value_count, "atol");
    s.expected = static_cast<long long>(n);
    s.got = static_cast<long long>(atol.size());
    return s;
  }
  // A lone atol value reports position -1, since it is no entry of a list; the first bad value
  // ends the loop.
  for (std::size_t i = 0; i < atol.size(); ++i)
    if (s = positive("atol", atol[i], atol.size() > 1 ? static_cast<std::ptrdiff_t>(i) : -1);
        !s.ok())
      return s;
  return s;
}

bool aborted(Callback c, Fault& f, const char* name) noexcept {
  if (c == Callback::ok) return false;
  // Any end other than ok or interrupted counts as the callback's failure.
  f.outcome = c == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
  f.function = name;
  return true;
}

void say(const std::function<void(const char*)>& print, const char* f, ...) {
  char line[400];
  va_list args;
  va_start(args, f);
  // Longer text is cut to 399 characters and the terminator.
  std::vsnprintf(line, sizeof line, f, args);
  va_end(args);
  if (print)
    print(line);
  else
    std::printf("%s\n", line);
}

}  // namespace velm::detail
