#pragma once
// The boundary-value solver's parts (see <velm/bvp.hpp>): the collocation
// system of one mesh and its condensed banded solve (bvp_system.cpp),
// Newton's method (bvp_newton.cpp), the error estimate (bvp_estimate.cpp),
// the next mesh (bvp_mesh.cpp), the outputs (bvp_output.cpp) and the driver
// (bvp.cpp).
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/core.hpp>

#include "common.hpp"
#include "lapack.hpp"

#if defined(__FAST_MATH__)
#error "velm must be compiled without fast-math: it changes the results"
#endif

namespace velm::detail::bvp {

using lapack::Int;
inline constexpr double eps = std::numeric_limits<double>::epsilon();

// The LU factors with partial pivoting of the m x n column-major matrix A
// (m >= n), in place; false when singular (see bvp_system.cpp).
bool dense_lu(std::size_t m, std::size_t n, double* A, std::vector<Int>& pivots);
// x (m values) through the row exchanges and unit lower factor of
// dense_lu's first n columns.
void apply_lower(std::size_t m, std::size_t n, const double* LU, const std::vector<Int>& pivots,
                 double* x);
// x through the upper factor of dense_lu's n x n leading block.
void apply_upper_inverse(std::size_t m, std::size_t n, const double* LU, double* x);
// The values at the nodes t to the coefficients of the Legendre
// polynomials on [0, 1] (column-major, coefficient i of value j at out[i + j p]).
Status legendre_map(const std::vector<double>& t, std::vector<double>& out);

// ---------------------------------------------------------------------------
// Unit operators by degree

// What collocation needs of the element of degree k = p - 1 (p nodes): the
// k Gauss points g on [0, 1], the interpolation P and derivative D rows at
// them from the element's nodes (k x p, row by row); the same at the k + 1
// Gauss points of the residual check; and for an element of this degree
// as the estimate's higher one, the map from values at its nodes to the
// Legendre coefficients on it (p x p, held by Degrees' maps); and the
// derivative rows at the element's two ends (2 x p).
struct Degree {
  int p = 0;
  std::vector<double> g, P, D;
  std::vector<double> rg, RP, RD, ED;
  const double* legendre = nullptr;
};

// The operators of every degree met, made on first use.
class Degrees {
 public:
  // The operators of the element's degree.
  const Degree* get(const UnitElement& u, Status& s);

 private:
  std::vector<std::unique_ptr<Degree>> cache_;
  LegendreMaps legendre_;
};

// ---------------------------------------------------------------------------
// The problem, checked

struct Problem {
  std::size_t n = 0, m = 0;
  const BvpProblem* user = nullptr;
  std::vector<double> S;  // n x n or empty
  double a = 0, b = 1;
  double rtol = 0, bc_tol = 0;
  double residual_tol = 0;   // 0: the residual is not checked
  std::vector<double> atol;  // n
  bool has_S() const { return !S.empty(); }
};

// ---------------------------------------------------------------------------
// One mesh: collocation residuals, Jacobians and the condensed banded solve

class System {
 public:
  System(const Problem& pr, const MeshTable& mesh, Degrees& degrees)
      : pr_(pr), mesh_(mesh), degrees_(degrees) {}

  // The Gauss points and their elements' operators.
  Status prepare();

  std::size_t unknowns() const { return mesh_.nodes() * pr_.n + pr_.m; }
  std::size_t points() const { return xg_.size(); }

  // The collocation residuals at V (node-major: V[j n + c]; then p): R
  // (point-major per element, R[(first_e + i) n + c]) and the boundary
  // residuals r; F, Y: f and y at the Gauss points (n x G). False when a
  // function failed or gave values that are not finite (f says where).
  bool residual(const std::vector<double>& V, std::vector<double>& R, std::vector<double>& r,
                Fault& f);

  // The Jacobians at V, whose residual() was the last one formed; then the
  // condensed system factored. False when a function failed (f says where)
  // or the system is singular (singular_ is set).
  bool factor(const std::vector<double>& V, const std::vector<double>& r, Fault& f) {
    if (!jacobians(V, r, f)) return false;
    return condense(V);
  }

  // Solves J d = -(R, r) with the factors: d node-major, then p.
  void solve(const std::vector<double>& R, const std::vector<double>& r, std::vector<double>& d);

