/*
 * Runs the mex array API in process on plain C++ containers, so that a gateway can be called
 * without a host. Arrays from the create functions go onto the created() list, which owns them
 * until mxDestroyArray erases them or adopt moves them into a struct or cell. Wrong use of the API
 * ends in misuse, which aborts; errors a host would raise leave as C++ exceptions. User functions
 * are reached from mexCallMATLAB or mexCallMATLABWithTrap through host_call and run_function,
 * which passes the time-dependent ones on to run_pde_function. The lists of arrays, memory blocks
 * and warnings and the call counter are global, so they carry over from one gateway call to the
 * next until emptied.
 */
#include "stand_in.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stand_in {

// Bytes per element. Structs, cells and function handles give 0, so create leaves their data
// vector empty whatever their shape.
std::size_t element_size(mxClassID c) {
  switch (c) {
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxCHAR_CLASS:
      return 2;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
      return 1;
    default:
      return 0;
  }
}

namespace {

std::vector<void*>& call_memory() {
  static std::vector<void*> blocks;
  return blocks;
}

}  // namespace

void release_call_memory() {
  for (void* p : call_memory()) std::free(p);
  // Without the clear, the next release would free the same blocks again.
  call_memory().clear();
}

// The list holds pointers to the arrays, not the arrays themselves, so raw mxArray pointers handed
// out earlier stay valid when the vector grows or an entry is erased.
std::vector<std::unique_ptr<mxArray>>& created() {
  static std::vector<std::unique_ptr<mxArray>> arrays;
  return arrays;
}

std::vector<std::string>& warnings() {
  static std::vector<std::string> ids;
  return ids;
}

}  // namespace stand_in

namespace {

// Aborts instead of throwing, so a catch block in the gateway cannot hide the misuse. Being
// noreturn, it also lets adopt end without a return value.
[[noreturn]] void misuse(const char* what) {
  std::fprintf(stderr, "stand-in host: %s\n", what);
  std::abort();
}

// Relies on the order of mxClassID, where double to uint64 are contiguous. Char lies outside the
// range, so mxGetData aborts on a char array.
bool numeric(mxClassID c) {
  return c == mxLOGICAL_CLASS || (c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS);
}

}  // namespace

double* mxGetPi(const mxArray* a) {
  if (a->class_id != mxDOUBLE_CLASS || a->sparse)
    misuse("mxGetPi on an array that is not full double");
  if (!a->complex || a->rows * a->cols == 0) return nullptr;
  // Fills in zeros when the array was marked complex without imaginary parts. Later calls resize
  // to the same length, so the pointer returned earlier stays valid. This works on a const array
  // because imag is mutable.
  a->imag.resize(a->rows * a->cols, 0.0);
  return a->imag.data();
}

double* mxGetPr(const mxArray* a) {
  if (a->class_id != mxDOUBLE_CLASS || a->sparse)
    misuse("mxGetPr on an array that is not full double");
  return a->data.empty() ? nullptr
                         : reinterpret_cast<double*>(const_cast<unsigned char*>(a->data.data()));
}

// Gives the first element, and accepts full doubles only: a logical or integer scalar aborts here.
double mxGetScalar(const mxArray* a) {
  if (a->class_id != mxDOUBLE_CLASS || a->sparse || a->rows * a->cols == 0)
    misuse("mxGetScalar on an array that is not a non-empty full double");
  double v;
  std::memcpy(&v, a->data.data(), sizeof v);
  return v;
}

void* mxGetData(const mxArray* a) {
  if (!numeric(a->class_id) || a->sparse) misuse("mxGetData on an array without plain data");
  return a->data.empty() ? nullptr : const_cast<unsigned char*>(a->data.data());
}

mxClassID mxGetClassID(const mxArray* a) { return a->class_id; }

const char* mxGetClassName(const mxArray* a) {
  // Indexed by the enum value, so the names must stay in the order of mxClassID.
  static const char* names[] = {"unknown", "cell",           "struct", "logical", "char",
                                "void",    "double",         "single", "int8",    "uint8",
                                "int16",   "uint16",         "int32",  "uint32",  "int64",
                                "uint64",  "function_handle"};
  return names[a->class_id];
}

