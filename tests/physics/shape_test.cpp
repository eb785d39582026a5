// Mesh, terrain and compound colliders: the one shape description as Bullet simulates it and
// as navigation reads its triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace pf {
namespace {

// Each test gets its own world with physics attached before any object exists. Tests place
// colliders and then either cast rays at once, without a step, or let balls fall through steps()
// and check where they end up.
class ShapeTest : public ::testing::Test {
protected:
    ShapeTest() { physics.attach(world); }

    // Pending starts and the fixed update run before the solver in every tick, so an object made
    // just before the call is started before it is first simulated. A tick is 0.02 s: steps(150)
    // covers three seconds.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            world.runStarts();
            world.fixedUpdate();
            physics.step(0.02f);
        }
    }

    // The position is the ball's centre, so at rest it sits one radius above the surface. The
    // Rigidbody is what makes it fall; the colliders used as ground have none.
    GameObject& ball(const std::string& name, Vec3 pos, float radius = 0.5f) {
        GameObject& go = world.create(name);
        go.transform().setPosition(pos);
        go.add<SphereCollider>().radius = radius;
        go.add<Rigidbody>();
        return go;
    }

    // The ray starts at y = 50 and is 100 long, so only surfaces between y = 50 and y = -50 are
    // found. The result is a world height, or nullopt on a miss; triggers count as hits as well.
    std::optional<float> groundUnder(float x, float z) {
        RaycastHit hit;
        if (!physics.raycast(Ray{{x, 50, z}, {0, -1, 0}}, hit, 100, kAllLayers, TriggerQuery::Collide))
            return std::nullopt;
        return hit.point.y;
    }

    // Declared before physics so that it is destroyed after it: the physics never outlives the
    // world it is attached to.
    World world;
    PhysicsWorld physics;
};

// A 4 × 3 grid with a bump in it, 2 m cells.
std::shared_ptr<Heightfield> hill() {
    auto h = std::make_shared<Heightfield>();
    // Samples are stored row by row: column c, row r is heights[r * 4 + c]. The 3 is therefore
    // sample (1, 1), at x = 2, z = 2. The grid spans (4 - 1) * 2 = 6 m in x and (3 - 1) * 2 = 4 m
    // in z.
    h->columns = 4;
    h->rows = 3;
    h->cellSize = 2;
    h->heights = {0, 0, 0, 0,  //
                  0, 3, 1, 0,  //
                  0, 0, 2, 0};
    return h;
}

