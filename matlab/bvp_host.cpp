// The boundary-value gateways' shared marshalling (see bvp_host.hpp).
#include "bvp_host.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace velm::host {

namespace {

// The core's names for what it refuses, and the user's names for them.
constexpr Rename argument_names[] = {{"fun", "odefun"},
                                     {"bc", "bcfun"},
                                     {"fun_jac", "FJacobian"},
                                     {"bc_jac", "BCJacobian"},
                                     {"x", "solinit.x"},
                                     {"y", "solinit.y"},
                                     {"p", "solinit.parameters"},
                                     {"S", "options.SingularTerm"},
                                     {"rtol", "options.RelTol"},
                                     {"atol", "options.AbsTol"},
                                     {"bc_tol", "options.BCTol"},
                                     {"residual_tol", "options.ResidualTol"},
                                     {"max_nodes", "options.NMax"},
                                     {"max_meshes", "options.MaxMeshes"},
                                     {"verbose", "options.Verbose"},
                                     {"p_span", "pspan"},
                                     {"p[k]", "solinit.parameters(k)"},
                                     {"max_points", "options.MaxPoints"},
                                     {"step", "options.Step"},
                                     {"max_step", "options.MaxStep"},
                                     {"min_step", "options.MinStep"}};

// The options, as velm_bvpset names them.
enum Option {
  // The enumerators index both option_names and the given array of read_options, so their order
  // must match that of option_names; n_options stays last because it sizes both arrays.
  opt_RelTol,
  opt_AbsTol,
  opt_BCTol,
  opt_ResidualTol,
  opt_NMax,
  opt_MaxMeshes,
  opt_SingularTerm,
  opt_FJacobian,
  opt_BCJacobian,
  opt_Vectorized,
  opt_Stats,
  opt_Homotopy,
  opt_Verbose,
  n_options
};
constexpr const char* option_names[n_options] = {
    "RelTol",    "AbsTol",     "BCTol",      "ResidualTol", "NMax",     "MaxMeshes", "SingularTerm",
    "FJacobian", "BCJacobian", "Vectorized", "Stats",       "Homotopy", "Verbose"};
// All but the last, Verbose, which the list's "and" comes before.
constexpr const char* option_list =
    "RelTol, AbsTol, BCTol, ResidualTol, NMax, MaxMeshes, SingularTerm, FJacobian, BCJacobian, "
    "Vectorized, Stats, Homotopy";

// An empty array yields nullptr with whatever count the caller pairs it with, so the views built
// from it are empty ones.
const double* data_of(const mxArray* a) {
  return mxGetNumberOfElements(a) > 0 ? mxGetPr(a) : nullptr;
}

// A Jacobian given as constant matrices: one matrix, or a cell of parts.
void read_constant(const Call& call, const char* name, const mxArray* a, int parts, Constant& out) {
  // A cell must hold exactly as many matrices as there are outputs: for FJacobian one, or two with
  // parameters; for BCJacobian two, or three with parameters.
  if (mxGetClassID(a) == mxCELL_CLASS) {
    if (static_cast<int>(mxGetNumberOfElements(a)) != parts)
      call.refuse("badOption", "options.%s as a cell must hold %d matrices, got %zu", name, parts,
                  mxGetNumberOfElements(a));
    // A cell element never filled comes back as nullptr; the loop at the end refuses it by its
    // position, counted from 1.
    for (int k = 0; k < parts; ++k) out.parts[k] = mxGetCell(a, k);
  } else if (parts == 1) {
    // A bare matrix is accepted only where one part is enough, which is FJacobian without
    // parameters.
    out.parts[0] = a;
  } else {
    call.refuse("badOption",
                "options.%s must be a function, or a cell of %d matrices when there are %s", name,
                parts, parts == 2 ? "parameters" : "two or more parts");
  }
  // A count above 0 is how Session::problem later knows that a constant Jacobian was given and
  // sets the matching callback.
  out.count = parts;
  for (int k = 0; k < parts; ++k)
    if (out.parts[k] == nullptr || !real_doubles(out.parts[k]))
      call.refuse("badOption", "options.%s must hold real full double matrices (part %d is not)",
                  name, k + 1);
}

// A field of solinit that must be a real double array; nullptr when absent
// and not required.
const mxArray* guess_field(const Call& call, const char* name, bool required) {
  // Argument 3 of the call is solinit; 1 and 2 are the functions bound in read_problem.
  const mxArray* f = mxGetField(call.array(3), 0, name);
  if (f == nullptr) {
    if (required)
      call.refuse("badGuess", "solinit must have the field %s, as velm_bvpinit makes it", name);
    return nullptr;
  }
  if (!real_doubles(f))
    call.refuse("badGuess", "solinit.%s must be a real full double array, got %s%s", name,
                mxIsSparse(f) ? "sparse " : (mxIsComplex(f) ? "complex " : ""), mxGetClassName(f));
  return f;
}

// Uses the same shape rule as Session::take, so constant matrices and the outputs of user
// functions are judged alike.
void require_shape(const Call& call, const char* name, const mxArray* a, std::size_t rows,
                   std::size_t cols) {
  call.require(velm::bvp_output_shape(name, mxGetM(a), mxGetN(a), rows, cols));
}

// Builds the stats field of the solution: the solver's own figures come from the report, while the
// function counts come from the session's bound functions.
mxArray* stats_struct(const velm::BvpSolution& sol, const Session& s, const char* message) {
  static const char* fields[] = {"nmeshes", "niter",   "nnodes",  "nelements", "maxerr",
                                 "maxres",  "bcres",   "nodefun", "nbcfun",    "nfjac",
                                 "nbcjac",  "success", "outcome", "message"};
  const velm::Report& r = sol.report;
  // The number of fields follows the table, but each name also needs its own mxSetField below; a
  // name without one would reach the user as [].
  mxArray* st = mxCreateStructMatrix(1, 1, sizeof fields / sizeof fields[0], fields);
  auto number = [&](const char* f, double v) { mxSetField(st, 0, f, mxCreateDoubleScalar(v)); };
  number("nmeshes", r.meshes);
  number("niter", r.iterations);
  number("nnodes", static_cast<double>(r.nodes));
  number("nelements", static_cast<double>(sol.mesh.elements().size()));
  number("maxerr", r.error);
  number("maxres", largest_residual(sol));
  number("bcres", sol.bc_residual);
  number("nodefun", static_cast<double>(s.ode.calls));
  number("nbcfun", static_cast<double>(s.bc.calls));
  number("nfjac", static_cast<double>(s.fjac.calls));
  number("nbcjac", static_cast<double>(s.bcjac.calls));
  mxSetField(st, 0, "success", mxCreateLogicalScalar(sol.success()));
  mxSetField(st, 0, "outcome", mxCreateString(outcome_name(r.outcome)));
  mxSetField(st, 0, "message", mxCreateString(message));
  return st;
}

}  // namespace

