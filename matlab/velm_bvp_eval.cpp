// velm_bvp_eval(sol, xi, idx, order) -> [y, yp]: the order-th derivative of
// the components idx (all by default) of a solution of velm_bvp at the
// points xi (numel(idx) x numel(xi)), and the next derivative
#include <climits>
#include <cmath>
#include <cstring>
#include <velm/bvp.hpp>

#include "marshal.hpp"

using namespace velm::host;

namespace {

// A field of sol that must be a real full double array (y may be complex:
// an eigenfunction of velm_eigbvp).
const mxArray* solution_field(const Call& call, const char* name, bool complex_too = false) {
  const mxArray* f = mxGetField(call.array(1), 0, name);
  if (f == nullptr || !mxIsDouble(f) || (mxIsComplex(f) && !complex_too) || mxIsSparse(f) ||
      mxGetNumberOfDimensions(f) != 2)
    call.refuse("badSolution",
                "sol is not a solution that velm_bvp made: its field %s must be a real double "
                "array",
                name);
  return f;
}

std::span<const double> values_of(const mxArray* a) {
  const std::size_t n = mxGetNumberOfElements(a);
  return {n > 0 ? mxGetPr(a) : nullptr, n};
}

// The core's names for what it refuses, as the user knows them.
const char* host_name(const char* core) {
  if (std::strcmp(core, "points") == 0) return "xi";
  if (std::strcmp(core, "y") == 0) return "sol.y";
  if (std::strcmp(core, "breaks") == 0) return "sol.breaks";
  return core;
}

void require(const Call& call, velm::Status s) {
  if (s.ok()) return;
  s.argument = host_name(s.argument);
  call.refuse(s);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_bvp_eval", 2,
                                       {record("sol", "velm_bvp"), vector("xi")},
                                       {numbers("idx"), value("order")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const std::span<const double> breaks = values_of(solution_field(call, "breaks"));
  const std::span<const double> degrees = values_of(solution_field(call, "degrees"));
  const mxArray* y = solution_field(call, "y", true);
  // Multipoint: the regions' ends; a two-point solution has none.
  const std::span<const double> regions = mxGetField(call.array(1), 0, "regions") != nullptr
                                              ? values_of(solution_field(call, "regions"))
                                              : std::span<const double>{};
  const std::span<const double> points = call.read_list(2);
  const std::span<const double> idx =
      call.given(3) ? call.read_numbers(3) : std::span<const double>{};
  const int order = call.read_order(4);

  // The mesh: Lobatto elements of the given degrees, k - 1 free nodes each,
  // and y a row per component and a column per node.
  velm::MeshTable table;
  const velm::Status made = velm::restore_bvp_regions(breaks, degrees, regions, mxGetM(y),
                                                      mxGetN(y), table, element_capacity);
  const char* not_one = "sol is not a solution that velm_bvp made";
  const bool part = velm::refuses_solution_part(made);
  if (part && std::strcmp(made.argument, "y") == 0)
    call.refuse("badSolution",
                "%s: sol.y must have a row per component and %lld columns, one per node of its "
                "mesh%s, got %zu x %zu",
                not_one, made.expected, regions.empty() ? "" : " in each region", mxGetM(y),
                mxGetN(y));
  if (part && std::strcmp(made.argument, "regions") == 0)
    call.refuse("badSolution",
                "%s: sol.regions must be the regions' ends, finite and strictly increasing",
                not_one);
  if (part && std::strcmp(made.argument, "breaks") == 0)
    call.refuse("badSolution", "%s: the breaks of a multipoint solution must run from 0 to 1",
                not_one);
  if (part && made.position < 0)
    call.refuse("badSolution",
                "%s: it has %zu breaks and %zu degrees, one degree per element wanted", not_one,
                breaks.size(), degrees.size());
  if (part)
    call.refuse("badSolution", "%s: its degree %td is %.17g, not an integer from 1 to %lld",
                not_one, made.position + 1, made.value, made.limit);
  require(call, made);

  const std::size_t n = mxGetM(y), N = mxGetN(y), P = points.size();
  // The components wanted, as deval's idx picks them: all when left out or [].
  const std::size_t picked = idx.empty() ? n : idx.size();
  for (std::size_t i = 0; i < idx.size(); ++i)
    if (!(idx[i] >= 1 && idx[i] <= static_cast<double>(n) && idx[i] == std::floor(idx[i])))
      call.refuse("badIndex", "idx must hold components from 1 to %zu, got %.17g at position %zu",
                  n, idx[i], i + 1);
  // Those rows of the column-major n x N, as the core's component-first
  // rows; a complex y's imaginary parts as as many rows more.
  const bool complex = mxIsComplex(y);
  const std::size_t parts = complex ? 2 : 1, evaluated = parts * picked;
  const std::span<double> rows = call.scratch(evaluated * N);
  for (std::size_t part = 0; part < parts; ++part) {
    const double* v = part == 0 ? mxGetPr(y) : mxGetPi(y);
    for (std::size_t r = 0; r < picked; ++r) {
      const std::size_t c = idx.empty() ? r : static_cast<std::size_t>(idx[r]) - 1;
      for (std::size_t j = 0; j < N; ++j) rows[(part * picked + r) * N + j] = v[j * n + c];
    }
  }

  // yp is the next derivative: its order must be an int too.
  if (call.outputs() > 1 && order == INT_MAX)
    call.refuse("badOrder", "order must be below %d when yp, the next derivative, is asked for",
                INT_MAX);
  const std::span<double> work = call.scratch(evaluated * P);
  for (int k = 1; k <= call.outputs(); ++k) {
    velm::Status s;
    try {
      s = regions.empty() ? velm::bvp_eval(table, evaluated, rows, points, order + (k - 1), work)
                          : velm::bvp_eval_regions(table, regions, evaluated, rows, points,
                                                   order + (k - 1), work);
    } catch (...) {
      s.code = velm::Errc::out_of_memory;
      s.argument = "the values at xi";
    }
    require(call, s);
    double* out = nullptr;
    double* out_im = nullptr;
    if (!complex) {
      out = call.output(k, picked, P);
    } else {
      mxArray* a = mxCreateDoubleMatrix(picked, P, mxCOMPLEX);
      out = mxGetPr(a);
      out_im = mxGetPi(a);
      call.adopt(k, a);
    }
    for (std::size_t i = 0; i < P; ++i)
      for (std::size_t c = 0; c < picked; ++c) {
        out[i * picked + c] = work[c * P + i];
        if (complex) out_im[i * picked + c] = work[(picked + c) * P + i];
      }
  }
  call.finish();
}
