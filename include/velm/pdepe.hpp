#pragma once
// Time-dependent problems in one space dimension, in the form
//
//   c(x, t, u, ux) .* u_t = x^-m (x^m f(x, t, u, ux))_x + s(x, t, u, ux)
//
// on [a, b] for t in [t0, tf], n components, m = 0 (slab), 1 (cylinder) or
// 2 (sphere), with p(x, t, u) + q(x, t) .* f = 0 at each end. Where m > 0
// and a = 0 the centre needs no condition: the first element holds even
// polynomials, as a symmetric body does, and the left condition is not
// used. A component with c = 0 is elliptic.
//
// Space: Lobatto elements between the breaks xmesh, of `degree` each (the
// first element of a body: its centre element). The equations are the weak
// form of each element with its own quadrature, summed at the breaks, so the
// flux is continuous in the weak sense and the linear operator is symmetric
// against a positive diagonal mass: its eigenvalues are real and not
// positive on any mesh. Time: SUNDIALS IDA (variable-order BDF with error
// control) on the nodal values with its banded direct solver; the Jacobian
// comes from differences in u and u_x taken at all points at once (2 n + 1
// calls of pde). Optionally, the mesh is re-adapted every 10 steps and at
// every output time from the elements' Legendre coefficients (splitting,
// and merging only what it split), and the integration restarts on the
// new mesh.
//
// Callbacks see arrays laid out row by row, component first, as the
// boundary-value solver's: u[c * N + j] is component c at point j of N.
// The core reports refusals and outcomes in its return values; it throws
// only what a C++ callback throws (passed on as it is) and std::bad_alloc
// when it cannot allocate its arrays.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/mesh.hpp>
#include <velm/types.hpp>

