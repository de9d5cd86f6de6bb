// Time-dependent problems on Lobatto elements, integrated by SUNDIALS IDA:
// the checks of a problem, the driver over the output times, the values of
// a solution and its message. The weak form, the IDA session and the
// adaptation of the mesh are in pdepe_weak.cpp, pdepe_ida.cpp and
// pdepe_adapt.cpp.
#include <ida/ida.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

#include "pdepe_detail.hpp"

namespace velm {

namespace {

using pde_detail::flag_name;
using pde_detail::Form;
using pde_detail::integer;
using pde_detail::not_negative;
using pde_detail::refuse;
using pde_detail::tolerances;

// One sequence of values that must be finite and increase.
Status increasing(const char* name, std::span<const double> v) {
  // Each value is tested for being finite before it is compared, so the comparison only sees
  // finite numbers. Equal neighbours are refused too: 0, 1, 1 gives position 2 with value 1 after
  // 1.
  Status s;
  if (v.size() < 2) {
    s = refuse(Form::too_few_values, name);
    s.got = static_cast<long long>(v.size());
    return s;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) {
      s = refuse(Form::break_not_finite, name);
      s.value = v[i];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
    if (i > 0 && !(v[i] > v[i - 1])) {
      s = refuse(Form::not_rising, name);
      s.value = v[i];
      s.second = v[i - 1];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  }
  return s;
}

// Stops at the first refusal, in an order the later tests need: the length of xmesh is known to be
// at least 2 before xmesh[0] is read. Run relies on this having passed, as it reads the first
// points of xmesh and tspan without a test.
Status check_problem(const PdeProblem& pb, const PdeOptions& o) {
  Status s;
  if (pb.m < 0 || pb.m > 2) {
    s = refuse(Form::geometry_number, "m");
    s.value = pb.m;
    return s;
  }
  if (!pb.pde) return refuse(Form::no_function, "pde");
  if (!pb.ic) return refuse(Form::no_function, "ic");
  if (!pb.bc) return refuse(Form::no_function, "bc");
  if (pb.n == 0) {
    s = refuse(Form::too_few_components, "u0");
    s.expected = 1;
    s.got = 0;
    return s;
  }
  if (s = increasing("xmesh", pb.xmesh); !s.ok()) return s;
  // With m > 0 the coordinate is a radius. A first point of exactly 0 is allowed, and makes Run
  // choose a geometry with a centre.
  if (pb.m > 0 && pb.xmesh[0] < 0) {
    s = refuse(Form::below_zero, "xmesh");
    s.value = pb.xmesh[0];
    return s;
  }
  if (s = increasing("tspan", pb.tspan); !s.ok()) return s;
  if (s = tolerances(o.rtol, o.atol, pb.n); !s.ok()) return s;
  if (s = not_negative("initial_step", o.initial_step); !s.ok()) return s;
  if (s = not_negative("max_step", o.max_step); !s.ok()) return s;
  // 0 passes here and means no separate goal: element_errors() then uses rtol and atol.
  if (s = not_negative("adapt_tol", o.adapt_tol); !s.ok()) return s;
  if (s = integer("degree", o.degree, 1, PdeOptions::degree_limit); !s.ok()) return s;
  if (s = integer("max_order", o.max_order, 1, PdeOptions::order_limit); !s.ok()) return s;
  if (s = integer("max_steps", static_cast<double>(o.max_steps), 1, 1000000000); !s.ok()) return s;
  if (s = integer("verbose", o.verbose, 0, verbose_limit); !s.ok()) return s;
  // An adapted mesh has at least the two ends.
  if (o.adapt) s = integer("max_nodes", static_cast<double>(o.max_nodes), 2, INT_MAX);
  return s;
}

}  // namespace

namespace pde_detail {

// The centre's geometry is chosen only when a cylinder or sphere starts at exactly 0: m = 1 from 0
// gives cylinder, m = 1 from 0.5 gives none. Its initialiser reads m and user, so the class must
// declare those two before it. rtol has a floor of 100 * eps, but o.rtol, which the error estimate
// reads, does not.
Run::Run(const PdeProblem& problem, const PdeOptions& options, PdeSolution& solution)
    : pb(problem),
      o(options),
      out(solution),
      n(pb.n),
      nx(pb.xmesh.size()),
      m(pb.m),
      rtol(std::max(o.rtol, 100 * eps)),
      user(pb.xmesh.begin(), pb.xmesh.end()),
      geometry(m > 0 && user[0] == 0 ? (m == 1 ? Geometry::cylinder : Geometry::sphere)
                                     : Geometry::none) {}

// The line goes through "%s" so that a percent sign in it is not taken for a format.
void Run::print(const char* line) const { detail::say(o.print, "%s", line); }

// Must be called whenever space is replaced, as solve(), adapt_first() and move() do: cx keeps a
// pointer to sp, and its arrays are sized by sp.P. With n = 2 and P = 10, the first group gets 20
// values each and the derivatives 40.
void Run::bind(Space& sp) {
  cx.sp = &sp;
  for (auto* v : {&cx.u, &cx.ux, &cx.c, &cx.f, &cx.s, &cx.u2, &cx.ux2, &cx.c2, &cx.f2, &cx.s2})
    v->assign(n * sp.P, 0.0);
  for (auto* v : {&cx.dc, &cx.df, &cx.ds, &cx.dcx, &cx.dfx, &cx.dsx}) v->assign(n * n * sp.P, 0.0);
  cx.step.assign(sp.P, 0.0);
}

// The initial values at the nodes, node by node.
bool Run::initial(const Space& sp, Status& s) {
  // Returns false in two ways that callers must tell apart: with s refused when ic gave a value
  // that is not finite, or with s still ok when ic threw or failed, which host_fault() then
  // reports from cx.
  work.assign(n * sp.N, 0.0);
  Callback cb;
  try {
    cb = pb.ic(sp.x, work);
  } catch (...) {
    cx.thrown = std::current_exception();
    return false;
  }
  if (cb != Callback::ok) {
    cx.fault = Fault{};
    cx.fault.outcome =
        cb == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
    cx.fault.function = "ic";
    cx.fault.t = pb.tspan[0];
    return false;
  }
  // work holds one component after another, so the index splits by N: with N = 5, k = 7 is
  // component 1 at node 2.
  if (const std::size_t k = detail::first_non_finite(work); k < work.size()) {
    s = refuse(Form::not_finite_at, "ic");
    s.value = work[k];
    s.position = static_cast<std::ptrdiff_t>(k / sp.N);
    s.second = sp.x[k % sp.N];
    return false;
  }
  y.assign(n * sp.N, 0.0);
  // The order changes from component by component to node by node, the layout that y has
  // everywhere: with n = 2, component 1 at node 3 goes to y[7].
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t j = 0; j < sp.N; ++j) y[j * n + c] = work[c * sp.N + j];
  return true;
}

// A fault of a user function (or of the values handed to it): the solve
// ends with it.
void Run::host_fault() {
  // An exception from a user function leaves pdepe() as it was thrown. Any other fault is copied
  // to the solution, where pde_message() reads it.
  if (cx.thrown) std::rethrow_exception(cx.thrown);
  out.report.outcome = cx.fault.outcome;
  out.function = cx.fault.function;
  out.input = cx.fault.input;
  out.where_t = cx.fault.t;
  out.where_x = cx.fault.x;
  out.component = cx.fault.component;
  out.value = cx.fault.value;
  out.report.at = cx.fault.t;
}

// Records the next output time, t, from y on the current space, with the
// elements' estimated errors there (ratio, which adaptivity reads next).
Status Run::record(double t) {
  // Each call adds one entry to mesh_of, values and t, and nx * n numbers to u, so calls must come
  // once per output time and in order.
  const Space& sp = *space;
  // A mesh is stored only when it differs from the last one stored; mesh_of lets several output
  // times share it.
  if (out.meshes.empty() || out.meshes.back().nodes() != sp.N ||
      !std::equal(out.meshes.back().breaks().begin(), out.meshes.back().breaks().end(),
                  sp.mesh.breaks().begin(), sp.mesh.breaks().end()))
    out.meshes.push_back(sp.mesh);
  out.mesh_of.push_back(out.meshes.size() - 1);
  std::vector<double> v(n * sp.N);
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t j = 0; j < sp.N; ++j) v[c * sp.N + j] = y[j * n + c];
  const auto br = sp.mesh.breaks();
  const auto els = sp.mesh.elements();
  // The search finds the user's point itself, not just the next break: adapt_breaks() never joins
  // elements across a user's break and copies the breaks it keeps unchanged.
  for (std::size_t j = 0; j < nx; ++j) {
    const std::size_t e =
        static_cast<std::size_t>(std::lower_bound(br.begin(), br.end(), user[j]) - br.begin());
    for (std::size_t c = 0; c < n; ++c) {
      double value;
      // With a centre, the value at the first break is a weighted sum over the first nodes, not
      // the value of one node.
      if (e == 0 && sp.centre) {
        value = 0;
        for (std::size_t l = 0; l < sp.left.size(); ++l) value = value + sp.left[l] * y[l * n + c];
      } else if (e < els.size()) {
        // Break e is the first node of element e. The last break starts no element, so its value
        // is that of the last node.
        value = y[els[e].first * n + c];
      } else {
        value = y[(sp.N - 1) * n + c];
      }
      out.u.push_back(value);
    }
  }
  out.values.push_back(std::move(v));
  out.t.push_back(t);
  out.report.nodes = sp.N;
  // report.error keeps the largest ratio of all output times: 3 at one and 0.5 at the next leave 3
  // for the message.
  Status s = element_errors(sp, y, o, est, ratio);
  if (s.ok())
    out.report.error = std::max(out.report.error, *std::max_element(ratio.begin(), ratio.end()));
  return s;
}

// The output times from next_out on, integrated by the session: remesh
// says the integration is to go on from t0 on the new mesh.
Status Run::outputs(Ida& ida, bool& remesh) {
  // Comes back with an ok Status in three cases: all outputs are recorded, the integrator failed
  // (report.outcome says so), or remesh is true. sp, size and Y belong to the space the session
  // started on, so once move() returns true the loop must be left without using them.
  const Space& sp = *space;
  const std::size_t size = n * sp.N;
  const double* Y = N_VGetArrayPointer(ida.y);
  long since_check = 0;
  Status s;
  char line[512];
  while (next_out < pb.tspan.size()) {
    const double tout = pb.tspan[next_out];
    double tret = t0;
    // One step at a time lets the mesh be checked between outputs. The stop time set below keeps
    // those steps from passing tout; without adaptivity IDA runs on and interpolates at tout.
    const int flag =
        IDASolve(ida.mem, tout, &tret, ida.y, ida.yp, o.adapt ? IDA_ONE_STEP : IDA_NORMAL);
    // Only negative flags are failures; positive ones, such as IDA_TSTOP_RETURN, are successes.
    if (flag < 0) {
      if (cx.thrown) std::rethrow_exception(cx.thrown);
      double tcur = tret;
      IDAGetCurrentTime(ida.mem, &tcur);
      out.report.at = tcur;
      out.where_t = tcur;
      // A fault noted by a callback explains the failure better than IDA's flag, and host_fault()
      // replaces the times just set by the fault's own.
      if (cx.fault.outcome != Outcome::converged) {
        host_fault();
      } else {
        out.report.outcome = Outcome::no_convergence;
        out.ida_flag = flag;
      }
      break;
    }
    // The call succeeded, so a fault noted on the way must not be blamed for a later failure.
    cx.fault = Fault{};
    y.assign(Y, Y + size);
    if (o.adapt && flag != IDA_TSTOP_RETURN && tret < tout) {
      // Between output times: a new mesh when an element is well above its goal.
      if (++steps_here > o.max_steps) {
        // Steps are counted here because each call takes just one. steps_here is reset only when
        // an output is recorded, so the limit covers the whole stretch between two outputs, across
        // changes of mesh.
        out.report.outcome = Outcome::no_convergence;
        out.ida_flag = IDA_TOO_MUCH_WORK;
        out.report.at = out.where_t = tret;
        break;
      }
      // The errors are estimated at every tenth step only. The count is local, so a new mesh also
      // gets ten steps first.
      if (++since_check < 10) continue;
      since_check = 0;
      if (s = element_errors(sp, y, o, est, ratio); !s.ok()) return s;
      // adapt_breaks() halves elements above 1, but between outputs a change waits until one is
      // above 4, since every new mesh costs a new IDA session.
      if (*std::max_element(ratio.begin(), ratio.end()) <= 4) continue;
      remesh = move(tret, s);
      if (!s.ok()) return s;
      if (remesh) break;
      continue;
    }
    if (s = record(tout); !s.ok()) return s;
    steps_here = 0;
    if (o.verbose >= 2) {
      long steps = 0;
      IDAGetNumSteps(ida.mem, &steps);
      // IDA counts the steps of this session only; out.steps has those of the sessions before it.
      std::snprintf(line, sizeof line, "t = %.6g: %ld steps, %zu nodes", tout, out.steps + steps,
                    sp.N);
      print(line);
    }
    // Must come before move(): a session started on the new mesh goes on from next_out, and would
    // otherwise record this time again.
    ++next_out;
    if (o.adapt && next_out < pb.tspan.size()) {
      remesh = move(tout, s);
      if (!s.ok()) return s;
      if (remesh) break;
      // The session goes on with the same mesh, so its stop time has to advance to the next
      // output.
      IDASetStopTime(ida.mem, pb.tspan[next_out]);
    }
  }
  return s;
}

// One integration from (t0, y) on the current space to the output times
// from next_out, until the mesh is to change (adaptivity) or the end.
Status Run::integrate() {
  // Each turn is one IDA session on one mesh. move() leaves t0, y and space ready for the next
  // turn, and ida is freed at the end of each.
  while (true) {
    const std::size_t size = n * space->N;
    Ida ida;
    bool stop = false;
    if (Status s = start(ida, stop); !s.ok()) return s;
    if (stop) break;
    // t0 is recorded once only; later sessions start at a t0 that move() has set.
    if (first) {
      if (Status s = record(t0); !s.ok()) return s;
      first = false;
    }
    cx.fault = Fault{};
    bool remesh = false;
    if (Status s = outputs(ida, remesh); !s.ok()) return s;
    const double* Y = N_VGetArrayPointer(ida.y);
    long steps = 0, jacobians = 0;
    IDAGetNumSteps(ida.mem, &steps);
    IDAGetNumJacEvals(ida.mem, &jacobians);
    out.steps += steps;
    out.jacobians += jacobians;
    // Only a failure copies the session's vector to y. After a remesh y already holds the values
    // on the new mesh, while Y and size are still those of the old one.
    if (out.report.outcome != Outcome::converged) y.assign(Y, Y + size);
    if (!remesh) break;
  }
  // The node limit is reported only if the integration reached the end, so that it does not hide a
  // failure.
  if (out.report.outcome == Outcome::converged && capped) {
    out.report.outcome = Outcome::node_limit;
    out.report.at = capped_at;
    out.where_t = capped_at;
  }
  out.residuals = cx.residuals;
  out.report.iterations = static_cast<int>(std::min<long>(out.steps, 2147483647L));
  out.report.meshes = used;
  out.message = pde_message(out, 0);
  if (o.verbose >= 1) print(out.message.c_str());
  // A failed integration is not a refusal: the Status is ok and report.outcome tells what
  // happened.
  return {};
}

// The first mesh and the initial values on it (adapted to them when
// asked), then the integration.
Status Run::solve() {
  MeshTable mesh;
  if (Status s = mesh_on(user, mesh); !s.ok()) {
    s.argument = "xmesh";
    return s;
  }
  cx.pb = &pb;
  // These arrays depend on n alone, so they are set once here, while bind() sizes those that
  // change with the mesh.
  cx.ul.assign(n, 0.0);
  cx.ur = cx.pl = cx.ql = cx.pr = cx.qr = cx.ul;
  cx.pl2 = cx.ql2 = cx.pr2 = cx.qr2 = cx.ul2 = cx.ur2 = cx.scale = cx.ul;
  cx.dpl.assign(n * n, 0.0);
  cx.dpr = cx.dpl;
  space = std::make_unique<Space>();
  Status s = make_space(mesh, m, n, *space);
  if (!s.ok()) return s;
  bind(*space);
  out.m = m;
  out.n = n;
  out.xmesh = user;
  out.adapted = o.adapt;
  // ended must be read together with s: a refusal returns at once, and ended with s still ok means
  // that ic itself failed.
  bool ended = !initial(*space, s);
  if (!s.ok()) return s;
  if (!ended && o.adapt)
    if (s = adapt_first(ended); !s.ok()) return s;
  if (ended) {
    host_fault();
    out.message = pde_message(out, 0);
    return {};
  }
  // An empty atol leaves the default for every component, a single value serves them all, and
  // otherwise component c takes value c.
  atol.assign(n, PdeOptions::default_atol);
  for (std::size_t c = 0; c < n && !o.atol.empty(); ++c)
    atol[c] = o.atol[o.atol.size() == 1 ? 0 : c];
  t0 = pb.tspan[0];
  return integrate();
}

}  // namespace pde_detail

