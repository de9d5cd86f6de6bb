// The node accuracy table of doc/accuracy.md: the largest error of the nodes
// against zeros polished in quadruple precision, in units of eps = 2^-52,
// over bands of alpha and beta (a grid in each) and of the number of
// interior nodes n (every n up to 12, then a sample).
//   build/default/tests/core/velm_accuracy
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <velm/routines.hpp>

#include "quad_zeros.hpp"

namespace {

constexpr double eps = 0x1p-52;

// Largest |x_j - exact_j| / eps over the grid of (alpha, beta) and n given.
double worst(const std::vector<double>& alphas, const std::vector<double>& betas,
             const std::vector<int>& ns) {
  std::vector<double> d1(101), d2(101), d3(101), x(101);
  double most = 0;
  for (const int n : ns)
    for (const double a : alphas)
      for (const double b : betas) {
        velm::jacobi_nodes(n, 0, 0, a, b, d1.data(), d2.data(), d3.data(), x.data());
        for (int j = 0; j < n; ++j) {
          const velm::test::Quad exact = velm::test::polish(n, a, b, x[j]);
          most = std::max(most, std::fabs(static_cast<double>(exact - x[j])) / eps);
        }
      }
  return most;
}

std::vector<double> range(double lo, double hi, double step) {
  std::vector<double> v;
  for (int k = 0; lo + k * step <= hi + 1e-12; ++k) v.push_back(lo + k * step);
  return v;
}

}  // namespace

int main() {
  struct Band {
    const char* name;
    std::vector<double> alphas, betas;
  };
  const Band bands[] = {
      {"alpha, beta in [0, 10]", range(0, 10, 1), range(0, 10, 1)},
      {"alpha, beta in [-0.5, 0]", range(-0.5, 0, 0.05), range(-0.5, 0, 0.05)},
      {"alpha, beta in [-0.9, -0.5]", range(-0.9, -0.5, 0.05), range(-0.9, -0.5, 0.05)},
      {"one of them -0.99 .. -0.999999, other in [0, 2]",
       {-0.99, -0.9999, -0.999999},
       range(0, 2, 0.5)},
      {"both -0.99", {-0.99}, {-0.99}},
      {"both -0.999", {-0.999}, {-0.999}},
      {"both -0.9999", {-0.9999}, {-0.9999}},
  };
  const std::vector<int> ranges[] = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 17, 22, 30}, {31, 40, 50, 60}, {61, 75, 98}};
  std::printf("Largest node error in eps = 2^-52, against zeros polished in quadruple precision\n");
  std::printf("%-50s %9s %9s %9s %9s\n", "alpha, beta", "n 1-12", "n 13-30", "n 31-60", "n 61-98");
  for (const Band& b : bands) {
    std::printf("%-50s", b.name);
    for (const auto& r : ranges) {
      // The one-sided band is symmetric in alpha and beta: take both orders.
      double e = worst(b.alphas, b.betas, r);
      if (b.alphas != b.betas) e = std::max(e, worst(b.betas, b.alphas, r));
      std::printf(" %9.3g", e);
    }
    std::printf("\n");
  }
  return 0;
}
