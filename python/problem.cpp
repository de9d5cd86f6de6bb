// The Python functions of a boundary-value problem and the problem built
// over them; the options of every solve and a solve's result.
#include "problem.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <velm/check.hpp>

namespace velm_python {

// The Python functions of a boundary-value problem. The core gets copies
// of the arguments, so a function that keeps them or writes to them harms
// nothing.
class PythonFunctions : public PythonCalls {
 public:
  // residuals: what bc returns, n + m for a solve, one fewer for a branch.
  PythonFunctions(py::object fun, py::object bc, py::object fun_jac, py::object bc_jac,
                  std::size_t n, std::size_t m, std::size_t residuals)
      : fun_(std::move(fun)),
        bc_(std::move(bc)),
        fun_jac_(std::move(fun_jac)),
        bc_jac_(std::move(bc_jac)),
        n_(n),
        m_(m),
        residuals_(residuals) {}

  bool has_fun_jac() const { return !fun_jac_.is_none(); }
  bool has_bc_jac() const { return !bc_jac_.is_none(); }

  // region: -1, or with multipoint conditions the region (from 0), which
  // fun and fun_jac then take after y.
  velm::Callback fun(std::span<const double> x, std::span<const double> y,
                     std::span<const double> p, std::span<double> f, long region = -1) {
    return call([&] {
      const std::size_t N = x.size();
      py::object r = invoke(fun_, copy_of(x, {N}), copy_of(y, {n_, N}), p, region);
      result_to(r, "fun", {n_, N}, f);
    });
  }

  // Multipoint conditions: ya and yb (n, R), and n more residuals a region.
  velm::Callback bc(std::span<const double> ya, std::span<const double> yb,
                    std::span<const double> p, std::span<double> r) {
    return call([&] {
      const std::size_t R = ya.size() / n_;
      auto ends = [&](std::span<const double> v) {
        return R == 1 ? copy_of(v, {n_}) : copy_of(v, {n_, R});
      };
      py::object v = invoke(bc_, ends(ya), ends(yb), p);
      result_to(v, "bc", {residuals_ + n_ * (R - 1)}, r);
    });
  }

  velm::Callback fun_jac(std::span<const double> x, std::span<const double> y,
                         std::span<const double> p, std::span<double> dfdy, std::span<double> dfdp,
                         long region = -1) {
    return call([&] {
      const std::size_t N = x.size();
      py::object r = invoke(fun_jac_, copy_of(x, {N}), copy_of(y, {n_, N}), p, region);
      if (m_ == 0) {
        result_to(r, "df_dy (fun_jac)", {n_, n_, N}, dfdy);
        return;
      }
      const py::sequence arrays = arrays_of(r, "fun_jac", 2, "(df_dy, df_dp)");
      result_to(arrays[0], "df_dy (fun_jac)", {n_, n_, N}, dfdy);
      result_to(arrays[1], "df_dp (fun_jac)", {n_, m_, N}, dfdp);
    });
  }

  velm::Callback bc_jac(std::span<const double> ya, std::span<const double> yb,
                        std::span<const double> p, std::span<double> dya, std::span<double> dyb,
                        std::span<double> dp) {
    return call([&] {
      py::object r = invoke(bc_jac_, copy_of(ya, {n_}), copy_of(yb, {n_}), p);
      const std::size_t k = residuals_;
      const py::sequence arrays = m_ == 0 ? arrays_of(r, "bc_jac", 2, "(dbc_dya, dbc_dyb)")
                                          : arrays_of(r, "bc_jac", 3, "(dbc_dya, dbc_dyb, dbc_dp)");
      result_to(arrays[0], "dbc_dya (bc_jac)", {k, n_}, dya);
      result_to(arrays[1], "dbc_dyb (bc_jac)", {k, n_}, dyb);
      if (m_ > 0) result_to(arrays[2], "dbc_dp (bc_jac)", {k, m_}, dp);
    });
  }

 private:
  // f(a, b) without parameters, f(a, b, p) with them, as scipy calls them.
  // With a region (>= 0), f(a, b, region) or f(a, b, region, p).
  py::object invoke(const py::object& f, const Array& a, const Array& b, std::span<const double> p,
                    long region = -1) const {
    if (region >= 0) {
      if (m_ == 0) return f(a, b, region);
      return f(a, b, region, copy_of(p, {m_}));
    }
    if (m_ == 0) return f(a, b);
    return f(a, b, copy_of(p, {m_}));
  }

