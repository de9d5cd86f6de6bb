// Newton's method on one mesh: damped, with the affine-invariant
// monotonicity test on the simplified correction.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bvp_internal.hpp"

namespace velm::detail::bvp {

double weight(const Problem& pr, std::size_t c, double y) {
  return pr.atol[c] + pr.rtol * std::fabs(y);
}

namespace {

// The scaled value i of a correction d at V.
double scaled(const Problem& pr, std::size_t N, const std::vector<double>& V,
              const std::vector<double>& d, std::size_t i) {
  const std::size_t n = pr.n;
  if (i < N * n) return d[i] / weight(pr, i % n, V[i]);
  return d[i] / (pr.rtol * (1 + std::fabs(V[i])));
}

// The root mean square of the scaled correction over `unit`.
double scaled_rms(const Problem& pr, std::size_t N, const std::vector<double>& V,
                  const std::vector<double>& d, double unit) {
  double sum = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const double s = scaled(pr, N, V, d, i) / unit;
    sum = sum + s * s;
  }
  return std::sqrt(sum / static_cast<double>(d.size()));
}

}  // namespace

// The scaled size of a correction d at V: root mean square and largest.
void sizes(const Problem& pr, std::size_t N, const std::vector<double>& V,
           const std::vector<double>& d, double& rms, double& largest) {
  double sum = 0, top = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const double s = scaled(pr, N, V, d, i);
    sum = sum + s * s;
    top = std::max(top, std::fabs(s));
  }
  rms = std::sqrt(sum / static_cast<double>(d.size()));
  largest = top;
  // A tiny atol makes the scaled values so large that their squares
  // overflow: the sum again, in units of the largest.
  if (std::isinf(rms) && std::isfinite(top)) rms = top * scaled_rms(pr, N, V, d, top);
}

// Damped Newton with the affine-invariant monotonicity test on the
// simplified correction. V: the start, and the solution on return.
NewtonResult newton(System& sys, const Problem& pr, std::size_t N, std::vector<double>& V,
                    int max_iterations) {
  NewtonResult out;
  std::vector<double> R, r, d, dbar, Vt, Rt, rt;
  if (!sys.residual(V, R, r, out.fault)) {
    out.end = NewtonEnd::fault;
    return out;
  }
  const double goal = 0.02;  // corrections below 2% of the tolerance
  // The last correction: converged, unless the residual fails there.
  const auto last_step = [&](const std::vector<double>& step) {
    for (std::size_t i = 0; i < V.size(); ++i) V[i] = V[i] + step[i];
    out.end = sys.residual(V, R, r, out.fault) ? NewtonEnd::converged : NewtonEnd::fault;
  };
  double lambda = 1, previous = 0;
  for (int it = 0; it < max_iterations; ++it) {
    out.iterations = it + 1;
    if (!sys.factor(V, r, out.fault)) {
      if (sys.singular()) {
        out.end = NewtonEnd::singular;
        out.at_a = sys.singular_a();
        out.at_b = sys.singular_b();
      } else {
        out.end = NewtonEnd::fault;
      }
      return out;
    }
    sys.solve(R, r, d);
    double rms = 0, largest = 0;
    sizes(pr, N, V, d, rms, largest);
    // Rounding alone: the correction cannot shrink below what the tolerance
    // can see in double precision.
    const bool floor = largest < 1e3 * eps / pr.rtol && it > 0 && rms >= 0.5 * previous;
    if (largest <= goal || floor) {
      last_step(d);
      return out;
    }
    previous = rms;
    Fault last;
    bool accepted = false;
    while (lambda >= 1e-8) {
      Vt.resize(V.size());
      for (std::size_t i = 0; i < V.size(); ++i) Vt[i] = V[i] + lambda * d[i];
      if (!sys.residual(Vt, Rt, rt, last)) {
        if (!last.nonfinite) {  // the host's error, or an interrupt: stop at once
          out.fault = last;
          out.end = NewtonEnd::fault;
          return out;
        }
        lambda = lambda / 4;  // values that are not finite: a shorter step
        continue;
      }
      sys.solve(Rt, rt, dbar);
      double rms_bar = 0, largest_bar = 0;
      // Both corrections in the scale of the step's start, so that the test
      // compares like with like.
      sizes(pr, N, V, dbar, rms_bar, largest_bar);
      const double theta = rms_bar / rms;
      if (theta <= 1 - lambda / 4) {
        V.swap(Vt);
        R.swap(Rt);
        r.swap(rt);
        accepted = true;
        // A full step whose simplified correction is already below the goal:
        // take that correction too, with no new Jacobian.
        if (lambda == 1 && largest_bar <= goal) {
          last_step(dbar);
          return out;
        }
        // The next step: full once the contraction is fast.
        lambda = theta < 0.25 ? 1 : std::min(1.0, 2 * lambda);
        break;
      }
      // Deuflhard's prediction of the damping from the simplified correction.
      std::vector<double> w(d.size());
      for (std::size_t i = 0; i < d.size(); ++i) w[i] = dbar[i] - (1 - lambda) * d[i];
      double rw = 0, lw = 0;
      sizes(pr, N, V, w, rw, lw);
      const double mu = rw > 0 ? 0.5 * rms * lambda * lambda / rw : lambda / 2;
      lambda = std::min(lambda / 2, std::max(mu, lambda / 10));
    }
    if (!accepted) {
      out.end = NewtonEnd::no_convergence;
      (void)sys.residual(V, R, r, last);
      out.residual = sys.element_residuals(R);
      if (last.outcome != Outcome::converged) {
        out.fault = last;
        out.end = NewtonEnd::fault;
      }
      return out;
    }
  }
  out.end = NewtonEnd::no_convergence;
  out.residual = sys.element_residuals(R);
  return out;
}

}  // namespace velm::detail::bvp
