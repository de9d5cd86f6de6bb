// velm::pdepe on the three problems of bench/pdepe_problems.py: the error
// against each reference at the output times, the unknowns and the time.
//
//   taskset -c 13 build/default/bench/velm_bench_pdepe [options]
//     --case sphere|reactor|burgers   one problem (default: all three)
//     --repeat K                      best of K timed runs (default 3; fewer
//                                     once they take 10 s together)
//     --rtol R                        one tolerance for every run, instead of
//                                     the tolerance matched to the space error
//     --times                         the error at each output time too
//     --reference                     write bench/data/pdepe_reactor.txt
//     --propagator DEGREE ELEMENTS RATIO
//                                     the solver's propagator of u_t = u_xx
//                                     (see below), printed as a matrix
//
// The problems (pdepe's form c u_t = x^-m (x^m f)_x + s, p + q f = 0):
//   sphere   m = 2, f = u_x, s = -9 u; u(1) = 1; u(x, 0) = 0;
//            reference: the eigenfunction series (bench/data/pdepe_sphere.txt)
//   reactor  f = u_x / 1000, s = -u_x - u; u - 1 - f = 0 at 0, f = 0 at 1;
//            u(x, 0) = 0; reference: bench/data/pdepe_reactor.txt
//   burgers  f = 1e-3 u_x, s = -u u_x; the exact front at both ends and t = 0
// on equal elements, some with breaks added towards x = 1 ('outlet' k: at
// 1 - h 4^-j, j = 1..k, h the elements' length), or, marked 'adapt', from
// 20 equal elements adapted as the solver goes ('tol/between': adapt_tol,
// and the output times: 'between' equal steps to each of the four). The
// error is the largest |u - u_ref| over the output points (101 equal
// points; 1001 for burgers) and times, t = 0 excluded.
//
// Each case is first solved at rtol = atol = 1e-13, which gives its space
// error e; the timed runs then use rtol = atol = e / 100 to two digits
// (within 1e-13 and 1e-3), so that the time error does not dominate, and their error is the
// one reported ('error'; 'error@1e-13' is the first). The unknowns are the
// nodes (one component): all of them, boundary nodes included; under
// adaptivity the largest of the output meshes.
//
// The reference (--reference): the reactor at degree 16 on 256 elements and
// rtol = 1e-13, checked against the same mesh at rtol = 3e-14 and against
// degree 12 on 192 elements; the differences are printed.
//
// The propagator (--propagator): u_t = u_xx on [0, 1], u = 0 at both ends,
// ELEMENTS elements of DEGREE whose lengths grow in the geometric ratio
// RATIO from the first to the last; the solution at t = 1e-3 from the
// unit vector of each free node, one column each (rtol 1e-12, atol
// 1e-14), printed as "node x" lines and then the matrix. Read by
// bench/pdepe_stability.py, which compares its eigenvalues with those of
// the weak-form operator built from the element rules.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <velm/pdepe.hpp>
#include <velm/velm.hpp>

#ifndef VELM_BENCH_DATA
#define VELM_BENCH_DATA "bench/data"
#endif

namespace {

constexpr double phi = 3, Pe = 1000, Da = 1, nu = 1e-3, x0 = 0.25;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void refused(const velm::Status& s) {
  char buf[velm::message_capacity];
  std::fprintf(stderr, "pdepe refused the problem: %s\n", velm::message(s, 0, buf, sizeof buf));
  std::exit(1);
}

double front(double x, double t) { return 0.5 - 0.5 * std::tanh((x - 0.5 * t - x0) / (4 * nu)); }

struct Problem {
  std::string name;
  int m = 0;
  std::vector<double> times;                  // the output times, t = 0 excluded
  std::vector<double> points;                 // the output points
  std::map<double, std::vector<double>> ref;  // u_ref at the points, by time
};

std::vector<double> equal(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = static_cast<double>(j) / static_cast<double>(n - 1);
  return x;
}

Problem problem(const std::string& name) {
  Problem p;
  p.name = name;
  if (name == "sphere") {
    p.m = 2;
    p.times = {0.01, 0.05, 0.2, 0.5};
    p.points = equal(101);
  } else if (name == "reactor") {
    p.times = {0.25, 0.5, 0.75, 2.0};
    p.points = equal(101);
  } else if (name == "burgers") {
    p.times = {0.2, 0.4, 0.6, 0.8};
    p.points = equal(1001);
  } else {
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    std::exit(2);
  }
  return p;
}

// The table t x u of bench/data/pdepe_<name>.txt, or false when it is missing.
bool read_reference(Problem& p) {
  if (p.name == "burgers") {
    for (const double t : p.times) {
      auto& r = p.ref[t];
      for (const double x : p.points) r.push_back(front(x, t));
    }
    return true;
  }
  std::ifstream in(std::string(VELM_BENCH_DATA) + "/pdepe_" + p.name + ".txt");
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double t, x, u;
    s >> t >> x >> u;
    for (const double tt : p.times)
      if (std::fabs(tt - t) < 1e-12) p.ref[tt].push_back(u);
  }
  for (const double t : p.times)
    if (p.ref[t].size() != p.points.size()) {
      std::fprintf(stderr, "pdepe_%s.txt: t = %g holds %zu values, not %zu\n", p.name.c_str(), t,
                   p.ref[t].size(), p.points.size());
      std::exit(2);
    }
  return true;
}

