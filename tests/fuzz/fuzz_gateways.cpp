// libFuzzer harness: drives the gateways, with their input checks and
// routines, through the stand-in host. Every call must either be refused
// under the function's own identifier with every output it created
// destroyed and no output slot written, or return exactly the requested
// outputs holding the core's results. velm_bvp runs the stand-in's fixed
// functions as the user's, in both ways a host reports their errors (a
// trapped MException, or Octave's exception out of the call); its errors
// and Ctrl-C must come out as the host raised them, with every array the
// gateway made destroyed. velm_continuation does the same on a branch of
// the stand-in's problem, whose points must be the core's own. velm_pdepe
// (both ways again) integrates the stand-in's time-dependent problem to the
// core's own bits, and velm_pdeval evaluates a solution as pde_eval does.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/check.hpp>
#include <velm/continuation.hpp>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

#include "stand_in.hpp"

// The gateways share the MEX entry signature (output count, output slots, input count, inputs), so
// the table below can hold them all behind one pointer type. The two octave variants of a solver
// are separate entry points, tested against the same prefix and limits as their plain twins.
void velm1_gateway(int, mxArray*[], int, const mxArray*[]);
void velm2_gateway(int, mxArray*[], int, const mxArray*[]);
void velm3_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_matrices_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_interp_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_quadrature_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_rule_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_symmetric_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_integration_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_barycentric_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_bvp_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_bvp_octave_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_bvp_eval_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_continuation_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_continuation_octave_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_pdepe_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_pdepe_octave_gateway(int, mxArray*[], int, const mxArray*[]);
void velm_pdeval_gateway(int, mxArray*[], int, const mxArray*[]);

namespace {

using Gateway = void (*)(int, mxArray*[], int, const mxArray*[]);

// One row of the table: a gateway with the contract its calls are held to. The prefix is compared
// over its full length, colon included, so an identifier starting "velm_bvp_eval:" does not pass
// for "velm_bvp:".
struct Function {
  const char* prefix;
  Gateway gateway;
  // A call that returns must have had at least required inputs and at most n_inputs, except that
  // the solvers running user functions may take 32 more, and velm_pdeval's values form needs 4
  // rather than the 2 of the table. Asking for more than max_outputs must be refused.
  int n_inputs, max_outputs, required;
};
// The position in this table is the number f used throughout: check_values branches on 0 to 9, and
// the three constants below mark where the solver groups start. Inserting or moving a row means
// changing those constants and the literal tests on f together.
const Function functions[] = {{"velm1:", velm1_gateway, 5, 4, 5},
                              {"velm2:", velm2_gateway, 5, 1, 5},
                              {"velm3:", velm3_gateway, 10, 1, 10},
                              {"velm_matrices:", velm_matrices_gateway, 6, 4, 5},
                              {"velm_interp:", velm_interp_gateway, 3, 1, 2},
                              {"velm_quadrature:", velm_quadrature_gateway, 4, 1, 3},
                              {"velm_rule:", velm_rule_gateway, 5, 4, 2},
                              {"velm_symmetric:", velm_symmetric_gateway, 3, 4, 2},
                              {"velm_integration:", velm_integration_gateway, 2, 1, 1},
                              {"velm_barycentric:", velm_barycentric_gateway, 1, 1, 1},
                              {"velm_bvp:", velm_bvp_gateway, 4, 1, 3},
                              {"velm_bvp:", velm_bvp_octave_gateway, 4, 1, 3},
                              {"velm_bvp_eval:", velm_bvp_eval_gateway, 4, 2, 2},
                              {"velm_continuation:", velm_continuation_gateway, 6, 1, 5},
                              {"velm_continuation:", velm_continuation_octave_gateway, 6, 1, 5},
                              {"velm_pdepe:", velm_pdepe_gateway, 7, 2, 6},
                              {"velm_pdepe:", velm_pdepe_octave_gateway, 7, 2, 6},
                              {"velm_pdeval:", velm_pdeval_gateway, 4, 2, 2}};
// Rows 10 to 12 go to fuzz_bvp, 13 and 14 to fuzz_branch, 15 to 17 to fuzz_pde. Within a group the
// order also counts: first + 1 is taken as the octave variant, and first + 2 as the evaluator
// where there is one.
constexpr int first_bvp = 10;
constexpr int first_branch = 13;
constexpr int first_pde = 15;
constexpr int n_functions = sizeof functions / sizeof functions[0];

// Aborting makes libFuzzer report a crash and keep the input that led to it. It also means that
// code after a failed check can rely on the checked condition.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

// The values are copied as they stand, so v must already be in the host's column-major order and
// hold rows * cols numbers. The guard skips memcpy for an empty vector, whose data pointer may be
// null.
mxArray doubles(const std::vector<double>& v, std::size_t rows, std::size_t cols) {
  mxArray a;
  a.rows = rows;
  a.cols = cols;
  a.data.resize(v.size() * sizeof(double));
  if (!v.empty()) std::memcpy(a.data.data(), v.data(), a.data.size());
  return a;
}
mxArray scalar(double v) { return doubles({v}, 1, 1); }
// Each character fills one element of the host's char size: the element is zeroed and its first
// byte set, which gives the character's value on a little-endian machine. There is no terminating
// zero, since cols carries the length.
mxArray text(const char* t) {
  mxArray a;
  a.class_id = mxCHAR_CLASS;
  a.rows = 1;
  a.cols = std::strlen(t);
  const std::size_t size = stand_in::element_size(mxCHAR_CLASS);
  a.data.assign(a.cols * size, 0);
  for (std::size_t k = 0; k < a.cols; ++k) a.data[k * size] = static_cast<unsigned char>(t[k]);
  return a;
}
// The characters of a char array, as the gateways read them.
std::string text_of(const mxArray& a) {
  char buf[64];
  mxGetString(&a, buf, sizeof buf);
  return buf;
}
mxArray column(const double* v, int n) { return doubles(std::vector<double>(v, v + n), n, 1); }

// Values that sit at the edges of input checks: both zeros, fractions, NaN and the infinities, a
// huge and the smallest positive double, and the numbers on either side of the 32-bit int limits.
// For example 2147483647 fits an int while 2147483648 is one too many.
double special(FuzzedDataProvider& in) {
  static const double values[] = {0,
                                  -0.0,
                                  1,
                                  -1,
                                  2,
                                  0.5,
                                  2.9,
                                  -1.5,
                                  3,
                                  98,
                                  99,
                                  100,
                                  101,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  1e300,
                                  5e-324,
                                  2147483647.0,
                                  2147483648.0,
                                  -2147483648.0,
                                  -2147483649.0};
  return in.PickValueInArray(values);
}

// An array of any class and shape, filled from the input.
mxArray any_array(FuzzedDataProvider& in) {
  mxArray a;
  a.class_id = static_cast<mxClassID>(in.ConsumeIntegralInRange<int>(0, mxFUNCTION_CLASS));
  // Shapes are a scalar, a column, a row, a small matrix, or an empty array with 0 rows. The
  // ranges start at 0, so the middle three can turn out empty as well, for instance 0 x 1 or 5 x
  // 0.
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      a.rows = a.cols = 1;
      break;
    case 1:
      a.rows = in.ConsumeIntegralInRange<int>(0, 105);
      a.cols = 1;
      break;
    case 2:
      a.rows = 1;
      a.cols = in.ConsumeIntegralInRange<int>(0, 105);
      break;
    case 3:
      a.rows = in.ConsumeIntegralInRange<int>(0, 11);
      a.cols = in.ConsumeIntegralInRange<int>(0, 11);
      break;
    default:
      a.rows = 0;
      a.cols = in.ConsumeIntegralInRange<int>(0, 3);
      break;
  }
  // The complex and sparse flags are each set about one time in ten, so that most arrays get past
  // the check for them and reach the later ones.
  a.complex = in.ConsumeIntegralInRange<int>(0, 9) == 0;
  a.sparse = in.ConsumeIntegralInRange<int>(0, 9) == 0;
  const std::size_t size = stand_in::element_size(a.class_id);
  a.data.resize(a.rows * a.cols * size);
  for (std::size_t k = 0; k < a.rows * a.cols; ++k) {
    // Half of the double elements come from the edge values, because eight random bytes would
    // rarely give an integer, a zero or a NaN. The class is tested first, so other classes spend
    // no input byte on the choice.
    if (a.class_id == mxDOUBLE_CLASS && in.ConsumeBool()) {
      const double v = special(in);
      std::memcpy(&a.data[k * size], &v, size);
    } else {
      for (std::size_t b = 0; b < size; ++b)
        a.data[k * size + b] = in.ConsumeIntegral<std::uint8_t>();
    }
  }
  return a;
}

// Declared ahead of its definition because optional() below calls it.
double first(const mxArray& a);

// An optional scalar input k (0-based): 0 when not given or given as [].
double optional(const std::vector<mxArray>& args, std::size_t k) {
  return args.size() > k && !args[k].data.empty() ? first(args[k]) : 0.0;
}

// The first element as a double, for the numeric classes a scalar input takes.
double first(const mxArray& a) {
  const unsigned char* p = a.data.data();
  switch (a.class_id) {
    case mxDOUBLE_CLASS: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
    case mxSINGLE_CLASS: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case mxINT8_CLASS:
      return static_cast<std::int8_t>(p[0]);
    case mxUINT8_CLASS:
      return p[0];
    case mxLOGICAL_CLASS:
      return p[0] ? 1.0 : 0.0;
    case mxINT16_CLASS: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case mxUINT16_CLASS: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case mxINT32_CLASS: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case mxUINT32_CLASS: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case mxINT64_CLASS: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return static_cast<double>(v);
    }
    case mxUINT64_CLASS: {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      return static_cast<double>(v);
    }
    // Reached for char, cell, struct and function arrays, among others. Since callers decode
    // arguments only after the gateway accepted them, getting here means the gateway let through a
    // class it had to turn down.
    default:
      fail("a scalar input of a class that should have been refused");
  }
}
// The cast drops any fraction, so 2.9 counts as 2. The value must lie in the range of int, which
// callers get from asking only about inputs the gateway has accepted.
int count(const mxArray& a) { return static_cast<int>(first(a)); }
// Element i as a double, for the numeric classes.
double element(const mxArray& a, std::size_t i) {
  mxArray one = a;
  const std::size_t size = stand_in::element_size(a.class_id);
  one.data.assign(a.data.begin() + static_cast<std::ptrdiff_t>(i * size),
                  a.data.begin() + static_cast<std::ptrdiff_t>((i + 1) * size));
  return first(one);
}
// A view of the array's own storage, with no check of the class: the caller must know that the
// array is double, and the pointer lasts only as long as the array's data is left alone.
const double* values(const mxArray& a) { return reinterpret_cast<const double*>(a.data.data()); }

