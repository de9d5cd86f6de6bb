// The boundary-value gateways' shared marshalling (see bvp_host.hpp).
#include "bvp_host.hpp"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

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
                                     {"max_nodes", "options.NMax"},
                                     {"verbose", "options.Verbose"},
                                     {"p_span", "pspan"},
                                     {"p[k]", "solinit.parameters(k)"},
                                     {"max_points", "options.MaxPoints"},
                                     {"step", "options.Step"},
                                     {"max_step", "options.MaxStep"},
                                     {"min_step", "options.MinStep"}};

// The options, as velm_bvpset names them.
enum Option {
  // The order must match option_names: read_options stores the field that matches option_names[i]
  // in given[i] and fetches it again through these constants.
  opt_RelTol,
  opt_AbsTol,
  opt_BCTol,
  opt_NMax,
  opt_SingularTerm,
  opt_FJacobian,
  opt_BCJacobian,
  opt_Vectorized,
  opt_Stats,
  opt_Verbose,
  n_options
};
// A name left out here would leave a null pointer at the end of the array, which same_name would
// dereference.
constexpr const char* option_names[n_options] = {
    "RelTol",    "AbsTol",     "BCTol",      "NMax",  "SingularTerm",
    "FJacobian", "BCJacobian", "Vectorized", "Stats", "Verbose"};
// All but the last, Verbose, which the list's "and" comes before.
constexpr const char* option_list =
    "RelTol, AbsTol, BCTol, NMax, SingularTerm, FJacobian, BCJacobian, Vectorized, Stats";

// An empty array gives nullptr, so the spans built from it are null with length 0. Callers check
// that the array holds real doubles first.
const double* data_of(const mxArray* a) {
  return mxGetNumberOfElements(a) > 0 ? mxGetPr(a) : nullptr;
}

// A Jacobian given as constant matrices: one matrix, or a cell of parts.
void read_constant(const Call& call, const char* name, const mxArray* a, int parts, Constant& out) {
  if (mxGetClassID(a) == mxCELL_CLASS) {
    // The count must match exactly, because the loop below reads cells 0 to parts - 1.
    if (static_cast<int>(mxGetNumberOfElements(a)) != parts)
      call.refuse("badOption", "options.%s as a cell must hold %d matrices, got %zu", name, parts,
                  mxGetNumberOfElements(a));
    // The pointers are borrowed from the cell, not copied. A cell element never assigned comes
    // back null, which the check at the end refuses.
    for (int k = 0; k < parts; ++k) out.parts[k] = mxGetCell(a, k);
  } else if (parts == 1) {
    out.parts[0] = a;
  } else {
    call.refuse("badOption",
                "options.%s must be a function, or a cell of %d matrices when there are %s", name,
                parts, parts == 2 ? "parameters" : "two or more parts");
  }
  // A count above 0 is what makes problem() install the Jacobian callback when no function was
  // given.
  out.count = parts;
  for (int k = 0; k < parts; ++k)
    if (out.parts[k] == nullptr || !real_doubles(out.parts[k]))
      call.refuse("badOption", "options.%s must hold real full double matrices (part %d is not)",
                  name, k + 1);
}

