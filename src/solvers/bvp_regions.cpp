// Multipoint conditions: an x that repeats a point splits [a, b] into
// regions, and bc sees the values at both ends of each. Region k, [x_k,
// x_k+1], is mapped onto s in [0, 1], x = x_k + s h_k, and the regions'
// unknowns are stacked, Y = (Y_1, ..., Y_R) with dY_k/ds = h_k f(x, Y_k, p):
// one two-point problem of n R components, which the solver solves on one
// mesh of [0, 1]. The singular term, when given, acts in the first region,
// S Y_1 / s. The solution comes back region by region, on that mesh mapped
// into each region.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <velm/check.hpp>

#include "bvp_internal.hpp"

namespace velm::detail::bvp {

namespace {

// Points of x closer than this in s are taken as one point of the stacked mesh.
constexpr double s_merge = 1e-6;

struct Regions {
  std::size_t n = 0, R = 0;
  std::vector<double> ends, h;     // R + 1 ends, R lengths
  std::vector<std::size_t> first;  // where region k starts in x; first[R] = x.size()
  const BvpProblem* user = nullptr;

  // The point s of [0, 1] in region k (its ends exactly).
  double at(std::size_t k, double s) const { return s == 1 ? ends[k + 1] : ends[k] + s * h[k]; }
};

// The regions of x, which repeats a point once at each interface.
Status layout(std::span<const double> x, Regions& g) {
  const std::size_t M = x.size();
  if (const std::size_t i = first_non_finite(x); i < M) {
    Status s = refuse(Form::not_finite, "x");
    s.value = x[i];
    s.position = static_cast<std::ptrdiff_t>(i);
    return s;
  }
  g.ends = {x[0]};
  g.first = {0};
  for (std::size_t i = 1; i < M; ++i) {
    if (x[i] == x[i - 1]) {
      Status s;
      if (i == 1 || i == M - 1) {
        s = refuse(Form::region_at_end, "x");
      } else if (x[i - 1] == x[i - 2]) {
        s = refuse(Form::point_thrice, "x");
        s.position = static_cast<std::ptrdiff_t>(i - 2);
      } else {
        g.ends.push_back(x[i]);
        g.first.push_back(i);
        continue;
      }
      s.value = x[i];
      return s;
    }
    if (!(x[i] > x[i - 1])) {
      Status s = refuse(Form::not_increasing, "x");
      s.value = x[i];
      s.second = x[i - 1];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  }
  g.ends.push_back(x[M - 1]);
  g.first.push_back(M);
  g.R = g.ends.size() - 1;
  for (std::size_t k = 0; k < g.R; ++k) g.h.push_back(g.ends[k + 1] - g.ends[k]);
  return {};
}

// The stacked mesh: every region's points in s, those closer than s_merge
// taken once; and the stacked guess, each region's linear between its points.
void stacked_guess(const Regions& g, std::span<const double> x, std::span<const double> y,
                   std::vector<double>& s, std::vector<double>& Y) {
  std::vector<double> all;
  for (std::size_t k = 0; k < g.R; ++k)
    for (std::size_t i = g.first[k] + 1; i + 1 < g.first[k + 1]; ++i)
      all.push_back((x[i] - g.ends[k]) / g.h[k]);
  std::sort(all.begin(), all.end());
  s = {0.0};
  for (const double v : all)
    if (v - s.back() >= s_merge && 1 - v >= s_merge) s.push_back(v);
  s.push_back(1.0);
  const std::size_t n = g.n, R = g.R, M = x.size(), S = s.size();
  Y.assign(n * R * S, 0.0);
  for (std::size_t k = 0; k < R; ++k) {
    std::size_t i = g.first[k];
    for (std::size_t j = 0; j < S; ++j) {
      const double t = g.at(k, s[j]);
      while (i + 2 < g.first[k + 1] && x[i + 1] <= t) ++i;
      const double w = std::clamp((t - x[i]) / (x[i + 1] - x[i]), 0.0, 1.0);
      for (std::size_t c = 0; c < n; ++c) {
        const double l = y[c * M + i], r = y[c * M + i + 1];
        Y[(k * n + c) * S + j] = l + w * (r - l);
      }
    }
  }
}

Callback stacked_fun(const Regions& g, std::span<const double> s, std::span<const double> Y,
                     std::span<const double> p, std::span<double> F) {
  const std::size_t N = s.size(), block = g.n * N;
  std::vector<double> x(N);
  for (std::size_t k = 0; k < g.R; ++k) {
    for (std::size_t j = 0; j < N; ++j) x[j] = g.at(k, s[j]);
    const std::span<double> Fk = F.subspan(k * block, block);
    const std::span<const double> Yk = Y.subspan(k * block, block);
    const Callback c =
        g.user->fun_region ? g.user->fun_region(k, x, Yk, p, Fk) : g.user->fun(x, Yk, p, Fk);
    if (c != Callback::ok) return c;
    for (double& v : Fk) v = g.h[k] * v;
  }
  return Callback::ok;
}

Callback stacked_fun_jac(const Regions& g, std::span<const double> s, std::span<const double> Y,
                         std::span<const double> p, std::span<double> dfdy,
                         std::span<double> dfdp) {
  const std::size_t n = g.n, N = s.size(), m = p.size(), nR = n * g.R;
  std::vector<double> x(N), dy(n * n * N), dp(n * m * N);
  std::fill(dfdy.begin(), dfdy.end(), 0.0);
  for (std::size_t k = 0; k < g.R; ++k) {
    for (std::size_t j = 0; j < N; ++j) x[j] = g.at(k, s[j]);
    const std::span<const double> Yk = Y.subspan(k * n * N, n * N);
    const Callback c = g.user->fun_jac_region ? g.user->fun_jac_region(k, x, Yk, p, dy, dp)
                                              : g.user->fun_jac(x, Yk, p, dy, dp);
    if (c != Callback::ok) return c;
    const double h = g.h[k];
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t j = 0; j < N; ++j) {
        for (std::size_t b = 0; b < n; ++b)
          dfdy[((k * n + a) * nR + k * n + b) * N + j] = h * dy[(a * n + b) * N + j];
        for (std::size_t l = 0; l < m; ++l)
          dfdp[((k * n + a) * m + l) * N + j] = h * dp[(a * m + l) * N + j];
      }
  }
  return Callback::ok;
}

// The user's bc, with ya and yb n x R (row by row) from the stacked ends.
Callback stacked_bc(const Regions& g, std::span<const double> ya, std::span<const double> yb,
                    std::span<const double> p, std::span<double> r) {
  const std::size_t n = g.n, R = g.R;
  std::vector<double> ua(n * R), ub(n * R);
  for (std::size_t k = 0; k < R; ++k)
    for (std::size_t c = 0; c < n; ++c) {
      ua[c * R + k] = ya[k * n + c];
      ub[c * R + k] = yb[k * n + c];
    }
  return g.user->bc(ua, ub, p, r);
}

// A stacked component's fault at s, as the user's component at x.
void user_place(const Regions& g, int& component, double& x) {
  if (component < 0) return;
  const std::size_t C = static_cast<std::size_t>(component);
  x = g.at(C / g.n, x);
  component = static_cast<int>(C % g.n);
}

// The stacked solution, region by region.
void unstack(const Regions& g, const BvpProblem& pb, BvpSolution& st, BvpSolution& out) {
  const std::size_t n = g.n, R = g.R, N = st.x.size(), RN = R * N;
  out = BvpSolution{};
  out.n = n;
  out.m = st.m;
  out.regions = g.ends;
  out.x.resize(RN);
  out.y.resize(n * RN);
  out.yp.resize(n * RN);
  for (std::size_t k = 0; k < R; ++k)
    for (std::size_t j = 0; j < N; ++j) {
      out.x[k * N + j] = j == 0 ? g.ends[k] : j + 1 == N ? g.ends[k + 1] : g.at(k, st.x[j]);
      for (std::size_t c = 0; c < n; ++c) {
        out.y[c * RN + k * N + j] = st.y[(k * n + c) * N + j];
        out.yp[c * RN + k * N + j] = st.yp[(k * n + c) * N + j] / g.h[k];
      }
    }
  out.mesh = std::move(st.mesh);
  out.p = std::move(st.p);
  out.error.assign(n, 0.0);
  for (std::size_t C = 0; C < st.error.size(); ++C)
    out.error[C % n] = std::max(out.error[C % n], st.error[C]);
  out.element_error = std::move(st.element_error);
  out.rms_residuals = std::move(st.rms_residuals);
  if (!st.S.empty()) out.S.assign(pb.S.begin(), pb.S.end());
  out.a = g.ends.front();
  out.bc_residual = st.bc_residual;
  out.report = st.report;
  out.residual = st.residual;
  out.value = st.value;
  out.function = st.function;
  out.component = st.component;
  if (st.component >= 0 && std::string(st.function) != "S") {
    out.where_a = st.where_a;
    out.where_b = st.where_b;
    int c = st.component;
    user_place(g, c, out.where_a);  // c and out.component map alike
    user_place(g, out.component, out.where_b);
  } else {
    out.component =
        st.component >= 0 ? static_cast<int>(static_cast<std::size_t>(st.component) % n) : -1;
    out.where_a = g.ends.front();
    out.where_b = g.ends.back();
  }
  out.report.at = out.where_a;
  out.message = bvp_message(out, 0);
}

// The stacked problem of the regions; S in the first region's block.
void stack(const Regions& g, const BvpProblem& pb, std::span<const double> s,
           std::span<const double> Y, std::vector<double>& S, BvpProblem& st) {
  const std::size_t n = g.n, nR = n * g.R;
  st.n = nR;
  st.x = s;
  st.y = Y;
  st.p = pb.p;
  if (pb.fun || pb.fun_region)
    st.fun = [&g](auto x, auto y, auto p, auto f) { return stacked_fun(g, x, y, p, f); };
  if (pb.bc) st.bc = [&g](auto a, auto b, auto p, auto r) { return stacked_bc(g, a, b, p, r); };
  if (pb.fun_jac || pb.fun_jac_region)
    st.fun_jac = [&g](auto x, auto y, auto p, auto dy, auto dp) {
      return stacked_fun_jac(g, x, y, p, dy, dp);
    };
  if (!pb.S.empty()) {
    S.assign(nR * nR, 0.0);
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = 0; b < n; ++b) S[a * nR + b] = pb.S[a * n + b];
    st.S = S;
  }
}

// What the regions' own layout and sizes refuse, before the stacked checks.
Status check_regions(const BvpProblem& pb, const BvpOptions& o, Regions& g) {
  if (Status s = layout(pb.x, g); !s.ok()) return s;
  const std::size_t n = pb.n;
  Status s;
  if (n > 0 && pb.y.size() != n * pb.x.size()) {
    s = refuse(Form::value_count, "y");
    s.expected = static_cast<long long>(n * pb.x.size());
    s.got = static_cast<long long>(pb.y.size());
  } else if (!pb.S.empty() && pb.S.size() != n * n) {
    s = refuse(Form::value_count, "S");
    s.expected = static_cast<long long>(n * n);
    s.got = static_cast<long long>(pb.S.size());
  } else if (pb.bc_jac) {
    s = refuse(Form::not_multipoint, "bc_jac");
  } else {
    s = tolerances(o.rtol, o.atol, n);
  }
  return s;
}

// A refusal of the stacked problem, of the user's: a component and x where
// a function gave no finite value, the position in y or S of one that is
// not finite.
void user_refusal(const Regions& g, const BvpProblem& pb, Status& r) {
  const std::string_view name = r.argument;
  if (r.code == Errc::bad_function && r.position >= 0 && name != "bc") {
    int c = static_cast<int>(r.position);
    user_place(g, c, r.second);
    r.position = c;
  }
  if (r.code == Errc::bad_nodes && (name == "y" || name == "S")) {
    const std::span<const double> v = name == "y" ? pb.y : pb.S;
    const std::size_t i = first_non_finite(v);
    if (i < v.size()) {
      r.position = static_cast<std::ptrdiff_t>(i);
      r.value = v[i];
    }
  }
}

}  // namespace

