#include "platform/nav/nav.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Headless;

float flatDistance(pf::Vec3 a, pf::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A headless engine with no scene and a floor of its own: an 8 x 8 box on "MoveLand" whose top
// is at height 0, as the home scene's, and optionally a wall across it on the default layer.
class NavTest : public ::testing::Test {
protected:
    Headless h;
    pf::World& world() { return h.world(); }

    pf::GameObject& floor(pf::Vec3 size = {8, 0.1f, 8}) {
        pf::GameObject& f = world().create("Floor");
        f.layer = pf::Layers::nameToLayer("MoveLand");
        f.transform().setPosition({0, -size.y / 2, 0});
        f.add<pf::BoxCollider>().size = size;
        return f;
    }
    pf::NavMeshSurface& surface(int obstacles = 0) {
        auto& s = world().create("NavSurface").add<pf::NavMeshSurface>();
        s.settings.walkableMask = pf::Layers::mask({"MoveLand"});
        s.settings.obstacleMask = obstacles;
        return s;
    }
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
    ASSERT_TRUE(h.runUntil([&] { return !a.pathPending() && a.remainingDistance() <= a.stoppingDistance; }, 10));
    h.seconds(1);
    pf::Vec3 p = a.transform().position();
    EXPECT_LE(flatDistance(p, {3, 0, 2}), 0.25f + 0.02f);
    EXPECT_NEAR(p.y, 0, 0.1f);
    EXPECT_LT(pf::math::magnitude(a.velocity()), 0.01f);
}

}  // namespace
