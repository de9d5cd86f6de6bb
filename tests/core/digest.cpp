// Prints the bits of every routine's results over a fixed grid of inputs,
// one hash per case and one for all, so that builds made with different
// compilers and flags can be compared for bit-for-bit agreement. Each case
// line holds two hashes: the row routines (node set, derivative rows,
// quadrature weights, Lagrange weights) and the whole-set pipelines
// (matrices, interpolation matrix, Gauss rule, quadrature on the set).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/continuation.hpp>
#include <velm/core.hpp>
#include <velm/pdepe.hpp>

#include "engine/engine.hpp"

namespace {

// Running hash of 64 bits that starts from a fixed value; each byte is xored in and the product
// then wraps modulo 2^64. The result depends on the order of the values as well as on their bits,
// so the calls to add must keep their sequence for two digests to be comparable. Nothing is
// rounded or compared by value: 0.0 and -0.0 hash differently, and so do two NaNs with different
// bits.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void add(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Bytes are taken by shifting, lowest first, so the hash does not depend on the byte order of
    // the host.
    for (int b = 0; b < 8; ++b) {
      h ^= (bits >> (8 * b)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  // With n = 0 nothing is read and the hash stays as it was; an empty node set relies on this.
  void add(const double* v, int n) {
    for (int j = 0; j < n; ++j) add(v[j]);
  }
};

using Area = std::array<double, 100>;

// The Gauss rule that quadrature on n nodes uses, and the weights of the
// entry; a refusal is hashed as its code.
void quadrature(int n, const double* x, double alpha, double beta, Hash& h) {
  // Zeroed on each call, so entries a routine leaves unwritten hash as zeros and not as leftovers.
  // Each holds 100 values, which bounds both n and m.
  Area t{}, g{}, W{};
  // Static, sized once for 100 points and reused by each call, so this function must not run on
  // two threads at once.
  static double work[velm::detail::gauss_jacobi_scratch(100)];
  const int m = static_cast<int>(velm::quadrature_points(n));
  // The nodes and weights are hashed whether or not the rule was found; the 1 or 0 added first
  // tells the two cases apart.
  const bool found = velm::detail::gauss_jacobi(m, alpha, beta, t.data(), g.data(), nullptr, work);
  h.add(found ? 1.0 : 0.0);
  h.add(t.data(), m);
  h.add(g.data(), m);
  static std::vector<double> scratch(velm::quadrature_scratch(100));
  const velm::Status s = velm::quadrature({x, static_cast<std::size_t>(n)}, {alpha, beta},
                                          {W.data(), static_cast<std::size_t>(n)}, scratch);
  // Overwrites whatever a refused call may have left in W, so the hash then rests on the code
  // alone.
  if (!s.ok()) W.fill(-static_cast<double>(s.code));
  h.add(W.data(), n);
}

}  // namespace

int main() {
  // The largest size is 98 because both end nodes may be added to it, and 98 + 2 = 100 fills an
  // Area exactly. Size 0 without ends gives an empty set, whose arrays add nothing to the hashes.
  const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 10, 16, 25, 40, 64, 98};
  // Taken as both alpha and beta, these give 81 pairs; with 13 sizes and 4 choices of ends the
  // grid has 4212 cases.
  const double params[] = {-0.99, -0.5, 0.0, 0.25, 1.0, 1.5, 3.0, 7.5, 10.0};
  // 0 and 1 are the ends of the interval, and -0.2 and 1.7 lie outside it, so extrapolation is
  // hashed as well.
  const double points[] = {0.0, 0.3, 0.5, 0.987654321, 1.0, -0.2, 1.7};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The same points with NaN in place of 0.5, so that the answer to a NaN point is hashed too.
  // There are 7, which is the number of rows that L is given below; a change here must be made
  // there too.
  const double matrix_points[] = {0.0, 0.3, nan, 0.987654321, 1.0, -0.2, 1.7};
  // Takes the case hashes in the order they are run, so adding, dropping or reordering cases
  // changes the last line of output even when the routines give the same bits.
  Hash all;
  long cases = 0;
  for (const int n : sizes)
    for (const int wz : {0, 1})
      for (const int wo : {0, 1})
        for (const double alpha : params)
          for (const double beta : params) {
            const int n_total = n + wz + wo;
            // Declared inside the loop and zeroed for each case, so no value carries over from the
            // case before.
            Area d1{}, d2{}, d3{}, x{}, w{};
            const velm::NewtonReport r = velm::jacobi_nodes(n, wz, wo, alpha, beta, d1.data(),
                                                            d2.data(), d3.data(), x.data());
            // First hash of the line, for the row routines. The report's counts go in as well, so
            // a different path of Newton's method shows even if it ends on the same nodes.
            Hash c;
            c.add(static_cast<double>(r.unsettled));
            c.add(static_cast<double>(r.most_steps));
            c.add(d1.data(), n_total);
            c.add(d2.data(), n_total);
            c.add(d3.data(), n_total);
            c.add(x.data(), n_total);
            // Rows are numbered from 1. Kinds 1 and 2 are asked for at every node, while kind 3 is
            // one set of weights for the whole node set and is asked for once, with i = 1.
            for (int kind = 1; kind <= 3; ++kind)
              for (int i = 1; i <= (kind == 3 ? 1 : n_total); ++i) {
                velm::collocation_weights(n, wz, wo, i, kind, d1.data(), d2.data(), d3.data(),
                                          x.data(), w.data());
                c.add(w.data(), n_total);
              }
            // The weights at each point are built from the x and d1 that jacobi_nodes left, so
            // this must follow that call.
            for (const double t : points) {
              velm::lagrange_weights(n_total, t, x.data(), d1.data(), w.data());
              c.add(w.data(), n_total);
            }

            Hash p;
            // Static because A and B take 80,000 bytes each. They keep the previous case's values,
            // which is why a refusal has to overwrite them before they are hashed.
            static double A[100 * 100], B[100 * 100], L[7 * 100];
            // Allocated once at the size for 100 nodes. The larger of the two needs is enough,
            // since matrices and interp run one after the other.
            static std::vector<double> scratch(
                std::max(velm::matrices_scratch(100), velm::interp_scratch(100)));
            const std::size_t nt = static_cast<std::size_t>(n_total);
            Area y{};
            // The array y handed over here is not hashed; interp and quadrature below work on the
            // x from jacobi_nodes.
            const velm::Status s = velm::matrices(n, velm::ends(wz != 0, wo != 0), {alpha, beta},
                                                  {{y.data(), nt},
                                                   velm::MatrixView::column_major(A, nt, nt),
                                                   velm::MatrixView::column_major(B, nt, nt),
                                                   {w.data(), nt}},
                                                  scratch);
            // Without these fills a refused case would hash the matrices of the case before it,
            // and its hash would change with the order of the grid.
            if (!s.ok()) {
              std::fill_n(A, nt * nt, -static_cast<double>(s.code));
              std::fill_n(B, nt * nt, -static_cast<double>(s.code));
              w.fill(-static_cast<double>(s.code));
            }
            p.add(A, n_total * n_total);
            p.add(B, n_total * n_total);
            p.add(w.data(), n_total);
            const velm::Status si = velm::interp({x.data(), nt}, matrix_points,
                                                 velm::MatrixView::column_major(L, 7, nt), scratch);
            if (!si.ok()) std::fill_n(L, 7 * nt, -static_cast<double>(si.code));
            p.add(L, 7 * n_total);
            // Runs only for 1 to 64 nodes in total, ends included: size 64 without ends is taken,
            // while 64 with one end makes 65 and is passed over.
            if (n_total > 0 && n_total <= 64) quadrature(n_total, x.data(), alpha, beta, p);

            // Seventeen significant digits identify a double exactly, so lines from two builds can
            // be matched by their inputs.
            std::printf("%d %d %d %.17g %.17g %016llx %016llx\n", n, wz, wo, alpha, beta,
                        static_cast<unsigned long long>(c.h), static_cast<unsigned long long>(p.h));
            all.add(static_cast<double>(c.h));
            all.add(static_cast<double>(p.h));
            ++cases;
          }

