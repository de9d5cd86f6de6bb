// Writes the core's results over the grid of tests/python/octave_refs.m, in
// its format (each result: its element count, then its values in column
// order), to the file named by the first argument. The Python module and the
// Octave functions are both compared with this file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>
#include <velm/core.hpp>

namespace {

std::FILE* out = nullptr;

void put(const std::vector<double>& v) {
  const double count = static_cast<double>(v.size());
  std::fwrite(&count, sizeof count, 1, out);
  if (!v.empty()) std::fwrite(v.data(), sizeof(double), v.size(), out);
}

[[noreturn]] void refused(const velm::Status& s) {
  char text[velm::message_capacity];
  std::fprintf(stderr, "refused: %s\n", velm::message(s, 0, text, sizeof text));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (out = std::fopen(argv[1], "wb")) == nullptr) return 2;
  const double exponents[][2] = {{0, 0}, {1, 1}, {0.5, 1.5}, {-0.5, 3.25}};
  const int flags[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const int n : {0, 1, 2, 3, 7, 10, 25, 40, 98})
    for (const auto& f : flags)
      for (const auto& ab : exponents) {
        const velm::Ends ends = velm::ends(f[0] != 0, f[1] != 0);
        const velm::Exponents e{ab[0], ab[1]};
        const std::size_t nt = static_cast<std::size_t>(n + f[0] + f[1]);
        std::vector<double> x(nt), A(nt * nt), B(nt * nt), w(nt);
        std::vector<double> scratch(velm::quadrature_scratch(nt) + velm::matrices_scratch(nt));
        velm::Status s = velm::matrices(n, ends, e,
                                        {x, velm::MatrixView::column_major(A.data(), nt, nt),
                                         velm::MatrixView::column_major(B.data(), nt, nt), w},
                                        scratch);
        if (!s.ok()) refused(s);
        std::vector<double> points = {0.3, 0.7, 1.3, std::numeric_limits<double>::quiet_NaN()};
        if (nt > 0) points.push_back(x[0]);
        std::vector<double> L(points.size() * nt);
        s = velm::interp(x, points, velm::MatrixView::column_major(L.data(), points.size(), nt),
                         scratch);
        if (!s.ok()) refused(s);
        for (const auto* v : {&x, &A, &B, &w, &L}) put(*v);
        if (nt > 0) {
          // Quadrature for the set's own exponents, and for the exponents
          // whose Radau or Lobatto rule the set is.
          std::vector<double> W(nt);
          s = velm::quadrature(x, e, W, scratch);
          if (!s.ok()) refused(s);
          put(W);
          const velm::Exponents rule{e.alpha - f[1], e.beta - f[0]};
          if (rule.alpha > -1 && rule.beta > -1) {
            s = velm::quadrature(x, rule, W, scratch);
            if (!s.ok()) refused(s);
            put(W);
          }
        }
      }
  return std::fclose(out) == 0 ? 0 : 1;
}
