// Linear eigenproblems on collocation meshes (see <velm/eig.hpp>): the
// coefficients read from the user's functions, the pencil (K, B) of one
// mesh assembled from the boundary-value solver's unit operators, LAPACK's
// QZ, and the loop over meshes that raises the degree, then splits, until
// the wanted eigenvalues agree with those two degrees higher.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <velm/eig.hpp>
#include <velm/error.hpp>

#include "../toolkit/storage.hpp"
#include "bvp_internal.hpp"

extern "C" {
void dggev_(const char* jobvl, const char* jobvr, const velm::lapack::Int* n, double* a,
            const velm::lapack::Int* lda, double* b, const velm::lapack::Int* ldb, double* alphar,
            double* alphai, double* beta, double* vl, const velm::lapack::Int* ldvl, double* vr,
            const velm::lapack::Int* ldvr, double* work, const velm::lapack::Int* lwork,
            velm::lapack::Int* info, std::size_t, std::size_t);
void zggev_(const char* jobvl, const char* jobvr, const velm::lapack::Int* n,
            std::complex<double>* a, const velm::lapack::Int* lda, std::complex<double>* b,
            const velm::lapack::Int* ldb, std::complex<double>* alpha, std::complex<double>* beta,
            std::complex<double>* vl, const velm::lapack::Int* ldvl, std::complex<double>* vr,
            const velm::lapack::Int* ldvr, std::complex<double>* work,
            const velm::lapack::Int* lwork, double* rwork, velm::lapack::Int* info, std::size_t,
            std::size_t);
}