const char* host_name(const char* core) { return renamed(argument_names, core); }

Session::Session(HostErrors errors_) : HostCalls(errors_, argument_names) {}

// The user function a solution's message names ("S" stays: its message is
// of S y(a)).
const char* function_name(const char* core) {
  // A host name with a dot is a field, not a function, and leaves the core name unchanged: "fun"
  // gives "odefun", but "rtol" stays "rtol" because its host name is options.RelTol.
  for (const Rename& r : argument_names)
    if (std::strcmp(core, r.core) == 0 && std::strcmp(core, "S") != 0 &&
        std::strchr(r.host, '.') == nullptr)
      return r.host;
  return core;
}

// Copies output `output` (1-based) of a call, a rows x cols array, to dest:
// entry (r, c) to dest[(r * cols + c) * stride + offset]; keeps the fault
// when it is not that.
bool Session::take(const char* label, int output, mxArray* a, std::size_t rows, std::size_t cols,
                   std::span<double> dest, std::size_t stride, std::size_t offset) {
  // The null test comes first because the mx queries below need a real array.
  if (a == nullptr) {
    keep_formatted("badShape", "%s returned no output %d", label, output);
    return false;
  }
  if (!(mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a))) {
    keep_formatted("badType", "%s must return real full double values, got %s%s%s", label,
                   mxIsComplex(a) ? "complex " : "", mxIsSparse(a) ? "sparse " : "",
                   mxGetClassName(a));
    return false;
  }
  // This must come before the shape test: mxGetN multiplies all dimensions after the first, so a 2
  // x 3 x 4 array would otherwise pass for a 2 x 12 matrix.
  if (mxGetNumberOfDimensions(a) != 2) {
    keep_formatted("badShape", "%s must return a %zu x %zu matrix, got an array of %zu dimensions",
                   label, rows, cols, static_cast<std::size_t>(mxGetNumberOfDimensions(a)));
    return false;
  }
  const velm::Status s = velm::bvp_output_shape(label, mxGetM(a), mxGetN(a), rows, cols);
  if (!s.ok()) {
    keep_refusal(s);
    return false;
  }
  const double* v = data_of(a);
  // Source entries run down the columns, while dest is in row order with points interleaved. With
  // cols = 1, stride = 3 and offset = 1, rows 0 and 1 land in dest[1] and dest[4].
  for (std::size_t c = 0; c < cols; ++c)
    for (std::size_t r = 0; r < rows; ++r) dest[(r * cols + c) * stride + offset] = v[c * rows + r];
  return true;
}

