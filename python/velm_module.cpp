// The Python module velm._velm: the checked C++ layer over numpy arrays.
// No module-global storage: each call allocates its own, and the GIL is
// released while the routines run, so calls from several threads proceed at
// once. Value checks come from hostbind/checks, through the C++ layer or
// directly; a refusal becomes ValueError, a failed zero search
// velm.NoConvergence.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <vector>

#include "hostbind/checks.hpp"
#include "velm/velm.hpp"

namespace py = pybind11;

namespace {

using Array = py::array_t<double>;

Array vector_out(const std::vector<double>& v) {
  Array a(static_cast<py::ssize_t>(v.size()));
  if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
  return a;
}

Array matrix_out(const velm::Matrix& m) {
  Array a({static_cast<py::ssize_t>(m.rows), static_cast<py::ssize_t>(m.cols)});
  if (!m.values.empty())
    std::memcpy(a.mutable_data(), m.values.data(), m.values.size() * sizeof(double));
  return a;
}

// A real array of numbers as float64 values in C order; anything else is a
// TypeError. one_d: the array must have at most one dimension.
std::vector<double> doubles_in(const py::handle& obj, const char* name, bool one_d) {
  py::module_ np = py::module_::import("numpy");
  py::array a = np.attr("asarray")(obj);
  const char kind = a.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
    throw py::type_error(std::string(name) + " must be real numbers, got an array of dtype " +
                         py::str(a.dtype()).cast<std::string>());
  if (one_d && a.ndim() > 1)
    throw py::value_error(std::string(name) + " must be a vector, got an array of " +
                          std::to_string(a.ndim()) + " dimensions");
  auto d = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
  return std::vector<double>(d.data(), d.data() + d.size());
}

// n_interior and the flags, checked as the hosts check them.
velm::check::NodeCounts counts_in(long long n_interior, long long with_zero, long long with_one) {
  velm::check::Refusal r;
  velm::check::NodeCounts c{};
  if (!velm::check::node_counts(static_cast<double>(n_interior), static_cast<double>(with_zero),
                                static_cast<double>(with_one), c, r))
    throw velm::InvalidArgument(r.mnemonic, r.text);
  return c;
}

}  // namespace

PYBIND11_MODULE(_velm, m) {
  m.doc() = "Compiled core of velm; use the functions of the velm package.";
  static py::exception<velm::NoConvergence> no_convergence(m, "NoConvergence", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const velm::InvalidArgument& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const velm::NoConvergence& e) {
      no_convergence(e.what());
    }
  });

  m.def(
      "node_set",
      [](long long n_interior, long long with_zero, long long with_one, double alpha, double beta) {
        const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
        velm::NodeSet s;
        {
          py::gil_scoped_release release;
          s = velm::node_set(c.n_interior, c.with_zero != 0, c.with_one != 0, alpha, beta);
        }
        return py::make_tuple(vector_out(s.nodes), vector_out(s.deriv1), vector_out(s.deriv2),
                              vector_out(s.deriv3));
      },
      py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"), py::arg("alpha"),
      py::arg("beta"));

  m.def(
      "matrices",
      [](long long n_interior, long long with_zero, long long with_one, double alpha, double beta) {
        const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
        velm::Matrices r;
        {
          py::gil_scoped_release release;
          r = velm::matrices(c.n_interior, c.with_zero != 0, c.with_one != 0, alpha, beta);
        }
        return py::make_tuple(vector_out(r.nodes), matrix_out(r.A), matrix_out(r.B),
                              vector_out(r.w));
      },
      py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"), py::arg("alpha"),
      py::arg("beta"));

  m.def(
      "interp",
      [](const py::object& nodes, const py::object& points) {
        const std::vector<double> x = doubles_in(nodes, "nodes", true);
        const std::vector<double> t = doubles_in(points, "points", false);
        velm::Matrix L;
        {
          py::gil_scoped_release release;
          L = velm::interp(x, t);
        }
        return matrix_out(L);
      },
      py::arg("nodes"), py::arg("points"));

  m.def(
      "quadrature",
      [](const py::object& nodes, double alpha, double beta) {
        const std::vector<double> x = doubles_in(nodes, "nodes", true);
        std::vector<double> W;
        {
          py::gil_scoped_release release;
          W = velm::quadrature(x, alpha, beta);
        }
        return vector_out(W);
      },
      py::arg("nodes"), py::arg("alpha"), py::arg("beta"));
}
