#pragma once
// Module storage, input reading and refusals shared by the gateways. The
// value checks and the pipelines are the core's (velm/core.hpp); this layer
// maps host arrays onto them and turns a refusal into mexErrMsgIdAndTxt
// under the identifier "<function>:<mnemonic>", with positions counted
// from 1. Outputs are handed to the host only when the call succeeds.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <velm/check.hpp>
#include <velm/core.hpp>

#include "host.hpp"

#if defined(__GNUC__)
#define VELM_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define VELM_PRINTF_LIKE(f, a)
#endif

namespace velm::host {

// The most nodes the row functions' fixed storage holds.
inline constexpr int work_capacity = 100;
// The most nodes of a set whose dense n x n outputs a function forms (128
// MiB a matrix), so that a mistyped count is refused rather than handed to
// the host as a request for gigabytes; meshes take larger problems sparse.
inline constexpr int dense_capacity = 4096;
// The most nodes of one mesh element: a mesh's sparse operators hold each
// element's dense blocks, and larger problems take more elements.
inline constexpr int element_capacity = 1000;

// Module-lifetime vector storage: zero at load, never cleared between calls.
struct WorkArea {
  double values[work_capacity];
  double* data() { return values; }
  std::span<double> span() { return values; }
};

enum class Kind {
  scalar,    // any non-empty real numeric or logical array; its first element counts
  value,     // a real numeric or logical array of exactly one element
  vector,    // a real double array
  numbers,   // a real numeric or logical array of any class and size
  text,      // a character row vector
  record,    // a 1x1 struct; an optional one may be given as []
  function,  // a function handle, or a function's name
};

struct Input {
  const char* name = nullptr;
  Kind kind = Kind::scalar;
  const char* source = nullptr;  // a record: the function that makes it
};

// An input of each kind, by name, as a Signature lists them.
constexpr Input scalar(const char* name) { return {name, Kind::scalar}; }
constexpr Input value(const char* name) { return {name, Kind::value}; }
constexpr Input vector(const char* name) { return {name, Kind::vector}; }
constexpr Input numbers(const char* name) { return {name, Kind::numbers}; }
constexpr Input text(const char* name) { return {name, Kind::text}; }
constexpr Input record(const char* name, const char* source = "velm_mesh") {
  return {name, Kind::record, source};
}
constexpr Input function(const char* name) { return {name, Kind::function}; }

// Most inputs and outputs any host function has, and most values a
// function that passes trailing inputs on to the user's functions takes.
inline constexpr int max_inputs = 10;
inline constexpr int max_outputs = 4;
inline constexpr int max_trailing = 32;

// What a host function takes and gives: at most `max_outputs` outputs, the
// inputs that must be given in order, then those that may be left out.
struct Signature {
  const char* function;
  Input inputs[max_inputs] = {};
  int n_inputs = 0;
  int max_outputs;
  int required;
  bool trailing = false;  // more inputs, up to max_trailing, follow the last

  // This signature, with trailing inputs (p1, p2, ...) after its own.
  constexpr Signature then_trailing() const {
    Signature s = *this;
    s.trailing = true;
    return s;
  }

  template <int N>
  constexpr Signature(const char* function_, int max_outputs_, const Input (&required_)[N])
      : function(function_), max_outputs(max_outputs_), required(N) {
    append(required_);
  }
  template <int N, int M>
  constexpr Signature(const char* function_, int max_outputs_, const Input (&required_)[N],
                      const Input (&optional)[M])
      : Signature(function_, max_outputs_, required_) {
    static_assert(N + M <= host::max_inputs, "more inputs than a call can hold");
    append(optional);
  }

