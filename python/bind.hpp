// The parts of the Python module velm._velm, each adding its functions to
// the module; module.cpp calls them in turn.
#pragma once

#include <pybind11/pybind11.h>

namespace velm_python {

void bind_rules(pybind11::module_& m);         // node sets, rules, interp, quadrature, bodies
void bind_mesh(pybind11::module_& m);          // element meshes and their interpolation
void bind_bvp(pybind11::module_& m);           // solve_bvp and its solution's evaluation
void bind_continuation(pybind11::module_& m);  // branches through folds
void bind_pdepe(pybind11::module_& m);         // pdepe and its solution
void bind_eig(pybind11::module_& m);           // linear eigenproblems

}  // namespace velm_python