// Each cell is cut from its +x corner to its +z corner, and the height is interpolated within the
// triangle hit. At (3.5, 3.5) both cell fractions are 0.75, so the far corner weighs 0.75 + 0.75 -
// 1 = 0.5 and the two diagonal ends 0.25 each: 0.5 * 2 + 0.25 * 1 + 0.25 * 0 = 1.25.
TEST(Heightfield, HeightAtFollowsTheTwoTrianglesOfEachCell) {
    const auto h = hill();
    struct Case {
        float x, z;
        std::optional<float> height;
    } cases[] = {
        {0, 0, 0.0f},
        {2, 2, 3.0f},
        {4, 4, 2.0f},
        {6, 4, 0.0f},         // samples
        {1, 1, 0.0f},         // on the diagonal from (1, 0) to (0, 1): both of its ends are 0
        {3, 3, 0.5f},         // cell (1, 1) on its diagonal from 1 at (2, 1) to 0 at (1, 2)
        {3.5f, 3.5f, 1.25f},  // past it: 2 at (2, 2), 1 at (2, 1), 0 at (1, 2)
        {1.5f, 1.5f, 1.5f},   // cell (0, 0) past its diagonal: 3 at (1, 1), 0 at (1, 0) and (0, 1)
        {-0.1f, 1, std::nullopt},
        {6.1f, 1, std::nullopt},
        {1, 4.1f, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> got = h->heightAt(c.x, c.z);
        // Stops here on a mismatch, so the dereference of c.height below cannot meet an empty
        // optional.
        ASSERT_EQ(got.has_value(), c.height.has_value()) << c.x << "," << c.z;
        if (got) {
            EXPECT_NEAR(*got, *c.height, 1e-5f) << c.x << "," << c.z;
        }
    }
    Heightfield bad = *h;
    // Leaves 11 samples for a 4 × 3 grid. A field of the wrong size must give no height even at a
    // point inside its extent.
    bad.heights.pop_back();
    EXPECT_FALSE(bad.valid());
    EXPECT_FALSE(bad.heightAt(1, 1));
}

TEST_F(ShapeTest, RayHitsATerrainAtTheHeightItGives) {
    GameObject& ground = world.create("Terrain");
    ground.transform().setPosition({-3, 1, 5});
    // With this scale and position the terrain covers x from -3 to 6 and z from 5 to 9. World (0,
    // 7) maps back to local (3 / 1.5, 2) = (2, 2), the top of the bump.
    ground.transform().setLocalScale({1.5f, 2, 1});
    auto& terrain = ground.add<TerrainCollider>();
    terrain.heightfield = hill();
    const float points[][2] = {{-2.9f, 5.1f}, {0, 7}, {-1, 8.5f}, {2.2f, 6.1f}, {4.4f, 8.9f}, {1, 6}, {3.5f, 8}};
    for (const auto& p : points) {
        // The collider's own answer is the reference for the ray, so the triangles Bullet collides
        // with must be split along the same diagonal as heightAt uses.
        std::optional<float> expected = terrain.heightAt(p[0], p[1]);
        ASSERT_TRUE(expected) << p[0] << "," << p[1];
        std::optional<float> hit = groundUnder(p[0], p[1]);
        ASSERT_TRUE(hit) << p[0] << "," << p[1];
        EXPECT_NEAR(*hit, *expected, 1e-3f) << p[0] << "," << p[1];
    }
    EXPECT_FALSE(terrain.heightAt(-3.5f, 6));
    EXPECT_FALSE(groundUnder(-3.5f, 6));
    EXPECT_NEAR(groundUnder(0, 7).value_or(0), 1 + 3 * 2, 1e-3f);  // the bump's top, scaled
}

TEST_F(ShapeTest, BallRestsOnAMeshAndRollsOffItsEdge) {
    auto quad = std::make_shared<TriangleMesh>();
    quad->vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    // Both triangles are wound so that their normals point up: for 0, 2, 1 the cross product of
    // the edges (4, 0, 4) and (4, 0, 0) is (0, 16, 0).
    quad->indices = {0, 2, 1, 0, 3, 2};
    GameObject& floor = world.create("Floor");
    floor.transform().setPosition({0, 1, 0});
    floor.add<MeshCollider>().mesh = quad;
    GameObject& on = ball("On", {0.5f, 3, 0});
    GameObject& off = ball("Off", {3, 3, 0});  // beside the mesh: nothing under it
    steps(150);
    // Floor at y = 1 plus the radius 0.5. The x check below makes sure the ball has not drifted
    // across the seam between the triangles.
    EXPECT_NEAR(on.transform().position().y, 1.5f, 0.03f);
    EXPECT_NEAR(on.transform().position().x, 0.5f, 0.01f);
    EXPECT_LT(off.transform().position().y, -5);
    // Bounds are in world space and extents are half sizes: the 4 m wide quad gives 2.
    const Bounds b = floor.get<MeshCollider>()->bounds();
    EXPECT_NEAR(b.center.y, 1, 1e-5f);
    EXPECT_NEAR(b.extents.x, 2, 1e-5f);
}

TEST_F(ShapeTest, CompoundPartsCollideWhereTheyAre) {
    // A table of two blocks under one collider, turned a quarter about y and lifted.
    GameObject& table = world.create("Table");
    table.transform().setPosition({0, 1, 0});
    table.transform().setRotation(glm::angleAxis(glm::radians(90.0f), Vec3{0, 1, 0}));
    auto& compound = table.add<CompoundCollider>();
    // The turn carries local (3, 0, 0) to world (0, 1, -3), so the box top is at y = 1.5. The
    // sphere's local (-3, 1, 0) lands at (0, 2, 3).
    compound.parts.push_back({CollisionShape::box({0.5f, 0.5f, 0.5f}), {3, 0, 0}, Quat{1, 0, 0, 0}});
    compound.parts.push_back({CollisionShape::sphere(1), {-3, 1, 0}, Quat{1, 0, 0, 0}});
    // Turned a quarter, local +x lies along world -z.
    GameObject& onBox = ball("OnBox", {0, 4, -3}, 0.25f);
    GameObject& between = ball("Between", {0, 4, 0}, 0.25f);
    EXPECT_NEAR(groundUnder(0, 3).value_or(0), 1 + 1 + 1, 1e-3f);  // the sphere's top
    steps(120);
    EXPECT_NEAR(onBox.transform().position().y, 1.5f + 0.25f, 0.03f);
    // Nothing lies at z = 0 between the parts, so this ball falls through. A single hull or box
    // around the whole compound would have caught it.
    EXPECT_LT(between.transform().position().y, -5);
    const Bounds b = compound.bounds();
    // The box reaches z = -3 - 0.5, the sphere z = 3 + 1 and y = 2 + 1, so the bounds must take in
    // the turned parts.
    EXPECT_NEAR(b.min().z, -3.5f, 1e-4f);
    EXPECT_NEAR(b.max().z, 4, 1e-4f);
    EXPECT_NEAR(b.max().y, 3, 1e-4f);
}

TEST_F(ShapeTest, MalformedDataIsRefusedAndCollidesWithNothing) {
    auto broken = std::make_shared<TriangleMesh>();
    broken->vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}};
    // Index 7 points past the three vertices.
    broken->indices = {0, 1, 7};
    auto flat = std::make_shared<Heightfield>();
    flat->columns = 3;
    flat->rows = 3;
    flat->heights = {0, 0, 0};  // too few
    // Must exist before the colliders do, to catch what is logged when their data is refused.
    log::Capture cap;
    auto& meshCollider = world.create("Mesh").add<MeshCollider>();
    meshCollider.mesh = broken;
    world.create("Terrain").add<TerrainCollider>().heightfield = flat;
    world.create("Nothing").add<MeshCollider>();
    EXPECT_FALSE(groundUnder(0.5f, 0.5f));
    GameObject& b = ball("Ball", {0.5f, 2, 0.5f});
    steps(60);
    EXPECT_LT(b.transform().position().y, 0);
    // One line each, although a raycast and 60 ticks had the chance to meet the bad data again.
    EXPECT_EQ(cap.count("mesh collider's indices"), 1);
    EXPECT_EQ(cap.count("heightfield is malformed"), 1);
    std::vector<Vec3> v;
    std::vector<int> t;
    meshCollider.worldShape().appendTriangles({0, 0, 0}, Quat{1, 0, 0, 0}, v, t);
    EXPECT_TRUE(t.empty());
}

