// Every refusal's text, once, in the core: the checks and entries give the
// Status, message() writes it with positions from the base a host asks
// for. The hosts test only their translation (identifier, exception
// class, base of the positions).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <velm/check.hpp>
#include <velm/core.hpp>

namespace {

using Vec = std::vector<double>;
// Unqualified lookup inside this namespace finds this constant before the C library's function of
// the same name.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Renders a status into a stack buffer and copies the result into a string before the buffer goes
// out of scope. With the default base of 0 the positions agree with the texts in the table below.
std::string text(const velm::Status& s, int base = 0) {
  char buf[velm::message_capacity];
  return velm::message(s, base, buf, sizeof buf);
}

// A status of an entry that needs scratch: the entry run over enough of it.
template <class Entry>
velm::Status with_scratch(std::size_t n, Entry entry) {
  // The scratch lives until the entry has returned, and the status comes back by value, so nothing
  // of the result depends on this vector afterwards.
  std::vector<double> scratch(n);
  return entry(std::span<double>(scratch));
}

// One refusal: a deferred call, and the code and the full text it must produce. The call is stored
// rather than its result, so the checks run inside the test body and not while the table is being
// initialised.
struct Case {
  const char* what;
  std::function<velm::Status()> status;
  velm::Errc code;
  const char* text;  // positions from 0
};

// Builds a Lobatto mesh without a body, with the single count n applied to every element. The span
// points at the parameter itself, which lives through the call. A failed make is recorded as a
// test failure, but the table is still returned.
velm::MeshTable mesh_of(const Vec& breaks, double n) {
  velm::MeshTable t;
  EXPECT_TRUE(
      velm::MeshTable::make(breaks, {&n, 1}, velm::MeshKind::lobatto, {}, velm::Geometry::none, t)
          .ok());
  return t;
}

// Each row is self-contained: its lambda captures nothing and declares the output arguments that
// the check demands. Those outputs are never read, since only the returned status matters.
const Case cases[] = {
    {"negative count",
     [] {
       int n;
       return velm::check::count("n_interior", -1, 0, n);
     },
     velm::Errc::bad_count, "n_interior must be a count from 0 to 2147483647, got -1"},
    {"fractional count",
     [] {
       int n;
       return velm::check::whole_count("n_interior", 2.5, 0, n);
     },
     velm::Errc::bad_count, "n_interior must be an integer from 0 to 2147483647, got 2.5"},
    {"flag",
     [] {
       int f;
       return velm::check::flag("with_one", 2, f);
     },
     velm::Errc::bad_flag, "with_one must be 0 or 1, got 2"},
    {"node total with flags",
     [] {
       velm::check::NodeCounts c;
       // Each number is within the limit by itself; only the sum 99 + 1 + 1 = 101 exceeds 100, so
       // the text spells out the addition.
       return velm::check::node_counts(99, 1, 1, 100, c);
     },
     velm::Errc::too_many_nodes,
     "n_interior + with_zero + with_one must be at most 100, got 99 + 1 + 1 = 101"},
    {"node total of a rule",
     [] {
       int n;
       // Both ends add two nodes, so the largest interior count is 2147483647 - 2 = 2147483645.
       // The count given is the largest int, and adding the two ends to it in int arithmetic would
       // overflow.
       return velm::check::node_total(2147483647, velm::Ends::both, n);
     },
     velm::Errc::too_many_nodes, "n_interior must be at most 2147483645, got 2147483647"},
    {"total",
     [] {
       int n;
       return velm::check::total("n_total", 101, 100, n);
     },
     velm::Errc::too_many_nodes, "n_total must be at most 100, got 101"},
    {"weight kind",
     [] {
       int k;
       return velm::check::weight_kind("weight_kind", 4, k);
     },
     velm::Errc::bad_weight_kind,
     "weight_kind must be 1 (first derivative), 2 (second derivative) or 3 (quadrature), got 4"},
    {"node index",
     [] {
       int i;
       // Node numbers count from 1 in the text even though it is rendered with base 0: this is a
       // value the caller passed, not a position that message() shifts.
       return velm::check::node_index("node_index", 6, 5, i);
     },
     velm::Errc::bad_node_index, "node_index must be a node number from 1 to 5, got 6"},
    {"exponent",
     [] {
       // The valid alpha is passed over and beta is named. NaN compares false with everything, so
       // a test written only as beta <= -1 would let it through.
       return velm::check::exponents({0, nan});
     },
     velm::Errc::bad_exponent, "beta must be finite and greater than -1, got NaN"},
    {"repeated node",
     [] {
       // The equal values are not neighbours, so comparing adjacent entries alone would miss them;
       // the text names both positions.
       return velm::check::distinct_nodes("nodes", Vec{0, 0.5, 0});
     },
     velm::Errc::bad_nodes, "nodes must be distinct, got 0 at positions 0 and 2"},
    {"infinite node",
     [] {
       return velm::check::distinct_nodes("nodes", Vec{0, inf});
     },
     velm::Errc::bad_nodes, "nodes must be finite, got Inf at position 1"},
    {"node outside",
     [] {
       // The 1 at the left end is accepted, as the first offender reported is 3.5 at position 2.
       return velm::check::in_interval("nodes", Vec{1, 2, 3.5}, {1, 3});
     },
     velm::Errc::bad_nodes, "nodes must lie in [1, 3], got 3.5 at position 2"},
    {"interval",
     [] {
       return velm::check::interval("interval", velm::Interval{1, 0});
     },
     velm::Errc::bad_interval,
     "interval must be [a, b] with a < b, both finite and b - a finite, got [1, 0]"},
    {"interval too long",
     [] {
       // Both ends are finite and in order, but b - a would be 2e308, beyond the largest double,
       // so the length overflows to infinity.
       return velm::check::interval("interval", velm::Interval{-1e308, 1e308});
     },
     velm::Errc::bad_interval,
     "interval must be [a, b] with a < b, both finite and b - a finite, got [-1e+308, 1e+308]"},
    {"interval of three",
     [] {
       velm::Interval iv;
       return velm::check::interval("interval", Vec{0, 1, 2}, iv);
     },
     velm::Errc::bad_interval, "interval must be two values [a, b], got 3 values"},
    {"order",
     [] {
       int k;
       return velm::check::order("order", 1.5, k);
     },
     velm::Errc::bad_order, "order must be an integer from 0 to 2147483647, got 1.5"},
    {"rule kind",
     [] {
       velm::RuleKind k;
       return velm::check::rule_kind("kind", "simpson", k);
     },
     velm::Errc::bad_kind,
     "kind must be 'gauss', 'radau-left', 'radau-right' or 'lobatto', got 'simpson'"},
    {"mesh kind",
     [] {
       velm::MeshKind k;
       return velm::check::mesh_kind("kind", "gauss", k);
     },
     velm::Errc::bad_kind, "kind must be 'lobatto' or 'radau', got 'gauss'"},
    {"geometry, long and with a NUL",
     [] {
       velm::Geometry g;
       // The explicit length 5 keeps the NUL in the string; built from the literal alone, it would
       // end at "ball". In the message the NUL becomes a question mark, since it would otherwise
       // end the C string there, and the long tail is cut to an ellipsis.
       return velm::check::geometry("geometry", std::string("ball\0", 5) + std::string(60, 'x'), g);
     },
     velm::Errc::bad_geometry,
     "geometry must be 'slab', 'cylinder' or 'sphere', got "
     "'ball?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    {"geometry of a mesh",
     [] {
       velm::Geometry g;
       // The last argument admits 'none', which therefore joins the choices listed in the text.
       return velm::check::geometry("geometry", "cube", g, true);
     },
     velm::Errc::bad_geometry,
     "geometry must be 'none', 'slab', 'cylinder' or 'sphere', got 'cube'"},
    {"breaks",
     [] {
       // Equal neighbours are refused as well as falling ones. The position given is that of the
       // later value, 2, and the text ends with the value before it.
       return velm::check::breaks("breaks", Vec{0, 1, 1});
     },
     velm::Errc::bad_breaks, "breaks must increase, got 1 at position 2 after 1"},
    {"one break", [] { return velm::check::breaks("breaks", Vec{0}); }, velm::Errc::bad_breaks,
     "breaks must hold at least two values, got 1"},
    {"counts per element",
     [] {
       // Three counts for two elements fit neither accepted form, one count for all or one for
       // each. The next row has the right length, so there the values themselves are judged.
       return velm::check::element_counts("n_interior", Vec{1, 2, 3}, 2, velm::no_limit);
     },
     velm::Errc::bad_count, "n_interior must hold one count, or one per element (2), got 3 values"},
    {"a count per element",
     [] {
       return velm::check::element_counts("n_interior", Vec{1, -2}, 2, velm::no_limit);
     },
     velm::Errc::bad_count,
     "n_interior must hold counts from 0 to 2147483647, got -2 at position 1"},
    {"element too large", [] { return velm::check::element_counts("n_interior", Vec{99}, 1, 100); },
     velm::Errc::too_many_nodes, "n_interior must be at most 98, got 99"},
    {"points",
     [] {
       return velm::check::points_in_mesh("points", Vec{0.5, 1.5}, 0, 1);
     },
     velm::Errc::bad_points, "points must lie in the mesh [0, 1], got 1.5 at position 1"},
    {"altered mesh",
     [] {
       // One interior count on [0, 1] gives three nodes, so the list passed in has the right
       // length; it is the altered middle value 0.4 that must be noticed.
       const velm::MeshTable t = mesh_of({0, 1}, 1);
       return velm::mesh_matches("M", Vec{0, 0.4, 1}, Vec{0, 0, 0}, 0, t);
     },
     velm::Errc::bad_mesh,
     "M is not a mesh that velm made: its nodes x and elements are not those of its breaks and "
     "counts"},
    {"storage", [] { return velm::check::room("W", 2, 3); }, velm::Errc::bad_storage,
     "W needs room for 3 values, got 2"},
    {"shape",
     [] {
       // Six values would fill a 2x3 matrix too, so a check of the size alone would pass this
       // view.
       double d[6];
       return velm::check::shape("L", velm::MatrixView::row_major(d, 3, 2), 2, 3);
     },
     velm::Errc::bad_storage, "L must be 2x3, got 3x2"},
    {"no rule",
     [] {
       return with_scratch(velm::rule_scratch(3), [](std::span<double> w) {
         double x[3];
         return velm::rule(velm::RuleKind::gauss, 3, {-1, 0}, {}, {{x, 3}, {}, {}, {}}, w);
       });
     },
     velm::Errc::bad_exponent, "alpha must be finite and greater than -1, got -1"},
    {"no body",
     [] {
       return with_scratch(velm::symmetric_scratch(4), [](std::span<double> w) {
         // Geometry::none is a proper enumerator, and meshes accept it, but this entry needs a
         // body. Hence the wording '(no body)' here, where a value outside the enumeration is
         // reported by its number.
         double x[4];
         return velm::symmetric(3, velm::Geometry::none, 0, {{x, 4}, {}, {}, {}}, w);
       });
     },
     velm::Errc::bad_geometry, "geometry must be 'slab', 'cylinder' or 'sphere', got '(no body)'"},
    {"body breaks",
     [] {
       velm::MeshTable t;
       const double n = 3;
       return velm::MeshTable::make(Vec{0.5, 1}, {&n, 1}, velm::MeshKind::lobatto, {},
                                    velm::Geometry::sphere, t);
     },
     velm::Errc::bad_breaks, "breaks must start at 0, the centre of the body, got 0.5"},
    {"radau body",
     [] {
       velm::MeshTable t;
       const double n = 3;
       return velm::MeshTable::make(Vec{0, 1}, {&n, 1}, velm::MeshKind::radau, {},
                                    velm::Geometry::slab, t);
     },
     velm::Errc::bad_geometry, "geometry needs a lobatto mesh, got a radau one"},
    {"interval too short for a rule",
     [] {
       return with_scratch(velm::rule_scratch(3), [](std::span<double> w) {
         double x[3];
         // Doubles just above 1 are 2^-52 apart, so this interval satisfies a < b yet contains no
         // double besides its two ends. Three distinct nodes cannot fit, which shows only once the
         // nodes are rounded.
         return velm::rule(velm::RuleKind::gauss, 3, {}, {1, 1 + 0x1p-52}, {{x, 3}, {}, {}, {}}, w);
       });
     },
     velm::Errc::bad_interval,
     "interval must be long enough for 3 distinct nodes, got [1, 1.0000000000000002], where "
     "nodes 0 and 1 are both 1"},
    {"element too short for its nodes",
     [] {
       velm::MeshTable t;
       const double n = 5;
       // Near 1e16 doubles are 2 apart, so each element holds just its two ends, while 5 interior
       // nodes plus the ends make 7. Both elements fail, and the first is the one reported.
       return velm::MeshTable::make(Vec{1e16, 1e16 + 2, 1e16 + 4}, {&n, 1}, velm::MeshKind::lobatto,
                                    {}, velm::Geometry::none, t);
     },
     velm::Errc::bad_breaks,
     "breaks must leave each element room for distinct nodes, got element 0 = [1e+16, "
     "10000000000000002] of 7 nodes, where nodes 0 and 1 are both 1e+16"},
    {"rule kind out of range",
     [] {
       return with_scratch(velm::rule_scratch(3), [](std::span<double> w) {
         double x[3];
         return velm::rule(static_cast<velm::RuleKind>(7), 1, {}, {}, {{x, 3}, {}, {}, {}}, w);
       });
     },
     velm::Errc::bad_kind, "kind must be a velm::RuleKind from 0 to 3, got 7"},
    {"mesh kind out of range",
     [] {
       velm::MeshTable t;
       const double n = 3;
       // The value 2 is the first past the last enumerator, so this row tests the edge of the
       // range. A cast can give an enum a value that no enumerator has.
       return velm::MeshTable::make(Vec{0, 1}, {&n, 1}, static_cast<velm::MeshKind>(2), {},
                                    velm::Geometry::none, t);
     },
     velm::Errc::bad_kind, "kind must be a velm::MeshKind from 0 to 1, got 2"},
    {"ends out of range",
     [] {
       double x[3], d[3];
       return velm::found_node_set(1, static_cast<velm::Ends>(4), 0, 0, {x, d, d, d});
     },
     velm::Errc::bad_kind, "ends must be a velm::Ends from 0 to 3, got 4"},
    {"geometry out of range",
     [] {
       return with_scratch(velm::symmetric_scratch(4), [](std::span<double> w) {
         double x[4];
         return velm::symmetric(3, static_cast<velm::Geometry>(200), 0, {{x, 4}, {}, {}, {}}, w);
       });
     },
     velm::Errc::bad_geometry, "geometry must be a velm::Geometry from 0 to 3, got 200"},
    {"velm1's search",
     [] {
       double d1[5], d2[5], d3[5], x[5];
       // This refusal comes after the search has run, not from a check of the arguments. The text
       // quotes a computed zero to 16 digits, so a change in the search's arithmetic can change
       // the expected string.
       return velm::found_node_set(5, velm::Ends::none, 1e5, 0, {x, d1, d2, d3});
     },
     velm::Errc::no_convergence,
     "the zeros found for alpha = 100000, beta = 0 are not 5 increasing values inside (0, 1): "
     "zero 3 is 7.085169300039239e-05; velm1's search is reliable for exponents of moderate "
     "size only; velm_matrices finds these zeros for exponents up to 500"},
};

// Each status is rendered after its lambda has returned, when the vectors and strings built inside
// are gone. A status must therefore carry its own copy of whatever input it quotes, such as the
// misspelt geometry. The expectations do not stop the loop, so one bad row leaves the others
// tested.
TEST(Messages, EveryRefusalSaysWhatItGotAndWhatIsAllowed) {
  for (const Case& c : cases) {
    const velm::Status s = c.status();
    EXPECT_EQ(s.code, c.code) << c.what;
    EXPECT_EQ(text(s), c.text) << c.what;
  }
}

// Positions follow the base the host asks for; nothing else changes.
TEST(Messages, PositionsCountFromTheHostsBase) {
  // The status itself knows nothing of the base; the shift happens when the text is written,
  // turning 0 and 2 into 1 and 3.
  const velm::Status s = velm::check::distinct_nodes("nodes", Vec{0, 0.5, 0});
  EXPECT_EQ(text(s, 1), "nodes must be distinct, got 0 at positions 1 and 3");
  EXPECT_EQ(text(velm::check::points_in_mesh("points", Vec{0.5, 1.5}, 0, 1), 1),
            "points must lie in the mesh [0, 1], got 1.5 at position 2");
  // The second element, [1, 1 + 2^-51], contains only three doubles for its 7 nodes. With base 1
  // both the element number and the node numbers move up by one, from 1 to 2 and from 0 and 1 to 1
  // and 2, while the count of 7 and the break values stay as they are.
  const double n = 5;
  velm::MeshTable t;
  const velm::Status e = velm::MeshTable::make(Vec{0, 1, 1 + 0x1p-51}, {&n, 1},
                                               velm::MeshKind::radau, {}, velm::Geometry::none, t);
  EXPECT_EQ(text(e, 1),
            "breaks must leave each element room for distinct nodes, got element 2 = [1, "
            "1.0000000000000004] of 7 nodes, where nodes 1 and 2 are both 1");
}

// Every code has its own identifier.
TEST(Messages, MnemonicsAreDistinct) {
  std::vector<std::string> seen;
  // The loop relies on the codes running from 0 without gaps and on out_of_memory being the last.
  // A code added after it would go untested until this bound is moved.
  for (int c = 0; c <= static_cast<int>(velm::Errc::out_of_memory); ++c) {
    const std::string m = velm::mnemonic(static_cast<velm::Errc>(c));
    // The comparison with earlier names would accept the first "unknown", so it is ruled out
    // separately.
    EXPECT_NE(m, "unknown");
    for (const std::string& other : seen) EXPECT_NE(m, other);
    seen.push_back(m);
  }
}

}  // namespace

