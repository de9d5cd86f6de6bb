// The Python module velm._velm: the core entries over numpy arrays. Results
// are written straight into the arrays returned; each call allocates its
// own scratch, and the GIL is released while the core runs, so calls from
// several threads proceed at once. A refusal becomes velm.InvalidArgument
// (a ValueError) or velm.NoConvergence (a RuntimeError), both a velm.Error
// with the identifier's mnemonic, and positions counted from 0.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/check.hpp>
#include <velm/continuation.hpp>
#include <velm/core.hpp>
#include <velm/mesh.hpp>
#include <velm/pdepe.hpp>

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

void raise_python(const velm::Status& s) {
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
  raise_python(s);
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
  raise_python(velm::check::node_counts(n, z, o, velm::no_limit, c));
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
  raise_python(check(name, text, out));
  return out;
}

// A count of free nodes: an integer, as the other hosts read it.
int count_in(const py::handle& obj, const char* name) {
  int n = 0;
  raise_python(velm::check::whole_count(name, integer_in(obj, name), 0, n));
  return n;
}

// The node total of n_interior free nodes and the ends.
std::size_t total_in(int n_interior, velm::Ends ends) {
  int n_total = 0;
  raise_python(velm::check::node_total(n_interior, ends, n_total));
  return static_cast<std::size_t>(n_total);
}

int order_in(const py::handle& obj) {
  int order = 0;
  raise_python(velm::check::order("order", integer_in(obj, "order"), order));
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
  raise_python(velm::check::interval("interval", span_of(v), iv));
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
  raise_python(
      velm::MeshTable::make(span_of(breaks), counts, kind, {alpha, beta}, geometry, table));
  return table;
}

const char* const geometry_names[] = {"none", "slab", "cylinder", "sphere"};

// ---------------------------------------------------------------------------
// Boundary-value problems

// A shape as numpy prints it: (2, 5), (5,) or ().
std::string shape_text(const std::vector<py::ssize_t>& dims) {
  std::string t = "(";
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (k > 0) t += ", ";
    t += std::to_string(dims[k]);
  }
  return t + (dims.size() == 1 ? ",)" : ")");
}

std::vector<py::ssize_t> dims_of(const py::array& a) { return {a.shape(), a.shape() + a.ndim()}; }

// An array of `want` dimensions where another number came: the shape
// refusal in numpy's terms, since rows x cols would not tell it.
[[noreturn]] void raise_dimensions(const char* name, const std::vector<py::ssize_t>& want,
                                   const std::vector<py::ssize_t>& got) {
  raise(invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
        std::string(name) + " must have shape " + shape_text(want) + ", got " + shape_text(got));
}

// The shape of an array against the one wanted: its sizes checked as the
// core checks them (one or two dimensions), others in numpy's terms.
void check_shape(const char* name, const py::array& a, std::initializer_list<std::size_t> want) {
  const std::vector<py::ssize_t> got = dims_of(a);
  std::vector<py::ssize_t> wanted;
  for (std::size_t w : want) wanted.push_back(static_cast<py::ssize_t>(w));
  if (got.size() != wanted.size()) raise_dimensions(name, wanted, got);
  if (got.size() == 1) {
    raise_python(velm::bvp_output_length(name, static_cast<std::size_t>(got[0]),
                                         static_cast<std::size_t>(wanted[0])));
  } else if (got.size() == 2) {
    raise_python(velm::bvp_output_shape(
        name, static_cast<std::size_t>(got[0]), static_cast<std::size_t>(got[1]),
        static_cast<std::size_t>(wanted[0]), static_cast<std::size_t>(wanted[1])));
  } else if (got != wanted) {
    raise_dimensions(name, wanted, got);
  }
}

