// velm2(dim, n_total, point, nodes, deriv1) -> weights
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"dim", Kind::scalar},
                            {"n_total", Kind::scalar},
                            {"point", Kind::scalar},
                            {"nodes", Kind::vector},
                            {"deriv1", Kind::vector}};
constexpr Signature signature{"velm2", inputs, 1};

WorkArea area[3];  // nodes, deriv1, weights

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  call.read_scalar(1);  // dim: read and ignored
  const int n_total = call.read_total(2);
  const double point = call.read_scalar(3);
  auto& [x, d1, w] = area;
  call.read_vector(4, n_total, x);
  call.read_vector(5, n_total, d1);
  velm::lagrange_weights(n_total, point, x.data(), d1.data(), w.data());
  call.write_columns({&w}, n_total);
}