// A field of solinit that must be a real double array; nullptr when absent
// and not required.
const mxArray* guess_field(const Call& call, const char* name, bool required) {
  // Argument 3 is solinit; only its first struct element is read.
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

// Uses the same core check that take applies to what the user's functions return, so inputs and
// outputs are held to one rule for shapes.
void require_shape(const Call& call, const char* name, const mxArray* a, std::size_t rows,
                   std::size_t cols) {
  call.require(velm::bvp_output_shape(name, mxGetM(a), mxGetN(a), rows, cols));
}

// Collects the solver's report and the session's call counters in one struct. mxSetField does not
// add fields, so a name set below must also stand in the list of fields.
mxArray* stats_struct(const velm::BvpSolution& sol, const Session& s, const char* message) {
  static const char* fields[] = {"nmeshes", "niter",   "nnodes",  "nelements", "maxerr",
                                 "maxres",  "bcres",   "nodefun", "nbcfun",    "nfjac",
                                 "nbcjac",  "success", "outcome", "message"};
  const velm::Report& r = sol.report;
  mxArray* st = mxCreateStructMatrix(1, 1, sizeof fields / sizeof fields[0], fields);
  auto number = [&](const char* f, double v) { mxSetField(st, 0, f, mxCreateDoubleScalar(v)); };
  number("nmeshes", r.meshes);
  number("niter", r.iterations);
  number("nnodes", static_cast<double>(r.nodes));
  number("nelements", static_cast<double>(sol.mesh.elements().size()));
  number("maxerr", r.error);
  number("maxres", largest_residual(sol));
  number("bcres", sol.bc_residual);
  // These counters come from invoke and count calls to the host, not points. With Vectorized on,
  // one call covers all N points; otherwise the same evaluation adds N. A constant Jacobian makes
  // no call, so its count stays put.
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

// Whether a is a function handle or a name.
bool is_function(const mxArray* a) {
  // A name must be a nonempty char array of one row. For the Jacobian options this choice decides
  // the path: whatever is not a function here is read as constant matrices.
  const mxClassID c = mxGetClassID(a);
  return c == mxFUNCTION_CLASS || (c == mxCHAR_CLASS && mxGetNumberOfElements(a) > 0 &&
                                   mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1);
}

// A name without an entry comes back as the same pointer, so the result points either into the
// table or to the caller's string and must not be freed.
const char* renamed(std::span<const Rename> names, const char* core) {
  for (const Rename& r : names)
    if (std::strcmp(core, r.core) == 0) return r.host;
  return core;
}

const char* host_name(const char* core) { return renamed(argument_names, core); }

// The user function a solution's message names ("S" stays: its message is
// of S y(a)).
const char* function_name(const char* core) {
  // A host name with a dot is a field of solinit or options, not a function, and is passed over.
  // So "fun" gives "odefun", while "rtol" comes back as it is.
  for (const Rename& r : argument_names)
    if (std::strcmp(core, r.core) == 0 && std::strcmp(core, "S") != 0 &&
        std::strchr(r.host, '.') == nullptr)
      return r.host;
  return core;
}

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
bool same_name(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // At least one string has ended here, so they are equal only if both have. "on" against "one"
  // compares the terminator with 'e' and fails.
  return *a == *b;
}

// A real, full double matrix (2-D).
bool real_doubles(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfDimensions(a) == 2;
}

// Binds f to a handle, or to the name of a function the host knows (what
// exist calls a file, a module, a built-in or a command-line function).
void bind(const Call& call, HostFunction& f, const char* label, const mxArray* a) {
  f.label = label;
  if (mxGetClassID(a) == mxFUNCTION_CLASS) {
    // With a handle, f.name becomes feval and invoke puts the handle in front of the inputs.
    // Without one, invoke calls f.name directly.
    f.handle = a;
    std::snprintf(f.name, sizeof f.name, "feval");
    return;
  }
  // mxGetString reports failure when the name does not fit in f.name. exist is then not asked
  // about the cut name, k stays 0 and the name is refused.
  const bool whole = mxGetString(a, f.name, sizeof f.name) == 0;
  mxArray* in = const_cast<mxArray*>(a);
  mxArray* kind = nullptr;
  const bool asked = whole && mexCallMATLAB(1, &kind, 1, &in, "exist") == 0 && kind != nullptr;
  const double k =
      asked && mxIsDouble(kind) && mxGetNumberOfElements(kind) == 1 ? mxGetPr(kind)[0] : 0;
  // Freed before the check below, since refuse does not return.
  if (kind != nullptr) mxDestroyArray(kind);
  if (!(k == 2 || k == 3 || k == 5 || k == 6 || k == 103))
    call.refuse("badType", "%s names no function: '%.40s'", label, f.name);
}

// Passes the handle, if there is one, then the inputs, then the user's trailing arguments. On
// failure it keeps the error in the form the host gives it and returns false; raise reports it
// later, once the solver has been left.
bool HostCalls::invoke(HostFunction& f, int nout, mxArray* out[], int nin, mxArray* in[]) {
  // Counted before the call, so a call that fails is counted too.
  ++f.calls;
  // The handle, at most max_call_inputs inputs and the trailing ones.
  mxArray* args[max_call_inputs + 1 + max_trailing];
  int k = 0;
  // Together with the bound on the trailing arguments below, this keeps k within the size of args.
  if (nin > max_call_inputs) nin = max_call_inputs;
  if (f.handle != nullptr) args[k++] = const_cast<mxArray*>(f.handle);
  for (int i = 0; i < nin; ++i) args[k++] = in[i];
  for (std::size_t i = 0; i < extra.size() && i < static_cast<std::size_t>(max_trailing); ++i)
    args[k++] = const_cast<mxArray*>(extra[i]);
  // An output the host does not set then stays null, which take reports as a missing output
  // instead of reading a stray pointer.
  for (int i = 0; i < nout; ++i) out[i] = nullptr;
  if (errors == HostErrors::exceptions) {
    // Octave's trapped call keeps no trace of the error; an untrapped one
    // unwinds as the host's own exception, which carries the user's
    // identifier, message and stack, and Ctrl-C arrives the same way.
    try {
      mexCallMATLAB(nout, out, k, args, f.name);
      return true;
    } catch (...) {
      fault = Fault::host_error;
      error = std::current_exception();
      return false;
    }
  }
  // The trap returns null on success and otherwise an exception object, which raise hands to
  // rethrow.
  mxArray* e = mexCallMATLABWithTrap(nout, out, k, args, f.name);
  if (e == nullptr) return true;
  fault = Fault::host_error;
  exception = e;
  return false;
}

// Copies output `output` (1-based) of a call, a rows x cols array, to dest:
// entry (r, c) to dest[(r * cols + c) * stride + offset]; keeps the fault
// when it is not that.
bool Session::take(const char* label, int output, mxArray* a, std::size_t rows, std::size_t cols,
                   std::span<double> dest, std::size_t stride, std::size_t offset) {
  // invoke cleared the outputs, so null means that the function did not set this one.
  if (a == nullptr) {
    fault = Fault::message;
    std::snprintf(id, sizeof id, "badShape");
    std::snprintf(text, sizeof text, "%s returned no output %d", label, output);
    return false;
  }
  // The type is tested apart from the number of dimensions, so that each gets its own identifier
  // and message.
  if (!(mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a))) {
    fault = Fault::message;
    std::snprintf(id, sizeof id, "badType");
    std::snprintf(text, sizeof text, "%s must return real full double values, got %s%s%s", label,
                  mxIsComplex(a) ? "complex " : "", mxIsSparse(a) ? "sparse " : "",
                  mxGetClassName(a));
    return false;
  }
  if (mxGetNumberOfDimensions(a) != 2) {
    fault = Fault::message;
    std::snprintf(id, sizeof id, "badShape");
    std::snprintf(text, sizeof text,
                  "%s must return a %zu x %zu matrix, got an array of %zu dimensions", label, rows,
                  cols, static_cast<std::size_t>(mxGetNumberOfDimensions(a)));
    return false;
  }
  // A wrong size is kept as a status instead of text, because the core's shape check makes it;
  // raise then refuses with that status.
  const velm::Status s = velm::bvp_output_shape(label, mxGetM(a), mxGetN(a), rows, cols);
  if (!s.ok()) {
    fault = Fault::refusal;
    status = s;
    return false;
  }
  // Only now are type and size known to fit, so reading rows * cols values through v stays in
  // bounds.
  const double* v = data_of(a);
  // Turns the host's column order into rows, spread by stride. With rows = 2, cols = 1, stride = 3
  // and offset = 1, entry (1, 0) goes to dest[(1 * 1 + 0) * 3 + 1] = dest[4], the second component
  // at the second of three points.
  for (std::size_t c = 0; c < cols; ++c)
    for (std::size_t r = 0; r < rows; ++r) dest[(r * cols + c) * stride + offset] = v[c * rows + r];
  return true;
}

// Gives the parameters the shape solinit.parameters had, recorded by read_guess, so the user's
// functions see a row or a column just as it was supplied. p must hold no more than p_rows *
// p_cols values.
mxArray* Session::parameters(std::span<const double> p) const {
  mxArray* a = mxCreateDoubleMatrix(p_rows, p_cols, mxREAL);
  if (!p.empty()) std::copy(p.begin(), p.end(), mxGetPr(a));
  return a;
}

// Evaluates the differential equation at N points. f is filled component by component, with entry
// (c, j) at c * N + j, whether the host is called once for all points or once for each.
velm::Callback Session::fun(std::span<const double> x, std::span<const double> y,
                            std::span<const double> p, std::span<double> f) {
  return guard([&] {
    const std::size_t N = x.size();
    // One call takes x as a 1 x N row and y as n x N, and must return n x N. Stride 1 and offset 0
    // make take a plain transposition.
    if (vectorized) {
      Arrays in;
      in.add(host_row(x));
      in.add(host_matrix(y, n, N));
      if (m > 0) in.add(parameters(p));
      Arrays out;
      out.count = 1;
      if (!invoke(ode, 1, out.a, in.count, in.a)) return false;
      return take(ode.label, 1, out.a[0], n, N, f, 1, 0);
    }
    // One call for each point, given a scalar x and a column y. The first failure ends the loop,
    // leaving the later points of f unset.
    for (std::size_t j = 0; j < N; ++j) {
      Arrays in;
      in.add(mxCreateDoubleScalar(x[j]));
      in.add(host_column_at(y, n, N, j));
      if (m > 0) in.add(parameters(p));
      Arrays out;
      out.count = 1;
      if (!invoke(ode, 1, out.a, in.count, in.a)) return false;
      // Stride N and offset j put the returned column at place j of each component's row.
      if (!take(ode.label, 1, out.a[0], n, 1, f, N, j)) return false;
    }
    return true;
  });
}

// Evaluates the boundary conditions from the two end values. The user's function must return a
// column of n + m residuals, the count read_guess sets.
velm::Callback Session::bcs(std::span<const double> ya, std::span<const double> yb,
                            std::span<const double> p, std::span<double> r) {
  return guard([&] {
    Arrays in;
    in.add(host_matrix(ya, n, 1));
    in.add(host_matrix(yb, n, 1));
    if (m > 0) in.add(parameters(p));
    Arrays out;
    out.count = 1;
    if (!invoke(bc, 1, out.a, in.count, in.a)) return false;
    return take(bc.label, 1, out.a[0], residuals, 1, r, 1, 0);
  });
}

// Fills the derivatives by y, and by p when there are parameters, point by point. Entry (r, c) at
// point j goes to dfdy[(r * n + c) * N + j]: with n = 2 and N = 3, entry (0, 1) at point 1 lands
// at index 4.
velm::Callback Session::fun_jac(std::span<const double> x, std::span<const double> y,
                                std::span<const double> p, std::span<double> dfdy,
                                std::span<double> dfdp) {
  return guard([&] {
    const std::size_t N = x.size();
    // The user's function is asked for the second output, the derivative by the parameters, only
    // when there are any.
    const int nout = m > 0 ? 2 : 1;
    for (std::size_t j = 0; j < N; ++j) {
      Arrays out;
      out.count = nout;
      if (fjac.given()) {
        Arrays in;
        in.add(mxCreateDoubleScalar(x[j]));
        in.add(host_column_at(y, n, N, j));
        if (m > 0) in.add(parameters(p));
        if (!invoke(fjac, nout, out.a, in.count, in.a)) return false;
      }
      // A constant Jacobian goes through take as well, so the same matrix is copied to each point
      // without calling the host.
      mxArray* dy = fjac.given() ? out.a[0] : const_cast<mxArray*>(fjac_constant.parts[0]);
      if (!take("FJacobian", 1, dy, n, n, dfdy, N, j)) return false;
      if (m > 0) {
        // parts[1] is set whenever m > 0, because read_options then demands two parts.
        mxArray* dp = fjac.given() ? out.a[1] : const_cast<mxArray*>(fjac_constant.parts[1]);
        if (!take("FJacobian", 2, dp, n, m, dfdp, N, j)) return false;
      }
    }
    return true;
  });
}

// Fills the derivatives of the residuals by ya, yb and p, each held row by row. The source is
// either one call to the user's function or the constant matrices, and both pass through the same
// checks in take.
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
    // Chooses between the call's output k and constant part k, so the lines below need not know
    // which was given.
    auto part = [&](int k) {
      return bcjac.given() ? out.a[k] : const_cast<mxArray*>(bcjac_constant.parts[k]);
    };
    if (!take("BCJacobian", 1, part(0), residuals, n, dya, 1, 0)) return false;
    if (!take("BCJacobian", 2, part(1), residuals, n, dyb, 1, 0)) return false;
    // Without parameters there is no third part, and the short circuit keeps part(2) from being
    // read.
    return m == 0 || take("BCJacobian", 3, part(2), residuals, m, dp, 1, 0);
  });
}

