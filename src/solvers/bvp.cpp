// The boundary-value solver of <velm/bvp.hpp>: the checks of a problem, the
// first mesh and guess, and the loop over meshes (Newton's method, the
// error estimate, the next mesh) that ends in the best solution reached.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "../toolkit/storage.hpp"
#include "bvp_internal.hpp"

namespace velm::detail::bvp {

namespace {

// ---------------------------------------------------------------------------
// Input checks

Status check_finite(const char* name, std::span<const double> v) {
  const std::size_t i = first_non_finite(v);
  if (i == v.size()) return {};
  Status s = refuse(Form::not_finite, name);
  s.value = v[i];
  s.position = static_cast<std::ptrdiff_t>(i);
  return s;
}

constexpr double shortest_interval = 1e-150;

// max_nodes below what the first mesh (of M points) needs.
Status too_few_nodes(std::size_t M, std::size_t max_nodes) {
  Status s = refuse(Form::below_points, "max_nodes");
  s.limit = static_cast<long long>(M);
  s.value = static_cast<double>(max_nodes);
  return s;
}

Status check_problem(const BvpProblem& pb, const BvpOptions& o, Problem& pr) {
  const std::size_t n = pb.n, M = pb.x.size();
  Status s;
  if (!pb.fun) return refuse(Form::no_function, "fun");
  if (!pb.bc) return refuse(Form::no_function, "bc");
  if (n == 0) {
    s = refuse(Form::too_few_rows, "y");
    s.expected = 1;
    s.got = 0;
    return s;
  }
  if (M < 2) {
    s = refuse(Form::too_few_points, "x");
    s.expected = 2;
    s.got = static_cast<long long>(M);
    return s;
  }
  if (s = check_finite("x", pb.x); !s.ok()) return s;
  for (std::size_t i = 1; i < M; ++i)
    if (!(pb.x[i] > pb.x[i - 1])) {
      s = refuse(Form::not_increasing, "x");
      s.value = pb.x[i];
      s.second = pb.x[i - 1];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  // The solver's scales go as 1/h^2 on elements shorter than the interval:
  // below 1e-150 they overflow.
  if (!(pb.x[M - 1] - pb.x[0] >= shortest_interval)) {
    s = refuse(Form::too_short, "x");
    s.value = pb.x[0];
    s.second = pb.x[M - 1];
    s.alpha = shortest_interval;
    return s;
  }
  if (pb.y.size() != n * M) {
    s = refuse(Form::value_count, "y");
    s.expected = static_cast<long long>(n * M);
    s.got = static_cast<long long>(pb.y.size());
    return s;
  }
  if (s = check_finite("y", pb.y); !s.ok()) return s;
  if (s = check_finite("p", pb.p); !s.ok()) return s;
  if (!pb.S.empty() && pb.S.size() != n * n) {
    s = refuse(Form::value_count, "S");
    s.expected = static_cast<long long>(n * n);
    s.got = static_cast<long long>(pb.S.size());
    return s;
  }
  if (s = check_finite("S", pb.S); !s.ok()) return s;
  if (s = tolerances(o.rtol, o.atol, n); !s.ok()) return s;
  if (o.bc_tol) s = positive("bc_tol", *o.bc_tol);
  if (s.ok()) s = not_negative("residual_tol", o.residual_tol);
  if (!s.ok()) return s;
  if (o.max_nodes < M) return too_few_nodes(M, o.max_nodes);
  if (s = integer("max_degree", o.max_degree, 1, 60); !s.ok()) return s;
  if (s = integer("degree", o.degree, 0, o.max_degree); !s.ok()) return s;
  if (s = integer("max_meshes", o.max_meshes, 1, BvpOptions::meshes_limit); !s.ok()) return s;
  if (s = integer("verbose", o.verbose, 0, verbose_limit); !s.ok()) return s;
  pr.n = n;
  pr.m = pb.p.size();
  pr.user = &pb;
  pr.S.assign(pb.S.begin(), pb.S.end());
  if (std::all_of(pr.S.begin(), pr.S.end(), [](double v) { return v == 0; })) pr.S.clear();
  pr.a = pb.x.front();
  pr.b = pb.x.back();
  // No solution is correct to less than its own rounding: a relative
  // tolerance below 100 eps is taken as 100 eps.
  pr.rtol = std::max(o.rtol, 100 * eps);
  pr.atol.assign(n, pr.rtol);
  if (o.atol.size() == 1) pr.atol.assign(n, o.atol[0]);
  if (o.atol.size() == n) pr.atol.assign(o.atol.begin(), o.atol.end());
  pr.bc_tol = o.bc_tol ? *o.bc_tol : pr.rtol;
  pr.residual_tol = o.residual_tol;
  return {};
}

// ---------------------------------------------------------------------------
// The first mesh and guess

// Whether the points x are exactly the nodes of a Lobatto mesh of degrees
// 2 to max_degree (the x of a solution handed back as the guess), made in
// mesh: element by element the lowest degree whose nodes match bit for bit,
// then the whole node set checked. Evenly spaced points are degree 2
// elements too: a mesh is taken only with an element above degree 2.
bool lobatto_mesh(std::span<const double> x, int max_degree, MeshTable& mesh) {
  const std::size_t M = x.size();
  std::vector<double> breaks{x[0]}, counts;
  std::vector<std::vector<double>> unit(static_cast<std::size_t>(max_degree) + 1);
  bool above_two = false;
  for (std::size_t i = 0; i + 1 < M;) {
    int found = 0;
    for (int k = 2; k <= max_degree && i + static_cast<std::size_t>(k) < M && found == 0; ++k) {
      std::vector<double>& t = unit[static_cast<std::size_t>(k)];
      if (t.empty()) {
        MeshTable one;
        if (!make_mesh({0.0, 1.0}, {k - 1.0}, one).ok()) return false;
        t = one.unit(0).t;
      }
      const double a = x[i], b = x[i + static_cast<std::size_t>(k)];
      bool same = true;
      for (int j = 1; j < k && same; ++j)
        same = detail::map_point({a, b}, b - a, t[static_cast<std::size_t>(j)]) ==
               x[i + static_cast<std::size_t>(j)];
      if (same) found = k;
    }
    if (found == 0) return false;
    above_two = above_two || found > 2;
    i += static_cast<std::size_t>(found);
    breaks.push_back(x[i]);
    counts.push_back(found - 1.0);
  }
  if (!above_two || !make_mesh(breaks, counts, mesh).ok() || mesh.nodes() != M) return false;
  const auto els = mesh.elements();
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = 0; j < els[e].nodes; ++j)
      if (mesh.node(e, j) != x[els[e].first + static_cast<std::size_t>(j)]) return false;
  return true;
}

// The first mesh and V on it: the given mesh and values y (n x N, component
// by component); the mesh whose nodes x are, with y at them, when no
// degree is asked for; or the points of x as breaks of degree 4 or what
// fits, the guess linear between them.
Status first_guess(const BvpProblem& problem, const BvpOptions& options, const Problem& pr,
                   const MeshTable* first_mesh, std::span<const double> first_values,
                   MeshTable& mesh, std::vector<double>& V) {
  const std::size_t n = pr.n, m = pr.m, M = problem.x.size();
  MeshTable found;
  if (first_mesh == nullptr && options.degree == 0 &&
      lobatto_mesh(problem.x, options.max_degree, found)) {
    first_mesh = &found;
    first_values = problem.y;
  }
  if (first_mesh != nullptr) {
    mesh = *first_mesh;
    const std::size_t N = mesh.nodes();
    if (first_values.size() != n * N) return refuse(Form::value_count, "y");
    V.assign(N * n + m, 0.0);
    for (std::size_t j = 0; j < N; ++j)
      for (std::size_t c = 0; c < n; ++c) V[j * n + c] = first_values[c * N + j];
    for (std::size_t l = 0; l < m; ++l) V[N * n + l] = problem.p[l];
    return {};
  }
  int k0 = options.degree;
  if (k0 == 0) {
    const std::size_t fits = (options.max_nodes - 1) / (M - 1);
    k0 = even_at_most(static_cast<int>(std::clamp<std::size_t>(fits, 1, 4)), options.max_degree);
  }
  std::vector<double> breaks(problem.x.begin(), problem.x.end());
  std::vector<double> counts(M - 1, static_cast<double>(k0 - 1));
  if (Status s = make_mesh(breaks, counts, mesh); !s.ok()) {
    if (s.code == Errc::bad_breaks) s.argument = "x";
    return s;
  }
  if (mesh.nodes() > options.max_nodes) {
    // The degree asked for makes the first mesh larger than x alone.
    Status s = refuse(Form::below_first_mesh, "max_nodes");
    s.limit = static_cast<long long>(mesh.nodes());
    s.expected = k0;
    s.value = static_cast<double>(options.max_nodes);
    return s;
  }
  // The guess between the points of x: linear on each interval.
  V.assign(mesh.nodes() * n + m, 0.0);
  const auto els = mesh.elements();
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = e == 0 ? 0 : 1; j < els[e].nodes; ++j) {
      const double t = (mesh.node(e, j) - els[e].a) / (els[e].b - els[e].a);
      const std::size_t at = els[e].first + static_cast<std::size_t>(j);
      for (std::size_t c = 0; c < n; ++c) {
        const double l = problem.y[c * M + e], r = problem.y[c * M + e + 1];
        V[at * n + c] = j == 0 ? l : j == els[e].nodes - 1 ? r : l + t * (r - l);
      }
    }
  for (std::size_t l = 0; l < m; ++l) V[mesh.nodes() * n + l] = problem.p[l];
  return {};
}

// The first guess must give finite values: a refusal when it does not; when
// a function failed there (the host keeps its error), out reports that and
// `stopped` is set.
Status check_guess(const Problem& pr, const MeshTable& mesh, const std::vector<double>& V,
                   Degrees& degrees, BvpSolution& out, bool& stopped) {
  System first(pr, mesh, degrees);
  if (Status s = first.prepare(); !s.ok()) return s;
  std::vector<double> R, r;
  Fault f;
  if (first.residual(V, R, r, f)) return {};
  if (!f.nonfinite) {
    out = BvpSolution{};
    out.n = pr.n;
    out.m = pr.m;
    out.report.outcome = f.outcome;
    out.function = f.function;
    out.message = bvp_message(out, 0);
    stopped = true;
    return {};
  }
  Status s = refuse(f.residual ? Form::guess_residual : Form::guess_component, f.function);
  s.value = f.value;
  s.second = f.x;
  s.position = f.component;
  return s;
}

// ---------------------------------------------------------------------------
// The loop over meshes

// A mesh's breaks and counts as one number, to tell a mesh planned before.
std::uint64_t fingerprint(std::span<const double> breaks, std::span<const double> counts) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto* v : {&breaks, &counts})
    for (const double x : *v) h = (h ^ std::bit_cast<std::uint64_t>(x)) * 1099511628211ull;
  return h;
}

