// The time-dependent gateways' shared marshalling (see pde_host.hpp).
#include "pde_host.hpp"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

namespace velm::host {

namespace {

// The core's names for what it refuses or blames, and the user's.
constexpr Rename pde_names[] = {{"pde", "pdefun"},
                                {"ic", "icfun"},
                                {"bc", "bcfun"},
                                {"rtol", "options.RelTol"},
                                {"atol", "options.AbsTol"},
                                {"degree", "options.Degree"},
                                {"initial_step", "options.InitialStep"},
                                {"max_step", "options.MaxStep"},
                                {"max_order", "options.MaxOrder"},
                                {"adapt_tol", "options.AdaptTol"},
                                {"max_nodes", "options.MaxNodes"}};

// The options velm_pdepe reads: odeset's that it honours, then its own.
enum Option {
  // These values index option_names and the given array of read_pde_options, so both lists must
  // keep the same order. A new option goes before n_options, which sizes the two arrays.
  opt_RelTol,
  opt_AbsTol,
  opt_InitialStep,
  opt_MaxStep,
  opt_MaxOrder,
  opt_Vectorized,
  opt_Stats,
  opt_Degree,
  opt_Adapt,
  opt_AdaptTol,
  opt_MaxNodes,
  n_options
};
constexpr const char* option_names[n_options] = {"RelTol",   "AbsTol",     "InitialStep", "MaxStep",
                                                 "MaxOrder", "Vectorized", "Stats",       "Degree",
                                                 "Adapt",    "AdaptTol",   "MaxNodes"};

// odeset's fields that would change the answer, and why they cannot be had.
struct Unsupported {
  const char* name;
  const char* why;
};
// A field listed here is refused just when it holds something: read_pde_options passes over empty
// fields before it searches this table, so a full struct from odeset with these left at [] is
// accepted.
constexpr Unsupported unsupported[] = {
    {"Events", "there is no event location"},
    {"Mass", "the mass is pdefun's c"},
    {"MStateDependence", "the mass is pdefun's c"},
    {"MvPattern", "the mass is pdefun's c"},
    {"MassSingular", "the mass is pdefun's c"},
    {"Jacobian", "the Jacobian is formed by differences"},
    {"JPattern", "the Jacobian is banded, formed by differences"},
    {"NonNegative", "there are no sign constraints"},
    {"OutputFcn", "there is no output function"},
    {"InitialSlope", "the initial slope follows from icfun"}};
// odeset's fields that change nothing here: outputs are at tspan, and the
// Jacobian is formed anew as the integrator needs it.
constexpr const char* no_effect[] = {"Refine", "OutputSel", "JConstant"};

// A field of the solution struct, or a refusal naming it.
const mxArray* info_field(const Call& call, int k, const char* name) {
  // Null stands for a field that the struct lacks as well as for one that was never given a value;
  // both are refused in the same words.
  const mxArray* f = mxGetField(call.array(k), 0, name);
  if (f == nullptr)
    call.refuse("badSolution", "info is not a solution that velm_pdepe made: it has no field %s",
                name);
  return f;
}

// A real double vector field (of a struct s, element e).
std::span<const double> vector_field(const Call& call, const mxArray* s, std::size_t e,
                                     const char* owner, const char* name) {
  // The shape test is skipped for an array without elements, so a 0 x 0 field passes as an empty
  // vector and the caller has to check the length it needs.
  const mxArray* f = mxGetField(s, e, name);
  if (f == nullptr || !real_doubles(f) ||
      (mxGetNumberOfElements(f) > 0 && mxGetM(f) != 1 && mxGetN(f) != 1))
    call.refuse("badSolution",
                "info is not a solution that velm_pdepe made: %s.%s must be a real double vector",
                owner, name);
  const std::size_t n = mxGetNumberOfElements(f);
  // The span looks straight into the host's array and copies nothing, so it must not be used after
  // the struct is gone.
  return {n > 0 ? mxGetPr(f) : nullptr, n};
}

mxArray* number(double v) { return mxCreateDoubleScalar(v); }

// The counts become doubles, the host's ordinary number type. Steps, residuals and Jacobians come
// from the solution, while the numbers of function calls come from the session that made them.
// Each array set into a field belongs to the struct from then on.
mxArray* stats_struct(const velm::PdeSolution& sol, const PdeSession& s, const char* message) {
  static const char* fields[] = {"nsteps", "nresiduals", "njacobians", "nmeshes",
                                 "nnodes", "npdefun",    "nicfun",     "nbcfun",
                                 "maxerr", "success",    "outcome",    "message"};
  mxArray* st = mxCreateStructMatrix(1, 1, sizeof fields / sizeof fields[0], fields);
  mxSetField(st, 0, "nsteps", number(static_cast<double>(sol.steps)));
  mxSetField(st, 0, "nresiduals", number(static_cast<double>(sol.residuals)));
  mxSetField(st, 0, "njacobians", number(static_cast<double>(sol.jacobians)));
  mxSetField(st, 0, "nmeshes", number(sol.report.meshes));
  mxSetField(st, 0, "nnodes", number(static_cast<double>(sol.report.nodes)));
  mxSetField(st, 0, "npdefun", number(static_cast<double>(s.pde.calls)));
  mxSetField(st, 0, "nicfun", number(static_cast<double>(s.ic.calls)));
  mxSetField(st, 0, "nbcfun", number(static_cast<double>(s.bc.calls)));
  mxSetField(st, 0, "maxerr", number(sol.report.error));
  mxSetField(st, 0, "success", mxCreateLogicalScalar(sol.success()));
  mxSetField(st, 0, "outcome", mxCreateString(outcome_name(sol.report.outcome)));
  mxSetField(st, 0, "message", mxCreateString(message));
  return st;
}

}  // namespace

// Looks in the same table that the session hands to HostCalls, so a name translated here agrees
// with the one in the session's own messages.
const char* pde_host_name(const char* core) { return renamed(pde_names, core); }

PdeSession::PdeSession(HostErrors errors_) : HostCalls(errors_, pde_names) {}

// The special geometry is needed just when the interval starts at the centre, a = 0. With m = 2 an
// interval from 0 gives sphere, while one from 1 gives none, because no element then touches the
// centre.
velm::Geometry pde_geometry(int m, double a) {
  if (a != 0) return velm::Geometry::none;
  return m == 1 ? velm::Geometry::cylinder : m == 2 ? velm::Geometry::sphere : velm::Geometry::none;
}

void PdeSession::keep_fault(const char* mnemonic, const Where& where, const char* format, ...) {
  // The first fault is the one reported; a later one, often a consequence of it, must not replace
  // it.
  if (fault != Pending::none) return;
  char text[velm::message_capacity] = {};
  va_list args;
  va_start(args, format);
  const int used = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had. A negative result is a failure and
  // one of sizeof text or more means the text was cut, so in either case there is no place to
  // append the position.
  if (used >= 0 && static_cast<std::size_t>(used) < sizeof text) {
    // One message can show three numbers, a time and both ends of a range of x, and each needs its
    // own buffer until snprintf has read them all.
    char a[32], b[32], c[32];
    const std::size_t at = static_cast<std::size_t>(used);
    // The position follows from what the caller knew: bcfun gives a time alone, icfun gives x
    // alone, and pdefun gives both, with x a single point or the range of a vectorized call.
    if (where.has_t && where.x.empty())
      std::snprintf(text + at, sizeof text - at, ", at t = %s", shown(where.t, a));
    else if (where.has_t && where.x.size() == 1)
      std::snprintf(text + at, sizeof text - at, ", at t = %s, x = %s", shown(where.t, a),
                    shown(where.x[0], b));
    else if (where.has_t)
      std::snprintf(text + at, sizeof text - at, ", at t = %s, x from %s to %s", shown(where.t, a),
                    shown(where.x.front(), b), shown(where.x.back(), c));
    else if (where.x.size() == 1)
      std::snprintf(text + at, sizeof text - at, ", at x = %s", shown(where.x[0], a));
    else if (!where.x.empty())
      std::snprintf(text + at, sizeof text - at, ", at x from %s to %s", shown(where.x.front(), a),
                    shown(where.x.back(), b));
  }
  keep_message(mnemonic, text);
}

// Output `output` of f for N points, n x N or (the same at every point)
// n x 1, copied to dest[c * stride + first + j]; an empty one, where
// may_be_empty, as zeros. False, with the fault kept, when it is not that.
bool PdeSession::take(const HostFunction& f, const char* output, const mxArray* a, std::size_t N,
                      bool may_be_empty, std::span<double> dest, std::size_t stride,
                      std::size_t first, const Where& where) {
  // A null entry is an output that the user's function did not assign.
  if (a == nullptr) {
    keep_fault("badShape", where, "%s returned no %s", f.label, output);
    return false;
  }
  // This comes before the type and shape tests so that an empty array of whatever class or shape
  // is accepted where it is allowed. The zeros are written out because dest may hold earlier
  // values.
  if (may_be_empty && mxGetNumberOfElements(a) == 0) {
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < N; ++j) dest[c * stride + first + j] = 0;
    return true;
  }
  // The number of dimensions is left out of this test, unlike in real_doubles, so that an array of
  // three dimensions is reported as a wrong shape and not as a wrong type.
  if (!(mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a))) {
    keep_fault("badType", where, "%s must return %s as real full double values, got %s%s%s",
               f.label, output, mxIsComplex(a) ? "complex " : "", mxIsSparse(a) ? "sparse " : "",
               mxGetClassName(a));
    return false;
  }
  // mxGetN multiplies together all dimensions after the first, so an n x 2 x 3 array would pass
  // for n x 6. The test of the number of dimensions is what rules that out.
  const std::size_t rows = mxGetM(a), cols = mxGetN(a);
  if (mxGetNumberOfDimensions(a) != 2 || rows != n || (cols != N && cols != 1)) {
    char got[48];
    if (mxGetNumberOfDimensions(a) != 2)
      std::snprintf(got, sizeof got, "an array of %zu dimensions",
                    static_cast<std::size_t>(mxGetNumberOfDimensions(a)));
    else
      std::snprintf(got, sizeof got, "%zu x %zu", rows, cols);
    // A call for one point has one valid shape, so its message leaves out the choice between a
    // full matrix and a single column.
    if (N == 1)
      keep_fault("badShape", where, "%s must return %s as a %zu x 1 column, got %s", f.label,
                 output, n, got);
    else
      keep_fault("badShape", where, "%s must return %s as %zu x %zu (or %zu x 1), got %s", f.label,
                 output, n, N, n, got);
    return false;
  }
  const double* v = mxGetPr(a);
  // The host stores the n components of a point side by side, while dest keeps the points of a
  // component side by side. With n = 2, N = 3, stride 3 and first 0, component 0 of point 1 moves
  // from v[2] to dest[1], and component 1 of point 0 from v[1] to dest[3]. A single column is read
  // again for every point.
  for (std::size_t j = 0; j < N; ++j) {
    const double* at = v + (cols == 1 ? 0 : j * n);
    for (std::size_t c = 0; c < n; ++c) dest[c * stride + first + j] = at[c];
  }
  return true;
}