// Runs one line behind: each new line prints the one before it and is then held itself. This lets
// flush still replace the last line. After a fault nothing more is printed.
void Session::print(const char* line) {
  if (fault != Fault::none) return;
  if (holding) {
    // Ctrl-C may arrive while Octave prints.
    try {
      mexPrintf("%s\n", held.c_str());
    } catch (...) {
      // Only in the exceptions mode is a throw from printing kept as a fault for raise; otherwise
      // it passes through.
      if (errors != HostErrors::exceptions) throw;
      fault = Fault::host_error;
      error = std::current_exception();
      return;
    }
  }
  held = line;
  holding = true;
}

// Ends the held output. If the last line is the core's final message, it is swapped for the one
// that uses the user's names.
void Session::flush(const std::string& core_message, const char* message) {
  if (!holding) return;
  if (held == core_message) held = message;
  // The empty line pushes out the held one and would itself be held; clearing holding drops it
  // unprinted.
  print("");
  holding = false;
}

// The value of an option that must be one real double.
double option_value(const Call& call, const char* name, const mxArray* a) {
  if (!real_doubles(a) || mxGetNumberOfElements(a) != 1)
    call.refuse("badOption", "options.%s must be one real double value, got a %zux%zu %s", name,
                mxGetM(a), mxGetN(a), mxGetClassName(a));
  return mxGetPr(a)[0];
}

