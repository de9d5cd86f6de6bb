// pdepe: problems with known solutions in the three symmetries, elliptic
// components, stability on graded meshes, adaptivity on a moving front, the
// outcomes that are not success, and the refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>
#include <velm/pdepe.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;
using Vec = std::vector<double>;
using Span = std::span<const double>;
using Out = std::span<double>;
const double pi = std::numbers::pi;
const double nan = std::numeric_limits<double>::quiet_NaN();

Vec uniform(int elements, double a = 0, double b = 1) {
  Vec x;
  for (int i = 0; i <= elements; ++i) x.push_back(a + (b - a) * i / elements);
  x.back() = b;
  return x;
}

// One component, written point by point.
struct Scalar {
  std::function<void(double x, double t, double u, double ux, double& c, double& f, double& s)> pde;
  std::function<double(double x)> ic;
  // p and q at the left and right ends.
  std::function<void(double ul, double ur, double t, double& pl, double& ql, double& pr,
                     double& qr)>
      bc;
};

velm::PdeProblem problem(const Scalar& sc, int m, Span xmesh, Span tspan) {
  velm::PdeProblem pb;
  pb.m = m;
  pb.n = 1;
  pb.xmesh = xmesh;
  pb.tspan = tspan;
  pb.pde = [sc](Span x, double t, Span u, Span ux, Out c, Out f, Out s) {
    for (std::size_t j = 0; j < x.size(); ++j) sc.pde(x[j], t, u[j], ux[j], c[j], f[j], s[j]);
    return Callback::ok;
  };
  pb.ic = [sc](Span x, Out u0) {
    for (std::size_t j = 0; j < x.size(); ++j) u0[j] = sc.ic(x[j]);
    return Callback::ok;
  };
  pb.bc = [sc](double, Span ul, double, Span ur, double t, Out pl, Out ql, Out pr, Out qr) {
    sc.bc(ul[0], ur[0], t, pl[0], ql[0], pr[0], qr[0]);
    return Callback::ok;
  };
  return pb;
}

void heat(double, double, double, double ux, double& c, double& f, double& s) {
  c = 1;
  f = ux;
  s = 0;
}

const double j01 = 2.404825557695772768622;  // the first zero of J0

struct Known {
  const char* name;
  int m;
  double a;
  std::function<double(double x)> ic;
  std::function<void(double, double, double, double&, double&, double&, double&)> bc;
  std::function<double(double x, double t)> exact;
};

std::vector<Known> known() {
  auto zero_right = [](double, double ur, double, double& pl, double& ql, double& pr, double& qr) {
    pl = 0;  // unused at a centre
    ql = 1;
    pr = ur;
    qr = 0;
  };
  return {
      {"slab, both ends fixed", 0, 0, [](double x) { return std::sin(pi * x); },
       [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
         pl = ul;
         ql = 0;
         pr = ur;
         qr = 0;
       },
       [](double x, double t) { return std::exp(-pi * pi * t) * std::sin(pi * x); }},
      {"slab, no flux at the left", 0, 0, [](double x) { return std::cos(pi * x / 2); },
       [](double, double ur, double, double& pl, double& ql, double& pr, double& qr) {
         pl = 0;
         ql = 1;
         pr = ur;
         qr = 0;
       },
       [](double x, double t) { return std::exp(-pi * pi * t / 4) * std::cos(pi * x / 2); }},
      {"cylinder", 1, 0, [](double x) { return std::cyl_bessel_j(0.0, j01 * x); }, zero_right,
       [](double x, double t) {
         return std::exp(-j01 * j01 * t) * std::cyl_bessel_j(0.0, j01 * x);
       }},
      {"sphere", 2, 0, [](double x) { return x == 0 ? pi : std::sin(pi * x) / x; }, zero_right,
       [](double x, double t) {
         return std::exp(-pi * pi * t) * (x == 0 ? pi : std::sin(pi * x) / x);
       }},
      // A spherical shell on [1, 2]: u = sin(pi (x - 1)) / x.
      {"spherical shell", 2, 1, [](double x) { return std::sin(pi * (x - 1)) / x; },
       [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
         pl = ul;
         ql = 0;
         pr = ur;
         qr = 0;
       },
       [](double x, double t) { return std::exp(-pi * pi * t) * std::sin(pi * (x - 1)) / x; }},
  };
}

// On the given mesh, and with adaptivity on for an error goal that mesh
// already meets: then the mesh stays, and the output times are met exactly.
TEST(Pdepe, KnownSolutionsToTheTolerance) {
  const Vec tspan{0, 0.02, 0.1, 0.3};
  for (const Known& k : known())
    for (const bool adapt : {false, true}) {
      SCOPED_TRACE(k.name);
      SCOPED_TRACE(adapt ? "adaptive" : "fixed mesh");
      const Vec xmesh = uniform(4, k.a, k.a + 1);
      const Scalar sc{heat, k.ic, k.bc};
      velm::PdeOptions o;
      o.rtol = 1e-9;
      o.atol = {1e-11};
      o.degree = 8;
      o.adapt = adapt;
      o.adapt_tol = 1e-6;
      const velm::PdeSolution sol = velm::pdepe(problem(sc, k.m, xmesh, tspan), o);
      ASSERT_TRUE(sol.success()) << sol.message;
      ASSERT_EQ(sol.meshes.size(), 1u);
      ASSERT_EQ(sol.t.size(), tspan.size());
      double worst = 0;
      for (std::size_t i = 0; i < tspan.size(); ++i)
        for (std::size_t j = 0; j < xmesh.size(); ++j)
          worst =
              std::max(worst, std::abs(sol.u[i * xmesh.size() + j] - k.exact(xmesh[j], tspan[i])));
      EXPECT_LT(worst, 3e-8);
      // Between the breaks, with the derivative.
      const Vec points{k.a + 0.05, k.a + 0.37, k.a + 0.5, k.a + 0.91};
      Vec u(points.size()), ux(points.size());
      ASSERT_TRUE(velm::pde_eval(sol, 2, points, u, ux).ok());
      for (std::size_t j = 0; j < points.size(); ++j) {
        const double x = points[j], d = 1e-5;
        EXPECT_NEAR(u[j], k.exact(x, 0.1), 1e-8);
        EXPECT_NEAR(ux[j], (k.exact(x + d, 0.1) - k.exact(x - d, 0.1)) / (2 * d), 1e-6);
      }
    }
}