class Driver {
 public:
  Driver(const Problem& pr, const BvpOptions& o, Degrees& degrees, MeshTable mesh,
         std::vector<double> V)
      : pr_(pr), o_(o), degrees_(degrees), mesh_(std::move(mesh)), V_(std::move(V)) {
    planned_.push_back(fingerprint(mesh_.breaks(), mesh_.counts()));
  }

  // Meshes until the estimate meets the tolerance or a limit is reached;
  // a Status only for what no solve should meet (memory, a mesh refused).
  Status run() {
    if (o_.verbose >= 2)
      say(o_.print, "%6s %9s %9s %7s %14s  %s", "mesh", "elements", "nodes", "newton", "error/tol",
          "next mesh");
    for (int round = 0;; ++round) {
      bool done = false;
      if (Status s = step(round, done); !s.ok()) return s;
      if (done) return {};
    }
  }

  // The best solution reached into out, with its report.
  void output(BvpSolution& out);

 private:
  Status step(int round, bool& done);
  Status after_no_convergence(int round, const NewtonResult& nr, const std::vector<double>& start,
                              bool& done);
  double take(Estimate est);
  Status next_mesh(int round, const NewtonResult& nr, double top, bool& done);
  Status coarser(int round, const NewtonResult& nr, double top, bool& done);
  Status go_to(const Plan& plan, bool& done);
  Plan plan_next();
  bool planned(const Plan& plan);
  bool at_rounding_level(double top);

