// The element meshes of velm._velm: mesh, with its sparse operators in
// scipy's compressed-row parts, and mesh_interp.
#include <cstdint>
#include <velm/check.hpp>
#include <velm/mesh.hpp>

#include "bind.hpp"
#include "convert.hpp"

namespace velm_python {

namespace {

// Counts per element: an int, or a 1-D array of integers, as doubles for
// the shared checks.
std::vector<double> counts_in(const py::handle& obj) {
  if (PyIndex_Check(obj.ptr()) && !py::isinstance<py::array>(obj))
    return {integer_in(obj, "n_interior")};
  py::array a = py::array::ensure(obj);
  if (!a) {
    PyErr_Clear();
    throw py::type_error("n_interior must be an integer or a sequence of integers");
  }
  const char kind = a.dtype().kind();
  if (a.ndim() == 0 && (kind == 'i' || kind == 'u')) return {integer_in(obj, "n_interior")};
  if (a.ndim() != 1 || !(kind == 'i' || kind == 'u' || (kind == 'f' && a.size() == 0)))
    throw py::type_error(
        "n_interior must be an integer or a 1-D sequence of integers, got an array of dtype " +
        py::str(a.dtype()).cast<std::string>());
  const py::array_t<double, py::array::c_style | py::array::forcecast> d(a);
  return {d.data(), d.data() + d.size()};
}

// The index arrays of a compressed-row matrix for scipy, which stores them
// in 32 bits whenever the values fit and would otherwise scan 64-bit ones
// and copy them down: with `narrow`, 32-bit arrays copied from the 64-bit
// ones the core writes, in one pass without the GIL; else the 64-bit
// arrays themselves. All are numpy's, whose storage takes few page faults.
class CsrIndices {
 public:
  CsrIndices(std::size_t rows, std::size_t nonzeros, bool narrow)
      : narrow_(narrow),
        rows_(rows + 1),
        nonzeros_(nonzeros),
        wide_row_ptr_(Index(static_cast<py::ssize_t>(rows_))),
        wide_col_(Index(static_cast<py::ssize_t>(nonzeros_))) {
    if (narrow) {
      row_ptr_ = py::array_t<std::int32_t>(static_cast<py::ssize_t>(rows_));
      col_ = py::array_t<std::int32_t>(static_cast<py::ssize_t>(nonzeros_));
    }
  }
  // The storage the core writes to.
  velm::CsrSpan span(std::span<double> values) {
    return {wide(wide_row_ptr_, rows_), wide(wide_col_, nonzeros_), values};
  }
  // Without the GIL, after the core wrote: the 32-bit copies.
  void finish() {
    if (!narrow_) return;
    down(wide_row_ptr_, row_ptr_, rows_);
    down(wide_col_, col_, nonzeros_);
  }
  // With the GIL: the arrays for scipy; the 64-bit ones go when copied.
  py::tuple tuple(Array& values) {
    if (!narrow_) return py::make_tuple(values, wide_col_, wide_row_ptr_);
    wide_col_ = py::array();
    wide_row_ptr_ = py::array();
    return py::make_tuple(values, col_, row_ptr_);
  }