// Finds the number of equations by calling icfun at the one point x and counting the rows it
// returns. It does not use n, so it can run before n is set. A result of 0 means that the call
// failed or its answer was refused.
std::size_t PdeSession::components(double x) {
  std::size_t found = 0;
  (void)guard([&] {
    Arrays in;
    in.add(mxCreateDoubleScalar(x));
    Arrays out;
    out.count = 1;
    if (!invoke(ic, 1, out.a, in.count, in.a)) return false;
    const mxArray* a = out.a[0];
    const Where where{false, 0, {&x, 1}};
    if (a == nullptr) {
      keep_fault("badShape", where, "icfun returned no initial values");
      return false;
    }
    if (!real_doubles(a)) {
      keep_fault("badType", where, "icfun must return real full double values, got %s%s%s",
                 mxIsComplex(a) ? "complex " : "", mxIsSparse(a) ? "sparse " : "",
                 mxGetClassName(a));
      return false;
    }
    // A column without rows is refused as well, which keeps 0 free to mean failure in the value
    // returned.
    if (mxGetM(a) == 0 || mxGetN(a) != 1) {
      keep_fault("badShape", where,
                 "icfun must return a column of the initial values, npde x 1, got %zu x %zu",
                 mxGetM(a), mxGetN(a));
      return false;
    }
    // Set after all the tests have passed, so a refused answer leaves the count at 0.
    found = mxGetM(a);
    return true;
  });
  return found;
}

