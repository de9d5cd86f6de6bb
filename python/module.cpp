// The Python module velm._velm: the core entries over numpy arrays. Results
// are written straight into the arrays returned; each call allocates its
// own scratch, and the GIL is released while the core runs, so calls from
// several threads proceed at once. The parts are in bind_*.cpp, what they
// share in convert.hpp.
#include "bind.hpp"
#include "convert.hpp"

PYBIND11_MODULE(_velm, m) {
  m.doc() = "Compiled core of velm; use the functions of the velm package.";
  velm_python::add_errors(m);
  m.attr("__version__") = VELM_VERSION;
  // The solvers' defaults, by function and argument name, from the core's
  // option structs; the package's signatures read them.
  m.attr("defaults") = pybind11::dict();
  velm_python::bind_rules(m);
  velm_python::bind_mesh(m);
  velm_python::bind_bvp(m);
  velm_python::bind_continuation(m);
  velm_python::bind_pdepe(m);
  velm_python::bind_eig(m);
}