// Degree 1 in a body: the centre element still holds x^2, so 1 - x^2
// starts exact and the solution decays from it.
TEST(Pdepe, DegreeOneInABody) {
  const Vec xmesh{0, 1}, tspan{0, 0.05};
  const Scalar sc{heat, [](double x) { return 1 - x * x; },
                  [](double, double ur, double, double& pl, double& ql, double& pr, double& qr) {
                    pl = 0;
                    ql = 1;
                    pr = ur;
                    qr = 0;
                  }};
  velm::PdeOptions o;
  o.degree = 1;
  const velm::PdeSolution sol = velm::pdepe(problem(sc, 2, xmesh, tspan), o);
  ASSERT_TRUE(sol.success()) << sol.message;
  EXPECT_NEAR(sol.u[0], 1.0, 1e-14);
  EXPECT_GT(sol.u[2], 0.3);
  EXPECT_LT(sol.u[2], 0.9);
}

// Spectral accuracy: at the same nodes, degree 8 beats degree 2 by far.
TEST(Pdepe, HigherDegreeAtEqualNodes) {
  const Known k = known()[0];
  const Vec tspan{0, 0.1};
  double err[2];
  for (int i = 0; i < 2; ++i) {
    const int degree = i == 0 ? 2 : 8, elements = 32 / degree;
    const Vec xmesh = uniform(elements);
    velm::PdeOptions o;
    o.rtol = 1e-11;
    o.atol = {1e-13};
    o.degree = degree;
    const velm::PdeSolution sol = velm::pdepe(problem({heat, k.ic, k.bc}, 0, xmesh, tspan), o);
    ASSERT_TRUE(sol.success()) << sol.message;
    EXPECT_EQ(sol.report.nodes, 33u);
    const Vec points{0.1, 0.3, 0.55, 0.8};
    Vec u(points.size());
    ASSERT_TRUE(velm::pde_eval(sol, 1, points, u, {}).ok());
    err[i] = 0;
    for (std::size_t j = 0; j < points.size(); ++j)
      err[i] = std::max(err[i], std::abs(u[j] - k.exact(points[j], 0.1)));
  }
  EXPECT_LT(err[1], 1e-3 * err[0]) << err[0] << " " << err[1];
}

// A component with c = 0 is solved as an equation in x alone: v'' = -pi^2 u
// with v = 0 at both ends gives v = u.
TEST(Pdepe, EllipticComponent) {
  const Vec xmesh = uniform(5), tspan{0, 0.05, 0.2};
  velm::PdeProblem pb;
  pb.m = 0;
  pb.n = 2;
  pb.xmesh = xmesh;
  pb.tspan = tspan;
  pb.pde = [](Span x, double, Span u, Span ux, Out c, Out f, Out s) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      c[j] = 1;
      f[j] = ux[j];
      s[j] = 0;
      c[N + j] = 0;
      f[N + j] = ux[N + j];
      s[N + j] = pi * pi * u[j];
    }
    return Callback::ok;
  };
  pb.ic = [](Span x, Out u0) {
    // v starts wrong: its consistent values are found before the first step.
    for (std::size_t j = 0; j < x.size(); ++j) {
      u0[j] = std::sin(pi * x[j]);
      u0[x.size() + j] = 0;
    }
    return Callback::ok;
  };
  pb.bc = [](double, Span ul, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
    for (int c = 0; c < 2; ++c) {
      pl[c] = ul[c];
      ql[c] = 0;
      pr[c] = ur[c];
      qr[c] = 0;
    }
    return Callback::ok;
  };
  velm::PdeOptions o;
  o.rtol = 1e-9;
  o.atol = {1e-11};
  o.degree = 8;
  const velm::PdeSolution sol = velm::pdepe(pb, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  for (std::size_t i = 0; i < tspan.size(); ++i)
    for (std::size_t j = 0; j < xmesh.size(); ++j) {
      const double exact = std::exp(-pi * pi * tspan[i]) * std::sin(pi * xmesh[j]);
      EXPECT_NEAR(sol.u[(i * xmesh.size() + j) * 2], exact, 1e-8);
      EXPECT_NEAR(sol.u[(i * xmesh.size() + j) * 2 + 1], exact, 1e-7);
    }
}

