#pragma once
// Building and inspecting stand-in arrays from the fuzz harness.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

struct mxArray {
  mxClassID class_id = mxDOUBLE_CLASS;
  std::size_t rows = 0, cols = 0;
  bool complex = false, sparse = false;
  std::vector<unsigned char> data;  // rows * cols elements of the class's size
  // A complex double array: its imaginary parts (0 when the harness made it
  // complex without them, filled in on first use).
  mutable std::vector<double> imag;
  // A three-dimensional array: rows x (cols / pages) x pages, its cols the
  // product of the trailing dimensions, as mxGetN counts them.
  std::size_t pages = 1;
  mutable std::size_t dims[3] = {};  // filled by mxGetDimensions
  // A struct: its field names, and rows * cols * names.size() fields, element
  // by element; a cell: its rows * cols elements. Null entries are unset.
  std::vector<std::string> names;
  std::vector<std::shared_ptr<mxArray>> items;
  int function = -1;  // a function handle: the stand-in function it calls
};

namespace stand_in {

// What mexErrMsgIdAndTxt raises: like the host, it unwinds out of the gateway.
struct Refusal : std::runtime_error {
  std::string id;
  Refusal(std::string id_, const std::string& text)
      : std::runtime_error(text), id(std::move(id_)) {}
};

// What a host function's error raises out of mexCallMATLAB, as Octave does.
struct HostError : std::runtime_error {
  std::string id;
  HostError(std::string id_, const std::string& text)
      : std::runtime_error(text), id(std::move(id_)) {}
};

// Ctrl-C in a host function, as Octave delivers it.
struct Interrupt {};

// The stand-in's functions that a function handle calls.
enum Function : int {
  ode = 0,       // (x 1xN, y nxN[, p]) -> n x N: -y + x
  bc,            // (ya, yb[, p]) -> n + m: ya - 1, then p_q - yb_(q mod n)
  ode_jac,       // (x, y[, p]) -> -I (n x n)[, 0 (n x m)]
  bc_jac,        // (ya, yb[, p]) -> the three parts of bc's Jacobian
  raises,        // an error of its own
  wrong_shape,   // 1 x 3 arrays for every output asked for
  not_finite,    // NaN where ode has values
  single_class,  // ode's shape, of class single
  interrupted,   // Ctrl-C
  bc_branch,     // (ya, yb, p) -> n + m - 1: bc's rows but the last (p_m is free)
  pde_heat,      // (x 1xN, t, u nxN, ux nxN) -> c = 1, f = ux, s = -u (n x N each)
  pde_nan,       // pde_heat's, with NaN for s
  pde_single,    // pde_heat's, with s of class single
  ic_one,        // (x 1xN) -> 1 - x^2 (1 x N)
  ic_two,        // (x 1xN) -> [1 - x^2; x] (2 x N)
  bc_pde,        // (xl, ul, xr, ur, t) -> pl = ul - 1, ql = 0, pr = 0, qr = 1 (n x 1 each)
  n_functions
};
inline constexpr const char* error_id = "user:failed";

// The calls of stand-in functions since the counter was last set to 0.
inline std::size_t function_calls = 0;
struct OutOfMemory : std::runtime_error {
  OutOfMemory() : std::runtime_error("out of memory") {}
};

// The most bytes one request may take.
inline constexpr std::size_t memory_limit = std::size_t{1} << 28;

std::size_t element_size(mxClassID c);

// Frees what mxMalloc handed out during the call, as the host does.
void release_call_memory();

// Arrays created through mxCreateDoubleMatrix since the last call.
std::vector<std::unique_ptr<mxArray>>& created();

// Warnings issued since the last call, by identifier.
std::vector<std::string>& warnings();

}  // namespace stand_in
