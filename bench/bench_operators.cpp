// Speed of the operators against the plain loops they must stay near: the
// derivative matrices against the textbook barycentric recipe (weights from
// products in double, the diagonal as the negative sum), interpolation rows
// against the second barycentric formula. Not a test: run it by hand (see
// doc/benchmarks.md).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>
#include <velm/core.hpp>

#include "engine/engine.hpp"

namespace {

// The time per entry written, as a counter.
void per_entry(benchmark::State& state, std::size_t entries) {
  // The entry count is for one iteration: the rate flag multiplies it by the iterations run and
  // divides by the elapsed time, and the invert flag turns that into time per entry.
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(entries),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Returns n nodes in all, both ends included, so n must be at least 2. The weights W are computed
// with them and dropped.
std::vector<double> lobatto(std::size_t n) {
  std::vector<double> x(n), W(n), scratch(velm::rule_scratch(n));
  // The rule takes the count of interior nodes, as the two ends are added to it: n = 22 asks for
  // 20.
  if (!velm::rule(velm::RuleKind::lobatto, static_cast<int>(n) - 2, {}, {}, {x, W, {}, {}}, scratch)
           .ok())
    std::abort();
  return x;
}

// velm: the split barycentric weights, then D1 and D2 (or D1 alone).
void BM_diff_matrices(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const bool second = state.range(1) != 0;
  const std::vector<double> x = lobatto(n);
  std::vector<double> lambda(n), split(3 * n), work(3 * n), D1(n * n), D2(n * n);
  const int m = static_cast<int>(n);
  for (auto _ : state) {
    // Must come first: it fills split, which the matrices are built from. The work array is then
    // free to serve as scratch again.
    velm::detail::barycentric_weights(m, x.data(), lambda.data(), work.data(), split.data());
    // An empty view in place of D2 asks for D1 alone.
    velm::detail::differentiation_matrices(
        m, x.data(), split.data(), velm::MatrixView::row_major(D1.data(), n, n),
        second ? velm::MatrixView::row_major(D2.data(), n, n) : velm::MatrixView{}, work.data());
    benchmark::DoNotOptimize(D1.data());
    benchmark::DoNotOptimize(D2.data());
    benchmark::ClobberMemory();
  }
  per_entry(state, n * n * (second ? 2 : 1));
}
BENCHMARK(BM_diff_matrices)->ArgsProduct({{22, 100, 400}, {0, 1}})->ArgNames({"n", "D2"});

// The weights alone.
void BM_barycentric_weights(benchmark::State& state) {
  // Same call as the first step of BM_diff_matrices, at the same sizes, so the difference between
  // the two times is the cost of the matrices.
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> x = lobatto(n);
  std::vector<double> lambda(n), split(3 * n), work(2 * n);
  for (auto _ : state) {
    velm::detail::barycentric_weights(static_cast<int>(n), x.data(), lambda.data(), work.data(),
                                      split.data());
    benchmark::DoNotOptimize(lambda.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_barycentric_weights)->Arg(22)->Arg(100)->Arg(400)->ArgName("n");

// The recipe.
void BM_plain_diff_matrices(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const bool second = state.range(1) != 0;
  const std::vector<double> x = lobatto(n);
  std::vector<double> w(n), D1(n * n), D2(n * n);
  for (auto _ : state) {
    // On [0, 1] the product shrinks roughly like 4^-n, near 1e-240 at n = 400, which a double
    // still holds; much larger n would underflow.
    for (std::size_t j = 0; j < n; ++j) {
      double p = 1;
      for (std::size_t k = 0; k < n; ++k)
        if (k != j) p *= x[j] - x[k];
      w[j] = 1 / p;
    }
    for (std::size_t i = 0; i < n; ++i) {
      double s1 = 0;
      for (std::size_t j = 0; j < n; ++j)
        if (j != i) {
          // For nodes 0, 0.5, 1 the weights are 2, -4, 2, so row 0 gets 4 and -1 off the diagonal.
          D1[i * n + j] = w[j] / w[i] / (x[i] - x[j]);
          s1 += D1[i * n + j];
        }
      // The derivative of a constant is zero, so each row must sum to zero: -3 in the example. D2
      // reads this diagonal, so it has to be set before the next loop.
      D1[i * n + i] = -s1;
      if (!second) continue;
      double s2 = 0;
      for (std::size_t j = 0; j < n; ++j)
        if (j != i) {
          // Row 0 of the example gives -8 and 4, and the negative sum then puts 4 on the diagonal.
          D2[i * n + j] = 2 * D1[i * n + j] * (D1[i * n + i] - 1 / (x[i] - x[j]));
          s2 += D2[i * n + j];
        }
      D2[i * n + i] = -s2;
    }
    benchmark::DoNotOptimize(D1.data());
    benchmark::DoNotOptimize(D2.data());
    benchmark::ClobberMemory();
  }
  per_entry(state, n * n * (second ? 2 : 1));
}
BENCHMARK(BM_plain_diff_matrices)->ArgsProduct({{22, 100, 400}, {0, 1}})->ArgNames({"n", "D2"});

// Interpolation rows at 1,000 points inside the nodes: velm.interp.
void BM_interp_rows(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> x = lobatto(n);
  const std::size_t points = 1000;
  std::vector<double> t(points), L(points * n), scratch(velm::interp_scratch(n));
  // Midpoints of 1,000 equal cells, 0.0005 to 0.9995, which keeps them off the end nodes.
  for (std::size_t k = 0; k < points; ++k) t[k] = (k + 0.5) / points;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velm::interp(x, t, velm::MatrixView::row_major(L.data(), points, n), scratch));
    benchmark::DoNotOptimize(L.data());
    benchmark::ClobberMemory();
  }
  per_entry(state, points * n);
}
BENCHMARK(BM_interp_rows)->Arg(22)->Arg(100)->ArgName("n");

// The second barycentric formula with weights from products in double.
void BM_plain_interp_rows(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<double> x = lobatto(n);
  const std::size_t points = 1000;
  std::vector<double> t(points), L(points * n), w(n);
  for (std::size_t k = 0; k < points; ++k) t[k] = (k + 0.5) / points;
  for (auto _ : state) {
    // Recomputed in every iteration because velm::interp, given only nodes and points, has to find
    // its weights within the timed call too.
    for (std::size_t j = 0; j < n; ++j) {
      double p = 1;
      for (std::size_t k = 0; k < n; ++k)
        if (k != j) p *= x[j] - x[k];
      w[j] = 1 / p;
    }
    for (std::size_t k = 0; k < points; ++k) {
      double* row = L.data() + k * n;
      double sum = 0;
      for (std::size_t j = 0; j < n; ++j) {
        // There is no branch for a point that equals a node: the division would give infinity and
        // the row NaN, so the points must miss the nodes.
        row[j] = w[j] / (t[k] - x[j]);
        sum += row[j];
      }
      // Dividing by the sum makes the row add up to 1 and cancels any common factor in the
      // weights. With nodes 0, 0.5, 1 and t = 0.25, the terms 8, 16, -2.667 become 0.375, 0.75,
      // -0.125.
      for (std::size_t j = 0; j < n; ++j) row[j] /= sum;
    }
    benchmark::DoNotOptimize(L.data());
    benchmark::ClobberMemory();
  }
  per_entry(state, points * n);
}
BENCHMARK(BM_plain_interp_rows)->Arg(22)->Arg(100)->ArgName("n");

}  // namespace
// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