// Elliptic equations with strong advection, their end value moving in
// time: c = 0 leaves Newton's method no mass to lean on, so each step needs
// the derivatives of f in u and of s in u_x. v(0) = 0, v(1) = g(t).
TEST(Pdepe, EllipticAdvection) {
  const double K = 50;
  struct Case {
    const char* name;
    std::function<void(double v, double vx, double& f, double& s)> pde;
    std::function<double(double t)> g;
    std::function<double(double x, double t)> exact;
  };
  const std::vector<Case> cases{
      // (v' + K v^2 / 2)' = 0: v = a tanh(K a x / 2), a = 1 + t.
      {"in the flux",
       [K](double v, double vx, double& f, double& s) {
         f = vx + K * v * v / 2;
         s = 0;
       },
       [K](double t) { return (1 + t) * std::tanh(K * (1 + t) / 2); },
       [K](double x, double t) { return (1 + t) * std::tanh(K * (1 + t) * x / 2); }},
      // v'' + K v' = 0.
      {"in the source",
       [K](double, double vx, double& f, double& s) {
         f = vx;
         s = K * vx;
       },
       [](double t) { return 1 + t; },
       [K](double x, double t) { return (1 + t) * std::expm1(-K * x) / std::expm1(-K); }},
  };
  const Vec xmesh = uniform(16), tspan{0, 0.25, 0.5};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const Scalar sc{
        [cs](double, double, double v, double vx, double& c, double& f, double& s) {
          c = 0;
          cs.pde(v, vx, f, s);
        },
        [cs](double x) { return cs.g(0) * x; },
        [cs](double ul, double ur, double t, double& pl, double& ql, double& pr, double& qr) {
          pl = ul;
          ql = 0;
          pr = ur - cs.g(t);
          qr = 0;
        }};
    velm::PdeOptions o;
    o.rtol = 1e-8;
    o.atol = {1e-10};
    o.degree = 8;
    const velm::PdeSolution sol = velm::pdepe(problem(sc, 0, xmesh, tspan), o);
    ASSERT_TRUE(sol.success()) << sol.message;
    for (std::size_t i = 0; i < tspan.size(); ++i)
      for (std::size_t j = 0; j < xmesh.size(); ++j)
        EXPECT_NEAR(sol.u[i * xmesh.size() + j], cs.exact(xmesh[j], tspan[i]), 1e-6)
            << "t = " << tspan[i] << ", x = " << xmesh[j];
  }
}

// Initial values that break a fixed end are mended before the first step,
// as the conditions ask.
TEST(Pdepe, InconsistentEndValuesAreMended) {
  const Vec xmesh = uniform(4), tspan{0, 0.1};
  const Scalar sc{heat, [](double) { return 1.0; },
                  [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
                    pl = ul;
                    ql = 0;
                    pr = ur - 2;
                    qr = 0;
                  }};
  const velm::PdeSolution sol = velm::pdepe(problem(sc, 0, xmesh, tspan));
  ASSERT_TRUE(sol.success()) << sol.message;
  EXPECT_NEAR(sol.u[0], 0.0, 1e-12);
  EXPECT_NEAR(sol.u[xmesh.size() - 1], 2.0, 1e-12);
  EXPECT_EQ(sol.u[2], 1.0);  // inside, the values given
}

// Each component is held to its own atol: two copies of the heat equation
// with values near 1e-6, where rtol |u| is far below either atol. The one
// given the tight atol keeps to a few rtol of its values (1e-4 of them is
// checked); were both held to the loose one, the steps would grow until
// the values were percents off.
TEST(Pdepe, AtolPerComponent) {
  const double small = 1e-6;
  const Vec xmesh = uniform(4), tspan{0, 0.1};
  velm::PdeProblem pb;
  pb.n = 2;
  pb.xmesh = xmesh;
  pb.tspan = tspan;
  pb.pde = [](Span x, double, Span, Span ux, Out c, Out f, Out s) {
    for (std::size_t k = 0; k < 2 * x.size(); ++k) {
      c[k] = 1;
      f[k] = ux[k];
      s[k] = 0;
    }
    return Callback::ok;
  };
  pb.ic = [small](Span x, Out u0) {
    for (std::size_t j = 0; j < x.size(); ++j)
      u0[j] = u0[x.size() + j] = small * std::sin(pi * x[j]);
    return Callback::ok;
  };
  pb.bc = [](double, Span ul, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
    for (int k = 0; k < 2; ++k) {
      pl[k] = ul[k];
      ql[k] = 0;
      pr[k] = ur[k];
      qr[k] = 0;
    }
    return Callback::ok;
  };
  for (const std::size_t tight : {0u, 1u}) {
    SCOPED_TRACE(tight);
    velm::PdeOptions o;
    o.rtol = 1e-6;
    o.atol = {1.0, 1.0};
    o.atol[tight] = 1e-16;
    o.degree = 8;
    const velm::PdeSolution sol = velm::pdepe(pb, o);
    ASSERT_TRUE(sol.success()) << sol.message;
    for (std::size_t j = 0; j < xmesh.size(); ++j) {
      const double exact = small * std::exp(-pi * pi * 0.1) * std::sin(pi * xmesh[j]);
      EXPECT_NEAR(sol.u[(xmesh.size() + j) * 2 + tight], exact, 1e-4 * small);
    }
  }
}

