#pragma once
// The parts of pdepe: the weak form on one mesh (pdepe_weak.cpp), the IDA
// session (pdepe_ida.cpp), the adaptation of the mesh (pdepe_adapt.cpp)
// and the driver over the output times (pdepe.cpp).
//
// The unknowns are the nodal values, node by node (y[g * n + c]), so that
// the Jacobian is a band of half-width n p - 1 for elements of p nodes.
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>

#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

#include "common.hpp"

namespace velm::pde_detail {

inline constexpr double eps = std::numeric_limits<double>::epsilon();

using detail::Fault;
using detail::Form;
using detail::integer;
using detail::not_negative;
using detail::refuse;
using detail::tolerances;

// ---------------------------------------------------------------------------
// The discretisation on one mesh, and its residual and Jacobian

struct Space {
  MeshTable mesh;
  int m = 0;
  std::size_t n = 0, N = 0, P = 0;  // components, nodes, points (nodes of each element)
  bool centre = false;              // the first element is a body's centre
  double a = 0, b = 1;
  std::vector<double> x;            // the nodes
  std::vector<double> xp, wq;       // the points and their weights (times x^m)
  std::vector<std::size_t> node;    // the global node of each point
  std::vector<std::size_t> start;   // each element's first point, and P
  std::vector<std::size_t> offset;  // each element's derivative matrix in D
  std::vector<double> D;            // each element's d/dx on its nodes, p x p row by row
  std::vector<double> left;         // centre: the row of u(0) from the first element's nodes
  std::size_t band = 0;             // half-width of the Jacobian
};

Status make_space(const MeshTable& mesh, int m, std::size_t n, Space& sp);

struct Context {
  const PdeProblem* pb = nullptr;
  const Space* sp = nullptr;
  std::vector<double> u, ux, c, f, s;  // n x P
  std::vector<double> ul, ur, pl, ql, pr, qr;
  // The Jacobian's: perturbed values and what they give, and the
  // derivatives of c, f and s in u_d and ux_d at each point.
  std::vector<double> u2, ux2, c2, f2, s2, step;
  std::vector<double> dc, df, ds, dcx, dfx, dsx;               // [(c * n + d) * P + q]
  std::vector<double> pl2, ql2, pr2, qr2, ul2, ur2, dpl, dpr;  // dp/du: [c * n + d]
  std::vector<double> scale;                                   // per component
  Fault fault;
  std::exception_ptr thrown;
  long residuals = 0;
};

// Fills r (node by node) with the residual of y, yp at t, and mass with
// the coefficients of yp, when it is given. Returns 0, or -1 when a
// callback failed, stopped or gave a value that is not finite (cx.fault).
int residual(Context& cx, double t, const double* y, const double* yp, double* r, double* mass);

// The Jacobian dR/dy + cj dR/dyp into the band matrix J: 0, or -1 as residual.
int jacobian(Context& cx, double t, double cj, const double* y, const double* yp, SUNMatrix J);

// ---------------------------------------------------------------------------
// SUNDIALS objects, freed on every path

struct Ida {
  SUNContext ctx = nullptr;
  N_Vector y = nullptr, yp = nullptr, id = nullptr, atol = nullptr;
  SUNMatrix A = nullptr;
  SUNLinearSolver LS = nullptr;
  void* mem = nullptr;
  Ida() = default;
  Ida(const Ida&) = delete;
  Ida& operator=(const Ida&) = delete;
  ~Ida();
};

std::string flag_name(int flag);

// ---------------------------------------------------------------------------
// Adaptivity: an element's error from its Legendre coefficients

// Per element, its estimated error over the goal: the last two Legendre
// coefficients of each component against atol + rtol max |u| there.
Status element_errors(const Space& sp, const std::vector<double>& y, const PdeOptions& o,
                      detail::LegendreMaps& est, std::vector<double>& ratio);

// The next breaks: pairs of elements well below the goal (whose common
// break is not the user's) joined, and elements above it halved, the worst
// first, as many as max_nodes leaves room for; short says some were not.
bool adapt_breaks(const Space& sp, const std::vector<double>& ratio, std::span<const double> user,
                  int degree, std::size_t max_nodes, std::vector<double>& out, bool& short_of);

// ---------------------------------------------------------------------------
// One call of pdepe: the state its parts share

struct Run {
  Run(const PdeProblem& problem, const PdeOptions& options, PdeSolution& solution);
  const PdeProblem& pb;
  const PdeOptions& o;
  PdeSolution& out;
  const std::size_t n, nx;
  const int m;
  const double rtol;
  std::vector<double> user;  // the user's mesh
  Geometry geometry;
  Context cx;
  std::unique_ptr<Space> space;
  std::vector<double> y, work;  // the nodal values, node by node; ic's values
  detail::LegendreMaps est;
  std::vector<double> ratio, next;
  bool capped = false;
  int used = 1;  // the meshes integrated on
  double capped_at = 0;
  std::vector<double> atol;  // per component
  // The integration: the next output time, the steps since the last one
  // (adapting, all meshes), where the current mesh's integration starts.
  std::size_t next_out = 1;
  long steps_here = 0;
  double t0 = 0;
  bool first = true;
  std::vector<double> mass;

  // The driver (pdepe.cpp).
  void print(const char* line) const;
  void bind(Space& sp);
  bool initial(const Space& sp, Status& s);
  void host_fault();
  Status record(double t);
  Status outputs(Ida& ida, bool& remesh);
  Status integrate();
  Status solve();  // the whole call
  // The IDA session (pdepe_ida.cpp).
  Status start(Ida& ida, bool& stop);
  // The adaptation (pdepe_adapt.cpp).
  Status mesh_on(const std::vector<double>& breaks, MeshTable& mesh) const;
  Status adapt_first(bool& ended);
  bool move(double t, Status& st);
};

}  // namespace velm::pde_detail
