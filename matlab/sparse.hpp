#pragma once
// Sparse and struct outputs of the mesh functions: the core's compressed
// rows (0-based, 64-bit) as the host's sparse matrices (compressed columns),
// and scratch in host memory, which the host frees when the call ends,
// refused or not.

#include <cstddef>
#include <cstdint>
#include <velm/core.hpp>

#include "host.hpp"

namespace velm::host {

// A rows x cols compressed-row matrix in host memory.
struct HostCsr {
  std::size_t rows, cols, nonzeros;
  std::int64_t *row_ptr, *col;
  double* values;

  HostCsr(std::size_t rows_, std::size_t cols_, std::size_t nonzeros_)
      : rows(rows_),
        cols(cols_),
        nonzeros(nonzeros_),
        row_ptr(host_buffer<std::int64_t>(rows_ + 1)),
        col(host_buffer<std::int64_t>(nonzeros_)),
        values(host_buffer<double>(nonzeros_)) {}
  CsrSpan span() const { return {{row_ptr, rows + 1}, {col, nonzeros}, {values, nonzeros}}; }
};

// The host's sparse matrix of m: each column's row indices ascending.
inline mxArray* sparse_of(const HostCsr& m) {
  mxArray* a = mxCreateSparse(m.rows, m.cols, m.nonzeros > 0 ? m.nonzeros : 1, mxREAL);
  mwIndex* jc = mxGetJc(a);
  mwIndex* ir = mxGetIr(a);
  double* pr = mxGetPr(a);
  for (std::size_t j = 0; j <= m.cols; ++j) jc[j] = 0;
  for (std::size_t k = 0; k < m.nonzeros; ++k) ++jc[static_cast<std::size_t>(m.col[k]) + 1];
  for (std::size_t j = 0; j < m.cols; ++j) jc[j + 1] += jc[j];
  // Rows in order: each column fills from its start.
  mwIndex* next = host_buffer<mwIndex>(m.cols);
  for (std::size_t j = 0; j < m.cols; ++j) next[j] = jc[j];
  for (std::size_t i = 0; i < m.rows; ++i)
    for (std::int64_t k = m.row_ptr[i]; k < m.row_ptr[i + 1]; ++k) {
      const std::size_t j = static_cast<std::size_t>(m.col[k]);
      ir[next[j]] = static_cast<mwIndex>(i);
      pr[next[j]++] = m.values[k];
    }
  mxFree(next);
  return a;
}

// An m x n double array holding values (column order).
inline mxArray* doubles_of(const double* values, std::size_t m, std::size_t n) {
  mxArray* a = mxCreateUninitNumericMatrix(m, n, mxDOUBLE_CLASS, mxREAL);
  copy_real8_to_ptr(values, mxGetPr(a), m * n);
  return a;
}

}  // namespace velm::host
