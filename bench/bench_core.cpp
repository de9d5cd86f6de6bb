// Speed of the routines. Not a test: run it by hand (see doc/benchmarks.md).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>
#include <velm/core.hpp>
#include <velm/velm.hpp>

#include "engine/engine.hpp"

#if defined(VELM_WITH_BOOST)
#include <boost/math/special_functions/legendre.hpp>
#endif
#if defined(VELM_WITH_GSL)
#include <gsl/gsl_integration.h>
#endif

namespace {

struct NodeSet {
  std::array<double, 100> d1{}, d2{}, d3{}, x{}, w{};
};

void BM_jacobi_nodes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NodeSet s;
  for (auto _ : state) {
    velm::jacobi_nodes(n, 1, 1, 1.0, 1.0, s.d1.data(), s.d2.data(), s.d3.data(), s.x.data());
    benchmark::DoNotOptimize(s.x.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_jacobi_nodes)->Arg(10)->Arg(50)->Arg(98);

// n_total nodes: n_total - 2 interior nodes and both ends.
NodeSet node_set(int n_total) {
  NodeSet s;
  velm::jacobi_nodes(n_total - 2, 1, 1, 1.0, 1.0, s.d1.data(), s.d2.data(), s.d3.data(),
                     s.x.data());
  return s;
}

void BM_collocation_weights(benchmark::State& state) {
  const int n_total = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  NodeSet s = node_set(n_total);
  for (auto _ : state) {
    velm::collocation_weights(n_total - 2, 1, 1, n_total / 2, kind, s.d1.data(), s.d2.data(),
                              s.d3.data(), s.x.data(), s.w.data());
    benchmark::DoNotOptimize(s.w.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_collocation_weights)
    ->ArgsProduct({{20, 98}, {1, 2, 3}})
    ->ArgNames({"n_total", "kind"});

void BM_lagrange_weights(benchmark::State& state) {
  const int n_total = static_cast<int>(state.range(0));
  NodeSet s = node_set(n_total);
  for (auto _ : state) {
    velm::lagrange_weights(n_total, 0.3, s.x.data(), s.d1.data(), s.w.data());
    benchmark::DoNotOptimize(s.w.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_lagrange_weights)->Arg(20)->Arg(98)->ArgName("n_total");

// The whole set-up: node set, A, B and w, as velm_matrices computes it.
void BM_matrices(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<double> x(n), A(n * n), B(n * n), w(n), scratch(velm::matrices_scratch(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velm::matrices(static_cast<int>(n) - 2, velm::Ends::both, {1.0, 1.0},
                                            {x, velm::MatrixView::column_major(A.data(), n, n),
                                             velm::MatrixView::column_major(B.data(), n, n), w},
                                            scratch));
    benchmark::DoNotOptimize(A.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_matrices)->Arg(22)->Arg(100)->ArgName("n_total");

// 200 points on 22 nodes, as velm_interp computes them.
void BM_interp(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  NodeSet s = node_set(static_cast<int>(n));
  std::vector<double> t(200), L(200 * n), scratch(velm::interp_scratch(n));
  for (int k = 0; k < 200; ++k) t[k] = k / 199.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velm::interp(
        {s.x.data(), n}, t, velm::MatrixView::column_major(L.data(), 200, n), scratch));
    benchmark::DoNotOptimize(L.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_interp)->Arg(22)->ArgName("n_total");

// The Gauss rule and interpolatory weights, as velm_quadrature computes them.
void BM_quadrature(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  NodeSet s = node_set(static_cast<int>(n));
  std::vector<double> W(n), scratch(velm::quadrature_scratch(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velm::quadrature({s.x.data(), n}, {1.0, 1.0}, W, scratch));
    benchmark::DoNotOptimize(W.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_quadrature)->Arg(22)->Arg(100)->ArgName("n_total");

// The Legendre node set (zeros of P_n on [0, 1], with the node polynomial's
// first three derivatives at them).
void BM_legendre_node_set(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<double> x(n), d1(n), d2(n), d3(n), scratch(velm::node_set_scratch(n));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velm::node_set(static_cast<int>(n), velm::Ends::none, {0.0, 0.0},
                                            {x, d1, d2, d3}, scratch));
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_legendre_node_set)->Arg(22)->Arg(100)->ArgName("n");

#if defined(VELM_WITH_BOOST)
// Boost's zeros of P_n on [-1, 1] (the non-negative half), for comparison.
void BM_boost_legendre_p_zeros(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto zeros = boost::math::legendre_p_zeros<double>(n);
    benchmark::DoNotOptimize(zeros.data());
  }
}
BENCHMARK(BM_boost_legendre_p_zeros)->Arg(22)->Arg(100)->ArgName("n");
#endif

// Rules with many points, nodes and weights only (no derivative matrices),
// through the public entry: Gauss-Legendre, Gauss-Jacobi for x^0.5 (1-x),
// Radau (node 1) and Lobatto for the constant weight.
void rule_nodes_and_weights(benchmark::State& state, velm::RuleKind kind, velm::Exponents e) {
  const int n = static_cast<int>(state.range(0));
  const velm::Ends ends = velm::ends_of(kind);
  const std::size_t total =
      static_cast<std::size_t>(n + velm::left_nodes(ends) + velm::right_nodes(ends));
  std::vector<double> x(total), w(total), scratch(velm::rule_scratch(total));
  for (auto _ : state) {
    benchmark::DoNotOptimize(velm::rule(kind, n, e, {}, {x, w, {}, {}}, scratch));
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
}
void BM_rule_gauss_legendre(benchmark::State& state) {
  rule_nodes_and_weights(state, velm::RuleKind::gauss, {0, 0});
}
BENCHMARK(BM_rule_gauss_legendre)
    ->RangeMultiplier(10)
    ->Range(10, 1000000)
    ->ArgName("n")
    ->Unit(benchmark::kMicrosecond);
void BM_rule_gauss_jacobi(benchmark::State& state) {
  rule_nodes_and_weights(state, velm::RuleKind::gauss, {1, 0.5});
}
void BM_rule_radau(benchmark::State& state) {
  rule_nodes_and_weights(state, velm::RuleKind::radau_right, {0, 0});
}
void BM_rule_lobatto(benchmark::State& state) {
  rule_nodes_and_weights(state, velm::RuleKind::lobatto, {0, 0});
}
BENCHMARK(BM_rule_gauss_jacobi)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rule_radau)->Arg(100000)->Arg(1000000)->ArgName("n")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rule_lobatto)->Arg(100000)->Arg(1000000)->ArgName("n")->Unit(benchmark::kMillisecond);

// The engine alone: zeros, Christoffel numbers and residuals.
void BM_gauss_jacobi_engine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double alpha = state.range(1) == 0 ? 0.0 : 1.0, beta = state.range(1) == 0 ? 0.0 : 0.5;
  const std::size_t m = static_cast<std::size_t>(n);
  std::vector<double> x(m), l(m), r(m), scratch(velm::detail::gauss_jacobi_scratch(m));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velm::detail::gauss_jacobi(n, alpha, beta, x.data(), l.data(), r.data(), scratch.data()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_gauss_jacobi_engine)
    ->ArgsProduct({{100, 10000, 1000000}, {0, 1}})
    ->ArgNames({"n", "jacobi"})
    ->Unit(benchmark::kMicrosecond);

// The floor: one asymptotic formula per node and nothing else, all n nodes
// (no symmetry used): the Legendre zero cos(tau + 1/(8 rho^2 tan tau)) and
// the weight (pi/rho) sin(theta) (1 - 1/(8 rho^2 sin^2 theta)), which is
// what any O(n) method must at least evaluate.
void BM_floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x(static_cast<std::size_t>(n)), w(x.size());
  const double rho = n + 0.5, c = std::numbers::pi / rho;
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) {
      const double tau = (k + 0.75) * c;
      const double theta = tau + 1 / (8 * rho * rho * std::tan(tau));
      const double s = std::sin(theta);
      x[static_cast<std::size_t>(k)] = std::cos(theta);
      w[static_cast<std::size_t>(k)] = c * s * (1 - 1 / (8 * rho * rho * s * s));
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_floor)->Arg(10000)->Arg(100000)->Arg(1000000)->ArgName("n")->Unit(
    benchmark::kMicrosecond);

#if defined(VELM_WITH_BOOST)
// Boost's runtime Gauss-Legendre: its zeros of P_n (the non-negative half)
// and the weights 2 / ((1 - x^2) P_n'(x)^2) from its P_n'. O(n^2).
void BM_boost_gauss_legendre(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> w;
  for (auto _ : state) {
    auto zeros = boost::math::legendre_p_zeros<double>(n);
    w.resize(zeros.size());
    for (std::size_t k = 0; k < zeros.size(); ++k) {
      const double d = boost::math::legendre_p_prime(n, zeros[k]);
      w[k] = 2 / ((1 - zeros[k] * zeros[k]) * d * d);
    }
    benchmark::DoNotOptimize(zeros.data());
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_boost_gauss_legendre)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->ArgName("n")
    ->Unit(benchmark::kMicrosecond);
#endif

#if defined(VELM_WITH_GSL)
// GSL's Gauss-Legendre table (nodes and weights) and its fixed Jacobi rule
// for the same weight as BM_rule_gauss_jacobi, on [0, 1].
void BM_gsl_glfixed(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(n);
    benchmark::DoNotOptimize(t);
    gsl_integration_glfixed_table_free(t);
  }
}
BENCHMARK(BM_gsl_glfixed)
    ->RangeMultiplier(10)
    ->Range(10, 100000)
    ->ArgName("n")
    ->Unit(benchmark::kMicrosecond);
void BM_gsl_fixed_jacobi(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    gsl_integration_fixed_workspace* w =
        gsl_integration_fixed_alloc(gsl_integration_fixed_jacobi, n, 0.0, 1.0, 1.0, 0.5);
    benchmark::DoNotOptimize(w);
    gsl_integration_fixed_free(w);
  }
}
BENCHMARK(BM_gsl_fixed_jacobi)->Arg(1000)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// A mesh of 10,000 Lobatto elements of 10 nodes each (8 free nodes), built
// into storage allocated once; against writing the same arrays (nodes,
// elements, weights, and the row pointers, columns and values of D1, D2 and
// J) with a plain loop.
struct MeshStorage {
  velm::MeshTable table;
  velm::MeshLayout l;
  std::vector<double> breaks, x, W, v1, v2, vj, scratch;
  std::vector<std::int64_t> element, p1, c1, p2, c2, pj, cj;
  double count = 8;
  explicit MeshStorage(int elements) : breaks(static_cast<std::size_t>(elements) + 1) {
    for (std::size_t k = 0; k < breaks.size(); ++k) breaks[k] = static_cast<double>(k) / elements;
    if (!velm::MeshTable::make(breaks, {&count, 1}, velm::MeshKind::lobatto, {},
                               velm::Geometry::none, table)
             .ok())
      std::abort();
    l = velm::mesh_layout(table);
    x.resize(l.nodes);
    W.resize(l.nodes);
    element.resize(l.nodes);
    for (auto* p : {&p1, &p2}) p->resize(l.nodes + 1);
    pj.resize(l.continuity_rows + 1);
    for (auto* c : {&c1, &c2}) c->resize(l.nonzeros);
    cj.resize(l.continuity_nonzeros);
    v1.resize(l.nonzeros);
    v2.resize(l.nonzeros);
    vj.resize(l.continuity_nonzeros);
    scratch.resize(velm::mesh_scratch(table));
  }
};

void BM_mesh(benchmark::State& state) {
  MeshStorage m(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The table with its unit operators, then the global operators.
    velm::MeshTable table;
    velm::Status s = velm::MeshTable::make(m.breaks, {&m.count, 1}, velm::MeshKind::lobatto, {},
                                           velm::Geometry::none, table);
    if (s.ok())
      s = velm::mesh(
          table,
          {m.x, m.element, {m.p1, m.c1, m.v1}, {m.p2, m.c2, m.v2}, {m.pj, m.cj, m.vj}, m.W, {}, {}},
          m.scratch);
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.counters["nonzeros"] = static_cast<double>(2 * m.l.nonzeros + m.l.continuity_nonzeros);
}
BENCHMARK(BM_mesh)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void BM_mesh_nonzeros(benchmark::State& state) {
  MeshStorage m(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double t = 0;
    for (std::size_t i = 0; i < m.l.nodes; ++i) {
      m.x[i] = t;
      m.W[i] = 0.5 * t;
      m.element[i] = static_cast<std::int64_t>(i);
      t += 1;
    }
    // Rows of ten entries, each a column and a value.
    const auto fill = [&](std::vector<std::int64_t>& p, std::vector<std::int64_t>& c,
                          std::vector<double>& v) {
      std::int64_t start = 0;
      for (std::size_t i = 0; i < p.size(); ++i, start += 10)
        p[i] = std::min<std::int64_t>(start, static_cast<std::int64_t>(c.size()));
      double value = 0;
      for (std::size_t k = 0; k < c.size(); ++k, value += 0.25) {
        c[k] = static_cast<std::int64_t>(k);
        v[k] = value;
      }
    };
    fill(m.p1, m.c1, m.v1);
    fill(m.p2, m.c2, m.v2);
    fill(m.pj, m.cj, m.vj);
    benchmark::ClobberMemory();
  }
  state.counters["nonzeros"] = static_cast<double>(2 * m.l.nonzeros + m.l.continuity_nonzeros);
}
BENCHMARK(BM_mesh_nonzeros)->Arg(10000)->ArgName("elements")->Unit(benchmark::kMillisecond);

// Interpolation at points on a mesh against interp on one element's nodes,
// per point: 1,000 points on a mesh of 100 elements of 10 nodes, and 1,000
// points on 10 nodes.
void BM_mesh_interp(benchmark::State& state) {
  MeshStorage m(100);
  std::vector<double> points(1000);
  for (std::size_t k = 0; k < points.size(); ++k) points[k] = (k + 0.5) / points.size();
  std::size_t nonzeros = 0;
  if (!velm::mesh_interp_layout(m.table, points, nonzeros).ok()) std::abort();
  std::vector<double> values(nonzeros), work(velm::mesh_interp_scratch(m.table, 0));
  std::vector<std::int64_t> rows(points.size() + 1), cols(nonzeros);
  for (auto _ : state) {
    const velm::Status s = velm::mesh_interp(m.table, points, 0, {rows, cols, values}, work);
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}
BENCHMARK(BM_mesh_interp);

void BM_interp_points(benchmark::State& state) {
  const velm::Rule r = velm::rule(velm::RuleKind::lobatto, 8);
  std::vector<double> points(1000), L(points.size() * r.nodes.size());
  for (std::size_t k = 0; k < points.size(); ++k) points[k] = (k + 0.5) / points.size();
  std::vector<double> work(velm::interp_scratch(r.nodes.size()));
  for (auto _ : state) {
    const velm::Status s =
        velm::interp(r.nodes, points, 0,
                     velm::MatrixView::row_major(L.data(), points.size(), r.nodes.size()), work);
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}
BENCHMARK(BM_interp_points);

// The allocating layer on large meshes: velm::mesh and velm::mesh_interp with
// every array the results hold allocated in the call, where writing the
// storage before the core writes it costs as much as the core's own work.
void BM_cxx_mesh(benchmark::State& state) {
  const std::size_t elements = static_cast<std::size_t>(state.range(0));
  std::vector<double> breaks(elements + 1);
  for (std::size_t k = 0; k < breaks.size(); ++k)
    breaks[k] = static_cast<double>(k) / static_cast<double>(elements);
  for (auto _ : state) {
    const velm::Mesh m = velm::mesh(breaks, 3, velm::MeshKind::lobatto);
    benchmark::DoNotOptimize(m.D1.values.data());
  }
}
BENCHMARK(BM_cxx_mesh)->Arg(1000000)->ArgName("elements")->Unit(benchmark::kMillisecond);

void BM_cxx_mesh_interp(benchmark::State& state) {
  std::vector<double> breaks(1001), points(static_cast<std::size_t>(state.range(0)));
  for (std::size_t k = 0; k < breaks.size(); ++k) breaks[k] = static_cast<double>(k) / 1000;
  for (std::size_t k = 0; k < points.size(); ++k)
    points[k] = (static_cast<double>(k) + 0.5) / static_cast<double>(points.size());
  const velm::Mesh m = velm::mesh(breaks, 3, velm::MeshKind::lobatto);
  for (auto _ : state) {
    const velm::Csr L = velm::mesh_interp(m, points);
    benchmark::DoNotOptimize(L.values.data());
  }
}
BENCHMARK(BM_cxx_mesh_interp)->Arg(1000000)->ArgName("points")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