// Equal values, NaN matching NaN.
bool same(const double* got, const double* want, int n) {
  for (int j = 0; j < n; ++j)
    if (!(got[j] == want[j] || (std::isnan(got[j]) && std::isnan(want[j])))) return false;
  return true;
}

void expect_shape(const mxArray* a, std::size_t rows, std::size_t cols) {
  if (a->rows != rows || a->cols != cols) fail("output of the wrong shape");
}

// The interior zeros of an accepted node set increase strictly inside (0, 1).
void expect_node_set(const double* x, int n, int wz) {
  for (int i = 0; i < n; ++i)
    if (!(x[wz + i] > (i == 0 ? 0.0 : x[wz + i - 1]) && x[wz + i] < 1.0))
      fail("an accepted node set has a zero out of order or outside (0, 1)");
}

// The accepted call's outputs must equal the routines' results for the
// first elements of its inputs.
void check_values(int f, const std::vector<mxArray>& args, mxArray** out, int n_out) {
  std::array<double, 101> d1{}, d2{}, d3{}, x{}, w{};
  int n_total = 0;
  const double* got[4] = {};
  for (int k = 0; k < n_out; ++k) got[k] = reinterpret_cast<const double*>(out[k]->data.data());
  // velm1 and velm_matrices take the same five leading inputs: the interior count, the two end
  // flags and the two exponents.
  if (f == 0 || f == 3) {
    const int n = count(args[0]), wz = count(args[1]), wo = count(args[2]);
    n_total = n + wz + wo;
    if (f == 0) {
      velm::jacobi_nodes(n, wz, wo, first(args[3]), first(args[4]), d1.data(), d2.data(), d3.data(),
                         x.data());
      expect_node_set(x.data(), n, wz);
      const double* want[4] = {d1.data(), d2.data(), d3.data(), x.data()};
      for (int k = 0; k < n_out; ++k) {
        if (!same(got[k], want[k], n_total)) fail("velm1 output differs from jacobi_nodes");
        expect_shape(out[k], n_total, 1);
      }
      return;
    }
    const std::size_t nt = n_total;
    // Sets larger than the arrays here are checked in the host tests.
    if (nt > x.size()) return;
    std::vector<double> A(nt * nt), B(nt * nt), scratch(velm::matrices_scratch(nt));
    if (!velm::matrices(n, velm::ends(wz != 0, wo != 0), {first(args[3]), first(args[4])},
                        {{x.data(), nt},
                         velm::MatrixView::column_major(A.data(), nt, nt),
                         velm::MatrixView::column_major(B.data(), nt, nt),
                         {w.data(), nt}},
                        scratch)
             .ok())
      fail("velm_matrices accepted what the core refuses");
    expect_node_set(x.data(), n, wz);
    // The order of want is the gateway's output order: nodes, the two square matrices, then
    // weights. cols gives the matching widths, so one loop checks column vectors and nt x nt
    // matrices alike.
    const double* want[4] = {x.data(), A.data(), B.data(), w.data()};
    const std::size_t cols[4] = {1, nt, nt, 1};
    for (int k = 0; k < n_out; ++k) {
      expect_shape(out[k], nt, cols[k]);
      if (!same(got[k], want[k], static_cast<int>(nt * cols[k])))
        fail("velm_matrices output differs from collocation_matrices");
    }
    return;
  }
  // Input 0 plays no part in the expected result. The count is input 1, followed by the point, the
  // nodes and the array that the seed call fills with d1 from jacobi_nodes.
  if (f == 1) {
    n_total = count(args[1]);
    velm::lagrange_weights(n_total, first(args[2]), values(args[3]), values(args[4]), w.data());
    if (!same(got[0], w.data(), n_total)) fail("velm2 output differs from lagrange_weights");
    expect_shape(out[0], n_total, 1);
    return;
  }
  if (f == 2) {
    const int n = count(args[1]), wz = count(args[2]), wo = count(args[3]);
    const int kind = count(args[5]);
    n_total = n + wz + wo;
    // The index input is decoded only when kind is not 3 and there is at least one node. In the
    // other cases a mutation may have left anything in that slot, and count() would abort on a
    // class it cannot decode.
    const int index = kind == 3 || n_total == 0 ? 0 : count(args[4]);
    velm::collocation_weights(n, wz, wo, index, kind, values(args[6]), values(args[7]),
                              values(args[8]), values(args[9]), w.data());
    if (!same(got[0], w.data(), n_total)) fail("velm3 output differs from collocation_weights");
    expect_shape(out[0], n_total, 1);
    return;
  }
  // The interval is an optional trailing input: when it is not given, the core's default Interval
  // stands in for it. When it is given, its first two doubles are the ends.
  const auto interval_at = [&](std::size_t k) {
    return args.size() > k ? velm::Interval{values(args[k])[0], values(args[k])[1]}
                           : velm::Interval{};
  };
  // want and shapes list the outputs in the gateway's order, and only the first n_out are
  // compared, so a call asking for one output is not judged on the rest. Shape is checked first
  // because the value comparison reads as many elements as the core produced.
  const auto compare = [&](const char* name, std::initializer_list<const std::vector<double>*> want,
                           std::initializer_list<std::array<std::size_t, 2>> shapes) {
    int k = 0;
    auto shape = shapes.begin();
    for (auto it = want.begin(); it != want.end() && k < n_out; ++it, ++k, ++shape) {
      expect_shape(out[k], (*shape)[0], (*shape)[1]);
      if (!same(got[k], (*it)->data(), static_cast<int>((*it)->size()))) fail(name);
    }
  };
  // The text is read by the core's own check, so the harness accepts exactly the spellings the
  // core does. The size follows from the kind: the ends it includes add one node each, so 5
  // interior nodes with both ends make 7.
  if (f == 6) {
    velm::RuleKind kind{};
    if (!velm::check::rule_kind("kind", text_of(args[0]), kind).ok())
      fail("velm_rule accepted an unknown kind");
    const int ni = count(args[1]);
    const velm::Ends ends = velm::ends_of(kind);
    const std::size_t nt =
        static_cast<std::size_t>(ni + velm::left_nodes(ends) + velm::right_nodes(ends));
    // Sets too large to form again here are checked in the host tests.
    if (nt > 1000) return;
    // The column_major views make the core write these buffers in the host's storage order, so
    // they can be compared with the outputs element by element without transposing.
    std::vector<double> xr(nt), W(nt), D1(nt * nt), D2(nt * nt), scratch(velm::rule_scratch(nt));
    const velm::Exponents e{optional(args, 2), optional(args, 3)};
    if (!velm::rule(kind, ni, e, interval_at(4),
                    {xr, W, velm::MatrixView::column_major(D1.data(), nt, nt),
                     velm::MatrixView::column_major(D2.data(), nt, nt)},
                    scratch)
             .ok())
      fail("velm_rule accepted what the core refuses");
    compare("velm_rule output differs from the core's", {&xr, &W, &D1, &D2},
            {{nt, 1}, {nt, 1}, {nt, nt}, {nt, nt}});
    return;
  }
  // velm_symmetric has one node more than the interior count, so ni = 4 gives 5 nodes and a 5 x 5
  // operator. The third output is a row, 1 x nt, while the first and last are columns.
  if (f == 7) {
    velm::Geometry g{};
    if (!velm::check::geometry("geometry", text_of(args[1]), g).ok())
      fail("velm_symmetric accepted an unknown geometry");
    const int ni = count(args[0]);
    const std::size_t nt = static_cast<std::size_t>(ni + 1);
    // Sets too large to form again here are checked in the host tests.
    if (nt > 1000) return;
    std::vector<double> xs(nt), L(nt * nt), gr(nt), W(nt), scratch(velm::symmetric_scratch(nt));
    if (!velm::symmetric(ni, g, optional(args, 2),
                         {xs, velm::MatrixView::column_major(L.data(), nt, nt), gr, W}, scratch)
             .ok())
      fail("velm_symmetric accepted what the core refuses");
    compare("velm_symmetric output differs from the core's", {&xs, &L, &gr, &W},
            {{nt, 1}, {nt, nt}, {1, nt}, {nt, 1}});
    return;
  }
  // From here on the first input is the node vector itself. Its length is rows * cols, so rows and
  // columns are both allowed, and so is an empty array of any shape.
  const mxArray& nodes = args[0];
  const int n = static_cast<int>(nodes.rows * nodes.cols);
  if (n > 0 && nodes.rows != 1 && nodes.cols != 1) fail("a node matrix was accepted");
  // Compares the nodes in pairs. Interpolation weights divide by differences of nodes, so two
  // equal nodes have no answer and must not get through the gateway.
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < j; ++k)
      if (!std::isfinite(values(nodes)[j]) || values(nodes)[k] == values(nodes)[j])
        fail("repeated or non-finite nodes were accepted");
  const std::span<const double> xs{values(nodes), static_cast<std::size_t>(n)};
  std::vector<double> scratch(velm::quadrature_scratch(xs.size()));
  // velm_integration returns a square matrix, and velm_barycentric one value per node in the
  // orientation of its input. The work array is the sum of both scratch sizes, so it is large
  // enough for whichever of the two runs.
  if (f == 8 || f == 9) {
    const std::size_t nn = xs.size();
    std::vector<double> r(f == 8 ? nn * nn : nn),
        work(velm::integration_scratch(nn) + velm::barycentric_scratch(nn));
    const velm::Status st =
        f == 8 ? velm::integration(xs, interval_at(1),
                                   velm::MatrixView::column_major(r.data(), nn, nn), work)
               : velm::barycentric(xs, r, work);
    if (!st.ok()) fail("accepted what the core refuses");
    if (f == 8)
      compare("velm_integration output differs from the core's", {&r}, {{nn, nn}});
    else
      compare("velm_barycentric output differs from the core's", {&r}, {{nodes.rows, nodes.cols}});
    return;
  }
  // The result has one row per evaluation point and one column per node. The derivative order is 0
  // when the third input is left out or given as [].
  if (f == 4) {
    const std::size_t m = args[1].rows * args[1].cols;
    const int order = args.size() > 2 && !args[2].data.empty() ? count(args[2]) : 0;
    std::vector<double> L(m * n), work(velm::interp_scratch(xs.size(), xs.size()));
    if (!velm::interp(xs, {values(args[1]), m}, order,
                      velm::MatrixView::column_major(L.data(), m, xs.size()), work)
             .ok())
      fail("velm_interp accepted what the core refuses");
    expect_shape(out[0], m, n);
    if (!same(got[0], L.data(), static_cast<int>(L.size())))
      fail("velm_interp output differs from interpolation_matrix");
    return;
  }
  // An exponent of -1 or less makes the weight function's integral diverge at that end. The test
  // is negated so that NaN is rejected along with the values out of range.
  const double alpha = first(args[1]), beta = first(args[2]);
  if (!(alpha > -1 && beta > -1 && std::isfinite(alpha) && std::isfinite(beta)))
    fail("velm_quadrature accepted an exponent outside (-1, Inf)");
  if (!velm::quadrature(xs, {alpha, beta}, interval_at(3), {w.data(), xs.size()}, scratch).ok())
    fail("velm_quadrature accepted what the core refuses");
  // The weights come back in the shape of the nodes, so that a row of nodes gives a row of
  // weights.
  expect_shape(out[0], nodes.rows, nodes.cols);
  if (!same(got[0], w.data(), n)) fail("velm_quadrature output differs from its routines");
}