  // Each element's largest collocation residual in R, relative to 1 + |f|
  // (f of the last residual formed).
  std::vector<double> element_residuals(const std::vector<double>& R) const;

  // The reciprocal of the factored system's condition relative to the
  // solution's own scale at V (see bvp_system.cpp).
  double reciprocal_condition(const std::vector<double>& V) const;
  // The reciprocal of its normwise condition, rows equilibrated.
  double normwise_condition() const;

  bool singular() const { return singular_; }
  // Where the factorisation broke down.
  double singular_a() const { return singular_a_; }
  double singular_b() const { return singular_b_; }
  const std::vector<double>& gauss() const { return xg_; }

 private:
  std::span<const double> params(const std::vector<double>& V) const {
    const std::size_t at = mesh_.nodes() * pr_.n;
    return {V.data() + at, pr_.m};
  }

  bool finite_values(const std::vector<double>& F, std::size_t G, Fault& f, const char* name);
  bool jacobians(const std::vector<double>& V, const std::vector<double>& r, Fault& f);
  // The condensation: each element's interior values eliminated, then the
  // banded system of the values at the breaks assembled, scaled and factored.
  // Every row is scaled by the size of its own terms at V (see row_scale).
  bool condense(const std::vector<double>& V);
  bool condense_elements(const std::vector<double>& V);
  void boundary_rows();
  void assemble_band();
  void scale_rows(const std::vector<double>& V);
  bool factor_band();
  // The band's unknowns at V: the values at each break, the values at a
  // carried along (when a condition joins both ends), the parameters.
  std::vector<double> break_values(const std::vector<double>& V) const;
  double inverse_norm(const std::vector<double>& left, const std::vector<double>& right,
                      bool infinity) const;

