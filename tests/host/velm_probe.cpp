// Test-only module: calls the core routines directly, with no input checks
// and no module storage, so that host tests can compare the real modules
// with the routines bit for bit.
//   [d1, d2, d3, x, unsettled] = velm_probe(1, n_interior, with_zero, with_one, alpha, beta)
//   w = velm_probe(2, n_total, point, nodes, deriv1)
//   w = velm_probe(3, n_interior, with_zero, with_one, node_index, weight_kind, d1, d2, d3, x)
//   [x, A, B, w, code] = velm_probe(4, n_interior, with_zero, with_one, alpha, beta)
//   [L, code] = velm_probe(5, nodes, points)
//   [W, code] = velm_probe(6, nodes, alpha, beta)
//   [x, W, D1, D2, code] = velm_probe(7, kind, n_interior, alpha, beta, a, b)
//   [x, L, g, W, code] = velm_probe(8, n_interior, geometry, alpha)
//   [Q, code] = velm_probe(9, nodes, a, b)
//   [w, code] = velm_probe(10, nodes)
//   [M, code] = velm_probe(11, breaks, counts, kind, alpha, beta, geometry, limit)
//   [L, code] = velm_probe(12, breaks, counts, kind, alpha, beta, geometry, x, element,
//                          points, order)
//   d = velm_probe(13): the solvers' defaults, as the core's option structs
//       hold them (fields bvp, pdepe and continuation, each a struct)
// 1 to 3 are the row routines; 4 to 12 the core entries, with the code of
// their status (0 when it is ok). Counts must already be whole numbers;
// vectors must be doubles. Routines 2 to 6 use static storage, as the
// modules do, and 4 to 6 write straight into the outputs: the cheapest form
// of the same work, for the host benchmark. 7 to 12 compute every output
// into their own vectors and copy it out.
// Kinds and geometries are numbers: a rule kind 0 to 3 (gauss, radau-left,
// radau-right, lobatto), a mesh kind 0 (lobatto) or 1 (radau), a geometry
// 0 (none) to 3 (sphere). M holds x, element (from 0), W and g as columns
// and D1, D2, J and L each as its compressed rows, a struct with rows,
// cols, row_ptr and col (from 0) and values; M and L are [] when the code
// is not 0. 12 rebuilds the mesh as velm_mesh_interp does, with no element
// limit, and checks x and element (from 1) against it.
#include <mex.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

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

// The values of a double array, copied: an empty one may have no data.
std::vector<double> values_of(const mxArray* a) {
  const std::size_t n = mxGetNumberOfElements(a);
  std::vector<double> v(n);
  for (std::size_t j = 0; j < n; ++j) v[j] = mxGetPr(a)[j];
  return v;
}

mxArray* matrix_of(const std::vector<double>& v, std::size_t m, std::size_t n) {
  mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
  for (std::size_t j = 0; j < m * n; ++j) mxGetPr(a)[j] = v[j];
  return a;
}

mxArray* code_of(const velm::Status& s) {
  return mxCreateDoubleScalar(static_cast<double>(s.code));
}

// Compressed rows in the caller's storage, and their struct for Octave.
struct Csr {
  std::size_t rows, cols;
  std::vector<std::int64_t> row_ptr, col;
  std::vector<double> values;
  Csr(std::size_t rows_, std::size_t cols_, std::size_t nonzeros)
      : rows(rows_), cols(cols_), row_ptr(rows_ + 1), col(nonzeros), values(nonzeros) {}
  velm::CsrSpan span() { return {row_ptr, col, values}; }
  mxArray* record() const {
    const char* fields[] = {"rows", "cols", "row_ptr", "col", "values"};
    mxArray* r = mxCreateStructMatrix(1, 1, 5, fields);
    mxSetField(r, 0, "rows", mxCreateDoubleScalar(static_cast<double>(rows)));
    mxSetField(r, 0, "cols", mxCreateDoubleScalar(static_cast<double>(cols)));
    std::vector<double> p(row_ptr.begin(), row_ptr.end()), c(col.begin(), col.end());
    mxSetField(r, 0, "row_ptr", matrix_of(p, p.size(), 1));
    mxSetField(r, 0, "col", matrix_of(c, c.size(), 1));
    mxSetField(r, 0, "values", matrix_of(values, values.size(), 1));
    return r;
  }
};

