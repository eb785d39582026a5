/*
 * Bakes navigation meshes from colliders in a headless world, lets agents walk them in simulated
 * time, and checks positions, distances, path status and log text. The usual path is ground first,
 * then a surface that bakes it, then agents, because an agent added by hand looks for a mesh at
 * the moment it is enabled. The tests then set a destination and step the engine, often reading
 * the agent while it moves to catch peaks and minima that the end position would not show. Tests
 * that change a surface's settings for a new bake call buildNavMesh() themselves before using the
 * result.
 */
#include "platform/nav/nav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "platform/physics/physics.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;

// Measures in the floor plane and drops y, so a small height offset from the mesh, or the rise of
// a ramp, does not count as missing the goal. From (0, 5, 0) to (3, 1, 4) it gives 5.
float flatDistance(pf::Vec3 a, pf::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A headless engine with no scene and a floor of its own: an 8 x 8 box on "MoveLand" whose top
// is at height 0, as the home scene's, and optionally a wall across it on the default layer.
class NavTest : public ::testing::Test {
protected:
    Headless h;
    pf::World& world() { return h.world(); }

    // The box is sunk by half its thickness so that its top lies at y = 0 for any size: 0.1 thick
    // puts the centre at -0.05. The default reaches from -4 to 4 in x and z, and the coordinates
    // in the tests count on that.
    pf::GameObject& floor(pf::Vec3 size = {8, 0.1f, 8}) {
        pf::GameObject& f = world().create("Floor");
        f.layer = pf::Layers::nameToLayer("MoveLand");
        f.transform().setPosition({0, -size.y / 2, 0});
        f.add<pf::BoxCollider>().size = size;
        return f;
    }
    // With the obstacle mask left at 0 no layer is named as an obstacle, so a test with a wall has
    // to pass the wall's layer. The component is returned so that a test can change more settings
    // and bake again.
    pf::NavMeshSurface& surface(int obstacles = 0) {
        auto& s = world().create("NavSurface").add<pf::NavMeshSurface>();
        s.settings.walkableMask = pf::Layers::mask({"MoveLand"});
        s.settings.obstacleMask = obstacles;
        return s;
    }
    // The position is set before the component is added, since adding it to an active object
    // enables it at once and it looks for the mesh from where the object stands. In the other
    // order it would be placed from the object's initial position.
    pf::NavMeshAgent& agent(const std::string& name, pf::Vec3 at) {
        pf::GameObject& go = world().create(name);
        go.transform().setPosition(at);
        return go.add<pf::NavMeshAgent>();
    }
};

TEST_F(NavTest, AgentWalksToAReachablePointAndStopsWithinTheStoppingDistance) {
    floor();
    surface();
    auto& a = agent("Pet", {-3, 0, -3});
    a.stoppingDistance = 0.25f;
    ASSERT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.setDestination({3, 0, 2}));
    EXPECT_TRUE(a.pathPending() || a.hasPath());
    float top = 0, atStop = 0;
    // The predicate is also the probe: it is evaluated as time advances, so it sees the speeds on
    // the way, which are gone once the agent stands still.
    ASSERT_TRUE(h.runUntil(
        [&] {
            const float v = pf::math::magnitude(a.velocity());
            top = std::max(top, v);
            // Keeps the first reading inside 0.25 + 0.1 = 0.35 of the goal; atStop == 0 means none
            // was taken yet. The distance is read only when no path is pending, so a value from
            // before the path exists cannot end the walk early.
            if (!a.pathPending() && a.remainingDistance() < a.stoppingDistance + 0.1f && atStop == 0) atStop = v;
            return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance;
        },
        10));
    EXPECT_NEAR(top, a.speed, 0.1f);
    EXPECT_LT(atStop, top * 0.5f);  // it braked into the stopping distance
    h.seconds(1);
    pf::Vec3 p = a.transform().position();
    // The stopping distance is where the agent may halt, so the goal itself need not be reached;
    // 0.02 is slack for the last step.
    EXPECT_LE(flatDistance(p, {3, 0, 2}), 0.25f + 0.02f);
    EXPECT_NEAR(p.y, 0, 0.1f);
    EXPECT_LT(pf::math::magnitude(a.velocity()), 0.01f);
}

