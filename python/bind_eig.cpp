// Linear eigenproblems in velm._velm: _eig_bvp, which velm.eig_bvp wraps.
// The user's functions may return real or complex arrays; the
// eigenfunctions come back as real and imaginary parts on one mesh, for
// velm's BvpInterpolant.
#include <complex>
#include <cstdint>
#include <string>
#include <velm/eig.hpp>

#include "bind.hpp"
#include "convert.hpp"

namespace velm_python {

namespace {

using ComplexInput = py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>;

// What a function returned, as numpy.asarray(r, complex128) reads it, of
// exactly the shape wanted, written to out.
void complex_to(const py::handle& r, const char* name, std::initializer_list<std::size_t> want,
                std::span<velm::Complex> out) {
  // ensure gives an empty handle instead of throwing when the value cannot become an array. The
  // Python error state is cleared before the clearer TypeError is raised in its place.
  py::array a = py::array::ensure(r);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must return an array of numbers, got " +
                         std::string(py::str(py::type::of(r).attr("__name__"))));
  }
  // The kinds let through are float, signed and unsigned integer, bool and complex. Strings and
  // object arrays are stopped here, before the forcecast conversion below could try to turn them
  // into numbers.
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b' && kind != 'c')
    throw py::type_error(std::string(name) + " must return numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  // The copy below has no bound of its own: it writes v.size() values, so this check must come
  // first and out must hold the product of the sizes in want.
  check_shape(name, a, want);
  // c_style lays the values out row by row even if the user returned a transposed or strided
  // array. For a 2 x 3 result, entry (1, 2) lands at out[1 * 3 + 2] = out[5].
  const ComplexInput v = ComplexInput::ensure(a);
  std::copy(v.data(), v.data() + v.size(), out.begin());
}

// The Python functions of an eigenproblem: fun(x, y, lam) or
// coefficients(x) -> (A, M), and bc(ya, yb, lam).
class EigFunctions : public PythonCalls {
 public:
  EigFunctions(py::object fun, py::object coefficients, py::object bc, std::size_t n)
      : fun_(std::move(fun)), coefficients_(std::move(coefficients)), bc_(std::move(bc)), n_(n) {}

  // Evaluates fun at N points in one call. y is handed over as n x N, and the returned array must
  // have that same shape; x, y and lam are real while f is complex.
  velm::Callback fun(std::span<const double> x, std::span<const double> y, double lam,
                     std::span<velm::Complex> f) {
    return call([&] {
      const std::size_t N = x.size();
      complex_to(fun_(copy_of(x, {N}), copy_of(y, {n_, N}), lam), "fun", {n_, N}, f);
    });
  }

  velm::Callback coefficients(std::span<const double> x, std::span<velm::Complex> A,
                              std::span<velm::Complex> M) {
    return call([&] {
      const std::size_t N = x.size();
      // The pair is split first, then each matrix is checked under its own name. The point index
      // runs fastest: with n = 2 and N = 5, A(1, 0) at point 3 is A[(1 * 2 + 0) * 5 + 3] = A[13].
      const py::sequence r = arrays_of(coefficients_(copy_of(x, {N})), "A and M", 2, "(A, M)");
      complex_to(r[0], "A", {n_, n_, N}, A);
      complex_to(r[1], "M", {n_, n_, N}, M);
    });
  }

  velm::Callback bc(std::span<const double> ya, std::span<const double> yb, double lam,
                    std::span<velm::Complex> r) {
    return call([&] { complex_to(bc_(copy_of(ya, {n_}), copy_of(yb, {n_}), lam), "bc", {n_}, r); });
  }

