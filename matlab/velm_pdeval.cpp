// velm_pdeval(info, xout, i) -> [u, dudx]: a solution of velm_pdepe and its
// slope at the points xout and the output times i (all by default),
// u(i, j, k) as velm_pdepe's sol holds them, by the core's pde_eval
//
// velm_pdeval(m, xmesh, ui, xout) -> [uout, duoutdx]: from values ui at
// xmesh alone, the piecewise-linear interpolant and its slope, in the
// shape of xout
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <velm/check.hpp>
#include <velm/pdepe.hpp>

#include "pde_host.hpp"

using namespace velm::host;

namespace {

// The core's names for what it refuses, as the user knows them.
void require(const Call& call, velm::Status s) {
  if (s.ok()) return;
  if (std::strcmp(s.argument, "points") == 0) s.argument = "xout";
  call.refuse(s);
}

// An array rows x cols x n, two-dimensional when n is 1.
double* output(Call& call, int k, std::size_t rows, std::size_t cols, std::size_t n) {
  if (k > call.outputs()) return nullptr;
  if (n == 1) return call.output(k, rows, cols);
  const mwSize dims[3] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                          static_cast<mwSize>(n)};
  mxArray* a = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
  call.adopt(k, a);
  return mxGetPr(a);
}

void from_solution(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature(
      "velm_pdeval", 2, {record("info", "velm_pdepe"), vector("xout")}, {numbers("i")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  velm::PdeSolution sol;
  bool no_memory = false;
  try {
    read_pde_info(call, 1, sol);
  } catch (const std::bad_alloc&) {
    no_memory = true;
  } catch (const std::length_error&) {
    no_memory = true;
  }
  if (no_memory) call.refuse("outOfMemory", "not enough memory to read info");
  const std::span<const double> points = call.read_list(2);
  const std::span<const double> picked =
      call.given(3) ? call.read_numbers(3) : std::span<const double>{};
  const std::size_t nt = sol.t.size(), P = points.size(), n = sol.n;
  // The output times wanted: all when i is left out or [].
  const std::size_t times = picked.empty() ? nt : picked.size();
  for (std::size_t q = 0; q < picked.size(); ++q)
    if (!(picked[q] >= 1 && picked[q] <= static_cast<double>(nt) &&
          picked[q] == std::floor(picked[q])))
      call.refuse("badIndex",
                  "i must hold output times from 1 to %zu (those info.t holds), got %.17g at "
                  "position %zu",
                  nt, picked[q], q + 1);
  const std::span<double> u = call.scratch(n * P), ux = call.scratch(n * P);
  double* out[2] = {output(call, 1, times, P, n), output(call, 2, times, P, n)};
  for (std::size_t r = 0; r < times; ++r) {
    const std::size_t i = picked.empty() ? r : static_cast<std::size_t>(picked[r]) - 1;
    velm::Status s;
    try {
      s = velm::pde_eval(sol, i, points, u, ux);
    } catch (...) {
      s.code = velm::Errc::out_of_memory;
      s.argument = "the values at xout";
    }
    require(call, s);
    for (int k = 0; k < 2; ++k) {
      if (out[k] == nullptr) continue;
      const std::span<const double> v = k == 0 ? u : ux;
      for (std::size_t c = 0; c < n; ++c)
        for (std::size_t j = 0; j < P; ++j) out[k][(c * P + j) * times + r] = v[c * P + j];
    }
  }
  call.finish();
}

// The piecewise-linear interpolant of ui at xmesh, at xout: a break takes
// the element on its left.
void from_values(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static constexpr Signature signature("velm_pdeval", 2,
                                       {value("m"), vector("xmesh"), vector("ui"), vector("xout")});
  Call call(signature, nlhs, plhs, nrhs, prhs);
  const double m = call.read_scalar(1);
  if (!(m == 0 || m == 1 || m == 2))
    call.refuse("badGeometry", "m must be 0 (slab), 1 (cylinder) or 2 (sphere), got %.17g", m);
  const std::span<const double> xmesh = call.read_list(2);
  const std::span<const double> ui = call.read_list(3);
  const std::span<const double> xout = call.read_list(4);
  call.require(velm::check::breaks("xmesh", xmesh));
  if (ui.size() != xmesh.size())
    call.refuse("badShape",
                "ui must hold one value per point of xmesh, %zu, got %zu (give one component at "
                "one time, sol(i, :, k))",
                xmesh.size(), ui.size());
  call.require(velm::check::points_in_mesh("xout", xout, xmesh.front(), xmesh.back()));
  const std::size_t P = xout.size(), rows = call.rows(4), cols = call.cols(4);
  double* u = call.output(1, rows, cols);
  double* ux = call.output(2, rows, cols);
  std::size_t e = 0;
  for (std::size_t j = 0; j < P; ++j) {
    const double x = xout[j];
    // The element [xmesh(e), xmesh(e + 1)] with x in (xmesh(e), xmesh(e + 1)],
    // or the first at its left end.
    if (!(x > xmesh[e] && x <= xmesh[e + 1])) {
      std::size_t lo = 0, hi = xmesh.size() - 1;
      while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (x <= xmesh[mid] ? hi : lo) = mid;
      }
      e = lo;
    }
    const double h = xmesh[e + 1] - xmesh[e], w = (x - xmesh[e]) / h;
    if (u != nullptr) u[j] = (1 - w) * ui[e] + w * ui[e + 1];
    if (ux != nullptr) ux[j] = (ui[e + 1] - ui[e]) / h;
  }
  call.finish();
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // Four inputs that do not start with a solution struct: the values form.
  if (nrhs >= 4 && mxGetClassID(prhs[0]) != mxSTRUCT_CLASS)
    from_values(nlhs, plhs, nrhs, prhs);
  else
    from_solution(nlhs, plhs, nrhs, prhs);
}
