#pragma once
// Linear eigenproblems on collocation meshes:
//
//   y' = A(x) y + lambda M(x) y + S y / (x - a) on [a, b],
//   Ba(lambda) y(a) + Bb(lambda) y(b) = 0,
//
// n components, the conditions n homogeneous rows linear in lambda. The
// eigenfunctions are continuous and of degree k on each element of a
// Lobatto mesh, collocated at the k Gauss points of every element (as
// solve_bvp collocates), so the discrete problem is the generalised one
// (K - lambda B) v = 0 of the values at the nodes, solved densely by
// LAPACK (dggev for real coefficients, zggev for complex ones). The
// infinite eigenvalues (B is singular in the condition rows) are left out.
//
// Each eigenvalue's error is estimated against the discretisation two
// degrees higher on the same breaks (the distance to its nearest
// eigenvalue there); the mesh is raised in degree, then split, until every
// wanted eigenvalue meets
//   error <= tol max(|lambda|, 1e-3 max_j |lambda_j|)
// (relative, with a floor from the largest wanted eigenvalue so that a
// zero eigenvalue can meet it) or the next mesh would exceed max_nodes.
// The eigenvalues and eigenfunctions returned are the higher degree's, so
// the estimate is that of the lower one: a bound in practice. Once the
// highest degree is reached, the elements split are those where the wanted
// eigenfunctions' Legendre tails are within a tenth of the largest.
//
// The user's functions are evaluated at real y and lambda only (a linear
// function is fixed by them), and their results may be complex. They must
// be linear in y and in lambda: A, M and the condition matrices are read
// by evaluating at unit vectors and lambda = 0, 1, and a third evaluation
// checks the reading; a function that fails it is refused.
#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/mesh.hpp>
#include <velm/types.hpp>

namespace velm {

using Complex = std::complex<double>;

// f = (A(x) + lam M(x)) y at N points: x (N), y (n x N, row by row: y[c * N + j]);
// writes f (n x N, the same way).
using EigFun = std::function<Callback(std::span<const double> x, std::span<const double> y,
                                      double lam, std::span<Complex> f)>;
// The condition residuals Ba(lam) ya + Bb(lam) yb (n values).
using EigBc = std::function<Callback(std::span<const double> ya, std::span<const double> yb,
                                     double lam, std::span<Complex> r)>;
// A and M at N points, each n x n x N: [(c * n + d) * N + j] is entry (c, d) at point j.
using EigCoefficients =
    std::function<Callback(std::span<const double> x, std::span<Complex> A, std::span<Complex> M)>;

struct EigProblem {
  std::size_t n = 0;             // components
  EigFun fun;                    // fun or coefficients is required
  EigCoefficients coefficients;  // A and M directly, in place of fun
  EigBc bc;                      // required
  std::span<const double> x;     // the first breaks: two or more, strictly increasing
  std::span<const double> S;     // the singular term: empty, or n x n row by row
};

struct EigOptions {
  std::size_t k = 6;             // eigenvalues wanted (at least 1)
  Complex sigma = 0;             // the target: the k nearest it...
  bool largest_real = false;     // ... or the k of largest real part
  double tol = 1e-8;             // relative tolerance (> 0)
  std::size_t max_nodes = 1000;  // the most nodes a mesh may have (per component)
  int degree = 4;                // the first mesh's degree (1 to max_degree - 2)
  int max_degree = 16;           // the highest degree before elements are split
};

struct EigSolution {
  std::size_t n = 0;
  MeshTable mesh;               // the eigenfunctions' mesh (all share it)
  std::vector<double> x;        // its nodes (N)
  std::vector<Complex> lambda;  // the eigenvalues, nearest the target first
  std::vector<double> error;    // each one's estimated error (absolute)
  std::vector<double> bound;    // the error each one is allowed
  // Each eigenfunction's error in the max norm, estimated by the largest
  // sum of the last two Legendre coefficients of an element and component
  // (of the function scaled to a largest value of 1).
  std::vector<double> function_error;
  // Each eigenfunction's real and imaginary parts, n x N row by row, for
  // bvp_eval with mesh; normalised to a largest value of 1 (real).
  std::vector<std::vector<double>> re, im;
  bool complex = false;       // the coefficients or conditions were complex
  Report report;              // outcome, meshes, nodes, error (largest error / bound)
  const char* function = "";  // the user function at fault, or ""
  std::string message;
  bool success() const noexcept { return report.success(); }
};

// Solves the eigenproblem; a refusal comes back as a Status and leaves out
// unset. Otherwise out holds the eigenpairs of the last mesh and its report
// (converged, node_limit, callback_failed or interrupted).
Status eig_bvp(const EigProblem& problem, const EigOptions& options, EigSolution& out);

// The throwing form: velm::InvalidArgument on a refusal.
EigSolution eig_bvp(const EigProblem& problem, const EigOptions& options = {});

}  // namespace velm
