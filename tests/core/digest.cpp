// Prints the bits of the routines' results over a fixed grid of inputs, one
// hash per case and one for all, so that builds made with different
// compilers and flags can be compared for bit-for-bit agreement.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interp/lagrange_weights.hpp"
#include "nodes/jacobi_nodes.hpp"
#include "weights/collocation_weights.hpp"

namespace {

struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void add(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 8; ++b) {
      h ^= (bits >> (8 * b)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(const double* v, int n) {
    for (int j = 0; j < n; ++j) add(v[j]);
  }
};

}  // namespace

int main() {
  const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 10, 16, 25, 40, 64, 98};
  const double params[] = {-0.99, -0.5, 0.0, 0.25, 1.0, 1.5, 3.0, 7.5, 10.0};
  const double points[] = {0.0, 0.3, 0.5, 0.987654321, 1.0, -0.2, 1.7};
  Hash all;
  long cases = 0;
  for (const int n : sizes)
    for (const int wz : {0, 1})
      for (const int wo : {0, 1})
        for (const double alpha : params)
          for (const double beta : params) {
            const int n_total = n + wz + wo;
            std::array<double, 100> d1{}, d2{}, d3{}, x{}, w{};
            const velm::NewtonReport r = velm::jacobi_nodes(n, wz, wo, alpha, beta, d1.data(),
                                                            d2.data(), d3.data(), x.data());
            Hash c;
            c.add(static_cast<double>(r.unsettled));
            c.add(static_cast<double>(r.most_steps));
            c.add(d1.data(), n_total);
            c.add(d2.data(), n_total);
            c.add(d3.data(), n_total);
            c.add(x.data(), n_total);
            for (int kind = 1; kind <= 3; ++kind)
              for (int i = 1; i <= (kind == 3 ? 1 : n_total); ++i) {
                velm::collocation_weights(n, wz, wo, i, kind, d1.data(), d2.data(), d3.data(),
                                          x.data(), w.data());
                c.add(w.data(), n_total);
              }
            for (const double t : points) {
              velm::lagrange_weights(n_total, t, x.data(), d1.data(), w.data());
              c.add(w.data(), n_total);
            }
            std::printf("%d %d %d %.17g %.17g %016llx\n", n, wz, wo, alpha, beta,
                        static_cast<unsigned long long>(c.h));
            all.add(static_cast<double>(c.h));
            ++cases;
          }
  std::printf("all %ld %016llx\n", cases, static_cast<unsigned long long>(all.h));
  return 0;
}
