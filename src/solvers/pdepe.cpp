// Time-dependent problems on Lobatto elements, integrated by SUNDIALS IDA.
//
// The unknowns are the nodal values, node by node (y[g * n + c]), so that
// the Jacobian is a band of half-width n p - 1 for elements of p nodes.
// Row (g, c) is the weak form of component c tested against the nodal
// basis function of node g, with each element's own quadrature:
//
//   sum_e [ w_j c_j u_t,j + sum_q w_q D_qj f_q - w_j s_j ] (+ boundary) = 0,
//
// w the quadrature weights times x^m, D the element's derivative matrix.
// At an end with p + q f = 0 the row is q times that plus (or, at the left
// end, minus) x^m p: the flux is replaced by -p/q where q != 0, and the
// row is the condition p = 0 where q = 0.
#include <ida/ida.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

#include "common.hpp"

namespace velm {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

using detail::Fault;
using detail::Form;
using detail::integer;
using detail::not_negative;
using detail::refuse;
using detail::tolerances;

// One sequence of values that must be finite and increase.
Status increasing(const char* name, std::span<const double> v) {
  Status s;
  if (v.size() < 2) {
    s = refuse(Form::too_few_values, name);
    s.got = static_cast<long long>(v.size());
    return s;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) {
      s = refuse(Form::break_not_finite, name);
      s.value = v[i];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
    if (i > 0 && !(v[i] > v[i - 1])) {
      s = refuse(Form::not_rising, name);
      s.value = v[i];
      s.second = v[i - 1];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  }
  return s;
}

Status check_problem(const PdeProblem& pb, const PdeOptions& o) {
  Status s;
  if (pb.m < 0 || pb.m > 2) {
    s = refuse(Form::geometry_number, "m");
    s.value = pb.m;
    return s;
  }
  if (!pb.pde) return refuse(Form::no_function, "pde");
  if (!pb.ic) return refuse(Form::no_function, "ic");
  if (!pb.bc) return refuse(Form::no_function, "bc");
  if (pb.n == 0) {
    s = refuse(Form::too_few, "u0");
    s.expected = 1;
    s.got = 0;
    return s;
  }
  if (s = increasing("xmesh", pb.xmesh); !s.ok()) return s;
  if (pb.m > 0 && pb.xmesh[0] < 0) {
    s = refuse(Form::below_zero, "xmesh");
    s.value = pb.xmesh[0];
    return s;
  }
  if (s = increasing("tspan", pb.tspan); !s.ok()) return s;
  if (s = tolerances(o.rtol, o.atol, pb.n); !s.ok()) return s;
  if (s = not_negative("initial_step", o.initial_step); !s.ok()) return s;
  if (s = not_negative("max_step", o.max_step); !s.ok()) return s;
  if (s = not_negative("adapt_tol", o.adapt_tol); !s.ok()) return s;
  if (s = integer("degree", o.degree, 1, 32); !s.ok()) return s;
  if (s = integer("max_order", o.max_order, 1, 5); !s.ok()) return s;
  if (s = integer("max_steps", static_cast<double>(o.max_steps), 1, 1000000000); !s.ok()) return s;
  if (s = integer("verbose", o.verbose, 0, 2); !s.ok()) return s;
  return s;
}

// ---------------------------------------------------------------------------
// The discretisation on one mesh

struct Space {
  MeshTable mesh;
  int m = 0;
  std::size_t n = 0, N = 0, P = 0;  // components, nodes, points (nodes of each element)
  bool centre = false;              // the first element is a body's centre
  double a = 0, b = 1;
  std::vector<double> x;            // the nodes
  std::vector<double> xp, wq;       // the points and their weights (times x^m)
  std::vector<std::size_t> node;    // the global node of each point
  std::vector<std::size_t> start;   // each element's first point, and P
  std::vector<std::size_t> offset;  // each element's derivative matrix in D
  std::vector<double> D;            // each element's d/dx on its nodes, p x p row by row
  std::vector<double> left;         // centre: the row of u(0) from the first element's nodes
  std::size_t band = 0;             // half-width of the Jacobian
};

Status make_space(const MeshTable& mesh, int m, std::size_t n, Space& sp) {
  sp.mesh = mesh;
  sp.m = m;
  sp.n = n;
  sp.N = mesh.nodes();
  sp.centre = mesh.geometry() != Geometry::none;
  const std::span<const double> br = mesh.breaks();
  sp.a = br.front();
  sp.b = br.back();
  const auto els = mesh.elements();
  sp.x.assign(sp.N, 0.0);
  sp.start.assign(els.size() + 1, 0);
  sp.offset.assign(els.size(), 0);
  sp.xp.clear();
  sp.wq.clear();
  sp.node.clear();
  sp.D.clear();
  std::size_t largest = 0;
  for (std::size_t e = 0; e < els.size(); ++e) {
    const Element& E = els[e];
    const UnitElement& u = mesh.unit(e);
    const std::size_t p = static_cast<std::size_t>(u.p);
    const double h = E.b - E.a, inverse = 1 / h;
    const bool body = u.rule == ElementRule::centre;
    largest = std::max(largest, p);
    sp.start[e] = sp.xp.size();
    sp.offset[e] = sp.D.size();
    for (std::size_t j = 0; j < p; ++j) {
      const double xj = mesh.node(e, static_cast<int>(j));
      sp.x[E.first + j] = xj;
      sp.xp.push_back(xj);
      sp.node.push_back(E.first + j);
      double w;
      if (body)  // int_0^h g x^m dx = h^(m+1) V.g / (m + 1)
        w = u.V[j] * std::pow(h, m + 1) / (m + 1);
      else
        w = m == 0 ? h * u.W[j] : h * u.W[j] * std::pow(xj, m);
      sp.wq.push_back(w);
    }
    for (std::size_t r = 0; r < p * p; ++r) sp.D.push_back(u.D1[r] * inverse);
  }
  sp.P = sp.xp.size();
  sp.start[els.size()] = sp.P;
  sp.band = n * largest - 1;
  if (sp.centre) {
    // u(0) from the centre element's values: its interpolant at 0.
    const double zero = 0;
    std::size_t nonzeros = 0;
    Status s = mesh_interp_layout(mesh, std::span<const double>(&zero, 1), nonzeros);
    if (!s.ok()) return s;
    std::vector<std::int64_t> rp(2), col(nonzeros);
    std::vector<double> val(nonzeros), scratch(mesh_interp_scratch(mesh, 0));
    s = mesh_interp(mesh, std::span<const double>(&zero, 1), 0, CsrSpan{rp, col, val}, scratch);
    if (!s.ok()) return s;
    sp.left.assign(static_cast<std::size_t>(els[0].nodes), 0.0);
    for (std::int64_t k = rp[0]; k < rp[1]; ++k)
      sp.left[static_cast<std::size_t>(col[static_cast<std::size_t>(k)])] =
          val[static_cast<std::size_t>(k)];
  }
  return {};
}

// ---------------------------------------------------------------------------
// The residual, and what it found wrong

struct Context {
  const PdeProblem* pb = nullptr;
  const Space* sp = nullptr;
  std::vector<double> u, ux, c, f, s;  // n x P
  std::vector<double> ul, ur, pl, ql, pr, qr;
  // The Jacobian's: perturbed values and what they give, and the
  // derivatives of c, f and s in u_d and ux_d at each point.
  std::vector<double> u2, ux2, c2, f2, s2, step;
  std::vector<double> dc, df, ds, dcx, dfx, dsx;               // [(c * n + d) * P + q]
  std::vector<double> pl2, ql2, pr2, qr2, ul2, ur2, dpl, dpr;  // dp/du: [c * n + d]
  std::vector<double> scale;                                   // per component
  Fault fault;
  std::exception_ptr thrown;
  long residuals = 0;
};

// u and u_x at every point from the nodal values y.
void gather(Context& cx, const double* y, std::vector<double>& u, std::vector<double>& ux) {
  const Space& sp = *cx.sp;
  const std::size_t n = sp.n, P = sp.P;
  const auto els = sp.mesh.elements();
  for (std::size_t e = 0; e < els.size(); ++e) {
    const std::size_t first = els[e].first, p0 = sp.start[e], p = sp.start[e + 1] - p0;
    const double* De = sp.D.data() + sp.offset[e];
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < p; ++j) {
        double d = 0;
        for (std::size_t l = 0; l < p; ++l) d = d + De[j * p + l] * y[(first + l) * n + c];
        u[c * P + p0 + j] = y[(first + j) * n + c];
        ux[c * P + p0 + j] = d;
      }
  }
}

// The values at the ends from the nodal values y.
void ends(Context& cx, const double* y, std::vector<double>& ul, std::vector<double>& ur) {
  const Space& sp = *cx.sp;
  const std::size_t n = sp.n, N = sp.N;
  for (std::size_t c = 0; c < n; ++c) {
    double left = 0;
    if (sp.centre) {
      for (std::size_t l = 0; l < sp.left.size(); ++l) left = left + sp.left[l] * y[l * n + c];
    } else {
      left = y[c];
    }
    ul[c] = left;
    ur[c] = y[(N - 1) * n + c];
  }
}

bool host_call(Context& cx, const char* name, double t, Callback cb) {
  if (cb == Callback::ok) return true;
  cx.fault = Fault{};
  cx.fault.outcome = cb == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
  cx.fault.function = name;
  cx.fault.t = t;
  return false;
}

// The first value that is not finite, with where it came from.
bool all_finite(Context& cx, const char* name, double t, const std::vector<double>& v,
                std::size_t count, const double* where) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) {
      cx.fault = Fault{};
      cx.fault.outcome = Outcome::callback_failed;
      cx.fault.function = name;
      cx.fault.t = t;
      cx.fault.value = v[k];
      cx.fault.component = static_cast<int>(k / count);
      cx.fault.x = where[k % count];
      return false;
    }
  return true;
}