// Gives the parameters the row or column shape they had in solinit.parameters, so user functions
// see the orientation they were written for. p must hold p_rows * p_cols values.
mxArray* Session::parameters(std::span<const double> p) const {
  mxArray* a = mxCreateDoubleMatrix(p_rows, p_cols, mxREAL);
  if (!p.empty()) std::copy(p.begin(), p.end(), mxGetPr(a));
  return a;
}

// Evaluates odefun at the N points of x, with y and f in component-first rows (component r at
// point j is [r * N + j]). region counts from 1; 0 means that the problem has none and no such
// argument is passed. A false return from the body reports a failed call or output.
velm::Callback Session::fun(std::span<const double> x, std::span<const double> y,
                            std::span<const double> p, std::span<double> f, std::size_t region) {
  return guard([&] {
    const std::size_t N = x.size();
    // A vectorized function gets all points in one call, x as a row and y as n x N, and its n x N
    // result is stored with stride 1 and offset 0.
    if (vectorized) {
      Arrays in;
      in.add(host_row(x));
      in.add(host_matrix(y, n, N));
      // The user's argument order is fixed here: x, y, then the region if any, then the parameters
      // if any. The loop below and fun_jac keep the same order.
      if (region > 0) in.add(mxCreateDoubleScalar(static_cast<double>(region)));
      if (m > 0) in.add(parameters(p));
      Arrays out;
      out.count = 1;
      if (!invoke(ode, 1, out.a, in.count, in.a)) return false;
      return take(ode.label, 1, out.a[0], n, N, f, 1, 0);
    }
    // Otherwise there is one call per point, and the first failure ends the loop. Stride N and
    // offset j put the returned column into place j of each component's row.
    for (std::size_t j = 0; j < N; ++j) {
      Arrays in;
      in.add(mxCreateDoubleScalar(x[j]));
      in.add(host_column_at(y, n, N, j));
      if (region > 0) in.add(mxCreateDoubleScalar(static_cast<double>(region)));
      if (m > 0) in.add(parameters(p));
      Arrays out;
      out.count = 1;
      if (!invoke(ode, 1, out.a, in.count, in.a)) return false;
      if (!take(ode.label, 1, out.a[0], n, 1, f, N, j)) return false;
    }
    return true;
  });
}

velm::Callback Session::bcs(std::span<const double> ya, std::span<const double> yb,
                            std::span<const double> p, std::span<double> r) {
  return guard([&] {
    // Multipoint conditions: ya and yb n x R, and n more residuals a region.
    const std::size_t R = ya.size() / n;
    // R, the number of regions, is 1 for a two-point problem. The division needs n > 0, which
    // read_guess ensures by refusing a solinit.y without rows.
    Arrays in;
    in.add(host_matrix(ya, n, R));
    in.add(host_matrix(yb, n, R));
    if (m > 0) in.add(parameters(p));
    Arrays out;
    out.count = 1;
    if (!invoke(bc, 1, out.a, in.count, in.a)) return false;
    // With n = 2, one parameter and R = 3, residuals is 3 and bcfun must return 3 + 2 * 2 = 7
    // values in a column; with R = 1 it is just residuals.
    return take(bc.label, 1, out.a[0], residuals + n * (R - 1), 1, r, 1, 0);
  });
}

