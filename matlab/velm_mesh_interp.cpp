// velm_mesh_interp(M, points, order) -> L, sparse numel(points) x numel(M.x)
#include <cmath>

#include "marshal.hpp"
#include "sparse.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {
    {"M", Kind::record}, {"points", Kind::vector}, {"order", Kind::value}};
constexpr Signature signature{"velm_mesh_interp", inputs, 1, 2};

double scratch[velm::mesh_interp_scratch(work_capacity)];

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> x = call.read_field(1, "x", "badMesh");
  const std::span<const double> numbers = call.read_field(1, "element", "badMesh");
  const std::span<const double> points = call.read_array(2);
  const int order = call.read_order(3);
  // Elements numbered from 1 here, from 0 in the core.
  std::int64_t* element = host_buffer<std::int64_t>(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const double v = numbers[i];
    if (!(v >= 1 && v <= 9.0e15 && std::floor(v) == v))
      call.refuse("badMesh", "M is no mesh of velm_mesh: element must number the elements from 1");
    element[i] = static_cast<std::int64_t>(v) - 1;
  }
  const std::span<const std::int64_t> elements{element, numbers.size()};
  velm::MeshInterpLayout l;
  call.require(velm::mesh_interp_layout(x, elements, points, l));
  if (l.largest_element > static_cast<std::size_t>(work_capacity))
    call.refuse("tooManyNodes", "an element of M holds %zu nodes, more than the %d this module holds",
                l.largest_element, work_capacity);
  const HostCsr L(points.size(), x.size(), l.nonzeros);
  call.require(velm::mesh_interp(x, elements, points, order, L.span(), scratch));
  call.adopt(1, sparse_of(L));
  call.finish();
}
