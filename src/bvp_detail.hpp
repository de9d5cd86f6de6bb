#pragma once
// What the continuation and pdepe need of the boundary-value solver beyond
// its public entries.
#include <span>
#include <vector>
#include <velm/bvp.hpp>

namespace velm::detail {

// A refusal of the argument, with the form of its code's message.
inline Status refuse(Errc code, const char* argument, int form = 0) {
  Status s;
  s.code = code;
  s.argument = argument;
  s.form = form;
  return s;
}

// solve_bvp from values y (n x first_mesh.nodes(), component by component)
// at the nodes of a first mesh in place of the problem's x and y guess
// (which must still be a consistent guess: it is checked as solve_bvp
// checks it).
Status solve_bvp_from(const BvpProblem& problem, const BvpOptions& options,
                      const MeshTable& first_mesh, std::span<const double> first_values,
                      BvpSolution& out);

// The map from values at the nodes t (in [0, 1]) to the coefficients of the
// Legendre polynomials on [0, 1]: column-major, coefficient i of value j at
// out[i + j t.size()].
Status legendre_coefficients(const std::vector<double>& t, std::vector<double>& out);

}  // namespace velm::detail
