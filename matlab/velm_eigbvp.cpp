// velm_eigbvp(odefun, bcfun, solinit, k, sigma, options) -> res, a struct with the fields
// lambda, err, bound, ferr, sol (one solution struct per eigenvalue, for
// velm_bvp_eval), status, success and message
//
// odefun(x, y, lam) and bcfun(ya, yb, lam) run in the host while the core
// reads the problem's coefficients from them (see <velm/eig.hpp>); their
// faults are kept and raised once the core has returned. Their values may
// be complex.
#include <complex>
#include <cstdio>
#include <cstring>
#include <vector>
#include <velm/eig.hpp>

#include "callbacks.hpp"
#include "options.hpp"

using namespace velm::host;

namespace {

// Passed to HostCalls by EigSession's constructor, with the core's argument name on the left and
// the user's on the right. The core's n maps to solinit.y because n is taken from the row count of
// that field.
constexpr Rename eig_names[] = {{"fun", "odefun"},
                                {"bc", "bcfun"},
                                {"x", "solinit.x"},
                                {"n", "solinit.y"},
                                {"S", "options.SingularTerm"},
                                {"tol", "options.RelTol"},
                                {"max_nodes", "options.NMax"},
                                {"degree", "options.Degree"}};

// The guard lambdas return false once a fault has been kept, which ends the callback. n and
// vectorized must be set before the core makes its first call, as the shapes asked of the user's
// outputs depend on them.
class EigSession : public HostCalls {
 public:
  EigSession() : HostCalls(VELM_HOST_ERRORS, eig_names) {}

  std::size_t n = 0;
  bool vectorized = false;
  HostFunction ode, bc;

  // Fills f component first: component r at point j lands in f[r * N + j], whichever way the user
  // is called. With n = 2 and N = 3, component 1 at point 1 goes to index 4: vectorized as (1 * 3
  // + 1) * 1 + 0, point by point as (1 * 1 + 0) * 3 + 1.
  velm::Callback fun(std::span<const double> x, std::span<const double> y, double lam,
                     std::span<velm::Complex> f) {
    return guard([&] {
      const std::size_t N = x.size();
      // With no points, a vectorized function is still called once, with empty arrays; otherwise
      // it is not called.
      const std::size_t calls = vectorized ? 1 : N;
      for (std::size_t j = 0; j < calls; ++j) {
        Arrays in;
        in.add(vectorized ? host_row(x) : mxCreateDoubleScalar(x[j]));
        in.add(vectorized ? host_matrix(y, n, N) : host_column_at(y, n, N, j));
        in.add(mxCreateDoubleScalar(lam));
        Arrays out;
        out.count = 1;
        // The first failing point ends the loop, so the values of later points in f stay
        // unwritten.
        if (!invoke(ode, 1, out.a, in.count, in.a)) return false;
        if (!take(ode.label, out.a[0], n, vectorized ? N : 1, f, vectorized ? 1 : N, j))
          return false;
      }
      return true;
    });
  }

  // The n residuals are one column, so with a stride of 1 and an offset of 0 residual i goes
  // straight to r[i].
  velm::Callback bcs(std::span<const double> ya, std::span<const double> yb, double lam,
                     std::span<velm::Complex> r) {
    return guard([&] {
      Arrays in;
      in.add(host_matrix(ya, n, 1));
      in.add(host_matrix(yb, n, 1));
      in.add(mxCreateDoubleScalar(lam));
      Arrays out;
      out.count = 1;
      if (!invoke(bc, 1, out.a, in.count, in.a)) return false;
      return take(bc.label, out.a[0], n, 1, r, 1, 0);
    });
  }