// tspan: 0, the output times and `between` equal steps before each
velm::PdeProblem pde_problem(const Problem& p, std::vector<double>& tspan,
                             const std::vector<double>& breaks, int between = 1) {
  velm::PdeProblem pb;
  pb.m = p.m;
  pb.n = 1;
  tspan.assign(1, 0.0);
  for (const double t : p.times) {
    const double t0 = tspan.back();
    for (int k = 1; k < between; ++k) tspan.push_back(t0 + (t - t0) * k / between);
    tspan.push_back(t);
  }
  pb.xmesh = breaks;
  pb.tspan = tspan;
  if (p.name == "sphere") {
    pb.pde = [](auto, double, auto u, auto ux, auto c, auto f, auto s) {
      for (std::size_t j = 0; j < u.size(); ++j) {
        c[j] = 1;
        f[j] = ux[j];
        s[j] = -phi * phi * u[j];
      }
      return velm::Callback::ok;
    };
    pb.ic = [](auto x, auto u0) {
      for (std::size_t j = 0; j < x.size(); ++j) u0[j] = 0;
      return velm::Callback::ok;
    };
    pb.bc = [](double, auto, double, auto ur, double, auto pl, auto ql, auto pr, auto qr) {
      pl[0] = 0;
      ql[0] = 1;
      pr[0] = ur[0] - 1;
      qr[0] = 0;
      return velm::Callback::ok;
    };
  } else if (p.name == "reactor") {
    pb.pde = [](auto, double, auto u, auto ux, auto c, auto f, auto s) {
      for (std::size_t j = 0; j < u.size(); ++j) {
        c[j] = 1;
        f[j] = ux[j] / Pe;
        s[j] = -ux[j] - Da * u[j];
      }
      return velm::Callback::ok;
    };
    pb.ic = [](auto x, auto u0) {
      for (std::size_t j = 0; j < x.size(); ++j) u0[j] = 0;
      return velm::Callback::ok;
    };
    pb.bc = [](double, auto ul, double, auto, double, auto pl, auto ql, auto pr, auto qr) {
      pl[0] = ul[0] - 1;
      ql[0] = -1;
      pr[0] = 0;
      qr[0] = 1;
      return velm::Callback::ok;
    };
  } else {
    pb.pde = [](auto, double, auto u, auto ux, auto c, auto f, auto s) {
      for (std::size_t j = 0; j < u.size(); ++j) {
        c[j] = 1;
        f[j] = nu * ux[j];
        s[j] = -u[j] * ux[j];
      }
      return velm::Callback::ok;
    };
    pb.ic = [](auto x, auto u0) {
      for (std::size_t j = 0; j < x.size(); ++j) u0[j] = front(x[j], 0);
      return velm::Callback::ok;
    };
    pb.bc = [](double xl, auto ul, double xr, auto ur, double t, auto pl, auto ql, auto pr,
               auto qr) {
      pl[0] = ul[0] - front(xl, t);
      ql[0] = 0;
      pr[0] = ur[0] - front(xr, t);
      qr[0] = 0;
      return velm::Callback::ok;
    };
  }
  return pb;
}

struct Run {
  velm::PdeSolution sol;
  double error = 0, time = 0;
  std::vector<double> each;  // the error at each output time
  std::size_t nodes = 0;
};

bool per_time = false;  // --times: the error at each output time too

double solution_error(const Problem& p, const velm::PdeSolution& s,
                      std::vector<double>* each = nullptr) {
  if (!s.success()) return INFINITY;
  double err = 0;
  std::vector<double> u(p.points.size()), ux(p.points.size());
  for (const double t : p.times) {
    const auto at = std::find(s.t.begin(), s.t.end(), t);
    if (at == s.t.end()) return INFINITY;
    const velm::Status st =
        velm::pde_eval(s, static_cast<std::size_t>(at - s.t.begin()), p.points, u, ux);
    if (!st.ok()) return INFINITY;
    const auto& r = p.ref.at(t);
    double e = 0;
    for (std::size_t j = 0; j < u.size(); ++j) e = std::max(e, std::fabs(u[j] - r[j]));
    if (each) each->push_back(e);
    err = std::max(err, e);
  }
  return err;
}

