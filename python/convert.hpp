// What every part of the Python module velm._velm shares: arguments read
// from Python objects as the other hosts read them, results as numpy
// arrays, the path of a user function's call from a solve into Python, and
// a refusal raised as velm.InvalidArgument (a ValueError) or
// velm.NoConvergence (a RuntimeError), both a velm.Error with the
// identifier's mnemonic, and positions counted from 0.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/core.hpp>

namespace velm_python {

namespace py = pybind11;

using Array = py::array_t<double>;
using Input = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Index = py::array_t<std::int64_t>;

// ---------------------------------------------------------------------------
// Errors

// Makes velm.Error, velm.InvalidArgument and velm.NoConvergence and adds
// them to the module.
void add_errors(py::module_& m);

// velm.InvalidArgument with this mnemonic and text.
[[noreturn]] void raise_invalid(const char* mnemonic, const std::string& text);

// A refusal of the core, if s is one, as velm's exception.
void raise_python(const velm::Status& s);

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

// ---------------------------------------------------------------------------
// Arguments

// The name of obj's type, for a TypeError's text.
std::string type_name(const py::handle& obj);

// A real array of numbers as float64 values in C order, copied only when it
// is not one already; anything else is a TypeError. one_d: the array must
// have at most one dimension.
Input doubles_in(const py::handle& obj, const char* name, bool one_d);

// A count or flag: anything Python's integer protocol (operator.index)
// takes, as a double for the shared checks, which refuse values out of
// range with the text the other hosts give. Anything else is a TypeError.
double integer_in(const py::handle& obj, const char* name);

// An integer option as an int, clamped so that the core's check sees a
// value out of range as one.
int int_in(const py::handle& obj, const char* name);

// verbose as an int, clamped so that the core's check sees what came.
int verbose_in(const py::object& obj);

// A real number: a float, int or real numpy scalar; complex values and
// anything that is no number are a TypeError.
double real_in(const py::handle& obj, const char* name);

// A choice given by name: a str, else a TypeError; checked by `check`.
template <class T, class Check>
T choice_in(const py::handle& obj, const char* name, Check check) {
  if (!PyUnicode_Check(obj.ptr()))
    throw py::type_error(std::string(name) + " must be a str, got " + type_name(obj));
  const std::string text = obj.cast<std::string>();
  T out{};
  raise_python(check(name, text, out));
  return out;
}

// A count of free nodes: an integer, as the other hosts read it.
int count_in(const py::handle& obj, const char* name);

// A derivative's order: an integer, 0 or more.
int order_in(const py::handle& obj);

// A geometry by name; with none_too, None is velm::Geometry::none.
velm::Geometry geometry_in(const py::handle& obj, bool none_too);

// An interval: two real numbers (a, b).
velm::Interval interval_in(const py::handle& obj);

// A callable, or None where `optional`; else a TypeError.
py::object callable_in(const py::object& f, const char* name, bool optional);

// ---------------------------------------------------------------------------
// Arrays

std::span<const double> span_of(const Input& a);
std::span<double> span_of(Array& a);
std::span<std::int64_t> span_of(Index& a);

Array vector(std::size_t n);
Array matrix(std::size_t rows, std::size_t cols);
Index indices(std::size_t n);

// A new array holding a copy of v. Written here rather than by numpy's copy,
// which lets the GIL go: a callback then gives up the GIL only where the
// user's own code does.
Array copy_of(std::span<const double> v, std::initializer_list<std::size_t> shape);
Array array_of(const std::vector<double>& v, std::initializer_list<std::size_t> shape);

// The names of velm::Geometry's values, in its order.
extern const char* const geometry_names[4];

// A shape as numpy prints it: (2, 5), (5,) or ().
std::string shape_text(const std::vector<py::ssize_t>& dims);

std::vector<py::ssize_t> dims_of(const py::array& a);

// The shape of an array against the one wanted: its sizes checked as the
// core checks them (one or two dimensions), others in numpy's terms.
void check_shape(const char* name, const py::array& a, std::initializer_list<std::size_t> want);

// ---------------------------------------------------------------------------
// What user functions return

// What a function returned, as numpy.asarray(r, float64) reads it: real
// numbers, else a TypeError.
Input returned(const py::handle& r, const std::string& name);

// What a callback returned, as numpy.asarray(r, float64) reads it: real
// numbers of exactly the shape wanted, written to out.
void result_to(const py::handle& r, const char* name, std::initializer_list<std::size_t> want,
               std::span<double> out);

// The arrays a function returned: exactly `count` of them, as Python unpacks
// a tuple (a numpy array of that many rows unpacks too).
py::sequence arrays_of(const py::object& r, const char* name, std::size_t count, const char* names);

// The status codes of scipy's solve_bvp (0 to 3), and velm's beyond them.
int status_of(velm::Outcome o);

// ---------------------------------------------------------------------------
// Calls from a solve into Python

// The path of every call from a solve into Python: the GIL taken for each
// call only. The first error raised (or a shape refused, or an interrupt
// seen before a call) is kept, every later call refused at once, and the
// error raised when the solve returns.
class PythonCalls {
 public:
  // A verbose line, to sys.stdout as print would write it.
  void print(const char* line);

  // With the GIL, after the solve: the error kept, if any, raised.
  void raise_kept();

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
  velm::Callback keep();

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

}  // namespace velm_python