// What a callback returned, as numpy.asarray(r, float64) reads it: real
// numbers of exactly the shape wanted, written to out.
void result_to(const py::handle& r, const char* name, std::initializer_list<std::size_t> want,
               std::span<double> out) {
  py::array a = py::array::ensure(r);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must return an array of real numbers, got " +
                         py::str(py::type::handle_of(r).attr("__name__")).cast<std::string>());
  }
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(std::string(name) + " must return real numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  check_shape(name, a, want);
  const Input v = Input::ensure(a);
  if (static_cast<std::size_t>(v.size()) != out.size())  // the core's storage: a fault of velm
    throw std::logic_error(std::string(name) + ": the solver's storage does not fit the shape");
  std::copy(v.data(), v.data() + v.size(), out.begin());
}

// The arrays a Jacobian returned: exactly `count` of them, as Python unpacks
// a tuple (a numpy array of that many rows unpacks too).
py::sequence arrays_of(const py::object& r, const char* name, std::size_t count,
                       const char* names) {
  if (!py::isinstance<py::sequence>(r) || PyUnicode_Check(r.ptr()) || py::len(r) != count)
    raise(invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
          std::string(name) + " must return " + std::to_string(count) + " arrays " + names +
              ", got " +
              (py::isinstance<py::sequence>(r)
                   ? std::to_string(py::len(r)) + " values"
                   : py::str(py::type::handle_of(r).attr("__name__")).cast<std::string>()));
  return py::reinterpret_borrow<py::sequence>(r);
}