namespace velm {

namespace detail::eig {

using bvp::Degree;
using bvp::Degrees;
using lapack::Int;
constexpr double eps = std::numeric_limits<double>::epsilon();
// The weights and lambda of the evaluation that checks the linear reading.
constexpr double check_lam = 0.7;
double check_weight(std::size_t d) { return 0.3 + 0.1 * static_cast<double>(d); }

// This file's own refusals: a function that is not linear in y and lam
// (form 0), and a condition residual that is not finite (form 1).
const char* compose(const Status& s, int base, char* buf, std::size_t size) noexcept {
  char v[32];
  if (s.form == 1)
    std::snprintf(buf, size, "%s returned %s for residual %lld", s.argument, shown(s.value, v),
                  static_cast<long long>(s.position + base));
  else
    std::snprintf(buf, size,
                  "%s must be linear and homogeneous in y and lam (as (A + lam M) y), but its "
                  "value at a combination of unit vectors differs from the same combination of "
                  "its values by %s of its size",
                  s.argument, six_digits(s.value, v));
  return buf;
}

Status own_refusal(int form, const char* name, double value, std::ptrdiff_t position = -1) {
  Status s;
  s.code = Errc::bad_function;
  s.form = form;
  s.argument = name;
  s.value = value;
  s.position = position;
  s.compose = compose;
  return s;
}

Status not_linear(const char* name, double relative) { return own_refusal(0, name, relative); }

// The part of z that is not finite, or 0.
double not_finite_part(Complex z) {
  return !std::isfinite(z.real()) ? z.real() : !std::isfinite(z.imag()) ? z.imag() : 0.0;
}

// A value read from bc (row i of the n x n matrices) that is not finite.
Status finite_conditions(std::initializer_list<const std::vector<Complex>*> ms, std::size_t n) {
  for (const auto* m : ms)
    for (std::size_t at = 0; at < m->size(); ++at)
      if (const double v = not_finite_part((*m)[at]); v != 0)
        return own_refusal(1, "bc", v, static_cast<std::ptrdiff_t>(at / n));
  return {};
}

// A value of A or M (n x n x N at the points x) that is not finite.
Status finite_coefficients(const char* name, const std::vector<Complex>& A,
                           const std::vector<Complex>& M, std::span<const double> x,
                           std::size_t n) {
  const std::size_t N = x.size();
  for (const auto* m : {&A, &M})
    for (std::size_t at = 0; at < m->size(); ++at)
      if (const double v = not_finite_part((*m)[at]); v != 0) {
        Status s = refuse(Form::not_finite_at, name);
        s.value = v;
        s.position = static_cast<std::ptrdiff_t>(at / (n * N));
        s.second = x[at % N];
        return s;
      }
  return {};
}

// The linear reading's check: got against want, relative to size.
bool agrees(Complex got, Complex want, double size, double& worst) {
  const double d = std::abs(got - want) / std::max(size, std::numeric_limits<double>::min());
  worst = std::max(worst, std::isfinite(d) ? d : std::numeric_limits<double>::infinity());
  return worst <= 1e-8;
}

// The problem, checked, with its conditions read: Ba(lam) = a0 + lam a1 and
// Bb(lam) = b0 + lam b1, n x n row by row.
struct Problem {
  const EigProblem* user = nullptr;
  std::size_t n = 0;
  double a = 0;
  std::vector<Complex> a0, a1, b0, b1;
};

// The conditions read at unit vectors and lam = 0, 1, then checked.
Outcome read_conditions(Problem& pr, Fault& f, Status& s) {
  const std::size_t n = pr.n;
  std::vector<double> ya(n), yb(n);
  std::vector<Complex> r0(n), r1(n);
  for (auto* m : {&pr.a0, &pr.a1, &pr.b0, &pr.b1}) m->assign(n * n, 0.0);
  for (std::size_t side = 0; side < 2; ++side)
    for (std::size_t d = 0; d < n; ++d) {
      std::vector<double>& y = side == 0 ? ya : yb;
      y.assign(n, 0.0);
      y[d] = 1;
      if (aborted(pr.user->bc(ya, yb, 0.0, r0), f, "bc")) return f.outcome;
      if (aborted(pr.user->bc(ya, yb, 1.0, r1), f, "bc")) return f.outcome;
      y[d] = 0;
      std::vector<Complex>& m0 = side == 0 ? pr.a0 : pr.b0;
      std::vector<Complex>& m1 = side == 0 ? pr.a1 : pr.b1;
      for (std::size_t i = 0; i < n; ++i) {
        m0[i * n + d] = r0[i];
        m1[i * n + d] = r1[i] - r0[i];
      }
    }
  s = finite_conditions({&pr.a0, &pr.a1, &pr.b0, &pr.b1}, n);
  if (!s.ok()) return Outcome::converged;
  for (std::size_t d = 0; d < n; ++d) ya[d] = yb[d] = check_weight(d);
  if (aborted(pr.user->bc(ya, yb, check_lam, r0), f, "bc")) return f.outcome;
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Complex want = 0;
    double size = std::abs(r0[i]);
    for (std::size_t d = 0; d < n; ++d) {
      const std::size_t at = i * n + d;
      const Complex t = (pr.a0[at] + pr.b0[at] + check_lam * (pr.a1[at] + pr.b1[at])) * ya[d];
      want += t;
      size += std::abs(t);
    }
    if (!agrees(r0[i], want, size, worst)) {
      s = not_linear("bc", worst);
      return Outcome::converged;
    }
  }
  return Outcome::converged;
}

// A and M at the points x (n x n x N, as EigCoefficients writes them),
// from coefficients or read from fun and checked.
Outcome coefficients_at(const Problem& pr, std::span<const double> x, std::vector<Complex>& A,
                        std::vector<Complex>& M, Fault& f, Status& s) {
  const std::size_t n = pr.n, N = x.size();
  A.assign(n * n * N, 0.0);
  M.assign(n * n * N, 0.0);
  if (pr.user->coefficients) {
    if (aborted(pr.user->coefficients(x, A, M), f, "coefficients")) return f.outcome;
    s = finite_coefficients("coefficients", A, M, x, n);
    return Outcome::converged;
  }
  std::vector<double> y(n * N, 0.0);
  std::vector<Complex> f0(n * N), f1(n * N);
  for (std::size_t d = 0; d < n; ++d) {
    std::fill(y.begin() + static_cast<std::ptrdiff_t>(d * N),
              y.begin() + static_cast<std::ptrdiff_t>((d + 1) * N), 1.0);
    if (aborted(pr.user->fun(x, y, 0.0, f0), f, "fun")) return f.outcome;
    if (aborted(pr.user->fun(x, y, 1.0, f1), f, "fun")) return f.outcome;
    std::fill(y.begin() + static_cast<std::ptrdiff_t>(d * N),
              y.begin() + static_cast<std::ptrdiff_t>((d + 1) * N), 0.0);
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t j = 0; j < N; ++j) {
        A[(c * n + d) * N + j] = f0[c * N + j];
        M[(c * n + d) * N + j] = f1[c * N + j] - f0[c * N + j];
      }
  }
  s = finite_coefficients("fun", A, M, x, n);
  if (!s.ok()) return Outcome::converged;
  for (std::size_t d = 0; d < n; ++d)
    for (std::size_t j = 0; j < N; ++j) y[d * N + j] = check_weight(d);
  if (aborted(pr.user->fun(x, y, check_lam, f0), f, "fun")) return f.outcome;
  double worst = 0;
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t j = 0; j < N; ++j) {
      Complex want = 0;
      double size = std::abs(f0[c * N + j]);
      for (std::size_t d = 0; d < n; ++d) {
        const std::size_t at = (c * n + d) * N + j;
        const Complex t = (A[at] + check_lam * M[at]) * check_weight(d);
        want += t;
        size += std::abs(t);
      }
      if (!agrees(f0[c * N + j], want, size, worst)) {
        s = not_linear("fun", worst);
        return Outcome::converged;
      }
    }
  return Outcome::converged;
}