// The default absolute tolerance is 1e-6: it gives the bits of atol = 1e-6
// given, and holds the heat equation's small solution (amplitude 1e-3) to
// about that, where 1e-4 would let an error ten times larger through.
TEST(Pdepe, DefaultAbsoluteTolerance) {
  const double small = 1e-3;
  const Vec xmesh = uniform(4), tspan{0, 0.05, 0.1};
  const Scalar heat{
      [](double, double, double, double ux, double& c, double& f, double& s) {
        c = 1;
        f = ux;
        s = 0;
      },
      [small](double x) { return small * std::sin(pi * x); },
      [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
        pl = ul;
        ql = 0;
        pr = ur;
        qr = 0;
      }};
  const velm::PdeProblem pb = problem(heat, 0, xmesh, tspan);
  const velm::PdeSolution by_default = velm::pdepe(pb, velm::PdeOptions{});
  velm::PdeOptions given;
  given.atol = {1e-6};
  const velm::PdeSolution same = velm::pdepe(pb, given);
  ASSERT_TRUE(by_default.success()) << by_default.message;
  EXPECT_EQ(by_default.u, same.u);
  EXPECT_EQ(by_default.steps, same.steps);
  double worst = 0;
  for (std::size_t i = 0; i < tspan.size(); ++i)
    for (std::size_t j = 0; j < xmesh.size(); ++j) {
      const double exact = small * std::exp(-pi * pi * tspan[i]) * std::sin(pi * xmesh[j]);
      worst = std::max(worst, std::fabs(by_default.u[i * xmesh.size() + j] - exact));
    }
  EXPECT_LT(worst, 3e-6);  // 1.1e-6; with atol = 1e-4, 1.4e-5
}

// On a mesh graded 1 : 1000 the operator stays dissipative: the solution of
// the heat equation decays, where rows of mean fluxes at the breaks grow.
TEST(Pdepe, StableOnGradedMeshes) {
  Vec xmesh{0};
  double h = 1;
  for (int e = 0; e < 7; ++e) h *= 0.32;
  for (int e = 0; e < 8; ++e) {
    xmesh.push_back(xmesh.back() + h);
    h /= 0.32;
  }
  for (double& x : xmesh) x /= xmesh.back();
  xmesh.back() = 1;
  const Known k = known()[0];
  const Vec tspan{0, 1, 5, 20};
  for (int degree : {2, 5, 8}) {
    SCOPED_TRACE(degree);
    velm::PdeOptions o;
    o.rtol = 1e-6;
    o.atol = {1e-12};
    o.degree = degree;
    const velm::PdeSolution sol = velm::pdepe(problem({heat, k.ic, k.bc}, 0, xmesh, tspan), o);
    ASSERT_TRUE(sol.success()) << sol.message;
    for (std::size_t j = 0; j < xmesh.size(); ++j)
      EXPECT_LT(std::abs(sol.u[3 * xmesh.size() + j]), 1e-10);
  }
}

