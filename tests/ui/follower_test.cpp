// A UI element floating over a world object: placed in its parent's rect, and kept inside it
// when asked to, however far off screen the object stands.
#include "platform/ui/follower.h"

#include "platform/render/render.h"
#include "tests/ui/ui_fixture.h"

using namespace uitest;

namespace {

class FollowerTest : public UiFixture {
protected:
    FollowerTest() {
        GameObject& camObj = world.create("Main Camera");
        camObj.tag = "MainCamera";
        camObj.transform().setPosition({0, 0, -10});
        camObj.add<Camera>();
    }
};

}  // namespace

TEST_F(FollowerTest, PlacedInItsParentAndKeptInsideWhenAsked) {
    GameObject& root = canvas().gameObject();
    // A parent inset from the screen's corner, as a safe area below a banner is.
    GameObject& area = box(root, "Area", {0, 150, 1080, 1770});
    GameObject& target = world.create("Target");
    GameObject& bubble = box(area, "Bubble", {0, 0, 200, 100});
    bubble.get<ui::UIRect>()->pivot = {0.5f, 0.5f};
    auto& follower = bubble.add<ScreenFollower>();
    follower.target = target;

    struct Case {
        const char* name;
        Vec3 at;
        bool keepInside;
    };
    const Case cases[] = {
        {"in view", {0, 0, 0}, false},
        {"far to the left, kept inside", {-40, 0, 0}, true},
        {"far above, kept inside", {0, 60, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.transform().setPosition(c.at);
        follower.keepInside = c.keepInside;
        frame();
        Vec3 sp = Camera::main()->worldToScreenPoint(c.at);
        auto r = bubble.get<ui::UIRect>()->screenRect();
        ASSERT_TRUE(r.has_value());
        if (!c.keepInside) {
            // Centred on the object's screen point, the parent's offset counted once.
            EXPECT_NEAR(r->center().x, sp.x, 1e-2f);
            EXPECT_NEAR(r->center().y, sp.y, 1e-2f);
        } else {
            EXPECT_GE(r->x, -1e-2f);
            EXPECT_GE(r->y, 150 - 1e-2f);
            EXPECT_LE(r->x + r->width, 1080 + 1e-2f);
            EXPECT_LE(r->y + r->height, 1920 + 1e-2f);
        }
    }
}