// --- velm_bvp and velm_bvp_eval ------------------------------------------------

mxArray handle(int function) {
  mxArray a;
  a.class_id = mxFUNCTION_CLASS;
  a.rows = a.cols = 1;
  a.function = function;
  return a;
}

// A 1 x 1 struct kept as two parallel lists, names[k] belonging to items[k]. The values are held
// by shared pointers, so copying the struct copies the pointers and both copies see the same field
// arrays.
mxArray record(const std::vector<std::pair<const char*, mxArray>>& fields) {
  mxArray a;
  a.class_id = mxSTRUCT_CLASS;
  a.rows = a.cols = 1;
  for (const auto& [name, value] : fields) {
    a.names.emplace_back(name);
    a.items.push_back(std::make_shared<mxArray>(value));
  }
  return a;
}

// A 1 x count cell, whose items are held by shared pointers like the fields of a struct.
mxArray cell(const std::vector<mxArray>& items) {
  mxArray a;
  a.class_id = mxCELL_CLASS;
  a.rows = 1;
  a.cols = items.size();
  for (const mxArray& v : items) a.items.push_back(std::make_shared<mxArray>(v));
  return a;
}

// A rows x cols host array of values held row by row.
mxArray from_rows(const std::vector<double>& v, std::size_t rows, std::size_t cols) {
  std::vector<double> c(rows * cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t k = 0; k < cols; ++k) c[k * rows + r] = v[r * cols + k];
  return doubles(c, rows, cols);
}

// Field `name` of a struct the gateway returned, or nullptr.
const mxArray* field_of(const mxArray* s, const char* name) {
  for (std::size_t k = 0; k < s->names.size(); ++k)
    if (s->names[k] == name) return s->items[k].get();
  return nullptr;
}

// The values of a returned double array, held row by row.
std::vector<double> rows_of(const mxArray* a) {
  if (a == nullptr || a->class_id != mxDOUBLE_CLASS)
    fail("a solution field is missing or not double");
  std::vector<double> v(a->rows * a->cols);
  const double* d = values(*a);
  for (std::size_t r = 0; r < a->rows; ++r)
    for (std::size_t k = 0; k < a->cols; ++k) v[r * a->cols + k] = d[k * a->rows + r];
  return v;
}

// The problem of the stand-in's good functions, solved by the core itself.
struct BvpCase {
  std::size_t n = 1, m = 0;
  std::vector<double> x, y, p;  // y: n x M, row by row
  velm::BvpOptions options;
  bool fun_jac = false, bc_jac = false;
};

velm::Status solve_directly(const BvpCase& c, velm::BvpSolution& sol) {
  const std::size_t n = c.n, m = c.m;
  velm::BvpProblem pb;
  pb.n = n;
  pb.x = c.x;
  pb.y = c.y;
  pb.p = c.p;
  // Arrays run component by component: value j of component k is at k * N + j. The sizes are
  // captured by value, so the callbacks do not depend on c.
  pb.fun = [n](auto x, auto y, auto, auto f) {
    const std::size_t N = x.size();
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < N; ++j) f[k * N + j] = -y[k * N + j] + x[j];
    return velm::Callback::ok;
  };
  // With R regions (multipoint, ya and yb n x R): y continuous at the interfaces.
  pb.bc = [n, m](auto ya, auto yb, auto p, auto r) {
    const std::size_t R = ya.size() / n;
    for (std::size_t i = 0; i < n; ++i) r[i] = ya[i * R] - 1;
    for (std::size_t k = 1; k < R; ++k)
      for (std::size_t i = 0; i < n; ++i) r[k * n + i] = yb[i * R + k - 1] - ya[i * R + k];
    for (std::size_t q = 0; q < m; ++q) r[R * n + q] = p[q] - yb[(q % n) * R + R - 1];
    return velm::Callback::ok;
  };
  // Constant derivatives: -1 on the diagonal of dfdy, stored as one run of N values per entry, and
  // 0 for the parameters. This callback also serves when the gateway got the Jacobian as a matrix,
  // because the numbers are the same.
  if (c.fun_jac)
    pb.fun_jac = [n](auto x, auto, auto, auto dfdy, auto dfdp) {
      const std::size_t N = x.size();
      for (std::size_t k = 0; k < n; ++k)
        for (std::size_t d = 0; d < n; ++d)
          for (std::size_t j = 0; j < N; ++j) dfdy[(k * n + d) * N + j] = k == d ? -1.0 : 0.0;
      for (double& v : dfdp) v = 0;
      return velm::Callback::ok;
    };
  // Derivatives of the n + m conditions of a problem with a single region. Row i < n has 1 at ya's
  // component i; row n + q has -1 at yb's component q mod n and 1 at parameter q.
  if (c.bc_jac)
    pb.bc_jac = [n, m](auto, auto, auto, auto dya, auto dyb, auto dp) {
      for (std::size_t i = 0; i < n + m; ++i) {
        for (std::size_t d = 0; d < n; ++d) {
          dya[i * n + d] = i < n && i == d ? 1.0 : 0.0;
          dyb[i * n + d] = i >= n && d == (i - n) % n ? -1.0 : 0.0;
        }
        for (std::size_t q = 0; q < m; ++q) dp[i * m + q] = i >= n && i - n == q ? 1.0 : 0.0;
      }
      return velm::Callback::ok;
    };
  return velm::solve_bvp(pb, c.options, sol);
}

// A solution of a small problem, for velm_bvp_eval: of two regions
// (multipoint conditions) or one.
const velm::BvpSolution& known_solution(std::size_t n, bool regions) {
  static velm::BvpSolution sols[2][3];
  velm::BvpSolution& s = sols[regions ? 1 : 0][n - 1];
  if (s.x.empty()) {
    BvpCase c;
    c.n = n;
    // The repeated 0.7 is what marks an interface: it splits the mesh into the regions [0, 0.7]
    // and [0.7, 2]. The single-region mesh has the same points without the repeat.
    c.x = regions ? std::vector<double>{0.0, 0.7, 0.7, 1.5, 2.0}
                  : std::vector<double>{0.0, 0.7, 1.5, 2.0};
    c.y.assign(n * c.x.size(), 0.5);
    c.options.rtol = 1e-6;
    if (!solve_directly(c, s).ok()) fail("the known problem was refused");
  }
  return s;
}

// Builds the struct that velm_bvp_eval takes as its first input. The degrees field is one more
// than the mesh's count for the element, so a count of 3 is stored as 4, and fuzz_bvp subtracts
// the 1 again when it rebuilds the mesh.
mxArray solution_record(const velm::BvpSolution& s) {
  const std::size_t N = s.x.size();
  std::vector<double> degrees;
  for (double k : s.mesh.counts()) degrees.push_back(k + 1);
  const std::vector<double> breaks(s.mesh.breaks().begin(), s.mesh.breaks().end());
  mxArray r = record({{"x", doubles(s.x, 1, N)},
                      {"y", from_rows(s.y, s.n, N)},
                      {"yp", from_rows(s.yp, s.n, N)},
                      {"solver", text("velm_bvp")},
                      {"breaks", doubles(breaks, 1, breaks.size())},
                      {"degrees", doubles(degrees, 1, degrees.size())}});
  // The field exists only for a solution with several regions. Its absence is what later selects
  // bvp_eval rather than bvp_eval_regions.
  if (!s.regions.empty()) {
    r.names.emplace_back("regions");
    r.items.push_back(std::make_shared<mxArray>(doubles(s.regions, 1, s.regions.size())));
  }
  return r;
}

// Replaces a field of the struct a with any array, or drops it.
void mutate_field(FuzzedDataProvider& in, mxArray& a) {
  static const char* extra[] = {"x",      "y",    "parameters", "breaks", "degrees",
                                "RelTol", "NMax", "regions",    "Nope"};
  std::string name = a.names.empty() || in.ConsumeBool()
                         ? in.PickValueInArray(extra)
                         : a.names[in.ConsumeIntegralInRange<std::size_t>(0, a.names.size() - 1)];
  for (std::size_t k = 0; k < a.names.size(); ++k)
    if (a.names[k] == name) {
      // A field that exists is dropped one time in four and otherwise replaced. names and items
      // are changed together to keep them parallel, and the replacement is a new array, so other
      // holders of the old one are not affected.
      if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        a.names.erase(a.names.begin() + static_cast<std::ptrdiff_t>(k));
        a.items.erase(a.items.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        a.items[k] = std::make_shared<mxArray>(any_array(in));
      }
      return;
    }
  a.names.push_back(name);
  a.items.push_back(std::make_shared<mxArray>(any_array(in)));
}

// Tells 0.0 from -0.0 and one NaN from another, so results agree only when the same arithmetic was
// done in the same order. The empty case returns before memcmp, which must not be given null
// pointers.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * 8) == 0);
}