// out is cleared before the checks, so a refused problem leaves an empty solution and not an
// earlier one.
Status pdepe(const PdeProblem& pb, const PdeOptions& o, PdeSolution& out) {
  out = PdeSolution{};
  if (Status s = check_problem(pb, o); !s.ok()) return s;
  pde_detail::Run run(pb, o, out);
  return run.solve();
}

Status pde_eval(const PdeSolution& sol, std::size_t i, std::span<const double> points,
                std::span<double> u, std::span<double> ux) {
  if (i >= sol.t.size()) {
    Status s = refuse(Form::not_integer, "i");
    s.expected = 0;
    s.limit = static_cast<long long>(sol.t.size()) - 1;
    s.value = static_cast<double>(i);
    return s;
  }
  // Output i has to be read on the mesh it was recorded with, as the length of values[i] is n
  // times that mesh's nodes. An empty ux skips the derivative.
  const MeshTable& mesh = sol.meshes[sol.mesh_of[i]];
  Status s = bvp_eval(mesh, sol.n, sol.values[i], points, 0, u);
  if (s.ok() && !ux.empty()) s = bvp_eval(mesh, sol.n, sol.values[i], points, 1, ux);
  if (!s.ok() && s.code == Errc::bad_points) s.argument = "points";
  return s;
}