// c, f and s at every point: false when the call failed (cx.fault).
bool pde_at(Context& cx, double t, const std::vector<double>& u, const std::vector<double>& ux,
            std::vector<double>& c, std::vector<double>& f, std::vector<double>& s) {
  const Space& sp = *cx.sp;
  try {
    if (!host_call(cx, "pde", t, cx.pb->pde(sp.xp, t, u, ux, c, f, s))) return false;
  } catch (...) {
    cx.thrown = std::current_exception();
    return false;
  }
  return all_finite(cx, "pde", t, c, sp.P, sp.xp.data()) &&
         all_finite(cx, "pde", t, f, sp.P, sp.xp.data()) &&
         all_finite(cx, "pde", t, s, sp.P, sp.xp.data());
}

bool bc_at(Context& cx, double t, const std::vector<double>& ul, const std::vector<double>& ur,
           std::vector<double>& pl, std::vector<double>& ql, std::vector<double>& pr,
           std::vector<double>& qr) {
  const Space& sp = *cx.sp;
  try {
    if (!host_call(cx, "bc", t, cx.pb->bc(sp.a, ul, sp.b, ur, t, pl, ql, pr, qr))) return false;
  } catch (...) {
    cx.thrown = std::current_exception();
    return false;
  }
  // n values at one end: component k of them at x = the end.
  auto finite = [&](const std::vector<double>& v, double end) {
    for (std::size_t k = 0; k < v.size(); ++k)
      if (!std::isfinite(v[k])) {
        cx.fault = Fault{};
        cx.fault.outcome = Outcome::callback_failed;
        cx.fault.function = "bc";
        cx.fault.t = t;
        cx.fault.value = v[k];
        cx.fault.component = static_cast<int>(k);
        cx.fault.x = end;
        return false;
      }
    return true;
  };
  return finite(pl, sp.a) && finite(ql, sp.a) && finite(pr, sp.b) && finite(qr, sp.b);
}

