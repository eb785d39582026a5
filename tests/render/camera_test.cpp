// Cameras: the axis and screen conventions the game's numbers rely on, screen/world round
// trips, rays through the pointer, agreement with the GL matrices, and the main-camera lookup.
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "platform/core/world.h"
#include "platform/render/render.h"

using namespace pf;

namespace {

class CameraTest : public ::testing::Test {
protected:
    // Cameras take their pixel size from this service, so it must be registered before a test asks
    // for screen coordinates.
    CameraTest() { world.setService(&screen); }

    // Adds another camera on every call and removes none. The default tag makes it a candidate for
    // Camera::main(), so tests that want a bystander pass a different one.
    Camera& camera(Vec3 pos, Vec3 euler, bool ortho = false, std::string tag = "MainCamera") {
        GameObject& go = world.create("Cam");
        go.tag = std::move(tag);
        go.transform().setPosition(pos);
        go.transform().setEulerAngles(euler);
        Camera& c = go.add<Camera>();
        c.orthographic = ortho;
        return c;
    }

    // Declared before the world, which holds its address, and therefore destroyed after it.
    Screen screen{.width = 1080, .height = 1920};
    World world;
};

void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST_F(CameraTest, ConventionsOfADefaultCamera) {
    Camera& c = camera({0, 0, 0}, {0, 0, 0});
    // Straight ahead is the screen centre, at its distance as depth.
    expectNear(c.worldToScreenPoint({0, 0, 10}), {540, 960, 10}, 1e-3f);
    // +X is right on screen, +Y is up (origin bottom-left).
    EXPECT_GT(c.worldToScreenPoint({1, 0, 10}).x, 540);
    EXPECT_GT(c.worldToScreenPoint({0, 1, 10}).y, 960);
    // The top edge of the view at 60° vertical field of view.
    float top = 10 * std::tan(30 * math::kDeg2Rad);
    // Half the view height at depth 10 is 10 * tan(30°), about 5.77, so that point must land on
    // the top row, 1920.
    EXPECT_NEAR(c.worldToScreenPoint({0, top, 10}).y, 1920, 1e-2f);
    // Behind the camera reads a negative depth.
    EXPECT_LT(c.worldToScreenPoint({0, 0, -5}).z, 0);

    // Yaw 90° looks along +X.
    Camera& turned = camera({0, 0, 0}, {0, 90, 0}, false, "Untagged");
    expectNear(turned.worldToScreenPoint({10, 0, 0}), {540, 960, 10}, 1e-3f);
}

TEST_F(CameraTest, ScreenWorldRoundTripAndRays) {
    struct Case {
        const char* name;
        Vec3 pos, euler;
        bool ortho;
    };
    const Case cases[] = {
        {"perspective at origin", {0, 0, 0}, {0, 0, 0}, false},
        {"perspective tilted and moved", {3, 5, -8}, {25, 140, 10}, false},
        {"orthographic", {-2, 1, 4}, {10, -30, 0}, true},
    };
    // Given in the camera's own space and all in front of it, so each z is also the depth expected
    // on screen.
    const Vec3 points[] = {{0.3f, -0.2f, 6}, {-2, 1.5f, 12}, {4, 3, 30}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Camera& c = camera(k.pos, k.euler, k.ortho);
        for (Vec3 local : points) {
            Vec3 point = c.transform().transformPoint(local);
            Vec3 s = c.worldToScreenPoint(point);
            EXPECT_NEAR(s.z, local.z, 1e-3f);
            // The depth in s.z is what makes the way back unique; x and y alone fix only a ray.
            expectNear(c.screenToWorldPoint(s), point, 2e-3f);
            expectNear(c.viewportToWorldPoint(c.worldToViewportPoint(point)), point, 2e-3f);

            // The ray through the point's screen position passes through the point.
            Ray r = c.screenPointToRay(s);
            EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
            // With a unit direction, the dot product is the distance along the ray to the spot
            // nearest the point. If the ray is right, that spot is the point itself.
            float along = glm::dot(point - r.origin, r.direction);
            EXPECT_GT(along, 0);
            EXPECT_LT(glm::distance(r.at(along), point), 2e-3f);
        }
    }
}

TEST_F(CameraTest, AgreesWithTheGlMatrices) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera& c = camera({1, 2, -3}, {15, 60, 0}, ortho);
        Vec3 point = c.transform().transformPoint({0.7f, -0.4f, 9});
        Vec4 clip = c.projectionMatrix() * c.viewMatrix() * Vec4(point, 1);
        // The division by w gives the perspective; in the orthographic case w is 1 and it changes
        // nothing.
        Vec3 ndc = Vec3(clip) / clip.w;
        Vec3 s = c.worldToScreenPoint(point);
        // Maps -1 to 1 onto 0 to 1080, so 0 becomes the centre, 540. This checks the camera's own
        // screen arithmetic against what the matrices would draw.
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, s.x, 0.05f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, s.y, 0.05f);
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
    Camera& c = camera({0, 0, 0}, {0, 0, 0}, true);
    c.orthographicSize = 1;
    expectNear(c.screenToWorldPoint({540, 1920, 0}), {0, 1, 0}, 1e-4f);
    // The half width follows from the aspect ratio: 1080 / 1920 gives 0.5625 units for a half
    // height of 1.
    expectNear(c.screenToWorldPoint({1080, 960, 0}), {1080.0f / 1920.0f, 0, 0}, 1e-4f);
    Ray r = c.screenPointToRay({0, 0, 0});
    // Even from the corner pixel the ray runs straight ahead: orthographic rays are parallel and
    // differ only in origin.
    expectNear(r.direction, {0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r.origin.z, c.nearClipPlane, 1e-5f);
}

TEST_F(CameraTest, PixelSizeFollowsTheScreen) {
    Camera& c = camera({0, 0, 0}, {0, 0, 0});
    // Changed after the camera was made, so a size remembered at creation would fail.
    screen.width = 2340;
    screen.height = 1080;
    EXPECT_EQ(c.pixelWidth(), 2340);
    EXPECT_EQ(c.pixelHeight(), 1080);
    expectNear(c.worldToScreenPoint({0, 0, 5}), {1170, 540, 5}, 1e-3f);
}

TEST_F(CameraTest, MainCameraLookup) {
    EXPECT_EQ(Camera::main(), nullptr);
    camera({0, 0, 0}, {0, 0, 0}, false, "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);

    // Both have the right tag, so it is the disabled component and the inactive object that rule
    // them out.
    Camera& disabled = camera({0, 0, 0}, {0, 0, 0});
    disabled.setEnabled(false);
    Camera& inactive = camera({0, 0, 0}, {0, 0, 0});
    inactive.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);

    Camera& first = camera({0, 0, 0}, {0, 0, 0});
    camera({0, 0, 0}, {0, 0, 0});
    // With two usable candidates, the one created earlier wins.
    EXPECT_EQ(Camera::main(), &first);
    inactive.gameObject().setActive(true);
    // It was created before "first", so it takes over as soon as it is active: creation order
    // decides, not the moment of activation.
    EXPECT_EQ(Camera::main(), &inactive);

    world.destroyImmediate(inactive.gameObject());
    // The lookup must not hold on to the destroyed camera. The disabled one is older than "first"
    // but is still passed over.
    EXPECT_EQ(Camera::main(), &first);
}
