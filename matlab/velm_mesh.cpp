// velm_mesh(breaks, n_interior, kind, alpha, beta, geometry) -> M, a struct
// with the fields x, element, D1, D2, W, J, breaks, kind, n_interior, alpha,
// beta, geometry, L and g
#include "marshal.hpp"
#include "mesh_struct.hpp"
#include "sparse.hpp"

using namespace velm::host;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_mesh", 1,
                                       {vector("breaks"), numbers("n_interior"), text("kind")},
                                       {value("alpha"), value("beta"), text("geometry")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> breaks = call.read_list(1);
  const std::span<const double> counts = call.read_numbers(2);
  const auto kind = call.read_choice<velm::MeshKind>(3, velm::check::mesh_kind);
  const velm::Exponents e{call.read_scalar(4, 0.0), call.read_scalar(5, 0.0)};
  const velm::Geometry geometry =
      call.given(6) ? call.read_choice<velm::Geometry>(6, geometry_name) : velm::Geometry::none;
  velm::MeshTable table;
  call.require(velm::MeshTable::make(breaks, counts, kind, e, geometry, table, element_capacity));
  call.adopt(1, mesh_struct(call, table));
  call.finish();
}