TEST_F(NavTest, ADestinationOffTheMeshIsRefusedAndTheOldOneKept) {
    floor();
    surface();
    auto& a = agent("Pet", {0, 0, 0});
    ASSERT_TRUE(a.setDestination({2, 0, 2}));
    h.log().clear();
    // Three ways to miss the mesh: 30 is far past the floor's edge at 4, 9 is too high above it,
    // and NAN has no nearest point at all. Each refusal must leave the accepted goal (2, 0, 2) in
    // place and log once, hence the count of 3 below.
    for (pf::Vec3 off : {pf::Vec3{30, 0, 0}, pf::Vec3{0, 9, 0}, pf::Vec3{NAN, 0, 0}}) {
        EXPECT_FALSE(a.setDestination(off)) << pf::math::toString(off);
        EXPECT_NEAR(a.destination().x, 2, 0.05f);
        EXPECT_NEAR(a.destination().z, 2, 0.05f);
    }
    EXPECT_EQ(h.log().count("is off the navigation mesh"), 3);
    // The walk must still end at the first goal, which shows that the refusals left the path
    // usable and not just the reported destination.
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(a.transform().position(), {2, 0, 2}) < 0.1f; }, 5));
}

TEST_F(NavTest, AnAgentEnabledOffTheMeshWarnsAndStaysWhereItIs) {
    floor();
    surface();
    auto& a = agent("Stray", {40, 0, 40});
    // No frame has run since the agent was created, so the warning comes from enabling it and not
    // from a later update.
    EXPECT_TRUE(h.log().contains("no navigation mesh within reach"));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination({0, 0, 0}));
    EXPECT_FALSE(a.hasPath());
    // Without a path the remaining distance reads 0, the same as on arrival, so callers need
    // isOnNavMesh() or hasPath() to tell the two apart.
    EXPECT_EQ(a.remainingDistance(), 0);
    h.seconds(1);
    EXPECT_EQ(a.transform().position(), pf::Vec3(40, 0, 40));
    // Warped back within reach, it is on the mesh.
    EXPECT_TRUE(a.warp({1, 0, 1}));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LT(flatDistance(a.transform().position(), {1, 0, 1}), 0.01f);
}

// Queries and agents must cope with a world that has no surface: the sample comes back empty, and
// calculatePath() returns false and marks the path Invalid. No floor is created here, so the
// surface added later has nothing to bake either.
TEST_F(NavTest, WithoutAnyMeshAgentsStayOffAndQueriesFindNothing) {
    auto& a = agent("Pet", {0, 0, 0});
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(pf::navigation().hasMesh());
    EXPECT_FALSE(pf::navigation().samplePosition({0, 0, 0}, 5).has_value());
    pf::NavMeshPath path;
    EXPECT_FALSE(pf::navigation().calculatePath({0, 0, 0}, {1, 0, 1}, path));
    EXPECT_EQ(path.status, pf::NavMeshPath::Status::Invalid);
    // A surface with no collider on its layers bakes nothing, and says so.
    auto& s = surface();
    s.settings.walkableMask = pf::Layers::mask({"Tree"});
    EXPECT_FALSE(s.buildNavMesh());
    EXPECT_TRUE(h.log().contains("no enabled collider on the walkable layers"));
}

TEST_F(NavTest, WarpMovesTheAgentAndDropsItsPath) {
    floor();
    surface();
    auto& a = agent("Pet", {-3, 0, 0});
    ASSERT_TRUE(a.setDestination({3, 0, 0}));
    h.seconds(0.5);
    EXPECT_TRUE(a.warp({0, 0, 3}));
    EXPECT_FALSE(a.hasPath());
    h.seconds(1);
    // A second after the warp the agent is still at the new point. Had the old path survived, it
    // would have walked on towards (3, 0, 0).
    EXPECT_LT(flatDistance(a.transform().position(), {0, 0, 3}), 0.01f);
    // A warp to a point with no mesh near it returns false and also takes the agent off the mesh
    // it was on, so a failed warp is not a no-op.
    EXPECT_FALSE(a.warp({0, 0, 50}));
    EXPECT_FALSE(a.isOnNavMesh());
}

