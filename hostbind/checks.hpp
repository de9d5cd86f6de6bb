#pragma once
// Value checks shared by every host: the Octave gateways, the C++ layer and
// the Python module. These know no host types. A check that fails fills a
// Refusal with a mnemonic and a message that names the argument, what it got
// and what is allowed; each host turns that into its own kind of error.

#include <cstddef>

#include "nodes/jacobi_nodes.hpp"

#if defined(__GNUC__)
#define VELM_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define VELM_PRINTF_LIKE(f, a)
#endif

namespace velm::check {

// Most nodes a node set may have.
inline constexpr int max_nodes = 100;

struct Refusal {
  const char* mnemonic = nullptr;
  char text[320];  // set with the mnemonic; left as it is until then, which is cheap

  Refusal() { text[0] = '\0'; }

  void set(const char* mnemonic_, const char* format, ...) VELM_PRINTF_LIKE(3, 4);
};

// The node count of a node set and its three terms.
struct NodeCounts {
  int n_interior, with_zero, with_one, n_total;
};

// A value as a user would type it, in buf.
const char* show(double v, char (&buf)[32]);

// A count: a finite value in the 32-bit range, truncated toward zero, at least `lowest`.
bool count(const char* name, double v, int lowest, int& out, Refusal& r);
// A flag: a count that is 0 or 1.
bool flag(const char* name, double v, int& out, Refusal& r);
// n_interior, with_zero and with_one, and their sum, which must be at most max_nodes.
bool node_counts(double n_interior, double with_zero, double with_one, NodeCounts& out, Refusal& r);
// A total node count, 0 to max_nodes.
bool total(const char* name, double v, int& out, Refusal& r);
// weight_kind: 1, 2 or 3.
bool weight_kind(const char* name, double v, int& out, Refusal& r);
// node_index: an integer 1 .. n_total after truncation.
bool node_index(const char* name, double v, int n_total, int& out, Refusal& r);
// An exponent of the weight x^beta (1 - x)^alpha: finite and above -1, so
// that the weight is integrable.
bool exponent(const char* name, double v, Refusal& r);
// A node list given by a user: at most max_nodes values, finite and distinct.
bool distinct_nodes(const char* name, const double* x, std::size_t n, Refusal& r);
// What jacobi_nodes found is a node set: every search settled and the
// n_interior zeros (after the node 0 when with_zero is set) are finite,
// strictly increasing and inside (0, 1).
bool node_set(const NewtonReport& report, int n_interior, int with_zero, const double* nodes,
              double alpha, double beta, Refusal& r);

}  // namespace velm::check