// The pencil of one mesh, column-major D x D (D = n N): the collocation
// rows at the Gauss points, then the n condition rows.
struct Pencil {
  std::size_t D = 0;
  std::vector<Complex> K, B;
  bool real = true;
};

// The rows of element e's Gauss points, from A and M there (G points in all).
void element_rows(const Problem& pr, const Element& E, const Degree& d, std::size_t g0,
                  std::span<const double> xg, const std::vector<Complex>& A,
                  const std::vector<Complex>& M, Pencil& P) {
  const std::size_t n = pr.n, G = xg.size(), p = static_cast<std::size_t>(d.p), k = p - 1;
  const double inverse = 1 / (E.b - E.a);
  const std::span<const double> S = pr.user->S;
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t g = g0 + i;
    const double over = S.empty() ? 0 : 1 / (xg[g] - pr.a);
    for (std::size_t c = 0; c < n; ++c) {
      const std::size_t row = g * n + c;
      for (std::size_t j = 0; j < p; ++j)
        for (std::size_t q = 0; q < n; ++q) {
          const std::size_t col = (E.first + j) * n + q;
          const std::size_t at = (c * n + q) * G + g;
          Complex a = A[at];
          if (!S.empty()) a += S[c * n + q] * over;
          Complex kv = -a * d.P[i * p + j];
          if (q == c) kv += d.D[i * p + j] * inverse;
          P.K[row + col * P.D] += kv;
          P.B[row + col * P.D] += M[at] * d.P[i * p + j];
        }
    }
  }
}

// The pencil of the mesh (its Gauss points' operators from degrees).
Outcome assemble(const Problem& pr, const MeshTable& mesh, Degrees& degrees, Pencil& P, Fault& f,
                 Status& s) {
  const std::size_t n = pr.n, N = mesh.nodes(), G = N - 1;
  const auto els = mesh.elements();
  std::vector<const Degree*> ops(els.size());
  std::vector<double> xg;
  for (std::size_t e = 0; e < els.size(); ++e) {
    ops[e] = degrees.get(mesh.unit(e), s);
    if (!s.ok()) return Outcome::converged;
    for (double t : ops[e]->g)
      xg.push_back(map_point({els[e].a, els[e].b}, els[e].b - els[e].a, t));
  }
  std::vector<Complex> A, M;
  if (const Outcome o = coefficients_at(pr, xg, A, M, f, s); o != Outcome::converged || !s.ok())
    return o;
  P.D = n * N;
  P.K.assign(P.D * P.D, 0.0);
  P.B.assign(P.D * P.D, 0.0);
  for (std::size_t e = 0, g0 = 0; e < els.size(); g0 += ops[e]->g.size(), ++e)
    element_rows(pr, els[e], *ops[e], g0, xg, A, M, P);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t d = 0; d < n; ++d) {
      const std::size_t row = G * n + i, left = d * P.D, right = ((N - 1) * n + d) * P.D;
      P.K[row + left] += pr.a0[i * n + d];
      P.K[row + right] += pr.b0[i * n + d];
      P.B[row + left] -= pr.a1[i * n + d];
      P.B[row + right] -= pr.b1[i * n + d];
    }
  P.real = std::all_of(P.K.begin(), P.K.end(), [](Complex z) { return z.imag() == 0; }) &&
           std::all_of(P.B.begin(), P.B.end(), [](Complex z) { return z.imag() == 0; });
  return Outcome::converged;
}