TEST_F(NavTest, StopHoldsTheAgentOnItsPathAndResumeGoesOn) {
    floor();
    surface();
    auto& a = agent("Pet", {-3, 0, 0});
    // At 2 units a second the first second covers at most 2 of the 6 units, so the stop surely
    // comes in the middle of the walk.
    a.speed = 2;
    ASSERT_TRUE(a.setDestination({3, 0, 0}));
    h.seconds(1);
    a.setIsStopped(true);
    EXPECT_TRUE(a.isStopped());
    h.seconds(1);  // decelerates to a stand
    // Sampled after a full second of braking. Taken right after setIsStopped(true), it would
    // include the distance still rolled while slowing down.
    const pf::Vec3 held = a.transform().position();
    h.seconds(1);
    EXPECT_LT(flatDistance(a.transform().position(), held), 0.001f);
    EXPECT_TRUE(a.hasPath());
    // The route runs straight along x, so what remains is the goal's x less the held one: held at
    // -1, it is 4. Stopping keeps both path and distance; resetPath() below clears them.
    EXPECT_NEAR(a.remainingDistance(), 3 - held.x, 0.05f);
    a.setIsStopped(false);
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(a.transform().position(), {3, 0, 0}) < 0.1f; }, 5));
    a.resetPath();
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), 0);
}

// The agents swap places along one line and would meet head on near x = 0, so both can arrive
// without touching only if they give way.
TEST_F(NavTest, TwoAgentsCrossWithoutWalkingThroughEachOther) {
    floor();
    surface();
    auto& a = agent("A", {-3, 0, 0});
    auto& b = agent("B", {3, 0, 0});
    a.radius = b.radius = 0.3f;
    ASSERT_TRUE(a.setDestination({3, 0, 0}));
    ASSERT_TRUE(b.setDestination({-3, 0, 0}));
    // Starts above any distance possible on this floor, so the first sample replaces it.
    float closest = 100;
    const bool arrived = h.runUntil(
        [&] {
            closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
            return flatDistance(a.transform().position(), {3, 0, 0}) < 0.15f &&
                   flatDistance(b.transform().position(), {-3, 0, 0}) < 0.15f;
        },
        15);
    EXPECT_TRUE(arrived);
    // The radii add up to 0.6, and 0.4 allows some overlap while they squeeze past; walking
    // straight through would bring the distance close to 0.
    EXPECT_GT(closest, 0.4f);  // they stepped aside (radii 0.3 each)
}

TEST_F(NavTest, AgentsWalkRoundAnObstacleAndTheQueriesSeeIt) {
    floor();
    pf::GameObject& wall = world().create("Wall");
    wall.transform().setPosition({0, 0.5f, 0});
    // The wall covers x from -0.25 to 0.25 and z from -3 to 3. The floor ends at 4, which leaves a
    // passage 1 wide at either end.
    wall.add<pf::BoxCollider>().size = {0.5f, 1, 6};
    surface(pf::Layers::mask({"Default"}));
    pf::Navigation& nav = pf::navigation();
    EXPECT_TRUE(nav.isOnMesh({-2, 0, 0}));
    EXPECT_FALSE(nav.isOnMesh({0, 0, 0}));     // under the wall
    EXPECT_FALSE(nav.isOnMesh({0, 1, 0}));     // on its top
    EXPECT_FALSE(nav.isOnMesh({3.9f, 0, 0}));  // the agent radius off the floor's edge
    auto near = nav.samplePosition({0, 0, 0}, 1);
    ASSERT_TRUE(near.has_value());
    // Half the wall's thickness plus 0.3 of clearance, less 0.11 of tolerance: the nearest free
    // point must be at least 0.44 from the wall's middle.
    EXPECT_GE(std::abs(near->x), 0.25f + 0.3f - 0.11f);
    pf::NavMeshPath path;
    ASSERT_TRUE(nav.calculatePath({-2, 0, 0}, {2, 0, 0}, path));
    EXPECT_EQ(path.status, pf::NavMeshPath::Status::Complete);
    // Two corners would be just start and end, a straight line through the wall. That line is 4
    // long, while even a route touching the wall's corners is about 7.4, so 6 separates the two.
    EXPECT_GT(path.corners.size(), 2u);  // round an end of the wall
    EXPECT_GT(path.length(), 6.0f);
    auto& a = agent("Pet", {-2, 0, 0});
    ASSERT_TRUE(a.setDestination({2, 0, 0}));
    h.frames(1);
    // After one frame the agent has its path but has hardly moved, so its distance left should
    // match the length of the path the query found.
    EXPECT_NEAR(a.remainingDistance(), path.length(), 0.3f);
    float maxAbsZ = 0;
    ASSERT_TRUE(h.runUntil(
        [&] {
            maxAbsZ = std::max(maxAbsZ, std::abs(a.transform().position().z));
            return flatDistance(a.transform().position(), {2, 0, 0}) < 0.1f;
        },
        10));
    // The wall ends at z = 3 and -3, so passing beyond 3 on either side proves the agent went
    // round an end.
    EXPECT_GT(maxAbsZ, 3.0f);
}

