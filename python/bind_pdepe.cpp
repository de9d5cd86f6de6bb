// Time-dependent problems in velm._velm: _pdepe, which velm.pdepe wraps,
// and _PdeSolution, its solution read again through the core and pickled.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <velm/check.hpp>
#include <velm/mesh.hpp>
#include <velm/pdepe.hpp>

#include "bind.hpp"
#include "convert.hpp"

namespace velm_python {

namespace {

// The name a Python user knows a core argument or function by.
const char* pde_name(const char* name) {
  const std::string_view a(name);
  if (a == "pde") return "pdefun";
  if (a == "ic") return "icfun";
  if (a == "bc") return "bcfun";
  if (a == "initial_step") return "first_step";
  return name;
}

// Writes what a function returned into n rows of N values, row stride N:
// at one point, column j from an array of shape (n,); vectorized, every
// column from one of shape (n, N), or (N,) when n is 1. A scalar stands
// for every value. Any other shape is refused, naming the one wanted.
void values_to(const py::handle& r, const std::string& name, std::size_t n, std::size_t N,
               bool at_point, std::size_t j, std::span<double> out) {
  const Input v = returned(r, name);
  const double* d = v.data();
  const std::size_t first = at_point ? j : 0, cols = at_point ? 1 : N;
  if (v.ndim() == 0) {
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t q = 0; q < cols; ++q) out[k * N + first + q] = d[0];
    return;
  }
  const std::vector<py::ssize_t> got = dims_of(v);
  const auto size = [&](std::size_t q) { return static_cast<std::size_t>(got[q]); };
  const bool fits = at_point ? got.size() == 1 && size(0) == n
                             : (got.size() == 2 && size(0) == n && size(1) == N) ||
                                   (got.size() == 1 && n == 1 && size(0) == N);
  if (!fits) {
    std::vector<py::ssize_t> want{static_cast<py::ssize_t>(n)};
    if (!at_point) want.push_back(static_cast<py::ssize_t>(N));
    raise_invalid(
        velm::mnemonic(velm::Errc::bad_shape),
        name + " must have shape " + shape_text(want) + " or be a scalar, got " + shape_text(got));
  }
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t q = 0; q < cols; ++q) out[k * N + first + q] = d[k * cols + q];
}

// Column j of n rows of N values, as a new array of shape (n,).
Array column(std::span<const double> v, std::size_t n, std::size_t N, std::size_t j) {
  Array a(static_cast<py::ssize_t>(n));
  double* d = a.mutable_data();
  for (std::size_t k = 0; k < n; ++k) d[k] = v[k * N + j];
  return a;
}

// The Python functions of a time-dependent problem, called at one point at
// a time or, vectorized, at all the core's points at once. Each call gets
// arrays of its own.
class PythonPde : public PythonCalls {
 public:
  PythonPde(py::object pde, py::object ic, py::object bc, std::size_t n, bool vectorized)
      : pde_(std::move(pde)),
        ic_(std::move(ic)),
        bc_(std::move(bc)),
        n_(n),
        vectorized_(vectorized) {}

  velm::Callback pde(std::span<const double> x, double t, std::span<const double> u,
                     std::span<const double> ux, std::span<double> c, std::span<double> f,
                     std::span<double> s) {
    return call([&] {
      const std::size_t N = x.size();
      const py::float_ time(t);
      const auto write = [&](const py::object& r, bool at_point, std::size_t j) {
        const py::sequence a = arrays_of(r, "pdefun", 3, "(c, f, s)");
        values_to(a[0], "c (pdefun)", n_, N, at_point, j, c);
        values_to(a[1], "f (pdefun)", n_, N, at_point, j, f);
        values_to(a[2], "s (pdefun)", n_, N, at_point, j, s);
      };
      if (vectorized_) {
        write(pde_(copy_of(x, {N}), time, copy_of(u, {n_, N}), copy_of(ux, {n_, N})), false, 0);
        return;
      }
      for (std::size_t j = 0; j < N; ++j)
        write(pde_(py::float_(x[j]), time, column(u, n_, N, j), column(ux, n_, N, j)), true, j);
    });
  }

  velm::Callback ic(std::span<const double> x, std::span<double> u0) {
    return call([&] {
      const std::size_t N = x.size();
      if (vectorized_) {
        values_to(ic_(copy_of(x, {N})), "icfun", n_, N, false, 0, u0);
        return;
      }
      for (std::size_t j = 0; j < N; ++j)
        values_to(ic_(py::float_(x[j])), "icfun", n_, N, true, j, u0);
    });
  }