bool mxIsDouble(const mxArray* a) { return a->class_id == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* a) { return a->complex; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsEmpty(const mxArray* a) { return a->rows * a->cols == 0; }
std::size_t mxGetNumberOfElements(const mxArray* a) { return a->rows * a->cols; }
std::size_t mxGetM(const mxArray* a) { return a->rows; }
std::size_t mxGetN(const mxArray* a) { return a->cols; }
// A third dimension of 1 is not counted, so a 4 x 3 x 1 array reports two dimensions.
std::size_t mxGetNumberOfDimensions(const mxArray* a) { return a->pages > 1 ? 3 : 2; }

int mxGetString(const mxArray* a, char* buf, mwSize n) {
  // With no room even for the closing zero, buf must not be touched.
  if (n == 0) return 1;
  if (a->class_id != mxCHAR_CLASS) {
    buf[0] = '\0';
    return 1;
  }
  const std::size_t count = a->rows * a->cols, size = stand_in::element_size(mxCHAR_CLASS);
  std::size_t k = 0;
  // Takes one byte of each two-byte character. For "abc" and n = 3 the loop stops at k = 2, buf
  // holds "ab" and the result is 1; with n = 4 everything fits and the result is 0.
  for (; k < count && k + 1 < n; ++k) buf[k] = static_cast<char>(a->data[k * size]);
  buf[k] = '\0';
  return k < count ? 1 : 0;
}
namespace {

// The index check also applies to callers that pass a fixed 0: mxGetNumberOfFields and
// mxGetFieldNameByNumber need a struct with at least one element.
void expect_struct(const mxArray* a, std::size_t index) {
  if (a->class_id != mxSTRUCT_CLASS) misuse("a field of an array that is no struct");
  if (index >= a->rows * a->cols) misuse("a field of a struct element past the end");
}

// Takes a, created by the call, out of the call's list of created arrays.
std::shared_ptr<mxArray> adopt(mxArray* a) {
  // Once adopted, an array is off the list and belongs to its container, so destroying it or
  // adopting it a second time aborts. A null value matches no entry and aborts too.
  auto& live = stand_in::created();
  for (auto it = live.begin(); it != live.end(); ++it)
    if (it->get() == a) {
      // Ownership must leave the entry before the erase, which would otherwise delete the array.
      std::shared_ptr<mxArray> owned(it->release());
      live.erase(it);
      return owned;
    }
  misuse("an array that is not live put into a struct");
}

// The result is zero-filled and still owned by created(); the caller gets a borrowed pointer.
// Names and items start empty, so struct and cell creators size them afterwards.
mxArray* create(mxClassID c, std::size_t m, std::size_t n) {
  auto a = std::make_unique<mxArray>();
  a->class_id = c;
  a->rows = m;
  a->cols = n;
  a->data.assign(m * n * stand_in::element_size(c), 0);
  stand_in::created().push_back(std::move(a));
  return stand_in::created().back().get();
}

}  // namespace

// Fields lie element by element: with 3 fields, field 2 of element 1 is item 1 * 3 + 2 = 5. Null
// means either an unknown name or a field never set; a caller cannot tell them apart.
mxArray* mxGetField(const mxArray* a, mwSize index, const char* name) {
  expect_struct(a, index);
  for (std::size_t k = 0; k < a->names.size(); ++k)
    if (a->names[k] == name) return a->items[index * a->names.size() + k].get();
  return nullptr;
}

int mxGetNumberOfFields(const mxArray* a) {
  expect_struct(a, 0);
  return static_cast<int>(a->names.size());
}

const char* mxGetFieldNameByNumber(const mxArray* a, int k) {
  expect_struct(a, 0);
  if (k < 0 || static_cast<std::size_t>(k) >= a->names.size()) misuse("no field of that number");
  return a->names[static_cast<std::size_t>(k)].c_str();
}

// Unlike the lookup by name, a field number out of range aborts; null here means only that the
// field is unset.
mxArray* mxGetFieldByNumber(const mxArray* a, mwSize index, int k) {
  expect_struct(a, index);
  if (k < 0 || static_cast<std::size_t>(k) >= a->names.size()) misuse("no field of that number");
  return a->items[index * a->names.size() + static_cast<std::size_t>(k)].get();
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
  mxArray* a = create(mxSTRUCT_CLASS, m, n);
  for (int k = 0; k < nfields; ++k) a->names.emplace_back(names[k]);
  // Sized after the loop because the count depends on names.size(). The new entries are null, that
  // is unset.
  a->items.resize(m * n * a->names.size());
  return a;
}

void mxSetField(mxArray* a, mwSize index, const char* name, mxArray* value) {
  expect_struct(a, index);
  for (std::size_t k = 0; k < a->names.size(); ++k)
    if (a->names[k] == name) {
      // The struct takes over value; the assignment drops its hold on whatever the field held
      // before.
      a->items[index * a->names.size() + k] = adopt(value);
      return;
    }
  misuse("mxSetField of a field the struct does not have");
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
  mxArray* a = create(mxCELL_CLASS, m, n);
  a->items.resize(m * n);
  return a;
}

void mxSetCell(mxArray* a, mwSize index, mxArray* value) {
  if (a->class_id != mxCELL_CLASS) misuse("mxSetCell of an array that is no cell");
  if (index >= a->rows * a->cols) misuse("mxSetCell past the end");
  a->items[index] = adopt(value);
}

mxArray* mxGetCell(const mxArray* a, mwSize index) {
  if (a->class_id != mxCELL_CLASS) misuse("mxGetCell of an array that is no cell");
  if (index >= a->rows * a->cols) misuse("mxGetCell past the end");
  // The size check covers a cell whose items vector is shorter than its shape; the elements beyond
  // it read as unset.
  return index < a->items.size() ? a->items[index].get() : nullptr;
}

bool mxIsLogical(const mxArray* a) { return a->class_id == mxLOGICAL_CLASS; }

mxLogical* mxGetLogicals(const mxArray* a) {
  if (a->class_id != mxLOGICAL_CLASS) misuse("mxGetLogicals of an array that is not logical");
  return a->data.empty() ? nullptr : const_cast<mxLogical*>(a->data.data());
}

mxArray* mxCreateDoubleScalar(double v) {
  mxArray* a = create(mxDOUBLE_CLASS, 1, 1);
  std::memcpy(a->data.data(), &v, sizeof v);
  return a;
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) { return create(mxLOGICAL_CLASS, m, n); }

mxArray* mxCreateLogicalScalar(bool v) {
  mxArray* a = create(mxLOGICAL_CLASS, 1, 1);
  a->data[0] = v ? 1 : 0;
  return a;
}

mxArray* mxCreateString(const char* s) {
  const std::size_t n = std::strlen(s);
  // An empty string becomes 0 x 0, not 1 x 0.
  mxArray* a = create(mxCHAR_CLASS, n > 0 ? 1 : 0, n);
  // Writes the first byte of each two-byte character and leaves the second 0, the layout
  // mxGetString reads back: "ab" is stored as 'a', 0, 'b', 0.
  for (std::size_t k = 0; k < n; ++k) a->data[k * 2] = static_cast<unsigned char>(s[k]);
  return a;
}

namespace {

// Makes no class check, so callers must have made sure that the array is a full double.
const double* doubles_of(const mxArray* a) {
  return reinterpret_cast<const double*>(a->data.data());
}

// Starts at zero, which the functions below rely on: they write only the entries that can differ
// from zero.
mxArray* matrix(std::size_t m, std::size_t n) { return mxCreateDoubleMatrix(m, n, mxREAL); }
double* values(mxArray* a) { return reinterpret_cast<double*>(a->data.data()); }

// Runs stand-in function f; false when it raises an error.
// The time-dependent problem's functions; false when called with inputs
// of other classes or shapes.
bool run_pde_function(int f, int nlhs, mxArray* out[], int nrhs, mxArray* in[]) {
  // Classes are checked before anything else, because doubles_of would read other data as doubles.
  for (int k = 0; k < nrhs; ++k)
    if (in[k]->class_id != mxDOUBLE_CLASS || in[k]->sparse) return false;
  if (f == stand_in::ic_one || f == stand_in::ic_two) {
    if (nrhs != 1 || nlhs != 1 || in[0]->rows != 1) return false;
    const std::size_t N = in[0]->cols, n = f == stand_in::ic_one ? 1 : 2;
    const double* x = doubles_of(in[0]);
    out[0] = matrix(n, N);
    for (std::size_t j = 0; j < N; ++j) {
      // Stored by columns, one per point. For ic_two, x = [0 0.5] gives the columns [1; 0] and
      // [0.75; 0.5].
      values(out[0])[j * n] = 1 - x[j] * x[j];
      if (n == 2) values(out[0])[j * n + 1] = x[j];
    }
    return true;
  }
  if (f == stand_in::bc_pde) {
    if (nrhs != 5 || nlhs != 4 || in[1]->cols != 1 || in[3]->rows != in[1]->rows) return false;
    const std::size_t n = in[1]->rows;
    // Only pl and qr are written below; ql and pr keep the zeros from matrix.
    for (int k = 0; k < 4; ++k) out[k] = matrix(n, 1);
    for (std::size_t c = 0; c < n; ++c) {
      values(out[0])[c] = doubles_of(in[1])[c] - 1;
      values(out[3])[c] = 1;
    }
    return true;
  }
  // pde_heat, pde_nan and pde_single.
  if (nrhs != 4 || nlhs != 3 || in[0]->rows != 1 || in[1]->rows * in[1]->cols != 1) return false;
  // One row per component, one column per point; u and ux must agree in both, and x must have a
  // column for each point.
  const std::size_t n = in[2]->rows, N = in[2]->cols;
  if (in[0]->cols != N || in[3]->rows != n || in[3]->cols != N) return false;
  const double* u = doubles_of(in[2]);
  const double* ux = doubles_of(in[3]);
  for (int k = 0; k < 3; ++k) out[k] = matrix(n, N);
  for (std::size_t i = 0; i < n * N; ++i) {
    values(out[0])[i] = 1;
    values(out[1])[i] = ux[i];
    values(out[2])[i] = f == stand_in::pde_nan ? std::nan("") : -u[i];
  }
  // Changes only the class tag; the bytes stay doubles. Reading this output through mxGetPr
  // without a class check therefore aborts.
  if (f == stand_in::pde_single) out[2]->class_id = mxSINGLE_CLASS;
  return true;
}

bool run_function(int f, int nlhs, mxArray* out[], int nrhs, mxArray* in[]) {
  // Counted before any check, so failing and interrupted calls count as well.
  ++stand_in::function_calls;
  // A handle whose function was never set holds -1 and fails here like an ordinary error.
  if (f < 0 || f >= stand_in::n_functions || f == stand_in::raises) return false;
  // Thrown, not returned as false, so it also passes straight through mexCallMATLABWithTrap
  // instead of becoming an MException.
  if (f == stand_in::interrupted) throw stand_in::Interrupt();
  if (f == stand_in::wrong_shape) {
    for (int k = 0; k < nlhs; ++k) out[k] = matrix(1, 3);
    return nlhs > 0;
  }
  // Relies on the enum order: the values from pde_heat up to n_functions are the time-dependent
  // problem's functions. A function of another kind must be added before pde_heat.
  if (f >= stand_in::pde_heat) return run_pde_function(f, nlhs, out, nrhs, in);
  const bool inputs_ok = nrhs >= 2 && in[0]->class_id == mxDOUBLE_CLASS &&
                         in[1]->class_id == mxDOUBLE_CLASS &&
                         (nrhs < 3 || in[2]->class_id == mxDOUBLE_CLASS);
  if (!inputs_ok) return false;
  const std::size_t n = in[1]->rows, N = in[1]->cols;
  // The number of parameters; 0 when the third input is left out, in which case p is null.
  const std::size_t m = nrhs > 2 ? in[2]->rows * in[2]->cols : 0;
  const double* x = doubles_of(in[0]);
  const double* y = doubles_of(in[1]);
  const double* p = nrhs > 2 ? doubles_of(in[2]) : nullptr;
  // Each function's error when called with inputs of other shapes.
  const bool pair = in[0]->rows == n && in[0]->cols == 1 && N == 1;  // ya, yb
  if ((f == stand_in::bc || f == stand_in::bc_jac || f == stand_in::bc_branch) && !pair)
    return false;
  // The Jacobian is for a single point: a scalar x and one column y.
  if (f == stand_in::ode_jac && !(in[0]->rows * in[0]->cols == 1 && N == 1)) return false;
  switch (f) {
    case stand_in::ode:
    case stand_in::not_finite:
    case stand_in::single_class: {
      if (in[0]->rows * in[0]->cols != N) return false;
      out[0] = matrix(n, N);
      for (std::size_t j = 0; j < N; ++j)
        for (std::size_t c = 0; c < n; ++c)
          values(out[0])[j * n + c] =
              f == stand_in::not_finite ? std::nan("") : -y[j * n + c] + x[j];
      if (f == stand_in::single_class) out[0]->class_id = mxSINGLE_CLASS;
      break;
    }
    case stand_in::bc: {
      const double* ya = x;
      out[0] = matrix(n + m, 1);
      // With n = 2 and m = 3 the rows are ya0 - 1, ya1 - 1, p0 - yb0, p1 - yb1, p2 - yb0. Without
      // parameters i stays below n, so the null p is not read.
      for (std::size_t i = 0; i < n + m; ++i)
        values(out[0])[i] = i < n ? ya[i] - 1 : p[i - n] - y[(i - n) % n];
      break;
    }
    case stand_in::bc_branch: {
      // One row fewer than bc, so a parameter is required; this also keeps n + m - 1 from wrapping
      // around at zero.
      if (m == 0) return false;
      const double* ya = x;
      out[0] = matrix(n + m - 1, 1);
      for (std::size_t i = 0; i + 1 < n + m; ++i)
        values(out[0])[i] = i < n ? ya[i] - 1 : p[i - n] - y[(i - n) % n];
      break;
    }
    case stand_in::ode_jac:
      out[0] = matrix(n, n);
      for (std::size_t c = 0; c < n; ++c) values(out[0])[c * n + c] = -1;
      // All zeros, since ode does not depend on p.
      if (nlhs > 1) out[1] = matrix(n, m);
      break;
    case stand_in::bc_jac:
      out[0] = matrix(n + m, n);
      // These three parts must match the residual in bc: ones for ya in the first n rows, then -1
      // for yb and 1 for p in the rows of the parameters. With n = 2 and m = 3, the yb entry of q
      // = 2 is in row 4, column 0. A change to bc needs the same change here.
      for (std::size_t c = 0; c < n; ++c) values(out[0])[c * (n + m) + c] = 1;
      if (nlhs > 1) {
        out[1] = matrix(n + m, n);
        for (std::size_t q = 0; q < m; ++q) values(out[1])[(q % n) * (n + m) + n + q] = -1;
      }
      if (nlhs > 2) {
        out[2] = matrix(n + m, m);
        for (std::size_t q = 0; q < m; ++q) values(out[2])[q * (n + m) + n + q] = 1;
      }
      break;
  }
  // Outputs asked for and not set are the function's error, as in the host.
  for (int k = 0; k < nlhs; ++k)
    if (out[k] == nullptr) {
      // Frees the outputs already made, so a failed call leaves neither live arrays nor half a
      // result. Asking ode for two outputs ends here, as it sets only the first.
      for (int i = 0; i < nlhs; ++i) {
        if (out[i] != nullptr) mxDestroyArray(out[i]);
        out[i] = nullptr;
      }
      return false;
    }
  return true;
}

// Calls name as the host does; false when the function raised an error.
bool host_call(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  // run_function finds unset outputs by their null pointers, so these must be cleared before the
  // call.
  for (int k = 0; k < nlhs; ++k) plhs[k] = nullptr;
  if (std::strcmp(name, "feval") != 0 || nrhs < 1 || prhs[0]->class_id != mxFUNCTION_CLASS)
    return false;
  // The first input is the handle itself; the function sees only the arguments after it.
  return run_function(prhs[0]->function, nlhs, plhs, nrhs - 1, prhs + 1);
}

}  // namespace

// Returns 0 on success; a failure does not come back as a nonzero code but leaves as an exception.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  if (std::strcmp(name, "rethrow") == 0) {
    if (nrhs != 1 || prhs[0]->class_id != mxSTRUCT_CLASS) misuse("rethrow of no MException");
    const mxArray* id = mxGetField(prhs[0], 0, "identifier");
    char text[64];
    // The identifier is copied out first because it belongs to the struct destroyed next. More
    // than 63 characters are cut.
    mxGetString(id, text, sizeof text);
    // The host frees the exception as the error unwinds.
    mxDestroyArray(prhs[0]);
    throw stand_in::Refusal(text, "rethrown");
  }
  if (std::strcmp(name, "exist") == 0) {
    // The stand-in knows functions only by their handles.
    if (nlhs > 0) plhs[0] = mxCreateDoubleScalar(0);
    return 0;
  }
  if (!host_call(nlhs, plhs, nrhs, prhs, name))
    throw stand_in::HostError(stand_in::error_id, "the function failed");
  return 0;
}

mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name) {
  // Null tells the caller that the call succeeded.
  if (host_call(nlhs, plhs, nrhs, prhs, name)) return nullptr;
  const char* fields[] = {"identifier", "message", "stack"};
  // The exception is on the created() list, so the caller has to destroy it or pass it to
  // "rethrow", which does. Its stack field stays unset.
  mxArray* e = mxCreateStructMatrix(1, 1, 3, fields);
  mxSetField(e, 0, "identifier", mxCreateString(stand_in::error_id));
  mxSetField(e, 0, "message", mxCreateString("the function failed"));
  return e;
}

int mexPrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // The text is formatted, then dropped. The result is the full length, which can exceed what the
  // buffer holds.
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return n;
}

void mexWarnMsgIdAndTxt(const char* id, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Only the identifier is kept; the formatted text is discarded.
  stand_in::warnings().emplace_back(id);
}

// Recomputed on each call into storage inside the array, so the pointer lasts as long as the array
// does. With rows = 4, cols = 6 and pages = 3 it gives 4, 2, 3.
const mwSize* mxGetDimensions(const mxArray* a) {
  a->dims[0] = a->rows;
  a->dims[1] = a->pages > 1 ? a->cols / a->pages : a->cols;
  a->dims[2] = a->pages;
  return a->dims;
}