// Ground that is not a box: its own triangles are baked, so the agent walks their surface.
TEST_F(NavTest, AnAgentWalksUpARampMeshAndOverATerrainHill) {
    const int ground = pf::Layers::nameToLayer("MoveLand");
    // A ramp rising 1.5 over 6 (about 14 degrees), 2 wide, as a mesh of its top.
    auto ramp = std::make_shared<pf::TriangleMesh>();
    ramp->vertices = {{-3, 0, -1}, {3, 1.5f, -1}, {3, 1.5f, 1}, {-3, 0, 1}};
    // The winding makes both triangles face up. For 0, 3, 2 the edges (0, 0, 2) and (6, 1.5, 2)
    // have the cross product (-3, 12, 0), whose y is positive.
    ramp->indices = {0, 3, 2, 0, 2, 1};
    pf::GameObject& r = world().create("Ramp");
    r.layer = ground;
    r.transform().setPosition({0, 0, -6});
    r.add<pf::MeshCollider>().mesh = ramp;
    // A round hill 1.5 high on a 9 x 9 grid, 1 apart.
    auto field = std::make_shared<pf::Heightfield>();
    field->columns = field->rows = 9;
    // Fills the heights row by row, x running fastest. The peak of 1.5 is at column 4, row 4, and
    // two cells away it has dropped to 1.5 / e, about 0.55. With the object at (-4, 0, 2) the peak
    // stands at x = 0, z = 6, on the line the second agent walks.
    for (int z = 0; z < 9; ++z)
        for (int x = 0; x < 9; ++x)
            field->heights.push_back(1.5f * std::exp(-static_cast<float>((x - 4) * (x - 4) + (z - 4) * (z - 4)) / 4));
    pf::GameObject& t = world().create("Hill");
    t.layer = ground;
    t.transform().setPosition({-4, 0, 2});
    auto& terrain = t.add<pf::TerrainCollider>();
    terrain.heightfield = field;
    surface();
    pf::Navigation& nav = pf::navigation();
    auto onRamp = nav.samplePosition({0, 2, -6}, 2);
    ASSERT_TRUE(onRamp.has_value());
    // The query point is above the middle of the ramp, where half the rise is reached: 1.5 / 2 =
    // 0.75.
    EXPECT_NEAR(onRamp->y, 0.75f, 0.1f);

    auto& up = agent("Up", {-2.5f, 0, -6});
    ASSERT_TRUE(up.isOnNavMesh());
    ASSERT_TRUE(up.setDestination({2.5f, 1.5f, -6}));
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(up.transform().position(), {2.5f, 0, -6}) < 0.1f; }, 10));
    // At x = 2.5 the agent has covered 5.5 of the ramp's 6 units, so the surface there is at
    // 1.375. The wait above ignores height, which is why it is checked here.
    EXPECT_NEAR(up.transform().position().y, 1.5f * 5.5f / 6, 0.1f);

    auto& over = agent("Over", {-3.5f, 0, 6});
    ASSERT_TRUE(over.isOnNavMesh());
    ASSERT_TRUE(over.setDestination({3.5f, 0, 6}));
    float top = 0, worst = 0;
    ASSERT_TRUE(h.runUntil(
        [&] {
            const pf::Vec3 p = over.transform().position();
            top = std::max(top, p.y);
            // Compares the agent with the terrain's own height under it at each check, and skips a
            // point for which the terrain gives no height.
            if (auto g = terrain.heightAt(p.x, p.z)) worst = std::max(worst, std::abs(p.y - *g));
            return flatDistance(p, {3.5f, 0, 6}) < 0.1f;
        },
        10));
    EXPECT_GT(top, 1.3f);     // over the top, not round it
    EXPECT_LT(worst, 0.15f);  // on the ground all the way
}