// Evaluates the three coefficients at the N points of x, by one call for all of them or by one
// call per point. Both ways fill c, f and s in the same layout, n rows of N values each, and both
// stop at the first output that is refused, when the spans may be partly written.
velm::Callback PdeSession::pdefun(std::span<const double> x, double t, std::span<const double> u,
                                  std::span<const double> ux, std::span<double> c,
                                  std::span<double> f, std::span<double> s) {
  return guard([&] {
    const std::size_t N = x.size();
    const char* names[3] = {"c", "f", "s"};
    std::span<double> dest[3] = {c, f, s};
    // One call serves all points: x goes in as a row and u and ux as n x N matrices with a column
    // per point. Each output may be n x N, or n x 1 when it does not depend on the point.
    if (vectorized) {
      Arrays in;
      in.add(host_row(x));
      in.add(mxCreateDoubleScalar(t));
      in.add(host_matrix(u, n, N));
      in.add(host_matrix(ux, n, N));
      Arrays out;
      out.count = 3;
      if (!invoke(pde, 3, out.a, in.count, in.a)) return false;
      const Where where{true, t, x};
      for (int k = 0; k < 3; ++k)
        if (!take(pde, names[k], out.a[k], N, false, dest[k], N, 0, where)) return false;
      return true;
    }
    // Here take is told that the output has one point but that dest has a stride of N and starts
    // at j. With n = 2, N = 3 and j = 1 the two components land in dest[1] and dest[4], where the
    // vectorized call would put them.
    for (std::size_t j = 0; j < N; ++j) {
      Arrays in;
      in.add(mxCreateDoubleScalar(x[j]));
      in.add(mxCreateDoubleScalar(t));
      in.add(host_column_at(u, n, N, j));
      in.add(host_column_at(ux, n, N, j));
      Arrays out;
      out.count = 3;
      if (!invoke(pde, 3, out.a, in.count, in.a)) return false;
      // The one point of this call, so that a fault names the x at which it arose and not the
      // whole range.
      const Where where{true, t, x.subspan(j, 1)};
      for (int k = 0; k < 3; ++k)
        if (!take(pde, names[k], out.a[k], 1, false, dest[k], N, j, where)) return false;
    }
    return true;
  });
}