namespace velm {

// c, f and s at N points: x (N), t, u and ux (n x N); writes c, f and s
// (n x N each). The points are the nodes of each element, so a break
// shared by two elements comes twice, with each element's ux.
using PdeFun = std::function<Callback(
    std::span<const double> x, double t, std::span<const double> u, std::span<const double> ux,
    std::span<double> c, std::span<double> f, std::span<double> s)>;
// The initial values at N points: x (N); writes u0 (n x N).
using PdeIc = std::function<Callback(std::span<const double> x, std::span<double> u0)>;
// The boundary conditions at time t: ul, ur (n each) at xl = a, xr = b;
// writes pl, ql, pr, qr (n each).
using PdeBc = std::function<Callback(
    double xl, std::span<const double> ul, double xr, std::span<const double> ur, double t,
    std::span<double> pl, std::span<double> ql, std::span<double> pr, std::span<double> qr)>;

struct PdeProblem {
  int m = 0;                      // 0, 1 or 2
  std::size_t n = 0;              // components (at least 1)
  PdeFun pde;                     // required
  PdeIc ic;                       // required
  PdeBc bc;                       // required
  std::span<const double> xmesh;  // the breaks: at least two, finite, increasing
  std::span<const double> tspan;  // the output times: at least two, finite, increasing
};

struct PdeOptions {
  double rtol = 1e-3;  // IDA's relative tolerance (>= 100 eps)
  static constexpr double default_atol = 1e-6;
  std::vector<double> atol;  // absolute: empty for default_atol, one value, or one per component
  // The degree of each element (1 to degree_limit): degree + 1 nodes; a
  // body's centre element, even in x, has degree nodes (at least 2).
  static constexpr int degree_limit = 32;
  int degree = 4;
  double initial_step = 0;                 // IDA's first step; 0: its own choice
  double max_step = 0;                     // the longest step; 0: no limit
  static constexpr int order_limit = 5;    // the highest order of the BDF formulas
  int max_order = 5;                       // of the BDF formulas (1 to order_limit)
  long max_steps = 100000;                 // steps between two output times
  bool adapt = false;                      // re-adapt the mesh at every output time
  double adapt_tol = 0;                    // the elements' error goal; 0: rtol (with atol)
  std::size_t max_nodes = 5000;            // the most nodes an adapted mesh may have
  int verbose = 0;                         // 0 silent, 1 a summary, 2 a line per output time
  std::function<void(const char*)> print;  // where the verbose lines go
};

// How an integration ended (report.outcome):
//   converged        every output time reached
//   no_convergence   IDA failed (its flag in ida_flag, the time in report.at),
//                    or its own values handed to a function were not finite
//                    (input names which; function, t, x and component where)
//   callback_failed  a user function failed, returned no finite values or
//                    (hosts) the wrong shape: function, t, x and component say where
//   interrupted      the host asked the integration to stop
//   node_limit       adaptivity would need more than max_nodes (it halved the
//                    elements furthest above the goal that max_nodes left room for)
struct PdeSolution {
  int m = 0;
  std::size_t n = 0;
  std::vector<double> xmesh;  // the user's breaks (always nodes of every mesh)
  std::vector<double> t;      // the output times reached (tspan's first ones)
  // The values at the output times and the breaks: t.size() x xmesh.size()
  // x n, [(i * xmesh.size() + j) * n + k] is component k at t[i], xmesh[j].
  std::vector<double> u;
  // The whole solution at each output time i: meshes[mesh_of[i]] and its
  // nodal values values[i] (n x nodes, component first).
  std::vector<MeshTable> meshes;
  std::vector<std::size_t> mesh_of;
  std::vector<std::vector<double>> values;
  // outcome, steps (iterations), meshes integrated on, nodes, at, and in
  // error the largest estimated spatial error over the output times
  // reached, relative to the elements' goal (atol + rtol |u|, or adapt_tol):
  // each element's last two Legendre coefficients, as adaptivity weighs them.
  Report report;
  bool adapted = false;       // the mesh was adapted (options.adapt)
  long steps = 0;             // IDA's steps, all restarts
  long residuals = 0;         // residual evaluations (each one call of pde on all points)
  long jacobians = 0;         // Jacobian evaluations
  int ida_flag = 0;           // IDA's return flag on no_convergence
  const char* function = "";  // the user function at fault, or ""
  // The integrator's own value handed to function that was not finite:
  // "u", "u_x" or "t" (value, and where), or "" when function's was at fault.
  const char* input = "";
  double where_t = 0, where_x = 0;  // where a callback failed
  int component = -1;               // and its component, or -1
  double value = 0;                 // the value at fault
  std::string message;
  bool success() const noexcept { return report.success(); }
  // On a fixed mesh, an estimated spatial error above the goal: the
  // message says so and the hosts warn, though the outcome stays.
  bool coarse() const noexcept { return !adapted && report.error > 1; }
};

// Integrates the problem; a refusal (bad input, or initial values that no
// callback gives finite values for) comes back as a Status and leaves out
// unset. Otherwise out holds every output time reached and its report.
Status pdepe(const PdeProblem& problem, const PdeOptions& options, PdeSolution& out);

// u and ux of the solution at output time i and the points (within
// [a, b]): n x points.size() each, row by row. A break takes the element on
// its left.
Status pde_eval(const PdeSolution& sol, std::size_t i, std::span<const double> points,
                std::span<double> u, std::span<double> ux);

// Checks a solution rebuilt from saved parts (a host's copy of what
// pde_eval reads, its meshes already made by MeshTable::make): m is 0, 1 or
// 2; xmesh holds at least two values; mesh_of and values hold one entry per
// output time t; each mesh_of[i] is one of meshes, and each values[i] holds
// n x its nodes values, n at least 1. A fault is Errc::bad_mesh of a
// solution's part (refuses_solution_part) with argument "m", "t" (mesh_of
// or values of another length), "xmesh", "mesh_of" or "values", and the
// output time at fault in position.
Status check_pde_solution(const PdeSolution& sol) noexcept;

// The report as one line, components counted from base (1 for the
// MATLAB-style hosts, 0 for C++ and Python), with where it arose.
std::string pde_message(const PdeSolution& sol, int base);

// The C++ forms: throw velm::InvalidArgument on a refusal (<velm/error.hpp>).
PdeSolution pdepe(const PdeProblem& problem, const PdeOptions& options = {});

}  // namespace velm
