/*
 * Carries arguments and results between the host's mxArray values and plain numbers for a gateway.
 * The Call constructor checks the number of inputs and outputs and the type of each input, and
 * remembers the class IDs. The read methods rely on that: they fetch an input, check its value and
 * return it or fill a WorkArea. write_columns then creates the output columns. A failed check goes
 * through refuse, which raises a host error and does not come back, so code after a check can take
 * the value as good.
 */
#include "hostbind/marshal.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velm::host {

namespace {

// Messages are built in fixed buffers: a gateway allocates nothing.
char id_buffer[64];
// One pair of buffers serves all refusals, since the first one ends the call. Longer messages are
// cut to 319 characters.
char text_buffer[320];

// A value as a user would type it.
const char* show(double v, char (&buf)[32]) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Classes not listed, such as char, cell and struct, are refused by the constructor.
bool is_numeric_class(mxClassID c) {
  switch (c) {
    case mxDOUBLE_CLASS:
    case mxSINGLE_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
    case mxLOGICAL_CLASS:
      return true;
    default:
      return false;
  }
}

// The first element of a non-empty real full numeric or logical array of class c.
double first_element(const mxArray* a, mxClassID c) {
  // The class picks the pointer type for the read, so c must be the array's real class, and the
  // array must not be empty.
  if (c == mxDOUBLE_CLASS) {
    double v;
    copy_ptr_to_real8(get_pr(a), &v, 1);
    return v;
  }
  const void* p = mxGetData(a);
  switch (c) {
    case mxSINGLE_CLASS:
      return *static_cast<const float*>(p);
    case mxINT8_CLASS:
      return *static_cast<const std::int8_t*>(p);
    case mxUINT8_CLASS:
      return *static_cast<const std::uint8_t*>(p);
    case mxINT16_CLASS:
      return *static_cast<const std::int16_t*>(p);
    case mxUINT16_CLASS:
      return *static_cast<const std::uint16_t*>(p);
    case mxINT32_CLASS:
      return *static_cast<const std::int32_t*>(p);
    case mxUINT32_CLASS:
      return *static_cast<const std::uint32_t*>(p);
    case mxINT64_CLASS:
      // Integers beyond 2^53 may be rounded here. Those in the 32-bit range convert exactly, and
      // no larger one can round into it.
      return static_cast<double>(*static_cast<const std::int64_t*>(p));
    case mxUINT64_CLASS:
      return static_cast<double>(*static_cast<const std::uint64_t*>(p));
    case mxLOGICAL_CLASS:
      return *static_cast<const mxLogical*>(p) ? 1.0 : 0.0;
    default:
      return 0.0;  // not reached: the class was checked
  }
}

// Truncation toward zero of a value whose truncation fits 32 bits.
bool truncate_to_int32(double v, int& out) {
  // Only the whole part has to fit, so -0.5 gives 0 and 2.9 gives 2. On failure out keeps its old
  // value.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;  // NaN fails too
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// The identifier is the function name, a colon and the mnemonic.
void Call::refuse(const char* mnemonic, const char* format, ...) const {
  std::snprintf(id_buffer, sizeof id_buffer, "%s:%s", sig_.function, mnemonic);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text_buffer, sizeof text_buffer, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
  mexErrMsgIdAndTxt(id_buffer, "%s", text_buffer);
  std::abort();  // not reached: mexErrMsgIdAndTxt returns to the host prompt
}

// Once this returns, the inputs have an accepted class and are real and full, and scalar inputs
// have at least one element. Vector inputs may still be empty; their length is left to
// read_vector.
Call::Call(const Signature& sig, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
    : sig_(sig), classes_(), nlhs_(nlhs), plhs_(plhs), prhs_(prhs) {
  // The count must be settled first: the loop below reads n_inputs entries of prhs, and fewer may
  // have been passed.
  if (nrhs != sig.n_inputs) {
    char names[200] = "";
    for (int k = 1; k <= sig.n_inputs; ++k) {
      // strncat's limit leaves out the terminator, hence the room left minus 1. A list that is too
      // long is cut.
      if (k > 1) std::strncat(names, ", ", sizeof names - std::strlen(names) - 1);
      std::strncat(names, name(k), sizeof names - std::strlen(names) - 1);
    }
    refuse(nrhs < sig.n_inputs ? "tooFewInputs" : "tooManyInputs",
           "expected %d inputs (%s), got %d", sig.n_inputs, names, nrhs);
  }
  if (nlhs > sig.max_outputs)
    refuse("tooManyOutputs", "at most %d output%s can be returned, %d requested", sig.max_outputs,
           sig.max_outputs == 1 ? "" : "s", nlhs);

  for (int k = 1; k <= sig.n_inputs; ++k) {
    const mxArray* a = input(k);
    const bool scalar = sig.inputs[k - 1].kind == Kind::scalar;
    // Octave answers mxIsDouble quickly but mxGetClassID by comparing names.
    const mxClassID c = classes_[k - 1] = mxIsDouble(a) ? mxDOUBLE_CLASS : mxGetClassID(a);
    // Scalars may be of any numeric or logical class, but vectors must be double, because
    // read_vector copies them as real8 without conversion.
    const bool class_ok = scalar ? is_numeric_class(c) : c == mxDOUBLE_CLASS;
    const char* wanted = scalar ? "a real numeric or logical value" : "a real double vector";
    if (!class_ok) refuse("badType", "%s must be %s, got %s", name(k), wanted, mxGetClassName(a));
    if (mxIsComplex(a))
      refuse("badType", "%s must be %s, got complex %s", name(k), wanted, mxGetClassName(a));
    if (mxIsSparse(a))
      refuse("badType", "%s must be %s, got sparse %s", name(k), wanted, mxGetClassName(a));
    // Only emptiness is refused: an array with several elements passes, and its first element is
    // used.
    if (scalar && mxIsEmpty(a))
      refuse("emptyInput", "%s must be a value, got an empty array", name(k));
  }
}

// slot receives the value as given, before any truncation. For an input of 2.9, read_count leaves
// 2.9 in the slot and returns 2.
double Call::read_scalar(int k, double& slot) {
  slot = first_element(input(k), classes_[k - 1]);
  return slot;
}

int Call::read_count(int k, double& slot, int lowest) {
  const double v = read_scalar(k, slot);
  int count = 0;
  char buf[32];
  // The lower limit is applied to the truncated count, so with lowest 0 an input of -0.5 counts as
  // 0.
  if (!truncate_to_int32(v, count) || count < lowest)
    refuse("badCount", "%s must be a count from %d to 2147483647, got %s", name(k), lowest,
           show(v, buf));
  return count;
}

int Call::read_flag(int k, double& slot) {
  const double v = read_scalar(k, slot);
  int flag = -1;
  char buf[32];
  if (!truncate_to_int32(v, flag) || (flag != 0 && flag != 1))
    refuse("badFlag", "%s must be 0 or 1, got %s", name(k), show(v, buf));
  return flag;
}

// Takes three inputs in a row, k to k + 2, and fills three slots in the same order. Each is
// checked as it is read, so the first bad one is the one reported.
NodeCounts Call::read_node_counts(int k, double* slots) {
  NodeCounts c;
  c.n_interior = read_count(k, slots[0], 0);
  c.with_zero = read_flag(k + 1, slots[1]);
  c.with_one = read_flag(k + 2, slots[2]);
  // Summed in 64 bits: a count of 2147483647 has passed read_count, and a flag added to it would
  // overflow int.
  const long long total = static_cast<long long>(c.with_one) + c.with_zero + c.n_interior;
  if (total > work_capacity)
    refuse("tooManyNodes",
           "n_interior + with_zero + with_one must be at most %d, got %d + %d + %d = %lld",
           work_capacity, c.n_interior, c.with_zero, c.with_one, total);
  c.n_total = static_cast<int>(total);
  return c;
}

int Call::read_total(int k, double& slot) {
  const int n = read_count(k, slot, 0);
  if (n > work_capacity)
    refuse("tooManyNodes", "%s must be at most %d, got %d", name(k), work_capacity, n);
  return n;
}

int Call::read_weight_kind(int k, double& slot) {
  const double v = read_scalar(k, slot);
  int kind = 0;
  char buf[32];
  if (!truncate_to_int32(v, kind) || kind < 1 || kind > 3)
    refuse("badWeightKind",
           "%s must be 1 (first derivative), 2 (second derivative) or 3 (quadrature), got %s",
           name(k), show(v, buf));
  return kind;
}

// Reads no input itself: value was fetched by the caller, and k only supplies the name for the
// message. With n_total 0 each value is refused.
int Call::node_index(int k, double value, int n_total) {
  int i = 0;
  char buf[32];
  if (!truncate_to_int32(value, i) || i < 1 || i > n_total)
    refuse("badNodeIndex", "%s must be a node number from 1 to %d, got %s", name(k), n_total,
           show(value, buf));
  return i;
}

// n must not be negative and must fit the area. A longer input is accepted and only its first n
// elements are copied: with 5 elements and n = 3 the last two are ignored.
void Call::read_vector(int k, int n, WorkArea& area) {
  const mxArray* a = input(k);
  const std::size_t have = mxGetNumberOfElements(a);
  if (have < static_cast<std::size_t>(n))
    refuse("shortVector", "%s must have at least %d elements, got %zu", name(k), n, have);
  if (n > 0) copy_ptr_to_real8(get_pr(a), area.data(), n);
}

void Call::write_columns(std::initializer_list<const WorkArea*> areas, int n) {
  // A call with no output requested still gets one, which the host can show as its answer.
  const int wanted = nlhs_ < 1 ? 1 : nlhs_;
  // Holds eight pointers, so no more than eight columns may be written in one call.
  double* data[8] = {};
  int k = 0;
  // Stops at the shorter of the areas and the wanted outputs, so the order of areas decides which
  // are returned. Here the columns are only created; the second loop fills them.
  for (auto it = areas.begin(); it != areas.end() && k < wanted; ++it, ++k) {
    plhs_[k] = create_full(n, 1);
    data[k] = mxGetPr(plhs_[k]);
  }
  k = 0;
  // With n = 0 the outputs stay as empty 0 x 1 columns and nothing is copied.
  for (auto it = areas.begin(); it != areas.end() && k < wanted; ++it, ++k)
    if (n > 0) copy_real8_to_ptr((*it)->data(), data[k], n);
}

}  // namespace velm::host