// A new array holding a copy of v. Written here rather than by numpy's copy,
// which lets the GIL go: a callback then gives up the GIL only where the
// user's own code does.
Array copy_of(std::span<const double> v, std::initializer_list<std::size_t> shape) {
  std::vector<py::ssize_t> dims;
  for (std::size_t d : shape) dims.push_back(static_cast<py::ssize_t>(d));
  Array a(dims);
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The path of every call from a solve into Python: the GIL taken for each
// call only. The first error raised (or a shape refused, or an interrupt
// seen before a call) is kept, every later call refused at once, and the
// error raised when the solve returns.
class PythonCalls {
 public:
  // A verbose line, to sys.stdout as print would write it.
  void print(const char* line) {
    py::gil_scoped_acquire gil;
    if (stopped_ != velm::Callback::ok) return;
    try {
      py::module_::import("sys").attr("stdout").attr("write")(std::string(line) + "\n");
    } catch (py::error_already_set& e) {
      e.restore();
      keep();
    }
  }

  // With the GIL, after the solve: the error kept, if any, raised.
  void raise_kept() {
    if (stopped_ == velm::Callback::ok) return;
    PyErr_Restore(type_.release().ptr(), value_.release().ptr(), trace_.release().ptr());
    throw py::error_already_set();
  }

  // Where the verbose lines go: sys.stdout.
  std::function<void(const char*)> printer() {
    return [this](const char* line) { print(line); };
  }

 protected:
  // Runs body with the GIL; what it raises is kept and stops the solve.
  template <class Body>
  velm::Callback call(Body&& body) {
    py::gil_scoped_acquire gil;
    if (stopped_ != velm::Callback::ok) return stopped_;
    if (PyErr_CheckSignals() != 0) return keep();
    try {
      body();
      return velm::Callback::ok;
    } catch (py::error_already_set& e) {
      e.restore();
    } catch (py::builtin_exception& e) {
      e.set_error();
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
    } catch (const std::exception& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return keep();
  }

 private:
  // Keeps the error set in Python; an interrupt stops the solve as one.
  velm::Callback keep() {
    stopped_ = PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) ? velm::Callback::interrupted
                                                               : velm::Callback::failed;
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    type_ = py::reinterpret_steal<py::object>(type);
    value_ = py::reinterpret_steal<py::object>(value);
    trace_ = py::reinterpret_steal<py::object>(trace);
    return stopped_;
  }

  velm::Callback stopped_ = velm::Callback::ok;
  py::object type_, value_, trace_;
};

// Runs a solve without the GIL; then raises what a function raised, else
// the core's refusal (its argument renamed to the host's name of it), else
// an interrupt that came without an error kept.
template <class Entry, class Rename>
void run_solve(PythonCalls& calls, Entry entry, Rename rename) {
  velm::Status s;
  velm::Outcome outcome = velm::Outcome::converged;
  {
    py::gil_scoped_release release;
    s = entry(outcome);
  }
  calls.raise_kept();
  if (!s.ok()) s.argument = rename(s.argument);
  raise_python(s);
  if (outcome == velm::Outcome::interrupted) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
}

// The Python functions of a boundary-value problem. The core gets copies
// of the arguments, so a function that keeps them or writes to them harms
// nothing.
class PythonFunctions : public PythonCalls {
 public:
  // residuals: what bc returns, n + m for a solve, one fewer for a branch.
  PythonFunctions(py::object fun, py::object bc, py::object fun_jac, py::object bc_jac,
                  std::size_t n, std::size_t m, std::size_t residuals)
      : fun_(std::move(fun)),
        bc_(std::move(bc)),
        fun_jac_(std::move(fun_jac)),
        bc_jac_(std::move(bc_jac)),
        n_(n),
        m_(m),
        residuals_(residuals) {}

  bool has_fun_jac() const { return !fun_jac_.is_none(); }
  bool has_bc_jac() const { return !bc_jac_.is_none(); }

  velm::Callback fun(std::span<const double> x, std::span<const double> y,
                     std::span<const double> p, std::span<double> f) {
    return call([&] {
      const std::size_t N = x.size();
      py::object r = invoke(fun_, copy_of(x, {N}), copy_of(y, {n_, N}), p);
      result_to(r, "fun", {n_, N}, f);
    });
  }

  velm::Callback bc(std::span<const double> ya, std::span<const double> yb,
                    std::span<const double> p, std::span<double> r) {
    return call([&] {
      py::object v = invoke(bc_, copy_of(ya, {n_}), copy_of(yb, {n_}), p);
      result_to(v, "bc", {residuals_}, r);
    });
  }

  velm::Callback fun_jac(std::span<const double> x, std::span<const double> y,
                         std::span<const double> p, std::span<double> dfdy,
                         std::span<double> dfdp) {
    return call([&] {
      const std::size_t N = x.size();
      py::object r = invoke(fun_jac_, copy_of(x, {N}), copy_of(y, {n_, N}), p);
      if (m_ == 0) {
        result_to(r, "df_dy (fun_jac)", {n_, n_, N}, dfdy);
        return;
      }
      const py::sequence arrays = arrays_of(r, "fun_jac", 2, "(df_dy, df_dp)");
      result_to(arrays[0], "df_dy (fun_jac)", {n_, n_, N}, dfdy);
      result_to(arrays[1], "df_dp (fun_jac)", {n_, m_, N}, dfdp);
    });
  }

  velm::Callback bc_jac(std::span<const double> ya, std::span<const double> yb,
                        std::span<const double> p, std::span<double> dya, std::span<double> dyb,
                        std::span<double> dp) {
    return call([&] {
      py::object r = invoke(bc_jac_, copy_of(ya, {n_}), copy_of(yb, {n_}), p);
      const std::size_t k = residuals_;
      const py::sequence arrays = m_ == 0 ? arrays_of(r, "bc_jac", 2, "(dbc_dya, dbc_dyb)")
                                          : arrays_of(r, "bc_jac", 3, "(dbc_dya, dbc_dyb, dbc_dp)");
      result_to(arrays[0], "dbc_dya (bc_jac)", {k, n_}, dya);
      result_to(arrays[1], "dbc_dyb (bc_jac)", {k, n_}, dyb);
      if (m_ > 0) result_to(arrays[2], "dbc_dp (bc_jac)", {k, m_}, dp);
    });
  }

 private:
  // f(a, b) without parameters, f(a, b, p) with them, as scipy calls them.
  py::object invoke(const py::object& f, const Array& a, const Array& b,
                    std::span<const double> p) const {
    if (m_ == 0) return f(a, b);
    return f(a, b, copy_of(p, {m_}));
  }

  py::object fun_, bc_, fun_jac_, bc_jac_;
  std::size_t n_, m_, residuals_;
};

// A callable, or None where `optional`; else a TypeError.
py::object callable_in(const py::object& f, const char* name, bool optional) {
  if ((optional && f.is_none()) || PyCallable_Check(f.ptr())) return f;
  throw py::type_error(std::string(name) + " must be callable" + (optional ? " or None" : "") +
                       ", got " +
                       py::str(py::type::handle_of(f).attr("__name__")).cast<std::string>());
}

// A problem as velm.solve_bvp and velm.continuation take it: the arrays,
// kept alive while the core reads them, and the functions that call back
// into Python. bc_less: the residuals bc returns short of n + m (a branch's
// conditions leave p[k] free).
class PythonProblem {
 public:
  PythonProblem(const py::object& fun, const py::object& bc, const py::object& x_in,
                const py::object& y_in, const py::object& p_in, const py::object& S_in,
                const py::object& fun_jac, const py::object& bc_jac, std::size_t bc_less) {
    callable_in(fun, "fun", false);
    callable_in(bc, "bc", false);
    callable_in(fun_jac, "fun_jac", true);
    callable_in(bc_jac, "bc_jac", true);
    x_ = doubles_in(x_in, "x", true);
    y_ = doubles_in(y_in, "y", false);
    // The components come from y's rows; the core checks its columns.
    if (y_.ndim() != 2)
      raise(invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
            "y must have shape (n, " + std::to_string(x_.size()) + ") (a row per component), got " +
                shape_text(dims_of(y_)));
    const std::size_t n = static_cast<std::size_t>(y_.shape(0));
    p_ = p_in.is_none() ? Input(0) : doubles_in(p_in, "p", true);
    const std::size_t m = static_cast<std::size_t>(p_.size());
    S_ = Input(0);
    if (!S_in.is_none()) {
      S_ = doubles_in(S_in, "S", false);
      check_shape("S", S_, {n, n});
    }
    const std::size_t residuals = n + m > bc_less ? n + m - bc_less : 0;
    functions_ = std::make_unique<PythonFunctions>(fun, bc, fun_jac, bc_jac, n, m, residuals);
    PythonFunctions* f = functions_.get();
    problem_.n = n;
    problem_.fun = [f](auto xs, auto ys, auto ps, auto out) { return f->fun(xs, ys, ps, out); };
    problem_.bc = [f](auto ya, auto yb, auto ps, auto out) { return f->bc(ya, yb, ps, out); };
    if (f->has_fun_jac())
      problem_.fun_jac = [f](auto xs, auto ys, auto ps, auto dy, auto dp) {
        return f->fun_jac(xs, ys, ps, dy, dp);
      };
    if (f->has_bc_jac())
      problem_.bc_jac = [f](auto ya, auto yb, auto ps, auto dya, auto dyb, auto dp) {
        return f->bc_jac(ya, yb, ps, dya, dyb, dp);
      };
    problem_.x = span_of(x_);
    problem_.y = span_of(y_);
    problem_.p = span_of(p_);
    problem_.S = span_of(S_);
  }
  PythonProblem(const PythonProblem&) = delete;
  PythonProblem& operator=(const PythonProblem&) = delete;

  const velm::BvpProblem& problem() const { return problem_; }

  // Where the verbose lines go: sys.stdout.
  std::function<void(const char*)> printer() { return functions_->printer(); }

  // Runs a solve or a branch as run_solve does, with one tolerance for
  // both named tol.
  template <class Entry>
  void run(bool one_tol, Entry entry) {
    run_solve(*functions_, entry, [one_tol](const char* name) {
      const std::string_view a(name);
      return one_tol && (a == "rtol" || a == "atol") ? "tol" : name;
    });
  }

 private:
  Input x_, y_, p_, S_;
  std::unique_ptr<PythonFunctions> functions_;
  velm::BvpProblem problem_;
};

// The tolerances and limits of every solve, read as solve_bvp reads them.
velm::BvpOptions options_in(const py::object& rtol_in, const py::object& atol_in,
                            const py::object& bc_tol_in, const py::object& max_nodes_in,
                            bool one_tol) {
  velm::BvpOptions options;
  options.rtol = real_in(rtol_in, one_tol ? "tol" : "rtol");
  const Input atol = doubles_in(atol_in, one_tol ? "tol" : "atol", true);
  options.atol.assign(atol.data(), atol.data() + atol.size());
  if (!bc_tol_in.is_none()) options.bc_tol = real_in(bc_tol_in, "bc_tol");
  int max_nodes = 0;
  raise_python(
      velm::check::whole_count("max_nodes", real_in(max_nodes_in, "max_nodes"), 0, max_nodes));
  options.max_nodes = static_cast<std::size_t>(max_nodes);
  return options;
}

// An integer option as an int, clamped so that the core's check sees a
// value out of range as one.
int int_in(const py::handle& obj, const char* name) {
  const double v = integer_in(obj, name);
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// verbose as an int, clamped so that the core's check sees what came.
int verbose_in(const py::object& obj) { return int_in(obj, "verbose"); }

// The status codes of scipy's solve_bvp (0 to 3), and velm's beyond them.
int status_of(velm::Outcome o) {
  switch (o) {
    case velm::Outcome::converged:
      return 0;
    case velm::Outcome::node_limit:
      return 1;
    case velm::Outcome::singular:
      return 2;
    case velm::Outcome::bc_missed:
      return 3;
    case velm::Outcome::no_convergence:
      return 4;
    case velm::Outcome::tolerance_missed:
      return 5;
    case velm::Outcome::callback_failed:
    case velm::Outcome::interrupted:
      return 6;
  }
  return 6;
}

Array array_of(const std::vector<double>& v, std::initializer_list<std::size_t> shape) {
  return copy_of(std::span<const double>(v), shape);
}

// A solve's results, by the names of velm.solve_bvp's result.
py::dict solution_dict(const velm::BvpSolution& sol) {
  const std::size_t n = sol.n, N = sol.x.size(), elements = sol.mesh.elements().size();
  const std::span<const double> counts = sol.mesh.counts();
  Index degrees = indices(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k)
    degrees.mutable_data()[k] = static_cast<std::int64_t>(counts[k]) + 1;
  py::dict d;
  d["x"] = array_of(sol.x, {N});
  d["y"] = array_of(sol.y, {n, N});
  d["yp"] = array_of(sol.yp, {n, N});
  // Sized by the values themselves: the host reads no more than the core wrote.
  d["p"] = array_of(sol.p, {sol.p.size()});
  d["error"] = array_of(sol.error, {sol.error.size()});
  d["element_error"] = array_of(sol.element_error, {sol.element_error.size()});
  d["rms_residuals"] = array_of(sol.rms_residuals, {sol.rms_residuals.size()});
  const std::span<const double> breaks = sol.mesh.breaks();
  d["breaks"] = copy_of(breaks, {elements + 1});
  d["degrees"] = degrees;
  const velm::Report& r = sol.report;
  d["status"] = status_of(r.outcome);
  d["outcome"] = outcome_name(r.outcome);
  d["success"] = sol.success();
  d["message"] = velm::bvp_message(sol, 0);
  d["niter"] = r.iterations;
  d["meshes"] = r.meshes;
  d["nodes"] = r.nodes;
  d["residual"] = r.residual;
  d["max_error"] = r.error;
  d["bc_residual"] = sol.bc_residual;
  d["component"] = sol.component;
  return d;
}

// A branch's results, by the names velm.continuation reads: each point and
// each fold as a solve's result.
py::dict branch_dict(const velm::Branch& b) {
  py::list points, folds;
  for (const velm::BvpSolution& s : b.points) points.append(solution_dict(s));
  for (const velm::BvpSolution& s : b.folds) folds.append(solution_dict(s));
  Index fold_after = indices(b.fold_after.size());
  for (std::size_t k = 0; k < b.fold_after.size(); ++k)
    fold_after.mutable_data()[k] = static_cast<std::int64_t>(b.fold_after[k]);
  py::dict d;
  d["points"] = points;
  d["lam"] = array_of(b.lam, {b.lam.size()});
  d["error"] = array_of(b.error, {b.error.size()});
  d["folds"] = folds;
  d["fold_lam"] = array_of(b.fold_lam, {b.fold_lam.size()});
  d["fold_after"] = fold_after;
  py::array_t<bool> located(static_cast<py::ssize_t>(b.fold_located.size()));
  for (std::size_t k = 0; k < b.fold_located.size(); ++k)
    located.mutable_data()[k] = b.fold_located[k];
  d["fold_located"] = located;
  d["status"] = status_of(b.outcome);
  d["outcome"] = outcome_name(b.outcome);
  d["success"] = b.success();
  d["message"] = b.message;
  return d;
}

// ---------------------------------------------------------------------------
// Time-dependent problems

// The name a Python user knows a core argument or function by.
const char* pde_name(const char* name) {
  const std::string_view a(name);
  if (a == "pde") return "pdefun";
  if (a == "ic") return "icfun";
  if (a == "bc") return "bcfun";
  if (a == "initial_step") return "first_step";
  return name;
}

// What a function returned, as numpy.asarray(r, float64) reads it: real
// numbers, else a TypeError.
Input returned(const py::handle& r, const std::string& name) {
  py::array a = py::array::ensure(r);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(name + " must return an array of real numbers, got " +
                         py::str(py::type::handle_of(r).attr("__name__")).cast<std::string>());
  }
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(name + " must return real numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  return Input::ensure(a);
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
    raise(
        invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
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
    raise(invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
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

  // A rule's nodes and weights, with its matrices (rule) or without them
  // (rule_points).
  for (const bool matrices : {true, false})
    m.def(
        matrices ? "rule" : "rule_points",
        [matrices](const py::object& kind_in, const py::object& n_interior,
                   const py::object& alpha_in, const py::object& beta_in,
                   const py::object& interval) {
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
        raise_python(velm::mesh_matches("M", span_of(x), span_of(element), 0, table));
        const Input t = doubles_in(points, "points", false);
        const int order = order_in(order_obj);
        std::size_t nonzeros = 0;
        raise_python(velm::mesh_interp_layout(table, span_of(t), nonzeros));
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

  m.def(
      "_solve_bvp",
      [](const py::object& fun, const py::object& bc, const py::object& x_in,
         const py::object& y_in, const py::object& p_in, const py::object& S_in,
         const py::object& fun_jac, const py::object& bc_jac, const py::object& rtol_in,
         const py::object& atol_in, const py::object& bc_tol_in, const py::object& max_nodes_in,
         const py::object& verbose_in_, bool one_tol) {
        PythonProblem problem(fun, bc, x_in, y_in, p_in, S_in, fun_jac, bc_jac, 0);
        velm::BvpOptions options = options_in(rtol_in, atol_in, bc_tol_in, max_nodes_in, one_tol);
        options.verbose = verbose_in(verbose_in_);
        options.print = problem.printer();
        velm::BvpSolution sol;
        problem.run(one_tol, [&](velm::Outcome& outcome) {
          const velm::Status s = velm::solve_bvp(problem.problem(), options, sol);
          outcome = sol.report.outcome;
          return s;
        });
        return solution_dict(sol);
      },
      py::arg("fun"), py::arg("bc"), py::arg("x"), py::arg("y"), py::arg("p"), py::arg("S"),
      py::arg("fun_jac"), py::arg("bc_jac"), py::arg("rtol"), py::arg("atol"), py::arg("bc_tol"),
      py::arg("max_nodes"), py::arg("verbose"), py::arg("one_tol") = false);

  m.def(
      "_continuation",
      [](const py::object& fun, const py::object& bc, const py::object& x_in,
         const py::object& y_in, const py::object& p_in, const py::object& k_in,
         const py::object& lo_in, const py::object& hi_in, const py::object& S_in,
         const py::object& fun_jac, const py::object& bc_jac, const py::object& tol_in,
         const py::object& max_points_in, const py::object& step_in, const py::object& max_nodes_in,
         const py::object& verbose_in_) {
        PythonProblem problem(fun, bc, x_in, y_in, p_in, S_in, fun_jac, bc_jac, 1);
        velm::ContinuationOptions options;
        options.bvp = options_in(tol_in, tol_in, py::none(), max_nodes_in, true);
        options.bvp.print = problem.printer();
        int k = 0, max_points = 0;
        raise_python(velm::check::whole_count("k", integer_in(k_in, "k"), 0, k));
        options.k = static_cast<std::size_t>(k);
        options.lo = real_in(lo_in, "lo");
        options.hi = real_in(hi_in, "hi");
        raise_python(velm::check::whole_count("max_points", integer_in(max_points_in, "max_points"),
                                              0, max_points));
        options.max_points = static_cast<std::size_t>(max_points);
        if (!step_in.is_none()) options.step = real_in(step_in, "step");
        options.verbose = verbose_in(verbose_in_);
        velm::Branch branch;
        problem.run(true, [&](velm::Outcome& outcome) {
          const velm::Status s = velm::continuation(problem.problem(), options, branch);
          outcome = branch.outcome;
          return s;
        });
        return branch_dict(branch);
      },
      py::arg("fun"), py::arg("bc"), py::arg("x"), py::arg("y"), py::arg("p"), py::arg("k"),
      py::arg("lo"), py::arg("hi"), py::arg("S"), py::arg("fun_jac"), py::arg("bc_jac"),
      py::arg("tol"), py::arg("max_points"), py::arg("step"), py::arg("max_nodes"),
      py::arg("verbose"));

  m.def(
      "_bvp_eval",
      [](const py::object& breaks_in, const py::object& degrees_in, const py::object& y_in,
         const py::object& points, const py::object& order_obj) {
        const Input breaks = doubles_in(breaks_in, "breaks", true);
        const Input degrees = doubles_in(degrees_in, "degrees", true);
        std::vector<double> counts(degrees.data(), degrees.data() + degrees.size());
        for (double& c : counts) c -= 1;
        velm::MeshTable table;
        raise_python(velm::MeshTable::make(span_of(breaks), counts, velm::MeshKind::lobatto, {},
                                           velm::Geometry::none, table));
        const Input y = doubles_in(y_in, "y", false);
        if (y.ndim() != 2)
          raise(invalid_argument, velm::mnemonic(velm::Errc::bad_shape),
                "y must have shape (n, " + std::to_string(table.nodes()) + "), got " +
                    shape_text(dims_of(y)));
        const std::size_t n = static_cast<std::size_t>(y.shape(0));
        const Input t = doubles_in(points, "points", false);
        const int order = order_in(order_obj);
        Array out = matrix(n, static_cast<std::size_t>(t.size()));
        run(0, [&](std::span<double>) {
          return velm::bvp_eval(table, n, span_of(y), span_of(t), order, span_of(out));
        });
        return out;
      },
      py::arg("breaks"), py::arg("degrees"), py::arg("y"), py::arg("points"), py::arg("order"));

  py::class_<PdeHandle>(m, "_PdeSolution", "A solution of velm.pdepe, read through the core.")
      .def(
          "eval",
          [](const PdeHandle& h, const py::object& i_in, const py::object& points) {
            const velm::PdeSolution& sol = *h.sol;
            const double nt = static_cast<double>(sol.t.size());
            double i = integer_in(i_in, "i");
            if (i < 0) i += nt;
            if (!(i >= 0 && i < nt))
              throw py::index_error("i = " + py::str(i_in).cast<std::string>() +
                                    " is out of range for " + std::to_string(sol.t.size()) +
                                    " output times");
            const Input x = doubles_in(points, "xout", false);
            const std::size_t P = static_cast<std::size_t>(x.size());
            Array u = matrix(sol.n, P), ux = matrix(sol.n, P);
            velm::Status s;
            {
              py::gil_scoped_release release;
              s = velm::pde_eval(sol, static_cast<std::size_t>(i), span_of(x), span_of(u),
                                 span_of(ux));
            }
            if (!s.ok() && std::string_view(s.argument) == "points") s.argument = "xout";
            raise_python(s);
            return py::make_tuple(u, ux);
          },
          py::arg("i"), py::arg("xout"))
      // What eval reads, for pickle: each mesh as its breaks, free-node
      // counts and geometry (the table is rebuilt, and checked, from them),
      // and the nodal values at each output time.
      .def(py::pickle(
          [](const PdeHandle& h) {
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
          },
          [](const py::tuple& state) {
            // Entries of the wrong type are a TypeError, as numpy's own.
            try {
              auto bad = [] { return py::value_error("not the state of a velm.pdepe solution"); };
              if (state.size() != 7) throw bad();
              auto sol = std::make_shared<velm::PdeSolution>();
              sol->m = state[0].cast<int>();
              sol->n = state[1].cast<std::size_t>();
              const Input xmesh = state[2].cast<Input>(), t = state[3].cast<Input>();
              sol->xmesh.assign(xmesh.data(), xmesh.data() + xmesh.size());
              sol->t.assign(t.data(), t.data() + t.size());
              const py::list meshes = state[4].cast<py::list>(),
                             mesh_of = state[5].cast<py::list>(),
                             values = state[6].cast<py::list>();
              if (sol->m < 0 || sol->m > 2 || sol->n == 0 || mesh_of.size() != sol->t.size() ||
                  values.size() != sol->t.size())
                throw bad();
              for (const py::handle& item : meshes) {
                const py::tuple mesh = item.cast<py::tuple>();
                if (mesh.size() != 3) throw bad();
                const Input breaks = mesh[0].cast<Input>(), counts = mesh[1].cast<Input>();
                const int g = mesh[2].cast<int>();
                if (g < 0 || g > static_cast<int>(velm::Geometry::sphere)) throw bad();
                velm::MeshTable table;
                raise_python(velm::MeshTable::make(span_of(breaks), span_of(counts),
                                                   velm::MeshKind::lobatto, {},
                                                   static_cast<velm::Geometry>(g), table));
                sol->meshes.push_back(std::move(table));
              }
              for (std::size_t i = 0; i < sol->t.size(); ++i) {
                const std::size_t k = mesh_of[i].cast<std::size_t>();
                if (k >= sol->meshes.size()) throw bad();
                const Input v = values[i].cast<Input>();
                if (static_cast<std::size_t>(v.size()) != sol->n * sol->meshes[k].nodes())
                  throw bad();
                sol->mesh_of.push_back(k);
                sol->values.emplace_back(v.data(), v.data() + v.size());
              }
              return PdeHandle{sol};
            } catch (const py::cast_error&) {
              throw py::type_error("not the state of a velm.pdepe solution");
            }
          }));

  m.def(
      "_pdepe",
      [](const py::object& m_in, const py::object& pdefun, const py::object& icfun,
         const py::object& bcfun, const py::object& xmesh_in, const py::object& tspan_in,
         const py::object& vectorized_in, const py::dict& options_in_) {
        callable_in(pdefun, "pdefun", false);
        callable_in(icfun, "icfun", false);
        callable_in(bcfun, "bcfun", false);
        const int geometry = int_in(m_in, "m");
        const Input xmesh = doubles_in(xmesh_in, "xmesh", true);
        const Input tspan = doubles_in(tspan_in, "tspan", true);
        int vectorized = 0;
        raise_python(
            velm::check::flag("vectorized", integer_in(vectorized_in, "vectorized"), vectorized));
        velm::PdeOptions options = pde_options_in(options_in_);
        const std::size_t n = components_of(icfun, xmesh, vectorized != 0);
        PythonPde f(pdefun, icfun, bcfun, n, vectorized != 0);
        velm::PdeProblem problem;
        problem.m = geometry;
        problem.n = n;
        problem.pde = [&f](auto x, double t, auto u, auto ux, auto c, auto fl, auto s) {
          return f.pde(x, t, u, ux, c, fl, s);
        };
        problem.ic = [&f](auto x, auto u0) { return f.ic(x, u0); };
        problem.bc = [&f](double xl, auto ul, double xr, auto ur, double t, auto pl, auto ql,
                          auto pr, auto qr) { return f.bc(xl, ul, xr, ur, t, pl, ql, pr, qr); };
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
      },
      py::arg("m"), py::arg("pdefun"), py::arg("icfun"), py::arg("bcfun"), py::arg("xmesh"),
      py::arg("tspan"), py::arg("vectorized"), py::arg("options"));
}
