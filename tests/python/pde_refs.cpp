// The core's solutions of four time-dependent problems, every value as
// %.17g text, one line per field: the reference that the Python module and
// the Octave functions must match bit for bit when their functions compute
// the same values (plain arithmetic, in the same order as here).
//
//   velm_pde_refs <out.txt>
//
// Lines "<case> <field> <values...>": t (the output times), u (the values
// at the breaks, time by time, break by break, component by component),
// last (the nodal values at the last time, component by component), eval_u
// and eval_ux (u and u_x at 0.1, 0.33 and 0.9 at the last time, component
// by component), steps, and the residual and Jacobian evaluations.
//
//   sphere    m = 2, c = 1, f = ux, s = -4 u / (1 + u); u0 = 0; u(1) = 1.
//             xmesh 0:0.25:1, tspan [0 0.1 0.2 0.4], rtol 1e-6, atol 1e-8, degree 6.
//   system    m = 0, c = [1; 0], f = [0.1 ux1; ux2], s = [-u1 u2; u1 - u2];
//             u0 = [0; 0]; left u1 - 1 = 0 and flux2 = 0, right flux1 = 0 and u2 = 0.
//             xmesh [0 0.2 0.5 1], tspan [0 0.5 1], rtol 1e-5, atol 1e-7, degree 4.
//   front     m = 0, c = 1, f = 0.01 ux, s = -u ux; u0 = 1 for x < 0.3, else 0;
//             u(0) = 1, u(1) = 0. xmesh 0:0.25:1, tspan [0 0.1 0.2 0.4],
//             rtol 1e-6, atol 1e-8, degree 6, adaptive.
//   cylinder  m = 1, c = 1, f = ux, s = 0; u0 = 1; right 2 u - 1 + f = 0.
//             xmesh [0 0.5 1], tspan [0 0.05 0.3], rtol 1e-7, atol 1e-9, degree 5.
#include <cstdio>
#include <string>
#include <vector>
#include <velm/pdepe.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;
using Span = std::span<const double>;
using Out = std::span<double>;

void line(std::FILE* f, const char* name, const char* field, const std::vector<double>& v) {
  std::fprintf(f, "%s %s", name, field);
  for (const double x : v) std::fprintf(f, " %.17g", x);
  std::fprintf(f, "\n");
}

struct Case {
  const char* name;
  int m;
  std::size_t n;
  velm::PdeFun pde;
  velm::PdeIc ic;
  velm::PdeBc bc;
  std::vector<double> xmesh, tspan;
  double rtol, atol;
  int degree;
  bool adapt;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 1;
  const std::vector<double> x5{0, 0.25, 0.5, 0.75, 1};
  const std::vector<Case> cases = {
      {"sphere",
       2,
       1,
       [](Span x, double, Span u, Span ux, Out c, Out fl, Out s) {
         for (std::size_t j = 0; j < x.size(); ++j) {
           c[j] = 1;
           fl[j] = ux[j];
           s[j] = -4 * u[j] / (1 + u[j]);
         }
         return Callback::ok;
       },
       [](Span x, Out u0) {
         for (std::size_t j = 0; j < x.size(); ++j) u0[j] = 0;
         return Callback::ok;
       },
       [](double, Span, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
         pl[0] = 0;
         ql[0] = 1;
         pr[0] = ur[0] - 1;
         qr[0] = 0;
         return Callback::ok;
       },
       x5,
       {0, 0.1, 0.2, 0.4},
       1e-6,
       1e-8,
       6,
       false},
      {"system",
       0,
       2,
       [](Span x, double, Span u, Span ux, Out c, Out fl, Out s) {
         const std::size_t N = x.size();
         for (std::size_t j = 0; j < N; ++j) {
           c[j] = 1;
           c[N + j] = 0;
           fl[j] = 0.1 * ux[j];
           fl[N + j] = ux[N + j];
           s[j] = -u[j] * u[N + j];
           s[N + j] = u[j] - u[N + j];
         }
         return Callback::ok;
       },
       [](Span x, Out u0) {
         for (std::size_t j = 0; j < 2 * x.size(); ++j) u0[j] = 0;
         return Callback::ok;
       },
       [](double, Span ul, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
         pl[0] = ul[0] - 1;
         ql[0] = 0;
         pl[1] = 0;
         ql[1] = 1;
         pr[0] = 0;
         qr[0] = 1;
         pr[1] = ur[1];
         qr[1] = 0;
         return Callback::ok;
       },
       {0, 0.2, 0.5, 1},
       {0, 0.5, 1},
       1e-5,
       1e-7,
       4,
       false},
      {"front",
       0,
       1,
       [](Span x, double, Span u, Span ux, Out c, Out fl, Out s) {
         for (std::size_t j = 0; j < x.size(); ++j) {
           c[j] = 1;
           fl[j] = 0.01 * ux[j];
           s[j] = -u[j] * ux[j];
         }
         return Callback::ok;
       },
       [](Span x, Out u0) {
         for (std::size_t j = 0; j < x.size(); ++j) u0[j] = x[j] < 0.3 ? 1 : 0;
         return Callback::ok;
       },
       [](double, Span ul, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
         pl[0] = ul[0] - 1;
         ql[0] = 0;
         pr[0] = ur[0];
         qr[0] = 0;
         return Callback::ok;
       },
       x5,
       {0, 0.1, 0.2, 0.4},
       1e-6,
       1e-8,
       6,
       true},
      {"cylinder",
       1,
       1,
       [](Span x, double, Span, Span ux, Out c, Out fl, Out s) {
         for (std::size_t j = 0; j < x.size(); ++j) {
           c[j] = 1;
           fl[j] = ux[j];
           s[j] = 0;
         }
         return Callback::ok;
       },
       [](Span x, Out u0) {
         for (std::size_t j = 0; j < x.size(); ++j) u0[j] = 1;
         return Callback::ok;
       },
       [](double, Span, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
         pl[0] = 0;
         ql[0] = 1;
         pr[0] = 2 * ur[0] - 1;
         qr[0] = 1;
         return Callback::ok;
       },
       {0, 0.5, 1},
       {0, 0.05, 0.3},
       1e-7,
       1e-9,
       5,
       false},
  };
  const std::vector<double> points{0.1, 0.33, 0.9};
  for (const Case& c : cases) {
    velm::PdeProblem pb;
    pb.m = c.m;
    pb.n = c.n;
    pb.pde = c.pde;
    pb.ic = c.ic;
    pb.bc = c.bc;
    pb.xmesh = c.xmesh;
    pb.tspan = c.tspan;
    velm::PdeOptions o;
    o.rtol = c.rtol;
    o.atol = {c.atol};
    o.degree = c.degree;
    o.adapt = c.adapt;
    const velm::PdeSolution sol = velm::pdepe(pb, o);
    if (!sol.success()) {
      std::fprintf(stderr, "%s: %s\n", c.name, sol.message.c_str());
      return 1;
    }
    std::vector<double> u(c.n * points.size()), ux(u.size());
    if (!velm::pde_eval(sol, sol.t.size() - 1, points, u, ux).ok()) return 1;
    line(f, c.name, "t", sol.t);
    line(f, c.name, "u", sol.u);
    line(f, c.name, "last", sol.values.back());
    line(f, c.name, "eval_u", u);
    line(f, c.name, "eval_ux", ux);
    line(f, c.name, "steps", {static_cast<double>(sol.steps)});
    line(f, c.name, "residuals", {static_cast<double>(sol.residuals)});
    line(f, c.name, "jacobians", {static_cast<double>(sol.jacobians)});
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