// The finite eigenvalues of a pencil (and their vectors, D each, when
// asked for): |beta| above rounding of B's size.
struct Spectrum {
  std::vector<Complex> lam, vec;
};

void keep(Complex alpha, double beta, double floor, Spectrum& out, const Complex* v,
          std::size_t D) {
  if (std::abs(beta) <= floor) return;
  const Complex lam = alpha / beta;
  if (!std::isfinite(lam.real()) || !std::isfinite(lam.imag())) return;
  out.lam.push_back(lam);
  if (v) out.vec.insert(out.vec.end(), v, v + D);
}

bool solve_real(Pencil& P, bool vectors, double floor, Spectrum& out) {
  const Int D = static_cast<Int>(P.D), one = 1;
  std::vector<double> K(P.K.size()), B(P.B.size()), ar(P.D), ai(P.D), be(P.D), vr;
  for (std::size_t i = 0; i < K.size(); ++i) K[i] = P.K[i].real(), B[i] = P.B[i].real();
  if (vectors) vr.resize(P.D * P.D);
  const char* jv = vectors ? "V" : "N";
  Int lwork = -1, info = 0;
  double size = 0;
  dggev_("N", jv, &D, K.data(), &D, B.data(), &D, ar.data(), ai.data(), be.data(), nullptr, &one,
         vectors ? vr.data() : nullptr, vectors ? &D : &one, &size, &lwork, &info, 1, 1);
  lwork = static_cast<Int>(size);
  std::vector<double> work(static_cast<std::size_t>(std::max<Int>(lwork, 1)));
  dggev_("N", jv, &D, K.data(), &D, B.data(), &D, ar.data(), ai.data(), be.data(), nullptr, &one,
         vectors ? vr.data() : nullptr, vectors ? &D : &one, work.data(), &lwork, &info, 1, 1);
  if (info != 0) return false;
  std::vector<Complex> v(vectors ? P.D : 0);
  for (std::size_t j = 0; j < P.D; ++j) {
    const bool pair = ai[j] != 0 && j + 1 < P.D;
    for (std::size_t s = 0; s < (pair ? 2u : 1u); ++s) {
      const double sign = s == 0 ? 1 : -1;
      for (std::size_t i = 0; vectors && i < P.D; ++i)
        v[i] = pair ? Complex(vr[i + j * P.D], sign * vr[i + (j + 1) * P.D]) : vr[i + j * P.D];
      keep({ar[j + s], ai[j + s]}, be[j + s], floor, out, vectors ? v.data() : nullptr, P.D);
    }
    if (pair) ++j;
  }
  return true;
}

bool solve_complex(Pencil& P, bool vectors, double floor, Spectrum& out) {
  const Int D = static_cast<Int>(P.D), one = 1;
  std::vector<Complex> al(P.D), be(P.D), vr(vectors ? P.D * P.D : 0);
  std::vector<double> rwork(8 * P.D);
  const char* jv = vectors ? "V" : "N";
  Int lwork = -1, info = 0;
  Complex size = 0;
  zggev_("N", jv, &D, P.K.data(), &D, P.B.data(), &D, al.data(), be.data(), nullptr, &one,
         vectors ? vr.data() : nullptr, vectors ? &D : &one, &size, &lwork, rwork.data(), &info, 1,
         1);
  lwork = static_cast<Int>(size.real());
  std::vector<Complex> work(static_cast<std::size_t>(std::max<Int>(lwork, 1)));
  zggev_("N", jv, &D, P.K.data(), &D, P.B.data(), &D, al.data(), be.data(), nullptr, &one,
         vectors ? vr.data() : nullptr, vectors ? &D : &one, work.data(), &lwork, rwork.data(),
         &info, 1, 1);
  if (info != 0) return false;
  for (std::size_t j = 0; j < P.D; ++j) {
    // The phase of beta moved onto alpha: lam = alpha conj(beta) / |beta|^2.
    const double b = std::abs(be[j]);
    const Complex alpha = b > 0 ? al[j] * std::conj(be[j]) / b : al[j];
    keep(alpha, b, floor, out, vectors ? vr.data() + j * P.D : nullptr, P.D);
  }
  return true;
}

