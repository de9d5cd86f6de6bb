// The Python module velm._velm: the core entries over numpy arrays. Results
// are written straight into the arrays returned; each call allocates its
// own scratch, and the GIL is released while the core runs, so calls from
// several threads proceed at once. A refusal becomes velm.InvalidArgument
// (a ValueError) or velm.NoConvergence (a RuntimeError), both a velm.Error
// with the identifier's mnemonic, and positions counted from 0.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <velm/check.hpp>
#include <velm/core.hpp>

namespace py = pybind11;

namespace {

using Array = py::array_t<double>;
using Input = py::array_t<double, py::array::c_style | py::array::forcecast>;

PyObject* error_base = nullptr;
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

// Runs an entry without the GIL over scratch of the size it asks for, and
// raises its refusal with the GIL held again.
template <class Entry>
void run(std::size_t scratch_size, Entry entry) {
  velm::Status s;
  {
    py::gil_scoped_release release;
    std::vector<double> scratch(scratch_size);
    s = entry(std::span<double>(scratch));
  }
  raise_if_refused(s);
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

// A choice given by name: a str, else a TypeError; checked by `check`.
template <class T, class Check>
T choice_in(const py::handle& obj, const char* name, Check check) {
  if (!PyUnicode_Check(obj.ptr()))
    throw py::type_error(std::string(name) + " must be a str, got " +
                         py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
  const std::string text = obj.cast<std::string>();
  T out{};
  raise_if_refused(check(name, text, out));
  return out;
}

// A count of free nodes: an integer, as the other hosts read it.
int count_in(const py::handle& obj, const char* name) {
  int n = 0;
  raise_if_refused(velm::check::whole_count(name, integer_in(obj, name), 0, n));
  return n;
}

// The node total of n_interior free nodes and the ends.
std::size_t total_in(int n_interior, velm::Ends ends) {
  int n_total = 0;
  raise_if_refused(velm::check::node_total(n_interior, ends, n_total));
  return static_cast<std::size_t>(n_total);
}

int order_in(const py::handle& obj) {
  int order = 0;
  raise_if_refused(velm::check::order("order", integer_in(obj, "order"), order));
  return order;
}

velm::Geometry geometry_in(const py::handle& obj, bool none_too) {
  if (none_too && obj.is_none()) return velm::Geometry::none;
  return choice_in<velm::Geometry>(obj, "geometry",
                                   [&](const char* n, std::string_view t, velm::Geometry& g) {
                                     return velm::check::geometry(n, t, g, none_too);
                                   });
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
    throw py::type_error(
        "n_interior must be an integer or a 1-D sequence of integers, got an array of dtype " +
        py::str(a.dtype()).cast<std::string>());
  const py::array_t<double, py::array::c_style | py::array::forcecast> d(a);
  return {d.data(), d.data() + d.size()};
}

// The index arrays of a compressed-row matrix for scipy, which stores them
// in 32 bits whenever the values fit and would otherwise scan 64-bit ones
// and copy them down: with `narrow`, 32-bit arrays copied from the 64-bit
// ones the core writes, in one pass without the GIL; else the 64-bit
// arrays themselves. All are numpy's, whose storage takes few page faults.
class CsrIndices {
 public:
  CsrIndices(std::size_t rows, std::size_t nonzeros, bool narrow)
      : narrow_(narrow),
        rows_(rows + 1),
        nonzeros_(nonzeros),
        wide_row_ptr_(Index(static_cast<py::ssize_t>(rows_))),
        wide_col_(Index(static_cast<py::ssize_t>(nonzeros_))) {
    if (narrow) {
      row_ptr_ = py::array_t<std::int32_t>(static_cast<py::ssize_t>(rows_));
      col_ = py::array_t<std::int32_t>(static_cast<py::ssize_t>(nonzeros_));
    }
  }
  // The storage the core writes to.
  velm::CsrSpan span(std::span<double> values) {
    return {wide(wide_row_ptr_, rows_), wide(wide_col_, nonzeros_), values};
  }
  // Without the GIL, after the core wrote: the 32-bit copies.
  void finish() {
    if (!narrow_) return;
    down(wide_row_ptr_, row_ptr_, rows_);
    down(wide_col_, col_, nonzeros_);
  }
  // With the GIL: the arrays for scipy; the 64-bit ones go when copied.
  py::tuple tuple(Array& values) {
    if (!narrow_) return py::make_tuple(values, wide_col_, wide_row_ptr_);
    wide_col_ = py::array();
    wide_row_ptr_ = py::array();
    return py::make_tuple(values, col_, row_ptr_);
  }

 private:
  static std::span<std::int64_t> wide(py::array& a, std::size_t n) {
    return {static_cast<std::int64_t*>(a.mutable_data()), n};
  }
  static void down(py::array& from, py::array& to, std::size_t n) {
    const auto* in = static_cast<const std::int64_t*>(from.data());
    auto* out = static_cast<std::int32_t*>(to.mutable_data());
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::int32_t>(in[k]);
  }
  bool narrow_;
  std::size_t rows_, nonzeros_;
  py::array wide_row_ptr_, wide_col_, row_ptr_, col_;
};

// Whether a matrix of these sizes has 32-bit indices in scipy.
bool narrow_indices(std::size_t rows, std::size_t cols, std::size_t nonzeros) {
  const std::size_t most = static_cast<std::size_t>(INT32_MAX);
  return rows < most && cols <= most && nonzeros <= most;
}

Array vector(std::size_t n) { return Array(static_cast<py::ssize_t>(n)); }
Array matrix(std::size_t rows, std::size_t cols) {
  return Array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
}

// The mesh of its table, as velm.mesh returns it and mesh_interp reads it back.
velm::MeshTable table_in(const py::handle& breaks_in, const py::handle& n_interior,
                         const py::handle& kind_in, const py::handle& alpha_in,
                         const py::handle& beta_in, const py::handle& geometry_obj) {
  const Input breaks = doubles_in(breaks_in, "breaks", true);
  const std::vector<double> counts = counts_in(n_interior);
  const auto kind = choice_in<velm::MeshKind>(kind_in, "kind", velm::check::mesh_kind);
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const velm::Geometry geometry = geometry_in(geometry_obj, true);
  velm::MeshTable table;
  raise_if_refused(
      velm::MeshTable::make(span_of(breaks), counts, kind, {alpha, beta}, geometry, table));
  return table;
}

const char* const geometry_names[] = {"none", "slab", "cylinder", "sphere"};

}  // namespace

PYBIND11_MODULE(_velm, m) {
  m.doc() = "Compiled core of velm; use the functions of the velm package.";
  error_base = PyErr_NewExceptionWithDoc(
      "velm.Error", "Every refusal of velm; .mnemonic names the check, as in Octave's identifiers.",
      PyExc_Exception, nullptr);
  py::tuple invalid_bases = py::make_tuple(py::handle(PyExc_ValueError), py::handle(error_base));
  py::tuple convergence_bases =
      py::make_tuple(py::handle(PyExc_RuntimeError), py::handle(error_base));
  invalid_argument = PyErr_NewExceptionWithDoc("velm.InvalidArgument",
                                               "A refused value: a ValueError and a velm.Error.",
                                               invalid_bases.ptr(), nullptr);
  no_convergence = PyErr_NewExceptionWithDoc("velm.NoConvergence",
                                             "The zeros found for these exponents are no node set.",
                                             convergence_bases.ptr(), nullptr);
  m.attr("__version__") = VELM_VERSION;
  m.add_object("Error", py::handle(error_base));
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
        run(velm::node_set_scratch(n), [&](std::span<double> w) {
          return velm::node_set(c.n_interior, c.ends, {alpha, beta}, out, w);
        });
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
        run(velm::matrices_scratch(n), [&](std::span<double> work) {
          return velm::matrices(c.n_interior, c.ends, {alpha, beta}, iv, out, work);
        });
        return py::make_tuple(x, A, B, w);
      },
      py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"), py::arg("alpha"),
      py::arg("beta"), py::arg("interval"));

