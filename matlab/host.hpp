#pragma once
// The host array operations the gateways use, over the C MEX API (mex.h),
// which Octave and MATLAB share.

#include <mex.h>

#include <algorithm>
#include <cstddef>

namespace velm::host {

using host_array = mxArray;

// Address of the real data of a full double array, in column order.
inline const double* get_pr(const host_array* a) { return mxGetPr(a); }

// The first element of a non-empty real full double array. The host answers
// this without handing out the data pointer, which it may track.
inline double get_scalar(const host_array* a) { return mxGetScalar(a); }

// Copies exactly n doubles from host data into module storage.
inline void copy_ptr_to_real8(const double* data, double* dest, std::size_t n) {
  std::copy_n(data, n, dest);
}

// A new m x n double array whose values are not set: every output is written
// in full, so the host need not clear it first.
inline host_array* create_unset(std::size_t m, std::size_t n) {
  return mxCreateUninitNumericMatrix(m, n, mxDOUBLE_CLASS, mxREAL);
}

// Copies exactly n doubles from module storage into host data.
inline void copy_real8_to_ptr(const double* src, double* data, std::size_t n) {
  std::copy_n(src, n, data);
}

// n values of T in host memory, freed when the call ends, refused or not.
template <class T>
T* host_buffer(std::size_t n) {
  return static_cast<T*>(mxMalloc((n > 0 ? n : 1) * sizeof(T)));
}

}  // namespace velm::host
