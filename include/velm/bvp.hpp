#pragma once
// Boundary-value problems on adaptive velm meshes:
//
//   y' = f(x, y, p) + S y / (x - a) on [a, b],   bc(y(a), y(b), p) = 0,
//
// n components, m unknown parameters p, n + m boundary residuals. The
// solution is continuous and of degree k_e on each element e of a Lobatto
// mesh, collocated at the k_e Gauss points of every element (order 2 k_e at
// the breaks). Newton's method is damped by an affine-invariant
// monotonicity test; the Jacobian of f comes from fun_jac or from
// differences taken at all points at once. Each Newton system is condensed
// element by element and the remaining values at the breaks solved by
// LAPACK's banded LU, so the cost grows linearly with the elements.
//
// The error of each element is estimated against the solution on the same
// breaks two degrees higher (one Newton step from the solution carried
// there); elements above the tolerance are split (into as many pieces as
// their error asks for) or raised in degree, from the decay of their
// Legendre coefficients, and over-resolved ones merged or lowered; no mesh
// is planned twice. An x that is the node set of a Lobatto mesh (a
// solution's x) gives that mesh as the first. success() only when every
// estimate meets
//   |error_c(x)| <= atol_c + rtol |y_c(x)|
// at every node of the higher-degree solution.
//
// Multipoint conditions, as bvp4c takes them: an x that repeats a point
// (x = {0, 0.2, 0.5, 0.5, 1}) splits [a, b] into regions at the copies, each
// region's guess its own columns of y. bc then gets ya and yb of n x R
// values (row by row: ya[c * R + k] is component c at the left end of
// region k) and returns n R + m residuals, the interface conditions among
// them; the singular term acts in the first region. A point may be
// repeated once, and not the first or last. bc_jac is not taken (the
// conditions are differenced). The solution holds each region's nodes in
// turn, the interface points twice (see BvpSolution::regions).
//
// Callbacks see arrays laid out row by row, component first: y[c * N + j]
// is component c at point j of N. They return Callback::ok, or failed when
// the host function raised (the host keeps its error and raises it once the
// solve returns), or interrupted. The core solve throws nothing of its own
// but std::bad_alloc when memory runs out; what a C++ callback throws goes
// through it. It leaves no state behind.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <velm/error.hpp>
#include <velm/mesh.hpp>
#include <velm/types.hpp>

