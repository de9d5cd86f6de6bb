// Test-only module: calls the core routines directly, with no input checks
// and no module storage, so that host tests can compare the real modules
// with the routines bit for bit.
//   [d1, d2, d3, x, unsettled] = velm_probe(1, n_interior, with_zero, with_one, alpha, beta)
//   w = velm_probe(2, n_total, point, nodes, deriv1)
//   w = velm_probe(3, n_interior, with_zero, with_one, node_index, weight_kind, d1, d2, d3, x)
//   [x, A, B, w, code] = velm_probe(4, n_interior, with_zero, with_one, alpha, beta)
//   [L, code] = velm_probe(5, nodes, points)
//   [W, code] = velm_probe(6, nodes, alpha, beta)
// 1 to 3 are the row routines; 4 to 6 the core entries, with the code of
// their status (0 when it is ok). Counts must already be whole numbers;
// vectors must be doubles. Routines 2 to 6 use static storage, as the
// modules do, and 4 to 6 write straight into the outputs: the cheapest form
// of the same work, for the host benchmark.
#include <mex.h>

#include <vector>
#include <velm/core.hpp>

namespace {

int count(const mxArray* a) { return static_cast<int>(mxGetScalar(a)); }

mxArray* column(const std::vector<double>& v, int n) {
  mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
  for (int j = 0; j < n; ++j) mxGetPr(a)[j] = v[j];
  return a;
}

double d1s[101], d2s[101], d3s[101], xs[101], ws[101];
std::vector<double> scratch(velm::quadrature_scratch(100));

void copy_in(const mxArray* a, int n, double* to) {
  const double* from = mxGetPr(a);
  for (int j = 0; j < n; ++j) to[j] = from[j];
}

mxArray* copy_out(const double* from, int n) {
  mxArray* a = mxCreateDoubleMatrix(n, 1, mxREAL);
  double* to = mxGetPr(a);
  for (int j = 0; j < n; ++j) to[j] = from[j];
  return a;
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
      copy_in(prhs[3], nt, xs);
      copy_in(prhs[4], nt, d1s);
      velm::lagrange_weights(nt, mxGetScalar(prhs[2]), xs, d1s, ws);
      plhs[0] = copy_out(ws, nt);
      return;
    }
    case 3: {
      const int n = count(prhs[1]), wz = count(prhs[2]), wo = count(prhs[3]);
      const int nt = n + wz + wo;
      copy_in(prhs[6], nt, d1s);
      copy_in(prhs[7], nt, d2s);
      copy_in(prhs[8], nt, d3s);
      copy_in(prhs[9], nt, xs);
      velm::collocation_weights(n, wz, wo, count(prhs[4]), count(prhs[5]), d1s, d2s, d3s, xs, ws);
      plhs[0] = copy_out(ws, nt);
      return;
    }
    case 4: {
      const int n = count(prhs[1]), wz = count(prhs[2]), wo = count(prhs[3]);
      const std::size_t nt = static_cast<std::size_t>(n + wz + wo);
      mxArray* arrays[5] = {};
      double* out[4] = {};
      const std::size_t cols[4] = {1, nt, nt, 1};
      for (int k = 0; k < 4; ++k) {
        arrays[k] = mxCreateDoubleMatrix(nt, cols[k], mxREAL);
        out[k] = mxGetPr(arrays[k]);
      }
      const velm::Status s = velm::matrices(n, velm::ends(wz != 0, wo != 0),
                                            {mxGetScalar(prhs[4]), mxGetScalar(prhs[5])},
                                            {{out[0], nt},
                                             velm::MatrixView::column_major(out[1], nt, nt),
                                             velm::MatrixView::column_major(out[2], nt, nt),
                                             {out[3], nt}},
                                            scratch);
      arrays[4] = mxCreateDoubleScalar(static_cast<double>(s.code));
      for (int k = 0; k < 5; ++k) {
        if (k < (nlhs < 1 ? 1 : nlhs))
          plhs[k] = arrays[k];
        else
          mxDestroyArray(arrays[k]);
      }
      return;
    }
    case 5: {
      const std::size_t n = mxGetNumberOfElements(prhs[1]);
      const std::size_t m = mxGetNumberOfElements(prhs[2]);
      plhs[0] = mxCreateDoubleMatrix(m, n, mxREAL);
      // An optional fourth input: the derivative order.
      const int order = nrhs > 3 ? static_cast<int>(mxGetScalar(prhs[3])) : 0;
      std::vector<double> derivative_scratch(
          velm::interp_scratch(n, static_cast<std::size_t>(order)));
      const velm::Status s =
          velm::interp({mxGetPr(prhs[1]), n}, {mxGetPr(prhs[2]), m}, order,
                       velm::MatrixView::column_major(mxGetPr(plhs[0]), m, n), derivative_scratch);
      if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(static_cast<double>(s.code));
      return;
    }
    case 6: {
      const std::size_t n = mxGetNumberOfElements(prhs[1]);
      plhs[0] = mxCreateDoubleMatrix(mxGetM(prhs[1]), mxGetN(prhs[1]), mxREAL);
      const velm::Status s =
          velm::quadrature({mxGetPr(prhs[1]), n}, {mxGetScalar(prhs[2]), mxGetScalar(prhs[3])},
                           {mxGetPr(plhs[0]), n}, scratch);
      if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(static_cast<double>(s.code));
      return;
    }
    default:
      mexErrMsgIdAndTxt("velm_probe:usage", "routine number must be 1 to 6");
  }
}