TEST_F(NavTest, EachAgentTypeWalksItsOwnMeshAndANarrowGapPassesOnlyTheSmall) {
    floor();
    // A wall across the floor with a gap 0.8 wide in the middle.
    for (float z : {-2.2f, 2.2f}) {
        pf::GameObject& w = world().create("Wall");
        w.transform().setPosition({0, 0.5f, z});
        // Each piece is 3.6 long and centred at 2.2 or -2.2, so it reaches from 0.4 to 4 on its
        // side. That leaves the gap from -0.4 to 0.4 and no way round at the floor's edges.
        w.add<pf::BoxCollider>().size = {0.3f, 1, 3.6f};
    }
    auto& s = surface(pf::Layers::mask({"Default"}));
    // The first number after each name works as the clearance on either side. The pet needs 2 x
    // 0.15 = 0.3 of the 0.8 gap and fits; the wolf needs 2 x 0.6 = 1.2 and does not.
    s.settings.agentTypes = {{"Pet", 0.15f, 0.5f, 0.2f, 45}, {"Wolf", 0.6f, 1.2f, 0.3f, 45}};
    pf::Navigation& nav = pf::navigation();
    ASSERT_TRUE(s.buildNavMesh());
    // The two listed types come after a built-in type 0, so Pet is 1, Wolf is 2 and 3 is the first
    // id without a mesh. An unknown name gives -1.
    EXPECT_EQ(nav.agentTypeCount(), 3);
    EXPECT_EQ(nav.agentTypeId("Wolf"), 2);
    EXPECT_EQ(nav.agentTypeId("Bear"), -1);
    for (int type = 0; type < 3; ++type) EXPECT_GT(nav.polygonCount(type), 0) << type;
    EXPECT_FALSE(nav.hasMesh(3));
    // The wolf keeps farther from the floor's edge than the pet.
    EXPECT_TRUE(nav.isOnMesh({3.7f, 0, 3}, 0.05f, 1));
    EXPECT_FALSE(nav.isOnMesh({3.7f, 0, 3}, 0.05f, 2));

    pf::NavMeshPath path;
    ASSERT_TRUE(nav.calculatePath({-2, 0, 0}, {2, 0, 0}, path, 1));
    EXPECT_EQ(path.status, pf::NavMeshPath::Status::Complete);
    EXPECT_LT(path.length(), 4.5f);  // through the gap
    // calculatePath() also returns true for a path that stops short, so a caller that must reach
    // the goal has to look at the status as well.
    ASSERT_TRUE(nav.calculatePath({-2, 0, 0}, {2, 0, 0}, path, 2));
    EXPECT_EQ(path.status, pf::NavMeshPath::Status::Partial);

    // An agent's type is read when it is enabled.
    auto typed = [&](const std::string& name, pf::Vec3 at, int type) -> pf::NavMeshAgent& {
        pf::GameObject& go = world().create(name);
        go.transform().setPosition(at);
        // Adding the component to an active object would enable it with the default type before
        // agentTypeID could be set. The object is therefore inactive until the type is in place.
        go.setActive(false);
        auto& a = go.add<pf::NavMeshAgent>();
        a.agentTypeID = type;
        go.setActive(true);
        return a;
    };
    auto& pet = typed("Pet", {-2, 0, 0.5f}, 1);
    auto& wolf = typed("Wolf", {-2, 0, -0.5f}, 2);
    ASSERT_TRUE(pet.isOnNavMesh());
    ASSERT_TRUE(wolf.isOnNavMesh());
    ASSERT_TRUE(pet.setDestination({2, 0, 0.5f}));
    ASSERT_TRUE(wolf.setDestination({2, 0, -0.5f}));
    // A fixed time instead of a wait for arrival, because the wolf never gets to its goal.
    h.seconds(6);
    EXPECT_LT(flatDistance(pet.transform().position(), {2, 0, 0.5f}), 0.1f);
    EXPECT_LT(wolf.transform().position().x, 0);  // stopped on its side of the wall
    h.log().clear();
    // An id without a mesh does not fall back to another type's mesh: the agent stays off and the
    // log names the id.
    auto& stray = typed("Stray", {-2, 0, 2}, 7);
    EXPECT_FALSE(stray.isOnNavMesh());
    EXPECT_TRUE(h.log().contains("agent type 7 has no mesh"));
}