 private:
  static std::span<std::int64_t> wide(py::array& a, std::size_t n) {
    return {static_cast<std::int64_t*>(a.mutable_data()), n};
  }
  static void down(py::array& from, py::array& to, std::size_t n) {
    const auto* in = static_cast<const std::int64_t*>(from.data());
    auto* out = static_cast<std::int32_t*>(to.mutable_data());
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::int32_t>(in[k]);
  }
  bool narrow_;
  std::size_t rows_, nonzeros_;
  py::array wide_row_ptr_, wide_col_, row_ptr_, col_;
};

// Whether a matrix of these sizes has 32-bit indices in scipy.
bool narrow_indices(std::size_t rows, std::size_t cols, std::size_t nonzeros) {
  const std::size_t most = static_cast<std::size_t>(INT32_MAX);
  return rows < most && cols <= most && nonzeros <= most;
}

// The mesh of its table, as velm.mesh returns it and mesh_interp reads it back.
velm::MeshTable table_in(const py::handle& breaks_in, const py::handle& n_interior,
                         const py::handle& kind_in, const py::handle& alpha_in,
                         const py::handle& beta_in, const py::handle& geometry_obj) {
  const Input breaks = doubles_in(breaks_in, "breaks", true);
  const std::vector<double> counts = counts_in(n_interior);
  const auto kind = choice_in<velm::MeshKind>(kind_in, "kind", velm::check::mesh_kind);
  const double alpha = real_in(alpha_in, "alpha"), beta = real_in(beta_in, "beta");
  const velm::Geometry geometry = geometry_in(geometry_obj, true);
  velm::MeshTable table;
  raise_python(
      velm::MeshTable::make(span_of(breaks), counts, kind, {alpha, beta}, geometry, table));
  return table;
}

py::tuple mesh(const py::object& breaks_in, const py::object& n_interior, const py::object& kind_in,
               const py::object& alpha_in, const py::object& beta_in, const py::object& geometry) {
  const velm::MeshTable table =
      table_in(breaks_in, n_interior, kind_in, alpha_in, beta_in, geometry);
  const velm::MeshLayout l = velm::mesh_layout(table);
  const bool body = table.geometry() != velm::Geometry::none;
  const std::size_t n = l.nodes, nl = body ? l.nonzeros : 0;
  Array x = vector(n), W = vector(n), d1 = vector(l.nonzeros), d2 = vector(l.nonzeros),
        j = vector(l.continuity_nonzeros), dl = vector(nl), g = vector(body ? n : 0);
  Index element = indices(n);
  const bool narrow = narrow_indices(n, n, l.nonzeros);
  CsrIndices i1(n, l.nonzeros, narrow), i2(n, l.nonzeros, narrow),
      ij(l.continuity_rows, l.continuity_nonzeros, narrow), il(body ? n : 0, nl, narrow);
  run(velm::mesh_scratch(table), [&](std::span<double> w) {
    // L's rows are empty without a body: then the mesh writes no L.
    const velm::CsrSpan L = body ? il.span(span_of(dl)) : velm::CsrSpan{};
    const velm::MeshSpan out{span_of(x),
                             span_of(element),
                             i1.span(span_of(d1)),
                             i2.span(span_of(d2)),
                             ij.span(span_of(j)),
                             span_of(W),
                             L,
                             span_of(g)};
    const velm::Status s = velm::mesh(table, out, w);
    if (s.ok())
      for (CsrIndices* c : {&i1, &i2, &ij, &il}) c->finish();
    return s;
  });
  const std::span<const double> counts = table.counts();
  Index per_element = indices(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k)
    per_element.mutable_data()[k] = static_cast<std::int64_t>(counts[k]);
  return py::make_tuple(x, element, i1.tuple(d1), i2.tuple(d2), W, ij.tuple(j), l.continuity_rows,
                        table.kind() == velm::MeshKind::lobatto ? "lobatto" : "radau", per_element,
                        geometry_names[static_cast<int>(table.geometry())],
                        body ? py::object(il.tuple(dl)) : py::none(),
                        body ? py::object(g) : py::none());
}

py::tuple mesh_interp(const py::object& x_in, const py::object& element_in,
                      const py::object& breaks, const py::object& n_interior,
                      const py::object& kind, const py::object& alpha, const py::object& beta,
                      const py::object& geometry, const py::object& points,
                      const py::object& order_obj) {
  const velm::MeshTable table = table_in(breaks, n_interior, kind, alpha, beta, geometry);
  const Input x = doubles_in(x_in, "x", true);
  const Input element = doubles_in(element_in, "element", true);
  raise_python(velm::mesh_matches("M", span_of(x), span_of(element), 0, table));
  const Input t = doubles_in(points, "points", false);
  const int order = order_in(order_obj);
  std::size_t nonzeros = 0;
  raise_python(velm::mesh_interp_layout(table, span_of(t), nonzeros));
  Array values = vector(nonzeros);
  const std::size_t rows = static_cast<std::size_t>(t.size());
  CsrIndices L(rows, nonzeros, narrow_indices(rows, table.nodes(), nonzeros));
  run(velm::mesh_interp_scratch(table, order), [&](std::span<double> w) {
    const velm::Status s = velm::mesh_interp(table, span_of(t), order, L.span(span_of(values)), w);
    if (s.ok()) L.finish();
    return s;
  });
  return L.tuple(values);
}

}  // namespace

void bind_mesh(py::module_& m) {
  m.def("mesh", mesh, py::arg("breaks"), py::arg("n_interior"), py::arg("kind"), py::arg("alpha"),
        py::arg("beta"), py::arg("geometry"));
  m.def("mesh_interp", mesh_interp, py::arg("x"), py::arg("element"), py::arg("breaks"),
        py::arg("n_interior"), py::arg("kind"), py::arg("alpha"), py::arg("beta"),
        py::arg("geometry"), py::arg("points"), py::arg("order"));
}

}  // namespace velm_python
