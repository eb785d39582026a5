// Canvas scaling against the screen, and rect layout by anchors, pivot, size and scale.
#include "tests/ui/ui_fixture.h"

using namespace uitest;

namespace {

// Compares within a thousandth of a pixel, since the expected values come out of float scaling. A
// missing rect fails the assertion and returns from this helper before the dereferences; the
// calling test still goes on.
void expectRect(std::optional<Rect> got, Rect want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->x, want.x, 1e-3f);
    EXPECT_NEAR(got->y, want.y, 1e-3f);
    EXPECT_NEAR(got->width, want.width, 1e-3f);
    EXPECT_NEAR(got->height, want.height, 1e-3f);
}

class LayoutTest : public UiFixture {};

}  // namespace

TEST_F(LayoutTest, CanvasScaleFactor) {
    using Mode = ui::Canvas::ScreenMatchMode;
    struct Case {
        int sw, sh;
        Mode mode;
        float match;
        float expect;
    };
    const Case cases[] = {
        {1080, 1920, Mode::MatchWidthOrHeight, 0, 1},
        {540, 960, Mode::MatchWidthOrHeight, 0, 0.5f},
        {2160, 1920, Mode::MatchWidthOrHeight, 0, 2},
        {2160, 1920, Mode::MatchWidthOrHeight, 1, 1},
        {2160, 960, Mode::MatchWidthOrHeight, 0.5f, 1},
        {1080, 2340, Mode::MatchWidthOrHeight, 1, 2340.0f / 1920.0f},
        // Expand: the reference fits inside every shape; the canvas grows along the longer side.
        {1080, 1920, Mode::Expand, 0, 1},
        {1920, 1080, Mode::Expand, 0, 1080.0f / 1920.0f},
        {2048, 1536, Mode::Expand, 0, 1536.0f / 1920.0f},
        {1536, 2048, Mode::Expand, 0, 2048.0f / 1920.0f},
        {1080, 2340, Mode::Expand, 1, 1},
        {720, 1280, Mode::Expand, 0, 720.0f / 1080.0f},
        // Shrink: the reference covers the screen.
        {1920, 1080, Mode::Shrink, 0, 1920.0f / 1080.0f},
        {1536, 2048, Mode::Shrink, 0, 1536.0f / 1080.0f},
        {1080, 2340, Mode::Shrink, 0, 2340.0f / 1920.0f},
    };
    auto& go = world.create("Canvas");
    auto& c = go.add<ui::Canvas>();
    c.referenceResolution = {1080, 1920};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sw << "x" << k.sh << " mode " << static_cast<int>(k.mode) << " match "
                                        << k.match);
        screen.width = k.sw;
        screen.height = k.sh;
        c.screenMatchMode = k.mode;
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactor(), k.expect, 1e-5f);
        EXPECT_NEAR(c.size().x, static_cast<float>(k.sw) / k.expect, 1e-2f);
        if (k.mode == Mode::Expand) {
            EXPECT_GE(c.size().x, 1080 - 1e-2f);
            EXPECT_GE(c.size().y, 1920 - 1e-2f);
        }
    }
    c.scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    c.constantScaleFactor = 3;
    EXPECT_EQ(c.scaleFactor(), 3.0f);
}

// The two kits scale alike: a canvas that expands from a reference and a kit root fitting
// both sides of the same reference put as many pixels in a unit on every shape.
TEST_F(LayoutTest, ExpandingCanvasAndKitFittingBothSidesAgree) {
    auto& c = world.create("Canvas").add<ui::Canvas>();
    c.referenceResolution = {480, 854};
    c.screenMatchMode = ui::Canvas::ScreenMatchMode::Expand;
    GameObject& rootObj = ui::createKitRoot(world);
    auto& kit = *rootObj.get<ui::KitRoot>();
    kit.manualWidth = 480;
    kit.manualHeight = 854;
    kit.fitWidth = kit.fitHeight = true;
    const Vec2 shapes[] = {{1080, 1920}, {720, 1280}, {1536, 2048}, {1920, 1080}, {2048, 1536}, {1080, 2340}};
    for (Vec2 s : shapes) {
        SCOPED_TRACE(testing::Message() << s.x << "x" << s.y);
        screen.width = static_cast<int>(s.x);
        screen.height = static_cast<int>(s.y);
        EXPECT_NEAR(c.scaleFactor() * kit.pixelSizeAdjustment(), 1, 1e-4f);
    }
}