// Fills r (node by node) with the residual of y, yp at t, and mass with
// the coefficients of yp, when it is given. Returns 0, or -1 when a
// callback failed, stopped or gave a value that is not finite (cx.fault).
int residual(Context& cx, double t, const double* y, const double* yp, double* r, double* mass) {
  const Space& sp = *cx.sp;
  const std::size_t n = sp.n, P = sp.P, N = sp.N;
  const auto els = sp.mesh.elements();
  ++cx.residuals;
  gather(cx, y, cx.u, cx.ux);
  if (!pde_at(cx, t, cx.u, cx.ux, cx.c, cx.f, cx.s)) return -1;
  for (std::size_t k = 0; k < N * n; ++k) r[k] = 0;
  if (mass != nullptr)
    for (std::size_t k = 0; k < N * n; ++k) mass[k] = 0;
  for (std::size_t e = 0; e < els.size(); ++e) {
    const std::size_t p0 = sp.start[e], p = sp.start[e + 1] - p0;
    const double* De = sp.D.data() + sp.offset[e];
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < p; ++j) {
        const std::size_t k = sp.node[p0 + j] * n + c, at = c * P + p0 + j;
        const double w = sp.wq[p0 + j];
        double stiff = 0;
        for (std::size_t q = 0; q < p; ++q)
          stiff = stiff + sp.wq[p0 + q] * De[q * p + j] * cx.f[c * P + p0 + q];
        r[k] = r[k] + (w * (cx.c[at] * yp[k]) + stiff - w * cx.s[at]);
        if (mass != nullptr) mass[k] = mass[k] + w * cx.c[at];
      }
  }
  ends(cx, y, cx.ul, cx.ur);
  if (!bc_at(cx, t, cx.ul, cx.ur, cx.pl, cx.ql, cx.pr, cx.qr)) return -1;
  const double bm = sp.m == 0 ? 1.0 : std::pow(sp.b, sp.m);
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t k = (N - 1) * n + c;
    r[k] = cx.qr[c] * r[k] + bm * cx.pr[c];
    if (mass != nullptr) mass[k] = cx.qr[c] * mass[k];
  }
  if (!sp.centre) {
    const double am = sp.m == 0 ? 1.0 : std::pow(sp.a, sp.m);
    for (std::size_t c = 0; c < n; ++c) {
      r[c] = cx.ql[c] * r[c] - am * cx.pl[c];
      if (mass != nullptr) mass[c] = cx.ql[c] * mass[c];
    }
  }
  return 0;
}

// The Jacobian dR/dy + cj dR/dyp. c, f and s are functions of the point's
// own u and u_x, so one call with component d of u (or of u_x) moved at
// every point gives their derivatives in it at every point: 2 n + 1 calls
// of pde, n + 1 of bc. The rest is the chain rule through the elements'
// derivative matrices.
int jacobian(Context& cx, double t, double cj, const double* y, const double* yp, SUNMatrix J) {
  const Space& sp = *cx.sp;
  const std::size_t n = sp.n, P = sp.P, N = sp.N, size = n * N;
  const auto els = sp.mesh.elements();
  const double root = std::sqrt(eps);
  gather(cx, y, cx.u, cx.ux);
  if (!pde_at(cx, t, cx.u, cx.ux, cx.c, cx.f, cx.s)) return -1;
  for (std::size_t c = 0; c < n; ++c) {
    double big = 0;
    for (std::size_t g = 0; g < N; ++g) big = std::max(big, std::abs(y[g * n + c]));
    cx.scale[c] = big > 0 ? big : 1;
  }
  const double length = sp.b - sp.a;
  for (int in_ux = 0; in_ux < 2; ++in_ux)
    for (std::size_t d = 0; d < n; ++d) {
      cx.u2 = cx.u;
      cx.ux2 = cx.ux;
      std::vector<double>& moved = in_ux ? cx.ux2 : cx.u2;
      const double typical = in_ux ? cx.scale[d] / length : cx.scale[d];
      for (std::size_t q = 0; q < P; ++q) {
        const double v = moved[d * P + q];
        const double to = v + root * std::max(std::abs(v), typical);
        cx.step[q] = to - v;
        moved[d * P + q] = to;
      }
      if (!pde_at(cx, t, cx.u2, cx.ux2, cx.c2, cx.f2, cx.s2)) return -1;
      std::vector<double>& Dc = in_ux ? cx.dcx : cx.dc;
      std::vector<double>& Df = in_ux ? cx.dfx : cx.df;
      std::vector<double>& Ds = in_ux ? cx.dsx : cx.ds;
      for (std::size_t c = 0; c < n; ++c)
        for (std::size_t q = 0; q < P; ++q) {
          const std::size_t at = c * P + q, to = (c * n + d) * P + q;
          Dc[to] = (cx.c2[at] - cx.c[at]) / cx.step[q];
          Df[to] = (cx.f2[at] - cx.f[at]) / cx.step[q];
          Ds[to] = (cx.s2[at] - cx.s[at]) / cx.step[q];
        }
    }
  SUNMatZero(J);
  for (std::size_t e = 0; e < els.size(); ++e) {
    const std::size_t first = els[e].first, p0 = sp.start[e], p = sp.start[e + 1] - p0;
    const double* De = sp.D.data() + sp.offset[e];
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t d = 0; d < n; ++d) {
        const std::size_t cd = (c * n + d) * P + p0;
        for (std::size_t j = 0; j < p; ++j) {
          const std::size_t row = (first + j) * n + c;
          const double wj = sp.wq[p0 + j], ypj = yp[row];
          // The row's own point: mass and source, in u_j and (through D) in u_x,j.
          const double own = wj * (ypj * cx.dc[cd + j] - cx.ds[cd + j]);
          const double through = wj * (ypj * cx.dcx[cd + j] - cx.dsx[cd + j]);
          for (std::size_t l = 0; l < p; ++l) {
            double v = sp.wq[p0 + l] * De[l * p + j] * cx.df[cd + l];
            for (std::size_t q = 0; q < p; ++q)
              v = v + sp.wq[p0 + q] * De[q * p + j] * cx.dfx[cd + q] * De[q * p + l];
            v = v + through * De[j * p + l];
            if (l == j) v = v + own;
            if (l == j && c == d) v = v + cj * wj * cx.c[c * P + p0 + j];
            const std::size_t col = (first + l) * n + d;
            SM_ELEMENT_B(J, row, col) = SM_ELEMENT_B(J, row, col) + v;
          }
        }
      }
  }
  // The end rows: q times the row, and x^m times dp/du at the end node.
  ends(cx, y, cx.ul, cx.ur);
  if (!bc_at(cx, t, cx.ul, cx.ur, cx.pl, cx.ql, cx.pr, cx.qr)) return -1;
  for (std::size_t d = 0; d < n; ++d) {
    cx.ul2 = cx.ul;
    cx.ur2 = cx.ur;
    const double hl = root * std::max(std::abs(cx.ul[d]), cx.scale[d]);
    const double hr = root * std::max(std::abs(cx.ur[d]), cx.scale[d]);
    cx.ul2[d] = cx.ul[d] + hl;
    cx.ur2[d] = cx.ur[d] + hr;
    const double sl = cx.ul2[d] - cx.ul[d], sr = cx.ur2[d] - cx.ur[d];
    if (!bc_at(cx, t, cx.ul2, cx.ur2, cx.pl2, cx.ql2, cx.pr2, cx.qr2)) return -1;
    for (std::size_t c = 0; c < n; ++c) {
      cx.dpl[c * n + d] = (cx.pl2[c] - cx.pl[c]) / sl;
      cx.dpr[c * n + d] = (cx.pr2[c] - cx.pr[c]) / sr;
    }
  }
  const auto band = static_cast<std::size_t>(SM_UBAND_B(J));
  auto scale_row = [&](std::size_t row, double q) {
    const std::size_t lo = row > band ? row - band : 0, hi = std::min(size - 1, row + band);
    for (std::size_t col = lo; col <= hi; ++col) SM_ELEMENT_B(J, row, col) *= q;
  };
  const double bm = sp.m == 0 ? 1.0 : std::pow(sp.b, sp.m);
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t row = (N - 1) * n + c;
    scale_row(row, cx.qr[c]);
    for (std::size_t d = 0; d < n; ++d) {
      const std::size_t col = (N - 1) * n + d;
      SM_ELEMENT_B(J, row, col) = SM_ELEMENT_B(J, row, col) + bm * cx.dpr[c * n + d];
    }
  }
  if (!sp.centre) {
    const double am = sp.m == 0 ? 1.0 : std::pow(sp.a, sp.m);
    for (std::size_t c = 0; c < n; ++c) {
      scale_row(c, cx.ql[c]);
      for (std::size_t d = 0; d < n; ++d)
        SM_ELEMENT_B(J, c, d) = SM_ELEMENT_B(J, c, d) - am * cx.dpl[c * n + d];
    }
  }
  return 0;
}

