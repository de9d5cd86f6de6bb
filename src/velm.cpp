// The allocating C++ layer: storage sized for each entry of the core, and a
// refusal turned into an exception.
#include <string>
#include <velm/velm.hpp>

namespace velm {

namespace {

std::string text_of(const Status& s) {
  char buf[message_capacity];
  // The returned string holds its own text, since buf ends with this call.
  return message(s, 0, buf, sizeof buf);
}

// The node total, checked before anything is allocated for it.
std::size_t total_of(int n_interior, Ends ends) {
  int n_total = 0;
  raise_if_refused(check::node_total(n_interior, ends, n_total));
  return static_cast<std::size_t>(n_total);
}

}  // namespace

InvalidArgument::InvalidArgument(const Status& s)
    : std::invalid_argument(text_of(s)), code_(s.code) {}

// Keeps no code, unlike InvalidArgument: raise_if_refused throws this type for no_convergence
// alone, so the type already tells the reason.
NoConvergence::NoConvergence(const Status& s) : std::runtime_error(text_of(s)) {}

void raise_if_refused(const Status& s) {
  if (s.ok()) return;
  if (s.code == Errc::no_convergence) throw NoConvergence(s);
  throw InvalidArgument(s);
}

void Matrix::check(std::size_t i, std::size_t j) const {
  if (i >= rows_ || j >= cols_)
    throw std::out_of_range("velm::Matrix::at(" + std::to_string(i) + ", " + std::to_string(j) +
                            ") outside a " + std::to_string(rows_) + "x" + std::to_string(cols_) +
                            " matrix");
}

double Matrix::at(std::size_t i, std::size_t j) const {
  check(i, j);
  // Rows are stored one after another: in a 2x3 matrix (1, 2) is value 1 * 3 + 2 = 5, the last
  // one.
  return values_[i * cols_ + j];
}

double& Matrix::at(std::size_t i, std::size_t j) {
  check(i, j);
  return values_[i * cols_ + j];
}

NodeSet node_set(int n_interior, Ends ends, const Exponents& e) {
  const std::size_t n = total_of(n_interior, ends);
  NodeSet s{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
            std::vector<double>(n)};
  std::vector<double> scratch(node_set_scratch(n));
  raise_if_refused(
      velm::node_set(n_interior, ends, e, {s.nodes, s.deriv1, s.deriv2, s.deriv3}, scratch));
  return s;
}

Matrices matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv) {
  const std::size_t n = total_of(n_interior, ends);
  Matrices m{std::vector<double>(n), Matrix(n, n), Matrix(n, n), std::vector<double>(n)};
  std::vector<double> scratch(matrices_scratch(n));
  raise_if_refused(
      velm::matrices(n_interior, ends, e, iv, {m.nodes, m.A.view(), m.B.view(), m.w}, scratch));
  return m;
}

Rule rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv) {
  // The kind decides which ends are nodes, so it is turned into Ends before the total can size
  // anything.
  const std::size_t n = total_of(n_interior, ends_of(kind));
  Rule r{std::vector<double>(n), std::vector<double>(n), Matrix(n, n), Matrix(n, n)};
  std::vector<double> scratch(rule_scratch(n));
  raise_if_refused(
      velm::rule(kind, n_interior, e, iv, {r.nodes, r.weights, r.D1.view(), r.D2.view()}, scratch));
  return r;
}

Matrix interp(std::span<const double> nodes, std::span<const double> points) {
  return interp(nodes, points, 0);
}

Matrix interp(std::span<const double> nodes, std::span<const double> points, int order) {
  int checked = 0;
  // Refuses a bad order while it is still signed; the cast two lines down would turn a negative
  // one into a huge scratch size.
  raise_if_refused(check::order("order", order, checked));
  // One row per point and one column per node: 3 points on 5 nodes give a 3x5 matrix, to be
  // multiplied by the node values.
  Matrix L(points.size(), nodes.size());
  std::vector<double> scratch(interp_scratch(nodes.size(), static_cast<std::size_t>(order)));
  raise_if_refused(velm::interp(nodes, points, order, L.view(), scratch));
  return L;
}

std::vector<double> quadrature(std::span<const double> nodes, const Exponents& e,
                               const Interval& iv) {
  // The span gives the node count, so there is no total to check first; a refusal by the core
  // entry comes after both vectors are allocated.
  std::vector<double> W(nodes.size()), scratch(quadrature_scratch(nodes.size()));
  raise_if_refused(velm::quadrature(nodes, e, iv, W, scratch));
  return W;
}

Matrix integration(std::span<const double> nodes, const Interval& iv) {
  Matrix Q(nodes.size(), nodes.size());
  std::vector<double> scratch(integration_scratch(nodes.size()));
  raise_if_refused(velm::integration(nodes, iv, Q.view(), scratch));
  return Q;
}

