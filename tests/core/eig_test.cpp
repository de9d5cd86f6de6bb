// eig_bvp: spectra known in closed form or from mpmath met to the
// tolerance, eigenfunctions that solve their problem, the node limit, and
// the refusals of functions that are not linear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>
#include <velm/eig.hpp>
#include <velm/error.hpp>

namespace {

using velm::Callback;
using velm::Complex;
using Span = std::span<const double>;
using Out = std::span<Complex>;
const double pi = std::numbers::pi;

// A two-component problem written point by point: f(x, y, lam) for one point.
using PointFun = std::function<void(double x, const double* y, double lam, Complex* f)>;

velm::EigFun pointwise(PointFun f) {
  return [f](Span x, Span y, double lam, Out out) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      const double yj[2] = {y[j], y[N + j]};
      Complex fj[2];
      f(x[j], yj, lam, fj);
      out[j] = fj[0];
      out[N + j] = fj[1];
    }
    return Callback::ok;
  };
}

// y(a) = y(b) = 0 for y'' + ... written as (y, y').
Callback dirichlet(Span ya, Span yb, double, Out r) {
  r[0] = ya[0];
  r[1] = yb[0];
  return Callback::ok;
}

struct Known {
  const char* name;
  PointFun fun;
  velm::EigBc bc;
  std::vector<double> x, S;
  std::vector<Complex> lambda;  // the reference, nearest 0 first
};

const double c_re = 1, c_im = 2;  // the convection y'' + c y' + lam y = 0

std::vector<Known> known() {
  const Complex c(c_re, c_im);
  std::vector<Complex> convection;
  for (int j = 1; j <= 6; ++j) convection.push_back(j * j * pi * pi / 4 + c * c / 4.0);
  return {
      // y'' + lam y = 0 on [0, pi]: lam = j^2.
      {"sine",
       [](double, const double* y, double lam, Complex* f) { f[0] = y[1], f[1] = -lam * y[0]; },
       dirichlet,
       {0, pi / 2, pi},
       {},
       {1, 4, 9, 16, 25, 36}},
      // y'' + lam e^(2x) y = 0 on [0, 1]: lam = s^2 with
      // J0(s) Y0(s e) = J0(s e) Y0(s), roots by mpmath at 40 digits.
      {"exponential weight",
       [](double x, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = -lam * std::exp(2 * x) * y[0];
       },
       dirichlet,
       {0, 0.5, 1},
       {},
       {3.263558079709919132, 13.28359037658917629, 29.99538289166497055, 53.39413392200991977,
        83.47894312704039027, 120.2495502425194219}},
      // y(0) = 0, y'(1) = lam y(1): lam = s^2 with cot s = s (mpmath).
      {"lambda in the condition",
       [](double, const double* y, double lam, Complex* f) { f[0] = y[1], f[1] = -lam * y[0]; },
       [](Span ya, Span yb, double lam, Out r) {
         r[0] = ya[0];
         r[1] = yb[1] - lam * yb[0];
         return Callback::ok;
       },
       {0, 0.5, 1},
       {},
       {0.7401738843949670422, 11.73486182994196834, 41.43880784757046581, 90.80821420921524846,
        159.9032889738320479, 248.7334266025962122}},
      // y'' + y'/x + lam y = 0 on [0, 1], y'(0) = 0 = y(1): lam = j_0,k^2
      // (mpmath's besseljzero), the 1/x as the singular term.
      {"Bessel, singular term",
       [](double, const double* y, double lam, Complex* f) { f[0] = y[1], f[1] = -lam * y[0]; },
       [](Span ya, Span yb, double, Out r) {
         r[0] = ya[1];
         r[1] = yb[0];
         return Callback::ok;
       },
       {0, 0.5, 1},
       {0, 0, 0, -1},
       {5.783185962946784521, 30.47126234366208640, 74.88700679069518344, 139.0402844264598490,
        222.9323036176341570, 326.5633529323284562}},
      // Mathieu, y'' + (lam - 2 cos 2x) y = 0, periodic on [0, pi]: a_0, b_2,
      // a_2, b_4, a_4 for q = 1, from mpmath's eigsy of the recurrences of the
      // Fourier coefficients (40 x 40, 40 digits). a_6 and b_6 differ by 7e-6:
      // five, so that the cut falls between clear values.
      {"Mathieu, periodic",
       [](double x, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = (2 * std::cos(2 * x) - lam) * y[0];
       },
       [](Span ya, Span yb, double, Out r) {
         r[0] = ya[0] - yb[0];
         r[1] = ya[1] - yb[1];
         return Callback::ok;
       },
       {0, pi / 2, pi},
       {},
       {-0.4551386041074135482, 3.917024772998471187, 4.371300982735085661, 16.03297008140579441,
        16.03383234035951396}},
      // y'' + c y' + lam y = 0 on [0, 2], c complex: lam = j^2 pi^2 / 4 + c^2 / 4.
      {"complex convection",
       [c](double, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = -c * y[1] - lam * y[0];
       },
       dirichlet,
       {0, 1, 2},
       {},
       convection},
  };
}