// The spectrum of the pencil: dggev when every entry is real, else zggev.
bool spectrum(Pencil& P, bool vectors, Spectrum& out) {
  double norm = 0;
  for (Complex z : P.B) norm += std::norm(z);
  const double floor = 1e4 * eps * std::sqrt(norm);
  return P.real ? solve_real(P, vectors, floor, out) : solve_complex(P, vectors, floor, out);
}

// The indices of the k eigenvalues nearest the target, in that order.
std::vector<std::size_t> wanted(const std::vector<Complex>& lam, const EigOptions& o) {
  std::vector<std::size_t> order(lam.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto key = [&](std::size_t i) {
    return o.largest_real ? -lam[i].real() : std::abs(lam[i] - o.sigma);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    if (key(i) != key(j)) return key(i) < key(j);
    return lam[i].imag() > lam[j].imag();
  });
  order.resize(std::min(order.size(), o.k));
  return order;
}

// The eigenfunction v (node-major, n N) as its real and imaginary parts
// (n x N, row by row), scaled so that its largest value is 1.
void eigenfunction(const Complex* v, std::size_t n, std::size_t N, std::vector<double>& re,
                   std::vector<double>& im) {
  std::size_t big = 0;
  for (std::size_t i = 1; i < n * N; ++i)
    if (std::abs(v[i]) > std::abs(v[big])) big = i;
  const Complex scale = v[big] == Complex(0) ? Complex(1) : 1.0 / v[big];
  re.assign(n * N, 0.0);
  im.assign(n * N, 0.0);
  for (std::size_t j = 0; j < N; ++j)
    for (std::size_t c = 0; c < n; ++c) {
      const Complex z = j * n + c == big ? Complex(1) : v[j * n + c] * scale;
      re[c * N + j] = z.real();
      im[c * N + j] = z.imag();
    }
}

// One mesh of the loop: its table and spectrum (with vectors when asked for).
struct Level {
  MeshTable mesh;
  Spectrum eigen;
  bool real = true;
};

Outcome discretise(const Problem& pr, std::span<const double> breaks, int degree, bool vectors,
                   Degrees& degrees, Level& out, Fault& f, Status& s) {
  const double count = degree - 1;
  s = MeshTable::make(breaks, {&count, 1}, MeshKind::lobatto, {}, Geometry::none, out.mesh);
  if (!s.ok()) return Outcome::converged;
  Pencil P;
  if (const Outcome o = assemble(pr, out.mesh, degrees, P, f, s);
      o != Outcome::converged || !s.ok())
    return o;
  out.real = P.real;
  out.eigen = {};
  if (!spectrum(P, vectors, out.eigen)) return Outcome::no_convergence;
  return Outcome::converged;
}

// The problem's and options' checks.
Status check_problem(const EigProblem& p, const EigOptions& o) {
  if (p.n == 0) {
    Status s = refuse(Form::too_few_components, "n");
    s.expected = 1;
    return s;
  }
  if (!p.fun && !p.coefficients) return refuse(Form::no_function, "fun");
  if (!p.bc) return refuse(Form::no_function, "bc");
  if (!p.S.empty() && p.S.size() != p.n * p.n) {
    Status s = refuse(Form::value_count, "S");
    s.expected = static_cast<long long>(p.n * p.n);
    s.got = static_cast<long long>(p.S.size());
    return s;
  }
  if (std::size_t i = first_non_finite(p.S); i < p.S.size()) {
    Status s = refuse(Form::not_finite, "S");
    s.position = static_cast<std::ptrdiff_t>(i);
    s.value = p.S[i];
    return s;
  }
  Status s = integer("k", static_cast<double>(o.k), 1, 1000000);
  if (s.ok()) s = positive("tol", o.tol);
  if (s.ok()) s = integer("max_degree", o.max_degree, 3, 40);
  if (s.ok()) s = integer("degree", o.degree, 1, o.max_degree - 2);
  if (s.ok() && (!std::isfinite(o.sigma.real()) || !std::isfinite(o.sigma.imag()))) {
    s = refuse(Form::not_finite, "sigma");
    s.value = std::isfinite(o.sigma.real()) ? o.sigma.imag() : o.sigma.real();
  }
  if (!s.ok()) return s;
  MeshTable first;
  const double count = o.degree + 1;
  s = MeshTable::make(p.x, {&count, 1}, MeshKind::lobatto, {}, Geometry::none, first);
  if (!s.ok()) {
    s.argument = "x";
    return s;
  }
  if (first.nodes() > o.max_nodes) {
    s = refuse(Form::below_first_mesh, "max_nodes");
    s.limit = static_cast<long long>(first.nodes());
    s.expected = o.degree + 2;
    s.value = static_cast<double>(o.max_nodes);
  }
  return s;
}