void* mxMalloc(std::size_t n) {
  if (n > stand_in::memory_limit) throw stand_in::OutOfMemory();
  // malloc(0) may return null, which the next line would take for a lack of memory, so at least
  // one byte is requested.
  void* p = std::malloc(n > 0 ? n : 1);
  if (p == nullptr) throw stand_in::OutOfMemory();
  stand_in::call_memory().push_back(p);
  return p;
}

// Accepts only blocks from mxMalloc that are still on the list. A second free aborts, and so does
// a null pointer, unlike std::free.
void mxFree(void* p) {
  auto& blocks = stand_in::call_memory();
  for (auto it = blocks.begin(); it != blocks.end(); ++it)
    if (*it == p) {
      std::free(p);
      blocks.erase(it);
      return;
    }
  misuse("mxFree of memory that is not the call's");
}

// The characters have no closing zero; the length comes from mxGetNumberOfElements.
const mxChar* mxGetChars(const mxArray* a) {
  if (a->class_id != mxCHAR_CLASS) misuse("mxGetChars of an array that is no char array");
  return reinterpret_cast<const mxChar*>(a->data.data());
}

mxArray* mxCreateDoubleMatrix(std::size_t m, std::size_t n, mxComplexity flag) {
  // Dividing instead of multiplying keeps a huge m * n from overflowing past the check. For n =
  // 1024 the limit is 2^28 / 8 / 1024 = 32768 rows. The test for n != 0 avoids a division by zero.
  if (n != 0 && m > stand_in::memory_limit / sizeof(double) / n) throw stand_in::OutOfMemory();
  auto a = std::make_unique<mxArray>();
  a->rows = m;
  a->cols = n;
  a->data.assign(m * n * sizeof(double), 0);
  // Complex: the eigenvalues and eigenfunctions of velm_eigbvp.
  a->complex = flag == mxCOMPLEX;
  if (a->complex) a->imag.assign(m * n, 0.0);
  stand_in::created().push_back(std::move(a));
  return stand_in::created().back().get();
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID c, mxComplexity flag) {
  if (c != mxDOUBLE_CLASS) misuse("an output that is not double requested");
  if (ndim < 2 || ndim > 3) misuse("an array of other than two or three dimensions requested");
  const std::size_t pages = ndim == 3 ? dims[2] : 1;
  // Guards the product dims[1] * pages, which is formed before mxCreateDoubleMatrix can check the
  // total size.
  if (pages != 0 && dims[1] > stand_in::memory_limit / sizeof(double) / pages)
    throw stand_in::OutOfMemory();
  mxArray* a = mxCreateDoubleMatrix(dims[0], dims[1] * pages, flag);
  // An array with no pages is kept as an empty matrix: 5 x 4 x 0 becomes 5 x 0 with pages = 1.
  a->pages = pages == 0 ? 1 : pages;
  if (pages == 0) a->cols = 0;
  return a;
}

mxArray* mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID c, mxComplexity flag) {
  if (c != mxDOUBLE_CLASS) misuse("an output that is not double requested");
  mxArray* a = mxCreateDoubleMatrix(m, n, flag);
  // Only the real parts get the marker; the imaginary parts of a complex array stay 0.
  a->data.assign(m * n * sizeof(double), 0x5a);  // 0x5a5a... is a finite double
  return a;
}

// Erasing the entry deletes the array and lets go of its fields or elements. An array already put
// into a struct or cell is no longer on the list and aborts here.
void mxDestroyArray(mxArray* a) {
  auto& live = stand_in::created();
  for (auto it = live.begin(); it != live.end(); ++it)
    if (it->get() == a) {
      live.erase(it);
      return;
    }
  misuse("mxDestroyArray of an array that is not live");
}

void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Does not return to the gateway. Refusal holds copies of the identifier and the text, so the
  // local buffer may go; text beyond 511 characters is cut.
  throw stand_in::Refusal(id, text);
}
