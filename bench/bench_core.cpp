// Speed of the routines. Not a test: run it by hand (see README).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>
#include <velm/core.hpp>

#if defined(VELM_WITH_BOOST)
#include <boost/math/special_functions/legendre.hpp>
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
    velm::matrices(static_cast<int>(n) - 2, velm::Ends::both, {1.0, 1.0},
                   {x, velm::MatrixView::column_major(A.data(), n, n),
                    velm::MatrixView::column_major(B.data(), n, n), w},
                   scratch);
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
    velm::interp({s.x.data(), n}, t, velm::MatrixView::column_major(L.data(), 200, n), scratch);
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
    velm::quadrature({s.x.data(), n}, {1.0, 1.0}, W, scratch);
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
    velm::node_set(static_cast<int>(n), velm::Ends::none, {0.0, 0.0}, {x, d1, d2, d3}, scratch);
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

}  // namespace

BENCHMARK_MAIN();
