// libFuzzer harness: drives the gateways, with their input checks and
// routines, through the stand-in host. Every call must either be refused
// under the function's own identifier with every output it created
// destroyed and no output slot written, or return exactly the requested
// outputs holding the core's results.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>
#include <velm/check.hpp>
#include <velm/core.hpp>

#include "stand_in.hpp"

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

namespace {

using Gateway = void (*)(int, mxArray*[], int, const mxArray*[]);

struct Function {
  const char* prefix;
  Gateway gateway;
  int n_inputs, max_outputs, required;
};
const Function functions[] = {{"velm1:", velm1_gateway, 5, 4, 5},
                              {"velm2:", velm2_gateway, 5, 1, 5},
                              {"velm3:", velm3_gateway, 10, 1, 10},
                              {"velm_matrices:", velm_matrices_gateway, 6, 4, 5},
                              {"velm_interp:", velm_interp_gateway, 3, 1, 2},
                              {"velm_quadrature:", velm_quadrature_gateway, 4, 1, 3},
                              {"velm_rule:", velm_rule_gateway, 5, 4, 2},
                              {"velm_symmetric:", velm_symmetric_gateway, 3, 4, 2},
                              {"velm_integration:", velm_integration_gateway, 2, 1, 1},
                              {"velm_barycentric:", velm_barycentric_gateway, 1, 1, 1}};
constexpr int n_functions = sizeof functions / sizeof functions[0];

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

mxArray doubles(const std::vector<double>& v, std::size_t rows, std::size_t cols) {
  mxArray a;
  a.rows = rows;
  a.cols = cols;
  a.data.resize(v.size() * sizeof(double));
  if (!v.empty()) std::memcpy(a.data.data(), v.data(), a.data.size());
  return a;
}
mxArray scalar(double v) { return doubles({v}, 1, 1); }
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
  a.complex = in.ConsumeIntegralInRange<int>(0, 9) == 0;
  a.sparse = in.ConsumeIntegralInRange<int>(0, 9) == 0;
  const std::size_t size = stand_in::element_size(a.class_id);
  a.data.resize(a.rows * a.cols * size);
  for (std::size_t k = 0; k < a.rows * a.cols; ++k) {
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
    default:
      fail("a scalar input of a class that should have been refused");
  }
}
int count(const mxArray& a) { return static_cast<int>(first(a)); }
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
    const double* want[4] = {x.data(), A.data(), B.data(), w.data()};
    const std::size_t cols[4] = {1, nt, nt, 1};
    for (int k = 0; k < n_out; ++k) {
      expect_shape(out[k], nt, cols[k]);
      if (!same(got[k], want[k], static_cast<int>(nt * cols[k])))
        fail("velm_matrices output differs from collocation_matrices");
    }
    return;
  }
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
    const int index = kind == 3 || n_total == 0 ? 0 : count(args[4]);
    velm::collocation_weights(n, wz, wo, index, kind, values(args[6]), values(args[7]),
                              values(args[8]), values(args[9]), w.data());
    if (!same(got[0], w.data(), n_total)) fail("velm3 output differs from collocation_weights");
    expect_shape(out[0], n_total, 1);
    return;
  }
  const auto interval_at = [&](std::size_t k) {
    return args.size() > k ? velm::Interval{values(args[k])[0], values(args[k])[1]}
                           : velm::Interval{};
  };
  const auto compare = [&](const char* name, std::initializer_list<const std::vector<double>*> want,
                           std::initializer_list<std::array<std::size_t, 2>> shapes) {
    int k = 0;
    auto shape = shapes.begin();
    for (auto it = want.begin(); it != want.end() && k < n_out; ++it, ++k, ++shape) {
      expect_shape(out[k], (*shape)[0], (*shape)[1]);
      if (!same(got[k], (*it)->data(), static_cast<int>((*it)->size()))) fail(name);
    }
  };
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
  const mxArray& nodes = args[0];
  const int n = static_cast<int>(nodes.rows * nodes.cols);
  if (n > 0 && nodes.rows != 1 && nodes.cols != 1) fail("a node matrix was accepted");
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < j; ++k)
      if (!std::isfinite(values(nodes)[j]) || values(nodes)[k] == values(nodes)[j])
        fail("repeated or non-finite nodes were accepted");
  const std::span<const double> xs{values(nodes), static_cast<std::size_t>(n)};
  std::vector<double> scratch(velm::quadrature_scratch(xs.size()));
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
  const double alpha = first(args[1]), beta = first(args[2]);
  if (!(alpha > -1 && beta > -1 && std::isfinite(alpha) && std::isfinite(beta)))
    fail("velm_quadrature accepted an exponent outside (-1, Inf)");
  if (!velm::quadrature(xs, {alpha, beta}, interval_at(3), {w.data(), xs.size()}, scratch).ok())
    fail("velm_quadrature accepted what the core refuses");
  expect_shape(out[0], nodes.rows, nodes.cols);
  if (!same(got[0], w.data(), n)) fail("velm_quadrature output differs from its routines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int f = in.ConsumeIntegralInRange<int>(0, n_functions - 1);
  const Function& fn = functions[f];

  // A node set to build mostly valid calls around.
  const int n = in.ConsumeIntegralInRange<int>(0, 99);
  const int wz = in.ConsumeBool(), wo = in.ConsumeBool();
  const double alpha = in.ConsumeFloatingPointInRange<double>(-0.9, 8);
  const double beta = in.ConsumeFloatingPointInRange<double>(-0.9, 8);
  std::array<double, 102> d1{}, d2{}, d3{}, x{};
  const int nt = std::min(n + wz + wo, 100);
  const int ni = nt - wz - wo;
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
    case 4: {
      std::vector<double> points(in.ConsumeIntegralInRange<int>(0, 250));
      for (double& p : points) p = in.ConsumeFloatingPointInRange<double>(-1, 2);
      args = {column(x.data(), nt), doubles(points, 1, points.size())};
      break;
    }
    case 5:
      args = {doubles(std::vector<double>(x.data(), x.data() + nt), 1, nt), scalar(alpha),
              scalar(beta)};
      break;
    case 6: {
      static const char* kinds[] = {"gauss", "radau-left", "RADAU-RIGHT", "lobatto", "simpson", ""};
      args = {text(in.PickValueInArray(kinds)), scalar(ni), scalar(alpha), scalar(beta),
              doubles({in.ConsumeFloatingPointInRange<double>(-3, 1), 2.0}, 1, 2)};
      break;
    }
    case 7: {
      static const char* shapes[] = {"slab", "cylinder", "Sphere", "cube"};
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
  const int nrhs = in.ConsumeBool() ? fn.n_inputs : in.ConsumeIntegralInRange<int>(0, 11);
  args.resize(nrhs);
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 5);

  std::vector<const mxArray*> prhs;
  for (const mxArray& a : args) prhs.push_back(&a);
  mxArray* const untouched = reinterpret_cast<mxArray*>(0x1);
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
    if (std::strncmp(r.id.c_str(), fn.prefix, std::strlen(fn.prefix)) != 0)
      fail("refusal under another function's identifier");
    if (!stand_in::created().empty()) fail("an output created before the refusal was kept");
    for (auto* p : plhs)
      if (p != untouched) fail("an output slot was written before the refusal");
    return 0;
  }
  const int wanted = std::max(nlhs, 1);
  if (nrhs < fn.required || nrhs > fn.n_inputs || nlhs > fn.max_outputs)
    fail("a call of the wrong shape returned");
  if (static_cast<int>(stand_in::created().size()) != wanted)
    fail("wrong number of outputs created");
  for (int k = 0; k < 8; ++k)
    if ((k < wanted) == (plhs[k] == untouched)) fail("output slots filled wrongly");
  check_values(f, args, plhs, wanted);
  return 0;
}
