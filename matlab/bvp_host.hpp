#pragma once
// What the boundary-value gateways (velm_bvp, velm_continuation) share: the
// user's functions called from the core's callbacks, the guess and the
// options read from bvp4c-style inputs, and the solution struct.
//
// The user's functions are called through HostCalls (callbacks.hpp), which
// keeps their faults and raises them once the core has returned.
#include <cstddef>
#include <span>
#include <string>
#include <velm/bvp.hpp>

#include "callbacks.hpp"
#include "options.hpp"

namespace velm::host {

// The user's name for what the boundary-value core names (a refusal's
// argument).
const char* host_name(const char* core);
// The user function a solution's message names ("S" stays: its message is
// of S y(a)).
const char* function_name(const char* core);

// A constant Jacobian given as matrices: column-major, as the host holds them.
struct Constant {
  const mxArray* parts[3] = {};
  int count = 0;
};

// What the user gave, in host memory; the core's defaults where not given.
struct Inputs {
  std::span<const double> x, y, p, S;
  std::size_t n = 0, M = 0;
  double rtol = velm::BvpOptions{}.rtol, bc_tol = 0;
  bool has_bc_tol = false;  // BCTol given; otherwise the core takes RelTol
  double residual_tol = velm::BvpOptions{}.residual_tol;
  std::span<const double> atol;
  std::size_t max_nodes = velm::BvpOptions{}.max_nodes;
  int max_meshes = velm::BvpOptions{}.max_meshes;
  int verbose = velm::BvpOptions{}.verbose;
  bool homotopy = velm::BvpOptions{}.homotopy;
  bool stats = false;
};

// The boundary-value solvers' functions of one call.
class Session : public HostCalls {
 public:
  // Its refusals renamed through the boundary-value names (host_name).
  explicit Session(HostErrors errors_);

  std::size_t n = 0, m = 0;
  std::size_t residuals = 0;  // the rows bcfun returns: n + m, less those the core adds
  bool vectorized = false;
  std::size_t p_rows = 0, p_cols = 0;  // the shape the parameters were given in
  HostFunction ode, bc, fjac, bcjac;
  Constant fjac_constant, bcjac_constant;

  std::string held;  // the last verbose line, not yet printed
  bool holding = false;

  // region: 0, or with multipoint conditions the region (from 1), which
  // odefun and FJacobian then take after y, as bvp4c passes it.
  velm::Callback fun(std::span<const double> x, std::span<const double> y,
                     std::span<const double> p, std::span<double> f, std::size_t region = 0);
  velm::Callback bcs(std::span<const double> ya, std::span<const double> yb,
                     std::span<const double> p, std::span<double> r);
  velm::Callback fun_jac(std::span<const double> x, std::span<const double> y,
                         std::span<const double> p, std::span<double> dfdy, std::span<double> dfdp,
                         std::size_t region = 0);
  velm::Callback bc_jac(std::span<const double> ya, std::span<const double> yb,
                        std::span<const double> p, std::span<double> dya, std::span<double> dyb,
                        std::span<double> dp);
  // The core's verbose lines. Each is held until the next comes, so that
  // the last, the core's own summary (its components counted from 0, its
  // functions by the core's names), can be given in the user's terms.
  void print(const char* line);
  void flush(const std::string& core_message, const char* message);

  // The problem and options of the core, calling this session's functions.
  // The session must outlive the core's use of them.
  velm::BvpProblem problem(const Inputs& in);
  velm::BvpOptions options(const Inputs& in);

  // Whether the core's run, which returned s, went through: false, with
  // the fault kept or s in result.refusal, when not.
  bool completed(const velm::Status& s, Result& result);

 private:
  bool take(const char* label, int output, mxArray* a, std::size_t rows, std::size_t cols,
            std::span<double> dest, std::size_t stride, std::size_t offset);
  mxArray* parameters(std::span<const double> p) const;
};

// The problem, inputs 1 to 3: odefun, bcfun and solinit (read_guess).
void read_problem(const Call& call, Inputs& in, Session& session);

// The first guess, input 3: x, y (transposed to the core's rows) and the
// parameters. The session's residuals: n + m.
void read_guess(const Call& call, Inputs& in, Session& session);

// The options of input k (when given) as velm_bvpset names them, and the
// gateway's own: extra[i] (its names) gets the value given for extra_names[i],
// or nullptr. Refuses a field it does not know.
void read_options(const Call& call, int k, Inputs& in, Session& session,
                  std::span<const char* const> extra_names, std::span<const mxArray*> extra);

// A solution's report as one line in the user's terms: its functions by
// the host's names, components counted from 1.
std::string solution_message(velm::BvpSolution& sol);

// The largest of the elements' rms collocation residuals.
double largest_residual(const velm::BvpSolution& sol);

// The solution struct of velm_bvp: x, y, yp, parameters (with parameters),
// solver, stats, error, breaks, degrees and message.
mxArray* solution_struct(const velm::BvpSolution& sol, const Session& s, const char* message);

}  // namespace velm::host
