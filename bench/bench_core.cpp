// Speed of the three routines. Not a test: run it by hand (see README).
#include <benchmark/benchmark.h>

#include <array>

#include "interp/lagrange_weights.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_weights.hpp"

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

}  // namespace

BENCHMARK_MAIN();