// A Burgers front moving across the interval, carrying a second component
// v = 2 u (v_t = nu v_xx - u v_x): the adapted mesh follows the front, keeps
// the user's breaks as nodes, and takes both components to each new mesh.
TEST(Pdepe, AdaptiveMeshFollowsAFront) {
  const double nu = 1e-3;
  auto exact = [nu](double x, double t) {
    return 0.5 - 0.5 * std::tanh((x - 0.5 * t - 0.25) / (4 * nu));
  };
  const Vec xmesh = uniform(4), tspan{0, 0.2, 0.4, 0.6, 0.8, 1.0};
  velm::PdeProblem pb;
  pb.n = 2;
  pb.xmesh = xmesh;
  pb.tspan = tspan;
  pb.pde = [nu](Span x, double, Span u, Span ux, Out c, Out f, Out s) {
    const std::size_t N = x.size();
    for (std::size_t k = 0; k < 2 * N; ++k) {
      c[k] = 1;
      f[k] = nu * ux[k];
      s[k] = -u[k % N] * ux[k];
    }
    return Callback::ok;
  };
  pb.ic = [exact](Span x, Out u0) {
    for (std::size_t j = 0; j < x.size(); ++j) {
      u0[j] = exact(x[j], 0);
      u0[x.size() + j] = 2 * exact(x[j], 0);
    }
    return Callback::ok;
  };
  pb.bc = [exact](double, Span ul, double, Span ur, double t, Out pl, Out ql, Out pr, Out qr) {
    for (int k = 0; k < 2; ++k) {
      pl[k] = ul[k] - (k + 1) * exact(0, t);
      ql[k] = 0;
      pr[k] = ur[k] - (k + 1) * exact(1, t);
      qr[k] = 0;
    }
    return Callback::ok;
  };
  velm::PdeOptions o;
  o.rtol = 1e-6;
  o.atol = {1e-8};
  o.degree = 6;
  o.adapt = true;
  o.adapt_tol = 1e-5;
  const velm::PdeSolution sol = velm::pdepe(pb, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  EXPECT_GT(sol.meshes.size(), 2u);
  for (std::size_t i = 0; i < tspan.size(); ++i) {
    const velm::MeshTable& mesh = sol.meshes[sol.mesh_of[i]];
    for (double x : xmesh)
      EXPECT_TRUE(std::binary_search(mesh.breaks().begin(), mesh.breaks().end(), x));
    Vec points;
    for (int j = 0; j <= 400; ++j) points.push_back(j / 400.0);
    Vec u(2 * points.size()), ux(2 * points.size());
    ASSERT_TRUE(velm::pde_eval(sol, i, points, u, ux).ok());
    for (std::size_t k = 0; k < 2; ++k) {
      // Within a few times what each element is held to: adapt_tol (1 + max |u|).
      const double scale = static_cast<double>(k + 1), goal = o.adapt_tol * (1 + scale);
      double worst = 0;
      for (std::size_t j = 0; j < points.size(); ++j)
        worst = std::max(worst,
                         std::abs(u[k * points.size() + j] - scale * exact(points[j], tspan[i])));
      EXPECT_LT(worst, 5 * goal) << "t = " << tspan[i] << ", component " << k;
    }
    // The smallest element sits at the front.
    const auto br = mesh.breaks();
    std::size_t small = 0;
    for (std::size_t e = 1; e + 1 < br.size(); ++e)
      if (br[e + 1] - br[e] < br[small + 1] - br[small]) small = e;
    const double front = 0.25 + 0.5 * tspan[i];
    EXPECT_LT(std::abs((br[small] + br[small + 1]) / 2 - front), 0.05) << "t = " << tspan[i];
  }
  // With too few nodes allowed the integration goes on, and says so; the
  // mesh still moves with the front within the limit (a mesh frozen at the
  // limit let the front run into a wide element, where it blew up).
  for (const std::size_t cap : {60, 100, 150}) {
    SCOPED_TRACE(cap);
    o.max_nodes = cap;
    const velm::PdeSolution capped = velm::pdepe(pb, o);
    EXPECT_EQ(capped.report.outcome, velm::Outcome::node_limit) << capped.message;
    EXPECT_EQ(capped.t.size(), tspan.size());
    EXPECT_NE(capped.message.find("more nodes than allowed"), std::string::npos) << capped.message;
    for (const velm::MeshTable& mesh : capped.meshes) EXPECT_LE(mesh.nodes(), o.max_nodes);
  }
}

// From a step, u0 = 1 left of 0.3 and 0 right of it, Burgers' equation
// keeps the symmetry u(0.3 + t / 2 + d, t) = 1 - u(0.3 + t / 2 - d, t):
// the middle of the front is at 1/2. Each new mesh in the first steps needs
// consistent values at a front as steep as the mesh allows.
TEST(Pdepe, AdaptiveFromAStep) {
  const double nu = 0.01;
  const Scalar sc{[nu](double, double, double u, double ux, double& c, double& f, double& s) {
                    c = 1;
                    f = nu * ux;
                    s = -u * ux;
                  },
                  [](double x) { return x < 0.3 ? 1.0 : 0.0; },
                  [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
                    pl = ul - 1;
                    ql = 0;
                    pr = ur;
                    qr = 0;
                  }};
  const Vec xmesh = uniform(4), tspan{0, 0.1, 0.2, 0.4};
  velm::PdeOptions o;
  o.rtol = 1e-6;
  o.atol = {1e-8};
  o.degree = 6;
  o.adapt = true;
  const velm::PdeSolution sol = velm::pdepe(problem(sc, 0, xmesh, tspan), o);
  ASSERT_TRUE(sol.success()) << sol.message;
  for (std::size_t i = 1; i < tspan.size(); ++i) {
    const double middle = 0.3 + tspan[i] / 2;
    const Vec points{middle - 0.02, middle, middle + 0.02};
    Vec u(points.size());
    ASSERT_TRUE(velm::pde_eval(sol, i, points, u, {}).ok());
    EXPECT_NEAR(u[1], 0.5, 1e-4) << "t = " << tspan[i];
    EXPECT_NEAR(u[0] + u[2], 1.0, 1e-4) << "t = " << tspan[i];
  }
}

// Failures end the integration with the outputs reached and where it stopped.
TEST(Pdepe, FailuresKeepTheOutputsReached) {
  const Vec xmesh = uniform(4), tspan{0, 0.05, 0.1, 0.2, 0.3};
  const Known k = known()[0];
  struct Case {
    const char* name;
    std::function<void(double x, double t, double& c, double& f, double& s)> spoil;
    velm::Outcome outcome;
    const char* says;
    const char* says_from_1;  // the message with components counted from 1
    double t, x;              // where_t and where_x are at least these
  };
  const std::vector<Case> cases{
      {"NaN after t = 0.15",
       [](double x, double t, double&, double& f, double&) {
         if (t > 0.15 && x > 0.6) f = nan;
       },
       velm::Outcome::callback_failed, "pde returned NaN for component 0 at x = ",
       "pde returned NaN for component 1 at x = ", 0.15, 0.6},
      {"a growing source", [](double, double, double&, double&, double& s) { s = 1e300; },
       velm::Outcome::no_convergence, "the integrator failed", "the integrator failed", 0, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    Scalar sc{[cs](double x, double t, double u, double ux, double& c, double& f, double& s) {
                heat(x, t, u, ux, c, f, s);
                if (t > 0) cs.spoil(x, t, c, f, s);
              },
              k.ic, k.bc};
    const velm::PdeSolution sol = velm::pdepe(problem(sc, 0, xmesh, tspan));
    EXPECT_EQ(sol.report.outcome, cs.outcome) << sol.message;
    EXPECT_NE(sol.message.find(cs.says), std::string::npos) << sol.message;
    EXPECT_NE(sol.message.find("stopped at t = "), std::string::npos) << sol.message;
    EXPECT_NE(velm::pde_message(sol, 1).find(cs.says_from_1), std::string::npos);
    EXPECT_GE(sol.where_t, cs.t);
    EXPECT_EQ(sol.report.at, sol.where_t);
    EXPECT_GE(sol.where_x, cs.x);
    EXPECT_LT(sol.t.size(), tspan.size());
    EXPECT_GE(sol.t.size(), 1u);
    EXPECT_EQ(sol.u.size(), sol.t.size() * xmesh.size());
    EXPECT_EQ(sol.values.size(), sol.t.size());
  }
  // Too few steps allowed, adapting the mesh or not.
  for (const bool adapt : {false, true}) {
    SCOPED_TRACE(adapt);
    velm::PdeOptions o;
    o.max_steps = 3;
    o.adapt = adapt;
    const velm::PdeSolution sol = velm::pdepe(problem({heat, k.ic, k.bc}, 0, xmesh, tspan), o);
    EXPECT_EQ(sol.report.outcome, velm::Outcome::no_convergence);
    EXPECT_NE(sol.message.find("IDA_TOO_MUCH_WORK"), std::string::npos) << sol.message;
    EXPECT_LE(sol.steps, 4);
  }
}

// A boundary value that is not finite is named by its own component and end.
TEST(Pdepe, NonFiniteBoundaryValueNamed) {
  const Vec xmesh = uniform(4), tspan{0, 0.05, 0.1};
  for (int end = 0; end < 2; ++end) {
    SCOPED_TRACE(end);
    velm::PdeProblem pb;
    pb.n = 3;
    pb.xmesh = xmesh;
    pb.tspan = tspan;
    pb.pde = [](Span x, double, Span, Span ux, Out c, Out f, Out s) {
      for (std::size_t j = 0; j < 3 * x.size(); ++j) {
        c[j] = 1;
        f[j] = ux[j];
        s[j] = 0;
      }
      return Callback::ok;
    };
    pb.ic = [](Span x, Out u0) {
      for (std::size_t j = 0; j < 3 * x.size(); ++j) u0[j] = std::sin(pi * x[j % x.size()]);
      return Callback::ok;
    };
    pb.bc = [end](double, Span ul, double, Span ur, double t, Out pl, Out ql, Out pr, Out qr) {
      for (int c = 0; c < 3; ++c) {
        pl[c] = ul[c];
        pr[c] = ur[c];
        ql[c] = qr[c] = 0;
      }
      if (t > 0.02) (end == 0 ? ql : pr)[end == 0 ? 1 : 2] = nan;
      return Callback::ok;
    };
    const velm::PdeSolution sol = velm::pdepe(pb);
    EXPECT_EQ(sol.report.outcome, velm::Outcome::callback_failed);
    EXPECT_NE(sol.message.find(end == 0 ? "bc returned NaN for component 1 at x = 0"
                                        : "bc returned NaN for component 2 at x = 1"),
              std::string::npos)
        << sol.message;
  }
}

// An elliptic component with no real solution (v^2 = -1 - u^2): no
// consistent values, and no output time reached.
TEST(Pdepe, NoConsistentInitialValues) {
  const Vec xmesh{0, 0.5, 1}, tspan{0, 0.1};
  velm::PdeProblem pb;
  pb.n = 2;
  pb.xmesh = xmesh;
  pb.tspan = tspan;
  pb.pde = [](Span x, double, Span u, Span ux, Out c, Out f, Out s) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      c[j] = 1;
      f[j] = ux[j];
      s[j] = 0;
      c[N + j] = 0;
      f[N + j] = 0;
      s[N + j] = u[N + j] * u[N + j] + 1 + u[j] * u[j];
    }
    return Callback::ok;
  };
  pb.ic = [](Span x, Out u0) {
    for (std::size_t j = 0; j < x.size(); ++j) {
      u0[j] = x[j];
      u0[x.size() + j] = 0;
    }
    return Callback::ok;
  };
  pb.bc = [](double, Span ul, double, Span ur, double, Out pl, Out ql, Out pr, Out qr) {
    pl[0] = ul[0];
    ql[0] = 0;
    pr[0] = ur[0] - 1;
    qr[0] = 0;
    pl[1] = pr[1] = 0;
    ql[1] = qr[1] = 1;
    return Callback::ok;
  };
  const velm::PdeSolution sol = velm::pdepe(pb);
  EXPECT_EQ(sol.report.outcome, velm::Outcome::no_convergence);
  EXPECT_TRUE(sol.t.empty());
  EXPECT_NE(sol.message.find("stopped at t = 0: no consistent initial values"), std::string::npos)
      << sol.message;
}

