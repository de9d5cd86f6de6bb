#pragma once
// What the solvers share: their refusals by name, the option checks, the
// record of a user function's fault, the verbose printer, the elements'
// Legendre maps, and what the continuation and pdepe need of the
// boundary-value solver beyond its public entries.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>
#include <velm/bvp.hpp>

namespace velm::detail {

// The solvers' refusals, each with its own message (src/solvers/messages.cpp).
// The comments give the fields the message quotes.
enum class Form : unsigned char {
  // bad_function: value (what came), second (x), position (the component)
  no_function,          // a required function missing
  guess_component,      // no finite value at the first guess
  guess_residual,       // a boundary residual not finite at the first guess (position)
  singular_term,        // I - S singular
  not_finite_at,        // no finite value at x
  not_finite_at_start,  // ... at the initial values, at t = time
  // bad_tolerance: value
  not_positive,  // not finite and above 0 (position in a list, or -1)
  negative,      // not finite and at least 0
  // bad_option: value
  below_points,        // fewer nodes allowed than x has points (limit)
  below_first_mesh,    // fewer nodes allowed than the first mesh has (limit) at degree `expected`
  above_largest_step,  // min_step above the largest step (alpha)
  not_integer,         // no integer from expected to limit
  not_multipoint,      // an option that multipoint conditions do not take
  // bad_shape: expected, got (a matrix: expected x limit wanted, got x terms[0])
  no_parameter,        // continuation of a problem with no parameter
  matrix_shape,        // not rows x cols
  value_count,         // not as many values as wanted
  too_few_rows,        // fewer rows than wanted
  too_few_points,      // fewer points than wanted
  too_few_components,  // fewer components than wanted
  // bad_nodes: value, position, second (the one before)
  not_finite,      // a value not finite (the toolkit's text)
  not_increasing,  // a value not above the one before
  outside,         // a value outside [alpha, beta] (the toolkit's text)
  point_thrice,    // a point of a multipoint x repeated more than once
  no_regions,      // a multipoint x where a solver takes two points only
  // bad_breaks: value, position, second, got
  too_few_values,    // fewer than two (got; the toolkit's text)
  break_not_finite,  // (the toolkit's text)
  not_rising,        // not above the one before (the toolkit's text)
  below_zero,        // a body's mesh starting below 0
  // bad_mesh: position (the entry of the part, or -1)
  solution_part,  // a saved solution's part that does not fit the rest
  // bad_interval: value and second (the ends), alpha (the least length)
  too_short,      // an interval too short for the solver's arithmetic
  region_at_end,  // a multipoint x repeating its first or last point (value)
  // bad_geometry: value
  geometry_number,  // m none of 0, 1, 2
  // out_of_memory
  no_memory,  // (the toolkit's text)
};

// A refusal of the argument in that form.
Status refuse(Form form, const char* argument) noexcept;

// The message of a solver's refusal (the composer refuse() gives a Status).
const char* compose(const Status& s, int base, char* buf, std::size_t size) noexcept;

// A figure of a solver's message: NaN, Inf, -Inf or six significant
// digits, in buf.
const char* six_digits(double v, char (&buf)[32]) noexcept;

// The first value of v that is not finite, or v.size().
std::size_t first_non_finite(std::span<const double> v) noexcept;

// The option checks the solvers share.
// A value finite and above 0; `at` is its position in a list, or -1.
Status positive(const char* name, double v, std::ptrdiff_t at = -1) noexcept;
// A value finite and at least 0.
Status not_negative(const char* name, double v) noexcept;
// A whole-number setting from lo to hi, the value as a double (exact for
// every int).
Status integer(const char* name, double v, long long lo, long long hi) noexcept;
// rtol, and atol for n components: empty (rtol serves), one value, or one
// per component, every value positive.
Status tolerances(double rtol, std::span<const double> atol, std::size_t n) noexcept;

// Where a user function went wrong, for every solver.
struct Fault {
  Outcome outcome = Outcome::converged;  // callback_failed or interrupted when set
  int component = -1;                    // or the boundary residual, with `residual`
  double x = 0, value = 0;               // where, and the value not finite
  const char* function = "";
  bool residual = false;   // a boundary residual, not a component at x
  bool nonfinite = false;  // values that are not finite (else the host's own failure)
  double t = 0;            // the time, for pdepe
  // pdepe: the integrator's own value handed to `function` that was not
  // finite ("u", "u_x" or "t"), or "" when the function's value was at fault.
  const char* input = "";
};

// A Callback's end: false for ok, else true with f set to the host's failure
// or interrupt in `name`.
bool aborted(Callback c, Fault& f, const char* name) noexcept;

// A verbose line, printf-style, to `print`, or to stdout when there is none.
void say(const std::function<void(const char*)>& print, const char* f, ...)
    __attribute__((format(printf, 2, 3)));

// solve_bvp from values y (n x first_mesh.nodes(), component by component)
// at the nodes of a first mesh in place of the problem's x and y guess
// (which must still be a consistent guess: it is checked as solve_bvp
// checks it).
Status solve_bvp_from(const BvpProblem& problem, const BvpOptions& options,
                      const MeshTable& first_mesh, std::span<const double> first_values,
                      BvpSolution& out);

// A refusal of an x that repeats a point (multipoint conditions), for the
// solvers that take two-point conditions only (bvp_regions.cpp).
Status two_points_only(std::span<const double> x) noexcept;

// The map from values at the nodes t (in [0, 1]) to the coefficients of the
// Legendre polynomials on [0, 1]: column-major, coefficient i of value j at
// out[i + j t.size()].
Status legendre_coefficients(const std::vector<double>& t, std::vector<double>& out);

// Those maps of the unit elements met, of their interpolation nodes u.s,
// made on first use and kept by rule and nodes: the boundary-value
// solver's estimate and pdepe's adaptivity read them.
class LegendreMaps {
 public:
  // The element's map, p x p (nullptr, with s set, when it fails); it
  // stays where it is while the maps live.
  const double* get(const UnitElement& u, Status& s);

 private:
  std::vector<std::vector<double>> by_rule_[3];  // by ElementRule, then nodes
};

}  // namespace velm::detail