TEST_F(LayoutTest, AnchorsPivotAndSize) {
    // A 480 × 800 reference on a 1080 × 1800 screen: 2.25 pixels per unit.
    screen.width = 1080;
    screen.height = 1800;
    auto& c = world.create("Canvas").add<ui::Canvas>();
    // Width and height both give 2.25 (1080 / 480 and 1800 / 800), so the match setting can't
    // affect these cases.
    c.referenceResolution = {480, 800};
    GameObject& root = c.gameObject();

    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expect;  // pixels
    };
    const float k = 2.25f;
    // The size is added to the span between the anchors. "Stretch inset" is 480 - 20 = 460 units
    // wide, or 1035 pixels, and its centre pivot leaves 10 units on each side. "Top-right corner"
    // hangs by its own top-right corner, so its left edge is 110 units in from the right.
    const Case cases[] = {
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 1800}},
        {"stretch inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {10 * k, 20 * k, 1080 - 20 * k, 1800 - 40 * k}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10 * k, 20 * k, 100 * k, 50 * k}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {1080 - 110 * k, 1800 - 60 * k, 100 * k, 50 * k}},
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {540 - 50 * k, 900 - 50 * k, 100 * k, 100 * k}},
        {"centre, pivot at its top",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 1},
         {0, 0},
         {100, 100},
         {540 - 50 * k, 900 - 100 * k, 100 * k, 100 * k}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 90}, {0, 30 * k, 1080, 90 * k}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        GameObject& go = world.create(t.name, &root);
        auto& r = go.add<ui::UIRect>();
        r.anchorMin = t.anchorMin;
        r.anchorMax = t.anchorMax;
        r.pivot = t.pivot;
        r.anchoredPosition = t.pos;
        r.sizeDelta = t.size;
        expectRect(r.screenRect(), t.expect);
    }
}

TEST_F(LayoutTest, NestedRectsAndScaleAboutThePivot) {
    // This canvas has factor 1, so the numbers below are units and pixels alike.
    GameObject& root = canvas().gameObject();
    GameObject& panel = box(root, "Panel", {100, 200, 400, 600});
    GameObject& child = box(panel, "Child", {10, 10, 100, 100});
    // A plain object in between passes its parent's rect through.
    GameObject& group = world.create("Group", &panel);
    GameObject& grandchild = box(group, "Grandchild", {0, 0, 50, 50});

    expectRect(child.get<ui::UIRect>()->screenRect(), {110, 210, 100, 100});
    expectRect(grandchild.get<ui::UIRect>()->screenRect(), {100, 200, 50, 50});

    // The panel shrinks to half about its centre; children follow.
    auto& pr = *panel.get<ui::UIRect>();
    // The pivot is the point that anchoredPosition places. Moving it from the corner to the centre
    // needs the position moved by half the size too: 100 + 200 and 200 + 300.
    pr.pivot = {0.5f, 0.5f};
    pr.anchoredPosition = {300, 500};  // same place, centre pivot
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    // Half of 400 x 600 about the fixed centre (300, 500) starts at (200, 350). The child's offset
    // of 10 halves as well, hence 205 and 355.
    expectRect(pr.screenRect(), {200, 350, 200, 300});
    expectRect(child.get<ui::UIRect>()->screenRect(), {205, 355, 50, 50});
    // Scale changes the screen rect but not the layout size.
    EXPECT_EQ(pr.size(), Vec2(400, 600));

    // Scale 0 (a panel animating in) collapses everything to a point.
    panel.transform().setLocalScale({0, 0, 1});
    // A collapsed rect still has a value, with zero width; only a rect outside a canvas has none.
    EXPECT_EQ(child.get<ui::UIRect>()->screenRect()->width, 0.0f);

    // Outside a canvas there is no screen rect.
    GameObject& loose = world.create("Loose");
    EXPECT_FALSE(loose.add<ui::UIRect>().screenRect().has_value());
}

TEST_F(LayoutTest, SafeArea) {
    screen.width = 1080;
    screen.height = 2340;
    // Y grows upward, so a rect that starts at 0 and is 2250 high leaves the strip at the top
    // free.
    screen.safeArea = {0, 0, 1080, 2250};  // a 90-pixel notch at the top
    auto& c = canvas();
    c.referenceResolution = {480, 800};
    c.matchWidthOrHeight = 0;
    GameObject& area = world.create("SafeArea", &c.gameObject());
    auto& r = area.add<ui::UIRect>();
    r.fitToSafeArea(screen);
    expectRect(r.screenRect(), {0, 0, 1080, 2250});
    Rect inCanvas = c.safeAreaInCanvas();
    // Width alone sets the factor here, 1080 / 480 = 2.25, which makes 2250 pixels 1000 units.
    EXPECT_NEAR(inCanvas.height, 2250 / 2.25f, 1e-3f);

    // An empty safe area means the whole screen.
    screen.safeArea = {};
    r.fitToSafeArea(screen);
    expectRect(r.screenRect(), {0, 0, 1080, 2340});
}