int ida_jacobian(sunrealtype t, sunrealtype cj, N_Vector y, N_Vector yp, N_Vector, SUNMatrix J,
                 void* data, N_Vector, N_Vector, N_Vector) {
  Context& cx = *static_cast<Context*>(data);
  return jacobian(cx, t, cj, N_VGetArrayPointer(y), N_VGetArrayPointer(yp), J);
}

int ida_residual(sunrealtype t, N_Vector y, N_Vector yp, N_Vector r, void* data) {
  Context& cx = *static_cast<Context*>(data);
  return residual(cx, t, N_VGetArrayPointer(y), N_VGetArrayPointer(yp), N_VGetArrayPointer(r),
                  nullptr);
}

void quiet(int, const char*, const char*, char*, void*) {}

// ---------------------------------------------------------------------------
// SUNDIALS objects, freed on every path

struct Ida {
  SUNContext ctx = nullptr;
  N_Vector y = nullptr, yp = nullptr, id = nullptr, atol = nullptr;
  SUNMatrix A = nullptr;
  SUNLinearSolver LS = nullptr;
  void* mem = nullptr;
  Ida() = default;
  Ida(const Ida&) = delete;
  Ida& operator=(const Ida&) = delete;
  ~Ida() {
    if (mem != nullptr) IDAFree(&mem);
    if (LS != nullptr) SUNLinSolFree(LS);
    if (A != nullptr) SUNMatDestroy(A);
    for (N_Vector v : {y, yp, id, atol})
      if (v != nullptr) N_VDestroy(v);
    if (ctx != nullptr) SUNContext_Free(&ctx);
  }
};

std::string flag_name(int flag) {
  char* name = IDAGetReturnFlagName(flag);
  std::string out = name != nullptr ? name : "IDA_UNKNOWN";
  std::free(name);
  return out;
}

// ---------------------------------------------------------------------------
// Adaptivity: an element's error from its Legendre coefficients

struct Estimator {
  std::vector<std::vector<double>> maps;  // by nodes p (and rule): values to coefficients
  std::vector<std::vector<double>> centre_maps;
  Status get(const UnitElement& u, const std::vector<double>*& out) {
    auto& cache = u.rule == ElementRule::centre ? centre_maps : maps;
    const std::size_t p = static_cast<std::size_t>(u.p);
    if (cache.size() <= p) cache.resize(p + 1);
    Status s;
    if (cache[p].empty()) s = detail::legendre_coefficients(u.s, cache[p]);
    out = &cache[p];
    return s;
  }
};

