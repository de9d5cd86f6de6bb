// The core's solutions of four boundary-value problems, every value as
// %.17g text, one line per field: the reference that the Python module and
// the Octave functions must match bit for bit when their functions compute
// the same values (plain arithmetic, in the same order as here).
//
//   velm_bvp_refs <out.txt>
#include <cstdio>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/velm.hpp>

namespace {

using velm::Callback;

// Seventeen significant digits are enough to read a double back as exactly the same value, so this
// text can serve a bit-for-bit comparison. An empty vector still gives its line, with the two
// names and no values.
void line(std::FILE* f, const char* name, const char* field, const std::vector<double>& v) {
  std::fprintf(f, "%s %s", name, field);
  for (const double x : v) std::fprintf(f, " %.17g", x);
  std::fprintf(f, "\n");
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when the file cannot be opened or closed, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 1;
  const std::vector<double> x5{0, 0.25, 0.5, 0.75, 1}, x3{0, 0.5, 1};
  struct Case {
    const char* name;
    velm::BvpFun fun;
    velm::BvpBc bc;
    // y holds the first component at each node of x, then the second, so 5 nodes need 10 numbers
    // and 3 need 6. p and S stay empty where a problem does not use them.
    std::vector<double> x, y, p, S;
    double tol;
  };
  const double eps = 1e-3;
  const std::vector<Case> cases = {
      {"quadratic",
       [](auto x, auto y, auto, auto out) {
         const std::size_t N = x.size();
         for (std::size_t j = 0; j < N; ++j) {
           out[j] = y[N + j];
           // The problem is y'' = 1.5 y^2 with y(0) = 4 and y(1) = 1, which 4 / (1 + x)^2 solves;
           // the guess follows that curve, with 1.8 at 0.5 for the exact 1.78.
           out[N + j] = 1.5 * y[j] * y[j];
         }
         return Callback::ok;
       },
       [](auto ya, auto yb, auto, auto r) {
         r[0] = ya[0] - 4;
         r[1] = yb[0] - 1;
         return Callback::ok;
       },
       x5,
       {4, 2.5, 1.8, 1.3, 1, -8, -4, -2, -1.5, -1},
       {},
       {},
       1e-10},
      {"layer",
       [eps](auto x, auto y, auto, auto out) {
         const std::size_t N = x.size();
         for (std::size_t j = 0; j < N; ++j) {
           out[j] = y[N + j];
           // With eps = 1e-3 the slope decays as exp(-1000 x), so the solution climbs from 0 to
           // almost 1 within a few thousandths of x = 0, far inside the first interval of x5.
           out[N + j] = -y[N + j] / eps;
         }
         return Callback::ok;
       },
       [](auto ya, auto yb, auto, auto r) {
         r[0] = ya[0];
         r[1] = yb[0] - 1;
         return Callback::ok;
       },
       x5,
       {0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
       {},
       {},
       1e-8},
      {"eigenvalue",
       [](auto x, auto y, auto p, auto out) {
         const std::size_t N = x.size();
         for (std::size_t j = 0; j < N; ++j) {
           out[j] = y[N + j];
           out[N + j] = -p[0] * p[0] * y[j];
         }
         return Callback::ok;
       },
       [](auto ya, auto yb, auto p, auto r) {
         r[0] = ya[0];
         r[1] = yb[0];
         // Two components and one unknown parameter need three conditions. This one sets the slope
         // at 0 to p, which gives y = sin(p x); y(1) = 0 then puts p at pi, near the guess of 3.
         r[2] = ya[1] - p[0];
         return Callback::ok;
       },
       x5,
       {0, 0.7, 1, 0.7, 0, 3, 2, 0, -2, -3},
       {3},
       {},
       1e-9},
      {"sphere",
       [](auto x, auto y, auto, auto out) {
         const std::size_t N = x.size();
         for (std::size_t j = 0; j < N; ++j) {
           out[j] = y[N + j];
           out[N + j] = 25 * y[j];
         }
         return Callback::ok;
       },
       [](auto ya, auto yb, auto, auto r) {
         r[0] = ya[1];
         r[1] = yb[0] - 1;
         return Callback::ok;
       },
       x3,
       {1, 1, 1, 0, 0, 0},
       {},
       {0, 0, 0, -2},
       1e-9},
  };
  for (const Case& c : cases) {
    velm::BvpProblem pb;
    pb.n = 2;
    pb.fun = c.fun;
    pb.bc = c.bc;
    pb.x = c.x;
    pb.y = c.y;
    pb.p = c.p;
    pb.S = c.S;
    velm::BvpOptions o;
    o.rtol = c.tol;
    o.atol = {c.tol};
    o.max_nodes = 100000;
    const velm::BvpSolution s = velm::solve_bvp(pb, o);
    line(f, c.name, "x", s.x);
    line(f, c.name, "y", s.y);
    line(f, c.name, "yp", s.yp);
    line(f, c.name, "p", s.p);
    line(f, c.name, "error", s.error);
  }
  // Buffered text may reach the disk only here, so a failed close counts as a failed run.
  return std::fclose(f) == 0 ? 0 : 1;
}