std::string pde_message(const PdeSolution& sol, int base) {
  char t[32], x[32], v[32], line[512];
  const Report& r = sol.report;
  // meshes is empty if the solve ended before its first record(), and mesh_of then has no last
  // entry to read.
  const std::size_t elements =
      sol.meshes.empty() ? 0 : sol.meshes[sol.mesh_of.back()].elements().size();
  switch (r.outcome) {
    case Outcome::converged: {
      const int used = std::snprintf(
          line, sizeof line,
          "integrated to t = %s in %ld steps, on %zu nodes in %zu elements at the end",
          detail::six_digits(sol.t.empty() ? 0.0 : sol.t.back(), t), sol.steps, r.nodes, elements);
      // snprintf returns the length the whole text would have had, which can exceed the buffer, so
      // the second part is added only when the first one fitted.
      if (sol.coarse() && used > 0 && static_cast<std::size_t>(used) < sizeof line)
        std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                      "; but the estimated spatial error is %s times the tolerance on this fixed "
                      "mesh: more elements, a higher degree or adaptivity would lower it",
                      detail::six_digits(r.error, v));
      break;
    }
    case Outcome::node_limit:
      std::snprintf(line, sizeof line,
                    "integrated to t = %s, but from t = %s on the mesh needed more nodes than "
                    "allowed; it kept %zu nodes",
                    detail::six_digits(sol.t.empty() ? 0.0 : sol.t.back(), t),
                    detail::six_digits(sol.where_t, x), r.nodes);
      break;
    case Outcome::callback_failed:
      // A component of 0 or more means one bad value can be named; below 0 the function failed as
      // a whole.
      if (sol.component >= 0)
        std::snprintf(
            line, sizeof line, "stopped at t = %s: %s returned %s for component %d at x = %s",
            detail::six_digits(sol.where_t, t), sol.function, detail::six_digits(sol.value, v),
            sol.component + base, detail::six_digits(sol.where_x, x));
      else
        std::snprintf(line, sizeof line, "stopped at t = %s: %s failed",
                      detail::six_digits(sol.where_t, t), sol.function);
      break;
    case Outcome::interrupted:
      std::snprintf(line, sizeof line, "interrupted at t = %s", detail::six_digits(sol.where_t, t));
      break;
    default: {
      // The order of the tests matters: a non-empty input means the integrator's own values went
      // bad before the call, so it comes before the tests that name the function or IDA's flag.
      // flag is a named string so that c_str() stays valid.
      const std::string flag = flag_name(sol.ida_flag);
      const std::string_view input = sol.input;
      if (input == "t")
        std::snprintf(line, sizeof line,
                      "stopped: the integrator's own time became %s before %s was called: the "
                      "span is too long for double arithmetic",
                      detail::six_digits(sol.value, v), sol.function);
      else if (!input.empty())
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: the integrator's own %s became %s for component %d at "
                      "x = %s before %s was called: the solution overflowed, or the elements are "
                      "too short or the steps too long for double arithmetic",
                      detail::six_digits(sol.where_t, t), sol.input,
                      detail::six_digits(sol.value, v), sol.component + base,
                      detail::six_digits(sol.where_x, x), sol.function);
      else if (std::string(sol.function) == "initial values")
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: no consistent initial values were found (%s)",
                      detail::six_digits(sol.where_t, t), flag.c_str());
      else if (sol.component >= 0)
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: the integrator failed (%s) after %s returned %s for "
                      "component %d at x = %s",
                      detail::six_digits(sol.where_t, t), flag.c_str(), sol.function,
                      detail::six_digits(sol.value, v), sol.component + base,
                      detail::six_digits(sol.where_x, x));
      else
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: the integrator failed (%s) after %ld steps",
                      detail::six_digits(sol.where_t, t), flag.c_str(), sol.steps);
    }
  }
  return line;
}

}  // namespace velm