// What the host says of its own callbacks, and what C++ callbacks throw.
TEST(Pdepe, HostFaultsAndExceptions) {
  const Vec xmesh = uniform(3), tspan{0, 0.1, 0.2};
  const Known k = known()[0];
  // ic at the start (no output time reached), bc after t = 0.05 (one).
  for (const bool in_ic : {true, false})
    for (const Callback cb : {Callback::failed, Callback::interrupted}) {
      SCOPED_TRACE(in_ic ? "ic" : "bc");
      SCOPED_TRACE(cb == Callback::failed ? "failed" : "interrupted");
      velm::PdeProblem pb = problem({heat, k.ic, k.bc}, 0, xmesh, tspan);
      const velm::PdeBc inner = pb.bc;
      if (in_ic)
        pb.ic = [cb](Span, Out) { return cb; };
      else
        pb.bc = [cb, inner](double xl, Span ul, double xr, Span ur, double t, Out pl, Out ql,
                            Out pr, Out qr) {
          if (t > 0.05) return cb;
          return inner(xl, ul, xr, ur, t, pl, ql, pr, qr);
        };
      const velm::PdeSolution sol = velm::pdepe(pb);
      EXPECT_EQ(sol.report.outcome, cb == Callback::failed ? velm::Outcome::callback_failed
                                                           : velm::Outcome::interrupted);
      EXPECT_EQ(sol.t.size(), in_ic ? 0u : 1u);
      const std::string says = cb == Callback::interrupted ? "interrupted at t = "
                               : in_ic                     ? "stopped at t = 0: ic failed"
                                                           : "bc failed";
      EXPECT_NE(sol.message.find(says), std::string::npos) << sol.message;
    }
  // Thrown from ic, from pde while the consistent initial values are sought
  // (its second call: the first gives the rows' mass), and from pde later.
  struct Throw {
    const char* name;
    std::function<void(velm::PdeProblem&)> spoil;
  };
  const std::vector<Throw> throws{
      {"ic",
       [](velm::PdeProblem& pb) {
         pb.ic = [](Span, Out) -> Callback { throw std::runtime_error("from ic"); };
       }},
      {"pde at the start",
       [](velm::PdeProblem& pb) {
         auto calls = std::make_shared<int>(0);
         pb.pde = [calls, inner = pb.pde](Span x, double t, Span u, Span ux, Out c, Out f,
                                          Out s) -> Callback {
           if (++*calls > 1) throw std::runtime_error("from pde");
           return inner(x, t, u, ux, c, f, s);
         };
       }},
      {"pde later",
       [](velm::PdeProblem& pb) {
         pb.pde = [inner = pb.pde](Span x, double t, Span u, Span ux, Out c, Out f,
                                   Out s) -> Callback {
           if (t > 0.05) throw std::runtime_error("from pde");
           return inner(x, t, u, ux, c, f, s);
         };
       }},
  };
  for (const Throw& th : throws) {
    SCOPED_TRACE(th.name);
    velm::PdeProblem pb = problem({heat, k.ic, k.bc}, 0, xmesh, tspan);
    th.spoil(pb);
    EXPECT_THROW((void)velm::pdepe(pb), std::runtime_error);
  }
}