std::size_t largest_mesh(const velm::PdeSolution& s) {
  std::size_t n = 0;
  for (const auto& m : s.meshes) n = std::max(n, m.nodes());
  return n;
}

struct Case {
  int degree;
  std::size_t elements;
  bool adapt = false;
  double adapt_tol = 0;
  int between = 1;  // output times: `between` equal steps up to each of the problem's
  int outlet = 0;   // breaks added in the last element at 1 - h 4^-k, k = 1..outlet
                    // (the reactor's outlet, the sphere's surface)
};

std::vector<double> breaks_of(const Case& c) {
  std::vector<double> b = equal(c.elements + 1);
  const double h = 1.0 / static_cast<double>(c.elements);
  b.pop_back();
  for (int k = 1; k <= c.outlet; ++k) b.push_back(1 - h * std::pow(4.0, -k));
  b.push_back(1);
  return b;
}

Run run(const Problem& p, const Case& c, double rtol, int repeat) {
  std::vector<double> tspan;
  const std::vector<double> breaks = breaks_of(c);
  const velm::PdeProblem pb = pde_problem(p, tspan, breaks, c.between);
  velm::PdeOptions o;
  o.rtol = rtol;
  o.atol = {rtol};
  o.degree = c.degree;
  o.adapt = c.adapt;
  o.adapt_tol = c.adapt_tol;
  o.max_nodes = 100000;
  o.max_steps = 1000000;
  Run r;
  r.time = INFINITY;
  double spent = 0;  // fewer runs once they take 10 s together
  for (int k = 0; k < std::max(repeat, 1) && spent < 10; ++k) {
    const double t0 = now();
    velm::PdeSolution s;
    const velm::Status st = velm::pdepe(pb, o, s);
    r.time = std::min(r.time, now() - t0);
    spent += now() - t0;
    if (!st.ok()) refused(st);
    if (k == 0) r.sol = std::move(s);
  }
  r.error = solution_error(p, r.sol, &r.each);
  r.nodes = largest_mesh(r.sol);
  return r;
}

std::vector<Case> cases(const std::string& name) {
  if (name == "sphere")
    return {{2, 4},
            {2, 8},
            {2, 16},
            {2, 32},
            {4, 2},
            {4, 4},
            {4, 8},
            {4, 16},
            {6, 2},
            {6, 4},
            {6, 8},
            {8, 1},
            {8, 2},
            {8, 4},
            {8, 8},
            {8, 16},
            {12, 1},
            {12, 2},
            {12, 4},
            {16, 4},
            {8, 4, false, 0, 1, 2},
            {8, 8, false, 0, 1, 2},
            {12, 2, false, 0, 1, 2}};
  if (name == "reactor")
    return {{2, 64},
            {2, 128},
            {2, 256},
            {4, 16},
            {4, 32},
            {4, 64},
            {4, 128},
            {8, 8},
            {8, 16},
            {8, 32},
            {8, 64},
            {12, 8},
            {12, 16},
            {12, 32},
            {16, 8},
            {16, 16},
            {8, 16, false, 0, 1, 3},
            {8, 32, false, 0, 1, 2},
            {12, 16, false, 0, 1, 3},
            {12, 24, false, 0, 1, 3},
            {16, 12, false, 0, 1, 3}};
  return {{2, 500},
          {2, 1000},
          {2, 2000},
          {4, 250},
          {4, 500},
          {4, 1000},
          {8, 125},
          {8, 250},
          {8, 500},
          {8, 20, true, 1e-4},
          {8, 20, true, 1e-6},
          {8, 20, true, 1e-8},
          {4, 20, true, 1e-6},
          {8, 20, true, 1e-6, 40}};
}