// Navigation reads these triangles, so the winding matters: the normal of (a, b, c) is cross(b -
// a, c - a) and has to point away from the solid.
TEST(CollisionShapeTriangles, FaceOutOfTheSolidWhereTheShapeIsPlaced) {
    auto normalsOf = [](const CollisionShape& s, Vec3 at, Quat q) {
        std::vector<Vec3> v;
        std::vector<int> t;
        s.appendTriangles(at, q, v, t);
        std::vector<Vec3> n;
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
            n.push_back(glm::normalize(glm::cross(b - a, c - a)));
            if (s.kind == CollisionShape::Kind::Box) {
                // The box is convex, so a face points outward exactly when its normal agrees with
                // the direction from the centre to the face.
                EXPECT_GT(glm::dot(n.back(), (a + b + c) / 3.0f - at), 0);
            }
        }
        return std::make_pair(v, n);
    };
    // A box: 12 triangles, each facing away from its centre.
    const Vec3 at{1, 2, 3};
    auto [bv, bn] = normalsOf(CollisionShape::box({1, 0.5f, 2}), at, Quat{1, 0, 0, 0});
    ASSERT_EQ(bn.size(), 12u);
    for (Vec3 p : bv) EXPECT_NEAR(std::abs(p.y - at.y), 0.5f, 1e-5f);
    // A heightfield: every triangle faces up, and its vertices are the samples.
    CollisionShape field;
    field.kind = CollisionShape::Kind::Heightfield;
    field.heightfield = hill();
    auto [hv, hn] = normalsOf(field, {0, 0, 0}, Quat{1, 0, 0, 0});
    ASSERT_EQ(hn.size(), 3u * 2u * 2u);
    for (Vec3 n : hn) EXPECT_GT(n.y, 0);
    // Vertex 5 is row 1, column 1 in a grid four wide: the bump, at (1 * 2, 3, 1 * 2).
    EXPECT_EQ(hv[5], (Vec3{2, 3, 2}));
    // A compound: its parts where it puts them, turned with it.
    CollisionShape compound;
    compound.kind = CollisionShape::Kind::Compound;
    compound.parts.push_back({CollisionShape::box(Vec3{0.5f}), {2, 0, 0}, Quat{1, 0, 0, 0}});
    auto [cv, cn] = normalsOf(compound, {0, 0, 0}, glm::angleAxis(glm::radians(90.0f), Vec3{0, 0, 1}));
    ASSERT_EQ(cn.size(), 12u);
    Vec3 mid{0};
    // Averages the box's eight corners. The quarter turn about z takes the part's offset (2, 0, 0)
    // to (0, 2, 0), which the centre must match.
    for (Vec3 p : cv) mid += p / 8.0f;
    EXPECT_NEAR(mid.x, 0, 1e-5f);
    EXPECT_NEAR(mid.y, 2, 1e-5f);
}

}  // namespace
}  // namespace pf
