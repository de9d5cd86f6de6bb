// velm_mesh(breaks, n_interior, kind, alpha, beta) -> M, a struct with the
// fields x, element, D1, D2, W, J, breaks and kind
#include "marshal.hpp"
#include "sparse.hpp"

namespace {

using namespace velm::host;

constexpr Input inputs[] = {{"breaks", Kind::vector},
                            {"n_interior", Kind::vector},
                            {"kind", Kind::text},
                            {"alpha", Kind::value},
                            {"beta", Kind::value}};
constexpr Signature signature{"velm_mesh", inputs, 1, 3};

// Every element's rule fits the module's storage of work_capacity nodes.
double scratch[velm::mesh_scratch(work_capacity)];

const char* fields[] = {"x", "element", "D1", "D2", "W", "J", "breaks", "kind"};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> breaks = call.read_list(1);
  const std::span<const double> counts = call.read_list(2);
  velm::MeshKind kind{};
  call.require(velm::check::mesh_kind("kind", call.read_text(3), kind));
  const velm::Exponents e{call.read_scalar(4, 0.0), call.read_scalar(5, 0.0)};
  velm::MeshLayout l;
  call.require(velm::mesh_layout(breaks, counts, kind, work_capacity, l));

  const std::size_t n = l.nodes;
  double* x = host_buffer<double>(n);
  double* W = host_buffer<double>(n);
  std::int64_t* element = host_buffer<std::int64_t>(n);
  const HostCsr D1(n, n, l.nonzeros), D2(n, n, l.nonzeros);
  const HostCsr J(l.continuity_rows, n, l.continuity_nonzeros);
  call.require(velm::mesh(breaks, counts, kind, e,
                          {{x, n}, {element, n}, D1.span(), D2.span(), J.span(), {W, n}},
                          scratch));

  // Elements are numbered from 1, as Octave counts.
  double* numbers = host_buffer<double>(n);
  for (std::size_t i = 0; i < n; ++i) numbers[i] = static_cast<double>(element[i] + 1);
  mxArray* M = mxCreateStructMatrix(1, 1, 8, fields);
  mxSetField(M, 0, "x", doubles_of(x, n, 1));
  mxSetField(M, 0, "element", doubles_of(numbers, n, 1));
  mxSetField(M, 0, "D1", sparse_of(D1));
  mxSetField(M, 0, "D2", sparse_of(D2));
  mxSetField(M, 0, "W", doubles_of(W, n, 1));
  mxSetField(M, 0, "J", sparse_of(J));
  mxSetField(M, 0, "breaks", doubles_of(breaks.data(), breaks.size(), 1));
  mxSetField(M, 0, "kind", mxCreateString(kind == velm::MeshKind::lobatto ? "lobatto" : "radau"));
  call.adopt(1, M);
  call.finish();
}
