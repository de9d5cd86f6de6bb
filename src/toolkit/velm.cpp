// The allocating C++ layer: storage sized for each entry of the core, and a
// refusal turned into an exception.
#include <cstdlib>
#include <new>
#include <string>
#include <velm/check.hpp>
#include <velm/velm.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velm {

namespace detail {

namespace {

// Blocks from 4 MiB up go to huge pages, in whole 2 MiB pages.
constexpr std::size_t huge_page = std::size_t{1} << 21;
constexpr std::size_t huge_from = 2 * huge_page;

}  // namespace

// The size alone decides which allocator serves a block, and nothing is stored with it, so the
// caller has to keep the byte count and give the same one to buffer_deallocate.
void* buffer_allocate(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= huge_from) {
    // Rounds up to whole huge pages, so the size is a multiple of the alignment passed to
    // aligned_alloc. For 5 MiB the division gives 3 pages, and 6 MiB are taken; an exact multiple
    // stays as it is.
    const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
    void* p = std::aligned_alloc(huge_page, rounded);
    // aligned_alloc reports failure with null where operator new throws; throwing here makes both
    // paths fail alike.
    if (p == nullptr) throw std::bad_alloc();
    (void)madvise(p, rounded, MADV_HUGEPAGE);  // only advice: refused, the block still serves
    return p;
  }
#endif
  return ::operator new(bytes);
}

void buffer_deallocate(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
  // Tests the size as requested, not as rounded. A block just under 4 MiB came from operator new,
  // and passing 4 MiB for it here would hand it to free instead.
  if (bytes >= huge_from) {
    std::free(p);
    return;
  }
#endif
  ::operator delete(p);
}

// Matrices for entries that write every value: not zeroed first.
struct MatrixMaker {
  // The values mean nothing until a core entry has written them, so the matrix may be handed out
  // only after that entry has succeeded. In the functions below a refusal throws first, and the
  // matrix is dropped with it.
  static Matrix unset(std::size_t rows, std::size_t cols) {
    return Matrix(rows, cols, Matrix::Unset{});
  }
};

}  // namespace detail

namespace {

using detail::filled;
using detail::MatrixMaker;

std::string text_of(const Status& s) {
  char buf[message_capacity];
  return message(s, 0, buf, sizeof buf);
}

// The node total, checked before anything is allocated for it.
std::size_t total_of(int n_interior, Ends ends) {
  int n_total = 0;
  raise_if_refused(check::node_total(n_interior, ends, n_total));
  return static_cast<std::size_t>(n_total);
}

// Runs an entry over scratch of the size it asks for, and raises its refusal.
template <class Entry>
void run(std::size_t scratch_size, Entry entry) {
  // The scratch lives for this one call and is released on a throw as well. The entries capture
  // their results by reference, so those are filled once run returns.
  std::vector<double> scratch(scratch_size);
  raise_if_refused(entry(std::span<double>(scratch)));
}

}  // namespace

InvalidArgument::InvalidArgument(const Status& s)
    : std::invalid_argument(text_of(s)), Error(s.code) {}

NoConvergence::NoConvergence(const Status& s) : std::runtime_error(text_of(s)), Error(s.code) {}

void raise_if_refused(const Status& s) {
  if (s.ok()) return;
  // Failed convergence is the one code raised as a runtime error; any other refusal, a newly added
  // code included, falls through to InvalidArgument.
  if (s.code == Errc::no_convergence) throw NoConvergence(s);
  throw InvalidArgument(s);
}

void Matrix::check(std::size_t i, std::size_t j) const {
  // Row and column are tested apart because the flat index cannot tell them apart: in a 2x3 matrix
  // (0, 3) would land on the value of (1, 0). A negative index converts to a huge unsigned one and
  // is refused too.
  if (i >= rows_ || j >= cols_)
    throw std::out_of_range("velm::Matrix::at(" + std::to_string(i) + ", " + std::to_string(j) +
                            ") outside a " + std::to_string(rows_) + "x" + std::to_string(cols_) +
                            " matrix");
}