// The loop's state: the breaks and degree of the next mesh.
struct Loop {
  std::vector<double> breaks;
  int degree = 0;
  std::size_t nodes() const {
    return (breaks.size() - 1) * static_cast<std::size_t>(degree + 2) + 1;
  }
  // Raised two degrees, or, when that passes the highest, the elements
  // split whose Legendre tail (tails, one per element) is within a tenth
  // of the largest.
  bool next(int max_degree, const std::vector<double>& tails) {
    if (degree + 4 <= max_degree) {
      degree += 2;
      return true;
    }
    const double largest = *std::max_element(tails.begin(), tails.end());
    std::vector<double> split;
    for (std::size_t e = 0; e + 1 < breaks.size(); ++e) {
      split.push_back(breaks[e]);
      if (!(tails[e] < largest / 10)) split.push_back(breaks[e] + (breaks[e + 1] - breaks[e]) / 2);
    }
    split.push_back(breaks.back());
    breaks = std::move(split);
    return false;
  }
};

// The Legendre tail of an eigenfunction (re, im: n x N) on each element,
// the last two coefficients' magnitudes summed, the largest component's,
// into tails (the largest over the eigenfunctions); returns its largest.
double legendre_tails(const MeshTable& mesh, Degrees& degrees, std::size_t n,
                      const std::vector<double>& re, const std::vector<double>& im,
                      std::vector<double>& tails) {
  const std::size_t N = mesh.nodes();
  const auto els = mesh.elements();
  double worst = 0;
  for (std::size_t e = 0; e < els.size(); ++e) {
    Status s;
    const Degree* d = degrees.get(mesh.unit(e), s);
    if (!s.ok() || d->legendre == nullptr) continue;  // made when the pencil was: not failing here
    const std::size_t p = static_cast<std::size_t>(d->p);
    for (std::size_t c = 0; c < n; ++c) {
      double tail = 0;
      for (std::size_t i = p >= 2 ? p - 2 : 0; i < p; ++i) {
        Complex coef = 0;
        for (std::size_t j = 0; j < p; ++j) {
          const std::size_t at = c * N + els[e].first + j;
          coef += d->legendre[i + j * p] * Complex(re[at], im[at]);
        }
        tail += std::abs(coef);
      }
      tails[e] = std::max(tails[e], tail);
      worst = std::max(worst, tail);
    }
  }
  return worst;
}

// The wanted eigenpairs of the higher level, each estimated against the
// nearest eigenvalue of the lower one; the largest error over its bound.
double estimate(const Level& low, const Level& high, std::size_t n, const EigOptions& o,
                Degrees& degrees, std::vector<double>& tails, EigSolution& out) {
  const std::vector<std::size_t> pick = wanted(high.eigen.lam, o);
  const std::size_t N = high.mesh.nodes(), D = n * N;
  double largest = 0;
  for (std::size_t i : pick) largest = std::max(largest, std::abs(high.eigen.lam[i]));
  out.lambda.clear(), out.error.clear(), out.bound.clear(), out.re.clear(), out.im.clear();
  out.function_error.clear();
  tails.assign(high.mesh.elements().size(), 0.0);
  double worst = pick.size() < o.k ? std::numeric_limits<double>::infinity() : 0;
  for (std::size_t i : pick) {
    const Complex lam = high.eigen.lam[i];
    double err = std::numeric_limits<double>::infinity();
    for (Complex z : low.eigen.lam) err = std::min(err, std::abs(z - lam));
    const double bound = o.tol * std::max(std::abs(lam), 1e-3 * largest);
    out.lambda.push_back(lam);
    out.error.push_back(err);
    out.bound.push_back(bound);
    worst = std::max(worst, bound > 0 ? err / bound : (err > 0 ? HUGE_VAL : 0.0));
    out.re.emplace_back();
    out.im.emplace_back();
    eigenfunction(high.eigen.vec.data() + i * D, n, N, out.re.back(), out.im.back());
    out.function_error.push_back(
        legendre_tails(high.mesh, degrees, n, out.re.back(), out.im.back(), tails));
  }
  return worst;
}

