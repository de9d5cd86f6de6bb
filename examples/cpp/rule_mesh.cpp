// The core alone (velm::core, no outside library): a Lobatto rule on [1, 3]
// integrates and differentiates exp, and a mesh of Lobatto elements on a
// sphere gives a pellet's effectiveness factor, c'' + (2/r) c' = phi^2 c,
// c(1) = 1, against 3 (phi coth phi - 1) / phi^2.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <velm/velm.hpp>

namespace {

// Dense row-major solve by Gaussian elimination with partial pivoting.
std::vector<double> solve(std::vector<double> A, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      if (std::abs(A[i * n + k]) > std::abs(A[piv * n + k])) piv = i;
    }
    for (std::size_t j = 0; j < n; ++j) std::swap(A[k * n + j], A[piv * n + j]);
    std::swap(b[k], b[piv]);
    for (std::size_t i = k + 1; i < n; ++i) {
      const double l = A[i * n + k] / A[k * n + k];
      for (std::size_t j = k; j < n; ++j) A[i * n + j] -= l * A[k * n + j];
      b[i] -= l * b[k];
    }
  }
  for (std::size_t k = n; k-- > 0;) {
    for (std::size_t j = k + 1; j < n; ++j) b[k] -= A[k * n + j] * b[j];
    b[k] /= A[k * n + k];
  }
  return b;
}

}  // namespace

int main() {
  // Lobatto rule with 6 free nodes on [1, 3]: integral of exp and its slope at 1.
  const velm::Rule r = velm::rule(velm::RuleKind::lobatto, 6, {}, {1.0, 3.0});
  double integral = 0, slope = 0;
  for (std::size_t j = 0; j < r.nodes.size(); ++j) {
    integral += r.weights[j] * std::exp(r.nodes[j]);
    slope += r.D1.at(0, j) * std::exp(r.nodes[j]);
  }
  const double exact = std::exp(3.0) - std::exp(1.0);
  std::printf("integral %.15f (exact %.15f), slope at 1: %.15f (exact %.15f)\n", integral, exact,
              slope, std::exp(1.0));
  const bool rule_ok = std::abs(integral - exact) < 1e-13 * exact &&
                       std::abs(slope - std::exp(1.0)) < 1e-4;  // degree 7: 5e-5

  // A sphere of radius 1 on four elements of 8 free nodes: L is the body's
  // Laplacian, W the volume-average weights; the last row becomes c(1) = 1.
  const double phi = 5;
  const std::vector<double> breaks{0, 0.5, 0.8, 0.95, 1};
  const velm::Mesh m = velm::mesh(breaks, 8, velm::MeshKind::lobatto, {}, velm::Geometry::sphere);
  const std::size_t n = m.x.size();
  std::vector<double> A(n * n, 0.0), b(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::int64_t k = m.L.row_ptr[i]; k < m.L.row_ptr[i + 1]; ++k) {
      A[i * n + m.L.col[k]] = m.L.values[k];
    }
    A[i * n + i] -= phi * phi;
  }
  std::fill(A.end() - n, A.end(), 0.0);
  A[n * n - 1] = 1, b[n - 1] = 1;
  const std::vector<double> c = solve(A, b);
  double eta = 0;
  for (std::size_t j = 0; j < n; ++j) eta += m.W[j] * c[j];
  const double eta_exact = 3 * (phi / std::tanh(phi) - 1) / (phi * phi);
  std::printf("sphere at phi = %g, %zu nodes: effectiveness %.15f (exact %.15f)\n", phi, n, eta,
              eta_exact);
  return rule_ok && std::abs(eta - eta_exact) < 1e-12 ? 0 : 1;
}