bool repeats_a_point(std::span<const double> x) { return !two_points_only(x).ok(); }

Status solve_regions(const BvpProblem& pb, const BvpOptions& o, BvpSolution& out) {
  Regions g;
  g.n = pb.n;
  g.user = &pb;
  if (Status s = check_regions(pb, o, g); !s.ok()) return s;
  std::vector<double> s, Y, S;
  stacked_guess(g, pb.x, pb.y, s, Y);
  BvpProblem st;
  stack(g, pb, s, Y, S, st);
  BvpOptions so = o;
  if (o.atol.size() == g.n && g.n > 1)
    for (std::size_t k = 1; k < g.R; ++k)
      so.atol.insert(so.atol.end(), o.atol.begin(), o.atol.end());
  // The stacked solve's summary line is of n R components: held back, and
  // the regions' own printed in its place.
  std::string held;
  bool holding = false;
  so.print = [&](const char* line) {
    if (holding) say(o.print, "%s", held.c_str());
    held = line;
    holding = true;
  };
  BvpSolution sol;
  Status r = velm::solve_bvp(st, so, sol);
  if (!r.ok()) {
    user_refusal(g, pb, r);
    if (holding) say(o.print, "%s", held.c_str());
    return r;
  }
  unstack(g, pb, sol, out);
  if (holding) say(o.print, "%s", held == sol.message ? out.message.c_str() : held.c_str());
  return {};
}

}  // namespace velm::detail::bvp