  // A solution kept to fall back on: its mesh, values, estimate and where
  // it is least resolved.
  struct Kept {
    bool have = false;
    MeshTable mesh;
    std::vector<double> V;
    Estimate est;
    double error = 0, a = 0, b = 0;
    int c = -1;
  };
  void keep(Kept& k) const;
  void restore(const Kept& k);
  void line(int round, const NewtonResult& nr, const char* f, ...)
      __attribute__((format(printf, 4, 5)));

  const Problem& pr_;
  const BvpOptions& o_;
  Degrees& degrees_;
  MeshTable mesh_;
  std::vector<double> V_;
  Report report_;
  bool have_best_ = false;
  MeshTable best_mesh_;
  std::vector<double> best_V_;
  Estimate best_est_;
  int failures_ = 0;
  Fault fault_;
  Outcome outcome_ = Outcome::tolerance_missed;
  double ill_conditioned_ = -1;  // the reciprocal condition, when that is why
  double where_a_ = 0, where_b_ = 0;
  int where_c_ = -1;
  std::vector<std::uint64_t> planned_;  // every mesh planned in this solve
  bool coarsen_ = true;                 // until a plan repeats
  std::vector<double> pieces_;          // Plan::pieces of the mesh, when adapt made it
  Kept converged_;                      // the last converged solution, before a coarsening
  std::size_t coarsened_from_ = std::numeric_limits<std::size_t>::max();
  Kept lowest_;                                                // the least estimate reached
  double progress_ = std::numeric_limits<double>::infinity();  // the estimate last fallen to
  std::size_t progress_nodes_ = 0;
  int stalls_ = 0;         // meshes since the estimate last fell by a useful factor
  bool rounding_ = false;  // stopped at the rounding level
};

