// The node sets and rules of velm._velm: node_set, matrices, interp,
// quadrature, rule, rule_points, integration, barycentric and symmetric.
#include <velm/check.hpp>

#include "bind.hpp"
#include "convert.hpp"

namespace velm_python {

namespace {

// n_interior and the flags, read as the hosts read them.
velm::check::NodeCounts counts_in(const py::handle& n_interior, const py::handle& with_zero,
                                  const py::handle& with_one) {
  // All three stay doubles until node_counts has looked at them, so a value too large for an int
  // reaches that check whole instead of being narrowed here.
  const double n = integer_in(n_interior, "n_interior");
  const double z = integer_in(with_zero, "with_zero");
  const double o = integer_in(with_one, "with_one");
  velm::check::NodeCounts c{};
  // c is filled through the last argument. A failing status leaves as a Python exception, so the
  // callers can size arrays from c.n_total without testing it again.
  raise_python(velm::check::node_counts(n, z, o, velm::no_limit, c));
  return c;
}

// The node total of n_interior free nodes and the ends.
std::size_t total_in(int n_interior, velm::Ends ends) {
  int n_total = 0;
  raise_python(velm::check::node_total(n_interior, ends, n_total));
  // The cast to an unsigned size comes after the check, so a refused count never becomes an array
  // length.
  return static_cast<std::size_t>(n_total);
}

py::tuple node_set(const py::object& n_interior, const py::object& with_zero,
                   const py::object& with_one, const py::object& alpha_in,
                   const py::object& beta_in) {
  // The counts are read before anything is allocated because c.n_total, free nodes and chosen ends
  // together, is the length of every array below.
  const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const std::size_t n = static_cast<std::size_t>(c.n_total);
  Array x = vector(n), d1 = vector(n), d2 = vector(n), d3 = vector(n);
  // The core writes straight into numpy's storage through these spans, so nothing is copied when
  // the tuple is built. The arrays must outlive the run call.
  const velm::NodeSetSpan out{span_of(x), span_of(d1), span_of(d2), span_of(d3)};
  // run supplies the scratch, of the size the core asks for n nodes, as w. The lambda uses only
  // plain numbers and spans prepared beforehand and creates no Python objects, which matters
  // because run may call it without the GIL.
  run(velm::node_set_scratch(n), [&](std::span<double> w) {
    return velm::node_set(c.n_interior, c.ends, {alpha, beta}, out, w);
  });
  return py::make_tuple(x, d1, d2, d3);
}

py::tuple matrices(const py::object& n_interior, const py::object& with_zero,
                   const py::object& with_one, const py::object& alpha_in,
                   const py::object& beta_in, const py::object& interval) {
  const velm::check::NodeCounts c = counts_in(n_interior, with_zero, with_one);
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const velm::Interval iv = interval_in(interval);
  const std::size_t n = static_cast<std::size_t>(c.n_total);
  Array x = vector(n), A = matrix(n, n), B = matrix(n, n), w = vector(n);
  // Both views are row-major over n by n arrays, so entry (i, k) lies at offset i * n + k: with n
  // = 4, entry (2, 1) is value 9 of the storage.
  const velm::MatricesSpan out{span_of(x), velm::MatrixView::row_major(A.mutable_data(), n, n),
                               velm::MatrixView::row_major(B.mutable_data(), n, n), span_of(w)};
  // The scratch is called work here because w already names an output array.
  run(velm::matrices_scratch(n), [&](std::span<double> work) {
    return velm::matrices(c.n_interior, c.ends, {alpha, beta}, iv, out, work);
  });
  return py::make_tuple(x, A, B, w);
}

Array interp(const py::object& nodes, const py::object& points, const py::object& order_obj) {
  const Input x = doubles_in(nodes, "nodes", true);
  const Input t = doubles_in(points, "points", false);
  const int order = order_in(order_obj);
  // These spans point into x and t, which therefore have to stay in scope until run returns.
  const std::span<const double> xs = span_of(x), ts = span_of(t);
  // One row per point and one column per node: 100 points on 5 nodes give a 100 by 5 matrix.
  Array L = matrix(ts.size(), xs.size());
  const velm::MatrixView view = velm::MatrixView::row_major(L.mutable_data(), ts.size(), xs.size());
  // The scratch depends on the node count and the order but not on the number of points. The cast
  // relies on order being non-negative, since -1 would turn into a huge size.
  run(velm::interp_scratch(xs.size(), static_cast<std::size_t>(order)),
      [&](std::span<double> w) { return velm::interp(xs, ts, order, view, w); });
  return L;
}

Array quadrature(const py::object& nodes, const py::object& alpha_in, const py::object& beta_in,
                 const py::object& interval) {
  const Input x = doubles_in(nodes, "nodes", true);
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const velm::Interval iv = interval_in(interval);
  const std::span<const double> xs = span_of(x);
  // The nodes come from the caller, so their number, not a count argument, sets the length of the
  // result.
  Array W = vector(xs.size());
  const std::span<double> out = span_of(W);
  run(velm::quadrature_scratch(xs.size()), [&](std::span<double> w) {
    return velm::quadrature(xs, {alpha, beta}, iv, out, w);
  });
  return W;
}

// A rule's nodes and weights, with its matrices (rule) or without them
// (rule_points).
py::tuple rule_of(bool matrices, const py::object& kind_in, const py::object& n_interior,
                  const py::object& alpha_in, const py::object& beta_in,
                  const py::object& interval) {
  // kind has to be read first: it decides which ends belong to the rule, and total_in needs those
  // ends to find n.
  const auto kind = choice_in<velm::RuleKind>(kind_in, "kind", velm::check::rule_kind);
  const int n_int = count_in(n_interior, "n_interior");
  const std::size_t n = total_in(n_int, velm::ends_of(kind));
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const velm::Interval iv = interval_in(interval);
  Array x = vector(n), W = vector(n);
  // Without matrices these stay empty arrays, which spares two blocks of n * n doubles: 2500
  // values each for n = 50.
  Array D1 = matrices ? matrix(n, n) : Array(), D2 = matrices ? matrix(n, n) : Array();
  const velm::RuleSpan out{
      span_of(x), span_of(W),
      matrices ? velm::MatrixView::row_major(D1.mutable_data(), n, n) : velm::MatrixView{},
      matrices ? velm::MatrixView::row_major(D2.mutable_data(), n, n) : velm::MatrixView{}};
  run(velm::rule_scratch(n), [&](std::span<double> w) {
    return velm::rule(kind, n_int, {alpha, beta}, iv, out, w);
  });
  // The tuple has four entries or two, so the caller must know which form it asked for.
  return matrices ? py::make_tuple(x, W, D1, D2) : py::make_tuple(x, W);
}

py::tuple rule(const py::object& kind, const py::object& n_interior, const py::object& alpha,
               const py::object& beta, const py::object& interval) {
  return rule_of(true, kind, n_interior, alpha, beta, interval);
}

py::tuple rule_points(const py::object& kind, const py::object& n_interior, const py::object& alpha,
                      const py::object& beta, const py::object& interval) {
  return rule_of(false, kind, n_interior, alpha, beta, interval);
}

Array integration(const py::object& nodes, const py::object& interval) {
  const Input x = doubles_in(nodes, "nodes", true);
  const velm::Interval iv = interval_in(interval);
  const std::span<const double> xs = span_of(x);
  // The matrix is square, with a row and a column for each given node.
  Array Q = matrix(xs.size(), xs.size());
  const velm::MatrixView view = velm::MatrixView::row_major(Q.mutable_data(), xs.size(), xs.size());
  run(velm::integration_scratch(xs.size()),
      [&](std::span<double> w) { return velm::integration(xs, iv, view, w); });
  return Q;
}

Array barycentric(const py::object& nodes) {
  const Input x = doubles_in(nodes, "nodes", true);
  const std::span<const double> xs = span_of(x);
  Array w = vector(xs.size());
  const std::span<double> out = span_of(w);
  run(velm::barycentric_scratch(xs.size()),
      [&](std::span<double> work) { return velm::barycentric(xs, out, work); });
  return w;
}

py::tuple symmetric(const py::object& n_interior, const py::object& geometry_obj,
                    const py::object& alpha_in) {
  const int n_int = count_in(n_interior, "n_interior");
  const velm::Geometry geometry = geometry_in(geometry_obj, false);
  const double alpha = real_in(alpha_in, "alpha");
  // The ends are fixed to the right one, not chosen by the caller, so 3 free nodes give n = 4:
  // vectors of 4 values and a 4 by 4 matrix. The core is still passed the free count n_int and not
  // n.
  const std::size_t n = total_in(n_int, velm::Ends::right);
  Array x = vector(n), L = matrix(n, n), g = vector(n), W = vector(n);
  const velm::SymmetricSpan out{span_of(x), velm::MatrixView::row_major(L.mutable_data(), n, n),
                                span_of(g), span_of(W)};
  run(velm::symmetric_scratch(n),
      [&](std::span<double> w) { return velm::symmetric(n_int, geometry, alpha, out, w); });
  return py::make_tuple(x, L, g, W);
}

}  // namespace

void bind_rules(py::module_& m) {
  // pybind11 pairs these names with the parameters by position, so their order must follow the C++
  // signature. None has a default, so a Python caller has to pass every argument.
  m.def("node_set", node_set, py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"),
        py::arg("alpha"), py::arg("beta"));
  m.def("matrices", matrices, py::arg("n_interior"), py::arg("with_zero"), py::arg("with_one"),
        py::arg("alpha"), py::arg("beta"), py::arg("interval"));
  m.def("interp", interp, py::arg("nodes"), py::arg("points"), py::arg("order"));
  m.def("quadrature", quadrature, py::arg("nodes"), py::arg("alpha"), py::arg("beta"),
        py::arg("interval"));
  m.def("rule", rule, py::arg("kind"), py::arg("n_interior"), py::arg("alpha"), py::arg("beta"),
        py::arg("interval"));
  // The keywords are the same as those of rule, so one set of arguments serves both calls and only
  // the length of the returned tuple differs.
  m.def("rule_points", rule_points, py::arg("kind"), py::arg("n_interior"), py::arg("alpha"),
        py::arg("beta"), py::arg("interval"));
  m.def("integration", integration, py::arg("nodes"), py::arg("interval"));
  m.def("barycentric", barycentric, py::arg("nodes"));
  m.def("symmetric", symmetric, py::arg("n_interior"), py::arg("geometry"), py::arg("alpha"));
}

}  // namespace velm_python
