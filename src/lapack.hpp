#pragma once
// The LAPACK and BLAS routines the solvers use, by their Fortran names.
// Debian's libraries take 32-bit integers; MATLAB's take 64-bit ones
// (VELM_LAPACK_ILP64). The factorisations are the unblocked ones (dgetf2,
// dgbtf2): the blocks are small, and a blocked factorisation's results
// may depend on how many threads the BLAS runs, which would give each host
// other bits.
#include <cstddef>
#include <cstdint>

namespace velm::lapack {

#if defined(VELM_LAPACK_ILP64)
using Int = std::int64_t;
#else
using Int = int;
#endif

}  // namespace velm::lapack

extern "C" {
void dgetf2_(const velm::lapack::Int* m, const velm::lapack::Int* n, double* a,
             const velm::lapack::Int* lda, velm::lapack::Int* ipiv, velm::lapack::Int* info);
void dgetrs_(const char* trans, const velm::lapack::Int* n, const velm::lapack::Int* nrhs,
             const double* a, const velm::lapack::Int* lda, const velm::lapack::Int* ipiv,
             double* b, const velm::lapack::Int* ldb, velm::lapack::Int* info, std::size_t);
void dgbtf2_(const velm::lapack::Int* m, const velm::lapack::Int* n, const velm::lapack::Int* kl,
             const velm::lapack::Int* ku, double* ab, const velm::lapack::Int* ldab,
             velm::lapack::Int* ipiv, velm::lapack::Int* info);
void dgbtrs_(const char* trans, const velm::lapack::Int* n, const velm::lapack::Int* kl,
             const velm::lapack::Int* ku, const velm::lapack::Int* nrhs, const double* ab,
             const velm::lapack::Int* ldab, const velm::lapack::Int* ipiv, double* b,
             const velm::lapack::Int* ldb, velm::lapack::Int* info, std::size_t);
}
