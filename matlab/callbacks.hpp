#pragma once
// What every solver gateway (velm_bvp, velm_continuation, velm_pdepe) stands
// on: the user's functions called from the core's callbacks, and the call's
// end, where what went wrong is raised in the user's terms.
//
// The user's functions run in the host while the core works. A host error
// in one of them (or Ctrl-C, which Octave delivers as an exception out of
// the call) is kept, the core is told the call failed and unwinds its own
// state, and the error is raised once the core has returned. Every other
// fault of a callback (an output of the wrong size or class) is kept as a
// refusal or a message and raised the same way. A refusal's argument is
// renamed through the solver's own table of names.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <velm/bvp.hpp>  // velm::Callback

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

// The error a call keeps to raise when the core returns.
enum class Pending { none, host_error, refusal, message };

// The user's functions of one call are called through this: the first
// fault of any of them is kept, and raised once the core has returned.
class HostCalls {
 public:
  // names: the solver's names of what its core refuses, and the user's.
  HostCalls(HostErrors errors_, std::span<const Rename> names_) : errors(errors_), names(names_) {}

  HostErrors errors;
  std::span<const Rename> names;
  Pending fault = Pending::none;
  velm::Status status;  // Pending::refusal
  char id[64] = {};     // Pending::message
  char text[velm::message_capacity] = {};
  std::exception_ptr error;      // Pending::host_error, HostErrors::exceptions
  mxArray* exception = nullptr;  // Pending::host_error, HostErrors::trapped

  // Guards a callback's body: a C++ exception of velm's own code is kept as
  // a message, and once anything failed no more host calls are made.
  template <class Body>
  velm::Callback guard(Body body) {
    if (fault != Pending::none) return velm::Callback::failed;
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

  // Keeps a message under the call's identifier, unless a fault is kept.
  void keep_message(const char* mnemonic, const char* what);
  // The same, formatted.
  void keep_formatted(const char* mnemonic, const char* format, ...) VELM_PRINTF_LIKE(3, 4);
  // Keeps a refusal, unless a fault is kept.
  void keep_refusal(const velm::Status& s);

  // Raises the kept fault, if any: the user's own error as the host raised
  // it, or a refusal under the call's identifier. Returns when none.
  void raise(const Call& call);

  // Calls f on the inputs (at most max_call_inputs); false, with the fault
  // kept, when it raised.
  // The caller's trailing inputs (p1, p2, ...) follow them in every call.
  static constexpr int max_call_inputs = 6;
  std::span<const mxArray* const> extra;
  bool invoke(HostFunction& f, int nout, mxArray* out[], int nin, mxArray* in[]);

  // Prints a line in the host; false, with the fault kept, when Ctrl-C came
  // while it printed.
  bool print_line(const char* line);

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
  mxArray* out[2] = {};           // the outputs made, output k at out[k - 1]
  bool warn = false;              // it ended short: the message is warned of
  const char* warning = nullptr;  // the identifier warned under, when not the call's own
  velm::Status refusal;           // the core refused
  char summary[1024] = {};        // printed when Stats is on
  // Last: g++ bounds a %s of it by the room to the struct's end, and
  // would warn that the summary may be cut were the summary after it.
  char message[512] = {};
};

// Ends the call of a gateway whose solve is done. Raises the kept fault,
// dropping the outputs made, or else the core's refusal with its argument
// in the user's terms (the calls' names); otherwise hands out the outputs,
// prints the summary when stats, and warns of the message under warning
// when it ended short.
void finish_solve(Call& call, HostCalls& calls, Result& result, bool stats, const char* warning);

// Values held row by row (rows x cols) as a host array.
mxArray* host_matrix(std::span<const double> v, std::size_t rows, std::size_t cols);
// The values as a 1 x size host row.
mxArray* host_row(std::span<const double> v);
// The n values of point j of N (component c at v[c * N + j]), an n x 1
// host column.
mxArray* host_column_at(std::span<const double> v, std::size_t n, std::size_t N, std::size_t j);

}  // namespace velm::host