// Fills the derivatives point by point, whether or not odefun is vectorized: entry (r, c) of df/dy
// at point j goes to dfdy[(r * n + c) * N + j], and of df/dp to dfdp[(r * m + c) * N + j].
velm::Callback Session::fun_jac(std::span<const double> x, std::span<const double> y,
                                std::span<const double> p, std::span<double> dfdy,
                                std::span<double> dfdp, std::size_t region) {
  return guard([&] {
    const std::size_t N = x.size();
    const int nout = m > 0 ? 2 : 1;
    for (std::size_t j = 0; j < N; ++j) {
      Arrays out;
      out.count = nout;
      // Constant matrices need no call; the same parts are then copied out again for every point.
      if (fjac.given()) {
        Arrays in;
        in.add(mxCreateDoubleScalar(x[j]));
        in.add(host_column_at(y, n, N, j));
        if (region > 0) in.add(mxCreateDoubleScalar(static_cast<double>(region)));
        if (m > 0) in.add(parameters(p));
        if (!invoke(fjac, nout, out.a, in.count, in.a)) return false;
      }
      // The const_cast only meets the signature of take, which reads the array and does not change
      // it.
      mxArray* dy = fjac.given() ? out.a[0] : const_cast<mxArray*>(fjac_constant.parts[0]);
      if (!take("FJacobian", 1, dy, n, n, dfdy, N, j)) return false;
      if (m > 0) {
        mxArray* dp = fjac.given() ? out.a[1] : const_cast<mxArray*>(fjac_constant.parts[1]);
        if (!take("FJacobian", 2, dp, n, m, dfdp, N, j)) return false;
      }
    }
    return true;
  });
}

// Gets the derivatives of the boundary residuals by ya, yb and, with parameters, by p, either from
// the user's function or from the constant parts. Each goes out in plain row order, with residuals
// rows.
velm::Callback Session::bc_jac(std::span<const double> ya, std::span<const double> yb,
                               std::span<const double> p, std::span<double> dya,
                               std::span<double> dyb, std::span<double> dp) {
  return guard([&] {
    const int nout = m > 0 ? 3 : 2;
    Arrays out;
    out.count = nout;
    if (bcjac.given()) {
      Arrays in;
      in.add(host_matrix(ya, n, 1));
      in.add(host_matrix(yb, n, 1));
      if (m > 0) in.add(parameters(p));
      if (!invoke(bcjac, nout, out.a, in.count, in.a)) return false;
    }
    auto part = [&](int k) {
      return bcjac.given() ? out.a[k] : const_cast<mxArray*>(bcjac_constant.parts[k]);
    };
    if (!take("BCJacobian", 1, part(0), residuals, n, dya, 1, 0)) return false;
    if (!take("BCJacobian", 2, part(1), residuals, n, dyb, 1, 0)) return false;
    // Without parameters no third output is asked for and dp is left untouched.
    return m == 0 || take("BCJacobian", 3, part(2), residuals, m, dp, 1, 0);
  });
}

// Prints one line behind: each call sends out the line held before and holds the new one. After
// print("a") and print("b"), only "a" is out, so flush can still reword the last line.
void Session::print(const char* line) {
  if (fault != Pending::none) return;
  // When printing fails, the new line is dropped and the held one stays as it was.
  if (holding && !print_line(held.c_str())) return;
  held = line;
  holding = true;
}

// Sends out the last held line, first exchanging it for message if it is exactly the core's own
// message. Does nothing when no line is held, so a second call is harmless.
void Session::flush(const std::string& core_message, const char* message) {
  if (!holding) return;
  if (held == core_message) held = message;
  // The empty line only pushes the held one out; clearing holding afterwards discards it, so it is
  // not printed.
  print("");
  holding = false;
}

// Call this before read_options, which needs n, m and the number of residuals found here to check
// the shapes of its matrices.
void read_problem(const Call& call, Inputs& in, Session& session) {
  bind(call, session.ode, "odefun", call.array(1));
  bind(call, session.bc, "bcfun", call.array(2));
  read_guess(call, in, session);
}