// One mesh's Newton solve, estimate and next mesh; done when the loop ends.
Status Driver::step(int round, bool& done) {
  report_.meshes = round + 1;
  System sys(pr_, mesh_, degrees_);
  if (Status s = sys.prepare(); !s.ok()) return s;
  std::vector<double> start(V_);
  const NewtonResult nr = newton(sys, pr_, mesh_.nodes(), V_, round == 0 ? 40 : 25);
  report_.iterations += nr.iterations;
  done = true;
  if (nr.end == NewtonEnd::fault) {
    fault_ = nr.fault;
    outcome_ = fault_.outcome;
    return {};
  }
  if (nr.end == NewtonEnd::singular) {
    outcome_ = Outcome::singular;
    where_a_ = nr.at_a;
    where_b_ = nr.at_b;
    return {};
  }
  if (nr.end == NewtonEnd::no_convergence) return after_no_convergence(round, nr, start, done);
  failures_ = 0;
  Estimate est = estimate(pr_, mesh_, V_, degrees_);
  if (!est.stop && pr_.residual_tol > 0) weigh_residuals(pr_, mesh_, V_, degrees_, est);
  if (est.stop) {
    fault_ = est.fault;
    outcome_ = fault_.outcome;
    return {};
  }
  const double top = take(std::move(est));
  if (top <= 1) {
    outcome_ = Outcome::converged;
    // Equations singular to working precision determine no solution,
    // however well two degrees agree (as in a resonant turning point,
    // where any split of a jump between the two ends nearly solves them).
    // Refused only when both measures of the condition say so: the one
    // relative to the solution's scale (what rounding does in units of
    // each value) passes problems whose homogeneous solutions grow
    // exponentially, which the normwise one refuses, and the normwise one
    // passes finely graded layers, where the former's weights fail.
    const double rcond = std::max(sys.reciprocal_condition(V_), sys.normwise_condition());
    if (!(rcond >= eps)) {
      outcome_ = Outcome::singular;
      where_a_ = pr_.a;
      where_b_ = pr_.b;
      ill_conditioned_ = rcond;
    }
    if (outcome_ == Outcome::converged)
      if (Status s = coarser(round, nr, top, done); !s.ok() || !done) return s;
    if (o_.verbose >= 2) line(round, nr, "%14.3e  none: the estimate is within the tolerance", top);
    return {};
  }
  return next_mesh(round, nr, top, done);
}