namespace velm::detail {

Status two_points_only(std::span<const double> x) noexcept {
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i] == x[i - 1]) {
      Status s = refuse(Form::no_regions, "x");
      s.value = x[i];
      s.position = static_cast<std::ptrdiff_t>(i);
      return s;
    }
  return {};
}

}  // namespace velm::detail

namespace velm {

Status bvp_eval_regions(const MeshTable& mesh, std::span<const double> regions, std::size_t n,
                        std::span<const double> y, std::span<const double> points, int order,
                        std::span<double> out) {
  const std::size_t R = regions.size() - 1, N = mesh.nodes(), P = points.size();
  Status s;
  if (regions.size() < 2 || y.size() != n * R * N) {
    s = detail::refuse(detail::Form::value_count, "y");
    s.expected = static_cast<long long>(n * R * N);
    s.got = static_cast<long long>(y.size());
  }
  if (s.ok()) s = check::room("out", out.size(), n * P);
  if (s.ok()) s = check::points_in_mesh("points", points, regions.front(), regions.back());
  if (!s.ok()) return s;
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n * P), 0.0);
  std::vector<double> yk(n * N), sk, vk;
  std::vector<std::size_t> at;
  std::vector<double> weight;
  for (std::size_t k = 0; k < R; ++k) {
    const double lo = regions[k], hi = regions[k + 1], h = hi - lo;
    sk.clear();
    at.clear();
    weight.clear();
    // At an interface between two regions, the mean of the two limits.
    for (std::size_t i = 0; i < P; ++i) {
      const double t = points[i];
      if (!(t >= lo && t <= hi)) continue;
      const bool shared = (t == lo && k > 0) || (t == hi && k + 1 < R);
      sk.push_back(t == hi ? 1.0 : (t - lo) / h);
      at.push_back(i);
      weight.push_back(shared ? 0.5 : 1.0);
    }
    if (sk.empty()) continue;
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < N; ++j) yk[c * N + j] = y[c * R * N + k * N + j];
    vk.assign(n * sk.size(), 0.0);
    if (s = bvp_eval(mesh, n, yk, sk, order, vk); !s.ok()) return s;
    const double scale = std::pow(h, -static_cast<double>(order));
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t q = 0; q < sk.size(); ++q)
        out[c * P + at[q]] = out[c * P + at[q]] + weight[q] * (scale * vk[c * sk.size() + q]);
  }
  return {};
}

}  // namespace velm