// Per element, its estimated error over the goal: the last two Legendre
// coefficients of each component against atol + rtol max |u| there.
Status element_errors(const Space& sp, const std::vector<double>& y, const PdeOptions& o,
                      Estimator& est, std::vector<double>& ratio) {
  const auto els = sp.mesh.elements();
  const std::size_t n = sp.n;
  ratio.assign(els.size(), 0.0);
  const double rtol = o.adapt_tol > 0 ? o.adapt_tol : o.rtol;
  for (std::size_t e = 0; e < els.size(); ++e) {
    const UnitElement& u = sp.mesh.unit(e);
    const std::size_t p = static_cast<std::size_t>(u.p), first = els[e].first;
    const std::vector<double>* map = nullptr;
    if (Status s = est.get(u, map); !s.ok()) return s;
    for (std::size_t c = 0; c < n; ++c) {
      const double atol = o.adapt_tol > 0  ? o.adapt_tol
                          : o.atol.empty() ? 1e-6
                                           : o.atol[o.atol.size() == 1 ? 0 : c];
      double big = 0, tail = 0;
      for (std::size_t j = 0; j < p; ++j) big = std::max(big, std::abs(y[(first + j) * n + c]));
      for (std::size_t i = p >= 3 ? p - 2 : 1; i < p; ++i) {
        double v = 0;
        for (std::size_t j = 0; j < p; ++j) v = v + (*map)[i + j * p] * y[(first + j) * n + c];
        tail = tail + std::abs(v);
      }
      ratio[e] = std::max(ratio[e], tail / (atol + rtol * big));
    }
  }
  return {};
}

// The next breaks: pairs of elements well below the goal (whose common
// break is not the user's) joined, and elements above it halved, the worst
// first, as many as max_nodes leaves room for; short says some were not.
bool adapt_breaks(const Space& sp, const std::vector<double>& ratio, std::span<const double> user,
                  int degree, std::size_t max_nodes, std::vector<double>& out, bool& short_of) {
  const auto br = sp.mesh.breaks();
  const std::size_t E = ratio.size();
  // Halving an element divides its error by about 2^(degree + 1).
  const double low = std::ldexp(0.25, -(degree + 1));
  auto is_user = [&](double v) { return std::binary_search(user.begin(), user.end(), v); };
  std::vector<char> join(E, 0), split(E, 0);
  long joins = 0;
  for (std::size_t e = 0; e + 1 < E; ++e)
    if (ratio[e] < low && ratio[e + 1] < low && !is_user(br[e + 1])) {
      join[e] = 1;
      ++joins;
      ++e;
    }
  std::vector<std::size_t> want;
  for (std::size_t e = 0; e < E; ++e)
    if (ratio[e] > 1) want.push_back(e);
  std::stable_sort(want.begin(), want.end(),
                   [&](std::size_t i, std::size_t j) { return ratio[i] > ratio[j]; });
  // Each halving adds `degree` nodes and each joining frees as many.
  const long room = (static_cast<long>(max_nodes) - static_cast<long>(sp.N)) / degree + joins;
  const std::size_t take = std::min(want.size(), static_cast<std::size_t>(std::max(room, 0L)));
  for (std::size_t k = 0; k < take; ++k) split[want[k]] = 1;
  short_of = take < want.size();
  out.clear();
  out.push_back(br[0]);
  for (std::size_t e = 0; e < E; ++e) {
    if (join[e]) {
      out.push_back(br[e + 2]);
      ++e;
      continue;
    }
    if (split[e]) out.push_back(br[e] + (br[e + 1] - br[e]) / 2);
    out.push_back(br[e + 1]);
  }
  return joins > 0 || take > 0;
}

}  // namespace

// ---------------------------------------------------------------------------