double Matrix::at(std::size_t i, std::size_t j) const {
  check(i, j);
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
  run(node_set_scratch(n), [&](std::span<double> w) {
    return velm::node_set(n_interior, ends, e, {s.nodes, s.deriv1, s.deriv2, s.deriv3}, w);
  });
  return s;
}

Matrices matrices(int n_interior, Ends ends, const Exponents& e, const Interval& iv) {
  const std::size_t n = total_of(n_interior, ends);
  Matrices m{std::vector<double>(n), MatrixMaker::unset(n, n), MatrixMaker::unset(n, n),
             std::vector<double>(n)};
  run(matrices_scratch(n), [&](std::span<double> w) {
    return velm::matrices(n_interior, ends, e, iv, {m.nodes, m.A.view(), m.B.view(), m.w}, w);
  });
  return m;
}

Rule rule(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv) {
  const std::size_t n = total_of(n_interior, ends_of(kind));
  Rule r{std::vector<double>(n), std::vector<double>(n), MatrixMaker::unset(n, n),
         MatrixMaker::unset(n, n)};
  run(rule_scratch(n), [&](std::span<double> w) {
    return velm::rule(kind, n_interior, e, iv, {r.nodes, r.weights, r.D1.view(), r.D2.view()}, w);
  });
  return r;
}

RulePoints rule_points(RuleKind kind, int n_interior, const Exponents& e, const Interval& iv) {
  const std::size_t n = total_of(n_interior, ends_of(kind));
  RulePoints r{std::vector<double>(n), std::vector<double>(n)};
  run(rule_scratch(n), [&](std::span<double> w) {
    // Uses the same core entry as rule, with empty views in place of the two derivative matrices,
    // so no n by n storage is allocated for them.
    return velm::rule(kind, n_interior, e, iv, {r.x, r.W, {}, {}}, w);
  });
  return r;
}

Matrix interp(std::span<const double> nodes, std::span<const double> points) {
  return interp(nodes, points, 0);
}

Matrix interp(std::span<const double> nodes, std::span<const double> points, int order) {
  int checked = 0;
  // This has to come before the cast below: an order of -1 would become a huge size_t and be used
  // to size the scratch. Only the status matters; the value in checked is not read.
  raise_if_refused(check::order("order", order, checked));
  Matrix L = MatrixMaker::unset(points.size(), nodes.size());
  run(interp_scratch(nodes.size(), static_cast<std::size_t>(order)),
      [&](std::span<double> w) { return velm::interp(nodes, points, order, L.view(), w); });
  return L;
}

std::vector<double> quadrature(std::span<const double> nodes, const Exponents& e,
                               const Interval& iv) {
  std::vector<double> W(nodes.size());
  run(quadrature_scratch(nodes.size()),
      [&](std::span<double> w) { return velm::quadrature(nodes, e, iv, W, w); });
  return W;
}

Matrix integration(std::span<const double> nodes, const Interval& iv) {
  Matrix Q = MatrixMaker::unset(nodes.size(), nodes.size());
  run(integration_scratch(nodes.size()),
      [&](std::span<double> w) { return velm::integration(nodes, iv, Q.view(), w); });
  return Q;
}

std::vector<double> barycentric(std::span<const double> nodes) {
  std::vector<double> v(nodes.size());
  run(barycentric_scratch(nodes.size()),
      [&](std::span<double> w) { return velm::barycentric(nodes, v, w); });
  return v;
}

Symmetric symmetric(int n_interior, Geometry geometry, double alpha) {
  const std::size_t n = total_of(n_interior, Ends::right);
  Symmetric r{std::vector<double>(n), MatrixMaker::unset(n, n), std::vector<double>(n),
              std::vector<double>(n)};
  run(symmetric_scratch(n), [&](std::span<double> w) {
    return velm::symmetric(n_interior, geometry, alpha, {r.nodes, r.L.view(), r.g, r.W}, w);
  });
  return r;
}