 private:
  py::object fun_, coefficients_, bc_;
  std::size_t n_;
};

// The array allocates its own storage, so it stays valid after the solution it was copied from is
// gone.
py::array complex_array(const std::vector<velm::Complex>& v) {
  py::array_t<std::complex<double>> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The eigenfunctions' parts, k x n x N.
Array parts(const std::vector<std::vector<double>>& f, std::size_t n, std::size_t N) {
  // Each f[i] must hold n * N values, since the copy does not check. With n = 2 and N = 10,
  // eigenfunction 2 starts at offset 40.
  Array a({f.size(), n, N});
  for (std::size_t i = 0; i < f.size(); ++i)
    std::copy(f[i].begin(), f[i].end(), a.mutable_data() + i * n * N);
  return a;
}

py::dict result_dict(const velm::EigSolution& sol) {
  const std::size_t n = sol.n, N = sol.x.size();
  const std::span<const double> counts = sol.mesh.counts();
  Index degrees = indices(counts.size());
  // The mesh keeps interior node counts as doubles. An element with 3 interior nodes has 5 with
  // its two ends, hence degree 4. Together with breaks, this is the form in which _bvp_eval takes
  // a mesh.
  for (std::size_t k = 0; k < counts.size(); ++k)
    degrees.mutable_data()[k] = static_cast<std::int64_t>(counts[k]) + 1;
  py::dict d;
  d["lambda"] = complex_array(sol.lambda);
  d["complex"] = sol.complex;
  d["error"] = array_of(sol.error, {sol.error.size()});
  d["bound"] = array_of(sol.bound, {sol.bound.size()});
  d["function_error"] = array_of(sol.function_error, {sol.function_error.size()});
  d["x"] = array_of(sol.x, {N});
  d["re"] = parts(sol.re, n, N);
  d["im"] = parts(sol.im, n, N);
  d["breaks"] = copy_of(sol.mesh.breaks(), {sol.mesh.breaks().size()});
  d["degrees"] = degrees;
  d["status"] = status_of(sol.report.outcome);
  d["outcome"] = velm::outcome_name(sol.report.outcome);
  d["success"] = sol.success();
  d["message"] = sol.message;
  d["meshes"] = sol.report.meshes;
  d["nodes"] = sol.report.nodes;
  d["max_error"] = sol.report.error;
  return d;
}

// Solves the eigenproblem given either by fun or by coefficients. When coefficients is not None it
// is the form used, and fun may then be None.
py::dict eig_bvp(const py::object& fun, const py::object& coefficients, const py::object& bc,
                 const py::object& x_in, const py::object& n_in, const py::object& S_in,
                 const py::object& k_in, const py::object& sigma, bool largest_real,
                 const py::object& tol, const py::object& max_nodes, const py::object& degree,
                 const py::object& max_degree) {
  callable_in(fun, "fun", !coefficients.is_none());
  callable_in(bc, "bc", false);
  const Input x = doubles_in(x_in, "x", true);
  const int n = int_in(n_in, "n");
  // Without an S the array stays at length 0, and the core is given an empty span.
  Input S(0);
  if (!S_in.is_none()) {
    S = doubles_in(S_in, "S", false);
    check_shape("S", S, {static_cast<std::size_t>(n), static_cast<std::size_t>(n)});
  }
  velm::EigOptions o;
  // Negative counts become 0 before the cast, as -3 cast directly to size_t would be a huge
  // number. max_nodes and n get the same treatment.
  o.k = static_cast<std::size_t>(std::max(int_in(k_in, "k"), 0));
  // sigma is converted just when largest_real is false; otherwise it is not looked at and may be
  // None.
  if (!largest_real) o.sigma = py::cast<std::complex<double>>(sigma);
  o.largest_real = largest_real;
  o.tol = real_in(tol, "tol");
  o.max_nodes = static_cast<std::size_t>(std::max(int_in(max_nodes, "max_nodes"), 0));
  o.degree = int_in(degree, "degree");
  o.max_degree = int_in(max_degree, "max_degree");
  // The lambdas below hold calls by reference, so it must outlive the solve. Its n must equal p.n,
  // because it checks the shapes the user's functions return against its own copy.
  EigFunctions calls(fun, coefficients, bc, static_cast<std::size_t>(std::max(n, 0)));
  velm::EigProblem p;
  p.n = static_cast<std::size_t>(std::max(n, 0));
  // Exactly one of p.fun and p.coefficients is set; the other keeps its default value.
  if (coefficients.is_none())
    p.fun = [&calls](auto xs, auto ys, double lam, auto f) { return calls.fun(xs, ys, lam, f); };
  else
    p.coefficients = [&calls](auto xs, auto A, auto M) { return calls.coefficients(xs, A, M); };
  p.bc = [&calls](auto ya, auto yb, double lam, auto r) { return calls.bc(ya, yb, lam, r); };
  // Both are views, not copies: x and S must stay alive until run_solve returns.
  p.x = span_of(x);
  p.S = span_of(S);
  velm::EigSolution sol;
  // The last argument maps a name to itself, so names are passed on as the core gives them.
  run_solve(
      calls,
      [&](velm::Outcome& outcome) {
        const velm::Status s = velm::eig_bvp(p, o, sol);
        outcome = sol.report.outcome;
        return s;
      },
      [](const char* name) { return name; });
  return result_dict(sol);
}

}  // namespace

void bind_eig(py::module_& m) {
  // All thirteen arguments are required, and their names must follow the order of eig_bvp's
  // parameters.
  m.def("_eig_bvp", eig_bvp, py::arg("fun"), py::arg("coefficients"), py::arg("bc"), py::arg("x"),
        py::arg("n"), py::arg("S"), py::arg("k"), py::arg("sigma"), py::arg("largest_real"),
        py::arg("tol"), py::arg("max_nodes"), py::arg("degree"), py::arg("max_degree"));
  // The defaults come from a fresh EigOptions, so they follow the core. sigma and largest_real are
  // not among them, so the Python side has to supply both.
  const velm::EigOptions core;
  py::dict defaults = m.attr("defaults");
  defaults["eig_bvp"] = py::dict(
      py::arg("k") = core.k, py::arg("tol") = core.tol, py::arg("max_nodes") = core.max_nodes,
      py::arg("degree") = core.degree, py::arg("max_degree") = core.max_degree);
}

}  // namespace velm_python