namespace {

// A solver's report says how the solve ended; only convergence is success.
TEST(Messages, SolverReportsSayHowTheSolveEnded) {
  // This local table hides the namespace's table of the same name.
  const struct {
    velm::Outcome outcome;
    const char* text;
  } cases[] = {
      {velm::Outcome::converged, "converged: error estimate 0.25 of the tolerance on 120 nodes"},
      {velm::Outcome::node_limit, "stopped: the mesh needs more than the 120 nodes allowed"},
      {velm::Outcome::no_convergence,
       "stopped: Newton's method did not converge after 7 iterations"},
      {velm::Outcome::tolerance_missed,
       "stopped: error estimate 0.25 of the tolerance on 120 nodes"},
      {velm::Outcome::singular, "stopped: the Jacobian is singular near 0.5"},
      {velm::Outcome::callback_failed,
       "stopped: a user function failed or returned values that are not finite at 0.5"},
      {velm::Outcome::interrupted, "stopped: interrupted"},
  };
  for (const auto& c : cases) {
    // Every outcome gets the same fully filled report, so each text also shows which fields that
    // outcome uses: iterations for no_convergence, the position for singular, error and nodes for
    // converged. The numbers all differ, so a mixed-up field would show.
    velm::Report r;
    r.outcome = c.outcome;
    r.iterations = 7;
    r.nodes = 120;
    r.error = 0.25;
    r.at = 0.5;
    char buf[velm::message_capacity];
    EXPECT_STREQ(velm::message(r, buf, sizeof buf), c.text);
    // tolerance_missed carries the same error of 0.25 as converged and still is no success: the
    // outcome decides, not the numbers.
    EXPECT_EQ(r.success(), c.outcome == velm::Outcome::converged);
  }
}

TEST(Messages, OutcomesGoByTheirOwnNames) {
  // The names the hosts hand their users (the field "outcome").
  const struct {
    velm::Outcome outcome;
    const char* name;
  } cases[] = {
      {velm::Outcome::converged, "converged"},
      {velm::Outcome::node_limit, "node_limit"},
      {velm::Outcome::no_convergence, "no_convergence"},
      {velm::Outcome::tolerance_missed, "tolerance_missed"},
      {velm::Outcome::singular, "singular"},
      {velm::Outcome::callback_failed, "callback_failed"},
      {velm::Outcome::interrupted, "interrupted"},
      {velm::Outcome::bc_missed, "bc_missed"},
      {static_cast<velm::Outcome>(200), "unknown"},
  };
  // The last row casts a value outside the enumeration, which must give a printable name rather
  // than a null pointer. EXPECT_STREQ compares the characters, not the addresses.
  for (const auto& c : cases) EXPECT_STREQ(velm::outcome_name(c.outcome), c.name);
}

}  // namespace