  m.def(
      "interp",
      [](const py::object& nodes, const py::object& points, const py::object& order_obj) {
        const Input x = doubles_in(nodes, "nodes", true);
        const Input t = doubles_in(points, "points", false);
        const int order = order_in(order_obj);
        const std::span<const double> xs = span_of(x), ts = span_of(t);
        Array L = matrix(ts.size(), xs.size());
        const velm::MatrixView view =
            velm::MatrixView::row_major(L.mutable_data(), ts.size(), xs.size());
        run(velm::interp_scratch(xs.size(), static_cast<std::size_t>(order)),
            [&](std::span<double> w) { return velm::interp(xs, ts, order, view, w); });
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
        run(velm::quadrature_scratch(xs.size()), [&](std::span<double> w) {
          return velm::quadrature(xs, {alpha, beta}, iv, out, w);
        });
        return W;
      },
      py::arg("nodes"), py::arg("alpha"), py::arg("beta"), py::arg("interval"));

  // A rule's nodes and weights, and its matrices when asked for.
  const auto rule_call = [](const py::object& kind_in, const py::object& n_interior,
                            const py::object& alpha_in, const py::object& beta_in,
                            const py::object& interval, bool matrices) {
    const auto kind = choice_in<velm::RuleKind>(kind_in, "kind", velm::check::rule_kind);
    const int n_int = count_in(n_interior, "n_interior");
    const std::size_t n = total_in(n_int, velm::ends_of(kind));
    const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
    const velm::Interval iv = interval_in(interval);
    Array x = vector(n), W = vector(n);
    Array D1 = matrices ? matrix(n, n) : Array(), D2 = matrices ? matrix(n, n) : Array();
    const velm::RuleSpan out{
        span_of(x), span_of(W),
        matrices ? velm::MatrixView::row_major(D1.mutable_data(), n, n) : velm::MatrixView{},
        matrices ? velm::MatrixView::row_major(D2.mutable_data(), n, n) : velm::MatrixView{}};
    run(velm::rule_scratch(n), [&](std::span<double> w) {
      return velm::rule(kind, n_int, {alpha, beta}, iv, out, w);
    });
    return matrices ? py::make_tuple(x, W, D1, D2) : py::make_tuple(x, W);
  };
  m.def(
      "rule",
      [rule_call](const py::object& kind, const py::object& n_interior, const py::object& alpha,
                  const py::object& beta, const py::object& interval) {
        return rule_call(kind, n_interior, alpha, beta, interval, true);
      },
      py::arg("kind"), py::arg("n_interior"), py::arg("alpha"), py::arg("beta"),
      py::arg("interval"));
  m.def(
      "rule_points",
      [rule_call](const py::object& kind, const py::object& n_interior, const py::object& alpha,
                  const py::object& beta, const py::object& interval) {
        return rule_call(kind, n_interior, alpha, beta, interval, false);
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
        run(velm::integration_scratch(xs.size()),
            [&](std::span<double> w) { return velm::integration(xs, iv, view, w); });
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
        run(velm::barycentric_scratch(xs.size()),
            [&](std::span<double> work) { return velm::barycentric(xs, out, work); });
        return w;
      },
      py::arg("nodes"));

