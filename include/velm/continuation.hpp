#pragma once
// Following a branch of solutions of a boundary-value problem of
// <velm/bvp.hpp> as one parameter lam = p[k] varies, through folds:
// pseudo-arclength continuation on the solver's own meshes, Newton's method
// and error control.
//
// The problem is a BvpProblem whose bc returns n + m - 1 residuals: p[k]
// is no longer fixed by it. Each point (y, lam) of the branch solves the
// problem with the arclength condition
//
//   int_a^b (y - y0) . t_y dx / (b - a) + (lam - lam0) t_lam = ds,
//
// (y0, lam0) the last point, (t_y, t_lam) the secant direction; it is a
// solve_bvp of one more component (the running integral) and p[k] among
// its unknowns, so every point meets the tolerance on its own adaptive
// mesh. The step ds grows after a point found in few Newton iterations
// and shrinks after a failure. Where lam turns back (a fold), the fold is
// located, to the tolerance, by a solve_bvp of the extended system
//
//   y' = f(x, y, p) + S y / (x - a),    bc(y(a), y(b), p) = 0,
//   phi' = f_y phi + f_p psi + S phi / (x - a),
//   bc_ya phi(a) + bc_yb phi(b) + bc_p psi = 0,
//   int_a^b |phi|^2 dx / (b - a) = 1,
//
// with p[k] among the unknowns: (phi, psi) is the null vector of the
// linearised problem, psi its part in the parameters other than p[k]. The
// derivatives f_y phi + f_p psi and their boundary counterpart come from
// fun_jac and bc_jac when the problem has them, else from Richardson-
// extrapolated central differences (errors near 3e-13 relative); the
// normalisation is a running integral as one more component. The
// corrector passes fun_jac and bc_jac to its Newton's method too, and the
// extended system's Newton's method takes its second derivatives from
// differences of them. The
// running integrals do not drive the mesh (their errors only move a point
// along the branch); a corrector whose meshes never settle is tried once
// more from the last point's mesh halved before the step is shortened, and
// an extended system once more from its best solution's mesh halved.
// The branch goes on past the fold.
#include <cstddef>
#include <functional>
#include <vector>
#include <velm/bvp.hpp>

namespace velm {

struct ContinuationOptions {
  BvpOptions bvp;                // the tolerances and limits of every point
  std::size_t k = 0;             // the parameter followed, p[k]
  double lo = 0, hi = 1;         // the branch ends when lam leaves [lo, hi]
  std::size_t max_points = 200;  // the most points of the branch
  double step = 0;               // the first arclength step; 0: (hi - lo) / 50
  double max_step = 0;           // 0: (hi - lo) / 5
  double min_step = 0;           // 0: (hi - lo) * 1e-8
  int verbose = 0;               // 0 silent, 1 a summary, 2 a line per point
};

struct Branch {
  std::vector<BvpSolution> points;       // each point's solution (its p holds lam at k)
  std::vector<double> lam;               // p[k] of each point
  std::vector<double> error;             // each point's largest estimate over the tolerance
  std::vector<BvpSolution> folds;        // the solutions at the folds, located
  std::vector<double> fold_lam;          // p[k] at each fold
  std::vector<std::size_t> fold_after;   // the point each fold follows
  std::vector<bool> fold_located;        // found by the extended system (else the nearest point)
  Outcome outcome = Outcome::converged;  // converged: the branch reached lo or hi
  std::string message;
  bool success() const noexcept { return outcome == Outcome::converged; }
};

// The branch from the guess (problem.x, .y, .p with p[k] the first lam),
// which must lie in [lo, hi]. A refusal as for solve_bvp (and bad lo, hi,
// k, steps); otherwise out holds every point found and why it ended.
Status continuation(const BvpProblem& problem, const ContinuationOptions& options, Branch& out);

// The C++ form: throws velm::InvalidArgument on a refusal.
Branch continuation(const BvpProblem& problem, const ContinuationOptions& options);

}  // namespace velm