// On a fixed mesh the estimated spatial error is reported, and one above the
// goal is said in the message of what stays a success; adapted, it is only
// reported.
TEST(Pdepe, SpatialErrorEstimate) {
  const Scalar burgers{
      [](double, double, double u, double ux, double& c, double& f, double& s) {
        c = 1;
        f = 0.01 * ux - u * u / 2;
        s = 0;
      },
      [](double x) { return std::sin(pi * x); },
      [](double ul, double ur, double, double& pl, double& ql, double& pr, double& qr) {
        pl = ul;
        ql = 0;
        pr = ur;
        qr = 0;
      }};
  const Vec coarse = uniform(4), times{0, 0.3, 0.6};
  velm::PdeOptions o;
  o.rtol = 1e-10;
  o.atol = {1e-12};
  const velm::PdeSolution rough = velm::pdepe(problem(burgers, 0, coarse, times), o);
  EXPECT_TRUE(rough.success() && rough.coarse());
  EXPECT_GT(rough.report.error, 1e6);
  EXPECT_NE(rough.message.find("but the estimated spatial error is "), std::string::npos)
      << rough.message;
  o.adapt = true;
  o.max_nodes = 400;
  const velm::PdeSolution adapted = velm::pdepe(problem(burgers, 0, coarse, times), o);
  EXPECT_FALSE(adapted.coarse());
  EXPECT_GT(adapted.report.error, 0);
  EXPECT_EQ(adapted.message.find("spatial"), std::string::npos) << adapted.message;
  // Within the goal: reported, not said.
  const Known k = known()[0];
  velm::PdeOptions loose;
  loose.rtol = 1e-4;
  loose.atol = {1e-4};
  loose.degree = 8;
  const velm::PdeSolution fine =
      velm::pdepe(problem({heat, k.ic, k.bc}, 0, uniform(5), Vec{0, 0.1}), loose);
  EXPECT_TRUE(fine.success() && !fine.coarse());
  EXPECT_GT(fine.report.error, 0);
  EXPECT_LE(fine.report.error, 1);
}

// Values that the integrator itself made not finite (elements too short for
// double arithmetic, a time that overflows) are said to be its own, not
// blamed on the user's function.
TEST(Pdepe, NonFiniteValuesOfTheIntegrator) {
  const Scalar cosine{heat, [](double x) { return std::cos(x); },
                      [](double, double, double, double& pl, double& ql, double& pr, double& qr) {
                        pl = pr = 0;
                        ql = qr = 1;
                      }};
  struct Case {
    Vec xmesh, tspan;
    const char* says;
  };
  const std::vector<Case> cases{
      {{0, 1e-300}, {0, 1}, "the integrator's own u became "},
      {{0, 1e-150}, {0, 1}, "the integrator's own u became "},
      {{0, 1}, {0, 1.7e308}, "the integrator's own time became Inf before pde was called"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.xmesh.back());
    const velm::PdeSolution sol = velm::pdepe(problem(cosine, 0, cs.xmesh, cs.tspan));
    EXPECT_EQ(sol.report.outcome, velm::Outcome::no_convergence);
    EXPECT_NE(sol.message.find(cs.says), std::string::npos) << sol.message;
    EXPECT_EQ(sol.message.find("pde returned"), std::string::npos) << sol.message;
  }
}

