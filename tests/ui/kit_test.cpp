// The second widget kit: root scaling, the UI camera's ray test, kit widgets as click
// targets, and the script helpers that find and list UI elements of both kits.
#include <nlohmann/json.hpp>

#include "platform/kits/wheel_list.h"
#include "platform/render/render.h"
#include "tests/ui/ui_fixture.h"

using namespace uitest;

namespace {

class KitTest : public UiFixture {
protected:
    KitTest() { root = &ui::createKitRoot(world); }

    ui::KitWidget& widget(const std::string& name, Vec2 localPos, Vec2 size, bool collider, int depth = 0) {
        GameObject& go = world.create(name, root);
        go.transform().setLocalPosition({localPos.x, localPos.y, 0});
        auto& w = go.add<ui::KitWidget>();
        w.width = size.x;
        w.height = size.y;
        w.collider = collider;
        w.depth = depth;
        return w;
    }

    GameObject* root;
};

void expectRect(std::optional<Rect> got, Rect want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->x, want.x, 1e-2f);
    EXPECT_NEAR(got->y, want.y, 1e-2f);
    EXPECT_NEAR(got->width, want.width, 1e-2f);
    EXPECT_NEAR(got->height, want.height, 1e-2f);
}

}  // namespace

TEST_F(KitTest, RootKeepsItsReferenceAcrossTheScreen) {
    auto& kit = *root->get<ui::KitRoot>();
    struct Case {
        bool fitWidth, fitHeight;
        int sw, sh;
        float activeHeight;
    };
    const Case cases[] = {
        {true, false, 1080, 1920, 480.0f * 1920 / 1080},
        {true, false, 1080, 2340, 480.0f * 2340 / 1080},
        {false, true, 1920, 1080, 800},
        {true, true, 1080, 1200, 800},  // wider than the reference: the height decides
        {false, false, 1080, 1920, 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
        kit.fitWidth = c.fitWidth;
        kit.fitHeight = c.fitHeight;
        screen.width = c.sw;
        screen.height = c.sh;
        EXPECT_NEAR(kit.activeHeight(), c.activeHeight, 1e-2f);
        kit.refresh();
        EXPECT_NEAR(root->transform().localScale().x, 2 / c.activeHeight, 1e-7f);
    }
}

TEST_F(KitTest, WidgetRectOnScreen) {
    // 480 kit units across 1080 pixels: 2.25 pixels per unit, origin at the screen centre.
    auto& w = widget("Button", {100, -200}, {100, 40}, true);
    frame();
    expectRect(w.screenRect(), {540 + 100 * 2.25f - 112.5f, 960 - 200 * 2.25f - 45, 225, 90});
    auto c = ui::elementCenter(world, "Button");
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->x, 540 + 225, 1e-2f);
    EXPECT_NEAR(c->y, 960 - 450, 1e-2f);
}

