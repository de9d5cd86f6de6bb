// velm2(dim, n_total, point, nodes, deriv1) -> weights
#include "hostbind/marshal.hpp"
#include "interp/lagrange_weights.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"dim", Kind::scalar},
                            {"n_total", Kind::scalar},
                            {"point", Kind::scalar},
                            {"nodes", Kind::vector},
                            {"deriv1", Kind::vector}};
constexpr Signature signature{"velm2", inputs, 1};

Storage<3, 3> store;  // slots: dim, n_total, point; areas: nodes, deriv1, weights

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  call.read_scalar(1, store.slot[0]);  // dim: read and ignored
  // n_total has to be read before the vectors, since it is the length handed to read_vector for
  // nodes and deriv1 and to write_columns for the weights.
  const int n_total = call.read_total(2, store.slot[1]);
  const double point = call.read_scalar(3, store.slot[2]);
  // The names bind to the store's areas by position, so their order must match the list beside
  // store.
  auto& [x, d1, w] = store.area;
  call.read_vector(4, n_total, x);
  call.read_vector(5, n_total, d1);
  velm::lagrange_weights(n_total, point, x.data(), d1.data(), w.data());
  call.write_columns({&w}, n_total);
}