// Evaluates the initial values at the points of x in the manner of pdefun, vectorized or point by
// point, leaving u0 as n rows of N values. The position given with a fault has no time, as icfun
// receives none.
velm::Callback PdeSession::icfun(std::span<const double> x, std::span<double> u0) {
  return guard([&] {
    const std::size_t N = x.size();
    if (vectorized) {
      Arrays in;
      in.add(host_row(x));
      Arrays out;
      out.count = 1;
      if (!invoke(ic, 1, out.a, in.count, in.a)) return false;
      return take(ic, "u0", out.a[0], N, false, u0, N, 0, {false, 0, x});
    }
    for (std::size_t j = 0; j < N; ++j) {
      Arrays in;
      in.add(mxCreateDoubleScalar(x[j]));
      Arrays out;
      out.count = 1;
      if (!invoke(ic, 1, out.a, in.count, in.a)) return false;
      if (!take(ic, "u0", out.a[0], 1, false, u0, N, j, {false, 0, x.subspan(j, 1)})) return false;
    }
    return true;
  });
}

// Calls bcfun once for both ends. Vectorized has no bearing here, since each end is a single point
// and its state is one n x 1 column.
velm::Callback PdeSession::bcfun(double xl, std::span<const double> ul, double xr,
                                 std::span<const double> ur, double t, std::span<double> pl,
                                 std::span<double> ql, std::span<double> pr, std::span<double> qr) {
  return guard([&] {
    Arrays in;
    in.add(mxCreateDoubleScalar(xl));
    in.add(host_matrix(ul, n, 1));
    in.add(mxCreateDoubleScalar(xr));
    in.add(host_matrix(ur, n, 1));
    in.add(mxCreateDoubleScalar(t));
    Arrays out;
    out.count = 4;
    if (!invoke(bc, 4, out.a, in.count, in.a)) return false;
    // No x is given because the call concerns both ends, so a fault is placed by its time alone.
    // The outputs are checked in the order bcfun returns them, and the first bad one ends the
    // chain.
    const Where where{true, t, {}};
    // At the centre of a body the left condition is not used: pl and ql
    // may be left empty.
    return take(bc, "pl", out.a[0], 1, centre, pl, 1, 0, where) &&
           take(bc, "ql", out.a[1], 1, centre, ql, 1, 0, where) &&
           take(bc, "pr", out.a[2], 1, false, pr, 1, 0, where) &&
           take(bc, "qr", out.a[3], 1, false, qr, 1, 0, where);
  });
}

// Copies the settings meant for the core. The tolerances in atol are copied element by element
// because the inputs merely view the host's array; stats concerns the gateway and is not passed
// on.
velm::PdeOptions pde_options(const PdeInputs& in) {
  velm::PdeOptions o;
  o.rtol = in.rtol;
  o.atol.assign(in.atol.begin(), in.atol.end());
  o.degree = in.degree;
  o.initial_step = in.initial_step;
  o.max_step = in.max_step;
  o.max_order = in.max_order;
  o.adapt = in.adapt;
  o.adapt_tol = in.adapt_tol;
  o.max_nodes = in.max_nodes;
  return o;
}

// States the problem for the core with callbacks that lead back into this session. n must already
// be set, as it is copied here and sizes the arrays of each callback.
velm::PdeProblem PdeSession::problem(const PdeInputs& in) {
  velm::PdeProblem p;
  p.m = in.m;
  p.n = n;
  p.xmesh = in.xmesh;
  p.tspan = in.tspan;
  // The three callbacks capture this, so the session must stay alive and in its place for as long
  // as the problem is used.
  p.pde = [this](auto x, double t, auto u, auto ux, auto c, auto f, auto s) {
    return pdefun(x, t, u, ux, c, f, s);
  };
  p.ic = [this](auto x, auto u0) { return icfun(x, u0); };
  p.bc = [this](double xl, auto ul, double xr, auto ur, double t, auto pl, auto ql, auto pr,
                auto qr) { return bcfun(xl, ul, xr, ur, t, pl, ql, pr, qr); };
  return p;
}

