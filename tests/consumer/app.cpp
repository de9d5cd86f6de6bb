// Uses the installed velm: the allocating layer, a row routine, a core entry
// over its own storage, and the errors.
#include <cmath>
#include <cstdio>
#include <string>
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

  const velm::NodeSet s = velm::node_set(3, velm::Ends::both, {1.0, 1.0});
  const std::vector<double> want = {0, 0.17267316464601143, 0.5, 0.8273268353539885, 1};
  bool close = s.nodes.size() == want.size();
  for (std::size_t j = 0; close && j < want.size(); ++j)
    close = std::fabs(s.nodes[j] - want[j]) < 1e-15;
  expect(close, "node_set(3, both, {1, 1}) nodes");
  const velm::Matrices m = velm::matrices(1, velm::Ends::both, {1.0, 1.0});
  expect(m.A.rows() == 3 && m.A(0, 0) == -3 && m.A(0, 1) == 4 && m.A(0, 2) == -1, "A row 1");
  expect(m.B.at(1, 1) == -8 && m.w[1] == 1, "B and w");

  // The row routine over the caller's storage: the same nodes to rounding.
  std::vector<double> d1(5), d2(5), d3(5), x(5);
  velm::jacobi_nodes(3, 1, 1, 1.0, 1.0, d1.data(), d2.data(), d3.data(), x.data());
  expect(std::fabs(x[1] - s.nodes[1]) < 1e-15, "row routine");

  // A core entry: no allocation, a status instead of an exception.
  double W[5];
  std::vector<double> scratch(velm::quadrature_scratch(5));
  const velm::Status st = velm::quadrature(x, {0.0, 0.0}, W, scratch);
  expect(st.ok() && W[2] > 0, "quadrature entry");

  try {
    velm::matrices(3, velm::Ends::both, {-1.0, 0.0});
    expect(false, "alpha = -1 accepted");
  } catch (const velm::Error& e) {
    expect(std::string(e.what()) == "alpha must be finite and greater than -1, got -1", e.what());
    expect(e.code() == velm::Errc::bad_exponent, "error code");
  }
  try {
    velm::interp(std::vector<double>{0, 0.5, 0}, std::vector<double>{0.1});
    expect(false, "repeated nodes accepted");
  } catch (const velm::InvalidArgument& e) {
    expect(std::string(e.mnemonic()) == "badNodes", e.what());
  }
  std::printf("%s\n", failures == 0 ? "consumer: all checks passed" : "consumer: failures");
  return failures == 0 ? 0 : 1;
}