// Handles velm_bvp in both error styles and velm_bvp_eval. The steps are: build a valid call
// together with its description c, perhaps damage it, run the gateway, check how it ended, and
// then compare with the core.
int fuzz_bvp(FuzzedDataProvider& in, int f) {
  const Function& fn = functions[f];
  const bool eval = f == first_bvp + 2, octave = f == first_bvp + 1;
  using stand_in::Function;
  std::vector<mxArray> args;
  BvpCase c;
  int kinds[4] = {stand_in::ode, stand_in::bc, -1, -1};  // ode, bc and the two Jacobians
  // While this holds, c describes exactly the call being made. Whatever breaks that link must
  // clear it, because it decides both whether user errors may come out and whether the solution is
  // compared with the core's.
  bool plain = true;  // every function good and every option understood
  if (!eval) {
    c.n = in.ConsumeIntegralInRange<std::size_t>(1, 3);
    c.m = in.ConsumeIntegralInRange<std::size_t>(0, 2);
    const std::size_t M = in.ConsumeIntegralInRange<std::size_t>(2, 6);
    const double a = in.ConsumeFloatingPointInRange<double>(-2, 1);
    const double b = a + in.ConsumeFloatingPointInRange<double>(0.25, 3);
    // The mesh is even, but its last point is b itself rather than a rounded a + (b - a). As b - a
    // is at least 0.25 and there are at most 6 points, the mesh increases strictly.
    for (std::size_t j = 0; j < M; ++j)
      c.x.push_back(j + 1 == M ? b
                               : a + (b - a) * static_cast<double>(j) / static_cast<double>(M - 1));
    for (std::size_t k = 0; k < c.n * M; ++k)
      c.y.push_back(in.ConsumeFloatingPointInRange<double>(-1, 1));
    for (std::size_t q = 0; q < c.m; ++q)
      c.p.push_back(in.ConsumeFloatingPointInRange<double>(-1, 1));
    static const int faults[] = {stand_in::raises, stand_in::wrong_shape, stand_in::not_finite,
                                 stand_in::single_class, stand_in::interrupted};
    // Each of the two functions is swapped for a faulty one in about one call in six, which leaves
    // roughly two thirds of the calls with both functions good.
    for (int k = 0; k < 2; ++k)
      if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
        kinds[k] = in.PickValueInArray(faults);
        plain = false;
      }
    std::vector<std::pair<const char*, mxArray>> options;
    // A tolerance of 0 leaves plain set. A refusal under the function's own identifier passes for
    // any call here, and if the gateway does accept the value, the core has to accept it as well.
    static const double rtols[] = {1e-3, 1e-5, 1e-2, 0.0};
    if (in.ConsumeBool()) {
      c.options.rtol = in.PickValueInArray(rtols);
      options.push_back({"RelTol", scalar(c.options.rtol)});
    }
    if (in.ConsumeBool()) {
      // The tolerance is given once for all components or once for each, and the core receives the
      // vector of the same length.
      c.options.atol.assign(in.ConsumeBool() ? c.n : 1, 1e-7);
      options.push_back({"AbsTol", doubles(c.options.atol, 1, c.options.atol.size())});
    }
    // A low limit, down to 2 nodes, can stop the solve before it meets the tolerance. This is how
    // the check at the end gets to see a short solve and its warning.
    if (in.ConsumeBool()) {
      c.options.max_nodes = in.ConsumeIntegralInRange<std::size_t>(2, 400);
      options.push_back({"NMax", scalar(static_cast<double>(c.options.max_nodes))});
    }
    // Vectorized and Stats are not copied into c.options, so they may change how the gateway calls
    // the functions or what it reports, but not one bit of the solution.
    if (in.ConsumeBool()) options.push_back({"Vectorized", text(in.ConsumeBool() ? "on" : "OFF")});
    if (in.ConsumeBool()) {
      c.options.verbose = in.ConsumeIntegralInRange<int>(0, 2);
      options.push_back({"Verbose", scalar(c.options.verbose)});
    }
    if (in.ConsumeBool()) options.push_back({"Stats", text("on")});
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 1:
        c.fun_jac = true;
        options.push_back({"FJacobian", handle(stand_in::ode_jac)});
        kinds[2] = stand_in::ode_jac;
        break;
      // The Jacobian as a constant: minus the identity, which reads the same by rows and by
      // columns. With parameters it becomes a cell of df/dy and an n x m block of zeros for df/dp.
      case 2: {
        c.fun_jac = true;
        std::vector<double> minus_one(c.n * c.n, 0.0);
        for (std::size_t k = 0; k < c.n; ++k) minus_one[k * c.n + k] = -1;
        mxArray dfdy = doubles(minus_one, c.n, c.n);
        options.push_back(
            {"FJacobian",
             c.m == 0 ? dfdy : cell({dfdy, doubles(std::vector<double>(c.n * c.m), c.n, c.m)})});
        break;
      }
      case 3:
        options.push_back(
            {"FJacobian", handle(in.ConsumeIntegralInRange<int>(0, stand_in::n_functions))});
        plain = false;
        break;
    }
    if (in.ConsumeBool()) {
      c.bc_jac = true;
      kinds[3] = stand_in::bc_jac;
      options.push_back({"BCJacobian", handle(stand_in::bc_jac)});
    }
    // MaxIter has no counterpart in c.options. With plain cleared, a call that returns is checked
    // for its structure but not for its numbers or warnings.
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
      options.push_back({"MaxIter", scalar(3)});
      plain = false;
    }
    std::vector<std::pair<const char*, mxArray>> guess = {{"x", doubles(c.x, 1, c.x.size())},
                                                          {"y", from_rows(c.y, c.n, c.x.size())}};
    if (c.m > 0) guess.push_back({"parameters", doubles(c.p, c.m, 1)});
    args = {handle(kinds[0]), handle(kinds[1]), record(guess), record(options)};
    // When no option was chosen, the struct is sometimes left out altogether, which gives the
    // three-input form of the call.
    if (options.empty() && in.ConsumeBool()) args.pop_back();
  } else {
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, 3);
    const velm::BvpSolution& s = known_solution(n, in.ConsumeBool());
    std::vector<double> points(in.ConsumeIntegralInRange<int>(0, 40));
    // The solution covers [0, 2], so some points fall a little outside it at either end. There may
    // also be no points at all, which must give an output with no columns.
    for (double& t : points) t = in.ConsumeFloatingPointInRange<double>(-0.1, 2.1);
    args = {solution_record(s), doubles(points, 1, points.size())};
    if (in.ConsumeBool()) {
      // Component numbers count from 1 as in the host. They may repeat, and an empty list stands
      // for all components. The order input can follow only when this one is present, since inputs
      // are positional.
      std::vector<double> idx(in.ConsumeIntegralInRange<std::size_t>(0, 4));
      for (double& c : idx) c = in.ConsumeIntegralInRange<int>(1, static_cast<int>(s.n));
      args.push_back(doubles(idx, 1, idx.size()));
      if (in.ConsumeBool()) args.push_back(scalar(in.ConsumeIntegralInRange<int>(0, 4)));
    }
  }
  // Up to three changes, each to a random argument and possibly to the same one twice. For a
  // struct, half the changes touch one field only, so that the other fields stay valid and the
  // checks behind the first are reached.
  const int mutations = in.ConsumeIntegralInRange<int>(0, 3);
  for (int k = 0; k < mutations && !args.empty(); ++k) {
    mxArray& a = args[in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1)];
    if (a.class_id == mxSTRUCT_CLASS && in.ConsumeBool())
      mutate_field(in, a);
    else
      a = in.ConsumeBool() ? scalar(special(in)) : any_array(in);
    plain = false;
  }
  int nrhs = static_cast<int>(args.size());
  // FuzzedDataProvider returns the low end of a range once its data has run out, so a short input
  // lands in this branch and ends as a call with no arguments. When nrhs exceeds the arguments
  // built, resize pads them with default arrays.
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
    nrhs = in.ConsumeIntegralInRange<int>(0, 6);
    args.resize(static_cast<std::size_t>(nrhs));
    plain = false;
  }
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 3);
  if (nlhs > fn.max_outputs) plain = false;

  std::vector<const mxArray*> prhs;
  // These pointers lead into args, so args must not be resized or reassigned from here on.
  for (const mxArray& a : args) prhs.push_back(&a);
  // A marker that is neither null nor a real array, so a gateway that stores even a null pointer
  // in a slot is noticed. It is only compared, not followed.
  mxArray* const untouched = reinterpret_cast<mxArray*>(0x1);
  // One slot more than the largest nlhs drawn, 3, so that a write just past the requested outputs
  // shows up as well.
  mxArray* plhs[4];
  for (auto& p : plhs) p = untouched;
  // Arrays and warnings left from the previous input must not be counted against this call.
  stand_in::created().clear();
  stand_in::warnings().clear();
  // Runs on each return path below, after the checks, since it is declared after the data they
  // use. Without it the early returns in the handlers would carry the call's memory over to the
  // next input.
  struct Release {
    ~Release() { stand_in::release_call_memory(); }
  } release;
  const bool host_errors = !plain && !eval;  // the user's functions may raise
  auto nothing_kept = [&] {
    if (!stand_in::created().empty()) fail("an array the gateway made outlived its error");
    for (auto* p : plhs)
      if (p != untouched) fail("an output slot was written before the error");
  };
  try {
    fn.gateway(nlhs, plhs, nrhs, prhs.data());
  } catch (const stand_in::OutOfMemory&) {
    stand_in::created().clear();
    return 0;
  } catch (const stand_in::Refusal& r) {
    // The own prefix is right for any refusal. The user's identifier is accepted only in the
    // trapping variant, where the gateway catches the error and raises it again, and only when a
    // faulty function may have been called.
    const bool own = std::strncmp(r.id.c_str(), fn.prefix, std::strlen(fn.prefix)) == 0;
    if (!own && !(host_errors && !octave && r.id == stand_in::error_id))
      fail("refusal under another identifier than the function's or the user's");
    nothing_kept();
    return 0;
  } catch (const stand_in::HostError&) {
    // Host exceptions pass through the gateway only in the octave variant. In the other one such
    // an escape would mean that an error was not trapped, so it fails even if a user function did
    // raise.
    if (!(octave && host_errors)) fail("a host error came out where none was raised");
    nothing_kept();
    return 0;
  } catch (const stand_in::Interrupt&) {
    if (!(octave && host_errors)) fail("an interrupt came out where none was raised");
    nothing_kept();
    return 0;
  }
  // velm_bvp passes bvp4c's extra parameters after options on to the user's functions.
  const int most = eval ? fn.n_inputs : fn.n_inputs + 32;
  if (nrhs < fn.required || nrhs > most || nlhs > fn.max_outputs)
    fail("a call of the wrong shape returned");
  // A call with nlhs = 0 still returns one output, the value the host assigns to ans.
  const int wanted = std::max(nlhs, 1);
  // The count is of outputs, not of the arrays inside them: velm_bvp's struct with all its fields
  // is expected to count as one. A temporary left alive makes the count too high.
  if (static_cast<int>(stand_in::created().size()) != wanted)
    fail("wrong number of arrays left: the gateway lost or kept some");
  // Slot k must be filled exactly when k < wanted. The equality of the two conditions catches both
  // an empty slot that was asked for and a filled one that was not.
  for (int k = 0; k < 4; ++k)
    if ((k < wanted) == (plhs[k] == untouched)) fail("output slots filled wrongly");

  // Unlike the solver's check further down, this one does not need plain: the expected values are
  // rebuilt from the arguments themselves, so a mutated call that was accepted is still compared.
  if (eval) {
    // The mesh of the fields as given, evaluated by the core: region by
    // region when the solution has regions (multipoint conditions).
    const mxArray* sol = prhs[0];
    const mxArray* regions = field_of(sol, "regions");
    const std::vector<double> ends = regions != nullptr ? rows_of(regions) : std::vector<double>{};
    const std::vector<double> breaks = rows_of(field_of(sol, "breaks"));
    std::vector<double> counts = rows_of(field_of(sol, "degrees"));
    // Undoes the + 1 of solution_record: the field stores degrees, the mesh is built from counts.
    for (double& k : counts) k -= 1;
    velm::MeshTable table;
    if (!velm::MeshTable::make(breaks, counts, velm::MeshKind::lobatto, {}, velm::Geometry::none,
                               table, 1000)
             .ok())
      fail("velm_bvp_eval accepted a mesh the core refuses");
    const mxArray* y = field_of(sol, "y");
    const std::size_t P = prhs[1]->rows * prhs[1]->cols;
    const std::vector<double> all = rows_of(y);
    // The rows idx picks (any numeric class), or all of them.
    std::vector<double> yr;
    std::size_t n = 0;
    const std::size_t given = nrhs > 2 ? prhs[2]->rows * prhs[2]->cols : 0;
    for (std::size_t i = 0; i < (given > 0 ? given : y->rows); ++i, ++n) {
      // From the host's numbering to one starting at 0. A component 0 becomes the largest size_t
      // through unsigned wrap-around and so fails the range test on the next line, as does one
      // past the last row.
      const std::size_t c = given > 0 ? static_cast<std::size_t>(element(*prhs[2], i)) - 1 : i;
      if (c >= y->rows) fail("velm_bvp_eval accepted a component it does not have");
      yr.insert(yr.end(), all.begin() + static_cast<std::ptrdiff_t>(c * y->cols),
                all.begin() + static_cast<std::ptrdiff_t>((c + 1) * y->cols));
    }
    const int order = nrhs > 3 && !prhs[3]->data.empty() ? count(*prhs[3]) : 0;
    for (int k = 0; k < wanted; ++k) {
      std::vector<double> want(n * P);
      const std::span<const double> points{values(*prhs[1]), P};
      // Output k is the derivative of order + k: with order 1 and two outputs the slots hold the
      // first and the second derivative.
      const velm::Status s =
          ends.empty() ? velm::bvp_eval(table, n, yr, points, order + k, want)
                       : velm::bvp_eval_regions(table, ends, n, yr, points, order + k, want);
      if (!s.ok()) fail("velm_bvp_eval accepted what the core refuses");
      expect_shape(plhs[k], n, P);
      if (!same_bits(rows_of(plhs[k]), want)) fail("velm_bvp_eval differs from bvp_eval");
    }
    return 0;
  }
  const mxArray* sol = plhs[0];
  if (sol->class_id != mxSTRUCT_CLASS) fail("velm_bvp returned no struct");
  const std::vector<double> x = rows_of(field_of(sol, "x"));
  const mxArray* y = field_of(sol, "y");
  // These fields are checked even for a mutated call, because a call that returned must have
  // produced a consistent struct. The stats field is required whether or not the Stats option was
  // given.
  if (y == nullptr || y->cols != x.size() || field_of(sol, "stats") == nullptr)
    fail("velm_bvp returned an inconsistent solution");
  // After a mutation or a fault c no longer describes the call, so there is nothing to compare the
  // numbers with.
  if (!plain) return 0;
  velm::BvpSolution direct;
  if (!solve_directly(c, direct).ok()) fail("velm_bvp solved what the core refuses");
  if (!same_bits(x, direct.x) || !same_bits(rows_of(y), direct.y) ||
      !same_bits(rows_of(field_of(sol, "yp")), direct.yp))
    fail("velm_bvp's solution differs from the core's");
  // Works in both directions: a solve that fell short must have warned, and a full one must have
  // been silent. It relies on the warnings having been cleared just before the call.
  if (direct.success() != stand_in::warnings().empty())
    fail("a short solve without its warning, or a warning without cause");
  return 0;
}