double Csr::at(std::size_t i, std::size_t j) const {
  if (i >= rows || j >= cols)
    throw std::out_of_range("velm::Csr::at(" + std::to_string(i) + ", " + std::to_string(j) +
                            ") outside a " + std::to_string(rows) + "x" + std::to_string(cols) +
                            " matrix");
  // Row i owns the entries from row_ptr[i] up to, but not including, row_ptr[i + 1]: with row_ptr
  // {0, 2, 5}, row 1 reads entries 2, 3 and 4. Equal pointers mean an empty row. The scan does not
  // need sorted columns.
  for (std::int64_t k = row_ptr[i]; k < row_ptr[i + 1]; ++k)
    if (col[static_cast<std::size_t>(k)] == static_cast<std::int64_t>(j))
      return values[static_cast<std::size_t>(k)];
  return 0.0;
}

namespace {

// Only sizes the arrays; the row pointers, columns and values come from the core entry that is
// given span_of the result. There is one more row pointer than rows, to mark where the last row
// ends.
Csr csr(std::size_t rows, std::size_t cols, std::size_t nonzeros) {
  Csr m;
  m.rows = rows;
  m.cols = cols;
  m.row_ptr.resize(rows + 1);
  m.col.resize(nonzeros);
  m.values.resize(nonzeros);
  return m;
}

CsrSpan span_of(Csr& m) { return {m.row_ptr, m.col, m.values}; }

Mesh build_mesh(std::span<const double> breaks, std::span<const double> counts, MeshKind kind,
                const Exponents& e, Geometry geometry) {
  Mesh m;
  // The table is built inside the mesh and returned with it: the layout and the scratch size are
  // read from it here, and mesh_interp and transfer work from it later.
  raise_if_refused(MeshTable::make(breaks, counts, kind, e, geometry, m.table));
  const MeshLayout l = mesh_layout(m.table);
  const bool body = geometry != Geometry::none;
  m.x.resize(l.nodes);
  m.element.resize(l.nodes);
  m.W.resize(l.nodes);
  m.D1 = csr(l.nodes, l.nodes, l.nonzeros);
  m.D2 = csr(l.nodes, l.nodes, l.nonzeros);
  m.J = csr(l.continuity_rows, l.nodes, l.continuity_nonzeros);
  if (body) {
    m.L = csr(l.nodes, l.nodes, l.nonzeros);
    m.g.resize(l.nodes);
  }
  run(mesh_scratch(m.table), [&](std::span<double> w) {
    // Without a body, L and g were left unsized above, so the core entry gets an empty CsrSpan and
    // an empty g.
    return velm::mesh(m.table,
                      {m.x, m.element, span_of(m.D1), span_of(m.D2), span_of(m.J), m.W,
                       body ? span_of(m.L) : CsrSpan{}, m.g},
                      w);
  });
  return m;
}

}  // namespace

Mesh mesh(std::span<const double> breaks, int n_interior, MeshKind kind, const Exponents& e,
          Geometry geometry) {
  const double count = n_interior;
  return build_mesh(breaks, {&count, 1}, kind, e, geometry);
}

Mesh mesh(std::span<const double> breaks, std::span<const int> n_interior, MeshKind kind,
          const Exponents& e, Geometry geometry) {
  const std::vector<double> counts(n_interior.begin(), n_interior.end());
  return build_mesh(breaks, counts, kind, e, geometry);
}

Csr mesh_interp(const Mesh& m, std::span<const double> points, int order) {
  int checked = 0;
  raise_if_refused(check::order("order", order, checked));
  std::size_t nonzeros = 0;
  // The number of stored entries depends on the points, so it is found in a first pass, before L
  // can be sized.
  raise_if_refused(mesh_interp_layout(m.table, points, nonzeros));
  Csr L = csr(points.size(), m.table.nodes(), nonzeros);
  run(mesh_interp_scratch(m.table, order), [&](std::span<double> w) {
    return velm::mesh_interp(m.table, points, order, span_of(L), w);
  });
  return L;
}

std::vector<double> transfer(const Mesh& from, std::span<const double> y, const Mesh& to) {
  std::vector<double> out(to.table.nodes());
  run(transfer_scratch(from.table),
      [&](std::span<double> w) { return velm::transfer(from.table, y, to.table, out, w); });
  return out;
}

}  // namespace velm
