/*
 * Checks the arrays of one host call, reads them as doubles, spans and text for the core, and
 * carries the outputs back. The constructor settles the input counts and records the class of each
 * declared input given; later readers index that record instead of asking the host again. Outputs
 * wait in pending_ until finish() moves them to plhs_. A failed check goes to refuse(), which
 * destroys whatever is still pending and then leaves through the host's error, so control does not
 * come back to the caller.
 */
#include "marshal.hpp"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velm::host {

namespace {

// Messages are built in fixed buffers, so that a refusal needs no memory.
char id_buffer[64];
char text_buffer[message_capacity];

// Element i of host data of element type T, as a double.
template <class T>
double as_double(const void* data, std::size_t i) {
  // A 64-bit integer beyond 2^53 may round here: 9007199254740993 reads as 9007199254740992.
  return static_cast<double>(static_cast<const T*>(data)[i]);
}

// A logical element is 1 or 0, whatever byte holds it.
double logical_as_double(const void* data, std::size_t i) {
  return static_cast<const mxLogical*>(data)[i] ? 1.0 : 0.0;
}

// The numeric and logical classes other than double, each with the reader
// of its elements.
struct ClassReader {
  mxClassID id;
  double (*read)(const void* data, std::size_t i);
};
constexpr ClassReader readers[] = {
    {mxSINGLE_CLASS, as_double<float>},         {mxINT8_CLASS, as_double<std::int8_t>},
    {mxUINT8_CLASS, as_double<std::uint8_t>},   {mxINT16_CLASS, as_double<std::int16_t>},
    {mxUINT16_CLASS, as_double<std::uint16_t>}, {mxINT32_CLASS, as_double<std::int32_t>},
    {mxUINT32_CLASS, as_double<std::uint32_t>}, {mxINT64_CLASS, as_double<std::int64_t>},
    {mxUINT64_CLASS, as_double<std::uint64_t>}, {mxLOGICAL_CLASS, logical_as_double}};

// The reader of class c, or nullptr when c is double or not numeric.
const ClassReader* reader_of(mxClassID c) {
  for (const ClassReader& r : readers)
    if (r.id == c) return &r;
  return nullptr;
}

// reader_of answers null for double as well as for non-numeric classes, so double needs its own
// test.
bool is_numeric_class(mxClassID c) { return c == mxDOUBLE_CLASS || reader_of(c) != nullptr; }

// Element i of a non-empty real full numeric or logical array of class c.
double element_at(const mxArray* a, mxClassID c, std::size_t i) {
  if (c == mxDOUBLE_CLASS) return i == 0 ? get_scalar(a) : get_pr(a)[i];
  // Never null here: the class was checked.
  const ClassReader* r = reader_of(c);
  return r != nullptr ? r->read(mxGetData(a), i) : 0.0;
}

// "2x3x4": the dimensions of a, in a fixed buffer.
const char* dimensions(const mxArray* a) {
  // Static, so the text outlives the call, but the next call overwrites it: a message can use it
  // for one array only.
  static char text[96];
  const mwSize* d = mxGetDimensions(a);
  const mwSize n = mxGetNumberOfDimensions(a);
  std::size_t used = 0;
  text[0] = '\0';
  // One step writes at most an x, 20 digits and a NUL, 22 bytes, so with 24 kept free snprintf
  // never cuts and `used` stays exact. For 2x3x4 it goes 1, 3, 5. Dimensions that would start at
  // byte 72 or later are dropped.
  for (mwSize k = 0; k < n && used + 24 < sizeof text; ++k)
    used += static_cast<std::size_t>(std::snprintf(
        text + used, sizeof text - used, k ? "x%zu" : "%zu", static_cast<std::size_t>(d[k])));
  return text;
}

}  // namespace

// Const because refuse() is, which is why pending_ is mutable. Each slot is cleared once
// destroyed, so a second pass finds nothing to free.
void Call::discard() const {
  for (mxArray*& a : pending_) {
    if (a != nullptr) mxDestroyArray(a);
    a = nullptr;
  }
}

void Call::refuse(const char* mnemonic, const char* format, ...) const {
  // Pending outputs go first, because nothing after mexErrMsgIdAndTxt runs.
  discard();
  std::snprintf(id_buffer, sizeof id_buffer, "%s:%s", sig_.function, mnemonic);
  va_list args;
  va_start(args, format);
  std::vsnprintf(text_buffer, sizeof text_buffer, format, args);
  va_end(args);
  // The finished text is passed through "%s", so a percent sign that came in with an argument is
  // not taken for a format.
  mexErrMsgIdAndTxt(id_buffer, "%s", text_buffer);
  std::abort();  // not reached: mexErrMsgIdAndTxt returns to the host prompt
}