// Works in two passes: the first checks every field name and remembers the values, the second
// reads the values in a fixed order. An unknown or unsupported field is thus refused before the
// value of a known option is examined, wherever it stands in the struct.
void read_pde_options(const Call& call, int k, PdeInputs& in, PdeSession& session) {
  const mxArray* given[n_options] = {};
  for_each_option(call, k, [&](const char* field, const mxArray* v) {
    // A field left [] (as odeset leaves those not set) takes its default.
    if (v == nullptr || mxGetNumberOfElements(v) == 0) return;
    bool known = false;
    // Case is ignored, so a struct can hold both reltol and RelTol; the later of the two that is
    // not empty replaces the earlier in given.
    for (int i = 0; i < n_options && !known; ++i)
      if (same_name(field, option_names[i])) {
        given[i] = v;
        known = true;
      }
    // These names are accepted with whatever value they hold, and the value is not looked at.
    for (const char* name : no_effect) known = known || same_name(field, name);
    if (known) return;
    for (const Unsupported& u : unsupported)
      if (same_name(field, u.name))
        call.refuse("badOption", "options.%s is not supported (%s): leave it empty", u.name, u.why);
    // Accepted with the one value that describes what the solver does anyway; another value is
    // refused so that it is not silently ignored.
    if (same_name(field, "NormControl")) {
      if (is_word(v, "off")) return;
      call.refuse("badOption",
                  "options.NormControl must be 'off' or empty: velm_pdepe controls the error "
                  "of each value, not of the norm");
    }
    if (same_name(field, "BDF")) {
      if (is_word(v, "on")) return;
      call.refuse("badOption",
                  "options.BDF must be 'on' or empty: velm_pdepe integrates by BDF formulas, "
                  "not by numerical differentiation formulas");
    }
    // An unknown field that is empty does not get this far, since the visit returns at its start
    // for empty values.
    call.refuse("badOption",
                "options has a field %s that velm_pdepe does not know; it reads RelTol, AbsTol, "
                "InitialStep, MaxStep, MaxOrder, Vectorized, Stats, Degree, Adapt, AdaptTol and "
                "MaxNodes, and odeset's other fields left empty",
                field);
  });
  PdeInputs& opt = in;
  // An option that was not given leaves its member of the inputs as it was, so the defaults are
  // those the caller's inputs hold on entry.
  if (const mxArray* v = given[opt_RelTol]) opt.rtol = option_value(call, "RelTol", v);
  if (const mxArray* v = given[opt_AbsTol]) {
    // The value cannot be empty here, so this accepts one number, a row or a column. Whether its
    // length suits the number of equations is not tested in this function.
    if (!real_doubles(v) || (mxGetM(v) != 1 && mxGetN(v) != 1))
      call.refuse("badOption",
                  "options.AbsTol must be a real double value or vector, got a %zu x "
                  "%zu %s",
                  mxGetM(v), mxGetN(v), mxGetClassName(v));
    // A view of the host's array and not a copy: the options struct has to outlive its use, which
    // pde_options ends by copying the values.
    opt.atol = {mxGetPr(v), mxGetNumberOfElements(v)};
  }
  if (const mxArray* v = given[opt_InitialStep])
    opt.initial_step = option_value(call, "InitialStep", v);
  if (const mxArray* v = given[opt_MaxStep]) opt.max_step = option_value(call, "MaxStep", v);
  if (const mxArray* v = given[opt_MaxOrder])
    opt.max_order =
        static_cast<int>(option_whole(call, "MaxOrder", v, 1, velm::PdeOptions::order_limit));
  if (const mxArray* v = given[opt_Degree])
    opt.degree =
        static_cast<int>(option_whole(call, "Degree", v, 1, velm::PdeOptions::degree_limit));
  if (const mxArray* v = given[opt_Adapt]) opt.adapt = option_switch(call, "Adapt", v);
  if (const mxArray* v = given[opt_AdaptTol]) opt.adapt_tol = option_value(call, "AdaptTol", v);
  // The upper limit is that of int although the member is a size_t, and the lower limit is the two
  // ends of a single element.
  if (const mxArray* v = given[opt_MaxNodes])
    opt.max_nodes = static_cast<std::size_t>(option_whole(call, "MaxNodes", v, 2, INT_MAX));
  // Kept in the session and not in the inputs, because pdefun and icfun choose their way of
  // calling by it.
  if (const mxArray* v = given[opt_Vectorized])
    session.vectorized = option_switch(call, "Vectorized", v);
  if (const mxArray* v = given[opt_Stats]) in.stats = option_switch(call, "Stats", v);
}