// velm_continuation on the stand-in's ode with bc_branch: y fixed by the
// conditions, p_1 .. p_(m-1) by y(b), and the last parameter followed,
// so every point has the same y and the branch is a row of steps in it.
int fuzz_branch(FuzzedDataProvider& in, int f) {
  const Function& fn = functions[f];
  const bool octave = f == first_branch + 1;
  BvpCase c;
  c.n = in.ConsumeIntegralInRange<std::size_t>(1, 2);
  c.m = in.ConsumeIntegralInRange<std::size_t>(1, 2);
  const std::size_t M = in.ConsumeIntegralInRange<std::size_t>(2, 5);
  for (std::size_t j = 0; j < M; ++j) c.x.push_back(static_cast<double>(j) / (M - 1));
  for (std::size_t k = 0; k < c.n * M; ++k)
    c.y.push_back(in.ConsumeFloatingPointInRange<double>(-1, 1));
  for (std::size_t q = 0; q < c.m; ++q)
    c.p.push_back(in.ConsumeFloatingPointInRange<double>(-1, 1));
  bool plain = true;
  int kinds[2] = {stand_in::ode, stand_in::bc_branch};
  // The ordinary bc is among the faults: it also ties down the last parameter, so it gives one
  // condition more than a branch leaves room for.
  static const int faults[] = {stand_in::raises,       stand_in::wrong_shape, stand_in::not_finite,
                               stand_in::single_class, stand_in::interrupted, stand_in::bc};
  for (int k = 0; k < 2; ++k)
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
      kinds[k] = in.PickValueInArray(faults);
      plain = false;
    }
  velm::ContinuationOptions o;
  // Counted from 0 for the core. The gateway gets the same parameter as c.m, counted from 1,
  // further down.
  o.k = c.m - 1;
  const double lam = c.p[o.k];
  // The starting value lies in [lo, hi] by construction, possibly on its lower end, while hi is at
  // least 0.01 above it, so the range is not empty.
  o.lo = lam - in.ConsumeFloatingPointInRange<double>(0, 1);
  o.hi = lam + in.ConsumeFloatingPointInRange<double>(0.01, 1);
  o.max_points = in.ConsumeIntegralInRange<std::size_t>(2, 6);
  // MaxPoints is given in each unmutated call. A branch costs a solve per point, and 2 to 6 points
  // keep one input short.
  std::vector<std::pair<const char*, mxArray>> options = {
      {"MaxPoints", scalar(static_cast<double>(o.max_points))}};
  if (in.ConsumeBool()) {
    o.step = in.ConsumeFloatingPointInRange<double>(0.01, 0.5);
    options.push_back({"Step", scalar(o.step)});
  }
  if (in.ConsumeBool()) {
    o.bvp.rtol = 1e-5;
    options.push_back({"RelTol", scalar(1e-5)});
  }
  // Neither Vectorized nor Verbose is passed on to o, so the branch must come out with the same
  // bits whether or not they are given.
  if (in.ConsumeBool()) options.push_back({"Vectorized", text("on")});
  if (in.ConsumeBool())
    options.push_back({"Verbose", scalar(in.ConsumeIntegralInRange<int>(0, 2))});
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
    options.push_back({"MaxIter", scalar(3)});
    plain = false;
  }
  // The parameters are a row here and a column in fuzz_bvp, so the two drivers between them cover
  // both orientations.
  std::vector<std::pair<const char*, mxArray>> guess = {{"x", doubles(c.x, 1, c.x.size())},
                                                        {"y", from_rows(c.y, c.n, c.x.size())},
                                                        {"parameters", doubles(c.p, 1, c.m)}};
  std::vector<mxArray> args = {handle(kinds[0]),
                               handle(kinds[1]),
                               record(guess),
                               scalar(static_cast<double>(c.m)),
                               doubles({o.lo, o.hi}, 1, 2),
                               record(options)};
  const int mutations = in.ConsumeIntegralInRange<int>(0, 3);
  for (int k = 0; k < mutations; ++k) {
    mxArray& a = args[in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1)];
    if (a.class_id == mxSTRUCT_CLASS && in.ConsumeBool())
      mutate_field(in, a);
    else
      a = in.ConsumeBool() ? scalar(special(in)) : any_array(in);
    plain = false;
  }
  int nrhs = static_cast<int>(args.size());
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
    nrhs = in.ConsumeIntegralInRange<int>(0, 7);
    args.resize(static_cast<std::size_t>(nrhs));
    plain = false;
  }
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 2);
  if (nlhs > fn.max_outputs) plain = false;

  std::vector<const mxArray*> prhs;
  for (const mxArray& a : args) prhs.push_back(&a);
  mxArray* const untouched = reinterpret_cast<mxArray*>(0x1);
  mxArray* plhs[4];
  for (auto& p : plhs) p = untouched;
  stand_in::created().clear();
  stand_in::warnings().clear();
  struct Release {
    ~Release() { stand_in::release_call_memory(); }
  } release;
  auto nothing_kept = [&] {
    if (!stand_in::created().empty()) fail("an array the gateway made outlived its error");
    for (auto* p : plhs)
      if (p != untouched) fail("an output slot was written before the error");
  };
  try {
    fn.gateway(nlhs, plhs, nrhs, prhs.data());
  } catch (const stand_in::OutOfMemory&) {
    stand_in::created().clear();
    return 0;
  } catch (const stand_in::Refusal& r) {
    const bool own = std::strncmp(r.id.c_str(), fn.prefix, std::strlen(fn.prefix)) == 0;
    // The user's identifier may come out only in the trapping variant, and only when the call was
    // altered. An unaltered call runs good functions, which raise nothing.
    if (!own && !(!plain && !octave && r.id == stand_in::error_id))
      fail("velm_continuation refused under another identifier than its own or the user's");
    nothing_kept();
    return 0;
  } catch (const stand_in::HostError&) {
    if (!(octave && !plain)) fail("a host error came out of velm_continuation unraised");
    nothing_kept();
    return 0;
  } catch (const stand_in::Interrupt&) {
    if (!(octave && !plain)) fail("an interrupt came out of velm_continuation unraised");
    nothing_kept();
    return 0;
  }
  // velm_continuation passes bvp4c's extra parameters after options on to the user's functions.
  if (nrhs < fn.required || nrhs > fn.n_inputs + 32 || nlhs > fn.max_outputs)
    fail("a call of the wrong shape returned");
  const int wanted = std::max(nlhs, 1);
  if (static_cast<int>(stand_in::created().size()) != wanted)
    fail("wrong number of arrays left: the gateway lost or kept some");
  for (int k = 0; k < 4; ++k)
    if ((k < wanted) == (plhs[k] == untouched)) fail("output slots filled wrongly");
  const mxArray* branch = plhs[0];
  if (branch->class_id != mxSTRUCT_CLASS) fail("velm_continuation returned no struct");
  // One lam per point, one cell per point in a column of cells, and m parameter values per point.
  // These sizes must agree even for a mutated call that was accepted, provided the parameter count
  // is still c.m.
  const std::vector<double> lams = rows_of(field_of(branch, "lam"));
  const mxArray* sols = field_of(branch, "sols");
  if (sols == nullptr || sols->class_id != mxCELL_CLASS || sols->rows != lams.size() ||
      rows_of(field_of(branch, "p")).size() != lams.size() * c.m)
    fail("velm_continuation returned an inconsistent branch");
  if (!plain) return 0;
  // The core's own branch of the same problem.
  const std::size_t n = c.n, m = c.m;
  velm::BvpProblem pb;
  pb.n = n;
  pb.x = c.x;
  pb.y = c.y;
  pb.p = c.p;
  pb.fun = [n](auto x, auto y, auto, auto fv) {
    const std::size_t N = x.size();
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < N; ++j) fv[k * N + j] = -y[k * N + j] + x[j];
    return velm::Callback::ok;
  };
  // One condition fewer than in solve_directly. With n = 1 and m = 2 they are ya[0] - 1 and p[0] -
  // yb[0]; p[1] appears in neither, and that freedom is what the continuation moves along.
  pb.bc = [n, m](auto ya, auto yb, auto p, auto r) {
    for (std::size_t i = 0; i + 1 < n + m; ++i)
      r[i] = i < n ? ya[i] - 1 : p[i - n] - yb[(i - n) % n];
    return velm::Callback::ok;
  };
  velm::Branch direct;
  if (!velm::continuation(pb, o, direct).ok())
    fail("velm_continuation followed what the core refuses");
  // Equal bits also mean equal length. As sols was already found to have one cell per lam, the
  // loop below can index its items by the core's points.
  if (!same_bits(lams, direct.lam)) fail("velm_continuation's branch differs from the core's");
  for (std::size_t i = 0; i < direct.points.size(); ++i)
    if (!same_bits(rows_of(field_of(sols->items[i].get(), "y")), direct.points[i].y))
      fail("a point of velm_continuation differs from the core's");
  if (direct.success() != stand_in::warnings().empty())
    fail("a branch stopped early without its warning, or a warning without cause");
  return 0;
}