// A whole number lo .. hi.
long long option_whole(const Call& call, const char* name, const mxArray* a, long long lo,
                       long long hi) {
  const double v = option_value(call, name, a);
  // Written as a negated range test so that NaN, which fails every comparison, is refused as well.
  // The cast below then sees only whole values in range: 2.5 differs from its floor 2 and is
  // refused.
  if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi) && v == std::floor(v))) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.17g", v);
    call.refuse("badTolerance", "options.%s must be an integer from %lld to %lld, got %s", name, lo,
                hi, shown);
  }
  return static_cast<long long>(v);
}

// An 'on' or 'off' option (or true or false).
bool option_switch(const Call& call, const char* name, const mxArray* a) {
  if (mxGetClassID(a) == mxCHAR_CLASS) {
    char t[8] = {};
    // t has room for seven characters and the terminator. Longer text cannot be "on" or "off" and
    // falls through to the refusal.
    if (mxGetNumberOfElements(a) < sizeof t && mxGetString(a, t, sizeof t) == 0) {
      if (same_name(t, "on")) return true;
      if (same_name(t, "off")) return false;
    }
  } else if ((mxIsLogical(a) || real_doubles(a)) && mxGetNumberOfElements(a) == 1) {
    // A logical or a double counts as on when it is not zero.
    return mxIsLogical(a) ? mxGetLogicals(a)[0] != 0 : mxGetPr(a)[0] != 0;
  }
  call.refuse("badOption", "options.%s must be 'on' or 'off'", name);
}