// Gives the solution as nt x nx x n, the time along the first dimension, then x, then the
// component. For one equation the result is a plain nt x nx matrix.
mxArray* pde_solution_array(const velm::PdeSolution& sol) {
  const std::size_t nt = sol.t.size(), nx = sol.xmesh.size(), n = sol.n;
  mxArray* a = nullptr;
  if (n == 1) {
    a = mxCreateDoubleMatrix(nt, nx, mxREAL);
  } else {
    const mwSize dims[3] = {static_cast<mwSize>(nt), static_cast<mwSize>(nx),
                            static_cast<mwSize>(n)};
    a = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
  }
  // An array without elements has nothing to fill, so its data pointer is not asked for.
  if (nt * nx * n == 0) return a;
  double* d = mxGetPr(a);
  // In sol.u the component varies fastest and in the host's array the time does. With nt = 2, nx =
  // 3 and n = 2, the value at i = 1, j = 2, k = 0 moves from sol.u[10] to d[5].
  for (std::size_t i = 0; i < nt; ++i)
    for (std::size_t j = 0; j < nx; ++j)
      for (std::size_t k = 0; k < n; ++k) d[(k * nx + j) * nt + i] = sol.u[(i * nx + j) * n + k];
  return a;
}

// Builds the struct that read_pde_info later takes back. That function reads m, xmesh, t, meshes,
// mesh and values, so their names, shapes and numbering from 1 must change in both places
// together; solver, stats and message are for the user.
mxArray* pde_info_struct(const velm::PdeSolution& sol, const PdeSession& s, const char* message) {
  static const char* fields[] = {"solver", "m",      "xmesh", "t",      "meshes",
                                 "mesh",   "values", "stats", "message"};
  mxArray* out = mxCreateStructMatrix(1, 1, sizeof fields / sizeof fields[0], fields);
  mxSetField(out, 0, "solver", mxCreateString("velm_pdepe"));
  mxSetField(out, 0, "m", number(sol.m));
  mxSetField(out, 0, "xmesh", host_row(sol.xmesh));
  mxSetField(out, 0, "t", host_row(sol.t));
  static const char* mesh_fields[] = {"breaks", "degrees", "x"};
  // The count 3 is the length of mesh_fields and must follow it.
  mxArray* meshes = mxCreateStructMatrix(1, sol.meshes.size(), 3, mesh_fields);
  mxSetField(out, 0, "meshes", meshes);
  for (std::size_t k = 0; k < sol.meshes.size(); ++k) {
    const velm::MeshTable& mesh = sol.meshes[k];
    mxSetField(meshes, k, "breaks", host_row(mesh.breaks()));
    // Each element's degree in x: its nodes less one, and twice that for
    // the centre of a body, whose polynomials are even.
    const std::span<const velm::Element> elements = mesh.elements();
    // Set into the struct before it is filled, which works because mxSetField stores the pointer
    // itself and the loop below writes through that same array.
    mxArray* degrees = mxCreateDoubleMatrix(1, elements.size(), mxREAL);
    mxSetField(meshes, k, "degrees", degrees);
    mxArray* x = mxCreateDoubleMatrix(1, mesh.nodes(), mxREAL);
    mxSetField(meshes, k, "x", x);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      // This k belongs to the element and hides the mesh index k inside the loop. An element of 4
      // nodes has k = 3, which gives degree 3, or 6 at the centre.
      const int k = elements[e].nodes - 1;
      mxGetPr(degrees)[e] = elements[e].rule == velm::ElementRule::centre ? 2 * k : k;
      for (int j = 0; j < elements[e].nodes; ++j)
        mxGetPr(x)[elements[e].first + static_cast<std::size_t>(j)] = mesh.node(e, j);
    }
  }
  mxArray* of = mxCreateDoubleMatrix(1, sol.mesh_of.size(), mxREAL);
  mxSetField(out, 0, "mesh", of);
  // The core numbers meshes from 0 and the host from 1; read_info_times takes the 1 off again.
  for (std::size_t i = 0; i < sol.mesh_of.size(); ++i)
    mxGetPr(of)[i] = static_cast<double>(sol.mesh_of[i]) + 1;
  mxArray* values = mxCreateCellMatrix(1, sol.values.size());
  mxSetField(out, 0, "values", values);
  for (std::size_t i = 0; i < sol.values.size(); ++i) {
    // The number of nodes differs from mesh to mesh, so it is found from the size: 12 values for n
    // = 2 are 6 nodes. The test of n avoids a division by zero.
    const std::size_t nodes = sol.n > 0 ? sol.values[i].size() / sol.n : 0;
    mxSetCell(values, i, host_matrix(sol.values[i], sol.n, nodes));
  }
  mxSetField(out, 0, "stats", stats_struct(sol, s, message));
  // The message is created a second time, since an array can belong to one parent and the first
  // copy is owned by stats.
  mxSetField(out, 0, "message", mxCreateString(message));
  return out;
}

