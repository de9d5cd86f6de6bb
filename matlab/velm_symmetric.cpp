// velm_symmetric(n_interior, geometry, alpha) -> [x, L, g, W]
#include "marshal.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {
    {"n_interior", Kind::value}, {"geometry", Kind::text}, {"alpha", Kind::value}};
constexpr Signature signature{"velm_symmetric", inputs, 4, 2};

double scratch[velm::symmetric_scratch(work_capacity)];

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const int n_interior = call.read_count(1, work_capacity - 1);
  velm::Geometry geometry{};
  call.require(velm::check::geometry("geometry", call.read_text(2), geometry));
  const double alpha = call.read_scalar(3, 0.0);
  const std::size_t n = static_cast<std::size_t>(n_interior) + 1;
  double* g = call.output(3, 1, n);
  double* W = call.output(4, n, 1);
  const velm::SymmetricSpan out{{call.output(1, n, 1), n},
                                velm::MatrixView::column_major(call.output(2, n, n), n, n),
                                {g, g != nullptr ? n : 0},
                                {W, W != nullptr ? n : 0}};
  call.require(velm::symmetric(n_interior, geometry, alpha, out, scratch));
  call.finish();
}