TEST_F(NavTest, ALargeAreaBakedInTilesIsWalkedAcrossTheirEdges) {
    floor({60, 0.1f, 60});
    // A wall over several tiles, between the start and the goal.
    pf::GameObject& wall = world().create("Wall");
    wall.transform().setPosition({0, 0.5f, 0});
    // Turned by 45 degrees, the wall lies square across the diagonal from (-20, -20) to (20, 20),
    // so the straight route is blocked in its middle.
    wall.transform().setRotation(glm::angleAxis(glm::radians(45.0f), pf::Vec3{0, 1, 0}));
    wall.add<pf::BoxCollider>().size = {20, 1, 0.5f};
    auto& s = surface(pf::Layers::mask({"Default"}));
    // 60 / 8 = 7.5, so 8 tiles are needed along each side. Counted from the floor's corner at -30,
    // their edges fall at -22, -14, -6, 2, 10 and so on.
    s.settings.tileSize = 8;
    s.settings.agentTypes = {{"Wolf", 0.6f, 1.2f, 0.3f, 45}};
    pf::Navigation& nav = pf::navigation();
    ASSERT_TRUE(s.buildNavMesh());
    EXPECT_GT(nav.polygonCount(), 8 * 8);  // one tile's worth at least in each of the 8 x 8 tiles
    // Points on and either side of the tiles' edges are on the mesh, for both types.
    for (float x : {-22.0f, -14.0f + 0.05f, -6.0f - 0.05f, 10.0f, 20.0f})
        for (int type : {0, 1}) EXPECT_TRUE(nav.isOnMesh({x, 0, -20}, 0.05f, type)) << x << " type " << type;
    pf::NavMeshPath path;
    ASSERT_TRUE(nav.calculatePath({-20, 0, -20}, {20, 0, 20}, path));
    EXPECT_EQ(path.status, pf::NavMeshPath::Status::Complete);
    // The straight line is about 56.6 long. Passing a wall end 10 from the centre makes it about
    // 60, so one unit more than the straight line is enough to tell them apart.
    EXPECT_GT(path.length(), std::hypot(40.0f, 40.0f) + 1);  // round an end of the wall
    auto& a = agent("Pet", {-20, 0, -20});
    a.speed = 8;
    ASSERT_TRUE(a.setDestination({20, 0, 20}));
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(a.transform().position(), {20, 0, 20}) < 0.1f; }, 20));
    // A tile size the settings cannot hold is refused.
    s.settings.tileSize = NAN;
    h.log().clear();
    EXPECT_FALSE(s.buildNavMesh());
    EXPECT_TRUE(h.log().contains("a setting is out of range"));
}

TEST_F(NavTest, TheAgentTurnsAtItsAngularSpeedAndNotAtZero) {
    floor();
    surface();
    auto& turner = agent("Turner", {-3, 0, -2});
    auto& fixed = agent("Fixed", {-3, 0, 2});
    // At 120 degrees a second the agent turns at most 60 in the first half second, and has had
    // time for the full 90 after one and a half.
    turner.angularSpeed = 120;
    fixed.angularSpeed = 0;
    ASSERT_TRUE(turner.setDestination({3, 0, -2}));  // along +x: yaw 90
    ASSERT_TRUE(fixed.setDestination({3, 0, 2}));
    h.seconds(0.5);
    const float partway = turner.transform().eulerAngles().y;
    EXPECT_GT(partway, 10);
    EXPECT_LT(partway, 75);  // 120°/s has not turned it a quarter yet
    h.seconds(1);
    EXPECT_NEAR(turner.transform().eulerAngles().y, 90, 2);
    EXPECT_NEAR(pf::math::angle(fixed.transform().rotation(), pf::math::identity()), 0, 0.01f);
}

