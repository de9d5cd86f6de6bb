// The solver gateways' calls of the user's functions (see callbacks.hpp).
#include "callbacks.hpp"

#include <cstdarg>
#include <cstring>
#include <iterator>

namespace velm::host {

const char* renamed(std::span<const Rename> names, const char* core) {
  for (const Rename& r : names)
    if (std::strcmp(core, r.core) == 0) return r.host;
  return core;
}

// Whether a is a function handle or a name.
bool is_function(const mxArray* a) {
  const mxClassID c = mxGetClassID(a);
  return c == mxFUNCTION_CLASS || (c == mxCHAR_CLASS && mxGetNumberOfElements(a) > 0 &&
                                   mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1);
}

// Binds f to a handle, or to the name of a function the host knows (what
// exist calls a file, a module, a built-in or a command-line function).
void bind(const Call& call, HostFunction& f, const char* label, const mxArray* a) {
  f.label = label;
  if (mxGetClassID(a) == mxFUNCTION_CLASS) {
    f.handle = a;
    std::snprintf(f.name, sizeof f.name, "feval");
    return;
  }
  const bool whole = mxGetString(a, f.name, sizeof f.name) == 0;
  mxArray* in = const_cast<mxArray*>(a);
  mxArray* kind = nullptr;
  const bool asked = whole && mexCallMATLAB(1, &kind, 1, &in, "exist") == 0 && kind != nullptr;
  const double k =
      asked && mxIsDouble(kind) && mxGetNumberOfElements(kind) == 1 ? mxGetPr(kind)[0] : 0;
  if (kind != nullptr) mxDestroyArray(kind);
  if (!(k == 2 || k == 3 || k == 5 || k == 6 || k == 103))
    call.refuse("badType", "%s names no function: '%.40s'", label, f.name);
}

void HostCalls::keep_message(const char* mnemonic, const char* what) {
  if (fault != Pending::none) return;
  fault = Pending::message;
  std::snprintf(id, sizeof id, "%s", mnemonic);
  std::snprintf(text, sizeof text, "%s", what);
}

void HostCalls::keep_formatted(const char* mnemonic, const char* format, ...) {
  if (fault != Pending::none) return;
  fault = Pending::message;
  std::snprintf(id, sizeof id, "%s", mnemonic);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

void HostCalls::keep_refusal(const velm::Status& s) {
  if (fault != Pending::none) return;
  fault = Pending::refusal;
  status = s;
}

bool HostCalls::invoke(HostFunction& f, int nout, mxArray* out[], int nin, mxArray* in[]) {
  ++f.calls;
  // The handle, at most max_call_inputs inputs and the trailing ones.
  mxArray* args[max_call_inputs + 1 + max_trailing];
  int k = 0;
  if (nin > max_call_inputs) nin = max_call_inputs;
  if (f.handle != nullptr) args[k++] = const_cast<mxArray*>(f.handle);
  for (int i = 0; i < nin; ++i) args[k++] = in[i];
  for (std::size_t i = 0; i < extra.size() && i < static_cast<std::size_t>(max_trailing); ++i)
    args[k++] = const_cast<mxArray*>(extra[i]);
  for (int i = 0; i < nout; ++i) out[i] = nullptr;
  if (errors == HostErrors::exceptions) {
    // Octave's trapped call keeps no trace of the error; an untrapped one
    // unwinds as the host's own exception, which carries the user's
    // identifier, message and stack, and Ctrl-C arrives the same way.
    try {
      mexCallMATLAB(nout, out, k, args, f.name);
      return true;
    } catch (...) {
      fault = Pending::host_error;
      error = std::current_exception();
      return false;
    }
  }
  mxArray* e = mexCallMATLABWithTrap(nout, out, k, args, f.name);
  if (e == nullptr) return true;
  fault = Pending::host_error;
  exception = e;
  return false;
}

bool HostCalls::print_line(const char* line) {
  // Ctrl-C may arrive while Octave prints.
  try {
    mexPrintf("%s\n", line);
    return true;
  } catch (...) {
    if (errors != HostErrors::exceptions) throw;
    fault = Pending::host_error;
    error = std::current_exception();
    return false;
  }
}

void HostCalls::raise(const Call& call) {
  switch (fault) {
    case Pending::host_error:
      // The user's own error (or Ctrl-C), raised as the host raised it.
      if (errors == HostErrors::exceptions) std::rethrow_exception(error);
      mexCallMATLAB(0, nullptr, 1, &exception, "rethrow");
      break;
    case Pending::refusal:
      status.argument = renamed(names, status.argument);
      call.refuse(status);
    case Pending::message:
      call.refuse(id, "%s", text);
    case Pending::none:
      break;
  }
}

void finish_solve(Call& call, HostCalls& calls, Result& result, bool stats, const char* warning) {
  if (calls.fault != Pending::none)
    for (mxArray*& a : result.out)
      if (a != nullptr) {
        mxDestroyArray(a);
        a = nullptr;
      }
  calls.raise(call);
  if (!result.refusal.ok()) {
    result.refusal.argument = renamed(calls.names, result.refusal.argument);
    call.refuse(result.refusal);
  }
  call.adopt(1, result.out[0]);
  for (int k = 2; k <= static_cast<int>(std::size(result.out)); ++k)
    if (result.out[k - 1] != nullptr) call.adopt(k, result.out[k - 1]);
  if (stats) mexPrintf("%s", result.summary);
  if (result.warn)
    mexWarnMsgIdAndTxt(result.warning != nullptr ? result.warning : warning, "%s", result.message);
  call.finish();
}

// Values held row by row (rows x cols) as a host array.
mxArray* host_matrix(std::span<const double> v, std::size_t rows, std::size_t cols) {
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

mxArray* host_column_at(std::span<const double> v, std::size_t n, std::size_t N, std::size_t j) {
  mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
  double* d = mxGetPr(a);
  for (std::size_t c = 0; c < n; ++c) d[c] = v[c * N + j];
  return a;
}

}  // namespace velm::host