class EigKnown : public ::testing::TestWithParam<double> {};

TEST_P(EigKnown, EigenvaluesMeetTheTolerance) {
  const double tol = GetParam();
  for (const Known& k : known()) {
    SCOPED_TRACE(k.name);
    velm::EigProblem p;
    p.n = 2;
    p.fun = pointwise(k.fun);
    p.bc = k.bc;
    p.x = k.x;
    p.S = k.S;
    velm::EigOptions o;
    o.tol = tol;
    o.k = k.lambda.size();
    const velm::EigSolution sol = velm::eig_bvp(p, o);
    ASSERT_TRUE(sol.success()) << sol.message;
    ASSERT_EQ(sol.lambda.size(), k.lambda.size());
    for (std::size_t i = 0; i < k.lambda.size(); ++i) {
      const double err = std::abs(sol.lambda[i] - k.lambda[i]);
      EXPECT_LE(err, tol * std::abs(k.lambda[i])) << "eigenvalue " << i << " " << sol.lambda[i];
      EXPECT_LE(err, sol.error[i] + 1e-13 * std::abs(k.lambda[i])) << "estimate " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, EigKnown, ::testing::Values(1e-6, 1e-8, 1e-10, 1e-12));

// The eigenfunction of lam = j^2 on [0, pi] is sin(j x) up to its sign,
// and bvp_eval reads it from the solution's mesh.
TEST(Eig, EigenfunctionsAreTheSines) {
  const Known k = known()[0];
  velm::EigProblem p;
  p.n = 2;
  p.fun = pointwise(k.fun);
  p.bc = k.bc;
  p.x = k.x;
  velm::EigOptions o;
  o.k = 3;
  o.tol = 1e-10;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  ASSERT_FALSE(sol.complex);
  const std::vector<double> points = {0.3, 1.0, 2.2, 3.0};
  for (std::size_t j = 0; j < 3; ++j) {
    std::vector<double> y(2 * points.size());
    ASSERT_TRUE(velm::bvp_eval(sol.mesh, 2, sol.re[j], points, 0, y).ok());
    // Largest value 1: y' = j cos(j x) peaks at x = 0 with j >= 1.
    const double scale = 1.0 / static_cast<double>(j + 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double want = scale * std::sin(static_cast<double>(j + 1) * points[i]);
      EXPECT_NEAR(std::abs(y[i]), std::abs(want), 1e-8) << j << " at " << points[i];
    }
    for (double v : sol.im[j]) EXPECT_EQ(v, 0);
    // The estimate of the function's error bounds it, and is small.
    double err = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      err = std::max(err,
                     std::abs(std::abs(y[i]) -
                              std::abs(scale * std::sin(static_cast<double>(j + 1) * points[i]))));
    EXPECT_LE(err, sol.function_error[j] + 1e-14) << j;
    EXPECT_LT(sol.function_error[j], 1e-6) << j;
  }
}

// -y'' + x^2 y = lam y on [0, 10], y(0) = y(10) = 0: the odd states of the
// harmonic oscillator, lam = 3, 7, 11, 15 (the cut at 10 moves them by
// about e^(-50)), whose eigenfunctions live near 0, where the elements are
// split. Self-adjoint, so the eigenvalues are well conditioned: the same
// mesh whatever the BLAS's threads. (A strongly convective operator's
// eigenvalues, with condition near e^(c/2), are not.)
TEST(Eig, SplitsWhereTheEigenfunctionsLive) {
  velm::EigProblem p;
  p.n = 2;
  p.fun = pointwise([](double x, const double* y, double lam, Complex* f) {
    f[0] = y[1], f[1] = (x * x - lam) * y[0];
  });
  p.bc = dirichlet;
  const std::vector<double> x = {0, 10};
  p.x = x;
  velm::EigOptions o;
  o.k = 4;
  o.tol = 1e-11;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  for (std::size_t j = 0; j < 4; ++j) {
    const double want = 4.0 * static_cast<double>(j) + 3;
    EXPECT_LE(std::abs(sol.lambda[j] - want), 10 * o.tol * want) << j;
  }
  const auto b = sol.mesh.breaks();
  ASSERT_GE(b.size(), 3u);
  EXPECT_LT(b[1] - b[0], b[b.size() - 1] - b[b.size() - 2]);
}

// y' = lam y, y(0) = y(1): a real problem whose eigenvalues 2 pi i j come
// in conjugate pairs (the upper one first) about the zero eigenvalue, with
// eigenfunctions e^(2 pi i j x), complex conjugates too.
TEST(Eig, ConjugatePairsOfARealProblem) {
  velm::EigProblem p;
  p.n = 1;
  p.fun = [](Span x, Span y, double lam, Out f) {
    for (std::size_t j = 0; j < x.size(); ++j) f[j] = lam * y[j];
    return Callback::ok;
  };
  p.bc = [](Span ya, Span yb, double, Out r) {
    r[0] = ya[0] - yb[0];
    return Callback::ok;
  };
  const std::vector<double> x = {0, 1};
  p.x = x;
  velm::EigOptions o;
  o.k = 5;
  o.tol = 1e-10;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  ASSERT_FALSE(sol.complex);
  const Complex want[] = {0, {0, 2 * pi}, {0, -2 * pi}, {0, 4 * pi}, {0, -4 * pi}};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_LE(std::abs(sol.lambda[i] - want[i]), o.tol * 4 * pi) << i << " " << sol.lambda[i];
  const std::vector<double> at = {0.125};
  for (std::size_t i = 1; i < 5; ++i) {
    std::vector<double> re(1), im(1);
    ASSERT_TRUE(velm::bvp_eval(sol.mesh, 1, sol.re[i], at, 0, re).ok());
    ASSERT_TRUE(velm::bvp_eval(sol.mesh, 1, sol.im[i], at, 0, im).ok());
    // Scaled to 1 where its modulus peaks (all of them 1): e^(i theta) for some theta,
    // so |y| = 1 everywhere and the phase turns by lam x / i.
    EXPECT_NEAR(std::hypot(re[0], im[0]), 1, 1e-8) << i;
  }
}

// sigma = LR: y'' = lam y on [0, pi] has lam = -j^2, the largest -1.
TEST(Eig, LargestRealPart) {
  velm::EigProblem p;
  p.n = 2;
  p.fun = pointwise(
      [](double, const double* y, double lam, Complex* f) { f[0] = y[1], f[1] = lam * y[0]; });
  p.bc = dirichlet;
  const std::vector<double> x = {0, pi};
  p.x = x;
  velm::EigOptions o;
  o.largest_real = true;
  o.k = 4;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  for (std::size_t j = 0; j < 4; ++j)
    EXPECT_NEAR(sol.lambda[j].real(), -static_cast<double>((j + 1) * (j + 1)),
                1e-7 * (j + 1) * (j + 1));
}

// A and M given directly give the same eigenvalues as fun.
TEST(Eig, CoefficientsDirectly) {
  velm::EigProblem p;
  p.n = 2;
  p.coefficients = [](Span x, Out A, Out M) {
    const std::size_t N = x.size();
    for (std::size_t j = 0; j < N; ++j) {
      A[1 * N + j] = 1;                    // (0, 1)
      M[2 * N + j] = -std::exp(2 * x[j]);  // (1, 0)
    }
    return Callback::ok;
  };
  p.bc = dirichlet;
  const std::vector<double> x = {0, 0.5, 1};
  p.x = x;
  velm::EigOptions o;
  o.k = 2;
  o.tol = 1e-10;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  ASSERT_TRUE(sol.success()) << sol.message;
  EXPECT_NEAR(sol.lambda[0].real(), 3.263558079709919132, 1e-9);
  EXPECT_NEAR(sol.lambda[1].real(), 13.28359037658917629, 1e-8);
}

// A tolerance out of reach within max_nodes ends at the node limit, with
// the eigenvalues of the last mesh.
TEST(Eig, NodeLimit) {
  const Known k = known()[1];
  velm::EigProblem p;
  p.n = 2;
  p.fun = pointwise(k.fun);
  p.bc = k.bc;
  p.x = k.x;
  velm::EigOptions o;
  o.tol = 1e-14;
  o.max_nodes = 20;
  o.k = 6;
  const velm::EigSolution sol = velm::eig_bvp(p, o);
  EXPECT_EQ(sol.report.outcome, velm::Outcome::node_limit) << sol.message;
  EXPECT_GT(sol.report.error, 1);
  EXPECT_NE(sol.message.find("more nodes than allowed"), std::string::npos) << sol.message;
}

// Functions that are not linear, or not homogeneous, or give values that
// are not finite, are refused by name.
TEST(Eig, RefusesWhatIsNotLinear) {
  struct Case {
    const char* name;
    PointFun fun;
    velm::EigBc bc;
    const char* argument;
    const char* text = "must be linear";
  };
  const PointFun linear = [](double, const double* y, double lam, Complex* f) {
    f[0] = y[1], f[1] = -lam * y[0];
  };
  const Case cases[] = {
      {"y squared",
       [](double, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = -lam * y[0] * y[0];
       },
       dirichlet, "fun"},
      {"lam squared",
       [](double, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = -lam * lam * y[0];
       },
       dirichlet, "fun"},
      {"an offset",
       [](double, const double* y, double lam, Complex* f) {
         f[0] = y[1] + 1.0, f[1] = -lam * y[0];
       },
       dirichlet, "fun"},
      {"bc with an offset", linear,
       [](Span ya, Span yb, double, Out r) {
         r[0] = ya[0] - 1;
         r[1] = yb[0];
         return Callback::ok;
       },
       "bc"},
      {"NaN from fun",
       [](double x, const double* y, double lam, Complex* f) {
         f[0] = y[1], f[1] = x > 0.5 ? NAN : -lam * y[0];
       },
       dirichlet, "fun", "returned NaN for component 1 at x"},
      {"Inf from bc", linear,
       [](Span ya, Span yb, double, Out r) {
         r[0] = ya[0];
         r[1] = yb[0] * INFINITY;
         return Callback::ok;
       },
       "bc", "for residual 1"},
      {"bc quadratic in lam", linear,
       [](Span ya, Span yb, double lam, Out r) {
         r[0] = ya[0];
         r[1] = yb[1] - lam * lam * yb[0];
         return Callback::ok;
       },
       "bc"},
  };
  const std::vector<double> x = {0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velm::EigProblem p;
    p.n = 2;
    p.fun = pointwise(c.fun);
    p.bc = c.bc;
    p.x = x;
    velm::EigSolution sol;
    const velm::Status s = velm::eig_bvp(p, {}, sol);
    EXPECT_EQ(s.code, velm::Errc::bad_function);
    EXPECT_STREQ(s.argument, c.argument);
    char buf[velm::message_capacity];
    EXPECT_NE(std::string(velm::message(s, 0, buf, sizeof buf)).find(c.text), std::string::npos)
        << buf;
  }
}

// Options and problem parts out of range are refused by name.
TEST(Eig, RefusesBadInput) {
  const Known k = known()[0];
  struct Case {
    const char* argument;
    std::function<void(velm::EigProblem&, velm::EigOptions&)> spoil;
  };
  const std::vector<double> one = {0}, back = {1, 0}, S3 = {1, 2, 3};
  const Case cases[] = {
      {"n", [](velm::EigProblem& p, velm::EigOptions&) { p.n = 0; }},
      {"fun", [](velm::EigProblem& p, velm::EigOptions&) { p.fun = nullptr; }},
      {"bc", [](velm::EigProblem& p, velm::EigOptions&) { p.bc = nullptr; }},
      {"x", [&](velm::EigProblem& p, velm::EigOptions&) { p.x = one; }},
      {"x", [&](velm::EigProblem& p, velm::EigOptions&) { p.x = back; }},
      {"S", [&](velm::EigProblem& p, velm::EigOptions&) { p.S = S3; }},
      {"k", [](velm::EigProblem&, velm::EigOptions& o) { o.k = 0; }},
      {"tol", [](velm::EigProblem&, velm::EigOptions& o) { o.tol = 0; }},
      {"degree", [](velm::EigProblem&, velm::EigOptions& o) { o.degree = 15; }},
      {"max_nodes", [](velm::EigProblem&, velm::EigOptions& o) { o.max_nodes = 5; }},
      {"sigma", [](velm::EigProblem&, velm::EigOptions& o) { o.sigma = NAN; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    velm::EigProblem p;
    p.n = 2;
    p.fun = pointwise(k.fun);
    p.bc = k.bc;
    p.x = k.x;
    velm::EigOptions o;
    c.spoil(p, o);
    velm::EigSolution sol;
    const velm::Status s = velm::eig_bvp(p, o, sol);
    EXPECT_FALSE(s.ok());
    EXPECT_STREQ(s.argument, c.argument);
  }
}

}  // namespace