  // Quadrature on sets that are no Jacobi set, and for exponents whose Beta
  // function takes the logarithmic branch.
  const double exponents[][2] = {{0, 0},         {-0.9, 0.5}, {2.5, 7.25},      {100, 60},
                                 {150.5, 30.25}, {300, 2},    {168.9, -0.9999}, {84, 84}};
  for (const auto& ab : exponents)
    for (const int n : {1, 2, 5, 12, 33, 100}) {
      Area x{};
      // Uneven nodes from 0 to 1 that crowd towards 0: n = 5 gives 0, 0.1, 0.3, 0.6, 1. For n = 1
      // the formula would be 0/0, so a single node at 0.25 stands in.
      for (int j = 0; j < n; ++j) x[j] = n == 1 ? 0.25 : j * (j + 1.0) / (n * (n - 1.0));
      Hash q;
      quadrature(n, x.data(), ab[0], ab[1], q);
      std::printf("quadrature %d %.17g %.17g %016llx\n", n, ab[0], ab[1],
                  static_cast<unsigned long long>(q.h));
      all.add(static_cast<double>(q.h));
      ++cases;
    }
  // The toolkit: named rules on three intervals with their derivative
  // matrices, derivatives of several orders at points, integration
  // matrices and barycentric weights; and the symmetric bodies.
  const velm::RuleKind kinds[] = {velm::RuleKind::gauss, velm::RuleKind::radau_left,
                                  velm::RuleKind::radau_right, velm::RuleKind::lobatto};
  // Besides the unit interval, one that starts away from 0 and a very short one with 0 inside it,
  // so the scaling by length and the shift both enter the bits.
  const velm::Interval intervals[] = {{0, 1}, {1, 3}, {-2e-3, 5e-3}};
  const double rule_exponents[][2] = {{0, 0}, {-0.9, 0.5}, {2.5, 7.25}, {100, 60}};
  for (const velm::RuleKind kind : kinds)
    for (const int n : {1, 4, 12, 40, 98})
      for (const auto& ab : rule_exponents)
        for (const velm::Interval& iv : intervals) {
          // Nodes in all: n, plus one for each end the rule includes. A Gauss rule keeps n, a
          // Radau rule has n + 1 and a Lobatto rule n + 2, so 98 gives at most 100.
          const std::size_t nt = static_cast<std::size_t>(
              n + velm::left_nodes(velm::ends_of(kind)) + velm::right_nodes(velm::ends_of(kind)));
          std::vector<double> x(nt), W(nt), D1(nt * nt), D2(nt * nt), Q(nt * nt), bw(nt);
          // One buffer serves the calls below in turn.
          std::vector<double> scratch(velm::rule_scratch(nt) + velm::interp_scratch(nt, nt) +
                                      velm::integration_scratch(nt));
          Hash t;
          velm::Status s = velm::rule(kind, n, {ab[0], ab[1]}, iv,
                                      {x, W, velm::MatrixView::row_major(D1.data(), nt, nt),
                                       velm::MatrixView::row_major(D2.data(), nt, nt)},
                                      scratch);
          // The code goes in ahead of the arrays, which start at zero, so a refused rule still
          // gives a hash that can be repeated.
          t.add(-static_cast<double>(s.code));
          for (const auto* v : {&x, &W, &D1, &D2}) t.add(v->data(), static_cast<int>(v->size()));
          // The points and matrices below are built from the rule's nodes, so they are left out
          // when there is no rule.
          if (s.ok()) {
            const double h = iv.b - iv.a;
            // A point inside, one beyond each end, one exactly on a node and one almost on the
            // first node. On {1, 3}, h = 2 gives 1.6, 0.8, x[1], x[0] + 2e-12 and 3.5. The
            // remainder 1 % nt picks x[0] when there is only one node, where x[1] would be out of
            // range.
            const std::vector<double> points = {iv.a + 0.3 * h, iv.a - 0.1 * h, x[1 % nt],
                                                x[0] + 1e-12 * h, iv.b + 0.25 * h};
            std::vector<double> L(points.size() * nt);
            // The last order follows the size: n = 98 asks for the 97th derivative, n = 4 repeats
            // order 3, and n = 1 asks for order 0, the values themselves. L is not cleared between
            // orders.
            for (const int order : {1, 2, 3, n - 1}) {
              s = velm::interp(x, points, order,
                               velm::MatrixView::row_major(L.data(), points.size(), nt), scratch);
              t.add(-static_cast<double>(s.code));
              t.add(L.data(), static_cast<int>(L.size()));
            }
            s = velm::integration(x, iv, velm::MatrixView::row_major(Q.data(), nt, nt), scratch);
            t.add(-static_cast<double>(s.code));
            t.add(Q.data(), static_cast<int>(Q.size()));
            s = velm::barycentric(x, bw, scratch);
            t.add(bw.data(), static_cast<int>(bw.size()));
          }
          std::printf("rule %d %d %.17g %.17g %.17g %.17g %016llx\n", static_cast<int>(kind), n,
                      ab[0], ab[1], iv.a, iv.b, static_cast<unsigned long long>(t.h));
          all.add(static_cast<double>(t.h));
          ++cases;
        }
  for (const int n : {1, 5, 20, 60})
    for (const velm::Geometry g :
         {velm::Geometry::slab, velm::Geometry::cylinder, velm::Geometry::sphere})
      for (const double alpha : {0.0, 1.0, 0.5}) {
        // One node more than n, which sets the size of each array here.
        const std::size_t nt = static_cast<std::size_t>(n + 1);
        std::vector<double> x(nt), L(nt * nt), gr(nt), W(nt), scratch(velm::symmetric_scratch(nt));
        const velm::Status s = velm::symmetric(
            n, g, alpha, {x, velm::MatrixView::row_major(L.data(), nt, nt), gr, W}, scratch);
        Hash t;
        t.add(-static_cast<double>(s.code));
        for (const auto* v : {&x, &L, &gr, &W}) t.add(v->data(), static_cast<int>(v->size()));
        std::printf("symmetric %d %d %.17g %016llx\n", n, static_cast<int>(g), alpha,
                    static_cast<unsigned long long>(t.h));
        all.add(static_cast<double>(t.h));
        ++cases;
      }
  // Meshes: Lobatto and Radau elements with and without exponents, the
  // bodies on meshes, and the interpolation matrices of points on them.
  struct MeshCase {
    // A mesh of k elements has k + 1 breaks. The counts are either a single number, as {3} for the
    // two elements of {0, 0.5, 1}, or one per element, as {2, 5, 0} for three; 0 is among them.
    std::vector<double> breaks, counts;
    velm::MeshKind kind;
    velm::Exponents e;
    velm::Geometry g;
  };
  const MeshCase meshes[] = {
      {{0, 0.5, 1}, {3}, velm::MeshKind::lobatto, {}, velm::Geometry::none},
      {{-1, 0.1, 0.7, 2.9}, {2, 5, 0}, velm::MeshKind::lobatto, {0.5, 1.5}, velm::Geometry::none},
      {{0, 0.5, 1}, {3}, velm::MeshKind::radau, {0, 1}, velm::Geometry::none},
      {{1e-3, 0.25, 4}, {1, 7}, velm::MeshKind::radau, {}, velm::Geometry::none},
      {{0, 1}, {5}, velm::MeshKind::lobatto, {}, velm::Geometry::sphere},
      {{0, 0.9, 0.99, 1}, {6, 4, 8}, velm::MeshKind::lobatto, {}, velm::Geometry::sphere},
      {{0, 0.3, 2}, {3}, velm::MeshKind::lobatto, {1, 0}, velm::Geometry::cylinder},
      {{0, 0.5, 0.8, 1}, {2, 3, 4}, velm::MeshKind::lobatto, {}, velm::Geometry::slab},
  };
  for (const MeshCase& c : meshes) {
    velm::MeshTable table;
    Hash t;
    // The table has to be made successfully before its layout is asked for, as the layout gives
    // the size of each array below.
    velm::Status s = velm::MeshTable::make(c.breaks, c.counts, c.kind, c.e, c.g, table);
    t.add(-static_cast<double>(s.code));
    if (s.ok()) {
      const velm::MeshLayout l = velm::mesh_layout(table);
      const std::size_t n = l.nodes;
      std::vector<double> x(n), W(n), g(n), d1(l.nonzeros), d2(l.nonzeros), lv(l.nonzeros),
          j(l.continuity_nonzeros), scratch(velm::mesh_scratch(table));
      // Compressed sparse rows: a matrix with r rows needs r + 1 row pointers, hence the + 1 on
      // each pointer array. These integer arrays are not hashed; only the floating-point values
      // are.
      std::vector<std::int64_t> element(n), p1(n + 1), c1(l.nonzeros), p2(n + 1), c2(l.nonzeros),
          pl(n + 1), cl(l.nonzeros), pj(l.continuity_rows + 1), cj(l.continuity_nonzeros);
      // The lv matrix and g are requested only on a slab, cylinder or sphere. Elsewhere empty
      // spans are passed, and the two vectors hash as the zeros they were made with.
      const bool body = c.g != velm::Geometry::none;
      s = velm::mesh(table,
                     {x,
                      element,
                      {p1, c1, d1},
                      {p2, c2, d2},
                      {pj, cj, j},
                      W,
                      body ? velm::CsrSpan{pl, cl, lv} : velm::CsrSpan{},
                      body ? std::span<double>(g) : std::span<double>{}},
                     scratch);
      t.add(-static_cast<double>(s.code));
      for (const auto* v : {&x, &W, &g, &d1, &d2, &lv, &j})
        t.add(v->data(), static_cast<int>(v->size()));
      const double lo = c.breaks.front(), hi = c.breaks.back();
      // Both ends, a node, a point 0.3 of the way along and the second break. That break is where
      // two elements meet, except on the one-element mesh {0, 1}, where it is the right end again.
      std::vector<double> points = {lo, hi, x[1], lo + 0.3 * (hi - lo), c.breaks[1]};
      for (const int order : {0, 1, 2, 5}) {
        // Two steps: the layout call sets nz, the number of entries, and only then can v and col
        // be sized and filled. If the layout is refused, mesh_interp is skipped and the layout's
        // code is the one hashed.
        std::size_t nz = 0;
        s = velm::mesh_interp_layout(table, points, nz);
        std::vector<double> v(nz), work(velm::mesh_interp_scratch(table, order));
        std::vector<std::int64_t> rp(points.size() + 1), col(nz);
        if (s.ok()) s = velm::mesh_interp(table, points, order, {rp, col, v}, work);
        t.add(-static_cast<double>(s.code));
        t.add(v.data(), static_cast<int>(v.size()));
      }
    }
    std::printf("mesh %zu %d %d %.17g %.17g %016llx\n", c.breaks.size(), static_cast<int>(c.kind),
                static_cast<int>(c.g), c.e.alpha, c.e.beta, static_cast<unsigned long long>(t.h));
    all.add(static_cast<double>(t.h));
    ++cases;
  }
  // Boundary-value solves: the whole adaptive solve, on problems whose
  // functions are plain arithmetic.
  struct Solve {
    const char* name;
    double eps;  // the layer problem's width, or 0 for the quadratic one
    double tol;
  };
  for (const Solve& c :
       {Solve{"quadratic", 0, 1e-10}, Solve{"layer", 1e-3, 1e-8}, Solve{"layer", 1e-5, 1e-8}}) {
    velm::BvpProblem pb;
    pb.n = 2;
    const double eps = c.eps;
    // Both are first-order systems, with y in the first N entries and y' in the next N. For eps =
    // 0 it is y'' = 1.5 y^2 with y(0) = 4 and y(1) = 1, solved by 4 / (1 + x)^2; otherwise it is
    // eps y'' = -y' with y(0) = 0 and y(1) = 1, which climbs within a width of about eps at x = 0.
    pb.fun = [eps](auto x, auto y, auto, auto f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = eps == 0 ? 1.5 * y[j] * y[j] : -y[N + j] / eps;
      }
      return velm::Callback::ok;
    };
    pb.bc = [eps](auto ya, auto yb, auto, auto r) {
      r[0] = ya[0] - (eps == 0 ? 4 : 0);
      r[1] = yb[0] - 1;
      return velm::Callback::ok;
    };
    // The guess follows 4 / (1 + x)^2 and its slope, from 4 and -8 at x = 0 to 1 and -1 at x = 1.
    // The layer solves start from it too, far from their own solution.
    const std::vector<double> x{0, 0.25, 0.5, 0.75, 1},
        y{4, 2.5, 1.8, 1.3, 1, -8, -4, -2, -1.5, -1};
    pb.x = x;
    pb.y = y;
    velm::BvpOptions o;
    o.rtol = c.tol;
    o.max_nodes = 100000;
    velm::BvpSolution sol;
    Hash t;
    // A refused solve adds nothing, so t keeps its starting value; the line is still printed and
    // counted.
    if (velm::solve_bvp(pb, o, sol).ok()) {
      for (const std::vector<double>* v : {&sol.x, &sol.y, &sol.yp, &sol.error})
        t.add(v->data(), static_cast<int>(v->size()));
      // Included so that a different path of the iteration shows even when the final values agree.
      t.add(static_cast<double>(sol.report.iterations));
    }
    std::printf("bvp %s %.17g %.17g %zu %016llx\n", c.name, c.eps, c.tol, sol.x.size(),
                static_cast<unsigned long long>(t.h));
    all.add(static_cast<double>(t.h));
    ++cases;
  }
  // Bratu's problem with e^y to second order: Newton's method damped (from
  // a guess far above the branch at lam = 3), and a solve that fails (past
  // the fold, where no solution is): the iterate each returns, with its
  // iterations and outcome.
  struct Damped {
    const char* name;
    double lam;
    // Ten numbers for five mesh points: the five values of y first, then the five slopes.
    std::vector<double> y;
  };
  for (const Damped& c : {Damped{"damped", 3, {0, 3, 3, 3, 0, 0, 0, 0, 0, 0}},
                          Damped{"failed", 5, {0, 0.5, -1, 2, 0, 20, -20, 20, -20, 20}}}) {
    velm::BvpProblem pb;
    pb.n = 2;
    const double lam = c.lam;
    // The polynomial 1 + y + y^2/2 stands for e^y because the last bits of exp can differ between
    // math libraries. With it the fold is near lam = 3.998, so lam = 3 has a solution and lam = 5
    // has none.
    pb.fun = [lam](auto x, auto y, auto, auto f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = -lam * (1 + y[j] + 0.5 * y[j] * y[j]);
      }
      return velm::Callback::ok;
    };
    pb.bc = [](auto ya, auto yb, auto, auto r) {
      r[0] = ya[0];
      r[1] = yb[0];
      return velm::Callback::ok;
    };
    const std::vector<double> x{0, 0.25, 0.5, 0.75, 1};
    pb.x = x;
    pb.y = c.y;
    velm::BvpOptions o;
    o.rtol = 1e-8;
    o.max_nodes = 100000;
    velm::BvpSolution sol;
    Hash t;
    const velm::Status s = velm::solve_bvp(pb, o, sol);
    t.add(-static_cast<double>(s.code));
    // Hashed without a test of the status, since the iterate of the solve that fails is part of
    // what is compared.
    for (const std::vector<double>* v : {&sol.x, &sol.y, &sol.yp, &sol.error, &sol.rms_residuals})
      t.add(v->data(), static_cast<int>(v->size()));
    t.add(sol.bc_residual);
    t.add(sol.report.residual);
    t.add(sol.report.error);
    std::printf("bvp %s outcome %d iterations %d meshes %d nodes %zu %016llx\n", c.name,
                static_cast<int>(sol.report.outcome), sol.report.iterations, sol.report.meshes,
                sol.x.size(), static_cast<unsigned long long>(t.h));
    all.add(static_cast<double>(t.h));
    ++cases;
  }
  // A branch through a fold: Bratu's problem from lam = 0.1.
  {
    velm::BvpProblem pb;
    pb.n = 2;
    // Here lam is the parameter p[0], which continuation varies, and not a captured constant as in
    // the solves above.
    pb.fun = [](auto x, auto y, auto p, auto f) {
      const std::size_t N = x.size();
      for (std::size_t j = 0; j < N; ++j) {
        f[j] = y[N + j];
        f[N + j] = -p[0] * (1 + y[j] + 0.5 * y[j] * y[j]);  // e^y to second order
      }
      return velm::Callback::ok;
    };
    pb.bc = [](auto ya, auto yb, auto, auto r) {
      r[0] = ya[0];
      r[1] = yb[0];
      return velm::Callback::ok;
    };
    const std::vector<double> x{0, 0.25, 0.5, 0.75, 1}, y(10, 0.0), p{0.1};
    pb.x = x;
    pb.y = y;
    pb.p = p;
    velm::ContinuationOptions o;
    o.bvp.rtol = 1e-8;
    o.bvp.max_nodes = 100000;
    // The start, 0.1, lies inside [0.05, 6]. The upper limit is beyond the fold near 3.998, so the
    // branch cannot get there and has to turn back towards 0.05.
    o.lo = 0.05;
    o.hi = 6;
    velm::Branch br;
    Hash t;
    if (velm::continuation(pb, o, br).ok()) {
      t.add(br.lam.data(), static_cast<int>(br.lam.size()));
      t.add(br.fold_lam.data(), static_cast<int>(br.fold_lam.size()));
      // The values at every point of the branch are hashed, not just the last, so a change of step
      // anywhere along it shows.
      for (const velm::BvpSolution& s : br.points) t.add(s.y.data(), static_cast<int>(s.y.size()));
    }
    std::printf("continuation %zu points %zu folds %016llx\n", br.points.size(), br.fold_lam.size(),
                static_cast<unsigned long long>(t.h));
    all.add(static_cast<double>(t.h));
    ++cases;
  }
  // Time-dependent problems: a sphere with a nonlinear sink, and a front
  // on an adapted mesh.
  for (const bool adapt : {false, true}) {
    velm::PdeProblem pb;
    pb.m = adapt ? 0 : 2;
    pb.n = 1;
    const double nu = 0.01;
    // Terms of c u_t = x^-m (x^m f)_x + s. With adapt it is Burgers' equation, u_t = nu u_xx - u
    // u_x, on a slab; without it, diffusion in a sphere (m = 2) with the sink 4u / (1 + u).
    pb.pde = [adapt, nu](auto x, double, auto u, auto ux, auto c, auto f, auto s) {
      for (std::size_t j = 0; j < x.size(); ++j) {
        c[j] = 1;
        f[j] = adapt ? nu * ux[j] : ux[j];
        s[j] = adapt ? -u[j] * ux[j] : -4 * u[j] / (1 + u[j]);
      }
      return velm::Callback::ok;
    };
    pb.ic = [adapt](auto x, auto u0) {
      // The front starts as a jump from 1 to 0 at x = 0.3, which falls between the nodes 0.25 and
      // 0.5 of the first mesh; the sphere starts at 0 throughout.
      for (std::size_t j = 0; j < x.size(); ++j) u0[j] = adapt ? (x[j] < 0.3 ? 1 : 0) : 0;
      return velm::Callback::ok;
    };
    // Conditions have the form p + q f = 0. With q = 0 the flux drops out and p = 0 fixes the
    // value itself: at the right end 0 for the front and 1 for the sphere.
    pb.bc = [adapt](double, auto ul, double, auto ur, double, auto pl, auto ql, auto pr, auto qr) {
      pl[0] = ul[0] - 1;
      ql[0] = 0;
      pr[0] = adapt ? ur[0] : ur[0] - 1;
      qr[0] = 0;
      return velm::Callback::ok;
    };
    const std::vector<double> xm{0, 0.25, 0.5, 0.75, 1}, ts{0, 0.1, 0.2, 0.4};
    pb.xmesh = xm;
    pb.tspan = ts;
    velm::PdeOptions o;
    o.rtol = 1e-6;
    o.atol = {1e-8};
    o.degree = 6;
    o.adapt = adapt;
    velm::PdeSolution sol;
    Hash t;
    if (velm::pdepe(pb, o, sol).ok()) {
      t.add(sol.u.data(), static_cast<int>(sol.u.size()));
      for (const auto& v : sol.values) t.add(v.data(), static_cast<int>(v.size()));
      // The number of time steps goes in as well, so a different choice of steps shows even when
      // the outputs agree.
      t.add(static_cast<double>(sol.steps));
    }
    std::printf("pdepe %s %zu outputs %zu nodes %016llx\n", adapt ? "front" : "sphere",
                sol.t.size(), sol.report.nodes, static_cast<unsigned long long>(t.h));
    all.add(static_cast<double>(t.h));
    ++cases;
  }
  // The count guards the comparison: the grids above add up to 4552 cases, and totals are
  // comparable only between runs that print the same count.
  std::printf("all %ld %016llx\n", cases, static_cast<unsigned long long>(all.h));
  return 0;
}
