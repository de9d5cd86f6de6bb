// Test-only module: calls the core routines directly, with no input checks
// and no module storage, so that host tests can compare the real modules
// with the routines bit for bit.
//   [d1, d2, d3, x, unsettled] = velm_probe(1, n_interior, with_zero, with_one, alpha, beta)
//   w = velm_probe(2, n_total, point, nodes, deriv1)
//   w = velm_probe(3, n_interior, with_zero, with_one, node_index, weight_kind, d1, d2, d3, x)
// Counts must already be whole numbers; vectors must be doubles.
#include <mex.h>

#include <vector>

#include "interp/lagrange_weights.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_weights.hpp"

namespace {

int count(const mxArray* a) { return static_cast<int>(mxGetScalar(a)); }

mxArray* column(const std::vector<double>& v, int n) {
  mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
  for (int j = 0; j < n; ++j) mxGetPr(a)[j] = v[j];
  return a;
}

std::vector<double> vec(const mxArray* a, int n) {
  std::vector<double> v(n > 0 ? n : 1);
  for (int j = 0; j < n; ++j) v[j] = mxGetPr(a)[j];
  return v;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1) mexErrMsgIdAndTxt("velm_probe:usage", "routine number needed");
  switch (count(prhs[0])) {
    case 1: {
      const int n = count(prhs[1]), wz = count(prhs[2]), wo = count(prhs[3]);
      const int nt = n + wz + wo;
      std::vector<double> d1(nt + 1), d2(nt + 1), d3(nt + 1), x(nt + 1);
      const velm::NewtonReport r =
          velm::jacobi_nodes(n, wz, wo, mxGetScalar(prhs[4]), mxGetScalar(prhs[5]), d1.data(),
                             d2.data(), d3.data(), x.data());
      mxArray* out[5] = {column(d1, nt), column(d2, nt), column(d3, nt), column(x, nt),
                         mxCreateDoubleScalar(r.unsettled)};
      for (int k = 0; k < 5; ++k) {
        if (k < (nlhs < 1 ? 1 : nlhs))
          plhs[k] = out[k];
        else
          mxDestroyArray(out[k]);
      }
      return;
    }
    case 2: {
      const int nt = count(prhs[1]);
      std::vector<double> w(nt + 1);
      velm::lagrange_weights(nt, mxGetScalar(prhs[2]), vec(prhs[3], nt).data(),
                             vec(prhs[4], nt).data(), w.data());
      plhs[0] = column(w, nt);
      return;
    }
    case 3: {
      const int n = count(prhs[1]), wz = count(prhs[2]), wo = count(prhs[3]);
      const int nt = n + wz + wo;
      std::vector<double> w(nt + 1);
      velm::collocation_weights(n, wz, wo, count(prhs[4]), count(prhs[5]), vec(prhs[6], nt).data(),
                                vec(prhs[7], nt).data(), vec(prhs[8], nt).data(),
                                vec(prhs[9], nt).data(), w.data());
      plhs[0] = column(w, nt);
      return;
    }
    default:
      mexErrMsgIdAndTxt("velm_probe:usage", "routine number must be 1, 2 or 3");
  }
}