 private:
  // A rows x cols real or complex double output into dest, row by row
  // (each value at (r * cols + c) * stride + offset).
  bool take(const char* label, const mxArray* a, std::size_t rows, std::size_t cols,
            std::span<velm::Complex> dest, std::size_t stride, std::size_t offset) {
    // Tested first, since a missing output has no class or size for the checks below to read.
    if (a == nullptr) {
      keep_formatted("badShape", "%s returned no output", label);
      return false;
    }
    // mxIsDouble also holds for complex doubles, so those pass here, while single, integer and
    // logical outputs are refused.
    if (!mxIsDouble(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2) {
      keep_formatted("badType", "%s must return a full double matrix, got %s%s", label,
                     mxIsSparse(a) ? "sparse " : "", mxGetClassName(a));
      return false;
    }
    // Must come before the copy, which reads rows * cols values from the array without looking at
    // its size again.
    const velm::Status s = velm::bvp_output_shape(label, mxGetM(a), mxGetN(a), rows, cols);
    if (!s.ok()) {
      keep_refusal(s);
      return false;
    }
    const double* re = mxGetPr(a);
    const double* im = mxIsComplex(a) ? mxGetPi(a) : nullptr;
    // The host's matrix is column-major, so value (r, c) is read at c * rows + r, while dest runs
    // along each row.
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r < rows; ++r)
        dest[(r * cols + c) * stride + offset] = {re[c * rows + r], im ? im[c * rows + r] : 0.0};
    return true;
  }
};

// A column of complex values (real when every imaginary part is 0).
mxArray* complex_column(std::span<const velm::Complex> v) {
  // An empty v stays real. A NaN imaginary part is not equal to 0, so it makes the column complex
  // rather than being dropped.
  bool real = true;
  for (velm::Complex z : v) real = real && z.imag() == 0;
  mxArray* a = mxCreateDoubleMatrix(v.size(), 1, real ? mxREAL : mxCOMPLEX);
  for (std::size_t i = 0; i < v.size(); ++i) {
    mxGetPr(a)[i] = v[i].real();
    if (!real) mxGetPi(a)[i] = v[i].imag();
  }
  return a;
}

// The fields of each eigenfunction's struct, velm_bvp_eval's kind of solution.
constexpr const char* solution_fields[] = {"solver", "x", "y", "breaks", "degrees"};

// Eigenfunction i into element i of the struct array s.
void eigenfunction(const velm::EigSolution& sol, std::size_t i, const std::vector<double>& degrees,
                   mxArray* s) {
  // The core keeps a component's values together (c * N + j), the host a node's (j * n + c). With
  // n = 2 and N = 3, component 1 at node 0 moves from index 3 to index 1.
  const std::size_t n = sol.n, N = sol.x.size();
  // Decided for each eigenfunction separately, so one struct array may hold both real and complex
  // y.
  bool real = true;
  for (double v : sol.im[i]) real = real && v == 0;
  mxArray* y = mxCreateDoubleMatrix(n, N, real ? mxREAL : mxCOMPLEX);
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t j = 0; j < N; ++j) {
      mxGetPr(y)[j * n + c] = sol.re[i][c * N + j];
      if (!real) mxGetPi(y)[j * n + c] = sol.im[i][c * N + j];
    }
  mxSetField(s, i, "solver", mxCreateString("velm_eigbvp"));
  mxSetField(s, i, "x", host_row(sol.x));
  mxSetField(s, i, "y", y);
  // velm_bvp_eval rebuilds the mesh from breaks and degrees and checks the columns of y against
  // it, so the three must describe the same mesh.
  mxSetField(s, i, "breaks", host_row(sol.mesh.breaks()));
  mxSetField(s, i, "degrees", host_row(degrees));
}

mxArray* result_struct(const velm::EigSolution& sol) {
  // The mesh counts the free nodes of each element, k - 1 for degree k, whereas velm_bvp_eval
  // reads degrees: a count of 3 becomes 4.
  const std::span<const double> counts = sol.mesh.counts();
  std::vector<double> degrees(counts.begin(), counts.end());
  for (double& d : degrees) d += 1;
  const char* fields[] = {"lambda", "err", "bound", "ferr", "sol", "status", "success", "message"};
  mxArray* r = mxCreateStructMatrix(1, 1, 8, fields);
  mxSetField(r, 0, "lambda", complex_column(sol.lambda));
  mxSetField(r, 0, "err", host_matrix(sol.error, sol.error.size(), 1));
  mxSetField(r, 0, "bound", host_matrix(sol.bound, sol.bound.size(), 1));
  mxSetField(r, 0, "ferr", host_matrix(sol.function_error, sol.function_error.size(), 1));
  // mxCreateStructMatrix takes its names through a non-const pointer but only reads them, so
  // casting the const away changes nothing.
  const char** names = const_cast<const char**>(solution_fields);
  // One element per eigenvalue, in the order of lambda. The 5 is the length of solution_fields and
  // must change with it.
  mxArray* sols = mxCreateStructMatrix(1, sol.lambda.size(), 5, names);
  for (std::size_t i = 0; i < sol.lambda.size(); ++i) eigenfunction(sol, i, degrees, sols);
  mxSetField(r, 0, "sol", sols);
  mxSetField(r, 0, "status", mxCreateDoubleScalar(sol.success() ? 0 : 1));
  mxSetField(r, 0, "success", mxCreateLogicalScalar(sol.success()));
  mxSetField(r, 0, "message", mxCreateString(sol.message.c_str()));
  return r;
}