Status pdepe(const PdeProblem& pb, const PdeOptions& o, PdeSolution& out) {
  out = PdeSolution{};
  if (Status s = check_problem(pb, o); !s.ok()) return s;
  const std::size_t n = pb.n, nx = pb.xmesh.size();
  const int m = pb.m;
  const double rtol = std::max(o.rtol, 100 * eps);
  std::vector<double> user(pb.xmesh.begin(), pb.xmesh.end());
  const Geometry geometry =
      m > 0 && user[0] == 0 ? (m == 1 ? Geometry::cylinder : Geometry::sphere) : Geometry::none;
  // degree - 1 free nodes in each element; a body's centre element at
  // least one, since with none it would hold a constant.
  auto mesh_on = [&](const std::vector<double>& breaks, MeshTable& mesh) {
    std::vector<double> counts(breaks.size() - 1, o.degree - 1);
    if (geometry != Geometry::none) counts[0] = std::max(o.degree - 1, 1);
    return MeshTable::make(breaks, counts, MeshKind::lobatto, Exponents{}, geometry, mesh);
  };
  MeshTable mesh;
  if (Status s = mesh_on(user, mesh); !s.ok()) {
    s.argument = "xmesh";
    return s;
  }
  auto print = [&](const char* line) { detail::say(o.print, "%s", line); };

  Context cx;
  cx.pb = &pb;
  cx.ul.assign(n, 0.0);
  cx.ur = cx.pl = cx.ql = cx.pr = cx.qr = cx.ul;
  cx.pl2 = cx.ql2 = cx.pr2 = cx.qr2 = cx.ul2 = cx.ur2 = cx.scale = cx.ul;
  cx.dpl.assign(n * n, 0.0);
  cx.dpr = cx.dpl;
  auto space = std::make_unique<Space>();
  auto bind = [&](Space& sp) {
    cx.sp = &sp;
    for (auto* v : {&cx.u, &cx.ux, &cx.c, &cx.f, &cx.s, &cx.u2, &cx.ux2, &cx.c2, &cx.f2, &cx.s2})
      v->assign(n * sp.P, 0.0);
    for (auto* v : {&cx.dc, &cx.df, &cx.ds, &cx.dcx, &cx.dfx, &cx.dsx})
      v->assign(n * n * sp.P, 0.0);
    cx.step.assign(sp.P, 0.0);
  };
  // The initial values at the nodes, node by node.
  std::vector<double> y, yp, work;
  auto initial = [&](const Space& sp, Status& s) -> bool {
    work.assign(n * sp.N, 0.0);
    Callback cb;
    try {
      cb = pb.ic(sp.x, work);
    } catch (...) {
      cx.thrown = std::current_exception();
      return false;
    }
    if (cb != Callback::ok) {
      cx.fault = Fault{};
      cx.fault.outcome =
          cb == Callback::interrupted ? Outcome::interrupted : Outcome::callback_failed;
      cx.fault.function = "ic";
      cx.fault.t = pb.tspan[0];
      return false;
    }
    for (std::size_t k = 0; k < work.size(); ++k)
      if (!std::isfinite(work[k])) {
        s = refuse(Form::not_finite_at, "ic");
        s.value = work[k];
        s.position = static_cast<std::ptrdiff_t>(k / sp.N);
        s.second = sp.x[k % sp.N];
        return false;
      }
    y.assign(n * sp.N, 0.0);
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < sp.N; ++j) y[j * n + c] = work[c * sp.N + j];
    return true;
  };

  Status s = make_space(mesh, m, n, *space);
  if (!s.ok()) return s;
  bind(*space);
  Estimator est;
  std::vector<double> ratio, next;
  bool capped = false;
  int used = 1;  // the meshes integrated on
  double capped_at = 0;
  // A host fault before the integration starts: the solve ends with it.
  auto host_fault = [&]() {
    if (cx.thrown) std::rethrow_exception(cx.thrown);
    out.report.outcome = cx.fault.outcome;
    out.function = cx.fault.function;
    out.where_t = cx.fault.t;
    out.report.at = cx.fault.t;
  };
  out.m = m;
  out.n = n;
  out.xmesh = user;
  if (!initial(*space, s)) {
    if (!s.ok()) return s;
    host_fault();
    out.message = pde_message(out, 0);
    return {};
  }
  // The first mesh adapted to the initial values, from the user's function.
  if (o.adapt)
    for (int pass = 0; pass < 20; ++pass) {
      if (s = element_errors(*space, y, o, est, ratio); !s.ok()) return s;
      bool short_of = false;
      const bool changed = adapt_breaks(*space, ratio, user, o.degree, o.max_nodes, next, short_of);
      if (short_of) {
        capped = true;
        capped_at = pb.tspan[0];
      }
      if (!changed) break;
      MeshTable trial;
      if (s = mesh_on(next, trial); !s.ok()) return s;
      if (trial.nodes() > o.max_nodes) {
        capped = true;
        capped_at = pb.tspan[0];
        break;
      }
      auto sp2 = std::make_unique<Space>();
      if (s = make_space(trial, m, n, *sp2); !s.ok()) return s;
      space = std::move(sp2);
      bind(*space);
      if (!initial(*space, s)) {
        if (!s.ok()) return s;
        host_fault();
        out.message = pde_message(out, 0);
        return {};
      }
    }

  // Records output time i from y on the current space.
  auto record = [&](double t) {
    const Space& sp = *space;
    if (out.meshes.empty() || out.meshes.back().nodes() != sp.N ||
        !std::equal(out.meshes.back().breaks().begin(), out.meshes.back().breaks().end(),
                    sp.mesh.breaks().begin(), sp.mesh.breaks().end()))
      out.meshes.push_back(sp.mesh);
    out.mesh_of.push_back(out.meshes.size() - 1);
    std::vector<double> v(n * sp.N);
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < sp.N; ++j) v[c * sp.N + j] = y[j * n + c];
    const auto br = sp.mesh.breaks();
    const auto els = sp.mesh.elements();
    for (std::size_t j = 0; j < nx; ++j) {
      const std::size_t e =
          static_cast<std::size_t>(std::lower_bound(br.begin(), br.end(), user[j]) - br.begin());
      for (std::size_t c = 0; c < n; ++c) {
        double value;
        if (e == 0 && sp.centre) {
          value = 0;
          for (std::size_t l = 0; l < sp.left.size(); ++l)
            value = value + sp.left[l] * y[l * n + c];
        } else if (e < els.size()) {
          value = y[els[e].first * n + c];
        } else {
          value = y[(sp.N - 1) * n + c];
        }
        out.u.push_back(value);
      }
    }
    out.values.push_back(std::move(v));
    out.t.push_back(t);
    out.report.nodes = sp.N;
  };

  std::vector<double> atol(n, 1e-6);
  for (std::size_t c = 0; c < n && !o.atol.empty(); ++c)
    atol[c] = o.atol[o.atol.size() == 1 ? 0 : c];

  // One integration from (t0, y) on the current space to the output times
  // from index `from`, until the mesh is to change (adaptivity) or the end.
  std::size_t next_out = 1;
  long steps_here = 0;  // adapting: the steps since the last output time, all meshes
  double t0 = pb.tspan[0];
  bool first = true;
  std::vector<double> mass;
  char line[512];
  while (true) {
    const Space& sp = *space;
    const std::size_t size = n * sp.N;
    Ida ida;
    if (SUNContext_Create(nullptr, &ida.ctx) != 0) {
      s = refuse(Form::no_memory, "the integrator");
      return s;
    }
    const auto length = static_cast<sunindextype>(size);
    ida.y = N_VNew_Serial(length, ida.ctx);
    ida.yp = N_VNew_Serial(length, ida.ctx);
    ida.id = N_VNew_Serial(length, ida.ctx);
    ida.atol = N_VNew_Serial(length, ida.ctx);
    const auto band = static_cast<sunindextype>(std::min(sp.band, size - 1));
    ida.A = SUNBandMatrix(length, band, band, ida.ctx);
    ida.mem = IDACreate(ida.ctx);
    if (ida.y == nullptr || ida.yp == nullptr || ida.id == nullptr || ida.atol == nullptr ||
        ida.A == nullptr || ida.mem == nullptr)
      return refuse(Form::no_memory, "the integrator");
    ida.LS = SUNLinSol_Band(ida.y, ida.A, ida.ctx);
    if (ida.LS == nullptr) return refuse(Form::no_memory, "the integrator");
    double* Y = N_VGetArrayPointer(ida.y);
    double* YP = N_VGetArrayPointer(ida.yp);
    double* ID = N_VGetArrayPointer(ida.id);
    double* AT = N_VGetArrayPointer(ida.atol);
    std::copy(y.begin(), y.end(), Y);
    for (std::size_t k = 0; k < size; ++k) AT[k] = atol[k % n];
    // The coefficients of u_t decide which rows are differential; the
    // differential ones start from u_t = -G / mass, G the rest of the row.
    mass.assign(size, 0.0);
    std::vector<double> zero(size, 0.0), G(size, 0.0);
    const int rc = residual(cx, t0, Y, zero.data(), G.data(), mass.data());
    if (rc != 0) {
      if (cx.thrown) std::rethrow_exception(cx.thrown);
      if (first && cx.fault.component >= 0) {
        // No finite values at the initial values: the problem is refused.
        s = refuse(Form::not_finite_at_start, cx.fault.function);
        s.value = cx.fault.value;
        s.position = cx.fault.component;
        s.second = cx.fault.x;
        s.time = cx.fault.t;
        return s;
      }
      host_fault();
      out.component = cx.fault.component;
      out.where_x = cx.fault.x;
      out.value = cx.fault.value;
      break;
    }
    bool algebraic = false;
    for (std::size_t k = 0; k < size; ++k) {
      ID[k] = mass[k] != 0 ? 1.0 : 0.0;
      YP[k] = mass[k] != 0 ? -G[k] / mass[k] : 0.0;
      algebraic = algebraic || mass[k] == 0;
    }
    int flag = IDAInit(ida.mem, ida_residual, t0, ida.y, ida.yp);
    if (flag == IDA_SUCCESS) flag = IDASetErrHandlerFn(ida.mem, quiet, nullptr);
    if (flag == IDA_SUCCESS) flag = IDASVtolerances(ida.mem, rtol, ida.atol);
    if (flag == IDA_SUCCESS) flag = IDASetUserData(ida.mem, &cx);
    if (flag == IDA_SUCCESS) flag = IDASetLinearSolver(ida.mem, ida.LS, ida.A);
    if (flag == IDA_SUCCESS) flag = IDASetJacFn(ida.mem, ida_jacobian);
    if (flag == IDA_SUCCESS) flag = IDASetMaxOrd(ida.mem, o.max_order);
    if (flag == IDA_SUCCESS) flag = IDASetMaxNumSteps(ida.mem, o.max_steps);
    if (flag == IDA_SUCCESS && o.initial_step > 0) flag = IDASetInitStep(ida.mem, o.initial_step);
    if (flag == IDA_SUCCESS && o.max_step > 0) flag = IDASetMaxStep(ida.mem, o.max_step);
    if (flag == IDA_SUCCESS) flag = IDASetId(ida.mem, ida.id);
    if (flag == IDA_SUCCESS && o.adapt) flag = IDASetStopTime(ida.mem, pb.tspan[next_out]);
    if (flag != IDA_SUCCESS) return refuse(Form::no_memory, "the integrator");
    if (algebraic) {
      flag = IDACalcIC(ida.mem, IDA_YA_YDP_INIT, pb.tspan[next_out]);
      if (flag == IDA_SUCCESS) flag = IDAGetConsistentIC(ida.mem, ida.y, ida.yp);
      if (flag < 0) {
        if (cx.thrown) std::rethrow_exception(cx.thrown);
        if (cx.fault.outcome != Outcome::converged) {
          host_fault();
          out.component = cx.fault.component;
          out.where_x = cx.fault.x;
          out.value = cx.fault.value;
        } else {
          out.report.outcome = Outcome::no_convergence;
          out.ida_flag = flag;
          out.report.at = t0;
          out.where_t = t0;
          out.function = "initial values";
        }
        break;
      }
      std::copy(Y, Y + size, y.begin());
    }
    if (first) {
      record(t0);
      first = false;
    }
    cx.fault = Fault{};
    bool remesh = false;
    long since_check = 0;
    // The mesh to which the solution at t moves, when the next breaks give
    // one within the node limit: true when it moved.
    auto move = [&](double t, Status& st) {
      bool short_of = false;
      const bool changed = adapt_breaks(*space, ratio, user, o.degree, o.max_nodes, next, short_of);
      if (short_of) {
        if (!capped) capped_at = t;
        capped = true;
      }
      if (!changed) return false;
      MeshTable trial;
      if (st = mesh_on(next, trial); !st.ok()) return false;
      if (trial.nodes() > o.max_nodes) {
        if (!capped) capped_at = t;
        capped = true;
        return false;
      }
      auto sp2 = std::make_unique<Space>();
      if (st = make_space(trial, m, n, *sp2); !st.ok()) return false;
      const Space& from_space = *space;
      std::vector<double> from(from_space.N), to(sp2->N),
          scratch(transfer_scratch(from_space.mesh)), moved(n * sp2->N);
      for (std::size_t c = 0; c < n; ++c) {
        for (std::size_t j = 0; j < from_space.N; ++j) from[j] = y[j * n + c];
        if (st = transfer(from_space.mesh, from, trial, to, scratch); !st.ok()) return false;
        for (std::size_t j = 0; j < sp2->N; ++j) moved[j * n + c] = to[j];
      }
      y = std::move(moved);
      ++used;
      t0 = t;
      space = std::move(sp2);
      bind(*space);
      return true;
    };
    while (next_out < pb.tspan.size()) {
      const double tout = pb.tspan[next_out];
      double tret = t0;
      flag = IDASolve(ida.mem, tout, &tret, ida.y, ida.yp, o.adapt ? IDA_ONE_STEP : IDA_NORMAL);
      if (flag < 0) {
        if (cx.thrown) std::rethrow_exception(cx.thrown);
        double tcur = tret;
        IDAGetCurrentTime(ida.mem, &tcur);
        out.report.at = tcur;
        out.where_t = tcur;
        if (cx.fault.outcome != Outcome::converged) {
          out.report.outcome = cx.fault.outcome;
          out.function = cx.fault.function;
          out.where_t = cx.fault.t;
          out.where_x = cx.fault.x;
          out.component = cx.fault.component;
          out.value = cx.fault.value;
          out.report.at = cx.fault.t;
        } else {
          out.report.outcome = Outcome::no_convergence;
          out.ida_flag = flag;
        }
        break;
      }
      cx.fault = Fault{};
      y.assign(Y, Y + size);
      if (o.adapt && flag != IDA_TSTOP_RETURN && tret < tout) {
        // Between output times: a new mesh when an element is well above its goal.
        if (++steps_here > o.max_steps) {
          out.report.outcome = Outcome::no_convergence;
          out.ida_flag = IDA_TOO_MUCH_WORK;
          out.report.at = out.where_t = tret;
          break;
        }
        if (++since_check < 10) continue;
        since_check = 0;
        if (s = element_errors(sp, y, o, est, ratio); !s.ok()) return s;
        if (*std::max_element(ratio.begin(), ratio.end()) <= 4) continue;
        remesh = move(tret, s);
        if (!s.ok()) return s;
        if (remesh) break;
        continue;
      }
      record(tout);
      steps_here = 0;
      if (o.verbose >= 2) {
        long steps = 0;
        IDAGetNumSteps(ida.mem, &steps);
        std::snprintf(line, sizeof line, "t = %.6g: %ld steps, %zu nodes", tout, out.steps + steps,
                      sp.N);
        print(line);
      }
      ++next_out;
      if (o.adapt && next_out < pb.tspan.size()) {
        if (s = element_errors(sp, y, o, est, ratio); !s.ok()) return s;
        remesh = move(tout, s);
        if (!s.ok()) return s;
        if (remesh) break;
        IDASetStopTime(ida.mem, pb.tspan[next_out]);
      }
    }
    long steps = 0, jacobians = 0;
    IDAGetNumSteps(ida.mem, &steps);
    IDAGetNumJacEvals(ida.mem, &jacobians);
    out.steps += steps;
    out.jacobians += jacobians;
    if (out.report.outcome != Outcome::converged) y.assign(Y, Y + size);
    if (!remesh) break;
  }
  if (out.report.outcome == Outcome::converged && capped) {
    out.report.outcome = Outcome::node_limit;
    out.report.at = capped_at;
    out.where_t = capped_at;
  }
  out.residuals = cx.residuals;
  out.report.iterations = static_cast<int>(std::min<long>(out.steps, 2147483647L));
  out.report.meshes = used;
  out.message = pde_message(out, 0);
  if (o.verbose >= 1) print(out.message.c_str());
  return {};
}

