// Uses the installed velm: the checked layer, a raw routine and the errors.
#include <cstdio>
#include <vector>
#include <velm/velm.hpp>

int main() {
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("FAILED: %s\n", what);
      ++failures;
    }
  };

  const velm::NodeSet s = velm::node_set(3, true, true, 1.0, 1.0);
  expect(s.nodes == std::vector<double>{0, 0.17267316464601143, 0.5, 0.8273268353539885, 1},
         "node_set(3, true, true, 1, 1) nodes");
  const velm::Matrices m = velm::matrices(1, true, true, 1.0, 1.0);
  expect(m.A.rows == 3 && m.A(0, 0) == -3 && m.A(0, 1) == 4 && m.A(0, 2) == -1, "A row 1");
  expect(m.B(1, 1) == -8 && m.w[1] == 1, "B and w");

  // The raw routine over the caller's storage gives the same bits.
  std::vector<double> d1(5), d2(5), d3(5), x(5);
  velm::jacobi_nodes(3, 1, 1, 1.0, 1.0, d1.data(), d2.data(), d3.data(), x.data());
  expect(x == s.nodes && d1 == s.deriv1, "raw routine");

  try {
    velm::matrices(3, true, true, -1.0, 0.0);
    expect(false, "alpha = -1 accepted");
  } catch (const std::invalid_argument& e) {
    expect(std::string(e.what()) == "alpha must be finite and greater than -1, got -1", e.what());
  }
  try {
    velm::node_set(50, false, false, -0.99999, -0.99999);
    expect(false, "invalid node set accepted");
  } catch (const velm::NoConvergence&) {
  }
  std::printf("%s\n", failures == 0 ? "consumer: all checks passed" : "consumer: failures");
  return failures == 0 ? 0 : 1;
}