// The first guess: x (M values), y (n x M, transposed to the core's rows)
// and the parameters.
void read_guess(const Call& call, Inputs& in, Session& session) {
  const mxArray* x = guess_field(call, "x", true);
  const mxArray* y = guess_field(call, "y", true);
  const mxArray* p = guess_field(call, "parameters", false);
  const std::size_t M = mxGetNumberOfElements(x);
  // An empty x passes here with M = 0; solinit.y must then have no columns either.
  if (M > 0 && mxGetM(x) != 1 && mxGetN(x) != 1)
    call.refuse("badShape", "solinit.x must be a vector, got %zu x %zu", mxGetM(x), mxGetN(x));
  // This is a view of the caller's array, not a copy, so solinit must stay alive while the inputs
  // are used.
  in.x = {data_of(x), M};
  in.M = M;
  in.n = mxGetM(y);
  if (in.n == 0)
    call.refuse("badShape", "solinit.y must have a row for each component, got %zu x %zu",
                mxGetM(y), mxGetN(y));
  require_shape(call, "solinit.y", y, in.n, M);
  // Column-major n x M to the core's component-first rows.
  const std::span<double> rows = call.scratch(in.n * M);
  const double* v = data_of(y);
  // With n = 2 and M = 3, the second component at the first point moves from v[1] to rows[3].
  for (std::size_t j = 0; j < M; ++j)
    for (std::size_t c = 0; c < in.n; ++c) rows[c * M + j] = v[j * in.n + c];
  in.y = rows;
  session.n = in.n;
  // An empty parameters field counts as no parameters at all.
  if (p != nullptr && mxGetNumberOfElements(p) > 0) {
    if (mxGetM(p) != 1 && mxGetN(p) != 1)
      call.refuse("badShape", "solinit.parameters must be a vector, got %zu x %zu", mxGetM(p),
                  mxGetN(p));
    in.p = {data_of(p), mxGetNumberOfElements(p)};
    session.m = in.p.size();
    // The shape is kept apart from the values because both the calls to user functions and the
    // returned solution rebuild the parameters in it.
    session.p_rows = mxGetM(p);
    session.p_cols = mxGetN(p);
  }
  // The number of conditions bcfun must return for one region: one for each component and one more
  // for each unknown parameter.
  session.residuals = session.n + session.m;
}

