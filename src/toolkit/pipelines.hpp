#pragma once
// Pieces of the pipelines that more than one file composes: the engine's
// node sets on [0, 1], the operators on them and their map onto an
// interval, and the centre element of a symmetric body.
#include <cstddef>
#include <velm/types.hpp>

#include "storage.hpp"

namespace velm::detail {

// The engine found no set of n zeros for these exponents.
Status no_rule(long long n, double alpha, double beta);

// The n_interior zeros for exponents e on [0, 1], after the node 0 and
// before the node 1 when `ends` has them, into x; christoffel and residual
// (n_interior each) may be null; with exponent, the Christoffel numbers
// split as gauss_jacobi does. work: gauss_jacobi_scratch(n_interior).
Status unit_set(int n_interior, Ends ends, const Exponents& e, double* x, double* christoffel,
                double* residual, double* work, double* exponent = nullptr);

// Barycentric weights and the work of the differentiation matrices.
struct OperatorWork {
  double *lambda, *split, *work;
  static OperatorWork carve(Workspace& w, std::size_t n) {
    return {w.take(n), w.take(3 * n), w.take(3 * n)};
  }
};

// The first- and second-derivative matrices on n nodes (either may have no data).
void unit_operators(int n, const double* x, const MatrixView& D1, const MatrixView& D2,
                    const OperatorWork& w);

// Nodes, derivative matrices and weights on [0, 1] carried to the interval:
// the nodes mapped, the matrices scaled by h per order, the weights by h.
void to_interval(const Interval& iv, std::size_t n, double* x, const MatrixView& D1,
                 const MatrixView& D2, std::span<double> W);

// The centre element of a body on [0, 1]: x (n values) and u = x^2, its
// Laplacian, d/dx and d2/dx2, the surface row g and the volume-average
// weights W, and `plain`, the weights of the integral of f dx. Parts with
// no storage are not formed.
struct CentreOut {
  double *x, *u;
  MatrixView L, D1, D2;
  double *g, *W, *plain;
};

struct CentreWork {
  double *christoffel, *lambda, *split, *row1, *row2, *work, *gauss, *quadrature;
  std::size_t quadrature_size;
  static CentreWork carve(Workspace& w, std::size_t n);
};

// A geometry that is a body: slab, cylinder or sphere.
Status body_check(Geometry geometry);

// n_interior, the geometry and alpha of a body, and its node total n.
Status centre_checks(int n_interior, Geometry geometry, double alpha, std::size_t& n);

Status centre_element(int n_interior, Geometry geometry, double alpha, const CentreOut& out,
                      const CentreWork& w);

}  // namespace velm::detail