// --- velm_pdepe and velm_pdeval -------------------------------------------------

// The stand-in's time-dependent problem: u_t = u_xx - u, u0 = 1 - x^2 (and
// x, a second component), u = 1 at the left end (not used at a body's
// centre) and no flux at the right, solved by the core itself.
struct PdeCase {
  int m = 0;
  std::size_t n = 1;
  std::vector<double> xmesh, tspan;
  velm::PdeOptions options;
};

velm::Status integrate_directly(const PdeCase& c, velm::PdeSolution& sol) {
  const std::size_t n = c.n;
  velm::PdeProblem pb;
  pb.m = c.m;
  pb.n = n;
  pb.xmesh = c.xmesh;
  pb.tspan = c.tspan;
  pb.pde = [n](auto x, double, auto u, auto ux, auto cc, auto f, auto s) {
    // Coefficient 1, flux u_x and source -u are the same for each component, so one loop over all
    // n * N values serves whatever the layout.
    for (std::size_t i = 0; i < n * x.size(); ++i) {
      cc[i] = 1;
      f[i] = ux[i];
      s[i] = -u[i];
    }
    return velm::Callback::ok;
  };
  pb.ic = [n](auto x, auto u0) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      u0[j] = 1 - x[j] * x[j];
      if (n == 2) u0[N + j] = x[j];
    }
    return velm::Callback::ok;
  };
  // The host's form of a boundary condition is p + q * flux = 0. On the left p = u - 1 and q = 0
  // fix the value, and on the right p = 0 and q = 1 make the flux vanish.
  pb.bc = [n](double, auto ul, double, auto, double, auto pl, auto ql, auto pr, auto qr) {
    for (std::size_t k = 0; k < n; ++k) {
      pl[k] = ul[k] - 1;
      ql[k] = 0;
      pr[k] = 0;
      qr[k] = 1;
    }
    return velm::Callback::ok;
  };
  return velm::pdepe(pb, c.options, sol);
}

// A struct array 1 x count: element e's fields are fields[e].
mxArray struct_array(const std::vector<std::vector<std::pair<const char*, mxArray>>>& fields) {
  mxArray a;
  a.class_id = mxSTRUCT_CLASS;
  a.rows = 1;
  a.cols = fields.size();
  if (!fields.empty())
    for (const auto& [name, value] : fields[0]) a.names.emplace_back(name);
  for (const auto& element : fields)
    for (const auto& [name, value] : element) a.items.push_back(std::make_shared<mxArray>(value));
  return a;
}

// The info struct velm_pdepe returns, made from the core's solution.
mxArray info_record(const velm::PdeSolution& s) {
  std::vector<std::vector<std::pair<const char*, mxArray>>> meshes;
  for (const velm::MeshTable& mesh : s.meshes) {
    std::vector<double> degrees, x(mesh.nodes());
    for (std::size_t e = 0; e < mesh.elements().size(); ++e) {
      const velm::Element& el = mesh.elements()[e];
      // A centre element's degree is twice its node count less one, any other's just the node
      // count less one: 4 nodes mean degree 6 at the centre and 3 elsewhere.
      degrees.push_back(el.rule == velm::ElementRule::centre ? 2 * (el.nodes - 1) : el.nodes - 1);
      for (int j = 0; j < el.nodes; ++j)
        x[el.first + static_cast<std::size_t>(j)] = mesh.node(e, j);
    }
    const std::vector<double> breaks(mesh.breaks().begin(), mesh.breaks().end());
    meshes.push_back({{"breaks", doubles(breaks, 1, breaks.size())},
                      {"degrees", doubles(degrees, 1, degrees.size())},
                      {"x", doubles(x, 1, x.size())}});
  }
  std::vector<double> of;
  // For each time, which mesh its values belong to, shifted to count from 1 as the host does.
  for (std::size_t k : s.mesh_of) of.push_back(static_cast<double>(k) + 1);
  std::vector<mxArray> values;
  // The number of columns is worked out per time, because different times may be on meshes with
  // different node counts.
  for (const std::vector<double>& v : s.values) values.push_back(from_rows(v, s.n, v.size() / s.n));
  return record({{"solver", text("velm_pdepe")},
                 {"m", scalar(s.m)},
                 {"xmesh", doubles(s.xmesh, 1, s.xmesh.size())},
                 {"t", doubles(s.t, 1, s.t.size())},
                 {"meshes", struct_array(meshes)},
                 {"mesh", doubles(of, 1, of.size())},
                 {"values", cell(values)}});
}

// A solution of the stand-in's problem on [0, 1], for velm_pdeval.
const velm::PdeSolution& known_pde_solution(int m, std::size_t n) {
  static velm::PdeSolution sols[3][2];
  velm::PdeSolution& s = sols[m][n - 1];
  if (s.t.empty()) {
    PdeCase c;
    c.m = m;
    c.n = n;
    c.xmesh = {0, 0.3, 1};
    c.tspan = {0, 0.05, 0.1};
    // Only m = 1 is adapted, so the evaluator is given solutions from both the adaptive and the
    // fixed-mesh mode.
    c.options.adapt = m == 1;
    if (!integrate_directly(c, s).ok() || !s.success()) fail("the known problem was refused");
  }
  return s;
}

// velm_pdeval's values form, as the gateway computes it.
void chords(std::span<const double> xmesh, std::span<const double> ui, double x, double& u,
            double& ux) {
  // Finds the interval whose right end is the first not below x. With the mesh {0, 0.3, 1}, x =
  // 0.3 stays in the first interval with w = 1, and 0.5 falls in the second. The bound on e makes
  // the last interval serve points beyond the end, so those and points left of the mesh are
  // extrapolated. At least two mesh points are needed.
  std::size_t e = 0;
  while (e + 2 < xmesh.size() && !(x <= xmesh[e + 1])) ++e;
  const double h = xmesh[e + 1] - xmesh[e], w = (x - xmesh[e]) / h;
  u = (1 - w) * ui[e] + w * ui[e + 1];
  ux = (ui[e + 1] - ui[e]) / h;
}