TEST(Pdepe, Refusals) {
  const Vec good = uniform(3), times{0, 1};
  const Vec one{0}, down{0, 0.5, 0.4, 1}, with_nan{0, nan, 1}, negative{-1, 0, 1};
  const Known k = known()[0];
  struct Case {
    const char* name;
    std::function<void(velm::PdeProblem&, velm::PdeOptions&)> spoil;
    velm::Errc code;
    const char* says;
  };
  const std::vector<Case> cases{
      {"m", [](auto& pb, auto&) { pb.m = 3; }, velm::Errc::bad_geometry,
       "m must be 0 (slab), 1 (cylinder) or 2 (sphere), got 3"},
      {"one break", [&](auto& pb, auto&) { pb.xmesh = one; }, velm::Errc::bad_breaks,
       "xmesh must hold at least two values, got 1"},
      {"breaks down", [&](auto& pb, auto&) { pb.xmesh = down; }, velm::Errc::bad_breaks,
       "xmesh must increase, got 0.4 at position 2 after 0.5"},
      {"times NaN", [&](auto& pb, auto&) { pb.tspan = with_nan; }, velm::Errc::bad_breaks,
       "tspan must be finite, got NaN at position 1"},
      {"body below 0",
       [&](auto& pb, auto&) {
         pb.m = 2;
         pb.xmesh = negative;
       },
       velm::Errc::bad_breaks, "xmesh must not start below 0 when m > 0, got -1"},
      {"cylinder below 0",
       [&](auto& pb, auto&) {
         pb.m = 1;
         pb.xmesh = negative;
       },
       velm::Errc::bad_breaks, "xmesh must not start below 0 when m > 0, got -1"},
      {"no components", [](auto& pb, auto&) { pb.n = 0; }, velm::Errc::bad_shape,
       "u0 must have at least 1 component, got 0"},
      {"no pde", [](auto& pb, auto&) { pb.pde = nullptr; }, velm::Errc::bad_function,
       "pde must be a function, got none"},
      {"no ic", [](auto& pb, auto&) { pb.ic = nullptr; }, velm::Errc::bad_function,
       "ic must be a function, got none"},
      {"no bc", [](auto& pb, auto&) { pb.bc = nullptr; }, velm::Errc::bad_function,
       "bc must be a function, got none"},
      {"rtol", [](auto&, auto& o) { o.rtol = 0; }, velm::Errc::bad_tolerance,
       "rtol must be finite and greater than 0, got 0"},
      {"atol size",
       [](auto&, auto& o) {
         o.atol = {1e-6, 1e-6};
       },
       velm::Errc::bad_shape, "atol must have 1 value, got 2"},
      {"atol of a component",
       [](auto& pb, auto& o) {
         pb.n = 2;
         o.atol = {1e-6, -1};
       },
       velm::Errc::bad_tolerance, "atol must be finite and greater than 0, got -1 at position 1"},
      {"degree", [](auto&, auto& o) { o.degree = 0; }, velm::Errc::bad_option,
       "degree must be an integer from 1 to 32, got 0"},
      {"max_order", [](auto&, auto& o) { o.max_order = 6; }, velm::Errc::bad_option,
       "max_order must be an integer from 1 to 5, got 6"},
      {"max_step", [](auto&, auto& o) { o.max_step = -1; }, velm::Errc::bad_tolerance,
       "max_step must be finite and at least 0, got -1"},
      {"initial_step", [](auto&, auto& o) { o.initial_step = -1; }, velm::Errc::bad_tolerance,
       "initial_step must be finite and at least 0, got -1"},
      {"max_steps", [](auto&, auto& o) { o.max_steps = 0; }, velm::Errc::bad_option,
       "max_steps must be an integer from 1 to 1000000000, got 0"},
      {"verbose", [](auto&, auto& o) { o.verbose = 3; }, velm::Errc::bad_option,
       "verbose must be an integer from 0 to 2, got 3"},
      {"max_nodes with adapt",
       [](auto&, auto& o) {
         o.adapt = true;
         o.max_nodes = 0;
       },
       velm::Errc::bad_option, "max_nodes must be an integer from 2 to 2147483647, got 0"},
      {"initial values NaN",
       [](auto& pb, auto&) {
         pb.ic = [](Span x, Out u0) {
           for (std::size_t j = 0; j < x.size(); ++j) u0[j] = x[j] > 0.5 ? nan : 0;
           return Callback::ok;
         };
       },
       velm::Errc::bad_function, "ic returned NaN for component 0 at x = "},
      {"pde NaN at the start",
       [](auto& pb, auto&) {
         pb.pde = [](Span x, double, Span, Span, Out c, Out f, Out s) {
           for (std::size_t j = 0; j < x.size(); ++j) {
             c[j] = 1;
             f[j] = 0;
             s[j] = x[j] == 1 ? nan : 0;
           }
           return Callback::ok;
         };
       },
       velm::Errc::bad_function,
       "pde returned NaN for component 0 at x = 1, at t = 0 from the initial values"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    velm::PdeProblem pb = problem({heat, k.ic, k.bc}, 0, good, times);
    velm::PdeOptions o;
    cs.spoil(pb, o);
    velm::PdeSolution sol;
    const velm::Status s = velm::pdepe(pb, o, sol);
    EXPECT_EQ(s.code, cs.code);
    char buf[velm::message_capacity];
    EXPECT_NE(std::string(velm::message(s, 0, buf, sizeof buf)).find(cs.says), std::string::npos)
        << buf;
    EXPECT_TRUE(sol.t.empty());
  }
  // Evaluation outside the interval, or at an output time not reached.
  const velm::PdeSolution sol = velm::pdepe(problem({heat, k.ic, k.bc}, 0, good, times));
  Vec u(1), ux(1);
  const Vec outside{1.5};
  EXPECT_EQ(velm::pde_eval(sol, 0, outside, u, ux).code, velm::Errc::bad_points);
  EXPECT_EQ(velm::pde_eval(sol, 2, Vec{0.5}, u, ux).code, velm::Errc::bad_option);
}

}  // namespace
