// Writes the core's results for every call of the grid (grid.txt, the
// second argument), each result its element count and then its values in
// column order, to the file named by the first argument. The Python module
// and the Octave functions read the same grid and are compared with this
// file.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <velm/check.hpp>
#include <velm/core.hpp>

namespace {

// Opened by main before any result is computed and shared by every put, so the order of the put
// calls is the file's layout.
std::FILE* out = nullptr;

// The count is written as a double too, so the file is one stream of doubles: a 2 x 2 matrix takes
// 5 of them, the number 4 and its values. An empty result is the single number 0, which keeps a
// reader in step.
void put(const std::vector<double>& v) {
  const double count = static_cast<double>(v.size());
  std::fwrite(&count, sizeof count, 1, out);
  if (!v.empty()) std::fwrite(v.data(), sizeof(double), v.size(), out);
}

// Ends the whole run with exit code 1, so callers need no path for a failed status. Results
// already put stay in the file, which is then incomplete.
[[noreturn]] void refused(const velm::Status& s) {
  char text[velm::message_capacity];
  std::fprintf(stderr, "refused: %s\n", velm::message(s, 0, text, sizeof text));
  std::exit(1);
}

// The doubles of a comma-separated list.
std::vector<double> list_of(const std::string& text) {
  // "0,0.5,1" gives three values and empty text gives none. Text that is not a number makes
  // std::stod throw, and nothing here catches it.
  std::vector<double> v;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stod(item));
  return v;
}

// Dense in column order, with no -0 (scipy's dense form has none).
std::vector<double> dense(const velm::CsrSpan& m, std::size_t rows, std::size_t cols) {
  std::vector<double> d(rows * cols, 0.0);
  // Row i owns the entries from row_ptr[i] up to, but not including, row_ptr[i + 1]. With 3 rows,
  // an entry in row 1 and column 2 lands at 2 * 3 + 1 = 7. Adding 0.0 turns -0 into +0 and changes
  // no other number.
  for (std::size_t i = 0; i < rows; ++i)
    for (std::int64_t k = m.row_ptr[i]; k < m.row_ptr[i + 1]; ++k)
      d[static_cast<std::size_t>(m.col[static_cast<std::size_t>(k)]) * rows + i] =
          m.values[static_cast<std::size_t>(k)] + 0.0;
  return d;
}

// A node set's nodes, matrices and weights, interpolation at a few points,
// and quadrature for its own exponents and those whose Radau or Lobatto rule
// it is.
void set_refs(int n, int wz, int wo, double alpha, double beta) {
  const velm::Ends ends = velm::ends(wz != 0, wo != 0);
  const velm::Exponents e{alpha, beta};
  // wz and wo are added as node counts here but read as flags above, so they must be 0 or 1.
  const std::size_t nt = static_cast<std::size_t>(n + wz + wo);
  std::vector<double> x(nt), A(nt * nt), B(nt * nt), w(nt);
  // One buffer serves the matrices, interpolation and quadrature calls in turn; none of them needs
  // what an earlier one left in it.
  std::vector<double> scratch(velm::quadrature_scratch(nt) + velm::matrices_scratch(nt));
  velm::Status s = velm::matrices(n, ends, e,
                                  {x, velm::MatrixView::column_major(A.data(), nt, nt),
                                   velm::MatrixView::column_major(B.data(), nt, nt), w},
                                  scratch);
  if (!s.ok()) refused(s);
  std::vector<double> points = {0.3, 0.7, 1.3, std::numeric_limits<double>::quiet_NaN()};
  // A point exactly on a node, which an empty set cannot supply.
  if (nt > 0) points.push_back(x[0]);
  std::vector<double> L(points.size() * nt);
  s = velm::interp(x, points, velm::MatrixView::column_major(L.data(), points.size(), nt), scratch);
  if (!s.ok()) refused(s);
  for (const auto* v : {&x, &A, &B, &w, &L}) put(*v);
  // An empty set ends here, after five counts of 0 and no quadrature results.
  if (nt == 0) return;
  std::vector<double> W(nt);
  s = velm::quadrature(x, e, W, scratch);
  if (!s.ok()) refused(s);
  put(W);
  // An end node takes one off the exponent at its end: alpha = beta = 1 with both ends gives 0 and
  // 0, the Lobatto rule for a plain integral. With alpha = 0 and wo = 1 the result is -1, where
  // the weight is no longer integrable, so the second quadrature is skipped and the set writes one
  // result fewer.
  const velm::Exponents rule{e.alpha - wo, e.beta - wz};
  if (rule.alpha > -1 && rule.beta > -1) {
    s = velm::quadrature(x, rule, W, scratch);
    if (!s.ok()) refused(s);
    put(W);
  }
}

