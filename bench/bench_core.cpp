// Speed of the routines. Not a test: run it by hand (see README).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "interp/interpolation_matrix.hpp"
#include "interp/lagrange_weights.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_matrices.hpp"
#include "weights/collocation_weights.hpp"
#include "weights/quadrature_weights.hpp"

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

// A and B and w of a node set, as velm_matrices computes them.
void BM_collocation_matrices(benchmark::State& state) {
  const int n_total = static_cast<int>(state.range(0));
  NodeSet s = node_set(n_total);
  std::vector<double> A(n_total * n_total), B(n_total * n_total), row(n_total);
  for (auto _ : state) {
    velm::collocation_matrices(n_total - 2, 1, 1, s.d1.data(), s.d2.data(), s.d3.data(), s.x.data(),
                               A.data(), B.data(), s.w.data(), row.data());
    benchmark::DoNotOptimize(A.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_collocation_matrices)->Arg(22)->Arg(100)->ArgName("n_total");

// 200 points on 22 nodes, as velm_interp computes them.
void BM_interpolation_matrix(benchmark::State& state) {
  const int n_total = static_cast<int>(state.range(0));
  NodeSet s = node_set(n_total);
  std::vector<double> t(200), L(200 * n_total);
  for (int k = 0; k < 200; ++k) t[k] = k / 199.0;
  for (auto _ : state) {
    velm::interpolation_matrix(n_total, s.x.data(), s.d1.data(), t.size(), t.data(), L.data(),
                               s.w.data());
    benchmark::DoNotOptimize(L.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_interpolation_matrix)->Arg(22)->ArgName("n_total");

// The Gauss rule and interpolatory weights, as velm_quadrature computes them.
void BM_quadrature_weights(benchmark::State& state) {
  const int n_total = static_cast<int>(state.range(0));
  NodeSet s = node_set(n_total);
  std::array<double, 100> t{}, g{}, s1{}, s2{}, W{};
  for (auto _ : state) {
    const int m = velm::gauss_points(n_total);
    velm::gauss_rule(m, 1.0, 1.0, t.data(), g.data(), s1.data(), s2.data());
    velm::interpolatory_weights(n_total, s.x.data(), s.d1.data(), m, t.data(), g.data(), W.data(),
                                s1.data());
    benchmark::DoNotOptimize(W.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_quadrature_weights)->Arg(22)->Arg(100)->ArgName("n_total");

}  // namespace

BENCHMARK_MAIN();
