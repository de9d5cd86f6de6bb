#pragma once
// What the boundary-value gateways (velm_bvp, velm_continuation) share: the
// user's functions called from the core's callbacks, the guess and the
// options read from bvp4c-style inputs, and the solution struct.
//
// The user's functions run in the host while the core works. A host error
// in one of them (or Ctrl-C, which Octave delivers as an exception out of
// the call) is kept, the core is told the call failed and unwinds its own
// state, and the error is raised once the core has returned. Every other
// fault of a callback (an output of the wrong size or class) is kept as a
// refusal and raised the same way.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <velm/bvp.hpp>

#include "marshal.hpp"

namespace velm::host {

// How the host reports the error of a function it calls: Octave's
// mexCallMATLAB unwinds with the host's own exception, MATLAB's trapped
// call hands back the MException. Each gateway passes its host's way.
enum class HostErrors { exceptions, trapped };
#if defined(HAVE_OCTAVE)
#define VELM_HOST_ERRORS ::velm::host::HostErrors::exceptions
#else
#define VELM_HOST_ERRORS ::velm::host::HostErrors::trapped
#endif

// A name of the core's (an argument, an option, a function) and the
// user's name for it.
struct Rename {
  const char* core;
  const char* host;
};
// The user's name for core in names, or core itself when names has none.
const char* renamed(std::span<const Rename> names, const char* core);

// The user's name for what the core names (a refusal's argument).
const char* host_name(const char* core);
// The user function a solution's message names ("S" stays: its message is
// of S y(a)).
const char* function_name(const char* core);

// Whether two option names are the same, in any case.
bool same_name(const char* a, const char* b);
// A real, full double matrix (2-D).
bool real_doubles(const mxArray* a);

// A user function: a handle, called through feval, or a name.
struct HostFunction {
  const char* label = "";  // how messages name it
  const mxArray* handle = nullptr;
  char name[64] = {};  // the function's name, or "feval" for a handle
  std::size_t calls = 0;
  bool given() const { return name[0] != '\0'; }
};

// Whether a is a function handle or a name.
bool is_function(const mxArray* a);

// Binds f to a handle, or to the name of a function the host knows.
void bind(const Call& call, HostFunction& f, const char* label, const mxArray* a);

// A constant Jacobian given as matrices: column-major, as the host holds them.
struct Constant {
  const mxArray* parts[3] = {};
  int count = 0;
};

// What the user gave, in host memory.
struct Inputs {
  std::span<const double> x, y, p, S;
  std::size_t n = 0, M = 0;
  double rtol = 1e-3, bc_tol = 0;
  bool has_bc_tol = false;  // BCTol given; otherwise the core takes RelTol
  std::span<const double> atol;
  std::size_t max_nodes = 1000;
  int verbose = 0;
  bool stats = false;
};

// What the call raises when the core returns.
enum class Fault { none, host_error, refusal, message };

// The user's functions of one call are called through this: the first
// fault of any of them is kept, and raised once the core has returned.
class HostCalls {
 public:
  explicit HostCalls(HostErrors errors_) : errors(errors_) {}

  HostErrors errors;
  Fault fault = Fault::none;
  velm::Status status;  // Fault::refusal
  char id[64] = {};     // Fault::message
  char text[velm::message_capacity] = {};
  std::exception_ptr error;      // Fault::host_error, HostErrors::exceptions
  mxArray* exception = nullptr;  // Fault::host_error, HostErrors::trapped

  // Guards a callback's body: a C++ exception of velm's own code is kept as
  // a message, and once anything failed no more host calls are made.
  template <class Body>
  velm::Callback guard(Body body) {
    if (fault != Fault::none) return velm::Callback::failed;
    try {
      return body() ? velm::Callback::ok : velm::Callback::failed;
    } catch (const std::bad_alloc&) {
      keep_message("outOfMemory", "not enough memory for the solve");
    } catch (const std::exception& e) {
      keep_message("failed", e.what());
    } catch (...) {
      keep_message("failed", "the solve failed");
    }
    return velm::Callback::failed;
  }

  void keep_message(const char* mnemonic, const char* what);

  // Raises the kept fault, if any: the user's own error as the host raised
  // it, or a refusal under the call's identifier. Returns when none.
  void raise(const Call& call);

  // Calls f on the inputs (at most max_call_inputs); false, with the fault
  // kept, when it raised.
  // The caller's trailing inputs (p1, p2, ...) follow them in every call.
  static constexpr int max_call_inputs = 6;
  std::span<const mxArray* const> extra;
  bool invoke(HostFunction& f, int nout, mxArray* out[], int nin, mxArray* in[]);