// Must run before read_options, which checks its matrices against the n, m and residuals that
// read_guess stores in the session.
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
  // A vector may lie either way, so only an array with neither dimension equal to 1 is refused. An
  // empty x passes here.
  if (M > 0 && mxGetM(x) != 1 && mxGetN(x) != 1)
    call.refuse("badShape", "solinit.x must be a vector, got %zu x %zu", mxGetM(x), mxGetN(x));
  // x points into the host's array, which must therefore outlive in. y is copied below because its
  // order differs.
  in.x = {data_of(x), M};
  in.M = M;
  in.n = mxGetM(y);
  if (in.n == 0)
    call.refuse("badShape", "solinit.y must have a row for each component, got %zu x %zu",
                mxGetM(y), mxGetN(y));
  // Checked before the copy, which reads n * M values.
  require_shape(call, "solinit.y", y, in.n, M);
  // Column-major n x M to the core's component-first rows.
  const std::span<double> rows = call.scratch(in.n * M);
  const double* v = data_of(y);
  // With n = 2 and M = 3, component 1 at node 0 is v[0 * 2 + 1] = v[1] and goes to rows[1 * 3 + 0]
  // = rows[3].
  for (std::size_t j = 0; j < M; ++j)
    for (std::size_t c = 0; c < in.n; ++c) rows[c * M + j] = v[j * in.n + c];
  in.y = rows;
  session.n = in.n;
  // A missing or empty field leaves in.p and session.m as they were, so the problem counts as one
  // without parameters.
  if (p != nullptr && mxGetNumberOfElements(p) > 0) {
    if (mxGetM(p) != 1 && mxGetN(p) != 1)
      call.refuse("badShape", "solinit.parameters must be a vector, got %zu x %zu", mxGetM(p),
                  mxGetN(p));
    in.p = {data_of(p), mxGetNumberOfElements(p)};
    session.m = in.p.size();
    // The shape is kept so that the user's functions and the returned solution get the parameters
    // back the way they came.
    session.p_rows = mxGetM(p);
    session.p_cols = mxGetN(p);
  }
  // Each unknown parameter needs one more boundary condition: n = 2 and m = 1 make 3 residuals.
  session.residuals = session.n + session.m;
}

