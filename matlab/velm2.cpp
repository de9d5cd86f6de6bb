// velm2(dim, n_total, point, nodes, deriv1) -> weights
#include "marshal.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm2", 1,
      {scalar("dim"), scalar("n_total"), scalar("point"), vector("nodes"), vector("deriv1")});
  // The arrays outlast the call, so entries past n_total can be left from an earlier one.
  static WorkArea area[3];  // nodes, deriv1, weights
  Call call(signature, nlhs, plhs, nrhs, prhs);
  call.read_scalar(1);  // dim: read and ignored
  // Read ahead of the vectors, because both are read with this length and the weights are written
  // with it.
  const int n_total = call.read_total(2);
  const double point = call.read_scalar(3);
  auto& [x, d1, w] = area;
  call.read_vector(4, n_total, x);
  call.read_vector(5, n_total, d1);
  velm::lagrange_weights(n_total, point, x.data(), d1.data(), w.data());
  call.write_columns({&w}, n_total);
}