  velm::Callback bc(double xl, std::span<const double> ul, double xr, std::span<const double> ur,
                    double t, std::span<double> pl, std::span<double> ql, std::span<double> pr,
                    std::span<double> qr) {
    return call([&] {
      py::object r =
          bc_(py::float_(xl), copy_of(ul, {n_}), py::float_(xr), copy_of(ur, {n_}), py::float_(t));
      const py::sequence a = arrays_of(r, "bcfun", 4, "(pl, ql, pr, qr)");
      values_to(a[0], "pl (bcfun)", n_, 1, true, 0, pl);
      values_to(a[1], "ql (bcfun)", n_, 1, true, 0, ql);
      values_to(a[2], "pr (bcfun)", n_, 1, true, 0, pr);
      values_to(a[3], "qr (bcfun)", n_, 1, true, 0, qr);
    });
  }

 private:
  py::object pde_, ic_, bc_;
  std::size_t n_;
  bool vectorized_;
};

// The components, from the initial values at the first break (vectorized:
// at every break), called here with the GIL held. Breaks the core would
// refuse are not shown to icfun: its refusal comes first, and 1 does for n.
std::size_t components_of(const py::object& ic, const Input& xmesh, bool vectorized) {
  const std::span<const double> breaks = span_of(xmesh);
  if (!velm::check::breaks("xmesh", breaks).ok()) return 1;
  const Input v = returned(
      vectorized ? ic(copy_of(breaks, {breaks.size()})) : ic(py::float_(breaks[0])), "icfun");
  const std::size_t rows =
      v.ndim() == 0 || (vectorized && v.ndim() == 1) ? 1 : static_cast<std::size_t>(v.shape(0));
  if (v.ndim() > (vectorized ? 2 : 1) || rows == 0)
    raise_invalid(
        velm::mnemonic(velm::Errc::bad_shape),
        std::string("icfun must return ") +
            (vectorized ? "shape (n, " + std::to_string(breaks.size()) + ")" : "shape (n,)") +
            " with n >= 1, or a scalar, got " + shape_text(dims_of(v)));
  return rows;
}

// The solution and what reads it again: eval goes through the core.
struct PdeHandle {
  std::shared_ptr<const velm::PdeSolution> sol;
};

// The global nodes of a mesh, each element's in turn (a break once).
std::vector<double> nodes_of(const velm::MeshTable& table) {
  std::vector<double> x(table.nodes());
  const std::span<const velm::Element> elements = table.elements();
  for (std::size_t e = 0; e < elements.size(); ++e)
    for (int j = 0; j < elements[e].nodes; ++j)
      x[elements[e].first + static_cast<std::size_t>(j)] = table.node(e, j);
  return x;
}

// A time-dependent solution by the names velm.pdepe's result reads.
py::dict pde_dict(const std::shared_ptr<velm::PdeSolution>& sol) {
  const std::size_t n = sol->n, nt = sol->t.size(), nx = sol->xmesh.size();
  py::dict d;
  d["t"] = array_of(sol->t, {nt});
  d["x"] = array_of(sol->xmesh, {nx});
  d["sol"] = array_of(sol->u, {nt, nx, n});
  py::list meshes, values;
  for (const velm::MeshTable& table : sol->meshes) {
    const std::span<const velm::Element> elements = table.elements();
    Index nodes = indices(elements.size());
    Index degrees = indices(elements.size());
    for (std::size_t e = 0; e < elements.size(); ++e) {
      nodes.mutable_data()[e] = elements[e].nodes;
      // The centre element's polynomials are even: in x, twice their degree in x^2.
      const int k = elements[e].nodes - 1;
      degrees.mutable_data()[e] = elements[e].rule == velm::ElementRule::centre ? 2 * k : k;
    }
    py::dict mesh;
    mesh["breaks"] = copy_of(table.breaks(), {table.breaks().size()});
    mesh["degrees"] = degrees;
    mesh["element_nodes"] = nodes;
    mesh["x"] = array_of(nodes_of(table), {table.nodes()});
    meshes.append(mesh);
  }
  Index mesh_of = indices(sol->mesh_of.size());
  for (std::size_t i = 0; i < sol->mesh_of.size(); ++i) {
    mesh_of.mutable_data()[i] = static_cast<std::int64_t>(sol->mesh_of[i]);
    const std::size_t nodes = sol->meshes[sol->mesh_of[i]].nodes();
    values.append(array_of(sol->values[i], {n, nodes}));
  }
  d["meshes"] = meshes;
  d["mesh_of"] = mesh_of;
  d["values"] = values;
  d["status"] = status_of(sol->report.outcome);
  d["outcome"] = outcome_name(sol->report.outcome);
  d["success"] = sol->success();
  sol->function = pde_name(sol->function);
  d["message"] = velm::pde_message(*sol, 0);
  d["nfev"] = sol->residuals;
  d["njev"] = sol->jacobians;
  d["nsteps"] = sol->steps;
  d["ida_flag"] = sol->ida_flag;
  d["max_error"] = sol->report.error;
  d["coarse"] = sol->coarse();
  d["solution"] = PdeHandle{sol};
  return d;
}