// Follows the course of fuzz_bvp for velm_pdepe in both error styles and for velm_pdeval, which
// has two call forms. Here a refusal of an unaltered velm_pdepe call is also held against the
// core.
int fuzz_pde(FuzzedDataProvider& in, int f) {
  const Function& fn = functions[f];
  const bool eval = f == first_pde + 2, octave = f == first_pde + 1;
  std::vector<mxArray> args;
  PdeCase c;
  bool plain = true;  // every function good and every option understood
  bool chords_form = false;
  if (!eval) {
    c.n = in.ConsumeIntegralInRange<std::size_t>(1, 2);
    c.m = in.ConsumeIntegralInRange<int>(0, 2);
    // Cylinders and spheres, m = 1 and 2, have no negative radius, so a is kept at 0 or above.
    // Half of them start exactly at 0, the centre, where the left condition is not used.
    const double a = c.m > 0
                         ? (in.ConsumeBool() ? 0.0 : in.ConsumeFloatingPointInRange<double>(0, 1))
                         : in.ConsumeFloatingPointInRange<double>(-1, 1);
    const double b = a + in.ConsumeFloatingPointInRange<double>(0.25, 2);
    const std::size_t M = in.ConsumeIntegralInRange<std::size_t>(2, 5);
    for (std::size_t j = 0; j < M; ++j)
      c.xmesh.push_back(
          j + 1 == M ? b : a + (b - a) * static_cast<double>(j) / static_cast<double>(M - 1));
    c.tspan.push_back(in.ConsumeFloatingPointInRange<double>(0, 1));
    const std::size_t K = in.ConsumeIntegralInRange<std::size_t>(2, 4);
    // The steps are at least 0.005, so the times increase strictly. A short span keeps the
    // integration cheap.
    while (c.tspan.size() < K)
      c.tspan.push_back(c.tspan.back() + in.ConsumeFloatingPointInRange<double>(0.005, 0.05));
    int kinds[3] = {stand_in::pde_heat, c.n == 1 ? stand_in::ic_one : stand_in::ic_two,
                    stand_in::bc_pde};
    // Besides functions that raise, these include good functions in the wrong place, such as the
    // two-component ic for a one-component problem. A draw may happen to pick the right function,
    // which merely costs that call its comparison.
    static const int faults[] = {stand_in::raises,  stand_in::wrong_shape, stand_in::interrupted,
                                 stand_in::pde_nan, stand_in::pde_single,  stand_in::ic_one,
                                 stand_in::ic_two,  stand_in::bc_pde,      stand_in::ode};
    for (int k = 0; k < 3; ++k)
      if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
        kinds[k] = in.PickValueInArray(faults);
        plain = false;
      }
    std::vector<std::pair<const char*, mxArray>> options;
    static const double rtols[] = {1e-3, 1e-5, 1e-2, 0.0};
    if (in.ConsumeBool()) {
      c.options.rtol = in.PickValueInArray(rtols);
      options.push_back({"RelTol", scalar(c.options.rtol)});
      // A zero tolerance clears plain here though not in fuzz_bvp, because below a refusal of a
      // plain call must be matched by a refusal of the core.
      plain = plain && c.options.rtol > 0;
    }
    if (in.ConsumeBool()) {
      c.options.atol.assign(in.ConsumeBool() ? c.n : 1, 1e-7);
      options.push_back({"AbsTol", doubles(c.options.atol, 1, c.options.atol.size())});
    }
    if (in.ConsumeBool()) {
      c.options.degree = in.ConsumeIntegralInRange<int>(1, 6);
      options.push_back({"Degree", scalar(c.options.degree)});
    }
    if (in.ConsumeBool()) {
      c.options.max_order = in.ConsumeIntegralInRange<int>(1, 5);
      options.push_back({"MaxOrder", scalar(c.options.max_order)});
    }
    if (in.ConsumeBool()) {
      c.options.max_step = 0.01;
      options.push_back({"MaxStep", scalar(0.01)});
    }
    // Adapt comes with a node limit, at most 200, because without one the adapted mesh could grow
    // far beyond what one input should cost.
    if (in.ConsumeBool()) {
      c.options.adapt = true;
      c.options.max_nodes = in.ConsumeIntegralInRange<std::size_t>(10, 200);
      options.push_back({"Adapt", text("on")});
      options.push_back({"MaxNodes", scalar(static_cast<double>(c.options.max_nodes))});
    }
    if (in.ConsumeBool()) options.push_back({"Vectorized", text(in.ConsumeBool() ? "on" : "OFF")});
    if (in.ConsumeBool()) options.push_back({"Stats", text("on")});
    // Refine has no entry in c.options and leaves plain set, so giving it must not change the
    // solution or cause a warning.
    if (in.ConsumeBool()) options.push_back({"Refine", scalar(4)});
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
      options.push_back({in.ConsumeBool() ? "Events" : "Mass", handle(stand_in::ode)});
      plain = false;
    }
    args = {scalar(c.m),
            handle(kinds[0]),
            handle(kinds[1]),
            handle(kinds[2]),
            doubles(c.xmesh, 1, c.xmesh.size()),
            doubles(c.tspan, 1, c.tspan.size()),
            record(options)};
    if (options.empty() && in.ConsumeBool()) args.pop_back();
  } else {
    c.m = in.ConsumeIntegralInRange<int>(0, 2);
    c.n = in.ConsumeIntegralInRange<std::size_t>(1, 2);
    const velm::PdeSolution& s = known_pde_solution(c.m, c.n);
    std::vector<double> points(in.ConsumeIntegralInRange<int>(0, 20));
    for (double& x : points) x = in.ConsumeFloatingPointInRange<double>(-0.1, 1.1);
    chords_form = in.ConsumeBool();
    if (chords_form) {
      // The values form takes m, the mesh, the values at the mesh points and the evaluation
      // points. The values need not come from a solution, so they are drawn freely.
      std::vector<double> ui(s.xmesh.size());
      for (double& v : ui) v = in.ConsumeFloatingPointInRange<double>(-1, 1);
      args = {scalar(c.m), doubles(s.xmesh, 1, s.xmesh.size()), doubles(ui, 1, ui.size()),
              doubles(points, points.size(), 1)};
    } else {
      // The info form takes velm_pdepe's second output and the points, with time numbers counted
      // from 1 as an optional third input.
      args = {info_record(s), doubles(points, 1, points.size())};
      if (in.ConsumeBool()) {
        std::vector<double> times(in.ConsumeIntegralInRange<std::size_t>(0, 4));
        for (double& t : times) t = in.ConsumeIntegralInRange<int>(1, static_cast<int>(s.t.size()));
        args.push_back(doubles(times, 1, times.size()));
      }
    }
  }
  const int mutations = in.ConsumeIntegralInRange<int>(0, 3);
  for (int k = 0; k < mutations && !args.empty(); ++k) {
    mxArray& a = args[in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1)];
    if (a.class_id == mxSTRUCT_CLASS && in.ConsumeBool())
      mutate_field(in, a);
    else
      a = in.ConsumeBool() ? scalar(special(in)) : any_array(in);
    plain = false;
  }
  // An adapted mesh whose node limit a mutation lifted grows to thousands of
  // nodes, minutes a call under the sanitizers: the limit comes back. A
  // limit that is no number is left to be refused.
  if (!eval && args.size() >= 7 && args[6].class_id == mxSTRUCT_CLASS) {
    mxArray& o = args[6];
    bool adapt = false, found = false;
    for (std::size_t k = 0; k < o.names.size(); ++k) {
      // The field counts by its name alone, whatever its value, because a mutation may have
      // replaced "on" by something else.
      adapt = adapt || o.names[k] == "Adapt";
      if (o.names[k] == "MaxNodes" && o.items[k]) {
        found = true;
        // A reference through the shared pointer, so the assignment below changes the field inside
        // the argument itself. An empty value is replaced too, as [] would leave the limit at its
        // default.
        mxArray& v = *o.items[k];
        if (v.class_id == mxDOUBLE_CLASS && !v.complex && !v.sparse &&
            (v.rows * v.cols == 0 || (v.rows * v.cols == 1 && values(v)[0] > 200)))
          v = scalar(200);
      }
    }
    if (adapt && !found) {
      o.names.emplace_back("MaxNodes");
      o.items.push_back(std::make_shared<mxArray>(scalar(200)));
    }
  }
  int nrhs = static_cast<int>(args.size());
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
    nrhs = in.ConsumeIntegralInRange<int>(0, 8);
    args.resize(static_cast<std::size_t>(nrhs));
    plain = false;
  }
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 3);
  if (nlhs > fn.max_outputs) plain = false;

  std::vector<const mxArray*> prhs;
  for (const mxArray& a : args) prhs.push_back(&a);
  mxArray* const untouched = reinterpret_cast<mxArray*>(0x1);
  mxArray* plhs[4];
  for (auto& p : plhs) p = untouched;
  stand_in::created().clear();
  stand_in::warnings().clear();
  struct Release {
    ~Release() { stand_in::release_call_memory(); }
  } release;
  const bool host_errors = !plain && !eval;  // the user's functions may raise
  auto nothing_kept = [&] {
    if (!stand_in::created().empty()) fail("an array the gateway made outlived its error");
    for (auto* p : plhs)
      if (p != untouched) fail("an output slot was written before the error");
  };
  try {
    fn.gateway(nlhs, plhs, nrhs, prhs.data());
  } catch (const stand_in::OutOfMemory&) {
    stand_in::created().clear();
    return 0;
  } catch (const stand_in::Refusal& r) {
    const bool own = std::strncmp(r.id.c_str(), fn.prefix, std::strlen(fn.prefix)) == 0;
    if (!own && !(host_errors && !octave && r.id == stand_in::error_id))
      fail("refusal under another identifier than the function's or the user's");
    velm::PdeSolution direct;
    // The core is run only for an unaltered solver call, so most refusals cost nothing extra. If
    // the core integrates the problem, the gateway had no ground to refuse it.
    if (plain && !eval && integrate_directly(c, direct).ok())
      fail("velm_pdepe refused what the core integrates");
    nothing_kept();
    return 0;
  } catch (const stand_in::HostError&) {
    if (!(octave && host_errors)) fail("a host error came out where none was raised");
    nothing_kept();
    return 0;
  } catch (const stand_in::Interrupt&) {
    if (!(octave && host_errors)) fail("an interrupt came out where none was raised");
    nothing_kept();
    return 0;
  }
  // velm_pdepe passes inputs after options on to the user's functions.
  const int most = eval ? fn.n_inputs : fn.n_inputs + 32;
  // The values form needs all four of its inputs, although the table's minimum for velm_pdeval is
  // 2, that of the info form.
  if (nrhs < (chords_form ? 4 : fn.required) || nrhs > most || nlhs > fn.max_outputs)
    fail("a call of the wrong shape returned");
  const int wanted = std::max(nlhs, 1);
  if (static_cast<int>(stand_in::created().size()) != wanted)
    fail("wrong number of arrays left: the gateway lost or kept some");
  for (int k = 0; k < 4; ++k)
    if ((k < wanted) == (plhs[k] == untouched)) fail("output slots filled wrongly");
  // Covers velm_pdeval too: its expected values come from the known solution and not from the
  // arguments, so an altered call cannot be compared.
  if (!plain) return 0;

  if (eval && chords_form) {
    // Unaltered, the mesh and the values are rows and the points a column, so cols and rows give
    // their lengths directly.
    const std::span<const double> xmesh{values(*prhs[1]), prhs[1]->cols};
    const std::span<const double> ui{values(*prhs[2]), prhs[2]->cols};
    const std::size_t P = prhs[3]->rows;
    for (int k = 0; k < wanted; ++k) {
      expect_shape(plhs[k], P, 1);
      for (std::size_t j = 0; j < P; ++j) {
        double u = 0, ux = 0;
        chords(xmesh, ui, values(*prhs[3])[j], u, ux);
        const double got = values(*plhs[k])[j], want = k == 0 ? u : ux;
        if (std::memcmp(&got, &want, sizeof got) != 0) fail("velm_pdeval's chords differ");
      }
    }
    return 0;
  }
  if (eval) {
    const velm::PdeSolution& s = known_pde_solution(c.m, c.n);
    const std::size_t P = prhs[1]->cols, n = s.n;
    std::vector<std::size_t> times;
    // Without a list of times, or with an empty one, all the stored times are evaluated in order.
    if (nrhs > 2 && prhs[2]->cols > 0)
      for (std::size_t r = 0; r < prhs[2]->cols; ++r)
        times.push_back(static_cast<std::size_t>(values(*prhs[2])[r]) - 1);
    else
      for (std::size_t i = 0; i < s.t.size(); ++i) times.push_back(i);
    std::vector<double> u(n * P), ux(n * P);
    for (std::size_t r = 0; r < times.size(); ++r) {
      if (!velm::pde_eval(s, times[r], {values(*prhs[1]), P}, u, ux).ok())
        fail("velm_pdeval accepted what pde_eval refuses");
      for (int k = 0; k < wanted; ++k) {
        const mxArray* o = plhs[k];
        // The output is times x points x components. cols holds the product of all dimensions
        // after the first, as mxGetN reports it, so with 5 points and 2 components it is 10 and
        // pages is 2.
        if (o->rows != times.size() || o->cols != P * n || o->pages != n)
          fail("velm_pdeval's output of the wrong shape");
        const std::vector<double>& v = k == 0 ? u : ux;
        for (std::size_t q = 0; q < n; ++q)
          for (std::size_t j = 0; j < P; ++j) {
            // Time runs fastest in the host's order. With 3 times and 5 points, component 1, point
            // 2, time 1, all counted from 0, is element (5 + 2) * 3 + 1 = 22.
            const double got = values(*o)[(q * P + j) * times.size() + r];
            if (std::memcmp(&got, &v[q * P + j], sizeof got) != 0)
              fail("velm_pdeval differs from pde_eval");
          }
      }
    }
    return 0;
  }
  velm::PdeSolution direct;
  if (!integrate_directly(c, direct).ok()) fail("velm_pdepe integrated what the core refuses");
  const mxArray* sol = plhs[0];
  // The number of rows follows the times of the core's solution rather than c.tspan, so an
  // integration that stopped early is measured against what the core itself returned.
  const std::size_t nt = direct.t.size(), nx = c.xmesh.size(), n = c.n;
  if (sol->rows != nt || sol->cols != nx * n || sol->pages != n)
    fail("velm_pdepe's sol of the wrong shape");
  for (std::size_t i = 0; i < nt; ++i)
    for (std::size_t j = 0; j < nx; ++j)
      for (std::size_t k = 0; k < n; ++k) {
        // The two sides are ordered oppositely: in the host's array time runs fastest and
        // component slowest, in the core's u component runs fastest and time slowest.
        const double got = values(*sol)[(k * nx + j) * nt + i];
        if (std::memcmp(&got, &direct.u[(i * nx + j) * n + k], sizeof got) != 0)
          fail("velm_pdepe's solution differs from the core's");
      }
  if (wanted > 1) {
    const mxArray* info = plhs[1];
    if (info->class_id != mxSTRUCT_CLASS || !same_bits(rows_of(field_of(info, "t")), direct.t))
      fail("velm_pdepe's info differs from the core's");
    // One cell per time. Only the last one is compared in full: each step builds on those before
    // it, so a difference on the way would be expected to show there.
    const mxArray* vals = field_of(info, "values");
    if (vals == nullptr || vals->class_id != mxCELL_CLASS || vals->items.size() != nt ||
        !same_bits(rows_of(vals->items[nt - 1].get()), direct.values.back()))
      fail("velm_pdepe's nodal values differ from the core's");
  }
  // A warning for a short integration, or for a fixed mesh's spatial error
  // above the tolerance, and none without either.
  if ((!direct.success() || direct.coarse()) == stand_in::warnings().empty())
    fail("a short integration without its warning, or a warning without cause");
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int f = in.ConsumeIntegralInRange<int>(0, n_functions - 1);
  const Function& fn = functions[f];
  // Tested from the highest start down, since a number in the last group also satisfies the tests
  // for the earlier ones.
  if (f >= first_pde) return fuzz_pde(in, f);
  if (f >= first_branch) return fuzz_branch(in, f);
  if (f >= first_bvp) return fuzz_bvp(in, f);

  // A node set to build mostly valid calls around.
  const int n = in.ConsumeIntegralInRange<int>(0, 99);
  const int wz = in.ConsumeBool(), wo = in.ConsumeBool();
  const double alpha = in.ConsumeFloatingPointInRange<double>(-0.9, 8);
  const double beta = in.ConsumeFloatingPointInRange<double>(-0.9, 8);
  std::array<double, 102> d1{}, d2{}, d3{}, x{};
  // The total is capped at 100 and the interior count is derived from it, so the three still add
  // up: n = 99 with both ends gives nt = 100 and ni = 98.
  const int nt = std::min(n + wz + wo, 100);
  const int ni = nt - wz - wo;
  // The exponents are at least -0.9, inside the range the quadrature requires, so the nodes and
  // derivative arrays from this call make valid inputs for the gateways that take them ready-made.
  velm::jacobi_nodes(ni, wz, wo, alpha, beta, d1.data(), d2.data(), d3.data(), x.data());

  std::vector<mxArray> args;
  switch (f) {
    case 0:
      args = {scalar(ni), scalar(wz), scalar(wo), scalar(alpha), scalar(beta)};
      break;
    case 1:
      args = {scalar(0), scalar(nt), scalar(in.ConsumeFloatingPointInRange<double>(-1, 2)),
              column(x.data(), nt), column(d1.data(), nt)};
      break;
    case 3:
      args = {scalar(ni), scalar(wz), scalar(wo), scalar(alpha), scalar(beta)};
      break;
    // The points reach from -1 to 2, beyond the nodes in [0, 1] on both sides, and there may be
    // none, which must give a matrix with no rows.
    case 4: {
      std::vector<double> points(in.ConsumeIntegralInRange<int>(0, 250));
      for (double& p : points) p = in.ConsumeFloatingPointInRange<double>(-1, 2);
      args = {column(x.data(), nt), doubles(points, 1, points.size())};
      break;
    }
    // The nodes are a row here and for velm_barycentric, but a column for velm_interp and
    // velm_integration. The orientation matters because these two return it in their output.
    case 5:
      args = {doubles(std::vector<double>(x.data(), x.data() + nt), 1, nt), scalar(alpha),
              scalar(beta)};
      break;
    // The names mix letter cases and include one that is no kind of rule, "simpson". The interval
    // runs from at most 1 up to 2, so its ends are in order.
    case 6: {
      static const char* kinds[] = {"gauss", "radau-left", "RADAU-RIGHT", "lobatto", "simpson", ""};
      args = {text(in.PickValueInArray(kinds)), scalar(ni), scalar(alpha), scalar(beta),
              doubles({in.ConsumeFloatingPointInRange<double>(-3, 1), 2.0}, 1, 2)};
      break;
    }
    case 7: {
      static const char* shapes[] = {"slab", "cylinder", "Sphere", "cube"};
      // The rule adds one node to the interior count, so 99 keeps the total at 100.
      args = {scalar(std::min(ni, 99)), text(in.PickValueInArray(shapes)), scalar(alpha)};
      break;
    }
    case 8:
      args = {column(x.data(), nt),
              doubles({in.ConsumeFloatingPointInRange<double>(-1, 0.5), 1.0}, 1, 2)};
      break;
    case 9:
      args = {doubles(std::vector<double>(x.data(), x.data() + nt), 1, nt)};
      break;
    // This is velm3, f = 2. The index is drawn from 1 to nt, with max() keeping the range valid
    // for an empty set, and the kind from 1 to 3. Braced initializers are evaluated left to right,
    // so the two draws come in a fixed order and a saved input replays the same call.
    default:
      args = {scalar(nt),
              scalar(ni),
              scalar(wz),
              scalar(wo),
              scalar(in.ConsumeIntegralInRange<int>(1, std::max(nt, 1))),
              scalar(in.ConsumeIntegralInRange<int>(1, 3)),
              column(d1.data(), nt),
              column(d2.data(), nt),
              column(d3.data(), nt),
              column(x.data(), nt)};
  }
  const int mutations = in.ConsumeIntegralInRange<int>(0, 3);
  for (int m = 0; m < mutations && !args.empty(); ++m) {
    const std::size_t k = in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1);
    args[k] = in.ConsumeBool() ? scalar(special(in)) : any_array(in);
  }
  // Half the calls use the full input count; the rest draw 0 to 11, one more than velm3's ten.
  // resize cuts the arguments or pads them with default arrays, so prhs has as many entries as
  // nrhs says.
  const int nrhs = in.ConsumeBool() ? fn.n_inputs : in.ConsumeIntegralInRange<int>(0, 11);
  args.resize(nrhs);
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 5);

  std::vector<const mxArray*> prhs;
  for (const mxArray& a : args) prhs.push_back(&a);
  mxArray* const untouched = reinterpret_cast<mxArray*>(0x1);
  // The largest nlhs drawn is 5, so the last three slots should stay untouched in each call.
  mxArray* plhs[8];
  for (auto& p : plhs) p = untouched;

  stand_in::created().clear();
  struct Release {
    ~Release() { stand_in::release_call_memory(); }
  } release;
  try {
    fn.gateway(nlhs, plhs, nrhs, prhs.data());
  } catch (const stand_in::OutOfMemory&) {
    // The host's own refusal of a call too large for it; it frees the call's arrays.
    stand_in::created().clear();
    return 0;
  } catch (const stand_in::Refusal& r) {
    // These functions run none of the user's functions, so no other identifier is allowed. For the
    // same reason HostError and Interrupt have no handler here: one coming out would end the run
    // as an uncaught exception.
    if (std::strncmp(r.id.c_str(), fn.prefix, std::strlen(fn.prefix)) != 0)
      fail("refusal under another function's identifier");
    if (!stand_in::created().empty()) fail("an output created before the refusal was kept");
    for (auto* p : plhs)
      if (p != untouched) fail("an output slot was written before the refusal");
    return 0;
  }
  const int wanted = std::max(nlhs, 1);
  // Here n_inputs is a strict limit, with no allowance for extra parameters to hand on.
  if (nrhs < fn.required || nrhs > fn.n_inputs || nlhs > fn.max_outputs)
    fail("a call of the wrong shape returned");
  if (static_cast<int>(stand_in::created().size()) != wanted)
    fail("wrong number of outputs created");
  for (int k = 0; k < 8; ++k)
    if ((k < wanted) == (plhs[k] == untouched)) fail("output slots filled wrongly");
  // Done for mutated calls as well: whatever the gateway accepted, the core must accept and answer
  // with the same values.
  check_values(f, args, plhs, wanted);
  return 0;
}