namespace {

constexpr const char* not_one = "info is not a solution that velm_pdepe made";

// Mesh e of info.meshes, Lobatto elements of the degrees given, made in
// out; refused when its nodes x are not those of its breaks and degrees.
void read_info_mesh(const Call& call, const mxArray* meshes, std::size_t e, velm::Geometry geometry,
                    velm::MeshTable& out) {
  const std::span<const double> breaks = vector_field(call, meshes, e, "info.meshes", "breaks");
  const std::span<const double> degrees = vector_field(call, meshes, e, "info.meshes", "degrees");
  const std::span<const double> x = vector_field(call, meshes, e, "info.meshes", "x");
  // Two breaks make one element, the least a mesh can have. Equal lengths also allow the loop
  // below to take one degree for each element.
  if (breaks.size() < 2 || degrees.size() != breaks.size() - 1)
    call.refuse("badSolution",
                "%s: its mesh %zu has %zu breaks and %zu degrees, one degree per "
                "element wanted",
                not_one, e + 1, breaks.size(), degrees.size());
  // An element of degree d has d - 1 free nodes and its ends; the centre
  // of a body, even polynomials of degree d, has d / 2 free nodes and its
  // right end.
  const std::span<double> counts = call.scratch(degrees.size());
  // Turns degrees back into the counts of free nodes that make expects. An ordinary element of
  // degree 3 has 2 free nodes, and a centre element of degree 4 has 2 as well, because its even
  // polynomials use half the degree.
  for (std::size_t q = 0; q < degrees.size(); ++q) {
    // Just the first element can touch the centre, and it does so when the geometry is not none.
    const bool centre = q == 0 && geometry != velm::Geometry::none;
    const double d = centre ? degrees[q] / 2 : degrees[q];
    // The negation catches NaN as well. At the centre an odd degree such as 3 becomes 1.5 and
    // fails the floor test. The upper bound keeps the nodes, d + 1 in both cases, within
    // element_capacity.
    if (!(d >= (centre ? 0 : 1) && d < element_capacity && d == std::floor(d)))
      call.refuse("badSolution",
                  "%s: the degree of element %zu of mesh %zu must be %s from %d to %d", not_one,
                  q + 1, e + 1, centre ? "an even integer" : "an integer", centre ? 0 : 1,
                  (centre ? 2 : 1) * (element_capacity - 1));
    counts[q] = centre ? d : d - 1;
  }
  const velm::Status s = velm::MeshTable::make(breaks, counts, velm::MeshKind::lobatto, {},
                                               geometry, out, element_capacity);
  if (!s.ok()) {
    char text[message_capacity];
    call.refuse("badSolution", "%s: its mesh %zu is refused: %s", not_one, e + 1,
                message(s, 1, text, sizeof text));
  }
  // The nodes must be those the breaks and degrees make.
  bool same = x.size() == out.nodes();
  // The comparison is exact, without a tolerance, so x must hold the very doubles that make
  // computes again from the breaks and degrees. The lengths are compared first, which keeps the
  // index into x within its range.
  for (std::size_t q = 0; q < out.elements().size() && same; ++q) {
    const velm::Element& el = out.elements()[q];
    for (int j = 0; j < el.nodes && same; ++j)
      same = out.node(q, j) == x[el.first + static_cast<std::size_t>(j)];
  }
  if (!same)
    call.refuse("badSolution",
                "%s: the nodes x of its mesh %zu are not those of its breaks "
                "and degrees",
                not_one, e + 1);
}

// The mesh of each output time (1-based in info.mesh; one that is no whole
// number from 1 is none of the meshes) and its values, npde x nodes
// column-major, as the core's component-first rows: npde is the rows of
// the first, and values of another kind or number of rows are left empty,
// for the core's check to refuse.
void read_info_times(std::span<const double> of, const mxArray* values, velm::PdeSolution& out) {
  out.mesh_of.resize(of.size());
  // The largest size_t marks an entry that names no mesh. An entry of 2 becomes 1, while 0, 1.5
  // and NaN become the mark. The bound 0x1p53 keeps the cast within what size_t can hold.
  for (std::size_t i = 0; i < of.size(); ++i)
    out.mesh_of[i] = of[i] >= 1 && of[i] <= 0x1p53 && of[i] == std::floor(of[i])
                         ? static_cast<std::size_t>(of[i]) - 1
                         : static_cast<std::size_t>(-1);
  out.values.resize(mxGetNumberOfElements(values));
  out.n = 0;
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    const mxArray* v = mxGetCell(values, i);
    // Set from the first cell before the test below, which then compares the rows of each cell,
    // the first included, with this count.
    if (i == 0 && v != nullptr) out.n = mxGetM(v);
    if (v == nullptr || !real_doubles(v) || mxGetM(v) != out.n) continue;
    const std::size_t nodes = mxGetN(v);
    std::vector<double>& rows = out.values[i];
    rows.resize(out.n * nodes);
    const double* d = mxGetPr(v);
    // Turns the host's columns, one per node, into rows, one per component. With n = 2 and 3
    // nodes, component 1 of node 0 moves from d[1] to rows[3].
    for (std::size_t j = 0; j < nodes; ++j)
      for (std::size_t c = 0; c < out.n; ++c) rows[c * nodes + j] = d[j * out.n + c];
  }
}

}  // namespace