// The first max(nlhs, 1) of the arrays as outputs; the rest destroyed.
void hand_out(int nlhs, mxArray* plhs[], mxArray** arrays, int count) {
  for (int k = 0; k < count; ++k) {
    if (k < (nlhs < 1 ? 1 : nlhs))
      plhs[k] = arrays[k];
    else
      mxDestroyArray(arrays[k]);
  }
}

// The mesh table of inputs 1 to 6 (after the routine number).
velm::Status table_of(const mxArray* prhs[], int limit, velm::MeshTable& table) {
  const std::vector<double> breaks = values_of(prhs[1]), counts = values_of(prhs[2]);
  return velm::MeshTable::make(breaks, counts, static_cast<velm::MeshKind>(count(prhs[3])),
                               {mxGetScalar(prhs[4]), mxGetScalar(prhs[5])},
                               static_cast<velm::Geometry>(count(prhs[6])), table, limit);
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
      std::vector<double> work(velm::matrices_scratch(nt));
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
                                            work);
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
    case 7: {
      const auto kind = static_cast<velm::RuleKind>(count(prhs[1]));
      const int n_interior = count(prhs[2]);
      const std::size_t n =
          static_cast<std::size_t>(n_interior + velm::end_nodes(velm::ends_of(kind)));
      std::vector<double> x(n), W(n), D1(n * n), D2(n * n), work(velm::rule_scratch(n));
      const velm::Status s =
          velm::rule(kind, n_interior, {mxGetScalar(prhs[3]), mxGetScalar(prhs[4])},
                     {mxGetScalar(prhs[5]), mxGetScalar(prhs[6])},
                     {x, W, velm::MatrixView::column_major(D1.data(), n, n),
                      velm::MatrixView::column_major(D2.data(), n, n)},
                     work);
      mxArray* out[5] = {matrix_of(x, n, 1), matrix_of(W, n, 1), matrix_of(D1, n, n),
                         matrix_of(D2, n, n), code_of(s)};
      hand_out(nlhs, plhs, out, 5);
      return;
    }
    case 8: {
      const int n_interior = count(prhs[1]);
      const std::size_t n = static_cast<std::size_t>(n_interior) + 1;
      std::vector<double> x(n), L(n * n), g(n), W(n), work(velm::symmetric_scratch(n));
      const velm::Status s = velm::symmetric(
          n_interior, static_cast<velm::Geometry>(count(prhs[2])), mxGetScalar(prhs[3]),
          {x, velm::MatrixView::column_major(L.data(), n, n), g, W}, work);
      mxArray* out[5] = {matrix_of(x, n, 1), matrix_of(L, n, n), matrix_of(g, 1, n),
                         matrix_of(W, n, 1), code_of(s)};
      hand_out(nlhs, plhs, out, 5);
      return;
    }
    case 9: {
      const std::vector<double> x = values_of(prhs[1]);
      const std::size_t n = x.size();
      std::vector<double> Q(n * n), work(velm::integration_scratch(n));
      const velm::Status s =
          velm::integration(x, {mxGetScalar(prhs[2]), mxGetScalar(prhs[3])},
                            velm::MatrixView::column_major(Q.data(), n, n), work);
      mxArray* out[2] = {matrix_of(Q, n, n), code_of(s)};
      hand_out(nlhs, plhs, out, 2);
      return;
    }
    case 10: {
      const std::vector<double> x = values_of(prhs[1]);
      std::vector<double> w(x.size()), work(velm::barycentric_scratch(x.size()));
      const velm::Status s = velm::barycentric(x, w, work);
      mxArray* out[2] = {matrix_of(w, mxGetM(prhs[1]), mxGetN(prhs[1])), code_of(s)};
      hand_out(nlhs, plhs, out, 2);
      return;
    }
    case 11: {
      velm::MeshTable table;
      velm::Status s = table_of(prhs, count(prhs[7]), table);
      mxArray* out[2] = {nullptr, nullptr};
      if (s.ok()) {
        const velm::MeshLayout l = velm::mesh_layout(table);
        const bool body = table.geometry() != velm::Geometry::none;
        const std::size_t n = l.nodes;
        std::vector<double> x(n), W(n), g(body ? n : 0), work(velm::mesh_scratch(table));
        std::vector<std::int64_t> element(n);
        Csr D1(n, n, l.nonzeros), D2(n, n, l.nonzeros);
        Csr J(l.continuity_rows, n, l.continuity_nonzeros);
        Csr L(body ? n : 0, n, body ? l.nonzeros : 0);
        s = velm::mesh(
            table,
            {x, element, D1.span(), D2.span(), J.span(), W, body ? L.span() : velm::CsrSpan{}, g},
            work);
        if (s.ok()) {
          const char* fields[] = {"x", "element", "D1", "D2", "W", "J", "L", "g"};
          out[0] = mxCreateStructMatrix(1, 1, 8, fields);
          const std::vector<double> from0(element.begin(), element.end());
          mxSetField(out[0], 0, "x", matrix_of(x, n, 1));
          mxSetField(out[0], 0, "element", matrix_of(from0, n, 1));
          mxSetField(out[0], 0, "D1", D1.record());
          mxSetField(out[0], 0, "D2", D2.record());
          mxSetField(out[0], 0, "W", matrix_of(W, n, 1));
          mxSetField(out[0], 0, "J", J.record());
          mxSetField(out[0], 0, "L", L.record());
          mxSetField(out[0], 0, "g", matrix_of(g, g.size(), 1));
        }
      }
      if (out[0] == nullptr) out[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
      out[1] = code_of(s);
      hand_out(nlhs, plhs, out, 2);
      return;
    }
    case 12: {
      velm::MeshTable table;
      velm::Status s = table_of(prhs, velm::no_limit, table);
      const std::vector<double> x = values_of(prhs[7]), element = values_of(prhs[8]);
      const std::vector<double> points = values_of(prhs[9]);
      const int order = count(prhs[10]);
      if (s.ok()) s = velm::mesh_matches("M", x, element, 1, table);
      std::size_t nonzeros = 0;
      if (s.ok()) s = velm::mesh_interp_layout(table, points, nonzeros);
      mxArray* out[2] = {nullptr, nullptr};
      if (s.ok()) {
        Csr L(points.size(), table.nodes(), nonzeros);
        std::vector<double> work(velm::mesh_interp_scratch(table, order));
        s = velm::mesh_interp(table, points, order, L.span(), work);
        if (s.ok()) out[0] = L.record();
      }
      if (out[0] == nullptr) out[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
      out[1] = code_of(s);
      hand_out(nlhs, plhs, out, 2);
      return;
    }
    case 13: {
      const velm::BvpOptions bvp;
      const velm::PdeOptions pde;
      const velm::ContinuationOptions branch;
      // Each field a value, or [] when the core leaves it to another (an
      // empty AbsTol: RelTol).
      auto of = [](std::initializer_list<std::pair<const char*, mxArray*>> fields) {
        mxArray* st = mxCreateStructMatrix(1, 1, 0, nullptr);
        for (const auto& [name, value] : fields) {
          mxAddField(st, name);
          mxSetField(st, 0, name, value);
        }
        return st;
      };
      auto number = [](double v) { return mxCreateDoubleScalar(v); };
      auto none = [] { return mxCreateDoubleMatrix(0, 0, mxREAL); };
      const char* fields[] = {"bvp", "pdepe", "continuation"};
      mxArray* d = mxCreateStructMatrix(1, 1, 3, fields);
      mxSetField(d, 0, "bvp",
                 of({{"RelTol", number(bvp.rtol)},
                     {"AbsTol", bvp.atol.empty() ? none() : number(bvp.atol[0])},
                     {"NMax", number(static_cast<double>(bvp.max_nodes))},
                     {"Verbose", number(bvp.verbose)}}));
      mxSetField(d, 0, "pdepe",
                 of({{"RelTol", number(pde.rtol)},
                     {"MaxOrder", number(pde.max_order)},
                     {"Degree", number(pde.degree)},
                     {"MaxNodes", number(static_cast<double>(pde.max_nodes))}}));
      mxSetField(d, 0, "continuation",
                 of({{"MaxPoints", number(static_cast<double>(branch.max_points))}}));
      plhs[0] = d;
      return;
    }
    default:
      mexErrMsgIdAndTxt("velm_probe:usage", "routine number must be 1 to 13");
  }
}