  m.def(
      "symmetric",
      [](const py::object& n_interior, const py::object& geometry_obj, const py::object& alpha_in) {
        const int n_int = count_in(n_interior, "n_interior");
        const velm::Geometry geometry = geometry_in(geometry_obj, false);
        const double alpha = real_in(alpha_in, "alpha");
        const std::size_t n = total_in(n_int, velm::Ends::right);
        Array x = vector(n), L = matrix(n, n), g = vector(n), W = vector(n);
        const velm::SymmetricSpan out{span_of(x),
                                      velm::MatrixView::row_major(L.mutable_data(), n, n),
                                      span_of(g), span_of(W)};
        run(velm::symmetric_scratch(n),
            [&](std::span<double> w) { return velm::symmetric(n_int, geometry, alpha, out, w); });
        return py::make_tuple(x, L, g, W);
      },
      py::arg("n_interior"), py::arg("geometry"), py::arg("alpha"));

  m.def(
      "mesh",
      [](const py::object& breaks_in, const py::object& n_interior, const py::object& kind_in,
         const py::object& alpha_in, const py::object& beta_in, const py::object& geometry) {
        const velm::MeshTable table =
            table_in(breaks_in, n_interior, kind_in, alpha_in, beta_in, geometry);
        const velm::MeshLayout l = velm::mesh_layout(table);
        const bool body = table.geometry() != velm::Geometry::none;
        const std::size_t n = l.nodes, nl = body ? l.nonzeros : 0;
        Array x = vector(n), W = vector(n), d1 = vector(l.nonzeros), d2 = vector(l.nonzeros),
              j = vector(l.continuity_nonzeros), dl = vector(nl), g = vector(body ? n : 0);
        Index element = indices(n);
        const bool narrow = narrow_indices(n, n, l.nonzeros);
        CsrIndices i1(n, l.nonzeros, narrow), i2(n, l.nonzeros, narrow),
            ij(l.continuity_rows, l.continuity_nonzeros, narrow), il(body ? n : 0, nl, narrow);
        run(velm::mesh_scratch(table), [&](std::span<double> w) {
          // L's rows are empty without a body: then the mesh writes no L.
          const velm::CsrSpan L = body ? il.span(span_of(dl)) : velm::CsrSpan{};
          const velm::MeshSpan out{span_of(x),
                                   span_of(element),
                                   i1.span(span_of(d1)),
                                   i2.span(span_of(d2)),
                                   ij.span(span_of(j)),
                                   span_of(W),
                                   L,
                                   span_of(g)};
          const velm::Status s = velm::mesh(table, out, w);
          if (s.ok())
            for (CsrIndices* c : {&i1, &i2, &ij, &il}) c->finish();
          return s;
        });
        const std::span<const double> counts = table.counts();
        Index per_element = indices(counts.size());
        for (std::size_t k = 0; k < counts.size(); ++k)
          per_element.mutable_data()[k] = static_cast<std::int64_t>(counts[k]);
        return py::make_tuple(
            x, element, i1.tuple(d1), i2.tuple(d2), W, ij.tuple(j), l.continuity_rows,
            table.kind() == velm::MeshKind::lobatto ? "lobatto" : "radau", per_element,
            geometry_names[static_cast<int>(table.geometry())],
            body ? py::object(il.tuple(dl)) : py::none(), body ? py::object(g) : py::none());
      },
      py::arg("breaks"), py::arg("n_interior"), py::arg("kind"), py::arg("alpha"), py::arg("beta"),
      py::arg("geometry"));

