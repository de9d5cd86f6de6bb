// Writes the core's results over the grid of tests/python/octave_refs.m, in
// its format (each result: its element count, then its values in column
// order), to the file named by the first argument. The Python module and the
// Octave functions are both compared with this file.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>
#include <velm/core.hpp>

namespace {

std::FILE* out = nullptr;

void put(const std::vector<double>& v) {
  const double count = static_cast<double>(v.size());
  std::fwrite(&count, sizeof count, 1, out);
  if (!v.empty()) std::fwrite(v.data(), sizeof(double), v.size(), out);
}

[[noreturn]] void refused(const velm::Status& s) {
  char text[velm::message_capacity];
  std::fprintf(stderr, "refused: %s\n", velm::message(s, 0, text, sizeof text));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (out = std::fopen(argv[1], "wb")) == nullptr) return 2;
  const double exponents[][2] = {{0, 0}, {1, 1}, {0.5, 1.5}, {-0.5, 3.25}};
  const int flags[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const int n : {0, 1, 2, 3, 7, 10, 25, 40, 98})
    for (const auto& f : flags)
      for (const auto& ab : exponents) {
        const velm::Ends ends = velm::ends(f[0] != 0, f[1] != 0);
        const velm::Exponents e{ab[0], ab[1]};
        const std::size_t nt = static_cast<std::size_t>(n + f[0] + f[1]);
        std::vector<double> x(nt), A(nt * nt), B(nt * nt), w(nt);
        std::vector<double> scratch(velm::quadrature_scratch(nt) + velm::matrices_scratch(nt));
        velm::Status s = velm::matrices(n, ends, e,
                                        {x, velm::MatrixView::column_major(A.data(), nt, nt),
                                         velm::MatrixView::column_major(B.data(), nt, nt), w},
                                        scratch);
        if (!s.ok()) refused(s);
        std::vector<double> points = {0.3, 0.7, 1.3, std::numeric_limits<double>::quiet_NaN()};
        if (nt > 0) points.push_back(x[0]);
        std::vector<double> L(points.size() * nt);
        s = velm::interp(x, points, velm::MatrixView::column_major(L.data(), points.size(), nt),
                         scratch);
        if (!s.ok()) refused(s);
        for (const auto* v : {&x, &A, &B, &w, &L}) put(*v);
        if (nt > 0) {
          // Quadrature for the set's own exponents, and for the exponents
          // whose Radau or Lobatto rule the set is.
          std::vector<double> W(nt);
          s = velm::quadrature(x, e, W, scratch);
          if (!s.ok()) refused(s);
          put(W);
          const velm::Exponents rule{e.alpha - f[1], e.beta - f[0]};
          if (rule.alpha > -1 && rule.beta > -1) {
            s = velm::quadrature(x, rule, W, scratch);
            if (!s.ok()) refused(s);
            put(W);
          }
        }
      }
  // The toolkit: named rules on two intervals, derivatives at points and on
  // the nodes, integration matrices, barycentric weights, and the three
  // symmetric bodies.
  const velm::RuleKind kinds[] = {velm::RuleKind::gauss, velm::RuleKind::radau_left,
                                  velm::RuleKind::radau_right, velm::RuleKind::lobatto};
  const velm::Interval intervals[] = {{0, 1}, {1, 3}};
  for (const int n : {0, 1, 3, 10, 40})
    for (const velm::RuleKind kind : kinds)
      for (const auto& ab : exponents)
        for (const velm::Interval& iv : intervals) {
          const velm::Ends ends = velm::ends_of(kind);
          const std::size_t nt =
              static_cast<std::size_t>(n + velm::left_nodes(ends) + velm::right_nodes(ends));
          std::vector<double> x(nt), W(nt), D1(nt * nt), D2(nt * nt), Q(nt * nt), bw(nt);
          std::vector<double> scratch(velm::rule_scratch(nt) + velm::integration_scratch(nt) +
                                      velm::interp_scratch(nt, nt));
          velm::Status s = velm::rule(kind, n, {ab[0], ab[1]}, iv,
                                      {x, W, velm::MatrixView::column_major(D1.data(), nt, nt),
                                       velm::MatrixView::column_major(D2.data(), nt, nt)},
                                      scratch);
          if (!s.ok()) refused(s);
          for (const auto* v : {&x, &W, &D1, &D2}) put(*v);
          std::vector<double> points = {iv.a + 0.3 * (iv.b - iv.a), iv.b + 0.5};
          if (nt > 0) points.push_back(x[0]);
          std::vector<double> L(points.size() * nt);
          for (const int order : {1, 2, 3}) {
            s = velm::interp(x, points, order,
                             velm::MatrixView::column_major(L.data(), points.size(), nt), scratch);
            if (!s.ok()) refused(s);
            put(L);
          }
          s = velm::integration(x, iv, velm::MatrixView::column_major(Q.data(), nt, nt), scratch);
          if (!s.ok()) refused(s);
          s = velm::barycentric(x, bw, scratch);
          if (!s.ok()) refused(s);
          put(Q);
          put(bw);
        }
  for (const int n : {0, 1, 5, 20})
    for (const velm::Geometry g :
         {velm::Geometry::slab, velm::Geometry::cylinder, velm::Geometry::sphere})
      for (const double alpha : {0.0, 1.0}) {
        const std::size_t nt = static_cast<std::size_t>(n + 1);
        std::vector<double> x(nt), L(nt * nt), gr(nt), W(nt), scratch(velm::symmetric_scratch(nt));
        const velm::Status s = velm::symmetric(
            n, g, alpha, {x, velm::MatrixView::column_major(L.data(), nt, nt), gr, W}, scratch);
        if (!s.ok()) refused(s);
        for (const auto* v : {&x, &L, &gr, &W}) put(*v);
      }
  // Meshes: nodes, elements (from 0), D1, D2 and J dense in column order,
  // W, and the first-derivative interpolation matrix at a few points.
  const auto dense = [](const velm::CsrSpan& m, std::size_t rows, std::size_t cols) {
    std::vector<double> d(rows * cols, 0.0);
    for (std::size_t i = 0; i < rows; ++i)
      for (std::int64_t k = m.row_ptr[i]; k < m.row_ptr[i + 1]; ++k)
        d[static_cast<std::size_t>(m.col[static_cast<std::size_t>(k)]) * rows + i] =
            m.values[static_cast<std::size_t>(k)] + 0.0;  // scipy's dense form has no -0
    return d;
  };
  const auto mesh_refs = [&](const velm::MeshTable& table) {
    const velm::MeshLayout l = velm::mesh_layout(table);
    const bool body = table.geometry() != velm::Geometry::none;
    const std::size_t n = l.nodes;
    std::vector<double> x(n), W(n), g(n), v1(l.nonzeros), v2(l.nonzeros), vl(l.nonzeros),
        vj(l.continuity_nonzeros);
    std::vector<std::int64_t> el(n), p1(n + 1), c1(l.nonzeros), p2(n + 1), c2(l.nonzeros),
        pl(n + 1), cl(l.nonzeros), pj(l.continuity_rows + 1), cj(l.continuity_nonzeros);
    std::vector<double> scratch(velm::mesh_scratch(table));
    const velm::CsrSpan D1{p1, c1, v1}, D2{p2, c2, v2}, J{pj, cj, vj}, Lb{pl, cl, vl};
    velm::Status s = velm::mesh(table,
                                {x, el, D1, D2, J, W, body ? Lb : velm::CsrSpan{},
                                 body ? std::span<double>(g) : std::span<double>{}},
                                scratch);
    if (!s.ok()) refused(s);
    put(x);
    put(std::vector<double>(el.begin(), el.end()));
    put(dense(D1, n, n));
    put(dense(D2, n, n));
    put(W);
    put(dense(J, l.continuity_rows, n));
    if (body) {
      put(dense(Lb, n, n));
      put(g);
    }
    const std::vector<double> points = {0, 0.05, 0.1, 0.6, 1};
    std::size_t nonzeros = 0;
    s = velm::mesh_interp_layout(table, points, nonzeros);
    if (!s.ok()) refused(s);
    std::vector<double> vi(nonzeros), is(velm::mesh_interp_scratch(table, 1));
    std::vector<std::int64_t> pi(points.size() + 1), ci(nonzeros);
    const velm::CsrSpan L{pi, ci, vi};
    s = velm::mesh_interp(table, points, 1, L, is);
    if (!s.ok()) refused(s);
    put(dense(L, points.size(), n));
  };
  const std::vector<double> breaks = {0, 0.1, 0.35, 1};
  const std::vector<std::vector<double>> counts = {{3}, {1, 4, 2}};
  for (const velm::MeshKind kind : {velm::MeshKind::lobatto, velm::MeshKind::radau})
    for (const auto& c : counts)
      for (const auto& ab : {std::array<double, 2>{0, 0}, std::array<double, 2>{0.5, 1.5}}) {
        velm::MeshTable table;
        velm::Status s =
            velm::MeshTable::make(breaks, c, kind, {ab[0], ab[1]}, velm::Geometry::none, table);
        if (!s.ok()) refused(s);
        mesh_refs(table);
      }
  // Bodies on meshes: their Laplacian and surface row as well.
  for (const velm::Geometry g : {velm::Geometry::slab, velm::Geometry::sphere}) {
    velm::MeshTable table;
    const std::vector<double> body = {0, 0.4, 0.9, 1}, body_counts = {3, 2, 4};
    const velm::Status s =
        velm::MeshTable::make(body, body_counts, velm::MeshKind::lobatto, {}, g, table);
    if (!s.ok()) refused(s);
    mesh_refs(table);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
