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
  std::vector<unsigned char> data;   // rows * cols elements of the class's size
  mutable std::size_t dims[2] = {};  // filled by mxGetDimensions
};

namespace stand_in {

// What mexErrMsgIdAndTxt raises: like the host, it unwinds out of the gateway.
struct Refusal : std::runtime_error {
  std::string id;
  Refusal(std::string id_, const std::string& text)
      : std::runtime_error(text), id(std::move(id_)) {}
};

// What the host raises when a call asks for more memory than it has.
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

}  // namespace stand_in