// A converged solution on a mesh far finer than the tolerance needs (a fine
// first mesh, a solution handed back as the guess) is solved again on the
// coarser mesh the estimate allows (done cleared), itself kept to fall back
// on. Each such mesh has fewer nodes than the last, so this ends.
Status Driver::coarser(int round, const NewtonResult& nr, double top, bool& done) {
  Plan plan;
  if (coarsen_ && round + 1 < o_.max_meshes && mesh_.nodes() < coarsened_from_)
    plan = adapt(mesh_, best_est_, o_.max_degree);
  // A quarter of the nodes at least, and a mesh not planned before (the
  // test remembers it).
  if (plan.counts.empty() || 4 * plan.nodes() > 3 * mesh_.nodes() || planned(plan)) return {};
  if (o_.verbose >= 2)
    line(round, nr, "%14.3e  within the tolerance; coarser: %zu merged, %zu lowered", top,
         plan.merged, plan.lowered);
  keep(converged_);
  coarsened_from_ = mesh_.nodes();
  return go_to(plan, done);
}

// A finer mesh where the equations are furthest from holding often lets
// Newton's method in: split the elements of the largest residuals and
// start again from the guess.
Status Driver::after_no_convergence(int round, const NewtonResult& nr,
                                    const std::vector<double>& start, bool& done) {
  if (++failures_ > 6 || round + 1 >= o_.max_meshes) {
    outcome_ = Outcome::no_convergence;
    where_a_ = pr_.a;
    where_b_ = pr_.b;
    return {};
  }
  const Plan plan = split_worst(mesh_, nr.residual);
  if (o_.verbose >= 2) line(round, nr, "%14s  Newton failed: %zu split", "-", plan.split);
  if (plan.nodes() > o_.max_nodes) {
    outcome_ = Outcome::no_convergence;
    where_a_ = pr_.a;
    where_b_ = pr_.b;
    return {};
  }
  MeshTable next;
  if (!make_mesh(plan.breaks, plan.counts, next).ok()) {
    outcome_ = Outcome::no_convergence;
    return {};
  }
  if (Status s = carry(mesh_, start, pr_.n, pr_.m, next, V_); !s.ok()) return s;
  mesh_ = std::move(next);
  pieces_.clear();
  done = false;
  return {};
}

// The estimate kept as the best so far; its largest value returned, and
// where the solution is least resolved noted: of the elements above the
// tolerance, the one whose own solution the degree holds worst (the
// global estimate spreads over every element).
double Driver::take(Estimate est) {
  have_best_ = true;
  best_mesh_ = mesh_;
  best_V_ = V_;
  double top = 0, worst_tail = -1;
  std::size_t at = 0;
  for (std::size_t e = 0; e < est.r.size(); ++e) {
    if (!(est.r[e] <= top)) top = est.r[e];
    if (!(est.r[e] <= 1) && !(est.tail[e] <= worst_tail)) {
      worst_tail = est.tail[e];
      at = e;
    }
  }
  if (worst_tail < 0)
    for (std::size_t e = 0; e < est.r.size(); ++e)
      if (est.r[e] == top) at = e;
  report_.error = top;
  where_a_ = mesh_.breaks()[at];
  where_b_ = mesh_.breaks()[at + 1];
  where_c_ = est.worst[at];
  best_est_ = std::move(est);
  return top;
}

// Whether refinement has stopped paying: the estimate has not fallen by a
// factor 2 over three meshes of more nodes, at an error within 1e5 eps of
// the solution's size, where rounding rather than the mesh sets it. The
// least estimate reached is kept meanwhile, and restored when so.
bool Driver::at_rounding_level(double top) {
  if (!lowest_.have || top < lowest_.error) keep(lowest_);
  if (top <= 0.5 * progress_ || mesh_.nodes() <= progress_nodes_) {
    if (top <= 0.5 * progress_) progress_ = top;
    progress_nodes_ = mesh_.nodes();
    stalls_ = 0;
    return false;
  }
  if (++stalls_ < 3 || !(lowest_.error * pr_.rtol <= 1e5 * eps)) return false;
  restore(lowest_);
  rounding_ = true;
  return true;
}

// The plan from the estimate, never one planned before in this solve: a
// repeat (a coarsening undone by a refinement, or the reverse) ends the
// coarsening for the rest of the solve, after which every mesh has more
// nodes than the last; and if the refined plan repeats too, every element
// above the tolerance is refined. So it is too once the estimate, within a
// factor 10 of the tolerance, has not fallen for three meshes: the
// elements whose own solution is held worst are then not where the error
// is (far above it, the estimate of an unresolved layer may stall a while).
Plan Driver::plan_next() {
  const bool every = stalls_ >= 3 && report_.error < 10;
  Plan plan = adapt(mesh_, best_est_, o_.max_degree, {coarsen_, every, pieces_});
  if (!planned(plan)) return plan;
  coarsen_ = false;
  plan = adapt(mesh_, best_est_, o_.max_degree, {false, every, pieces_});
  if (!planned(plan)) return plan;
  plan = adapt(mesh_, best_est_, o_.max_degree, {false, true, pieces_});
  planned(plan);
  return plan;
}