std::vector<double> barycentric(std::span<const double> nodes) {
  std::vector<double> w(nodes.size()), scratch(barycentric_scratch(nodes.size()));
  raise_if_refused(velm::barycentric(nodes, w, scratch));
  return w;
}

double Csr::at(std::size_t i, std::size_t j) const {
  if (i >= rows || j >= cols)
    throw std::out_of_range("velm::Csr::at(" + std::to_string(i) + ", " + std::to_string(j) +
                            ") outside a " + std::to_string(rows) + "x" + std::to_string(cols) +
                            " matrix");
  for (std::int64_t k = row_ptr[i]; k < row_ptr[i + 1]; ++k)
    if (col[static_cast<std::size_t>(k)] == static_cast<std::int64_t>(j))
      return values[static_cast<std::size_t>(k)];
  // A position inside the shape with no stored entry reads as zero; only indices outside the shape
  // throw.
  return 0.0;
}

namespace {

Csr csr(std::size_t rows, std::size_t cols, std::size_t nonzeros) {
  Csr m;
  m.rows = rows;
  m.cols = cols;
  // With all rows + 1 pointers at zero, each row starts out empty, so at would return 0.0
  // everywhere until the core entry fills the structure.
  m.row_ptr.assign(rows + 1, 0);
  m.col.resize(nonzeros);
  m.values.resize(nonzeros);
  return m;
}

// The spans point into m's own arrays, so m has to outlive them and must not be resized while they
// are in use.
CsrSpan span_of(Csr& m) { return {m.row_ptr, m.col, m.values}; }

Mesh build_mesh(std::span<const double> breaks, std::span<const double> counts, MeshKind kind,
                const Exponents& e) {
  MeshLayout l;
  // The layout comes first because the arrays below are sized from it; a refusal throws before any
  // of them is allocated.
  raise_if_refused(mesh_layout(breaks, counts, kind, no_limit, l));
  Mesh m;
  m.kind = kind;
  // The mesh keeps its own copy, as the span refers to storage that belongs to the caller.
  m.breaks.assign(breaks.begin(), breaks.end());
  m.x.resize(l.nodes);
  m.element.resize(l.nodes);
  m.W.resize(l.nodes);
  m.D1 = csr(l.nodes, l.nodes, l.nonzeros);
  m.D2 = csr(l.nodes, l.nodes, l.nonzeros);
  m.J = csr(l.continuity_rows, l.nodes, l.continuity_nonzeros);
  // Scratch is sized by the largest element, not by the node total, so adding elements of the same
  // size does not enlarge the request.
  std::vector<double> scratch(mesh_scratch(l.largest_element));
  raise_if_refused(velm::mesh(breaks, counts, kind, e,
                              {m.x, m.element, span_of(m.D1), span_of(m.D2), span_of(m.J), m.W},
                              scratch));
  return m;
}

}  // namespace

Mesh mesh(std::span<const double> breaks, int n_interior, MeshKind kind, const Exponents& e) {
  const double count = n_interior;
  // The single count is passed as a span of length one over a local, which stays alive until
  // build_mesh has returned its mesh by value.
  return build_mesh(breaks, {&count, 1}, kind, e);
}

Mesh mesh(std::span<const double> breaks, std::span<const int> n_interior, MeshKind kind,
          const Exponents& e) {
  const std::vector<double> counts(n_interior.begin(), n_interior.end());
  return build_mesh(breaks, counts, kind, e);
}

Csr mesh_interp(const Mesh& m, std::span<const double> points, int order) {
  int checked = 0;
  raise_if_refused(check::order("order", order, checked));
  MeshInterpLayout l;
  // Gives both sizes needed below: the stored entries of L for these points, and the largest
  // element, which sets the scratch. It reads the nodes and their element numbers, so both must
  // still be as build_mesh left them.
  raise_if_refused(mesh_interp_layout(m.x, m.element, points, l));
  Csr L = csr(points.size(), m.x.size(), l.nonzeros);
  std::vector<double> scratch(mesh_interp_scratch(l.largest_element));
  raise_if_refused(velm::mesh_interp(m.x, m.element, points, order, span_of(L), scratch));
  return L;
}

Symmetric symmetric(int n_interior, Geometry geometry, double alpha) {
  // Only the right end joins the interior nodes; the centre of the body is not a node.
  const std::size_t n = total_of(n_interior, Ends::right);
  Symmetric r{std::vector<double>(n), Matrix(n, n), std::vector<double>(n), std::vector<double>(n)};
  std::vector<double> scratch(symmetric_scratch(n));
  raise_if_refused(velm::symmetric(n_interior, geometry, alpha, {r.nodes, r.L.view(), r.g, r.W}, scratch));
  return r;
}

}  // namespace velm