 private:
  template <int N>
  constexpr void append(const Input (&list)[N]) {
    static_assert(N <= host::max_inputs, "more inputs than a call can hold");
    for (const Input& in : list) inputs[n_inputs++] = in;
  }
};

// One call into a module. The constructor checks the numbers of inputs and
// outputs and the class of every input; the readers check values.
class Call {
 public:
  Call(const Signature& sig, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Whether input k (1-based) was given: an optional input given as []
  // takes its default.
  bool given(int k) const { return k <= nrhs_ && !defaulted_[k - 1]; }
  // Input k (1-based), its first element converted to double.
  double read_scalar(int k) const;
  // Input k, or `otherwise` when it was not given.
  double read_scalar(int k, double otherwise) const {
    return given(k) ? read_scalar(k) : otherwise;
  }
  // A count that must be an integer, of any numeric class, at most `limit`.
  int read_whole_count(int k, int limit);
  // The values of a numbers input, of any class, as doubles in host memory.
  std::span<const double> read_numbers(int k) const;
  // A derivative order, an integer >= 0; 0 when not given.
  int read_order(int k);
  // An interval [a, b]; [0, 1] when not given.
  Interval read_interval(int k);
  // A text input, at most text_capacity - 1 characters of it; a text with
  // a NUL inside reads whole, so that no name matches it.
  std::string_view read_text(int k);
  // A text input checked by `check` into `out`.
  template <class T, class Check>
  T read_choice(int k, Check check) {
    T out{};
    require(check(name(k), read_text(k), out));
    return out;
  }
  // Doubles of scratch in host memory, freed when the call ends.
  std::span<double> scratch(std::size_t n) const;
  // n_interior, with_zero and with_one from inputs k, k+1 and k+2, and their
  // sum, at most `limit`.
  check::NodeCounts read_node_counts(int k, int limit);
  // A total node count, 0 to work_capacity.
  int read_total(int k);
  // weight_kind: 1, 2 or 3.
  int read_weight_kind(int k);
  // node_index, already read as `value`: an integer 1 .. n_total.
  int node_index(int k, double value, int n_total);
  // The first n values of a double vector input, copied into `area`.
  void read_vector(int k, int n, WorkArea& area);
  // A double vector of any length (or an empty array), read in place.
  std::span<const double> read_list(int k) const;
  // Field `field` of the struct input k, a real double vector, read in
  // place; refused as badMesh when missing or of another kind.
  std::span<const double> read_field(int k, const char* field) const;
  // A text field of the struct input k.
  std::string_view read_text_field(int k, const char* field);
  // A double array of any size and shape, read in place.
  std::span<const double> read_array(int k) const;
  // The dimensions of input k.
  std::size_t rows(int k) const { return mxGetM(input(k)); }
  std::size_t cols(int k) const { return mxGetN(input(k)); }
  // The host function's name, as its identifiers start.
  const char* function() const { return sig_.function; }
  // Input k itself, for what the readers do not cover.
  const mxArray* array(int k) const { return input(k); }
  // The inputs after the signature's own (none unless it takes trailing ones).
  std::span<const mxArray* const> trailing() const {
    if (nrhs_ <= sig_.n_inputs) return {};
    return {prhs_ + sig_.n_inputs, static_cast<std::size_t>(nrhs_ - sig_.n_inputs)};
  }

  // Number of outputs to fill: at least one.
  int outputs() const { return nlhs_ < 1 ? 1 : nlhs_; }
  // Creates output k (1-based), an m x n double array, when it was requested;
  // returns its data, or nullptr when it was not requested. Its values are
  // not set: the caller writes every one. The host receives it at finish().
  double* output(int k, std::size_t m, std::size_t n);
  // Takes `a`, made by the caller, as output k when it was requested (and
  // destroys it when not): the host receives it at finish().
  void adopt(int k, mxArray* a);
  // Hands the outputs created so far to the host.
  void finish();

  // Creates the requested outputs (at least one), each an n x 1 column, fills
  // them from the work areas in order, and finishes the call.
  void write_columns(std::initializer_list<WorkArea*> areas, int n);

  // Refuses the call unless s is ok.
  void require(const Status& s) const {
    if (!s.ok()) refuse(s);
  }
  [[noreturn]] void refuse(const Status& s) const;
  [[noreturn]] void refuse(const char* mnemonic, const char* format, ...) const
      VELM_PRINTF_LIKE(3, 4);

 private:
  const mxArray* input(int k) const { return prhs_[k - 1]; }
  const char* name(int k) const { return sig_.inputs[k - 1].name; }
  void discard() const;

  static constexpr std::size_t text_capacity = 64;

  const Signature& sig_;
  mxClassID classes_[max_inputs];  // asking the host for a class is not cheap
  bool defaulted_[max_inputs] = {};
  int nlhs_, nrhs_;
  char text_[text_capacity] = {};
  mxArray** plhs_;
  const mxArray** prhs_;
  mutable mxArray* pending_[max_outputs] = {};
};

}  // namespace velm::host