// sigma, input 5: a number (complex too) or 'LR'.
void read_sigma(const Call& call, velm::EigOptions& o) {
  // When sigma is left out, the defaults of EigOptions stand.
  if (!call.given(5)) return;
  const mxArray* a = call.array(5);
  // Text is handled before the numeric test, which would refuse 'LR' for not being a double.
  if (mxGetClassID(a) == mxCHAR_CLASS) {
    if (!is_word(a, "LR")) call.refuse("badOption", "sigma must be a number or 'LR'");
    o.largest_real = true;
    return;
  }
  if (!mxIsDouble(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1)
    call.refuse("badOption", "sigma must be one number or 'LR', got %s", mxGetClassName(a));
  // A complex number is still one element, so it passes the test above; a real one gets an
  // imaginary part of 0.
  o.sigma = {mxGetPr(a)[0], mxIsComplex(a) ? mxGetPi(a)[0] : 0.0};
}

// The options struct, input 6: RelTol, NMax, Vectorized, SingularTerm, Degree.
void read_options(const Call& call, velm::EigOptions& o, EigSession& session,
                  std::span<const double>& S) {
  if (call.given(6) && mxGetClassID(call.array(6)) != mxSTRUCT_CLASS)
    call.refuse("badType", "options must be a struct, got %s", mxGetClassName(call.array(6)));
  for_each_option(call, 6, [&](const char* field, const mxArray* v) {
    // An empty value leaves the default in place. This comes before the names are compared, so an
    // empty field is skipped whatever its name.
    if (v == nullptr || mxGetNumberOfElements(v) == 0) return;
    // A SingularTerm that is not real doubles fails its condition and falls to the last branch,
    // hence the wording of that message. S only views the host's array, still column-major;
    // mexFunction reorders it once n is known.
    if (same_name(field, "RelTol"))
      o.tol = option_value(call, "RelTol", v);
    else if (same_name(field, "NMax"))
      o.max_nodes = static_cast<std::size_t>(option_whole(call, "NMax", v, 1, 1LL << 40));
    else if (same_name(field, "Degree"))
      o.degree = static_cast<int>(option_whole(call, "Degree", v, 1, 1000));
    else if (same_name(field, "Vectorized"))
      session.vectorized = option_switch(call, "Vectorized", v);
    else if (same_name(field, "SingularTerm") && real_doubles(v))
      S = {mxGetPr(v), mxGetNumberOfElements(v)};
    else
      call.refuse("badOption",
                  "options has a field %s that velm_eigbvp does not know (or a value of the "
                  "wrong kind); it reads RelTol, NMax, Degree, Vectorized and SingularTerm",
                  field);
  });
}

}  // namespace

// Reads and checks the inputs, then solves inside session.attempt, and leaves raising errors,
// warnings and outputs to finish_solve. The callbacks use the session, so its functions, n and
// vectorized are all set before eig_bvp runs.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_eigbvp", 1, {function("odefun"), function("bcfun"), record("solinit", "velm_bvpinit")},
      {value("k")});
  // sigma may be a text or a complex number, options a struct: both read here.
  static constexpr Signature with_rest = signature.then_trailing();
  // The count checked here, as the trailing inputs are only these two.
  if (nrhs < 3 || nrhs > 6)
    mexErrMsgIdAndTxt(nrhs < 3 ? "velm_eigbvp:tooFewInputs" : "velm_eigbvp:tooManyInputs",
                      "velm_eigbvp: expected 3 to 6 inputs (odefun, bcfun, solinit, k, sigma, "
                      "options), got %d",
                      nrhs);
  // mexErrMsgIdAndTxt does not return, so from here inputs 1 to 3 exist and only 4 to 6 need a
  // test with given.
  Call call(with_rest, nlhs, plhs, nrhs, prhs);
  EigSession session;
  bind(call, session.ode, "odefun", call.array(1));
  bind(call, session.bc, "bcfun", call.array(2));
  const std::span<const double> x = call.read_field(3, "x");
  const mxArray* y = mxGetField(call.array(3), 0, "y");
  // Only the number of rows of y is used here, not its values. A missing y gives n = 0.
  session.n = y != nullptr ? mxGetM(y) : 0;
  velm::EigOptions o;
  if (call.given(4)) o.k = static_cast<std::size_t>(call.read_whole_count(4, 1000000));
  read_sigma(call, o);
  std::span<const double> S_host;
  read_options(call, o, session, S_host);
  // S column-major in the host, row by row in the core.
  std::vector<double> S(S_host.size());
  const std::size_t n = session.n;
  // With n = 2, S[1], row 0 and column 1, comes from S_host[2]. Any other number of elements is
  // passed on in its own order and length, as there is no n x n matrix to transpose.
  if (S.size() == n * n)
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) S[r * n + c] = S_host[c * n + r];
  else
    S.assign(S_host.begin(), S_host.end());

  velm::EigProblem p;
  p.n = n;
  // These lambdas refer to the session rather than hold it, so it must outlive the solve.
  p.fun = [&session](auto xs, auto ys, double lam, auto f) { return session.fun(xs, ys, lam, f); };
  p.bc = [&session](auto ya, auto yb, double lam, auto r) { return session.bcs(ya, yb, lam, r); };
  p.x = x;
  p.S = S;
  Result result;
  session.attempt("the solve", [&] {
    velm::EigSolution sol;
    const velm::Status s = velm::eig_bvp(p, o, sol);
    // Looked at before the status: when a user's function failed, its own error is the one to
    // raise, not the core's report of a failed callback.
    if (session.fault != Pending::none) return;
    if (!s.ok()) {
      result.refusal = s;
      return;
    }
    // Copied because sol ends with this lambda while result lives on to finish_solve; a longer
    // message is cut to the buffer.
    std::snprintf(result.message, sizeof result.message, "%s", sol.message.c_str());
    // A solve that falls short still returns its struct, with a warning besides.
    result.warn = !sol.success();
    result.out[0] = result_struct(sol);
  });
  // The false stands where velm_bvp passes in.stats: no summary is written here, so there is none
  // to show.
  finish_solve(call, session, result, false, "velm_eigbvp:notConverged");
}
