// The Python module velm._velm: the core entries over numpy arrays. Results
// are written straight into the arrays returned; each call allocates its
// own scratch, and the GIL is released while the core runs, so calls from
// several threads proceed at once. A refusal becomes velm.InvalidArgument
// (a ValueError) or velm.NoConvergence (a RuntimeError), each with the
// identifier's mnemonic, and positions counted from 0.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <string>
#include <vector>
#include <velm/core.hpp>

namespace py = pybind11;

namespace {

using Array = py::array_t<double>;
using Input = py::array_t<double, py::array::c_style | py::array::forcecast>;

PyObject* invalid_argument = nullptr;
PyObject* no_convergence = nullptr;

[[noreturn]] void raise(PyObject* type, const char* mnemonic, const std::string& text) {
  py::object error = py::reinterpret_borrow<py::object>(type)(text);
  error.attr("mnemonic") = mnemonic;
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

void raise_if_refused(const velm::Status& s) {
  if (s.ok()) return;
  char text[velm::message_capacity];
  velm::message(s, 0, text, sizeof text);
  raise(s.code == velm::Errc::no_convergence ? no_convergence : invalid_argument,
        velm::mnemonic(s.code), text);
}

// A real array of numbers as float64 values in C order, copied only when it
// is not one already; anything else is a TypeError. one_d: the array must
// have at most one dimension.
Input doubles_in(const py::handle& obj, const char* name, bool one_d) {
  py::array a = py::array::ensure(obj);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an array of real numbers");
  }
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(std::string(name) + " must be real numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  if (one_d && a.ndim() > 1)
    raise(invalid_argument, "notVector",
          std::string(name) + " must be a vector, got an array of " + std::to_string(a.ndim()) +
              " dimensions");
  return Input::ensure(a);
}

std::span<const double> span_of(const Input& a) {
  return {a.data(), static_cast<std::size_t>(a.size())};
}

std::span<double> span_of(Array& a) {
  return {a.mutable_data(), static_cast<std::size_t>(a.size())};
}

// A count or flag: anything Python's integer protocol (operator.index)
// takes, as a double for the shared checks, which refuse values out of
// range with the text the other hosts give. Anything else is a TypeError.
double integer_in(const py::handle& obj, const char* name) {
  PyObject* index = PyNumber_Index(obj.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an integer, got " +
                         py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  }
  const double v = PyLong_AsDouble(index);
  Py_DECREF(index);
  if (v == -1.0 && PyErr_Occurred()) {  // beyond the double range
    PyErr_Clear();
    return py::reinterpret_borrow<py::int_>(obj) > py::int_(0) ? HUGE_VAL : -HUGE_VAL;
  }
  return v;
}

// A real number: a float, int or real numpy scalar; complex values and
// anything that is no number are a TypeError.
double real_in(const py::handle& obj, const char* name) {
  const auto kind_of = [](const py::handle& o) -> char {
    if (PyComplex_Check(o.ptr())) return 'c';
    if (py::hasattr(o, "dtype"))
      return py::str(o.attr("dtype").attr("kind")).cast<std::string>()[0];
    return 'f';
  };
  const char kind = kind_of(obj);
  if (kind == 'c')
    throw py::type_error(std::string(name) + " must be a real number, got a complex value");
  const double v = PyFloat_AsDouble(obj.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be a real number, got " +
                         py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  }
  return v;
}

// n_interior and the flags, read as the hosts read them.
velm::check::NodeCounts counts_in(const py::handle& n_interior, const py::handle& with_zero,
                                  const py::handle& with_one) {
  const double n = integer_in(n_interior, "n_interior");
  const double z = integer_in(with_zero, "with_zero");
  const double o = integer_in(with_one, "with_one");
  velm::check::NodeCounts c{};
  raise_if_refused(velm::check::node_counts(n, z, o, velm::no_limit, c));
  return c;
}

// A choice given by name: a str, else a TypeError.
std::string text_in(const py::handle& obj, const char* name) {
  if (!PyUnicode_Check(obj.ptr()))
    throw py::type_error(std::string(name) + " must be a str, got " +
                         py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  return obj.cast<std::string>();
}

// An interval: two real numbers (a, b).
velm::Interval interval_in(const py::handle& obj) {
  const Input v = doubles_in(obj, "interval", true);
  velm::Interval iv;
  raise_if_refused(velm::check::interval("interval", span_of(v), iv));
  return iv;
}

using Index = py::array_t<std::int64_t>;

Index indices(std::size_t n) { return Index(static_cast<py::ssize_t>(n)); }

std::span<std::int64_t> span_of(Index& a) {
  return {a.mutable_data(), static_cast<std::size_t>(a.size())};
}

// Counts per element: an int, or a 1-D array of integers, as doubles for
// the shared checks.
std::vector<double> counts_in(const py::handle& obj) {
  if (PyIndex_Check(obj.ptr()) && !py::isinstance<py::array>(obj))
    return {integer_in(obj, "n_interior")};
  py::array a = py::array::ensure(obj);
  if (!a) {
    PyErr_Clear();
    throw py::type_error("n_interior must be an integer or a sequence of integers");
  }
  const char kind = a.dtype().kind();
  if (a.ndim() == 0 && (kind == 'i' || kind == 'u')) return {integer_in(obj, "n_interior")};
  if (a.ndim() != 1 || !(kind == 'i' || kind == 'u' || (kind == 'f' && a.size() == 0)))
    throw py::type_error("n_interior must be an integer or a 1-D sequence of integers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  const py::array_t<double, py::array::c_style | py::array::forcecast> d(a);
  return {d.data(), d.data() + d.size()};
}

// A compressed-row matrix's arrays (data, indices, indptr), for scipy.
py::tuple csr_tuple(Array& values, Index& col, Index& row_ptr) {
  return py::make_tuple(values, col, row_ptr);
}

Array vector(std::size_t n) { return Array(static_cast<py::ssize_t>(n)); }
Array matrix(std::size_t rows, std::size_t cols) {
  return Array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
}

}  // namespace

PYBIND11_MODULE(_velm, m) {
  m.doc() = "Compiled core of velm; use the functions of the velm package.";
  invalid_argument = PyErr_NewExceptionWithDoc(
      "velm.InvalidArgument",
      "A refused value; .mnemonic names the check, as in Octave's identifiers.", PyExc_ValueError,
      nullptr);
  no_convergence = PyErr_NewExceptionWithDoc("velm.NoConvergence",
                                             "The zeros found for these exponents are no node set.",
                                             PyExc_RuntimeError, nullptr);
  m.attr("__version__") = VELM_VERSION;
  m.add_object("InvalidArgument", py::handle(invalid_argument));
  m.add_object("NoConvergence", py::handle(no_convergence));

  m.def(
      "node_set",
      [](const py::object& n_interior, const py::object& with_zero, const py::object& with_one,
         const py::object& alpha_in, const py::object& beta_in) {
        const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
        const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
        const std::size_t n = static_cast<std::size_t>(c.n_total);
        Array x = vector(n), d1 = vector(n), d2 = vector(n), d3 = vector(n);
        const velm::NodeSetSpan out{span_of(x), span_of(d1), span_of(d2), span_of(d3)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::node_set_scratch(n));
          s = velm::node_set(c.n_interior, c.ends, {alpha, beta}, out, scratch);
        }
        raise_if_refused(s);
        return py::make_tuple(x, d1, d2, d3);
      },
      py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"), py::arg("alpha"),
      py::arg("beta"));

  m.def(
      "matrices",
      [](const py::object& n_interior, const py::object& with_zero, const py::object& with_one,
         const py::object& alpha_in, const py::object& beta_in, const py::object& interval) {
        const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
        const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
        const velm::Interval iv = interval_in(interval);
        const std::size_t n = static_cast<std::size_t>(c.n_total);
        Array x = vector(n), A = matrix(n, n), B = matrix(n, n), w = vector(n);
        const velm::MatricesSpan out{
            span_of(x), velm::MatrixView::row_major(A.mutable_data(), n, n),
            velm::MatrixView::row_major(B.mutable_data(), n, n), span_of(w)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::matrices_scratch(n));
          s = velm::matrices(c.n_interior, c.ends, {alpha, beta}, iv, out, scratch);
        }
        raise_if_refused(s);
        return py::make_tuple(x, A, B, w);
      },
      py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"), py::arg("alpha"),
      py::arg("beta"), py::arg("interval"));

  m.def(
      "interp",
      [](const py::object& nodes, const py::object& points, const py::object& order_in) {
        const Input x = doubles_in(nodes, "nodes", true);
        const Input t = doubles_in(points, "points", false);
        int order = 0;
        raise_if_refused(velm::check::order("order", integer_in(order_in, "order"), order));
        const std::span<const double> xs = span_of(x), ts = span_of(t);
        Array L = matrix(ts.size(), xs.size());
        const velm::MatrixView view =
            velm::MatrixView::row_major(L.mutable_data(), ts.size(), xs.size());
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(
              velm::interp_scratch(xs.size(), static_cast<std::size_t>(order)));
          s = velm::interp(xs, ts, order, view, scratch);
        }
        raise_if_refused(s);
        return L;
      },
      py::arg("nodes"), py::arg("points"), py::arg("order"));