  const Problem& pr_;
  const MeshTable& mesh_;
  Degrees& degrees_;
  std::vector<const Degree*> ops_;
  std::vector<std::size_t> first_;
  std::vector<double> xg_, Y_, F_, ya_, yb_;
  std::vector<double> dfdy_, dfdp_, dya_, dyb_, dp_;
  // The element factors: the interior block's LU (q x (k - 1) n, column-
  // major) with its pivots, and the coupling columns transformed
  // (q x (2 n + m), column-major); q = k n.
  std::vector<std::vector<double>> lu_, coupling_, element_scale_;
  std::vector<std::vector<Int>> pivots_;
  // The banded system of the values at the breaks.
  std::vector<double> band_, scaled_, row_scale_;
  std::vector<Int> band_pivots_;
  Int kl_ = 0, ku_ = 0, ldab_ = 0, order_ = 0;
  std::size_t q_ = 0, nz_ = 0, left_rows_ = 0;
  std::vector<int> row_kind_;  // per boundary residual: 0 left, 1 right, 2 both ends
  bool singular_ = false;
  double singular_a_ = 0, singular_b_ = 0;
};

// ---------------------------------------------------------------------------
// Newton's method on one mesh (bvp_newton.cpp)

// The error weight of component c at a value y: atol_c + rtol |y|.
double weight(const Problem& pr, std::size_t c, double y);

enum class NewtonEnd { converged, no_convergence, singular, fault };

struct NewtonResult {
  NewtonEnd end = NewtonEnd::converged;
  int iterations = 0;
  Fault fault;
  double at_a = 0, at_b = 0;
  std::vector<double> residual;  // no convergence: each element's largest relative residual
};

// Damped Newton with the affine-invariant monotonicity test on the
// simplified correction. V: the start, and the solution on return.
NewtonResult newton(System& sys, const Problem& pr, std::size_t N, std::vector<double>& V,
                    int max_iterations);

// ---------------------------------------------------------------------------
// Meshes (bvp_mesh.cpp)

// Node-major values with n components on `from` carried to `to`; the
// parameters (after the nodes) kept.
Status carry(const MeshTable& from, const std::vector<double>& V, std::size_t n, std::size_t m,
             const MeshTable& to, std::vector<double>& out);
// The Lobatto mesh of the breaks with counts free nodes per element.
Status make_mesh(const std::vector<double>& breaks, const std::vector<double>& counts,
                 MeshTable& out);
// The largest even degree up to k and limit (1 when the limit is 1).
int even_at_most(int k, int limit);

struct Plan {
  std::vector<double> breaks, counts;  // counts: free nodes, the degree less one
  std::vector<double> pieces;          // per element: the pieces its element was split into, or 1
  std::size_t split = 0, raised = 0, merged = 0, lowered = 0;
  std::size_t nodes() const {
    std::size_t total = 1;
    for (const double c : counts) total += static_cast<std::size_t>(c) + 1;
    return total;
  }
};

// ---------------------------------------------------------------------------
// The error estimate (bvp_estimate.cpp)

struct Estimate {
  bool ok = false;                // the higher solution was found
  MeshTable fine;                 // the breaks, two degrees up
  std::vector<double> Vf;         // the solution there
  std::vector<double> r, sigma;   // per element: error over tolerance, Legendre decay rate
  std::vector<double> tail;       // per element: what degree k cannot hold, over tolerance
  std::vector<int> worst;         // per element: the component of its largest error
  std::vector<double> component;  // per component: the largest error
  bool residual_top = false;      // r's largest is a residual's (weigh_residuals)
  Fault fault;
  bool stop = false;  // a user function failed: stop the solve
};

// The error of V on the mesh against the solution on the same breaks two
// degrees higher, with each element's Legendre decay.
Estimate estimate(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                  Degrees& degrees);

// What the next mesh may do: coarsen (merge, lower) where the error is far
// below the tolerance; refine every element above it, not only those whose
// own solution is held worst.
struct Adapt {
  bool coarsen = true;
  bool every = false;
  // Per element, the pieces its element of the mesh before was split into
  // (Plan::pieces), or empty: an element split again takes up to twice as
  // many.
  std::span<const double> pieces = {};
};

// The next mesh: split where the solution is not smooth at the element's
// scale (into as many pieces as its error asks for), raise the degree where
// it is, merge runs of elements or lower degrees where the error is far
// below the tolerance.
Plan adapt(const MeshTable& mesh, const Estimate& est, int max_degree, Adapt how = {});
// After Newton's method failed: the elements of the largest residuals
// (within a factor 4 of the largest) split.
Plan split_worst(const MeshTable& mesh, const std::vector<double>& residual);

// ---------------------------------------------------------------------------
// The outputs (bvp_output.cpp)

// I - S factored; false when singular (no solution is then smooth at a,
// where y'(a) = (I - S)^(-1) f(a, y(a))).
bool factor_singular_term(const Problem& pr, std::vector<double>& lu, std::vector<Int>& piv);
// Each element's rms relative residual (y' - f) / (1 + |f|) at its k + 1
// residual Gauss points, and its largest 2-norm over the components at one
// of them or, with ends, at one of its two ends too (where the residual of
// a collocation solution peaks; not at a with a singular term). False when
// fun failed (f says how).
bool residuals(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
               Degrees& degrees, bool ends, std::vector<double>& rms, std::vector<double>& peak,
               Fault& f);
// With a residual tolerance, each element's largest residual (ends
// included) over it folded into est.r: an element above either tolerance
// is refined. est.stop when fun failed.
void weigh_residuals(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                     Degrees& degrees, Estimate& est);
// x, y, yp, the residuals and the boundary check of V on the mesh. False
// when a user function failed (f says how).
bool finish(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
            Degrees& degrees, BvpSolution& out, Fault& f);

// ---------------------------------------------------------------------------
// Multipoint conditions (bvp_regions.cpp)

// Whether x repeats a point: multipoint conditions, regions between the copies.
bool repeats_a_point(std::span<const double> x);
// The solve of a multipoint problem, as a stacked two-point one.
Status solve_regions(const BvpProblem& problem, const BvpOptions& options, BvpSolution& out);

// After Newton's method failed from the guess (bvp_homotopy.cpp)

// The homotopy from the first mesh and guess V0 (node-major, then
// p) to the problem; out, which reports the failure, becomes the solution
// reached, or stays the failure with all the work counted.
Status homotopy(const BvpProblem& problem, const BvpOptions& options, const MeshTable& mesh0,
                const std::vector<double>& V0, BvpSolution& out);

}  // namespace velm::detail::bvp