// A named rule, derivatives at points and on a node, its integration matrix
// and barycentric weights.
void rule_refs(velm::RuleKind kind, int n, double alpha, double beta, const velm::Interval& iv) {
  const velm::Ends ends = velm::ends_of(kind);
  const std::size_t nt = static_cast<std::size_t>(n + velm::end_nodes(ends));
  std::vector<double> x(nt), W(nt), D1(nt * nt), D2(nt * nt), Q(nt * nt), bw(nt);
  std::vector<double> scratch(velm::rule_scratch(nt) + velm::integration_scratch(nt) +
                              velm::interp_scratch(nt, nt));
  velm::Status s = velm::rule(kind, n, {alpha, beta}, iv,
                              {x, W, velm::MatrixView::column_major(D1.data(), nt, nt),
                               velm::MatrixView::column_major(D2.data(), nt, nt)},
                              scratch);
  if (!s.ok()) refused(s);
  for (const auto* v : {&x, &W, &D1, &D2}) put(*v);
  // One point inside the interval and one beyond its end: for 0 to 2 they are 0.6 and 2.5. The
  // first node joins them below.
  std::vector<double> points = {iv.a + 0.3 * (iv.b - iv.a), iv.b + 0.5};
  if (nt > 0) points.push_back(x[0]);
  std::vector<double> L(points.size() * nt);
  // L is reused, so each order must be written out before the next overwrites it.
  for (const int order : {1, 2, 3}) {
    s = velm::interp(x, points, order, velm::MatrixView::column_major(L.data(), points.size(), nt),
                     scratch);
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

// There is one node more than the n interior ones. The results go out as nodes, operator matrix,
// gr and weights.
void symmetric_refs(int n, velm::Geometry g, double alpha) {
  const std::size_t nt = static_cast<std::size_t>(n + 1);
  std::vector<double> x(nt), L(nt * nt), gr(nt), W(nt), scratch(velm::symmetric_scratch(nt));
  const velm::Status s = velm::symmetric(
      n, g, alpha, {x, velm::MatrixView::column_major(L.data(), nt, nt), gr, W}, scratch);
  if (!s.ok()) refused(s);
  for (const auto* v : {&x, &L, &gr, &W}) put(*v);
}

// A mesh: nodes, elements (from 0), D1, D2 and J dense, W, on a body L and
// g, and the first-derivative interpolation matrix at a few points.
void mesh_refs(const velm::MeshTable& table) {
  const velm::MeshLayout l = velm::mesh_layout(table);
  const bool body = table.geometry() != velm::Geometry::none;
  const std::size_t n = l.nodes;
  // The layout gives the exact sizes, so all storage exists before the mesh is computed. Each
  // compressed matrix has one row pointer more than it has rows.
  std::vector<double> x(n), W(n), g(n), v1(l.nonzeros), v2(l.nonzeros), vl(l.nonzeros),
      vj(l.continuity_nonzeros);
  std::vector<std::int64_t> el(n), p1(n + 1), c1(l.nonzeros), p2(n + 1), c2(l.nonzeros), pl(n + 1),
      cl(l.nonzeros), pj(l.continuity_rows + 1), cj(l.continuity_nonzeros);
  std::vector<double> scratch(velm::mesh_scratch(table));
  // These are views of the vectors above, which must not be resized from here on: the mesh call
  // fills them through the views, and dense reads them back the same way.
  const velm::CsrSpan D1{p1, c1, v1}, D2{p2, c2, v2}, J{pj, cj, vj}, Lb{pl, cl, vl};
  // Without a body geometry L and g are passed as empty spans and not written below, so such a
  // mesh has seven results and a body has nine.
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
  // Interpolation takes two steps: the layout call counts the entries for these points, and the
  // buffers are sized from that count before the second call fills them.
  std::size_t nonzeros = 0;
  s = velm::mesh_interp_layout(table, points, nonzeros);
  if (!s.ok()) refused(s);
  std::vector<double> vi(nonzeros), is(velm::mesh_interp_scratch(table, 1));
  std::vector<std::int64_t> pi(points.size() + 1), ci(nonzeros);
  const velm::CsrSpan L{pi, ci, vi};
  s = velm::mesh_interp(table, points, 1, L, is);
  if (!s.ok()) refused(s);
  put(dense(L, points.size(), n));
}

}  // namespace

int main(int argc, char** argv) {
  // The output is opened only once the argument count is right. Binary mode keeps the raw bytes of
  // the doubles from being translated as text on Windows.
  if (argc != 3 || (out = std::fopen(argv[1], "wb")) == nullptr) return 2;
  std::ifstream grid(argv[2]);
  if (!grid) return 2;
  std::string line;
  while (std::getline(grid, line)) {
    // Blank lines and lines starting with # produce no output, so they do not shift the results.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "set") {
      int n, wz, wo;
      double a, b;
      in >> n >> wz >> wo >> a >> b;
      set_refs(n, wz, wo, a, b);
    } else if (what == "rule") {
      std::string name;
      int n;
      double a, b, lo, hi;
      in >> name >> n >> a >> b >> lo >> hi;
      velm::RuleKind kind{};
      if (!velm::check::rule_kind("kind", name, kind).ok()) return 3;
      rule_refs(kind, n, a, b, {lo, hi});
    } else if (what == "symmetric") {
      int n;
      std::string name;
      double alpha;
      in >> n >> name >> alpha;
      velm::Geometry g{};
      if (!velm::check::geometry("geometry", name, g).ok()) return 3;
      symmetric_refs(n, g, alpha);
    } else if (what == "mesh") {
      // breaks and counts are each read as one word, so their commas must have no spaces around
      // them.
      std::string kind_name, geometry_name, breaks, counts;
      double a, b;
      in >> kind_name >> a >> b >> geometry_name >> breaks >> counts;
      velm::MeshKind kind{};
      velm::Geometry g{};
      if (!velm::check::mesh_kind("kind", kind_name, kind).ok() ||
          !velm::check::geometry("geometry", geometry_name, g, true).ok())
        return 3;
      velm::MeshTable table;
      const velm::Status s =
          velm::MeshTable::make(list_of(breaks), list_of(counts), kind, {a, b}, g, table);
      if (!s.ok()) refused(s);
      mesh_refs(table);
    } else {
      // An unknown first word stops the run with 3, as an unknown kind or geometry name does,
      // rather than leaving a gap in the results.
      return 3;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