// The options of velm.pdepe, read as the other solvers read theirs.
velm::PdeOptions pde_options_in(const py::dict& o) {
  velm::PdeOptions options;
  options.rtol = real_in(o["rtol"], "rtol");
  const Input atol = doubles_in(o["atol"], "atol", true);
  options.atol.assign(atol.data(), atol.data() + atol.size());
  options.degree = int_in(o["degree"], "degree");
  const py::object first_step = o["first_step"], max_step = o["max_step"];
  if (!first_step.is_none()) options.initial_step = real_in(first_step, "first_step");
  if (!max_step.is_none()) options.max_step = real_in(max_step, "max_step");
  options.max_order = int_in(o["max_order"], "max_order");
  const double max_steps = integer_in(o["max_steps"], "max_steps");
  options.max_steps = max_steps < static_cast<double>(LONG_MIN)   ? LONG_MIN
                      : max_steps > static_cast<double>(LONG_MAX) ? LONG_MAX
                                                                  : static_cast<long>(max_steps);
  int adapt = 0;
  raise_python(velm::check::flag("adapt", integer_in(o["adapt"], "adapt"), adapt));
  options.adapt = adapt != 0;
  const py::object adapt_tol = o["adapt_tol"];
  if (!adapt_tol.is_none()) options.adapt_tol = real_in(adapt_tol, "adapt_tol");
  int max_nodes = 0;
  raise_python(
      velm::check::whole_count("max_nodes", integer_in(o["max_nodes"], "max_nodes"), 0, max_nodes));
  options.max_nodes = static_cast<std::size_t>(max_nodes);
  options.verbose = verbose_in(o["verbose"]);
  return options;
}

// The solution and its slope at output time i (negative from the end).
py::tuple pde_eval(const PdeHandle& h, const py::object& i_in, const py::object& points) {
  const velm::PdeSolution& sol = *h.sol;
  const double nt = static_cast<double>(sol.t.size());
  double i = integer_in(i_in, "i");
  if (i < 0) i += nt;
  if (!(i >= 0 && i < nt))
    throw py::index_error("i = " + py::str(i_in).cast<std::string>() + " is out of range for " +
                          std::to_string(sol.t.size()) + " output times");
  const Input x = doubles_in(points, "xout", false);
  const std::size_t P = static_cast<std::size_t>(x.size());
  Array u = matrix(sol.n, P), ux = matrix(sol.n, P);
  velm::Status s;
  {
    py::gil_scoped_release release;
    s = velm::pde_eval(sol, static_cast<std::size_t>(i), span_of(x), span_of(u), span_of(ux));
  }
  if (!s.ok() && std::string_view(s.argument) == "points") s.argument = "xout";
  raise_python(s);
  return py::make_tuple(u, ux);
}

// What eval reads, for pickle: each mesh as its breaks, free-node counts
// and geometry (the table is rebuilt, and checked, from them), and the
// nodal values at each output time.
py::tuple pde_state(const PdeHandle& h) {
  const velm::PdeSolution& sol = *h.sol;
  py::list meshes, values;
  for (const velm::MeshTable& table : sol.meshes)
    meshes.append(py::make_tuple(copy_of(table.breaks(), {table.breaks().size()}),
                                 copy_of(table.counts(), {table.counts().size()}),
                                 static_cast<int>(table.geometry())));
  for (const std::vector<double>& v : sol.values) values.append(array_of(v, {v.size()}));
  py::list mesh_of;
  for (std::size_t k : sol.mesh_of) mesh_of.append(k);
  return py::make_tuple(sol.m, sol.n, copy_of(sol.xmesh, {sol.xmesh.size()}),
                        copy_of(sol.t, {sol.t.size()}), meshes, mesh_of, values);
}

