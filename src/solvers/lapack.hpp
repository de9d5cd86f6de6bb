#pragma once
// The LAPACK and BLAS routines the solvers use, by their Fortran names.
// Debian's libraries take 32-bit integers; MATLAB's take 64-bit ones
// (VELM_LAPACK_ILP64). The band LU (dgbtf2, unblocked, as the blocks are
// small), its solve (dgbtrs) and the 1-norm estimator (dlacn2): no dense
// factorisation. The dense LU the solver needs is dgbtf2 with the full
// bandwidth (bvp_system.cpp), since the band routines are LAPACK's own code
// whatever the BLAS, where the dense ones may be the BLAS's replacements,
// whose results can depend on its threads (and so differ between hosts).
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
void dgbtf2_(const velm::lapack::Int* m, const velm::lapack::Int* n, const velm::lapack::Int* kl,
             const velm::lapack::Int* ku, double* ab, const velm::lapack::Int* ldab,
             velm::lapack::Int* ipiv, velm::lapack::Int* info);
void dgbtrs_(const char* trans, const velm::lapack::Int* n, const velm::lapack::Int* kl,
             const velm::lapack::Int* ku, const velm::lapack::Int* nrhs, const double* ab,
             const velm::lapack::Int* ldab, const velm::lapack::Int* ipiv, double* b,
             const velm::lapack::Int* ldb, velm::lapack::Int* info, std::size_t);
void dlacn2_(const velm::lapack::Int* n, double* v, double* x, velm::lapack::Int* isgn, double* est,
             velm::lapack::Int* kase, velm::lapack::Int* isave);
}