// Whether the plan was planned before; remembered if not.
bool Driver::planned(const Plan& plan) {
  const std::uint64_t f = fingerprint(plan.breaks, plan.counts);
  if (std::find(planned_.begin(), planned_.end(), f) != planned_.end()) return true;
  planned_.push_back(f);
  return false;
}

void Driver::keep(Kept& k) const {
  k.have = true;
  k.mesh = best_mesh_;
  k.V = best_V_;
  k.est = best_est_;
  k.error = report_.error;
  k.a = where_a_;
  k.b = where_b_;
  k.c = where_c_;
}

void Driver::restore(const Kept& k) {
  best_mesh_ = k.mesh;
  best_V_ = k.V;
  best_est_ = k.est;
  report_.error = k.error;
  where_a_ = k.a;
  where_b_ = k.b;
  where_c_ = k.c;
}

// The mesh after an estimate above the tolerance, the solution carried to it.
Status Driver::next_mesh(int round, const NewtonResult& nr, double top, bool& done) {
  if (at_rounding_level(top)) {
    outcome_ = Outcome::tolerance_missed;
    if (o_.verbose >= 2) line(round, nr, "%14.3e  none: refinement no longer lowers it", top);
    return {};
  }
  const Plan plan = plan_next();
  if (o_.verbose >= 2)
    line(round, nr, "%14.3e  %zu split, %zu raised, %zu merged, %zu lowered", top, plan.split,
         plan.raised, plan.merged, plan.lowered);
  if (plan.nodes() > o_.max_nodes) {
    outcome_ = Outcome::node_limit;
    return {};
  }
  if (round + 1 >= o_.max_meshes) {
    outcome_ = Outcome::tolerance_missed;
    return {};
  }
  return go_to(plan, done);
}

// The planned mesh, the solution carried to it from the estimate's.
Status Driver::go_to(const Plan& plan, bool& done) {
  MeshTable next;
  if (!make_mesh(plan.breaks, plan.counts, next).ok()) {
    outcome_ = Outcome::tolerance_missed;  // elements too short for distinct nodes
    return {};
  }
  const Estimate& e = best_est_;
  Status s;
  if (e.ok)
    s = carry(e.fine, e.Vf, pr_.n, pr_.m, next, V_);
  else
    s = carry(mesh_, V_, pr_.n, pr_.m, next, V_);
  if (!s.ok()) return s;
  mesh_ = std::move(next);
  pieces_ = plan.pieces;
  done = false;
  return {};
}