namespace velm {

enum class Callback : unsigned char { ok = 0, failed, interrupted };

// f at N points: x (N), y (n x N), p (m); writes f (n x N).
using BvpFun = std::function<Callback(std::span<const double> x, std::span<const double> y,
                                      std::span<const double> p, std::span<double> f)>;
// The boundary residuals: ya, yb (n each), p (m); writes r (n + m).
using BvpBc = std::function<Callback(std::span<const double> ya, std::span<const double> yb,
                                     std::span<const double> p, std::span<double> r)>;
// df/dy (n x n x N: [(c * n + d) * N + j] is df_c/dy_d at point j) and, when
// m > 0, df/dp (n x m x N, the same way).
using BvpFunJac = std::function<Callback(std::span<const double> x, std::span<const double> y,
                                         std::span<const double> p, std::span<double> dfdy,
                                         std::span<double> dfdp)>;
// dbc/dya and dbc/dyb ((n + m) x n, row by row) and, when m > 0, dbc/dp ((n + m) x m).
using BvpBcJac = std::function<Callback(std::span<const double> ya, std::span<const double> yb,
                                        std::span<const double> p, std::span<double> dya,
                                        std::span<double> dyb, std::span<double> dp)>;

// Multipoint: f, or its Jacobians, of region k (0-based) at N points of it,
// as fun and fun_jac take them (x at an interface is that of both regions).
using BvpRegionFun =
    std::function<Callback(std::size_t k, std::span<const double> x, std::span<const double> y,
                           std::span<const double> p, std::span<double> f)>;
using BvpRegionFunJac = std::function<Callback(std::size_t k, std::span<const double> x,
                                               std::span<const double> y, std::span<const double> p,
                                               std::span<double> dfdy, std::span<double> dfdp)>;

struct BvpProblem {
  std::size_t n = 0;          // components
  BvpFun fun;                 // required
  BvpBc bc;                   // required
  BvpFunJac fun_jac;          // optional
  BvpBcJac bc_jac;            // optional
  std::span<const double> x;  // the first mesh: at least two points, strictly increasing
                              // (or a point repeated: multipoint conditions)
  std::span<const double> y;  // the guess at x: n x x.size()
  std::span<const double> p;  // the parameters' guess (m values)
  std::span<const double> S;  // the singular term: empty, or n x n row by row
  // Multipoint only: in place of fun and fun_jac when given (fun or
  // fun_region is required).
  BvpRegionFun fun_region;
  BvpRegionFunJac fun_jac_region;
};

struct BvpOptions {
  double rtol = 1e-3;            // relative tolerance (> 0)
  std::vector<double> atol;      // absolute: empty for rtol, one value, or one per component
  std::optional<double> bc_tol;  // the largest boundary residual allowed; none: rtol
  double residual_tol = 0;       // the largest relative residual between the nodes; 0: none
  std::size_t max_nodes = 1000;  // the most nodes a mesh may have (per component)
  int degree = 0;                // the first mesh's degree; 0: 4, or less to fit max_nodes
  int max_degree = 16;           // the highest degree of an element
  static constexpr int meshes_limit = 100000;
  int max_meshes = 60;                     // the most meshes tried (1 to meshes_limit)
  int verbose = 0;                         // 0 silent, 1 a summary, 2 a line per mesh
  std::function<void(const char*)> print;  // where the verbose lines go (one call a line)
  // When Newton's method fails from the guess (after its retries on split
  // meshes): a homotopy from the guess to the problem before the solve
  // gives up, its meshes counted in max_meshes (not with a singular term).
  bool homotopy = true;
};

struct BvpSolution {
  std::size_t n = 0, m = 0;
  MeshTable mesh;                     // the breaks, and k_e - 1 free nodes in element e
  std::vector<double> x;              // the nodes (N)
  std::vector<double> y, yp;          // n x N: the solution and its derivative (bvp_eval's,
                                      // at a break the element on its left)
  std::vector<double> p;              // the parameters (m)
  std::vector<double> error;          // per component, the largest estimated error
  std::vector<double> element_error;  // per element, its estimate over the tolerance (with
                                      // residual_tol, or its residual over that if larger)
  std::vector<double> rms_residuals;  // per element, the rms of (y' - f) / (1 + |f|)
  std::vector<double> S;              // the singular term (n x n) or empty
  // Multipoint: the regions' ends, a = x_0 < ... < x_R = b; mesh is then one
  // mesh of [0, 1], mapped into region k as x_k + s (x_k+1 - x_k), and x, y,
  // yp hold region 0's mesh.nodes() columns, then region 1's... Empty for
  // two points.
  std::vector<double> regions;
  double a = 0;
  double bc_residual = 0;       // the largest boundary residual
  bool residual_bound = false;  // report.error is a residual over residual_tol, not the error's
  Report report;
  int component = -1;               // where the outcome arose: the component, or -1,
  double where_a = 0, where_b = 0;  // and the x interval, when it has one;
  int residual = -1;                // or the boundary residual at fault
  double value = 0;                 // the value at fault (not finite, or too large)
  const char* function = "";        // the user function at fault, or ""
  std::string message;
  bool success() const noexcept { return report.success(); }
};

// Solves the problem; a refusal (bad input, or a guess at which a callback
// gives no finite values) comes back as a Status and leaves out unset.
// Otherwise out holds the best solution reached and its report.
Status solve_bvp(const BvpProblem& problem, const BvpOptions& options, BvpSolution& out);

// The order-th derivative of a solution at the points (inside the mesh),
// written to out (n x points.size(), row by row): y holds the n x
// mesh.nodes() values of a solution on the mesh (a Lobatto mesh, as
// solve_bvp makes). At a break, the element on its left.
Status bvp_eval(const MeshTable& mesh, std::size_t n, std::span<const double> y,
                std::span<const double> points, int order, std::span<double> out);

// bvp_eval of a multipoint solution: mesh, the common one of [0, 1];
// regions, the R + 1 ends; y, n x R mesh.nodes() (BvpSolution's layout).
// At an interface between two regions, the mean of their two limits, as
// deval gives it.
Status bvp_eval_regions(const MeshTable& mesh, std::span<const double> regions, std::size_t n,
                        std::span<const double> y, std::span<const double> points, int order,
                        std::span<double> out);

// restore_bvp_mesh of a saved solution that may be multipoint: regions
// empty for two points, else the R + 1 ends, strictly increasing, with a
// mesh of [0, 1] and y of R times its nodes' columns (a fault: argument
// "regions" or "breaks", or "y" with expected the columns wanted).
Status restore_bvp_regions(std::span<const double> breaks, std::span<const double> degrees,
                           std::span<const double> regions, std::size_t rows, std::size_t cols,
                           MeshTable& mesh, int limit = no_limit) noexcept;

// The mesh of a solution rebuilt from saved parts (a host's copy of what
// bvp_eval reads): its breaks and each element's degree, a whole number
// from 1 below limit (degree + 1 Lobatto nodes), made in mesh; then y, as
// saved rows x cols, must hold rows >= 1 components at each of its nodes.
// A fault of the degrees or of y is Errc::bad_mesh of a solution's part
// (refuses_solution_part), argument "degrees" (position: the element, value
// its degree; -1 when there is not one per element) or "y" (expected: the
// nodes); the mesh's own refusal comes back as MeshTable::make gives it.
Status restore_bvp_mesh(std::span<const double> breaks, std::span<const double> degrees,
                        std::size_t rows, std::size_t cols, MeshTable& mesh,
                        int limit = no_limit) noexcept;

// Whether s refuses a part of a saved solution (restore_bvp_mesh,
// check_pde_solution) rather than a mesh of its own: a host words it as
// its own solution's fault.
bool refuses_solution_part(const Status& s) noexcept;

// The report of a solve as one line, components counted from base (1 for
// the MATLAB-style hosts, 0 for C++ and Python), with where it arose.
std::string bvp_message(const BvpSolution& sol, int base);

// What a host checks of an array a callback returned: rows x cols where
// want_rows x want_cols are wanted (name: "fun", "bc", "fun_jac"...).
Status bvp_output_shape(const char* name, std::size_t rows, std::size_t cols, std::size_t want_rows,
                        std::size_t want_cols) noexcept;
// The same for a vector: n values where `want` are wanted.
Status bvp_output_length(const char* name, std::size_t n, std::size_t want) noexcept;

// The C++ forms: throw velm::InvalidArgument on a refusal (<velm/error.hpp>).
BvpSolution solve_bvp(const BvpProblem& problem, const BvpOptions& options = {});
// n x points.size(), row by row.
std::vector<double> bvp_eval(const BvpSolution& sol, std::span<const double> points, int order = 0);

}  // namespace velm