// The loop over meshes, from the checked problem; out filled at each.
Status run(const Problem& pr, const EigOptions& o, EigSolution& out) {
  Degrees degrees;
  Loop loop{std::vector<double>(pr.user->x.begin(), pr.user->x.end()), o.degree};
  Level low, high;
  std::vector<double> tails;
  bool have_low = false;
  Fault f;
  for (;;) {
    Status s;
    Outcome oc = Outcome::converged;
    if (!have_low) oc = discretise(pr, loop.breaks, loop.degree, false, degrees, low, f, s);
    if (oc == Outcome::converged && s.ok())
      oc = discretise(pr, loop.breaks, loop.degree + 2, true, degrees, high, f, s);
    if (!s.ok()) return s;
    out.report.meshes += have_low ? 1 : 2;
    if (oc != Outcome::converged) {
      out.report.outcome = oc;
      out.function = f.function;
      return {};
    }
    out.mesh = high.mesh;
    out.complex = !low.real || !high.real;
    out.report.nodes = high.mesh.nodes();
    out.report.error = estimate(low, high, pr.n, o, degrees, tails, out);
    if (out.report.error <= 1) return {};
    const bool raised = loop.next(o.max_degree, tails);
    if (loop.nodes() > o.max_nodes) {
      out.report.outcome = Outcome::node_limit;
      return {};
    }
    have_low = raised;
    if (raised) low = std::move(high);
  }
}

std::string message(const EigSolution& sol) {
  char e[32], line[400];
  const Report& r = sol.report;
  const std::size_t count = sol.lambda.size(), elements = sol.mesh.elements().size();
  switch (r.outcome) {
    case Outcome::converged:
      std::snprintf(line, sizeof line,
                    "converged: the %zu eigenvalues' estimated errors are within the tolerance "
                    "(%s of it at most) on %zu nodes in %zu elements",
                    count, six_digits(r.error, e), r.nodes, elements);
      break;
    case Outcome::node_limit:
      std::snprintf(line, sizeof line,
                    "stopped: the next mesh needs more nodes than allowed; the largest estimated "
                    "error of the %zu eigenvalues is %s times the tolerance on %zu nodes",
                    count, six_digits(r.error, e), r.nodes);
      break;
    case Outcome::no_convergence:
      std::snprintf(line, sizeof line, "failed: LAPACK's QZ iteration did not converge");
      break;
    case Outcome::interrupted:
      std::snprintf(line, sizeof line, "interrupted in %s", sol.function);
      break;
    default:
      std::snprintf(line, sizeof line, "failed: %s failed", sol.function);
      break;
  }
  return line;
}

}  // namespace detail::eig

Status eig_bvp(const EigProblem& problem, const EigOptions& options, EigSolution& out) {
  using namespace detail::eig;
  Status s = check_problem(problem, options);
  if (!s.ok()) return s;
  Problem pr;
  pr.user = &problem;
  pr.n = problem.n;
  pr.a = problem.x.front();
  EigSolution sol;
  sol.n = problem.n;
  detail::Fault f;
  if (const Outcome o = read_conditions(pr, f, s); !s.ok() || o != Outcome::converged) {
    if (!s.ok()) return s;
    sol.report.outcome = o;
    sol.function = f.function;
  } else {
    s = run(pr, options, sol);
    if (!s.ok()) return s;
  }
  sol.x.resize(sol.mesh.nodes());
  const auto els = sol.mesh.elements();
  for (std::size_t e = 0; e < els.size(); ++e)
    for (int j = 0; j < els[e].nodes; ++j)
      sol.x[els[e].first + static_cast<std::size_t>(j)] = sol.mesh.node(e, j);
  sol.message = message(sol);
  out = std::move(sol);
  return {};
}

}  // namespace velm
