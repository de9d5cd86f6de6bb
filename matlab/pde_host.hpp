#pragma once
// What the time-dependent gateways (velm_pdepe, velm_pdeval) share: the
// user's pdefun, icfun and bcfun called from the core's callbacks, the
// options read from an odeset struct, and the solution struct that
// velm_pdepe returns and velm_pdeval reads back.
//
// The user's functions run in the host while the core integrates, through
// HostCalls (callbacks.hpp): a host error (or Ctrl-C) is kept and raised
// once the core has returned. An output of the wrong size or class fails
// the callback and is raised the same way, as badShape or badType, naming
// the function, the output, the shape wanted and got, and t and x.
#include <cstddef>
#include <span>
#include <velm/pdepe.hpp>

#include "callbacks.hpp"
#include "options.hpp"

namespace velm::host {

// What the user gave, in host memory; the core's defaults where not given.
struct PdeInputs {
  int m = 0;
  std::span<const double> xmesh, tspan;
  double rtol = velm::PdeOptions{}.rtol;
  std::span<const double> atol;
  int degree = velm::PdeOptions{}.degree;
  double initial_step = velm::PdeOptions{}.initial_step, max_step = velm::PdeOptions{}.max_step;
  int max_order = velm::PdeOptions{}.max_order;
  bool adapt = velm::PdeOptions{}.adapt;
  double adapt_tol = velm::PdeOptions{}.adapt_tol;
  std::size_t max_nodes = velm::PdeOptions{}.max_nodes;
  bool stats = false;
};

// pdefun, icfun and bcfun of one call.
class PdeSession : public HostCalls {
 public:
  // Its refusals renamed through the time-dependent names (pde_host_name).
  explicit PdeSession(HostErrors errors_);

  std::size_t n = 0;  // components, from the first values of icfun
  bool vectorized = false;
  bool centre = false;  // the left end is the centre of a body: pl and ql unused
  HostFunction pde, ic, bc;

  velm::Callback pdefun(std::span<const double> x, double t, std::span<const double> u,
                        std::span<const double> ux, std::span<double> c, std::span<double> f,
                        std::span<double> s);
  velm::Callback icfun(std::span<const double> x, std::span<double> u0);
  velm::Callback bcfun(double xl, std::span<const double> ul, double xr, std::span<const double> ur,
                       double t, std::span<double> pl, std::span<double> ql, std::span<double> pr,
                       std::span<double> qr);

  // The number of components: icfun's values at x (a column), or 0 with the
  // fault kept.
  std::size_t components(double x);

  // The problem of the core, calling this session's functions. The session
  // and the inputs must outlive the core's use of it.
  velm::PdeProblem problem(const PdeInputs& in);

 private:
  // Where a call was made, for the messages: t (when has_t) and the points.
  struct Where {
    bool has_t = false;
    double t = 0;
    std::span<const double> x;
  };
  bool take(const HostFunction& f, const char* output, const mxArray* a, std::size_t N,
            bool may_be_empty, std::span<double> dest, std::size_t stride, std::size_t first,
            const Where& where);
  void keep_fault(const char* mnemonic, const Where& where, const char* format, ...)
      VELM_PRINTF_LIKE(4, 5);
};

// The user's name for what the time-dependent core names (a refusal's
// argument, or the function at fault in a solution's report).
const char* pde_host_name(const char* core);

// The options of input k (when given): an odeset struct with velm's own
// fields. Refuses a field it does not know, and the odeset fields that
// would change the answer but are not supported.
void read_pde_options(const Call& call, int k, PdeInputs& in, PdeSession& session);

// The core's options for the inputs (allocates: may throw std::bad_alloc).
velm::PdeOptions pde_options(const PdeInputs& in);

// The geometry of the meshes: a body whose centre is the left end, or none.
velm::Geometry pde_geometry(int m, double a);

// sol(i, j, k): component k at t(i), xmesh(j); numel(t) x numel(xmesh)
// when there is one component.
mxArray* pde_solution_array(const velm::PdeSolution& sol);

// The whole solution, for velm_pdeval: solver, m, xmesh, t, meshes (breaks,
// degrees and nodes x of each), mesh (the mesh of each output time),
// values (the nodal values at each output time), stats and message.
mxArray* pde_info_struct(const velm::PdeSolution& sol, const PdeSession& s, const char* message);

// A solution struct of input k read back into out, refused as badSolution
// when it is not one that velm_pdepe made: the struct's fields here, their
// values as a whole by the core's check_pde_solution.
void read_pde_info(const Call& call, int k, velm::PdeSolution& out);

}  // namespace velm::host
