// Solutions rebuilt from saved parts: what a host reads back is made and
// checked by the core, and each part spoilt is named.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <velm/bvp.hpp>
#include <velm/pdepe.hpp>

namespace {

using Vec = std::vector<double>;

// Renders a status as message text, with 0 as the base for the positions it quotes. Returning a
// std::string copies the text out before the local buffer goes away.
std::string said(const velm::Status& s) {
  char buf[velm::message_capacity];
  return velm::message(s, 0, buf, sizeof buf);
}

// Breaks 0, 0.5, 1 of degrees 3 and 4: 1 + 3 + 4 nodes.
TEST(Restore, BvpMeshFromBreaksAndDegrees) {
  const Vec breaks{0, 0.5, 1}, degrees{3, 4};
  velm::MeshTable mesh;
  ASSERT_TRUE(velm::restore_bvp_mesh(breaks, degrees, 2, 8, mesh).ok());
  EXPECT_EQ(mesh.nodes(), 8u);
  // Counts hold interior nodes, one fewer than the degree: the second element has degree 4, hence
  // 3.
  EXPECT_EQ(mesh.counts()[1], 3);
  struct Case {
    const char* name;
    Vec breaks, degrees;
    std::size_t rows, cols;
    int limit;
    velm::Errc code;
    const char* part;
    // -1 is the position expected when no single entry is to blame; -2 is this table's own mark
    // for leaving the position unchecked.
    std::ptrdiff_t at;
    // 0 leaves the value unchecked, so the degree 0 case is pinned by its position alone.
    double value;
  };
  // The good call's 2 by 8 shape is kept except in the y cases, as y needs one column per node.
  // The limit is exclusive: with limit 4, degree 3 passes and degree 4 is refused at entry 1.
  const Case cases[] = {
      {"a degree short", breaks, {3}, 2, 8, velm::no_limit, velm::Errc::bad_mesh, "degrees", -1, 0},
      {"one break", {0}, {}, 2, 8, velm::no_limit, velm::Errc::bad_mesh, "degrees", -1, 0},
      {"degree 0", breaks, {3, 0}, 2, 8, velm::no_limit, velm::Errc::bad_mesh, "degrees", 1, 0},
      {"a fractional degree",
       breaks,
       {2.5, 4},
       2,
       8,
       velm::no_limit,
       velm::Errc::bad_mesh,
       "degrees",
       0,
       2.5},
      {"a degree at the limit", breaks, {3, 4}, 2, 8, 4, velm::Errc::bad_mesh, "degrees", 1, 4},
      {"breaks down",
       {0, 1, 0.5},
       degrees,
       2,
       8,
       velm::no_limit,
       velm::Errc::bad_breaks,
       "breaks",
       -2,
       0},
      {"y of no rows", breaks, degrees, 0, 8, velm::no_limit, velm::Errc::bad_mesh, "y", -1, 0},
      {"y a column short", breaks, degrees, 2, 7, velm::no_limit, velm::Errc::bad_mesh, "y", -1, 0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    const velm::Status s =
        velm::restore_bvp_mesh(cs.breaks, cs.degrees, cs.rows, cs.cols, mesh, cs.limit);
    EXPECT_EQ(s.code, cs.code) << said(s);
    EXPECT_STREQ(s.argument, cs.part);
    if (cs.at != -2) {
      EXPECT_EQ(s.position, cs.at);
    }
    if (cs.value != 0) {
      EXPECT_EQ(s.value, cs.value);
    }
  }
}

// One component at two output times on one mesh of five nodes.
velm::PdeSolution saved() {
  velm::PdeSolution sol;
  sol.m = 0;
  sol.n = 1;
  sol.xmesh = {0, 1};
  // t, mesh_of and values run in parallel, three entries each.
  sol.t = {0, 0.5, 1};
  sol.meshes.resize(1);
  // Three interior nodes plus the two ends of a Lobatto element make the 5 values stored per time.
  const Vec breaks{0, 1}, counts{3};
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(velm::MeshTable::make(breaks, counts, velm::MeshKind::lobatto, {},
                                    velm::Geometry::none, sol.meshes[0])
                  .ok());
  sol.mesh_of = {0, 0, 0};
  sol.values.assign(3, Vec(5, 1.0));
  return sol;
}

TEST(Restore, PdeSolutionChecked) {
  // The unspoilt solution must pass first, so that each refusal below comes from its spoil alone.
  ASSERT_TRUE(velm::check_pde_solution(saved()).ok());
  struct Case {
    const char* name;
    std::function<void(velm::PdeSolution&)> spoil;
    const char* part;
    std::ptrdiff_t at;
    const char* says;
  };
  // A wrong length of t or of values is reported against t. Index meshes.size() is 1, one past the
  // only mesh. With n = 0 or 2 the 5 stored values match neither 0 nor 10, which already shows at
  // entry 0.
  const std::vector<Case> cases{
      {"m", [](auto& s) { s.m = 3; }, "m", -1,
       "m does not fit the rest of a solution that velm made"},
      {"a time too many", [](auto& s) { s.t.push_back(2); }, "t", -1, "t does not fit"},
      {"a value list short", [](auto& s) { s.values.pop_back(); }, "t", -1, "t does not fit"},
      {"one break", [](auto& s) { s.xmesh.resize(1); }, "xmesh", -1, "xmesh does not fit"},
      {"no such mesh", [](auto& s) { s.mesh_of[1] = s.meshes.size(); }, "mesh_of", 1,
       "mesh_of (entry 1) does not fit"},
      {"a value short", [](auto& s) { s.values[2].pop_back(); }, "values", 2,
       "values (entry 2) does not fit"},
      {"no components", [](auto& s) { s.n = 0; }, "values", 0, "values (entry 0)"},
      {"two components", [](auto& s) { s.n = 2; }, "values", 0, "values (entry 0)"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // A fresh solution for each case keeps one spoil from leaking into the next.
    velm::PdeSolution sol = saved();
    cs.spoil(sol);
    const velm::Status s = velm::check_pde_solution(sol);
    EXPECT_EQ(s.code, velm::Errc::bad_mesh);
    EXPECT_STREQ(s.argument, cs.part);
    EXPECT_EQ(s.position, cs.at);
    // Only a substring is sought, so a case may quote just the start of the message.
    EXPECT_NE(said(s).find(cs.says), std::string::npos) << said(s);
  }
}

}  // namespace