TEST_F(NavTest, ABodyOnTheAgentIsHeldKinematicWhileItWalksAndFreedAfter) {
    floor();
    surface();
    auto& a = agent("Pet", {0, 0, 0});
    // The agent is off while the body is added, so that enabling it again happens with the body
    // present and can take hold of it.
    a.setEnabled(false);
    auto& body = a.gameObject().add<pf::Rigidbody>();
    a.gameObject().add<pf::BoxCollider>().center = {0, 0.5f, 0};
    a.setEnabled(true);
    EXPECT_TRUE(body.isKinematic);
    ASSERT_TRUE(a.setDestination({2, 0, 2}));
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(a.transform().position(), {2, 0, 2}) < 0.1f; }, 5));
    EXPECT_NEAR(a.transform().position().y, 0, 0.05f);  // gravity did not pull it through the floor
    a.setEnabled(false);
    EXPECT_FALSE(body.isKinematic);
}

TEST_F(NavTest, MovingTheObjectMovesTheAgentWithIt) {
    floor();
    surface();
    auto& a = agent("Pet", {-2, 0, 0});
    ASSERT_TRUE(a.setDestination({2, 0, 0}));
    h.seconds(0.2);
    // Unlike warp(), a plain change of the transform keeps the destination: the agent must carry
    // on from (0, 0, 3) to the same goal.
    a.transform().setPosition({0, 0, 3});  // dropped somewhere else by a script
    ASSERT_TRUE(h.runUntil([&] { return flatDistance(a.transform().position(), {2, 0, 0}) < 0.1f; }, 5));
}

// Builds its own scene rather than using the fixture, because the order of waking during a scene
// load is what matters. The pet is created before any mesh can exist, yet it must end up on the
// mesh without a warning and with a single bake.
TEST(NavSceneLoad, AnAgentWakingBeforeItsSurfaceIsPlacedOnTheMesh) {
    testing_support::HeadlessOptions o;
    o.scene = "NavOrder";
    o.extraScenes = [](pf::SceneRegistry& reg) {
        reg.add("NavOrder", [](pf::Scene& scene) {
            pf::GameObject& pet = scene.create("Pet");  // before the floor, so it wakes first
            pet.transform().setPosition({1, 0, 1});
            pet.add<pf::NavMeshAgent>();
            pf::GameObject& f = scene.create("Floor");
            f.layer = pf::Layers::nameToLayer("MoveLand");
            f.transform().setPosition({0, -0.05f, 0});
            f.add<pf::BoxCollider>().size = {8, 0.1f, 8};
            f.add<pf::NavMeshSurface>().settings.walkableMask = pf::Layers::mask({"MoveLand"});
        });
    };
    Headless h(o);
    auto* agent = h.find<pf::NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(h.log().contains("stays off the mesh"));
    EXPECT_EQ(h.log().count("Navigation: baked"), 1);
    EXPECT_TRUE(agent->setDestination({-2, 0, -2}));
}

