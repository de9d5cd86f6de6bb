// The shared conversions of velm._velm: errors, arguments, arrays, what user
// functions return, and the calls from a solve into Python.
#include "convert.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <velm/check.hpp>

namespace velm_python {

namespace {

PyObject* error_base = nullptr;
PyObject* invalid_argument = nullptr;
PyObject* no_convergence = nullptr;

[[noreturn]] void raise(PyObject* type, const char* mnemonic, const std::string& text) {
  py::object error = py::reinterpret_borrow<py::object>(type)(text);
  error.attr("mnemonic") = mnemonic;
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

// An array of `want` dimensions where another number came: the shape
// refusal in numpy's terms, since rows x cols would not tell it.
[[noreturn]] void raise_dimensions(const char* name, const std::vector<py::ssize_t>& want,
                                   const std::vector<py::ssize_t>& got) {
  raise_invalid(
      velm::mnemonic(velm::Errc::bad_shape),
      std::string(name) + " must have shape " + shape_text(want) + ", got " + shape_text(got));
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors

void add_errors(py::module_& m) {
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
  m.add_object("Error", py::handle(error_base));
  m.add_object("InvalidArgument", py::handle(invalid_argument));
  m.add_object("NoConvergence", py::handle(no_convergence));
}

void raise_invalid(const char* mnemonic, const std::string& text) {
  raise(invalid_argument, mnemonic, text);
}

void raise_python(const velm::Status& s) {
  if (s.ok()) return;
  char text[velm::message_capacity];
  velm::message(s, 0, text, sizeof text);
  // Memory that could not be had is Python's MemoryError, as a failed
  // allocation anywhere else in the module is.
  if (s.code == velm::Errc::out_of_memory) {
    PyErr_SetString(PyExc_MemoryError, text);
    throw py::error_already_set();
  }
  raise(s.code == velm::Errc::no_convergence ? no_convergence : invalid_argument,
        velm::mnemonic(s.code), text);
}

// ---------------------------------------------------------------------------
// Arguments

std::string type_name(const py::handle& obj) {
  return py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>();
}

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
    raise_invalid("notVector", std::string(name) + " must be a vector, got an array of " +
                                   std::to_string(a.ndim()) + " dimensions");
  return Input::ensure(a);
}

double integer_in(const py::handle& obj, const char* name) {
  PyObject* index = PyNumber_Index(obj.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an integer, got " + type_name(obj));
  }
  const double v = PyLong_AsDouble(index);
  Py_DECREF(index);
  if (v == -1.0 && PyErr_Occurred()) {  // beyond the double range
    PyErr_Clear();
    return py::reinterpret_borrow<py::int_>(obj) > py::int_(0) ? HUGE_VAL : -HUGE_VAL;
  }
  return v;
}

int int_in(const py::handle& obj, const char* name) {
  const double v = integer_in(obj, name);
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

int verbose_in(const py::object& obj) { return int_in(obj, "verbose"); }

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
    throw py::type_error(std::string(name) + " must be a real number, got " + type_name(obj));
  }
  return v;
}

int count_in(const py::handle& obj, const char* name) {
  int n = 0;
  raise_python(velm::check::whole_count(name, integer_in(obj, name), 0, n));
  return n;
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

velm::Interval interval_in(const py::handle& obj) {
  const Input v = doubles_in(obj, "interval", true);
  velm::Interval iv;
  raise_python(velm::check::interval("interval", span_of(v), iv));
  return iv;
}

py::object callable_in(const py::object& f, const char* name, bool optional) {
  if ((optional && f.is_none()) || PyCallable_Check(f.ptr())) return f;
  throw py::type_error(std::string(name) + " must be callable" + (optional ? " or None" : "") +
                       ", got " + type_name(f));
}

// ---------------------------------------------------------------------------
// Arrays

std::span<const double> span_of(const Input& a) {
  return {a.data(), static_cast<std::size_t>(a.size())};
}

std::span<double> span_of(Array& a) {
  return {a.mutable_data(), static_cast<std::size_t>(a.size())};
}

std::span<std::int64_t> span_of(Index& a) {
  return {a.mutable_data(), static_cast<std::size_t>(a.size())};
}

Array vector(std::size_t n) { return Array(static_cast<py::ssize_t>(n)); }

Array matrix(std::size_t rows, std::size_t cols) {
  return Array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
}

Index indices(std::size_t n) { return Index(static_cast<py::ssize_t>(n)); }

Array copy_of(std::span<const double> v, std::initializer_list<std::size_t> shape) {
  std::vector<py::ssize_t> dims;
  for (std::size_t d : shape) dims.push_back(static_cast<py::ssize_t>(d));
  Array a(dims);
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

Array array_of(const std::vector<double>& v, std::initializer_list<std::size_t> shape) {
  return copy_of(std::span<const double>(v), shape);
}

const char* const geometry_names[4] = {"none", "slab", "cylinder", "sphere"};

std::string shape_text(const std::vector<py::ssize_t>& dims) {
  std::string t = "(";
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (k > 0) t += ", ";
    t += std::to_string(dims[k]);
  }
  return t + (dims.size() == 1 ? ",)" : ")");
}

std::vector<py::ssize_t> dims_of(const py::array& a) { return {a.shape(), a.shape() + a.ndim()}; }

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

// ---------------------------------------------------------------------------
// What user functions return

Input returned(const py::handle& r, const std::string& name) {
  py::array a = py::array::ensure(r);
  if (!a) {
    PyErr_Clear();
    throw py::type_error(name + " must return an array of real numbers, got " + type_name(r));
  }
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(name + " must return real numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  return Input::ensure(a);
}

void result_to(const py::handle& r, const char* name, std::initializer_list<std::size_t> want,
               std::span<double> out) {
  const Input v = returned(r, name);
  check_shape(name, v, want);
  if (static_cast<std::size_t>(v.size()) != out.size())  // the core's storage: a fault of velm
    throw std::logic_error(std::string(name) + ": the solver's storage does not fit the shape");
  std::copy(v.data(), v.data() + v.size(), out.begin());
}

py::sequence arrays_of(const py::object& r, const char* name, std::size_t count,
                       const char* names) {
  if (!py::isinstance<py::sequence>(r) || PyUnicode_Check(r.ptr()) || py::len(r) != count)
    raise_invalid(velm::mnemonic(velm::Errc::bad_shape),
                  std::string(name) + " must return " + std::to_string(count) + " arrays " + names +
                      ", got " +
                      (py::isinstance<py::sequence>(r) ? std::to_string(py::len(r)) + " values"
                                                       : type_name(r)));
  return py::reinterpret_borrow<py::sequence>(r);
}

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

// ---------------------------------------------------------------------------
// Calls from a solve into Python

void PythonCalls::print(const char* line) {
  py::gil_scoped_acquire gil;
  if (stopped_ != velm::Callback::ok) return;
  try {
    py::module_::import("sys").attr("stdout").attr("write")(std::string(line) + "\n");
  } catch (py::error_already_set& e) {
    e.restore();
    keep();
  }
}

void PythonCalls::raise_kept() {
  if (stopped_ == velm::Callback::ok) return;
  PyErr_Restore(type_.release().ptr(), value_.release().ptr(), trace_.release().ptr());
  throw py::error_already_set();
}

velm::Callback PythonCalls::keep() {
  stopped_ = PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) ? velm::Callback::interrupted
                                                             : velm::Callback::failed;
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  type_ = py::reinterpret_steal<py::object>(type);
  value_ = py::reinterpret_steal<py::object>(value);
  trace_ = py::reinterpret_steal<py::object>(trace);
  return stopped_;
}

}  // namespace velm_python