// Reads the options struct in argument k. A gateway with options of its own passes their names,
// and the value of extra_names[i] comes back in extra[i], so extra needs at least as many places.
// Requires read_guess to have run.
void read_options(const Call& call, int k, Inputs& in, Session& session,
                  std::span<const char* const> extra_names, std::span<const mxArray*> extra) {
  // Cleared first, so that nullptr afterwards means the option was absent or left [].
  for (const mxArray*& v : extra) v = nullptr;
  const mxArray* given[n_options] = {};
  for_each_option(call, k, [&](const char* field, const mxArray* v) {
    const mxArray** slot = nullptr;
    for (int i = 0; i < n_options; ++i)
      if (same_name(field, option_names[i])) slot = &given[i];
    // Searched after the common names, so a gateway's own option wins if the names coincide.
    for (std::size_t i = 0; i < extra_names.size(); ++i)
      if (same_name(field, extra_names[i])) slot = &extra[i];
    if (slot == nullptr) {
      // strncat's limit counts the characters to append, without the terminator, hence the - 1; a
      // list too long for the buffer is cut short.
      char list[256];
      std::snprintf(list, sizeof list, "%s", option_list);
      for (const char* name : extra_names) {
        std::strncat(list, ", ", sizeof list - std::strlen(list) - 1);
        std::strncat(list, name, sizeof list - std::strlen(list) - 1);
      }
      call.refuse("badOption",
                  "options has a field %s that %s does not know; it reads %s and "
                  "Verbose",
                  field, call.function(), list);
    }
    // A field left [] (as velm_bvpset leaves those not set) takes its default.
    if (v != nullptr && !(mxIsDouble(v) && mxGetNumberOfElements(v) == 0)) *slot = v;
  });
  const std::size_t n = in.n, m = session.m;
  // From here on, an option not given leaves the value that in or session already holds.
  if (const mxArray* v = given[opt_RelTol]) in.rtol = option_value(call, "RelTol", v);
  if (const mxArray* v = given[opt_AbsTol]) {
    if (!real_doubles(v) || (mxGetM(v) != 1 && mxGetN(v) != 1))
      call.refuse("badOption", "options.AbsTol must be a real double value or vector");
    in.atol = {data_of(v), mxGetNumberOfElements(v)};
  }
  if (const mxArray* v = given[opt_BCTol]) {
    in.bc_tol = option_value(call, "BCTol", v);
    // The flag lets Session::options leave bc_tol at the core's default when the user set none.
    in.has_bc_tol = true;
  }
  if (const mxArray* v = given[opt_ResidualTol])
    in.residual_tol = option_value(call, "ResidualTol", v);
  if (const mxArray* v = given[opt_NMax])
    in.max_nodes = static_cast<std::size_t>(option_whole(call, "NMax", v, 2, INT_MAX));
  if (const mxArray* v = given[opt_MaxMeshes])
    in.max_meshes =
        static_cast<int>(option_whole(call, "MaxMeshes", v, 1, velm::BvpOptions::meshes_limit));
  if (const mxArray* v = given[opt_Verbose])
    in.verbose = static_cast<int>(option_whole(call, "Verbose", v, 0, velm::verbose_limit));
  if (const mxArray* v = given[opt_Vectorized])
    session.vectorized = option_switch(call, "Vectorized", v);
  if (const mxArray* v = given[opt_Stats]) in.stats = option_switch(call, "Stats", v);
  if (const mxArray* v = given[opt_Homotopy]) in.homotopy = option_switch(call, "Homotopy", v);
  if (const mxArray* v = given[opt_SingularTerm]) {
    if (!real_doubles(v))
      call.refuse("badOption", "options.SingularTerm must be a real full double matrix");
    require_shape(call, "options.SingularTerm", v, n, n);
    // The core takes S in row order, so it is transposed into scratch: for n = 2, d[2], the entry
    // in row 0 and column 1, goes to S[1].
    const std::span<double> S = call.scratch(n * n);
    const double* d = data_of(v);
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) S[r * n + c] = d[c * n + r];
    in.S = S;
  }
  if (const mxArray* v = given[opt_FJacobian]) {
    if (is_function(v)) {
      bind(call, session.fjac, "FJacobian", v);
    } else {
      // read_constant goes first because it fills the parts and refuses missing ones; the shape
      // tests then read them. The parts are df/dy, n x n, and with parameters df/dp, n x m.
      read_constant(call, "FJacobian", v, m > 0 ? 2 : 1, session.fjac_constant);
      require_shape(call, "options.FJacobian", session.fjac_constant.parts[0], n, n);
      if (m > 0) require_shape(call, "options.FJacobian{2}", session.fjac_constant.parts[1], n, m);
    }
  }
  if (const mxArray* v = given[opt_BCJacobian]) {
    if (is_function(v)) {
      bind(call, session.bcjac, "BCJacobian", v);
    } else {
      // The parts are the derivatives by ya and yb, each residuals x n, and with parameters the
      // one by p, residuals x m.
      read_constant(call, "BCJacobian", v, m > 0 ? 3 : 2, session.bcjac_constant);
      require_shape(call, "options.BCJacobian{1}", session.bcjac_constant.parts[0],
                    session.residuals, n);
      require_shape(call, "options.BCJacobian{2}", session.bcjac_constant.parts[1],
                    session.residuals, n);
      if (m > 0)
        require_shape(call, "options.BCJacobian{3}", session.bcjac_constant.parts[2],
                      session.residuals, m);
    }
  }
}

// The largest of the elements' rms collocation residuals (Report::residual
// holds the boundary residual).
double largest_residual(const velm::BvpSolution& sol) {
  // Starting from 0 makes a solution without any element residuals report 0.
  double r = 0;
  for (double v : sol.rms_residuals)
    if (!(v <= r)) r = v;
  return r;
}

