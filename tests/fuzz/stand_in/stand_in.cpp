#include "stand_in.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stand_in {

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
  call_memory().clear();
}

std::vector<std::unique_ptr<mxArray>>& created() {
  static std::vector<std::unique_ptr<mxArray>> arrays;
  return arrays;
}

}  // namespace stand_in

namespace {

[[noreturn]] void misuse(const char* what) {
  std::fprintf(stderr, "stand-in host: %s\n", what);
  std::abort();
}

bool numeric(mxClassID c) {
  return c == mxLOGICAL_CLASS || (c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS);
}

}  // namespace

double* mxGetPr(const mxArray* a) {
  if (a->class_id != mxDOUBLE_CLASS || a->sparse)
    misuse("mxGetPr on an array that is not full double");
  return a->data.empty() ? nullptr
                         : reinterpret_cast<double*>(const_cast<unsigned char*>(a->data.data()));
}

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
std::size_t mxGetNumberOfDimensions(const mxArray*) { return 2; }

int mxGetString(const mxArray* a, char* buf, mwSize n) {
  if (n == 0) return 1;
  if (a->class_id != mxCHAR_CLASS) {
    buf[0] = '\0';
    return 1;
  }
  const std::size_t count = a->rows * a->cols, size = stand_in::element_size(mxCHAR_CLASS);
  std::size_t k = 0;
  for (; k < count && k + 1 < n; ++k) buf[k] = static_cast<char>(a->data[k * size]);
  buf[k] = '\0';
  return k < count ? 1 : 0;
}
mxArray* mxGetField(const mxArray*, mwSize, const char*) { return nullptr; }

const mwSize* mxGetDimensions(const mxArray* a) {
  a->dims[0] = a->rows;
  a->dims[1] = a->cols;
  return a->dims;
}

void* mxMalloc(std::size_t n) {
  if (n > stand_in::memory_limit) throw stand_in::OutOfMemory();
  void* p = std::malloc(n > 0 ? n : 1);
  if (p == nullptr) throw stand_in::OutOfMemory();
  stand_in::call_memory().push_back(p);
  return p;
}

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

const mxChar* mxGetChars(const mxArray* a) {
  if (a->class_id != mxCHAR_CLASS) misuse("mxGetChars of an array that is no char array");
  return reinterpret_cast<const mxChar*>(a->data.data());
}

mxArray* mxCreateDoubleMatrix(std::size_t m, std::size_t n, mxComplexity flag) {
  if (flag != mxREAL) misuse("complex output requested");
  if (n != 0 && m > stand_in::memory_limit / sizeof(double) / n) throw stand_in::OutOfMemory();
  auto a = std::make_unique<mxArray>();
  a->rows = m;
  a->cols = n;
  a->data.assign(m * n * sizeof(double), 0);
  stand_in::created().push_back(std::move(a));
  return stand_in::created().back().get();
}

mxArray* mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID c, mxComplexity flag) {
  if (c != mxDOUBLE_CLASS) misuse("an output that is not double requested");
  mxArray* a = mxCreateDoubleMatrix(m, n, flag);
  a->data.assign(m * n * sizeof(double), 0x5a);  // 0x5a5a... is a finite double
  return a;
}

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
  throw stand_in::Refusal(id, text);
}
