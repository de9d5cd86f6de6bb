// Reference values of the three routines, checked with exact equality.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>
#include <velm/routines.hpp>

namespace {

// Output buffers are filled with this value before a call. An entry that still compares equal to
// it afterwards was not written, so it must never be a genuine result of the routines.
constexpr double sentinel = -12345.678;
// The row routines get bare pointers without a length, so n_interior + with_zero + with_one must
// not exceed this in a case. The slots beyond the total are where stray writes show up.
constexpr int room = 100;
const double nan = std::numeric_limits<double>::quiet_NaN();

using Vec = std::vector<double>;

// Exact comparison of the first expected.size() entries; NaN matches NaN.
void expect_exact(const Vec& expected, const double* got, const char* what) {
  for (std::size_t j = 0; j < expected.size(); ++j) {
    // NaN is unequal to itself, so EXPECT_EQ would fail even where NaN is the expected result.
    if (std::isnan(expected[j])) {
      EXPECT_TRUE(std::isnan(got[j])) << what << "[" << j << "] = " << got[j];
    } else {
      // EXPECT_EQ on doubles is plain ==, with no tolerance. It does treat 0.0 and -0.0 as equal,
      // so the sign of a zero is not checked.
      EXPECT_EQ(expected[j], got[j]) << what << "[" << j << "]";
    }
  }
}

// Runs the node search on sentinel-filled arrays. The fills must come before the call: the arrays
// have no initialisers, and the tail checks read entries the search leaves alone.
struct NodeSet {
  std::array<double, room> d1, d2, d3, x;
  velm::NewtonReport report;
  NodeSet(int n_interior, int with_zero, int with_one, double alpha, double beta) {
    d1.fill(sentinel);
    d2.fill(sentinel);
    d3.fill(sentinel);
    x.fill(sentinel);
    report = velm::jacobi_nodes(n_interior, with_zero, with_one, alpha, beta, d1.data(), d2.data(),
                                d3.data(), x.data());
  }
};

struct NodeCase {
  const char* name;
  int n_interior, with_zero, with_one;
  double alpha, beta;
  Vec nodes, deriv1, deriv2, deriv3;  // an empty vector is not checked
};

// The derivatives are those of p(x), the product of (x - x_j), at each node. For nodes 0, 0.5, 1,
// p = x^3 - 1.5x^2 + 0.5x, so p' gives 0.5, -0.25, 0.5, p'' = 6x - 3 gives -3, 0, 3, and p''' is
// 6. Last digits matter: the zero 1/3 is listed as 0.33333333333333337, the result of (-1/3 + 1) *
// 0.5 in doubles.
const NodeCase node_cases[] = {
    {"one Gauss node", 1, 0, 0, 0, 0, {0.5}, {1}, {0}, {0}},
    {"one node alpha 1", 1, 0, 0, 1, 0, {0.33333333333333337}, {}, {}, {}},
    {"two Gauss nodes",
     2,
     0,
     0,
     0,
     0,
     {0.21132486540518713, 0.7886751345948129},
     {-0.5773502691896257, 0.5773502691896257},
     {2, 2},
     {0, 0}},
    {"end nodes only", 0, 1, 1, 0, 0, {0, 1}, {-1, 1}, {2, 2}, {0, 0}},
    {"one interior node and both ends",
     1,
     1,
     1,
     1,
     1,
     {0, 0.5, 1},
     {0.5, -0.25, 0.5},
     {-3, 0, 3},
     {6, 6, 6}},
    {"three interior nodes and both ends",
     3,
     1,
     1,
     1,
     1,
     {0, 0.17267316464601143, 0.5, 0.8273268353539885, 1},
     {0.07142857142857142, -0.03061224489795918, 0.02678571428571428, -0.030612244897959183,
      0.07142857142857144},
     {},
     {}},
    {"left Radau", 2, 1, 0, 0, 1, {0, 0.3550510257216822, 0.8449489742783177}, {}, {}, {}},
    {"node 0 alone", 0, 1, 0, 0, 0, {0}, {1}, {0}, {0}},
    {"node 1 alone", 0, 0, 1, 0, 0, {1.0}, {1}, {0}, {0}},
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages instead of the struct's bytes.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

// The instantiated suite is called Table/NodeReference, so it does not clash with the plain TESTs
// under NodeReference. One suite name may not mix two fixture classes.
class NodeReference : public testing::TestWithParam<NodeCase> {};

TEST_P(NodeReference, ExactValuesAndUntouchedTail) {
  const NodeCase& c = GetParam();
  const NodeSet s(c.n_interior, c.with_zero, c.with_one, c.alpha, c.beta);
  const int n_total = c.n_interior + c.with_zero + c.with_one;
  // Makes the node list compulsory in a row, while an empty derivative list passes because
  // expect_exact then loops zero times.
  ASSERT_EQ(static_cast<int>(c.nodes.size()), n_total);
  expect_exact(c.nodes, s.x.data(), "nodes");
  expect_exact(c.deriv1, s.d1.data(), "deriv1");
  expect_exact(c.deriv2, s.d2.data(), "deriv2");
  expect_exact(c.deriv3, s.d3.data(), "deriv3");
  EXPECT_EQ(s.report.unsettled, 0);
  for (int j = n_total; j < room; ++j) {
    ASSERT_EQ(s.x[j], sentinel) << "nodes[" << j << "] written";
    ASSERT_EQ(s.d3[j], sentinel) << "deriv3[" << j << "] written";
    // Index 0 lies in the tail only when n_total is 0, and then deriv1[0] and deriv2[0] do get
    // written, as EmptySetWritesOnlyFirstCoefficients shows.
    if (j > 0) {
      ASSERT_EQ(s.d1[j], sentinel) << "deriv1[" << j << "] written";
      ASSERT_EQ(s.d2[j], sentinel) << "deriv2[" << j << "] written";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NodeReference, testing::ValuesIn(node_cases), [](const auto& info) {
  std::string n = info.param.name;
  // GoogleTest accepts only letters, digits and underscores in a parameter name, so "one Gauss
  // node" becomes one_Gauss_node. Names must still differ after this replacement.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Even an empty set needs room for one entry in deriv1 and deriv2; deriv3 and the nodes are left
// alone.
TEST(NodeReference, EmptySetWritesOnlyFirstCoefficients) {
  const NodeSet s(0, 0, 0, 0, 0);
  EXPECT_EQ(s.d1[0], 0.5);  // a_1 = (beta + 1) / (alpha + beta + 2)
  EXPECT_EQ(s.d2[0], 0.0);  // b_1
  EXPECT_EQ(s.d3[0], sentinel);
  EXPECT_EQ(s.x[0], sentinel);
  for (int j = 1; j < room; ++j) {
    ASSERT_EQ(s.d1[j], sentinel);
    ASSERT_EQ(s.d2[j], sentinel);
  }
}

TEST(NodeReference, FirstCoefficientIsTheSingleZero) {
  // For one interior node the zero is a_1 = (beta + 1) / (alpha + beta + 2).
  const NodeSet s(1, 0, 0, 2.5, 0.5);
  // Gives (-2 / 5 + 1) * 0.5 = 0.3, the same as 1.5 / 5. It is spelled out in this form because
  // exact equality depends on the order in which the operations round.
  EXPECT_EQ(s.x[0], ((0.5 - 2.5) / (3.0 + 2) + 1) * 0.5);
}

// --- the Newton bound ------------------------------------------------------

TEST(NewtonBound, CyclingSearchStopsAndIsReported) {
  // With alpha = beta = -5 the search for three zeros never settles.
  const NodeSet s(3, 1, 1, -5, -5);
  EXPECT_GT(s.report.unsettled, 0);
  EXPECT_EQ(s.report.most_steps, velm::newton_step_limit);
  int nan_nodes = 0;
  for (int j = 1; j <= 3; ++j) nan_nodes += std::isnan(s.x[j]) ? 1 : 0;
  // At least, not equal: a zero can also be NaN without counting as unsettled, as
  // NotANumberStepEndsTheSearchAtOnce shows.
  EXPECT_GE(nan_nodes, s.report.unsettled);
  // The end nodes stay exactly 0 and 1 even when the search for the interior zeros between them
  // fails.
  EXPECT_EQ(s.x[0], 0.0);
  EXPECT_EQ(s.x[4], 1.0);
}

TEST(NewtonBound, SearchThatSettlesAtTheLastStepCounts) {
  // For these exponents one search settles at exactly the step limit: it is
  // settled, and its zero is a number.
  const NodeSet s(3, 0, 0, -9.25, -3);
  // The cycling search above reports the same step count, so most_steps alone cannot tell success
  // from failure; only unsettled does.
  EXPECT_EQ(s.report.most_steps, velm::newton_step_limit);
  EXPECT_EQ(s.report.unsettled, 0);
  for (int j = 0; j < 3; ++j) EXPECT_FALSE(std::isnan(s.x[j])) << "node " << j;
}

TEST(NewtonBound, NotANumberStepEndsTheSearchAtOnce) {
  // alpha + beta = -2 makes the recurrence NaN: every zero is NaN after a
  // single step each, and that is not a failure to settle.
  for (const double alpha : {-1.0, 0.5, -3.0}) {
    // These alphas and their partners are exact in binary, so alpha + beta + 2 is exactly zero
    // rather than merely small.
    const NodeSet s(4, 0, 0, alpha, -2 - alpha);
    EXPECT_EQ(s.report.unsettled, 0) << alpha;
    EXPECT_EQ(s.report.most_steps, 1) << alpha;
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(s.x[j])) << alpha << " node " << j;
  }
}

// --- collocation weights ---------------------------------------------------

Vec weights_of(const NodeSet& s, int n_interior, int with_zero, int with_one, int node_index,
               int kind) {
  const int n_total = n_interior + with_zero + with_one;
  std::array<double, room> w;
  w.fill(sentinel);
  velm::collocation_weights(n_interior, with_zero, with_one, node_index, kind, s.d1.data(),
                            s.d2.data(), s.d3.data(), s.x.data(), w.data());
  // The tail is checked here, on every call, because the returned vector keeps only the first
  // n_total entries.
  for (int j = n_total; j < room; ++j) EXPECT_EQ(w[j], sentinel) << "weights[" << j << "]";
  return Vec(w.begin(), w.begin() + n_total);
}

struct WeightCase {
  int n_interior, with_zero, with_one;
  double alpha, beta;
  // node_index counts from 1. Kinds 1 and 2 give the first and second derivative at that node,
  // kind 3 the quadrature weights.
  int node_index, kind;
  Vec expected;
};

// On nodes 0, 0.5, 1 the row {-3, 4, -1} differentiates at 0: applied to x it gives 4 * 0.5 - 1 =
// 1, applied to x^2 it gives 4 * 0.25 - 1 = 0. With end nodes only, kind 3 is NaN, since end nodes
// carry no weight and nothing is left to normalise by.
const WeightCase weight_cases[] = {
    {2, 0, 0, 0, 0, 1, 3, {0.5, 0.5}},
    {2, 0, 0, 0, 0, 1, 1, {-1.7320508075688774, 1.7320508075688774}},
    {2, 0, 0, 0, 0, 2, 1, {-1.7320508075688774, 1.7320508075688774}},
    {2, 0, 0, 0, 0, 1, 2, {0, 0}},
    {2, 0, 0, 0, 0, 2, 2, {0, 0}},
    {1, 0, 0, 0, 0, 1, 3, {1}},
    {1, 0, 0, 0, 0, 1, 1, {0}},
    {1, 0, 0, 0, 0, 1, 2, {0}},
    {1, 1, 1, 1, 1, 1, 1, {-3, 4, -1}},
    {1, 1, 1, 1, 1, 2, 1, {-1, 0, 1}},
    {1, 1, 1, 1, 1, 3, 1, {1, -4, 3}},
    {1, 1, 1, 1, 1, 1, 2, {4, -8, 4}},
    {1, 1, 1, 1, 1, 2, 2, {4, -8, 4}},
    {1, 1, 1, 1, 1, 3, 2, {4, -8, 4}},
    {1, 1, 1, 1, 1, 1, 3, {0, 1, 0}},
    {3, 1, 1, 1, 1, 1, 3, {0, 0.23333333333333334, 0.5333333333333334, 0.2333333333333333, 0}},
    {3,
     1,
     1,
     1,
     1,
     1,
     1,
     {-10, 13.51300497744848, -5.333333333333334, 2.820328355884853, -0.9999999999999998}},
    {0, 1, 1, 0, 0, 1, 3, {nan, nan}},
    {0, 1, 1, 0, 0, 1, 1, {-1, 1}},
    {0, 1, 1, 0, 0, 2, 1, {-1, 1}},
};

void PrintTo(const WeightCase& c, std::ostream* os) {
  *os << "n_interior " << c.n_interior << " flags " << c.with_zero << c.with_one << " row "
      << c.node_index << " kind " << c.kind;
}

class WeightReference : public testing::TestWithParam<WeightCase> {};

TEST_P(WeightReference, ExactValues) {
  const WeightCase& c = GetParam();
  const NodeSet s(c.n_interior, c.with_zero, c.with_one, c.alpha, c.beta);
  const Vec w = weights_of(s, c.n_interior, c.with_zero, c.with_one, c.node_index, c.kind);
  ASSERT_EQ(w.size(), c.expected.size());
  expect_exact(c.expected, w.data(), "weights");
}

// Without a name generator the cases are named by their position, so inserting a row renumbers
// those after it; PrintTo identifies the case in a failure.
INSTANTIATE_TEST_SUITE_P(Table, WeightReference, testing::ValuesIn(weight_cases));

TEST(WeightReference, GivenNodeDataForThreeNodes) {
  // The node data set 0, 0.5, 1 given directly rather than computed.
  const double d1[] = {0.5, -0.25, 0.5}, d2[] = {-3, 0, 3}, d3[] = {6, 6, 6}, x[] = {0, 0.5, 1};
  const Vec rows[] = {{-3, 4, -1}, {-1, 0, 1}, {1, -4, 3}};
  double w[3];
  for (int i = 1; i <= 3; ++i) {
    velm::collocation_weights(1, 1, 1, i, 1, d1, d2, d3, x, w);
    expect_exact(rows[i - 1], w, "kind 1");
    velm::collocation_weights(1, 1, 1, i, 2, d1, d2, d3, x, w);
    // The same for every row, because a parabola through three nodes has a constant second
    // derivative. For x^2 it gives -8 * 0.25 + 4 = 2.
    expect_exact({4, -8, 4}, w, "kind 2");
  }
  // Index 77 names no node of this set: quadrature weights belong to the whole set, so kind 3 must
  // not depend on the index.
  velm::collocation_weights(1, 1, 1, 77, 3, d1, d2, d3, x, w);
  expect_exact({0, 1, 0}, w, "kind 3");
}

TEST(WeightReference, OtherKindMixesSecondDiagonalWithFirstRow) {
  const double d1[] = {0.5, -0.25, 0.5}, d2[] = {-3, 0, 3}, d3[] = {6, 6, 6}, x[] = {0, 0.5, 1};
  double w[3];
  // The leading 4 is the diagonal entry of kind 2, while 4 and -1 are the off-diagonal entries of
  // the kind 1 row {-3, 4, -1}.
  velm::collocation_weights(1, 1, 1, 1, 7, d1, d2, d3, x, w);
  expect_exact({4, 4, -1}, w, "kind 7");
}

TEST(WeightReference, EmptySetWritesNothing) {
  double w[2] = {sentinel, sentinel};
  const double none[1] = {0};
  for (const int kind : {1, 2, 3}) {
    velm::collocation_weights(0, 0, 0, 1, kind, none, none, none, none, w);
    EXPECT_EQ(w[0], sentinel);
  }
}

// --- Lagrange weights ------------------------------------------------------

struct LagrangeCase {
  Vec nodes, deriv1;
  double point;
  Vec expected;
};

const LagrangeCase lagrange_cases[] = {
    {{0, 1}, {-1, 1}, 0.25, {0.75, 0.25}},
    {{0, 1}, {-1, 1}, 0.5, {0.5, 0.5}},
    {{0, 0.5, 1}, {0.5, -0.25, 0.5}, 0.25, {0.375, 0.75, -0.125}},
    {{0, 0.5, 1}, {0.5, -0.25, 0.5}, 0, {1, 0, 0}},
    {{0, 0.5, 1}, {0.5, -0.25, 0.5}, 0.5, {0, 1, 0}},
    {{0, 0.5, 1}, {0.5, -0.25, 0.5}, 1, {0, 0, 1}},
    {{0.3}, {1}, 0.9, {1}},
    {{0.3}, {1}, -4, {1}},
    {{0, 1}, {-1, 1}, nan, {1, 1}},
};

void PrintTo(const LagrangeCase& c, std::ostream* os) {
  *os << c.nodes.size() << " nodes at " << c.point;
}

class LagrangeReference : public testing::TestWithParam<LagrangeCase> {};

TEST_P(LagrangeReference, ExactValues) {
  const LagrangeCase& c = GetParam();
  std::array<double, room> w;
  w.fill(sentinel);
  const int n = static_cast<int>(c.nodes.size());
  velm::lagrange_weights(n, c.point, c.nodes.data(), c.deriv1.data(), w.data());
  expect_exact(c.expected, w.data(), "weights");
  for (int j = n; j < room; ++j) ASSERT_EQ(w[j], sentinel);
}

INSTANTIATE_TEST_SUITE_P(Table, LagrangeReference, testing::ValuesIn(lagrange_cases));

TEST(LagrangeReference, PointOnEveryComputedNodeGivesExactMarks) {
  const NodeSet s(6, 1, 1, 0.5, 2);
  for (int k = 0; k < 8; ++k) {
    double w[8];
    // The point is the stored node itself, bit for bit, so the weights must be exactly 1 and 0,
    // with no rounding and no 0/0 from the vanishing difference. The count 8 is six interior nodes
    // plus both ends.
    velm::lagrange_weights(8, s.x[k], s.x.data(), s.d1.data(), w);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(w[j], j == k ? 1.0 : 0.0) << k << "," << j;
  }
}

TEST(LagrangeReference, NoNodesWritesNothing) {
  double w[1] = {sentinel};
  // A one-element array supplies a valid pointer, as C++ has no arrays of length zero.
  const double none[1] = {0};
  velm::lagrange_weights(0, 0.5, none, none, w);
  EXPECT_EQ(w[0], sentinel);
}

}  // namespace