TEST_F(KitTest, PointerOverNeedsAnActiveWidgetWithACollider) {
    auto& solid = widget("Solid", {0, 0}, {100, 100}, true);
    widget("Picture", {-150, 0}, {100, 100}, false);
    frame();
    struct Case {
        const char* name;
        std::function<void()> setup;
        Vec2 at;
        bool over;
    };
    const Case cases[] = {
        {"on the collider widget", [] {}, {540, 960}, true},
        {"on a widget without collider", [] {}, {540 - 150 * 2.25f, 960}, false},
        {"off every widget", [] {}, {100, 100}, false},
        {"widget hidden", [&] { solid.gameObject().setActive(false); }, {540, 960}, false},
        {"widget shown", [&] { solid.gameObject().setActive(true); }, {540, 960}, true},
        {"camera off",
         [&] { root->transform().find("Camera")->gameObject().get<Camera>()->setEnabled(false); },
         {540, 960},
         false},
        {"camera on",
         [&] { root->transform().find("Camera")->gameObject().get<Camera>()->setEnabled(true); },
         {540, 960},
         true},
        {"root hidden", [&] { root->setActive(false); }, {540, 960}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        input.move(c.at.x, c.at.y);
        frame();
        EXPECT_EQ(events.kitIsPointerOver(), c.over);
        // The kit is not the screen UI.
        EXPECT_FALSE(events.isPointerOverGameObject());
    }
}

TEST_F(KitTest, KitButtonsClickByDepth) {
    auto& back = widget("Back", {0, 0}, {200, 200}, true, 5);
    back.gameObject().add<ui::Button>().onClick.add([this] { clicks.push_back("Back"); });
    auto& front = widget("Front", {0, 0}, {100, 100}, true, 1);
    front.gameObject().add<ui::Button>().onClick.add([this] { clicks.push_back("Front"); });
    frame();
    tap({540, 960});  // both cover it; the higher depth wins although created first
    front.depth = 9;
    tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Front"}));

    // A screen-UI overlay sits above the kit.
    clicks.clear();
    GameObject& overlay = canvas("Overlay").gameObject();
    button(overlay, "Overlay", {0, 0, 1080, 1920});
    tap({540, 960});
    EXPECT_EQ(clicks, std::vector<std::string>{"Overlay"});
}

// A kit wheel shows its items only inside its own rect, and they are hit only there.
TEST_F(KitTest, AWheelsItemsAreHitOnlyInsideTheWheel) {
    auto& below = widget("Below", {0, -150}, {480, 60}, true);
    below.gameObject().add<ui::Button>().onClick.add([this] { clicks.push_back("Below"); });
    auto& wheel = widget("Wheel", {0, 0}, {200, 100}, false);
    wheel.gameObject().add<kits::WheelList>();
    // 400 units tall around the wheel's centre, over "Below".
    GameObject& item = world.create("Item", &wheel.gameObject());
    auto& w = item.add<ui::KitWidget>();
    w.width = 200;
    w.height = 400;
    w.collider = true;
    w.depth = 2;
    item.add<ui::Button>().onClick.add([this] { clicks.push_back("Item"); });
    frame();

    // 2.25 pixels per unit, origin at the screen centre: the wheel is 960 ± 112.5 up.
    struct Point {
        Vec2 at;
        const char* hit;  // "" for nothing
    };
    const Point points[] = {
        {{540, 960}, "Item"},      // inside the wheel
        {{540, 622.5f}, "Below"},  // under the wheel, over the item and "Below"
        {{540, 800}, ""},          // under the wheel, over the item only
        {{540, 1300}, ""},         // above it
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.at.x << "," << p.at.y);
        GameObject* hit = ui::kitRaycast(world, p.at);
        EXPECT_EQ(hit ? hit->name : "", p.hit);
        clicks.clear();
        tap(p.at);
        EXPECT_EQ(clicks, *p.hit ? std::vector<std::string>{p.hit} : std::vector<std::string>{});
    }
}

TEST_F(KitTest, DumpListsActiveElementsOfBothKits) {
    auto& t = widget("ChangedToggle Robot", {0, 0}, {100, 100}, true).gameObject().add<ui::Toggle>();
    t.setIsOnWithoutNotify(true);
    auto& bar = widget("Progress", {0, 300}, {300, 20}, false).gameObject().add<ui::ProgressBar>();
    bar.numberOfSteps = 5;
    bar.setValue(0.6f);  // snaps to a step of 0.25
    widget("Hidden", {0, -300}, {10, 10}, true).gameObject().setActive(false);
    GameObject& c = canvas().gameObject();
    GameObject& label = box(c, "Coins", {10, 20, 200, 50});
    label.add<ui::Text>().text = "200";
    frame();

    nlohmann::json d = ui::dumpActiveElements(world);
    ASSERT_TRUE(d.is_array());
    std::map<std::string, nlohmann::json> byName;
    for (auto& e : d) byName[e["name"].get<std::string>()] = e;
    EXPECT_EQ(byName.count("Hidden"), 0u);
    EXPECT_EQ(byName.count("Camera"), 0u);
    EXPECT_EQ(byName["ChangedToggle Robot"]["isOn"], true);
    EXPECT_EQ(byName["ChangedToggle Robot"]["kit"], "kit");
    EXPECT_FLOAT_EQ(byName["Progress"]["progress"].get<float>(), 0.5f);
    EXPECT_EQ(byName["Coins"]["text"], "200");
    EXPECT_EQ(byName["Coins"]["kit"], "screen");
    EXPECT_EQ(byName["Coins"]["rect"], nlohmann::json::array({10, 20, 200, 50}));

    EXPECT_FALSE(ui::elementCenter(world, "Hidden").has_value());
    EXPECT_FALSE(ui::elementCenter(world, "Nothing").has_value());
}
