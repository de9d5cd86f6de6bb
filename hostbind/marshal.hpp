#pragma once
// Module storage, input checks and marshalling shared by the gateways.
// Every check runs before any output is created; a refusal is raised with
// mexErrMsgIdAndTxt under an identifier "<function>:<mnemonic>". The value
// checks themselves live in checks.hpp, shared with the other hosts.

#include <cstddef>
#include <initializer_list>

#include "hostbind/checks.hpp"
#include "hostbind/host.hpp"

namespace velm::host {

inline constexpr int work_capacity = check::max_nodes;

// Module-lifetime vector storage: zero at load, never cleared between calls.
struct WorkArea {
  double values[work_capacity];
  double* data() { return values; }
  const double* data() const { return values; }
};

// The scalar slots and work areas of one module.
template <int Slots, int Areas>
struct Storage {
  double slot[Slots];
  WorkArea area[Areas];
};

enum class Kind {
  scalar,  // any non-empty real numeric or logical array; its first element counts
  value,   // a real numeric or logical array of exactly one element
  vector,  // a real double array
};

struct Input {
  const char* name;
  Kind kind;
};

// Most inputs any host function takes.
inline constexpr int max_inputs = 10;

// What a host function takes and gives.
struct Signature {
  const char* function;
  const Input* inputs;
  int n_inputs;
  int max_outputs;

  template <int N>
  constexpr Signature(const char* function_, const Input (&inputs_)[N], int max_outputs_)
      : function(function_), inputs(inputs_), n_inputs(N), max_outputs(max_outputs_) {
    static_assert(N <= max_inputs, "more inputs than a call can hold");
  }
};

using check::NodeCounts;

// A double array input read in place.
struct ArrayView {
  const double* data;
  std::size_t numel;
};

// One call into a module. The constructor checks the numbers of inputs and
// outputs and the class of every input; the readers check values.
class Call {
 public:
  Call(const Signature& sig, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

  // Input k (1-based) copied into its slot, converted to double.
  double read_scalar(int k, double& slot);
  // A count: a finite value in the 32-bit range, truncated toward zero, at least `lowest`.
  int read_count(int k, double& slot, int lowest);
  // A flag: a count that is 0 or 1.
  int read_flag(int k, double& slot);
  // n_interior, with_zero and with_one from inputs k, k+1 and k+2, and their
  // sum, which must fit the work areas.
  NodeCounts read_node_counts(int k, double* slots);
  // A total node count read directly, 0 to work_capacity.
  int read_total(int k, double& slot);
  // weight_kind: 1, 2 or 3.
  int read_weight_kind(int k, double& slot);
  // node_index already copied into its slot: an integer 1 .. n_total.
  int node_index(int k, double value, int n_total);
  // An exponent of the weight, finite and above -1.
  double read_exponent(int k, double& slot);
  // The first n values of a double vector input.
  void read_vector(int k, int n, WorkArea& area);
  // A vector of at most work_capacity finite, distinct nodes; returns how many.
  int read_nodes(int k, WorkArea& area);
  // A double array of any size and shape, read in place.
  ArrayView read_array(int k) const;
  // The dimensions of input k.
  std::size_t rows(int k) const { return mxGetM(input(k)); }
  std::size_t cols(int k) const { return mxGetN(input(k)); }

  // Number of outputs to fill: at least one.
  int outputs() const { return nlhs_ < 1 ? 1 : nlhs_; }
  // Creates output k (1-based), an m x n double array, when it was requested;
  // returns its data, or nullptr when it was not requested. Its values are
  // not set: the caller writes every one.
  double* output(int k, std::size_t m, std::size_t n);

  // Creates the requested outputs (at least one), each an n x 1 column, then
  // fills them from the work areas in order.
  void write_columns(std::initializer_list<const WorkArea*> areas, int n);

  [[noreturn]] void refuse(const char* mnemonic, const char* format, ...) const
      VELM_PRINTF_LIKE(3, 4);
  [[noreturn]] void refuse(const check::Refusal& r) const;

 private:
  const mxArray* input(int k) const { return prhs_[k - 1]; }
  const char* name(int k) const { return sig_.inputs[k - 1].name; }

  const Signature& sig_;
  mxClassID classes_[max_inputs];  // asking the host for a class is not cheap
  int nlhs_;
  mxArray** plhs_;
  const mxArray** prhs_;
  check::Refusal refusal_;
};

}  // namespace velm::host
