// The weak form of pdepe's problems on Lobatto elements: the discretisation
// on one mesh, the residual and its Jacobian.
//
// Row (g, c) is the weak form of component c tested against the nodal
// basis function of node g, with each element's own quadrature:
//
//   sum_e [ w_j c_j u_t,j + sum_q w_q D_qj f_q - w_j s_j ] (+ boundary) = 0,
//
// w the quadrature weights times x^m, D the element's derivative matrix.
// At an end with p + q f = 0 the row is q times that plus (or, at the left
// end, minus) x^m p: the flux is replaced by -p/q where q != 0, and the
// row is the condition p = 0 where q = 0.
#include <algorithm>
#include <cmath>

#include "pdepe_detail.hpp"

namespace velm::pde_detail {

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

namespace {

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

// The first value that is not finite, with where it came from: value k is
// component k / count at where[k % count].
bool all_finite(Context& cx, const char* name, double t, const std::vector<double>& v,
                std::size_t count, const double* where) {
  const std::size_t k = detail::first_non_finite(v);
  if (k == v.size()) return true;
  cx.fault = Fault{};
  cx.fault.outcome = Outcome::callback_failed;
  cx.fault.function = name;
  cx.fault.t = t;
  cx.fault.value = v[k];
  cx.fault.component = static_cast<int>(k / count);
  cx.fault.x = where[k % count];
  return false;
}

// The integrator's own values, before a user function sees them: false
// when one is not finite (cx.fault names it, not the function).
bool inputs_finite(Context& cx, const char* name, double t, const char* input,
                   const std::vector<double>& v, std::size_t count, const double* where) {
  if (!std::isfinite(t)) {
    cx.fault = Fault{};
    cx.fault.function = name;
    cx.fault.t = cx.fault.value = t;
    input = "t";
  } else if (all_finite(cx, name, t, v, count, where)) {
    return true;
  }
  cx.fault.outcome = Outcome::no_convergence;
  cx.fault.input = input;
  return false;
}

// c, f and s at every point: false when the call failed (cx.fault).
bool pde_at(Context& cx, double t, const std::vector<double>& u, const std::vector<double>& ux,
            std::vector<double>& c, std::vector<double>& f, std::vector<double>& s) {
  const Space& sp = *cx.sp;
  if (!inputs_finite(cx, "pde", t, "u", u, sp.P, sp.xp.data()) ||
      !inputs_finite(cx, "pde", t, "u_x", ux, sp.P, sp.xp.data()))
    return false;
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
  if (!inputs_finite(cx, "bc", t, "u", ul, 1, &sp.a) ||
      !inputs_finite(cx, "bc", t, "u", ur, 1, &sp.b))
    return false;
  try {
    if (!host_call(cx, "bc", t, cx.pb->bc(sp.a, ul, sp.b, ur, t, pl, ql, pr, qr))) return false;
  } catch (...) {
    cx.thrown = std::current_exception();
    return false;
  }
  // n values at one end: component k of them at x = the end.
  return all_finite(cx, "bc", t, pl, 1, &sp.a) && all_finite(cx, "bc", t, ql, 1, &sp.a) &&
         all_finite(cx, "bc", t, pr, 1, &sp.b) && all_finite(cx, "bc", t, qr, 1, &sp.b);
}

}  // namespace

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

}  // namespace velm::pde_detail