// Rebuilds a solution from the struct of pde_info_struct. What would prevent reading is refused at
// once; the consistency of the parts is left to check_pde_solution, whose complaint is then put in
// terms of the info fields. The solution passed in should be newly made, since the fields are
// filled on the assumption that nothing is there yet.
void read_pde_info(const Call& call, int k, velm::PdeSolution& out) {
  const mxArray* m = info_field(call, k, "m");
  if (!real_doubles(m) || mxGetNumberOfElements(m) != 1)
    call.refuse("badSolution", "%s: its field m must be 0, 1 or 2", not_one);
  const double mv = mxGetPr(m)[0];
  // A value other than 0, 1 or 2, NaN included, becomes -1. That prevents the meshes from being
  // made with it and leaves the refusal to the check below.
  out.m = mv == 0 || mv == 1 || mv == 2 ? static_cast<int>(mv) : -1;
  const std::span<const double> xmesh = vector_field(call, call.array(k), 0, "info", "xmesh");
  const std::span<const double> t = vector_field(call, call.array(k), 0, "info", "t");
  const std::span<const double> of = vector_field(call, call.array(k), 0, "info", "mesh");
  out.xmesh.assign(xmesh.begin(), xmesh.end());
  out.t.assign(t.begin(), t.end());
  const mxArray* meshes = info_field(call, k, "meshes");
  const mxArray* values = info_field(call, k, "values");
  if (mxGetClassID(meshes) != mxSTRUCT_CLASS)
    call.refuse("badSolution", "%s: its field meshes must be a struct array", not_one);
  // Shared by two cases: values that is no cell, found before it is read, and lengths that
  // disagree, found by the check. mxGetNumberOfElements works for an array of another class too,
  // so the message can be formed in both.
  auto times_refused = [&] {
    call.refuse("badSolution",
                "%s: its fields values (a cell) and mesh must have one element per output time, "
                "%zu, got %zu and %zu",
                not_one, t.size(), mxGetNumberOfElements(values), of.size());
  };
  // Must come before read_info_times, which calls mxGetCell and so needs a cell array.
  if (mxGetClassID(values) != mxCELL_CLASS) times_refused();
  // The meshes' geometry follows from m and xmesh(1): without both, none is
  // made, and the core's check names what is missing.
  const std::size_t K = mxGetNumberOfElements(meshes);
  // The first value of xmesh decides whether the body includes its centre, and with it how the
  // first degree of each mesh is read.
  if (out.m >= 0 && !xmesh.empty()) {
    const velm::Geometry geometry = pde_geometry(out.m, xmesh[0]);
    out.meshes.resize(K);
    for (std::size_t e = 0; e < K; ++e) read_info_mesh(call, meshes, e, geometry, out.meshes[e]);
  }
  read_info_times(of, values, out);

  const velm::Status s = velm::check_pde_solution(out);
  if (s.ok()) return;
  const std::string_view part = s.argument;
  // The position counts from 0, so the messages below add 1 to match the host's numbering.
  const std::size_t i = static_cast<std::size_t>(s.position);
  if (part == "m") call.refuse("badSolution", "%s: its field m must be 0, 1 or 2", not_one);
  if (part == "t") times_refused();
  if (part == "xmesh")
    call.refuse("badSolution", "%s: its field xmesh must hold at least two values", not_one);
  if (part == "mesh_of")
    call.refuse("badSolution", "%s: its mesh(%zu) must be a mesh from 1 to %zu", not_one, i + 1, K);
  // What is left is taken as a fault in values. The message looks up the mesh of output i to give
  // the number of nodes wanted, which relies on a bad mesh_of having been reported before this
  // point.
  call.refuse("badSolution",
              "%s: its values{%zu} must be a real double array of npde x %zu, the nodes of "
              "its mesh",
              not_one, i + 1, out.meshes[out.mesh_of[i]].nodes());
}

}  // namespace velm::host