  py::object fun_, bc_, fun_jac_, bc_jac_;
  std::size_t n_, m_, residuals_;
};

PythonProblem::PythonProblem(const py::object& fun, const py::object& bc, const py::object& x_in,
                             const py::object& y_in, const py::object& p_in, const py::object& S_in,
                             const py::object& fun_jac, const py::object& bc_jac,
                             std::size_t bc_less) {
  callable_in(fun, "fun", false);
  callable_in(bc, "bc", false);
  callable_in(fun_jac, "fun_jac", true);
  callable_in(bc_jac, "bc_jac", true);
  x_ = doubles_in(x_in, "x", true);
  y_ = doubles_in(y_in, "y", false);
  // The components come from y's rows; the core checks its columns.
  if (y_.ndim() != 2)
    raise_invalid(velm::mnemonic(velm::Errc::bad_shape),
                  "y must have shape (n, " + std::to_string(x_.size()) +
                      ") (a row per component), got " + shape_text(dims_of(y_)));
  const std::size_t n = static_cast<std::size_t>(y_.shape(0));
  p_ = p_in.is_none() ? Input(0) : doubles_in(p_in, "p", true);
  const std::size_t m = static_cast<std::size_t>(p_.size());
  S_ = Input(0);
  if (!S_in.is_none()) {
    S_ = doubles_in(S_in, "S", false);
    check_shape("S", S_, {n, n});
  }
  const std::size_t residuals = n + m > bc_less ? n + m - bc_less : 0;
  functions_ = std::make_unique<PythonFunctions>(fun, bc, fun_jac, bc_jac, n, m, residuals);
  PythonFunctions* f = functions_.get();
  problem_.n = n;
  problem_.fun = [f](auto xs, auto ys, auto ps, auto out) { return f->fun(xs, ys, ps, out); };
  problem_.fun_region = [f](std::size_t k, auto xs, auto ys, auto ps, auto out) {
    return f->fun(xs, ys, ps, out, static_cast<long>(k));
  };
  problem_.bc = [f](auto ya, auto yb, auto ps, auto out) { return f->bc(ya, yb, ps, out); };
  if (f->has_fun_jac()) {
    problem_.fun_jac = [f](auto xs, auto ys, auto ps, auto dy, auto dp) {
      return f->fun_jac(xs, ys, ps, dy, dp);
    };
    problem_.fun_jac_region = [f](std::size_t k, auto xs, auto ys, auto ps, auto dy, auto dp) {
      return f->fun_jac(xs, ys, ps, dy, dp, static_cast<long>(k));
    };
  }
  if (f->has_bc_jac())
    problem_.bc_jac = [f](auto ya, auto yb, auto ps, auto dya, auto dyb, auto dp) {
      return f->bc_jac(ya, yb, ps, dya, dyb, dp);
    };
  problem_.x = span_of(x_);
  problem_.y = span_of(y_);
  problem_.p = span_of(p_);
  problem_.S = span_of(S_);
}

PythonProblem::~PythonProblem() = default;

std::function<void(const char*)> PythonProblem::printer() { return functions_->printer(); }

PythonCalls& PythonProblem::calls() { return *functions_; }

velm::BvpOptions options_in(const py::object& rtol_in, const py::object& atol_in,
                            const py::object& bc_tol_in, const py::object& max_nodes_in,
                            bool one_tol) {
  velm::BvpOptions options;
  options.rtol = real_in(rtol_in, one_tol ? "tol" : "rtol");
  const bool shared = atol_in.is_none();
  const Input atol =
      doubles_in(shared ? rtol_in : atol_in, one_tol && shared ? "tol" : "atol", true);
  options.atol.assign(atol.data(), atol.data() + atol.size());
  if (!bc_tol_in.is_none()) options.bc_tol = real_in(bc_tol_in, "bc_tol");
  int max_nodes = 0;
  raise_python(
      velm::check::whole_count("max_nodes", real_in(max_nodes_in, "max_nodes"), 0, max_nodes));
  options.max_nodes = static_cast<std::size_t>(max_nodes);
  return options;
}

py::dict solution_dict(const velm::BvpSolution& sol) {
  const std::size_t n = sol.n, N = sol.x.size(), elements = sol.mesh.elements().size();
  const std::span<const double> counts = sol.mesh.counts();
  Index degrees = indices(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k)
    degrees.mutable_data()[k] = static_cast<std::int64_t>(counts[k]) + 1;
  py::dict d;
  d["x"] = array_of(sol.x, {N});
  d["y"] = array_of(sol.y, {n, N});
  d["yp"] = array_of(sol.yp, {n, N});
  // Sized by the values themselves: the host reads no more than the core wrote.
  d["p"] = array_of(sol.p, {sol.p.size()});
  d["error"] = array_of(sol.error, {sol.error.size()});
  d["element_error"] = array_of(sol.element_error, {sol.element_error.size()});
  d["rms_residuals"] = array_of(sol.rms_residuals, {sol.rms_residuals.size()});
  const std::span<const double> breaks = sol.mesh.breaks();
  d["breaks"] = copy_of(breaks, {elements + 1});
  d["degrees"] = degrees;
  // Multipoint: the regions' ends, the breaks then of [0, 1].
  if (!sol.regions.empty()) d["regions"] = array_of(sol.regions, {sol.regions.size()});
  const velm::Report& r = sol.report;
  d["status"] = status_of(r.outcome);
  d["outcome"] = outcome_name(r.outcome);
  d["success"] = sol.success();
  d["message"] = velm::bvp_message(sol, 0);
  d["niter"] = r.iterations;
  d["meshes"] = r.meshes;
  d["nodes"] = r.nodes;
  d["residual"] = r.residual;
  d["max_error"] = r.error;
  d["bc_residual"] = sol.bc_residual;
  d["component"] = sol.component;
  return d;
}

}  // namespace velm_python