  m.def(
      "quadrature",
      [](const py::object& nodes, const py::object& alpha_in, const py::object& beta_in,
         const py::object& interval) {
        const Input x = doubles_in(nodes, "nodes", true);
        const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
        const velm::Interval iv = interval_in(interval);
        const std::span<const double> xs = span_of(x);
        Array W = vector(xs.size());
        const std::span<double> out = span_of(W);
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::quadrature_scratch(xs.size()));
          s = velm::quadrature(xs, {alpha, beta}, iv, out, scratch);
        }
        raise_if_refused(s);
        return W;
      },
      py::arg("nodes"), py::arg("alpha"), py::arg("beta"), py::arg("interval"));

  m.def(
      "rule",
      [](const py::object& kind_in, const py::object& n_interior, const py::object& alpha_in,
         const py::object& beta_in, const py::object& interval) {
        const std::string name = text_in(kind_in, "kind");
        velm::RuleKind kind{};
        raise_if_refused(velm::check::rule_kind("kind", name, kind));
        int n_int = 0;
        raise_if_refused(
            velm::check::count("n_interior", integer_in(n_interior, "n_interior"), 0, n_int));
        int n_total = 0;
        raise_if_refused(velm::check::node_total(n_int, velm::ends_of(kind), n_total));
        const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
        const velm::Interval iv = interval_in(interval);
        const std::size_t n = static_cast<std::size_t>(n_total);
        Array x = vector(n), W = vector(n), D1 = matrix(n, n), D2 = matrix(n, n);
        const velm::RuleSpan out{span_of(x), span_of(W),
                                 velm::MatrixView::row_major(D1.mutable_data(), n, n),
                                 velm::MatrixView::row_major(D2.mutable_data(), n, n)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::rule_scratch(n));
          s = velm::rule(kind, n_int, {alpha, beta}, iv, out, scratch);
        }
        raise_if_refused(s);
        return py::make_tuple(x, W, D1, D2);
      },
      py::arg("kind"), py::arg("n_interior"), py::arg("alpha"), py::arg("beta"),
      py::arg("interval"));

  m.def(
      "integration",
      [](const py::object& nodes, const py::object& interval) {
        const Input x = doubles_in(nodes, "nodes", true);
        const velm::Interval iv = interval_in(interval);
        const std::span<const double> xs = span_of(x);
        Array Q = matrix(xs.size(), xs.size());
        const velm::MatrixView view =
            velm::MatrixView::row_major(Q.mutable_data(), xs.size(), xs.size());
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::integration_scratch(xs.size()));
          s = velm::integration(xs, iv, view, scratch);
        }
        raise_if_refused(s);
        return Q;
      },
      py::arg("nodes"), py::arg("interval"));

  m.def(
      "barycentric",
      [](const py::object& nodes) {
        const Input x = doubles_in(nodes, "nodes", true);
        const std::span<const double> xs = span_of(x);
        Array w = vector(xs.size());
        const std::span<double> out = span_of(w);
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::barycentric_scratch(xs.size()));
          s = velm::barycentric(xs, out, scratch);
        }
        raise_if_refused(s);
        return w;
      },
      py::arg("nodes"));

  m.def(
      "symmetric",
      [](const py::object& n_interior, const py::object& geometry_in, const py::object& alpha_in) {
        int n_int = 0;
        raise_if_refused(
            velm::check::count("n_interior", integer_in(n_interior, "n_interior"), 0, n_int));
        const std::string name = text_in(geometry_in, "geometry");
        velm::Geometry geometry{};
        raise_if_refused(velm::check::geometry("geometry", name, geometry));
        const double alpha = real_in(alpha_in, "alpha");
        int n_total = 0;
        raise_if_refused(velm::check::node_total(n_int, velm::Ends::right, n_total));
        const std::size_t n = static_cast<std::size_t>(n_total);
        Array x = vector(n), L = matrix(n, n), g = vector(n), W = vector(n);
        const velm::SymmetricSpan out{span_of(x),
                                      velm::MatrixView::row_major(L.mutable_data(), n, n),
                                      span_of(g), span_of(W)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::symmetric_scratch(n));
          s = velm::symmetric(n_int, geometry, alpha, out, scratch);
        }
        raise_if_refused(s);
        return py::make_tuple(x, L, g, W);
      },
      py::arg("n_interior"), py::arg("geometry"), py::arg("alpha"));

  m.def(
      "mesh",
      [](const py::object& breaks_in, const py::object& n_interior, const py::object& kind_in,
         const py::object& alpha_in, const py::object& beta_in) {
        const Input breaks = doubles_in(breaks_in, "breaks", true);
        const std::vector<double> counts = counts_in(n_interior);
        const std::string name = text_in(kind_in, "kind");
        velm::MeshKind kind{};
        raise_if_refused(velm::check::mesh_kind("kind", name, kind));
        const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
        velm::MeshLayout l;
        raise_if_refused(velm::mesh_layout(span_of(breaks), counts, kind, velm::no_limit, l));
        const std::size_t n = l.nodes;
        Array x = vector(n), W = vector(n), d1 = vector(l.nonzeros), d2 = vector(l.nonzeros),
              j = vector(l.continuity_nonzeros);
        Index element = indices(n), p1 = indices(n + 1), c1 = indices(l.nonzeros),
              p2 = indices(n + 1), c2 = indices(l.nonzeros), pj = indices(l.continuity_rows + 1),
              cj = indices(l.continuity_nonzeros);
        const velm::MeshSpan out{span_of(x),
                                 span_of(element),
                                 {span_of(p1), span_of(c1), span_of(d1)},
                                 {span_of(p2), span_of(c2), span_of(d2)},
                                 {span_of(pj), span_of(cj), span_of(j)},
                                 span_of(W)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::mesh_scratch(l.largest_element));
          s = velm::mesh(span_of(breaks), counts, kind, {alpha, beta}, out, scratch);
        }
        raise_if_refused(s);
        return py::make_tuple(x, element, csr_tuple(d1, c1, p1), csr_tuple(d2, c2, p2), W,
                              csr_tuple(j, cj, pj), l.continuity_rows,
                              kind == velm::MeshKind::lobatto ? "lobatto" : "radau");
      },
      py::arg("breaks"), py::arg("n_interior"), py::arg("kind"), py::arg("alpha"),
      py::arg("beta"));

  m.def(
      "mesh_interp",
      [](const py::object& x_in, const py::object& element_in, const py::object& points,
         const py::object& order_in) {
        const Input x = doubles_in(x_in, "x", true);
        const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast> element(
            py::array::ensure(element_in));
        if (!element) throw py::type_error("element must be an array of integers");
        const Input t = doubles_in(points, "points", false);
        int order = 0;
        raise_if_refused(velm::check::order("order", integer_in(order_in, "order"), order));
        const std::span<const std::int64_t> elements{element.data(),
                                                     static_cast<std::size_t>(element.size())};
        velm::MeshInterpLayout l;
        raise_if_refused(velm::mesh_interp_layout(span_of(x), elements, span_of(t), l));
        Array values = vector(l.nonzeros);
        Index col = indices(l.nonzeros), row_ptr = indices(static_cast<std::size_t>(t.size()) + 1);
        const velm::CsrSpan out{span_of(row_ptr), span_of(col), span_of(values)};
        velm::Status s;
        {
          py::gil_scoped_release release;
          std::vector<double> scratch(velm::mesh_interp_scratch(l.largest_element));
          s = velm::mesh_interp(span_of(x), elements, span_of(t), order, out, scratch);
        }
        raise_if_refused(s);
        return csr_tuple(values, col, row_ptr);
      },
      py::arg("x"), py::arg("element"), py::arg("points"), py::arg("order"));
}