// The solution of a pickled state: its entries read here, each of the type
// eval needs (one of another type is a TypeError, as numpy's own), and the
// whole checked by the core, as every host checks a solution it reads back.
PdeHandle restored_solution(const py::tuple& state) {
  try {
    auto bad = [] { return py::value_error("not the state of a velm.pdepe solution"); };
    if (state.size() != 7) throw bad();
    auto sol = std::make_shared<velm::PdeSolution>();
    sol->m = state[0].cast<int>();
    sol->n = state[1].cast<std::size_t>();
    const Input xmesh = state[2].cast<Input>(), t = state[3].cast<Input>();
    sol->xmesh.assign(xmesh.data(), xmesh.data() + xmesh.size());
    sol->t.assign(t.data(), t.data() + t.size());
    for (const py::handle& item : state[4].cast<py::list>()) {
      const py::tuple mesh = item.cast<py::tuple>();
      if (mesh.size() != 3) throw bad();
      const Input breaks = mesh[0].cast<Input>(), counts = mesh[1].cast<Input>();
      const int g = mesh[2].cast<int>();
      if (g < 0 || g > static_cast<int>(velm::Geometry::sphere)) throw bad();
      velm::MeshTable table;
      raise_python(velm::MeshTable::make(span_of(breaks), span_of(counts), velm::MeshKind::lobatto,
                                         {}, static_cast<velm::Geometry>(g), table));
      sol->meshes.push_back(std::move(table));
    }
    for (const py::handle& k : state[5].cast<py::list>())
      sol->mesh_of.push_back(k.cast<std::size_t>());
    for (const py::handle& item : state[6].cast<py::list>()) {
      const Input v = item.cast<Input>();
      sol->values.emplace_back(v.data(), v.data() + v.size());
    }
    raise_python(velm::check_pde_solution(*sol));
    return PdeHandle{sol};
  } catch (const py::cast_error&) {
    throw py::type_error("not the state of a velm.pdepe solution");
  }
}

py::dict pdepe(const py::object& m_in, const py::object& pdefun, const py::object& icfun,
               const py::object& bcfun, const py::object& xmesh_in, const py::object& tspan_in,
               const py::object& vectorized_in, const py::dict& options_in) {
  callable_in(pdefun, "pdefun", false);
  callable_in(icfun, "icfun", false);
  callable_in(bcfun, "bcfun", false);
  const int geometry = int_in(m_in, "m");
  const Input xmesh = doubles_in(xmesh_in, "xmesh", true);
  const Input tspan = doubles_in(tspan_in, "tspan", true);
  int vectorized = 0;
  raise_python(
      velm::check::flag("vectorized", integer_in(vectorized_in, "vectorized"), vectorized));
  velm::PdeOptions options = pde_options_in(options_in);
  const std::size_t n = components_of(icfun, xmesh, vectorized != 0);
  PythonPde f(pdefun, icfun, bcfun, n, vectorized != 0);
  velm::PdeProblem problem;
  problem.m = geometry;
  problem.n = n;
  problem.pde = [&f](auto x, double t, auto u, auto ux, auto c, auto fl, auto s) {
    return f.pde(x, t, u, ux, c, fl, s);
  };
  problem.ic = [&f](auto x, auto u0) { return f.ic(x, u0); };
  problem.bc = [&f](double xl, auto ul, double xr, auto ur, double t, auto pl, auto ql, auto pr,
                    auto qr) { return f.bc(xl, ul, xr, ur, t, pl, ql, pr, qr); };
  problem.xmesh = span_of(xmesh);
  problem.tspan = span_of(tspan);
  auto sol = std::make_shared<velm::PdeSolution>();
  // The summary, the last line, is the solution's message: in the
  // Python names, as the result's message has them.
  options.print = [&f, &sol](const char* line) {
    if (sol->message != line) return f.print(line);
    const char* core = sol->function;
    sol->function = pde_name(core);
    const std::string text = velm::pde_message(*sol, 0);
    sol->function = core;
    f.print(text.c_str());
  };
  run_solve(
      f,
      [&](velm::Outcome& outcome) {
        const velm::Status s = velm::pdepe(problem, options, *sol);
        outcome = sol->report.outcome;
        return s;
      },
      pde_name);
  return pde_dict(sol);
}

}  // namespace

void bind_pdepe(py::module_& m) {
  py::class_<PdeHandle>(m, "_PdeSolution", "A solution of velm.pdepe, read through the core.")
      .def("eval", pde_eval, py::arg("i"), py::arg("xout"))
      .def(py::pickle([](const PdeHandle& h) { return pde_state(h); },
                      [](const py::tuple& state) { return restored_solution(state); }));
  m.def("_pdepe", pdepe, py::arg("m"), py::arg("pdefun"), py::arg("icfun"), py::arg("bcfun"),
        py::arg("xmesh"), py::arg("tspan"), py::arg("vectorized"), py::arg("options"));
  const velm::PdeOptions core;
  py::dict defaults = m.attr("defaults");
  defaults["pdepe"] =
      py::dict(py::arg("rtol") = core.rtol, py::arg("atol") = velm::PdeOptions::default_atol,
               py::arg("degree") = core.degree, py::arg("max_order") = core.max_order,
               py::arg("max_steps") = core.max_steps, py::arg("adapt") = core.adapt,
               py::arg("max_nodes") = core.max_nodes, py::arg("verbose") = core.verbose);
}

}  // namespace velm_python