// Builds the struct returned to the user. Each mxSetField hands its new array over to the struct,
// so nothing is freed here.
mxArray* solution_struct(const velm::BvpSolution& sol, const Session& s, const char* message) {
  // Multipoint: the regions' ends last, after which the breaks are of [0, 1].
  const char* fields[11] = {"x",     "y",      "yp",      "parameters", "solver", "stats",
                            "error", "breaks", "degrees", "message",    "regions"};
  const bool has_p = s.m > 0, multipoint = !sol.regions.empty();
  // Without parameters the later names move down one place over "parameters". That leaves
  // "regions" in both of the last two places, but count is then at most 10, so the second is not
  // used.
  if (!has_p) std::copy(fields + 4, fields + 11, fields + 3);
  const int count = 9 + (has_p ? 1 : 0) + (multipoint ? 1 : 0);
  mxArray* out = mxCreateStructMatrix(1, 1, count, fields);
  if (multipoint) mxSetField(out, 0, "regions", host_matrix(sol.regions, 1, sol.regions.size()));
  const std::size_t n = sol.n, N = sol.x.size();
  mxSetField(out, 0, "x", host_matrix(sol.x, 1, N));
  mxSetField(out, 0, "y", host_matrix(sol.y, n, N));
  mxSetField(out, 0, "yp", host_matrix(sol.yp, n, N));
  if (has_p) {
    mxArray* p = mxCreateDoubleMatrix(s.p_rows, s.p_cols, mxREAL);
    std::copy(sol.p.begin(), sol.p.end(), mxGetPr(p));
    mxSetField(out, 0, "parameters", p);
  }
  mxSetField(out, 0, "solver", mxCreateString("velm_bvp"));
  mxSetField(out, 0, "stats", stats_struct(sol, s, message));
  mxSetField(out, 0, "error", host_matrix(sol.error, n, 1));
  const std::span<const double> breaks = sol.mesh.breaks(), counts = sol.mesh.counts();
  mxSetField(out, 0, "breaks", host_matrix(breaks, 1, breaks.size()));
  mxArray* degrees = mxCreateDoubleMatrix(1, counts.size(), mxREAL);
  // Each element's degree is its count plus one: a count of 3 is reported as 4.
  for (std::size_t e = 0; e < counts.size(); ++e) mxGetPr(degrees)[e] = counts[e] + 1;
  mxSetField(out, 0, "degrees", degrees);
  mxSetField(out, 0, "message", mxCreateString(message));
  return out;
}

// Wraps the inputs and the session's methods as the core's problem. The callbacks capture this, so
// the session must stay in place and outlive the problem.
velm::BvpProblem Session::problem(const Inputs& in) {
  velm::BvpProblem problem;
  problem.n = in.n;
  problem.x = in.x;
  problem.y = in.y;
  problem.p = in.p;
  problem.S = in.S;
  problem.fun = [this](auto x, auto y, auto p, auto f) { return fun(x, y, p, f); };
  // The core counts regions from 0 and the user from 1; the shift also keeps the first region
  // apart from 0, which fun takes as no region.
  problem.fun_region = [this](std::size_t k, auto x, auto y, auto p, auto f) {
    return fun(x, y, p, f, k + 1);
  };
  problem.bc = [this](auto ya, auto yb, auto p, auto r) { return bcs(ya, yb, p, r); };
  // The Jacobian callbacks are set only when the user gave a function or constant matrices;
  // otherwise they stay unset.
  if (fjac.given() || fjac_constant.count > 0) {
    problem.fun_jac = [this](auto x, auto y, auto p, auto dy, auto dp) {
      return fun_jac(x, y, p, dy, dp);
    };
    problem.fun_jac_region = [this](std::size_t k, auto x, auto y, auto p, auto dy, auto dp) {
      return fun_jac(x, y, p, dy, dp, k + 1);
    };
  }
  if (bcjac.given() || bcjac_constant.count > 0)
    problem.bc_jac = [this](auto ya, auto yb, auto p, auto dya, auto dyb, auto dp) {
      return bc_jac(ya, yb, p, dya, dyb, dp);
    };
  return problem;
}

// Carries the options read over to the core's own struct. The print callback also captures this,
// so the session must outlive these options too.
velm::BvpOptions Session::options(const Inputs& in) {
  velm::BvpOptions options;
  options.rtol = in.rtol;
  options.atol.assign(in.atol.begin(), in.atol.end());
  if (in.has_bc_tol) options.bc_tol = in.bc_tol;
  options.residual_tol = in.residual_tol;
  options.max_nodes = in.max_nodes;
  options.max_meshes = in.max_meshes;
  options.homotopy = in.homotopy;
  options.verbose = in.verbose;
  options.print = [this](const char* line) { print(line); };
  return options;
}

bool Session::completed(const velm::Status& s, Result& result) {
  // A refusal ends the verbose lines as they stand.
  if (fault == Pending::none && !s.ok()) flush("", "");
  // Tested after the flush, since printing may itself raise a fault. A fault takes precedence: the
  // core's refusal is stored only when there is none.
  if (fault != Pending::none) return false;
  if (!s.ok()) {
    result.refusal = s;
    return false;
  }
  return true;
}

std::string solution_message(velm::BvpSolution& sol) {
  // The rename comes before the message is formed, so that the text names the user's function; it
  // changes sol itself.
  sol.function = function_name(sol.function);
  return velm::bvp_message(sol, 1);
}

}  // namespace velm::host