// Works in two passes: it first sorts the fields into slots by name, refusing unknown ones, then
// reads the slots that were filled. The caller's own options come back unread in extra, which
// needs a place for each of extra_names.
void read_options(const Call& call, int k, Inputs& in, Session& session,
                  std::span<const char* const> extra_names, std::span<const mxArray*> extra) {
  // Cleared first, so that null afterwards means the option was not given.
  for (const mxArray*& v : extra) v = nullptr;
  const mxArray* given[n_options] = {};
  for_each_option(call, k, [&](const char* field, const mxArray* v) {
    const mxArray** slot = nullptr;
    // Matching ignores case. The extra names are searched second, so they win if a name stands in
    // both lists.
    for (int i = 0; i < n_options; ++i)
      if (same_name(field, option_names[i])) slot = &given[i];
    for (std::size_t i = 0; i < extra_names.size(); ++i)
      if (same_name(field, extra_names[i])) slot = &extra[i];
    if (slot == nullptr) {
      char list[256];
      std::snprintf(list, sizeof list, "%s", option_list);
      for (const char* name : extra_names) {
        // strncat writes a terminator after the characters it adds, hence the - 1. A list too long
        // for the buffer is cut short.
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
  // Both were set by read_guess and fix the shapes demanded below.
  const std::size_t n = in.n, m = session.m;
  if (const mxArray* v = given[opt_RelTol]) in.rtol = option_value(call, "RelTol", v);
  if (const mxArray* v = given[opt_AbsTol]) {
    if (!real_doubles(v) || (mxGetM(v) != 1 && mxGetN(v) != 1))
      call.refuse("badOption", "options.AbsTol must be a real double value or vector");
    // The span points into the host's array; Session::options later copies the values.
    in.atol = {data_of(v), mxGetNumberOfElements(v)};
  }
  if (const mxArray* v = given[opt_BCTol]) {
    // The flag set with it lets Session::options leave the core's own default in place when BCTol
    // is not given.
    in.bc_tol = option_value(call, "BCTol", v);
    in.has_bc_tol = true;
  }
  if (const mxArray* v = given[opt_NMax])
    in.max_nodes = static_cast<std::size_t>(option_whole(call, "NMax", v, 2, INT_MAX));
  if (const mxArray* v = given[opt_Verbose])
    in.verbose = static_cast<int>(option_whole(call, "Verbose", v, 0, 2));
  if (const mxArray* v = given[opt_Vectorized])
    session.vectorized = option_switch(call, "Vectorized", v);
  if (const mxArray* v = given[opt_Stats]) in.stats = option_switch(call, "Stats", v);
  if (const mxArray* v = given[opt_SingularTerm]) {
    if (!real_doubles(v))
      call.refuse("badOption", "options.SingularTerm must be a real full double matrix");
    require_shape(call, "options.SingularTerm", v, n, n);
    // The matrix is copied because the core wants it row by row. With n = 2, entry (0, 1) is d[2]
    // and becomes S[1].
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
      // One matrix for the derivative by y, and a second for that by p when there are parameters.
      read_constant(call, "FJacobian", v, m > 0 ? 2 : 1, session.fjac_constant);
      // Checked now, so that a wrong size is refused before the solver starts and not at its first
      // use.
      require_shape(call, "options.FJacobian", session.fjac_constant.parts[0], n, n);
      if (m > 0) require_shape(call, "options.FJacobian{2}", session.fjac_constant.parts[1], n, m);
    }
  }
  if (const mxArray* v = given[opt_BCJacobian]) {
    if (is_function(v)) {
      bind(call, session.bcjac, "BCJacobian", v);
    } else {
      // The parts are the derivatives by ya, by yb and, with parameters, by p. Each has one row
      // for each residual.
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

// Values held row by row (rows x cols) as a host array.
mxArray* host_matrix(std::span<const double> v, std::size_t rows, std::size_t cols) {
  // The opposite of the copy in read_guess: for 2 x 3, v[3] is entry (1, 0) and goes to d[1]. The
  // caller owns the new array.
  mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
  if (rows * cols == 0) return a;
  double* d = mxGetPr(a);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) d[c * rows + r] = v[r * cols + c];
  return a;
}

mxArray* host_row(std::span<const double> v) {
  mxArray* a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
  if (!v.empty()) std::copy(v.begin(), v.end(), mxGetPr(a));
  return a;
}

// Picks point j out of values stored component by component, so consecutive components lie N
// apart: with n = 2, N = 3 and j = 1 it takes v[1] and v[4].
mxArray* host_column_at(std::span<const double> v, std::size_t n, std::size_t N, std::size_t j) {
  mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
  double* d = mxGetPr(a);
  for (std::size_t c = 0; c < n; ++c) d[c] = v[c * N + j];
  return a;
}

// The largest of the elements' rms collocation residuals (Report::residual
// holds the boundary residual).
double largest_residual(const velm::BvpSolution& sol) {
  // Starting from 0 makes a solution without elements report 0.
  double r = 0;
  for (double v : sol.rms_residuals)
    if (!(v <= r)) r = v;
  return r;
}

// Builds the struct returned to the user. The parameters field exists only when the problem has
// parameters, hence two lists of names; the counts 10 and 9 passed below must follow their
// lengths.
mxArray* solution_struct(const velm::BvpSolution& sol, const Session& s, const char* message) {
  static const char* with_p[] = {"x",     "y",     "yp",     "parameters", "solver",
                                 "stats", "error", "breaks", "degrees",    "message"};
  static const char* without_p[] = {"x",     "y",      "yp",      "solver", "stats",
                                    "error", "breaks", "degrees", "message"};
  const bool has_p = s.m > 0;
  mxArray* out =
      has_p ? mxCreateStructMatrix(1, 1, 10, with_p) : mxCreateStructMatrix(1, 1, 9, without_p);
  const std::size_t n = sol.n, N = sol.x.size();
  // Each new array is handed over to the struct by mxSetField and is not freed here.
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
  // Each degree is the element's count plus one, so a count of 3 is shown as 4.
  for (std::size_t e = 0; e < counts.size(); ++e) mxGetPr(degrees)[e] = counts[e] + 1;
  mxSetField(out, 0, "degrees", degrees);
  mxSetField(out, 0, "message", mxCreateString(message));
  return out;
}

// The first fault wins: a later message must not hide the one that stopped the solve. Text longer
// than the buffers is cut.
void HostCalls::keep_message(const char* mnemonic, const char* what) {
  if (fault != Fault::none) return;
  fault = Fault::message;
  std::snprintf(id, sizeof id, "%s", mnemonic);
  std::snprintf(text, sizeof text, "%s", what);
}

// Ties the core's callbacks to this session. The lambdas hold this, so the session must stay in
// place and alive as long as the problem is used.
velm::BvpProblem Session::problem(const Inputs& in) {
  velm::BvpProblem problem;
  problem.n = in.n;
  problem.x = in.x;
  problem.y = in.y;
  problem.p = in.p;
  problem.S = in.S;
  problem.fun = [this](auto x, auto y, auto p, auto f) { return fun(x, y, p, f); };
  problem.bc = [this](auto ya, auto yb, auto p, auto r) { return bcs(ya, yb, p, r); };
  // The callback is set only for a Jacobian given as a function or as matrices; otherwise it stays
  // as BvpProblem makes it.
  if (fjac.given() || fjac_constant.count > 0)
    problem.fun_jac = [this](auto x, auto y, auto p, auto dy, auto dp) {
      return fun_jac(x, y, p, dy, dp);
    };
  if (bcjac.given() || bcjac_constant.count > 0)
    problem.bc_jac = [this](auto ya, auto yb, auto p, auto dya, auto dyb, auto dp) {
      return bc_jac(ya, yb, p, dya, dyb, dp);
    };
  return problem;
}

// Like problem(), the print callback holds this and needs the session alive during the solve.
velm::BvpOptions Session::options(const Inputs& in) {
  velm::BvpOptions options;
  options.rtol = in.rtol;
  options.atol.assign(in.atol.begin(), in.atol.end());
  if (in.has_bc_tol) options.bc_tol = in.bc_tol;
  options.max_nodes = in.max_nodes;
  options.verbose = in.verbose;
  options.print = [this](const char* line) { print(line); };
  return options;
}

// Tells whether the solve ran to an end with a solution to return. On false, the cause is either
// in fault or in result.refusal, and finish_solve reports it.
bool Session::completed(const velm::Status& s, Result& result) {
  // A refusal ends the verbose lines as they stand.
  if (fault == Fault::none && !s.ok()) flush("", "");
  // Tested after the flush, because printing the held line can itself raise a fault. A fault takes
  // precedence over the core's status, which is then not stored.
  if (fault != Fault::none) return false;
  if (!s.ok()) {
    result.refusal = s;
    return false;
  }
  return true;
}

// Turns the kept fault into the host's error. It comes back to the caller only when there was
// none, so whatever needs freeing must be freed before.
void HostCalls::raise(const Call& call) {
  switch (fault) {
    case Fault::host_error:
      // The user's own error (or Ctrl-C), raised as the host raised it.
      if (errors == HostErrors::exceptions) std::rethrow_exception(error);
      mexCallMATLAB(0, nullptr, 1, &exception, "rethrow");
      break;
    case Fault::refusal:
      // The core's argument name is replaced by the user's, for example "rtol" by
      // "options.RelTol".
      status.argument = host_name(status.argument);
      // refuse does not return, so control does not run on into the next case.
      call.refuse(status);
    case Fault::message:
      // The text goes in as an argument, not as the format, so a percent sign in it is printed as
      // it stands.
      call.refuse(id, "%s", text);
    case Fault::none:
      break;
  }
}

// The common end of a solve, in a fixed order: faults, then the core's refusal, then outputs,
// summary and warning. The two error steps leave the function, so the outputs are handed over only
// after both have passed.
void finish_solve(Call& call, HostCalls& calls, Result& result, const char* (*rename)(const char*),
                  bool stats, const char* warning) {
  // The arrays are freed before raise, which does not return when there is a fault.
  if (calls.fault != Fault::none)
    for (mxArray*& a : result.out)
      if (a != nullptr) {
        mxDestroyArray(a);
        a = nullptr;
      }
  calls.raise(call);
  if (!result.refusal.ok()) {
    // The caller supplies the renaming, so each gateway can use its own names for the core's
    // arguments.
    result.refusal.argument = rename(result.refusal.argument);
    call.refuse(result.refusal);
  }
  // The first output must exist by now; the later ones are handed over only if they were made. k
  // counts from 1, the array from 0.
  call.adopt(1, result.out[0]);
  for (int k = 2; k <= static_cast<int>(std::size(result.out)); ++k)
    if (result.out[k - 1] != nullptr) call.adopt(k, result.out[k - 1]);
  if (stats) mexPrintf("%s", result.summary);
  if (result.warn) mexWarnMsgIdAndTxt(warning, "%s", result.message);
  call.finish();
}

// Replaces the function's name in sol itself, before the message is formed from it, so later
// readers of sol see the user's name too. A second call changes nothing, as "odefun" is not a core
// name.
std::string solution_message(velm::BvpSolution& sol) {
  sol.function = function_name(sol.function);
  return velm::bvp_message(sol, 1);
}

}  // namespace velm::host