// The scene dump shows each agent: enabled, destination, distance left and the stop flag.
TEST_F(NavTest, TheSceneDumpShowsEachAgent) {
    floor();
    surface();
    auto& walker = agent("Walker", {-2, 0, 0});
    auto& idle = agent("Idle", {2, 0, 2});
    idle.setIsStopped(true);
    ASSERT_TRUE(walker.setDestination({2, 0, -2}));
    h.frames(3);
    auto dump = nlohmann::json::parse(petapp::dumpScene(h.engine()));
    // Captures dump by reference, so after dump is assigned again below the same lambda reads the
    // new one. An object or component that is not found gives a null value, which the is_object()
    // check catches.
    auto stateOf = [&](const std::string& name) {
        for (auto& o : dump["objects"])
            if (o["name"] == name)
                for (auto& c : o["components"])
                    if (c["type"] == "NavMeshAgent") return c["state"];
        return nlohmann::json();
    };
    nlohmann::json w = stateOf("Walker"), i = stateOf("Idle");
    ASSERT_TRUE(w.is_object()) << dump.dump();
    EXPECT_EQ(w["enabled"], true);
    EXPECT_EQ(w["onNavMesh"], true);
    EXPECT_NEAR(w["destination"][0].get<float>(), 2, 0.05f);
    EXPECT_NEAR(w["destination"][2].get<float>(), -2, 0.05f);
    // The straight route is the root of 16 + 4, about 4.47 long, and three frames use up little of
    // it.
    EXPECT_GT(w["remainingDistance"].get<float>(), 4);
    EXPECT_EQ(w["isStopped"], false);
    EXPECT_TRUE(i["destination"].is_null());
    EXPECT_EQ(i["remainingDistance"], 0);
    EXPECT_EQ(i["isStopped"], true);
    idle.setEnabled(false);
    dump = nlohmann::json::parse(petapp::dumpScene(h.engine()));
    EXPECT_EQ(stateOf("Idle")["enabled"], false);
}

// Runs the same set-up twice in separate engines and compares the positions exactly, without a
// tolerance. The goals mirror the starts (-3 goes to 3, -1.5 to 1.5), so the routes cross and the
// agents' influence on each other is part of what must repeat.
TEST_F(NavTest, TheSameWalkIsTheSameEveryRun) {
    auto walk = [] {
        Headless run;
        pf::GameObject& f = run.world().create("Floor");
        f.layer = pf::Layers::nameToLayer("MoveLand");
        f.transform().setPosition({0, -0.05f, 0});
        f.add<pf::BoxCollider>().size = {8, 0.1f, 8};
        run.world().create("Surface").add<pf::NavMeshSurface>().settings.walkableMask = pf::Layers::mask({"MoveLand"});
        std::vector<pf::NavMeshAgent*> agents;
        for (int i = 0; i < 4; ++i) {
            pf::GameObject& go = run.world().create("A" + std::to_string(i));
            go.transform().setPosition({-3.0f + i * 0.5f, 0, -3});
            agents.push_back(&go.add<pf::NavMeshAgent>());
            agents.back()->setDestination({3.0f - i * 0.5f, 0, 3});
        }
        run.seconds(2);
        std::vector<pf::Vec3> out;
        for (auto* a : agents) out.push_back(a->transform().position());
        return out;
    };
    EXPECT_EQ(walk(), walk());
}

}  // namespace

TEST_F(NavTest, AnUnreachableDestinationWalksToTheNearestReachablePointAndNeverThroughTheWall) {
    floor();
    pf::GameObject& wall = world().create("Wall");
    wall.transform().setPosition({0, 0.5f, 0});
    wall.add<pf::BoxCollider>().size = {0.5f, 1, 8};  // right across the floor
    surface(pf::Layers::mask({"Default"}));
    auto& a = agent("Pet", {-2, 0, 0});
    // Accepted although the wall cuts the floor in two: the goal is on the mesh, just not
    // reachable from this side.
    ASSERT_TRUE(a.setDestination({2, 0, 1}));
    float maxX = -10, longestStep = 0;
    pf::Vec3 last = a.transform().position();
    // The predicate never returns true, so the whole time is watched and an agent that slips
    // through the wall late is caught too.
    h.runUntil(
        [&] {
            const pf::Vec3 p = a.transform().position();
            maxX = std::max(maxX, p.x);
            // The distance between two checks shows a jump that the end position would hide.
            longestStep = std::max(longestStep, flatDistance(p, last));
            last = p;
            return false;
        },
        6);
    EXPECT_LT(maxX, -0.25f) << "the agent went through the wall";
    EXPECT_LT(longestStep, 0.2f) << "the agent jumped";
    // It stands at the wall, across from the destination, and says that is where it went.
    EXPECT_NEAR(a.transform().position().z, 1, 0.2f);
    EXPECT_GT(a.transform().position().x, -0.9f);
    // destination() now reports the reachable point the agent went to, not the (2, 0, 1) that was
    // asked for.
    EXPECT_LT(flatDistance(a.destination(), a.transform().position()), 0.1f);
    EXPECT_TRUE(h.log().contains("cannot be reached"));
}