  m.def(
      "mesh_interp",
      [](const py::object& x_in, const py::object& element_in, const py::object& breaks,
         const py::object& n_interior, const py::object& kind, const py::object& alpha,
         const py::object& beta, const py::object& geometry, const py::object& points,
         const py::object& order_obj) {
        const velm::MeshTable table = table_in(breaks, n_interior, kind, alpha, beta, geometry);
        const Input x = doubles_in(x_in, "x", true);
        const Input element = doubles_in(element_in, "element", true);
        raise_if_refused(velm::mesh_matches("M", span_of(x), span_of(element), 0, table));
        const Input t = doubles_in(points, "points", false);
        const int order = order_in(order_obj);
        std::size_t nonzeros = 0;
        raise_if_refused(velm::mesh_interp_layout(table, span_of(t), nonzeros));
        Array values = vector(nonzeros);
        const std::size_t rows = static_cast<std::size_t>(t.size());
        CsrIndices L(rows, nonzeros, narrow_indices(rows, table.nodes(), nonzeros));
        run(velm::mesh_interp_scratch(table, order), [&](std::span<double> w) {
          const velm::Status s =
              velm::mesh_interp(table, span_of(t), order, L.span(span_of(values)), w);
          if (s.ok()) L.finish();
          return s;
        });
        return L.tuple(values);
      },
      py::arg("x"), py::arg("element"), py::arg("breaks"), py::arg("n_interior"), py::arg("kind"),
      py::arg("alpha"), py::arg("beta"), py::arg("geometry"), py::arg("points"), py::arg("order"));
}