// A verbose line of one mesh: its number, size and iterations, then the rest.
void Driver::line(int round, const NewtonResult& nr, const char* f, ...) {
  char rest[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(rest, sizeof rest, f, args);
  va_end(args);
  say(o_.print, "%6d %9zu %9zu %7d %s", round + 1, mesh_.elements().size(), mesh_.nodes(),
      nr.iterations, rest);
}

void Driver::output(BvpSolution& out) {
  const std::size_t n = pr_.n;
  // The best solution reached: the last one Newton's method converged on,
  // or the converged one a coarser mesh failed to match.
  if (!have_best_) {
    best_mesh_ = mesh_;
    best_V_ = V_;
  }
  if (converged_.have && (outcome_ == Outcome::node_limit || outcome_ == Outcome::no_convergence ||
                          outcome_ == Outcome::tolerance_missed || outcome_ == Outcome::singular)) {
    restore(converged_);
    outcome_ = Outcome::converged;
    rounding_ = false;
    ill_conditioned_ = -1;
  }
  out.mesh = best_mesh_;
  report_.nodes = best_mesh_.nodes();
  out.element_error = have_best_ ? best_est_.r
                                 : std::vector<double>(best_mesh_.elements().size(),
                                                       std::numeric_limits<double>::infinity());
  out.error = have_best_ ? best_est_.component
                         : std::vector<double>(n, std::numeric_limits<double>::infinity());
  out.residual_bound = have_best_ && best_est_.residual_top;
  Fault last;
  const bool interrupted = outcome_ == Outcome::interrupted ||
                           (outcome_ == Outcome::callback_failed && !fault_.nonfinite);
  if (!interrupted && !finish(pr_, best_mesh_, best_V_, degrees_, out, last)) {
    fault_ = last;
    outcome_ = last.outcome;
  }
  if (outcome_ == Outcome::converged &&
      (out.residual >= 0 || std::string_view(out.function) == "S"))
    outcome_ = Outcome::bc_missed;
  report_.outcome = outcome_;
  // The largest rms collocation residual of an element, as Report says.
  report_.residual = 0;
  for (const double v : out.rms_residuals) report_.residual = std::max(report_.residual, v);
  out.report = report_;
  if (outcome_ == Outcome::callback_failed || outcome_ == Outcome::interrupted) {
    out.function = fault_.function;
    out.component = fault_.residual ? -1 : fault_.component;
    out.residual = fault_.residual ? fault_.component : -1;
    out.value = fault_.value;
    out.where_a = out.where_b = fault_.x;
    out.report.at = fault_.x;
  } else if (outcome_ != Outcome::bc_missed) {
    out.component =
        outcome_ == Outcome::singular || outcome_ == Outcome::no_convergence ? -1 : where_c_;
    out.where_a = where_a_;
    out.where_b = where_b_;
    out.report.at = where_a_;
    if (outcome_ == Outcome::singular && ill_conditioned_ >= 0) {
      out.function = "conditioning";
      out.value = ill_conditioned_;
    }
    if (rounding_) {
      out.function = "rounding";
      out.value = report_.error * pr_.rtol;
    }
  }
  out.message = bvp_message(out, 0);
  if (o_.verbose >= 1) say(o_.print, "%s", out.message.c_str());
}

}  // namespace

// The solve from the guess of the problem, or from values at the nodes of
// a first mesh.
Status solve(const BvpProblem& problem, const BvpOptions& options, const MeshTable* first_mesh,
             std::span<const double> first_values, BvpSolution& out) {
  Problem pr;
  Status s = check_problem(problem, options, pr);
  if (!s.ok()) return s;
  if (pr.has_S()) {
    std::vector<double> lu;
    std::vector<Int> piv;
    if (!factor_singular_term(pr, lu, piv)) return refuse(Form::singular_term, "S");
  }
  MeshTable mesh;
  std::vector<double> V;
  if (s = first_guess(problem, options, pr, first_mesh, first_values, mesh, V); !s.ok()) return s;
  Degrees degrees;
  bool stopped = false;
  if (s = check_guess(pr, mesh, V, degrees, out, stopped); !s.ok() || stopped) return s;
  out = BvpSolution{};
  out.n = pr.n;
  out.m = pr.m;
  out.a = pr.a;
  out.S = pr.S;
  Driver driver(pr, options, degrees, std::move(mesh), std::move(V));
  if (s = driver.run(); !s.ok()) return s;
  driver.output(out);
  // Newton's method failed from the guess (it did not converge, or its
  // Jacobian was singular there, not the condition of a converged
  // solution): the homotopy from the guess, made again.
  const Outcome o = out.report.outcome;
  const bool newton_failed =
      o == Outcome::no_convergence ||
      (o == Outcome::singular && std::string_view(out.function) != "conditioning");
  if (!options.homotopy || pr.has_S() || !newton_failed) return {};
  MeshTable mesh0;
  std::vector<double> V0;
  if (s = first_guess(problem, options, pr, first_mesh, first_values, mesh0, V0); !s.ok()) return s;
  return homotopy(problem, options, mesh0, V0, out);
}

}  // namespace velm::detail::bvp

namespace velm {

Status solve_bvp(const BvpProblem& problem, const BvpOptions& options, BvpSolution& out) {
  if (detail::bvp::repeats_a_point(problem.x))
    return detail::bvp::solve_regions(problem, options, out);
  return detail::bvp::solve(problem, options, nullptr, {}, out);
}

namespace detail {

Status solve_bvp_from(const BvpProblem& problem, const BvpOptions& options,
                      const MeshTable& first_mesh, std::span<const double> first_values,
                      BvpSolution& out) {
  return bvp::solve(problem, options, &first_mesh, first_values, out);
}

}  // namespace detail

}  // namespace velm