void Call::refuse(const Status& s) const {
  // A local buffer, not text_buffer: the other overload formats into text_buffer, and vsnprintf
  // must not read from the buffer it is writing.
  char text[message_capacity];
  refuse(mnemonic(s.code), "%s", message(s, 1, text, sizeof text));
}

Call::Call(const Signature& sig, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
    : sig_(sig), classes_(), nlhs_(nlhs), nrhs_(nrhs), plhs_(plhs), prhs_(prhs) {
  // With 3 required and 2 optional inputs `most` is 5, or 37 when trailing ones are taken. The
  // counts are settled before the loop below indexes prhs.
  const int most = sig.n_inputs + (sig.trailing ? max_trailing : 0);
  if (nrhs < sig.required || nrhs > most) {
    char names[200] = "";
    for (int k = 1; k <= sig.n_inputs; ++k) {
      // strncat's limit leaves out the NUL it adds, hence the - 1: with 10 characters held, at
      // most 189 more fit in the 200. A longer list of names is cut.
      if (k > 1) std::strncat(names, ", ", sizeof names - std::strlen(names) - 1);
      std::strncat(names, name(k), sizeof names - std::strlen(names) - 1);
    }
    if (sig.trailing) std::strncat(names, ", p1, p2, ...", sizeof names - std::strlen(names) - 1);
    const char* id = nrhs < sig.required ? "tooFewInputs" : "tooManyInputs";
    if (sig.required == most) refuse(id, "expected %d inputs (%s), got %d", most, names, nrhs);
    refuse(id, "expected %d to %d inputs (%s), got %d", sig.required, most, names, nrhs);
  }
  if (nlhs > sig.max_outputs)
    refuse("tooManyOutputs", "at most %d output%s can be returned, %d requested", sig.max_outputs,
           sig.max_outputs == 1 ? "" : "s", nlhs);

  // Trailing inputs go to the user's functions as they are.
  for (int k = 1; k <= nrhs && k <= sig.n_inputs; ++k) {
    const mxArray* a = input(k);
    const Kind kind = sig.inputs[k - 1].kind;
    if (kind == Kind::record) {
      const bool is_struct = (classes_[k - 1] = mxGetClassID(a)) == mxSTRUCT_CLASS;
      // An optional struct left as [] takes its default.
      if (!is_struct && k > sig.required && mxIsDouble(a) && mxGetNumberOfElements(a) == 0) {
        // From here on given(k) is false, as if the input had been left out.
        defaulted_[k - 1] = true;
        continue;
      }
      if (!is_struct || mxGetNumberOfElements(a) != 1)
        refuse("badType", "%s must be one struct, as %s returns, got %s%s", name(k),
               sig.inputs[k - 1].source, is_struct ? "a struct array of " : "",
               is_struct ? dimensions(a) : mxGetClassName(a));
      continue;
    }
    if (kind == Kind::function) {
      const mxClassID c = classes_[k - 1] = mxGetClassID(a);
      // An empty name is refused, and so is [] even for an optional function, since only records
      // and values have a default form. Whether a function of that name exists is not asked here.
      const bool named = c == mxCHAR_CLASS && mxGetNumberOfElements(a) > 0 &&
                         mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1;
      if (c != mxFUNCTION_CLASS && !named)
        refuse("badType", "%s must be a function handle or a function's name, got %s", name(k),
               c == mxCHAR_CLASS ? "a char array that is no name" : mxGetClassName(a));
      continue;
    }
    if (kind == Kind::text) {
      const mxClassID c = classes_[k - 1] = mxGetClassID(a);
      if (c != mxCHAR_CLASS)
        refuse("badType", "%s must be a string, got %s", name(k), mxGetClassName(a));
      // The shape counts only when there are characters: '' is usually 0x0 and would fail the
      // one-row test.
      if (mxGetNumberOfElements(a) > 0 && (mxGetNumberOfDimensions(a) > 2 || mxGetM(a) != 1))
        refuse("badType", "%s must be a string (one row of characters), got a %s char array",
               name(k), dimensions(a));
      continue;
    }
    // Vector inputs are later read in place through get_pr, so they must be double already; the
    // other kinds left here can be converted element by element.
    const bool numeric = kind != Kind::vector;
    const bool scalar = kind == Kind::scalar || kind == Kind::value;
    // Octave answers mxIsDouble quickly but mxGetClassID by comparing names;
    // a real full double, the usual case, needs only two more questions.
    const bool is_double = mxIsDouble(a);
    const mxClassID c = classes_[k - 1] = is_double ? mxDOUBLE_CLASS : mxGetClassID(a);
    const char* wanted = numeric ? "a real numeric or logical value" : "a real double vector";
    if (!(is_double || (numeric && is_numeric_class(c))))
      refuse("badType", "%s must be %s, got %s", name(k), wanted, mxGetClassName(a));
    if (mxIsComplex(a))
      refuse("badType", "%s must be %s, got complex %s", name(k), wanted, mxGetClassName(a));
    // A sparse array stores only its nonzeros, so reading its data by element number would give
    // wrong values or run past the end.
    if (mxIsSparse(a))
      refuse("badType", "%s must be %s, got sparse %s", name(k), wanted, mxGetClassName(a));
    if (scalar) {
      const std::size_t n = mxGetNumberOfElements(a);
      // An optional value left as [] takes its default.
      if (n == 0 && k > sig.required && kind == Kind::value) {
        defaulted_[k - 1] = true;
        continue;
      }
      // This also catches an optional input of kind scalar: only kind value may be left as [].
      if (n == 0) refuse("emptyInput", "%s must be a value, got an empty array", name(k));
      if (kind == Kind::value && n != 1)
        refuse("notScalar", "%s must be a single value, got a %s array", name(k), dimensions(a));
    }
  }
}

double Call::read_scalar(int k) const { return element_at(input(k), classes_[k - 1], 0); }

std::span<const double> Call::read_numbers(int k) const {
  const mxArray* a = input(k);
  const std::size_t n = mxGetNumberOfElements(a);
  // Rows and columns both pass, 1x5 as well as 5x1, while 2x3 is refused. An empty array passes
  // whatever its shape.
  if (n > 0 && (mxGetNumberOfDimensions(a) > 2 || (mxGetM(a) != 1 && mxGetN(a) != 1)))
    refuse("notVector", "%s must be a vector, got a %s array", name(k), dimensions(a));
  // Doubles are not copied: the span looks into the host's own array and lasts no longer than it.
  // The other classes are converted into a host buffer below.
  if (classes_[k - 1] == mxDOUBLE_CLASS) return {n > 0 ? get_pr(a) : nullptr, n};
  double* v = host_buffer<double>(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = element_at(a, classes_[k - 1], i);
  return {v, n};
}

int Call::read_whole_count(int k, int limit) {
  int n = 0;
  const double v = read_scalar(k);
  // A value that fails both checks is refused in the words of the first.
  require(check::whole_count(name(k), v, 0, n));
  require(check::total(name(k), v, limit, n));
  return n;
}

std::span<double> Call::scratch(std::size_t n) const { return {host_buffer<double>(n), n}; }

int Call::read_order(int k) {
  int order = 0;
  // given() must come first: read_scalar does not test it, and would index past the inputs or read
  // from an empty array.
  if (given(k)) require(check::order(name(k), read_scalar(k), order));
  return order;
}

Interval Call::read_interval(int k) {
  Interval iv;
  if (given(k)) require(check::interval(name(k), read_array(k), iv));
  return iv;
}

namespace {

// A character array's text in buf (capacity values, the last a NUL). A
// text with a NUL inside is taken whole, NULs and all, so that it names
// no choice; a text longer than the buffer is cut short.
std::string_view text_of(const mxArray* a, char* buf, std::size_t capacity) {
  buf[0] = '\0';
  const std::size_t n = mxGetNumberOfElements(a);
  if (n > 0) mxGetString(a, buf, capacity);
  buf[capacity - 1] = '\0';
  const std::size_t read = std::strlen(buf);
  // Stopping short of n with room left in the buffer means a NUL inside the text. For five
  // characters with a NUL third, read is 2 and all five are copied again from the host's
  // characters. A text of 100 without a NUL fills 63 places, fails the second test and is returned
  // cut.
  if (read < n && read + 1 < capacity) {
    const mxChar* c = mxGetChars(a);
    const std::size_t whole = n < capacity - 1 ? n : capacity - 1;
    for (std::size_t i = 0; i < whole; ++i) buf[i] = static_cast<char>(c[i]);
    return {buf, whole};
  }
  return {buf, read};
}

}  // namespace

// The view points into text_, which the next read_text or read_text_field overwrites, so use or
// copy one text before reading another.
std::string_view Call::read_text(int k) { return text_of(input(k), text_, text_capacity); }

std::string_view Call::read_text_field(int k, const char* field) {
  const mxArray* f = mxGetField(input(k), 0, field);
  if (f == nullptr || mxGetClassID(f) != mxCHAR_CLASS)
    refuse("badMesh", "%s is not a mesh that velm made: its field %s must be a string", name(k),
           field);
  return text_of(f, text_, text_capacity);
}

check::NodeCounts Call::read_node_counts(int k, int limit) {
  check::NodeCounts c{};
  require(check::node_counts(read_scalar(k), read_scalar(k + 1), read_scalar(k + 2), limit, c));
  return c;
}

int Call::read_total(int k) {
  int n = 0;
  require(check::total(name(k), read_scalar(k), work_capacity, n));
  return n;
}

int Call::read_weight_kind(int k) {
  int kind = 0;
  require(check::weight_kind(name(k), read_scalar(k), kind));
  return kind;
}

int Call::node_index(int k, double value, int n_total) {
  int i = 0;
  require(check::node_index(name(k), value, n_total, i));
  return i;
}

void Call::read_vector(int k, int n, WorkArea& area) {
  const mxArray* a = input(k);
  const std::size_t have = mxGetNumberOfElements(a);
  if (have < static_cast<std::size_t>(n))
    refuse("shortVector", "%s must have at least %d elements, got %zu", name(k), n, have);
  // The shape is not checked: a matrix is taken in column order, and elements beyond n are
  // ignored. n must not exceed work_capacity, as the copy does not check the room in `area`.
  if (n > 0) copy_ptr_to_real8(get_pr(a), area.data(), static_cast<std::size_t>(n));
}

std::span<const double> Call::read_list(int k) const {
  const mxArray* a = input(k);
  const std::size_t n = mxGetNumberOfElements(a);
  if (n > 0 && (mxGetNumberOfDimensions(a) > 2 || (mxGetM(a) != 1 && mxGetN(a) != 1)))
    refuse("notVector", "%s must be a vector, got a %s array", name(k), dimensions(a));
  return {n > 0 ? get_pr(a) : nullptr, n};
}

std::span<const double> Call::read_field(int k, const char* field) const {
  const mxArray* f = mxGetField(input(k), 0, field);
  // The constructor looks only at the struct itself, so its fields get their class, complex and
  // sparse tests here. The null test has to lead, since the others need an array.
  if (f == nullptr || !mxIsDouble(f) || mxIsComplex(f) || mxIsSparse(f) ||
      (mxGetNumberOfElements(f) > 0 && mxGetM(f) != 1 && mxGetN(f) != 1))
    refuse("badMesh", "%s is not a mesh that velm made: its field %s must be a real double vector",
           name(k), field);
  const std::size_t n = mxGetNumberOfElements(f);
  return {n > 0 ? get_pr(f) : nullptr, n};
}

std::span<const double> Call::read_array(int k) const {
  const mxArray* a = input(k);
  const std::size_t n = mxGetNumberOfElements(a);
  return {n > 0 ? get_pr(a) : nullptr, n};
}

double* Call::output(int k, std::size_t m, std::size_t n) {
  // outputs() is at least 1, so output 1 is made even when the host asked for none. Make each k
  // once: a second array for the same k would replace the first without destroying it.
  if (k > outputs()) return nullptr;
  pending_[k - 1] = create_unset(m, n);
  return mxGetPr(pending_[k - 1]);
}

void Call::adopt(int k, mxArray* a) {
  if (k > outputs()) {
    // Ownership passes to the call either way, so after an output that was not requested the
    // caller's pointer is dead.
    mxDestroyArray(a);
    return;
  }
  pending_[k - 1] = a;
}

void Call::finish() {
  for (int k = 0; k < max_outputs; ++k)
    if (pending_[k] != nullptr) {
      plhs_[k] = pending_[k];
      // Clearing the slot gives up ownership, so a refusal after finish() does not destroy an
      // array the host already has.
      pending_[k] = nullptr;
    }
}

void Call::write_columns(std::initializer_list<WorkArea*> areas, int n) {
  const std::size_t count = static_cast<std::size_t>(n);
  int k = 1;
  // Stops at the shorter of the two lists: with three areas and two outputs requested, the third
  // area is not copied. k stays within outputs(), so output() does not return null here.
  for (auto it = areas.begin(); it != areas.end() && k <= outputs(); ++it, ++k) {
    double* data = output(k, count, 1);
    // With n of 0 the outputs are still made, as 0x1 arrays.
    if (n > 0) copy_real8_to_ptr((*it)->data(), data, count);
  }
  finish();
}

}  // namespace velm::host