int bench(const std::vector<std::string>& names, int repeat, double fixed_rtol) {
  std::printf("# %-8s %6s %8s %6s %6s %9s %9s %12s %10s %10s %8s %9s %9s %s\n", "case", "degree",
              "elements", "outlet", "nodes", "adapt", "rtol", "error@1e-13", "error", "time ms",
              "steps", "residuals", "jacobians", "outcome");
  for (const auto& name : names) {
    Problem p = problem(name);
    if (!read_reference(p)) {
      std::printf("# %s: no reference (run --reference)\n", name.c_str());
      continue;
    }
    for (const Case& c : cases(name)) {
      double rtol = fixed_rtol, e0 = NAN;
      if (!(fixed_rtol > 0)) {
        const Run tight = run(p, c, 1e-13, 1);
        e0 = tight.error;
        rtol = std::isfinite(e0) ? std::clamp(e0 / 100, 1e-13, 1e-3) : 1e-13;
        // two digits, so that the printed value is the tolerance itself
        char two[32];
        std::snprintf(two, sizeof two, "%.1e", rtol);
        rtol = std::strtod(two, nullptr);
      }
      const Run r = run(p, c, rtol, repeat);
      char adapt[24] = "-";
      if (c.adapt) std::snprintf(adapt, sizeof adapt, "%.0e/%d", c.adapt_tol, c.between);
      std::printf("  %-8s %6d %8zu %6d %6zu %9s %9.1e %12.3e %10.3e %10.3f %8ld %9ld %9ld %s\n",
                  name.c_str(), c.degree, c.elements, c.outlet, r.nodes, adapt, rtol, e0, r.error,
                  1e3 * r.time, r.sol.steps, r.sol.residuals, r.sol.jacobians,
                  r.sol.success() ? "ok" : velm::pde_message(r.sol, 0).c_str());
      if (per_time) {
        std::printf("#   by time:");
        for (std::size_t i = 0; i < r.each.size(); ++i)
          std::printf(" t=%g %.2e", p.times[i], r.each[i]);
        std::printf("\n");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}

int reference() {
  Problem p = problem("reactor");
  for (const double t : p.times) p.ref[t] = std::vector<double>(p.points.size(), 0.0);
  struct Solve {
    Case c;
    double rtol;
    const char* what;
  };
  const Solve solves[] = {{{16, 256}, 1e-13, "reference"},
                          {{16, 256}, 3e-14, "the same mesh, rtol 3e-14 (time)"},
                          {{12, 192}, 1e-13, "degree 12 on 192 elements (space)"}};
  std::vector<Run> runs;
  for (const Solve& v : solves) {
    const double t0 = now();
    runs.push_back(run(p, v.c, v.rtol, 1));
    const Run& r = runs.back();
    if (!r.sol.success()) {
      std::fprintf(stderr, "%s failed: %s\n", v.what, velm::pde_message(r.sol, 0).c_str());
      return 1;
    }
    std::printf("%-36s degree %2d x %3zu elements (%zu nodes), rtol %.0e: %ld steps, %.1f s\n",
                v.what, v.c.degree, v.c.elements, r.nodes, v.rtol, r.sol.steps, now() - t0);
  }
  const std::string path = std::string(VELM_BENCH_DATA) + "/pdepe_reactor.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f,
               "# u_t = u_xx / Pe - u_x - Da u, Pe = 1000, Da = 1, u - u_x / Pe = 1 at 0, u_x = 0 "
               "at 1, u(x, 0) = 0: t x u\n"
               "# velm::pdepe at degree 16 on 256 equal elements, rtol = atol = 1e-13; made by "
               "velm_bench_pdepe --reference\n");
  const std::size_t P = p.points.size();
  std::vector<double> u(3 * P), ux(P);
  std::vector<double> diff(2 * p.times.size(), 0.0);
  for (std::size_t i = 1; i <= p.times.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k)
      (void)velm::pde_eval(runs[k].sol, i, p.points, std::span(u).subspan(k * P, P), ux);
    for (std::size_t j = 0; j < P; ++j) {
      for (std::size_t k = 1; k < 3; ++k) {
        double& d = diff[(k - 1) * p.times.size() + i - 1];
        d = std::max(d, std::fabs(u[k * P + j] - u[j]));
      }
      std::fprintf(f, "%.17g %.17g %.17g\n", p.times[i - 1], p.points[j], u[j]);
    }
  }
  std::fclose(f);
  for (std::size_t k = 1; k < 3; ++k) {
    std::printf("largest difference from the reference, %s:", solves[k].what);
    for (std::size_t i = 0; i < p.times.size(); ++i)
      std::printf(" t=%g %.1e", p.times[i], diff[(k - 1) * p.times.size() + i]);
    std::printf("\n");
  }
  std::printf("wrote %s\n", path.c_str());
  return 0;
}

int propagator(int degree, std::size_t elements, double ratio) {
  // breaks with h_{e+1} / h_e = ratio^(1 / (elements - 1))
  std::vector<double> breaks(elements + 1, 0.0);
  const double q = elements > 1 ? std::pow(ratio, 1.0 / static_cast<double>(elements - 1)) : 1;
  double h = 1, total = 0;
  for (std::size_t e = 0; e < elements; ++e, h *= q) total += h;
  h = 1 / total;
  for (std::size_t e = 0; e < elements; ++e, h *= q) breaks[e + 1] = breaks[e] + h;
  breaks[elements] = 1;
  std::vector<double> tspan{0, 1e-3};
  double target = 0;  // the node whose unit vector the initial values are
  bool all_zero = true;
  velm::PdeProblem pb;
  pb.m = 0;
  pb.n = 1;
  pb.xmesh = breaks;
  pb.tspan = tspan;
  pb.pde = [](auto, double, auto, auto ux, auto c, auto f, auto s) {
    for (std::size_t j = 0; j < ux.size(); ++j) {
      c[j] = 1;
      f[j] = ux[j];
      s[j] = 0;
    }
    return velm::Callback::ok;
  };
  pb.ic = [&](auto x, auto u0) {
    for (std::size_t j = 0; j < x.size(); ++j) u0[j] = !all_zero && x[j] == target ? 1.0 : 0.0;
    return velm::Callback::ok;
  };
  pb.bc = [](double, auto ul, double, auto ur, double, auto pl, auto ql, auto pr, auto qr) {
    pl[0] = ul[0];
    ql[0] = 0;
    pr[0] = ur[0];
    qr[0] = 0;
    return velm::Callback::ok;
  };
  velm::PdeOptions o;
  o.rtol = 1e-12;
  o.atol = {1e-14};
  o.degree = degree;
  o.max_steps = 1000000;
  velm::PdeSolution s0;
  if (const velm::Status st = velm::pdepe(pb, o, s0); !st.ok()) refused(st);
  if (!s0.success()) {
    std::fprintf(stderr, "%s\n", velm::pde_message(s0, 0).c_str());
    return 1;
  }
  const velm::MeshTable& mesh = s0.meshes[s0.mesh_of[0]];
  const std::size_t N = mesh.nodes();
  std::vector<double> x;
  for (std::size_t e = 0; e < mesh.elements().size(); ++e)
    for (int j = e == 0 ? 0 : 1; j < mesh.elements()[e].nodes; ++j) x.push_back(mesh.node(e, j));
  if (x.size() != N) {
    std::fprintf(stderr, "%zu nodes listed, the mesh has %zu\n", x.size(), N);
    return 1;
  }
  std::printf("# u_t = u_xx, degree %d, %zu elements, ratio %g, t = 1e-3: %zu nodes\n", degree,
              elements, ratio, N);
  for (std::size_t j = 0; j < N; ++j) std::printf("node %.17g\n", x[j]);
  all_zero = false;
  std::vector<double> P((N - 2) * (N - 2));
  for (std::size_t k = 1; k + 1 < N; ++k) {
    target = x[k];
    velm::PdeSolution s;
    if (const velm::Status st = velm::pdepe(pb, o, s); !st.ok()) refused(st);
    if (!s.success() || s.values.size() != 2) {
      std::fprintf(stderr, "column %zu: %s\n", k, velm::pde_message(s, 0).c_str());
      return 1;
    }
    // the initial values must be the unit vector: checked
    for (std::size_t j = 0; j < N; ++j)
      if (s.values[0][j] != (j == k ? 1.0 : 0.0)) {
        std::fprintf(stderr, "column %zu: initial value %zu is %g\n", k, j, s.values[0][j]);
        return 1;
      }
    for (std::size_t j = 1; j + 1 < N; ++j) P[(j - 1) * (N - 2) + (k - 1)] = s.values[1][j];
  }
  for (std::size_t i = 0; i + 2 < N; ++i) {
    for (std::size_t j = 0; j + 2 < N; ++j)
      std::printf("%s%.17g", j ? " " : "", P[i * (N - 2) + j]);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names{"sphere", "reactor", "burgers"};
  int repeat = 3;
  double rtol = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--case" && i + 1 < argc) {
      names = {argv[++i]};
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (a == "--rtol" && i + 1 < argc) {
      rtol = std::atof(argv[++i]);
    } else if (a == "--times") {
      per_time = true;
    } else if (a == "--reference") {
      return reference();
    } else if (a == "--propagator" && i + 3 < argc) {
      const int degree = std::atoi(argv[i + 1]);
      const auto elements = static_cast<std::size_t>(std::atol(argv[i + 2]));
      return propagator(degree, elements, std::atof(argv[i + 3]));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--case NAME] [--repeat K] [--rtol R] [--times] [--reference] "
                   "[--propagator DEGREE ELEMENTS RATIO]\n",
                   argv[0]);
      return 2;
    }
  }
  return bench(names, repeat, rtol);
}