Status pde_eval(const PdeSolution& sol, std::size_t i, std::span<const double> points,
                std::span<double> u, std::span<double> ux) {
  if (i >= sol.t.size()) {
    Status s = refuse(Form::not_integer, "i");
    s.expected = 0;
    s.limit = static_cast<long long>(sol.t.size()) - 1;
    s.value = static_cast<double>(i);
    return s;
  }
  const MeshTable& mesh = sol.meshes[sol.mesh_of[i]];
  Status s = bvp_eval(mesh, sol.n, sol.values[i], points, 0, u);
  if (s.ok() && !ux.empty()) s = bvp_eval(mesh, sol.n, sol.values[i], points, 1, ux);
  if (!s.ok() && s.code == Errc::bad_points) s.argument = "points";
  return s;
}

std::string pde_message(const PdeSolution& sol, int base) {
  char t[32], x[32], v[32], line[512];
  const Report& r = sol.report;
  const std::size_t elements =
      sol.meshes.empty() ? 0 : sol.meshes[sol.mesh_of.back()].elements().size();
  switch (r.outcome) {
    case Outcome::converged:
      std::snprintf(line, sizeof line,
                    "integrated to t = %s in %ld steps, on %zu nodes in %zu elements at the end",
                    detail::six_digits(sol.t.empty() ? 0.0 : sol.t.back(), t), sol.steps, r.nodes,
                    elements);
      break;
    case Outcome::node_limit:
      std::snprintf(line, sizeof line,
                    "integrated to t = %s, but from t = %s on the mesh needed more nodes than "
                    "allowed; it kept %zu nodes",
                    detail::six_digits(sol.t.empty() ? 0.0 : sol.t.back(), t),
                    detail::six_digits(sol.where_t, x), r.nodes);
      break;
    case Outcome::callback_failed:
      if (sol.component >= 0)
        std::snprintf(
            line, sizeof line, "stopped at t = %s: %s returned %s for component %d at x = %s",
            detail::six_digits(sol.where_t, t), sol.function, detail::six_digits(sol.value, v),
            sol.component + base, detail::six_digits(sol.where_x, x));
      else
        std::snprintf(line, sizeof line, "stopped at t = %s: %s failed",
                      detail::six_digits(sol.where_t, t), sol.function);
      break;
    case Outcome::interrupted:
      std::snprintf(line, sizeof line, "interrupted at t = %s", detail::six_digits(sol.where_t, t));
      break;
    default: {
      const std::string flag = flag_name(sol.ida_flag);
      if (std::string(sol.function) == "initial values")
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: no consistent initial values were found (%s)",
                      detail::six_digits(sol.where_t, t), flag.c_str());
      else if (sol.component >= 0)
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: the integrator failed (%s) after %s returned %s for "
                      "component %d at x = %s",
                      detail::six_digits(sol.where_t, t), flag.c_str(), sol.function,
                      detail::six_digits(sol.value, v), sol.component + base,
                      detail::six_digits(sol.where_x, x));
      else
        std::snprintf(line, sizeof line,
                      "stopped at t = %s: the integrator failed (%s) after %ld steps",
                      detail::six_digits(sol.where_t, t), flag.c_str(), sol.steps);
    }
  }
  return line;
}

}  // namespace velm
