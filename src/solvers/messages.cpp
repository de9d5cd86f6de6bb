// The texts of the solvers' refusals. A solver's Status carries compose(),
// which the toolkit's message() calls; the forms the toolkit already words
// (a value not finite, a list too short, memory) are handed back to it.
#include <cstdio>

#include "common.hpp"

namespace velm::detail {

namespace {

// The toolkit's form of the same refusal, for the forms it words itself; -1
// for the solvers' own.
int toolkit_form(Form f) {
  // These numbers are the toolkit's own form values, which compose() puts into the copy it hands
  // back. Since 0 is one of them, the caller has to test for >= 0 and not for non-zero.
  switch (f) {
    case Form::not_finite:
    case Form::too_few_values:
    case Form::no_memory:
      return 0;
    case Form::break_not_finite:
      return 1;
    case Form::outside:
    case Form::not_rising:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// The text is cut to fit size. The pointer to read is the one returned: buf for the forms worded
// here, whatever message() returns for the others. Positions are zero-based and base is added to
// them, so position 3 reads as 3 with base 0 and as 4 with base 1.
const char* compose(const Status& s, int base, char* buf, std::size_t size) noexcept {
  const Form form = static_cast<Form>(s.form);
  // s is const, so the form is changed in a copy. The copy's compose must be cleared, since
  // message() calls it and would otherwise come straight back here.
  if (const int theirs = toolkit_form(form); theirs >= 0) {
    Status t = s;
    t.compose = nullptr;
    t.form = theirs;
    return message(t, base, buf, size);
  }
  // Every number in one message needs its own buffer, because snprintf reads them after all the
  // shown() calls have run. where stays empty without a position, so the forms that append it then
  // add nothing.
  char v[32], a[32], b[32], c[32], where[48] = "";
  const char* name = s.argument;
  // Several forms print this without testing the position, so whoever raises them must set it. In
  // the component forms it is the component's index.
  const long long at = s.position + base;
  if (s.position >= 0) std::snprintf(where, sizeof where, " at position %lld", at);
  switch (form) {
    case Form::no_function:
      std::snprintf(buf, size, "%s must be a function, got none", name);
      break;
    case Form::guess_component:
      std::snprintf(buf, size, "%s returned %s for component %lld at x = %s, at the first guess",
                    name, shown(s.value, v), at, shown(s.second, a));
      break;
    case Form::guess_residual:
      std::snprintf(buf, size, "%s returned %s for residual %lld, at the first guess", name,
                    shown(s.value, v), at);
      break;
    case Form::singular_term:
      std::snprintf(buf, size,
                    "%s must leave I - S invertible, so that y'(a) = (I - S)^-1 f(a, y(a))", name);
      break;
    // Run::initial() fills this one for ic: value is the bad number, position its component and
    // second the x of its node.
    case Form::not_finite_at:
      std::snprintf(buf, size, "%s returned %s for component %lld at x = %s", name,
                    shown(s.value, v), at, shown(s.second, a));
      break;
    case Form::not_finite_at_start:
      std::snprintf(
          buf, size,
          "%s returned %s for component %lld at x = %s, at t = %s from the initial values", name,
          shown(s.value, v), at, shown(s.second, a), shown(s.time, b));
      break;
    case Form::not_positive:
      std::snprintf(buf, size, "%s must be finite and greater than 0, got %s%s", name,
                    shown(s.value, v), where);
      break;
    // Here limit is the lower bound; in not_integer it is the upper one, and expected the lower.
    case Form::below_points:
      std::snprintf(buf, size, "%s must be at least %lld (the points of x), got %s", name, s.limit,
                    shown(s.value, v));
      break;
    case Form::below_first_mesh:
      std::snprintf(
          buf, size,
          "%s must be at least %lld (the nodes of the first mesh, of degree %lld), got %s", name,
          s.limit, s.expected, shown(s.value, v));
      break;
    case Form::above_largest_step:
      std::snprintf(buf, size, "%s must be at most the largest step, %s, got %s", name,
                    shown(s.alpha, a), shown(s.value, v));
      break;
    case Form::no_parameter:
      std::snprintf(buf, size,
                    "%s is empty: the problem has no parameter to follow (continuation needs at "
                    "least 1)",
                    name);
      break;
    // Both ends are allowed values: pde_eval() with five output times sets expected to 0 and limit
    // to 4, which reads "from 0 to 4".
    case Form::not_integer:
      std::snprintf(buf, size, "%s must be an integer from %lld to %lld, got %s", name, s.expected,
                    s.limit, shown(s.value, v));
      break;
    case Form::negative:
      std::snprintf(buf, size, "%s must be finite and at least 0, got %s", name, shown(s.value, v));
      break;
    // The shape wanted is expected x limit and the shape found is got x terms[0]: the values 2, 3,
    // 3, 2 read as "must be 2 x 3, got 3 x 2".
    case Form::matrix_shape:
      std::snprintf(buf, size, "%s must be %lld x %lld, got %lld x %lld", name, s.expected, s.limit,
                    s.got, s.terms[0]);
      break;
    case Form::value_count:
      std::snprintf(buf, size, "%s must have %lld value%s, got %lld", name, s.expected,
                    s.expected == 1 ? "" : "s", s.got);
      break;
    case Form::too_few_rows:
      std::snprintf(buf, size, "%s must have at least %lld row, got %lld", name, s.expected, s.got);
      break;
    case Form::too_few_points:
      std::snprintf(buf, size, "%s must have at least %lld points, got %lld", name, s.expected,
                    s.got);
      break;
    case Form::too_few_components:
      std::snprintf(buf, size, "%s must have at least %lld component%s, got %lld", name, s.expected,
                    s.expected == 1 ? "" : "s", s.got);
      break;
    case Form::not_increasing:
      std::snprintf(buf, size, "%s must be strictly increasing, got %s%s after %s", name,
                    shown(s.value, v), where, shown(s.second, a));
      break;
    case Form::point_thrice:
      std::snprintf(buf, size,
                    "%s may repeat a point only once (two copies split [a, b] into regions), got "
                    "%s three times from position %lld",
                    name, shown(s.value, v), at);
      break;
    case Form::no_regions:
      std::snprintf(buf, size,
                    "%s must be strictly increasing here: it repeats %s at position %lld, as "
                    "multipoint conditions do, which continuation does not follow",
                    name, shown(s.value, v), at);
      break;
    case Form::region_at_end:
      std::snprintf(buf, size,
                    "%s must not repeat its first or last point, %s: that region would have zero "
                    "length",
                    name, shown(s.value, v));
      break;
    case Form::not_multipoint:
      std::snprintf(buf, size,
                    "%s is not taken with multipoint conditions (x repeats a point); leave it out "
                    "and the solver differences the conditions",
                    name);
      break;
    case Form::below_zero:
      std::snprintf(buf, size, "%s must not start below 0 when m > 0, got %s", name,
                    shown(s.value, v));
      break;
    // value and second are the two ends of the interval here, where in not_increasing second is
    // the value before the bad one; alpha is the least length.
    case Form::too_short:
      std::snprintf(buf, size,
                    "%s must span an interval at least %s long (on a shorter one the solver's "
                    "1/h^2 overflows double arithmetic), got [%s, %s]",
                    name, shown(s.alpha, c), shown(s.value, v), shown(s.second, a));
      break;
    // The braces are required: entry is initialised, and C++ forbids the jump to a later case past
    // an initialisation in the same scope.
    case Form::solution_part: {
      char entry[40] = "";
      if (s.position >= 0) std::snprintf(entry, sizeof entry, " (entry %lld)", at);
      std::snprintf(buf, size, "%s%s does not fit the rest of a solution that velm made", name,
                    entry);
      break;
    }
    case Form::geometry_number:
      std::snprintf(buf, size, "%s must be 0 (slab), 1 (cylinder) or 2 (sphere), got %s", name,
                    shown(s.value, v));
      break;
    // buf is left as the caller passed it, so a new Form needs a case here or in toolkit_form().
    default:  // the toolkit's forms, above
      break;
  }
  return buf;
}

}  // namespace velm::detail