  // Runs a gateway's work once its inputs are read: a C++ exception out of
  // it is kept as the fault, in the words of what the work is ("the
  // solve").
  template <class Work>
  void attempt(const char* what, Work work) {
    char text[96];
    try {
      work();
    } catch (const std::bad_alloc&) {
      std::snprintf(text, sizeof text, "not enough memory for %s", what);
      keep_message("outOfMemory", text);
    } catch (...) {
      std::snprintf(text, sizeof text, "%s failed", what);
      keep_message("failed", text);
    }
  }
};

// The inputs and outputs of one host call (at most max_call_inputs of
// each), destroyed when the call is done.
struct Arrays {
  mxArray* a[HostCalls::max_call_inputs] = {};
  int count = 0;
  Arrays() = default;
  Arrays(const Arrays&) = delete;
  Arrays& operator=(const Arrays&) = delete;
  ~Arrays() {
    for (int k = 0; k < count; ++k)
      if (a[k] != nullptr) mxDestroyArray(a[k]);
  }
  void add(mxArray* x) { a[count++] = x; }
};

// What a gateway's solve leaves for it to do, once the core's objects are
// gone.
struct Result {
  mxArray* out[2] = {};     // the outputs made, output k at out[k - 1]
  bool warn = false;        // it ended short: the message is warned of
  velm::Status refusal;     // the core refused
  char summary[1024] = {};  // printed when Stats is on
  // Last: g++ bounds a %s of it by the room to the struct's end, and
  // would warn that the summary may be cut were the summary after it.
  char message[512] = {};
};

// Ends the call of a gateway whose solve is done. Raises the kept fault,
// dropping the outputs made, or else the core's refusal with its argument
// in the user's terms (rename); otherwise hands out the outputs, prints the
// summary when stats, and warns of the message under warning when it ended
// short.
void finish_solve(Call& call, HostCalls& calls, Result& result, const char* (*rename)(const char*),
                  bool stats, const char* warning);

// The boundary-value solvers' functions of one call.
class Session : public HostCalls {
 public:
  explicit Session(HostErrors errors_) : HostCalls(errors_) {}

  std::size_t n = 0, m = 0;
  std::size_t residuals = 0;  // the rows bcfun returns: n + m, less those the core adds
  bool vectorized = false;
  std::size_t p_rows = 0, p_cols = 0;  // the shape the parameters were given in
  HostFunction ode, bc, fjac, bcjac;
  Constant fjac_constant, bcjac_constant;

  std::string held;  // the last verbose line, not yet printed
  bool holding = false;

  velm::Callback fun(std::span<const double> x, std::span<const double> y,
                     std::span<const double> p, std::span<double> f);
  velm::Callback bcs(std::span<const double> ya, std::span<const double> yb,
                     std::span<const double> p, std::span<double> r);
  velm::Callback fun_jac(std::span<const double> x, std::span<const double> y,
                         std::span<const double> p, std::span<double> dfdy, std::span<double> dfdp);
  velm::Callback bc_jac(std::span<const double> ya, std::span<const double> yb,
                        std::span<const double> p, std::span<double> dya, std::span<double> dyb,
                        std::span<double> dp);
  // The core's verbose lines. Each is held until the next comes, so that
  // the last, the core's own summary (its components counted from 0, its
  // functions by the core's names), can be given in the user's terms.
  void print(const char* line);
  void flush(const std::string& core_message, const char* message);

  // The problem and options of the core, calling this session's functions.
  // The session must outlive the core's use of them.
  velm::BvpProblem problem(const Inputs& in);
  velm::BvpOptions options(const Inputs& in);

  // Whether the core's run, which returned s, went through: false, with
  // the fault kept or s in result.refusal, when not.
  bool completed(const velm::Status& s, Result& result);

 private:
  bool take(const char* label, int output, mxArray* a, std::size_t rows, std::size_t cols,
            std::span<double> dest, std::size_t stride, std::size_t offset);
  mxArray* parameters(std::span<const double> p) const;
};

// The value of an option that must be one real double.
double option_value(const Call& call, const char* name, const mxArray* a);
// A whole number lo .. hi.
long long option_whole(const Call& call, const char* name, const mxArray* a, long long lo,
                       long long hi);

// An 'on' or 'off' option (or true or false).
bool option_switch(const Call& call, const char* name, const mxArray* a);

// The problem, inputs 1 to 3: odefun, bcfun and solinit (read_guess).
void read_problem(const Call& call, Inputs& in, Session& session);

// The first guess, input 3: x, y (transposed to the core's rows) and the
// parameters. The session's residuals: n + m.
void read_guess(const Call& call, Inputs& in, Session& session);

// Calls visit(name, value) on each field of the options struct, input k,
// when it was given.
template <class Visit>
void for_each_option(const Call& call, int k, Visit visit) {
  if (!call.given(k)) return;
  const mxArray* o = call.array(k);
  const int fields = mxGetNumberOfFields(o);
  for (int f = 0; f < fields; ++f)
    visit(mxGetFieldNameByNumber(o, f), static_cast<const mxArray*>(mxGetFieldByNumber(o, 0, f)));
}

// The options of input k (when given) as velm_bvpset names them, and the
// gateway's own: extra[i] (its names) gets the value given for extra_names[i],
// or nullptr. Refuses a field it does not know.
void read_options(const Call& call, int k, Inputs& in, Session& session,
                  std::span<const char* const> extra_names, std::span<const mxArray*> extra);

// A solution's report as one line in the user's terms: its functions by
// the host's names, components counted from 1.
std::string solution_message(velm::BvpSolution& sol);

// The largest of the elements' rms collocation residuals.
double largest_residual(const velm::BvpSolution& sol);

// The solution struct of velm_bvp: x, y, yp, parameters (with parameters),
// solver, stats, error, breaks, degrees and message.
mxArray* solution_struct(const velm::BvpSolution& sol, const Session& s, const char* message);

// Values held row by row (rows x cols) as a host array.
mxArray* host_matrix(std::span<const double> v, std::size_t rows, std::size_t cols);
// The values as a 1 x size host row.
mxArray* host_row(std::span<const double> v);
// The n values of point j of N (component c at v[c * N + j]), an n x 1
// host column.
mxArray* host_column_at(std::span<const double> v, std::size_t n, std::size_t N, std::size_t j);

}  // namespace velm::host
