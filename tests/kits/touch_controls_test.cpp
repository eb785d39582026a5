// The on-screen stick and action buttons: values from drags, two fingers at once, the keyboard,
// reads in any update order, holding from code, and the script verbs that hold the stick and
// press a button by name.
#include "platform/kits/touch_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "app/script.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "tests/support/headless.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

// Drives the stick and the action button with simulated touches, keys and calls from code, then
// with script text run on a headless engine. The first tests build one stick and one button on a
// canvas, queue input, step a frame and compare what the controls report with what a component
// updated ahead of them read in that frame. The script tests register a scene of their own, parse
// and run commands on it, and check what a mover added up, the printed output and the error text.
// Queued touches and keys need a frame() before they show, while values held from code can be read
// at once. The constant here is each axis of a unit vector on the diagonal.
constexpr float kRoot2 = 0.70710678f;

// Reads the controls in its own update; created before them, so it updates first.
class Reader : public Component {
public:
    // Keeps the last value read if no stick is active in a later frame.
    Vec2 stick{0, 0};
    // Frames in which the press or release was reported, added up over the whole test.
    int pressed = 0, released = 0;

private:
    void update() override {
        if (const auto* s = kits::TouchStick::active(world())) stick = s->value();
        if (const auto* b = kits::TouchButton::find(world(), "Action1")) {
            // A bool adds 0 or 1, so a total still at 1 after several frames shows that the press
            // was reported in one update and not repeated.
            pressed += b->pressedThisFrame();
            released += b->releasedThisFrame();
        }
    }
};

class TouchControlsTest : public UiFixture {
protected:
    // The stick's base: 300 × 300 at (100, 100), centre (250, 250), radius 150 pixels.
    // Action1: 200 × 200 at (700, 100), key 1.
    void build() {
        reader = &world.create("Reader").add<Reader>();
        GameObject& root = canvas().gameObject();
        GameObject& base = box(root, "Stick", {100, 100, 300, 300});
        base.add<ui::Image>();
        GameObject& knobGo = world.create("Knob", &base);
        auto& k = knobGo.add<ui::UIRect>();
        k.sizeDelta = {100, 100};
        stick = &base.add<kits::TouchStick>();
        stick->knob = k;
        GameObject& b = box(root, "Action1", {700, 100, 200, 200});
        b.add<ui::Image>();
        button = &b.add<kits::TouchButton>();
        button->buttonName = "Action1";
        button->key = Key::Alpha1;
        // One frame passes before a test queues input, so the controls have been updated once with
        // nothing pressed.
        frame();
    }
    // The knob's offset from the middle of the base, (0, 0) at rest. It looks the knob up by path
    // and follows the result unchecked, so build() has to run first.
    Vec2 knob() const { return world.find("Canvas/Stick/Knob")->get<ui::UIRect>()->anchoredPosition; }

    Reader* reader = nullptr;
    kits::TouchStick* stick = nullptr;
    kits::TouchButton* button = nullptr;
};

// For values that went through a division or a scaling. Where the controls promise exact zero the
// tests use EXPECT_EQ instead.
void expectNear(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

// The value is the finger's offset from the base's centre divided by the radius, with Y growing
// upwards, cut back to length 1 when longer. For "back left", (190 - 250) / 150 = -0.4 and (160 -
// 250) / 150 = -0.6.
TEST_F(TouchControlsTest, ADragReadsItsOffsetOverTheRadiusInsideTheUnitDiscAndExactlyZeroOnRelease) {
    build();
    struct Case {
        const char* what;
        // Where the finger goes down and where it is dragged to, in screen pixels.
        Vec2 press, to;
        Vec2 value;
    };
    // The far corner gives (300, 300) / 150 = (2, 2), which keeps its direction and shrinks to
    // length 1. The dead zone swallows 12 / 150 = 0.08, yet 30 / 150 = 0.2 is reported as 0.2, so
    // values past it are not rescaled. A press at 370 reads 0.8 without moving, since the offset
    // counts from the centre and not from where the finger landed. The last case starts at x 450,
    // beyond the base's right edge at 400, and so never takes the stick.
    const Case cases[] = {
        {"centre", {250, 250}, {250, 250}, {0, 0}},
        {"right edge", {250, 250}, {400, 250}, {1, 0}},
        {"half forward", {250, 250}, {250, 325}, {0, 0.5f}},
        {"back left", {250, 250}, {190, 160}, {-0.4f, -0.6f}},
        {"beyond the edge", {250, 250}, {250, 1000}, {0, 1}},
        {"beyond the corner", {250, 250}, {550, 550}, {kRoot2, kRoot2}},
        {"inside the dead zone", {250, 250}, {262, 250}, {0, 0}},
        {"just past the dead zone", {250, 250}, {250, 220}, {0, -0.2f}},
        {"pressed off centre", {370, 250}, {370, 250}, {0.8f, 0}},
        {"begun outside the base", {450, 250}, {300, 250}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The press gets a frame of its own, so the stick has its finger before the drag arrives.
        input.press(c.press.x, c.press.y);
        frame();
        input.move(c.to.x, c.to.y);
        frame();
        expectNear(stick->value(), c.value);
        // The reader ran before the stick in this frame and must still see the new value, not the
        // one from the frame before.
        expectNear(reader->stick, c.value);
        // The knob follows the limited value rather than the finger: a drag 750 pixels up moves it
        // only 150.
        expectNear(knob(), c.value * 150.0f);
        EXPECT_EQ(stick->isAtRest(), c.value == Vec2(0, 0));
        // Lifting the finger also resets the stick for the next case, as all cases share one
        // scene.
        input.release(c.to.x, c.to.y);
        frame();
        EXPECT_EQ(stick->value(), Vec2(0, 0));
        EXPECT_EQ(knob(), Vec2(0, 0));
        // -1 stands for no finger.
        EXPECT_EQ(stick->fingerId(), -1);
    }
}

// The finger stays down throughout: leaving the dead zone brings the value to life without a new
// press. 30 / 50 gives 0.6, above the 0.5 dead zone, and is reported in full.
TEST_F(TouchControlsTest, TheRadiusAndDeadZoneAreSettable) {
    build();
    stick->radius = 50;  // the rect's own units, here pixels
    stick->deadZone = 0.5f;
    input.press(250, 250);
    frame();
    input.move(270, 250);  // 0.4 of 50: inside the dead zone
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    input.move(280, 250);
    frame();
    expectNear(stick->value(), {0.6f, 0});
    // 0.6 of the new radius of 50, so the knob's travel follows the radius too.
    expectNear(knob(), {30, 0});
}

// One long sequence in which fingers stay down from step to step, so the order matters: finger 2
// rests on the base from the middle of the test to its end, and the later steps rely on it.
TEST_F(TouchControlsTest, TheStickKeepsItsFingerWhileAnotherFingerPressesAButton) {
    build();
    input.press(250, 250);  // finger 0 on the stick
    frame();
    input.move(400, 250);
    frame();
    // The middle of the button, which spans 700 to 900 across and 100 to 300 up.
    input.touchBegin(1, 800, 200);  // finger 1 on the button
    frame();
    expectNear(stick->value(), {1, 0});
    EXPECT_TRUE(button->pressedThisFrame());
    EXPECT_TRUE(button->isHeld());
    EXPECT_EQ(button->fingerId(), 1);
    // A third finger on the stick takes nothing from the finger that holds it.
    input.touchBegin(2, 250, 250);
    input.touchMove(1, 900, 900);  // the button's finger slides off: still held
    frame();
    expectNear(stick->value(), {1, 0});
    // The stick stays with the finger that took it first, although finger 2 came down at the
    // base's centre, where it would have read zero.
    EXPECT_EQ(stick->fingerId(), 0);
    EXPECT_TRUE(button->isHeld());
    EXPECT_FALSE(button->pressedThisFrame());
    // Ends outside the button's rectangle: the release belongs to the finger that pressed,
    // wherever it lifts.
    input.touchEnd(1, 900, 900);
    frame();
    EXPECT_TRUE(button->releasedThisFrame());
    EXPECT_EQ(reader->released, 1) << "a reader that updates first sees the release in its frame";
    expectNear(stick->value(), {1, 0});
    // With one more frame the release must be gone, and the reader's totals must not have grown.
    frame();
    EXPECT_FALSE(button->releasedThisFrame());
    EXPECT_EQ(reader->released, 1);
    EXPECT_EQ(reader->pressed, 1);
    // The stick's finger lifts: at rest, though finger 2 still touches the base.
    input.release(400, 250);
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    // Finger 2 does not inherit the stick when finger 0 lifts; only a touch that begins while the
    // stick is free can take it.
    EXPECT_FALSE(stick->isHeld());
    // A finger that begins on the button and slides onto the stick leaves the stick alone.
    input.touchBegin(3, 800, 200);
    frame();
    input.touchMove(3, 250, 250);
    // The last position would read (1, 0) if the stick had taken this finger, so the zero below
    // tells the two outcomes apart.
    input.touchMove(3, 400, 250);
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    EXPECT_TRUE(button->isHeld());
    // An overlay that withholds a frame: both read idle, and then go on with their fingers.
    input.touchBegin(4, 250, 250);
    frame();
    // (100 - 250) / 150 = -1, straight back.
    input.touchMove(4, 250, 100);
    frame();
    // No frame() follows before the reads: the controls have to notice the withheld input when
    // asked.
    input.withholdFrame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    EXPECT_FALSE(button->isHeld());
    frame();
    // No touch was sent again; the value comes from the finger that was down before the withheld
    // frame.
    expectNear(stick->value(), {0, -1});
    EXPECT_TRUE(button->isHeld());
    // Taking up the finger again is not a new press, or game code would act twice on one touch.
    EXPECT_FALSE(button->pressedThisFrame());
}

// Keys add up by direction: opposite keys cancel, two keys for the same direction count once, and
// a diagonal is brought to length 1 so that it is no faster than a straight push.
TEST_F(TouchControlsTest, TheKeyboardSteersTheStickAndPressesTheButtons) {
    build();
    struct Case {
        // Keys that are down together.
        std::vector<Key> held;
        Vec2 value;
    };
    const Case cases[] = {
        {{}, {0, 0}},
        {{Key::Right}, {1, 0}},
        {{Key::A}, {-1, 0}},
        {{Key::Up}, {0, 1}},
        {{Key::S}, {0, -1}},
        {{Key::W, Key::D}, {kRoot2, kRoot2}},
        {{Key::Up, Key::Down}, {0, 0}},
        {{Key::Left, Key::A}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value.x) + "," + testing::PrintToString(c.value.y));
        for (Key k : c.held) input.keyDown(k);
        frame();
        expectNear(stick->value(), c.value);
        // Let go before the next case, or the held keys would add to its value.
        for (Key k : c.held) input.keyUp(k);
        frame();
        EXPECT_EQ(stick->value(), Vec2(0, 0));
    }
    // A finger wins over the keys; without the keyboard the keys do nothing.
    input.keyDown(Key::Right);
    input.press(250, 250);
    frame();
    input.move(250, 400);
    frame();
    expectNear(stick->value(), {0, 1});
    input.release(250, 400);
    frame();
    expectNear(stick->value(), {1, 0});
    // Switched off with the key still down, so the zero comes from the setting and not from a key
    // let go.
    stick->keyboard = false;
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    input.keyUp(Key::Right);

    // The button's key: a tap reads pressed and released in one frame, a hold until let go.
    input.tapKey(Key::Alpha1);
    frame();
    EXPECT_TRUE(button->pressedThisFrame());
    EXPECT_TRUE(button->releasedThisFrame());
    // The tap was over before the frame was read, so code that polls isHeld() alone would miss it.
    EXPECT_FALSE(button->isHeld());
    input.keyDown(Key::Alpha1);
    frame();
    EXPECT_TRUE(button->pressedThisFrame());
    EXPECT_FALSE(button->releasedThisFrame());
    frame();
    EXPECT_TRUE(button->isHeld());
    EXPECT_FALSE(button->pressedThisFrame());
    input.keyUp(Key::Alpha1);
    frame();
    EXPECT_TRUE(button->releasedThisFrame());
    // A changed key takes effect at once, and the old one no longer presses the button.
    button->key = Key::Space;
    input.tapKey(Key::Alpha1);
    frame();
    EXPECT_FALSE(button->pressedThisFrame());
}

// A held value skips the dead zone but not the limit of length 1: (1, 1) is 1.41 long and is held
// at (0.707, 0.707) with a message. A value with a NaN or an infinity is refused and leaves the
// stick at rest.
TEST_F(TouchControlsTest, HeldFromCodeRefusesWhatIsNotANumberAndBringsOtherValuesOntoTheStick) {
    build();
    log::Capture log;
    struct Case {
        Vec2 asked;
        // Whether hold() reports failure; the stick must then not count as held.
        bool refused;
        // What the stick reads after the call, be it as asked, shortened or untouched.
        Vec2 held;
        const char* logged;  // "" none
    };
    const Case cases[] = {
        {{0.25f, -0.5f}, false, {0.25f, -0.5f}, ""},
        {{0, 0.05f}, false, {0, 0.05f}, ""},  // no dead zone for a held value
        {{1, 1}, false, {kRoot2, kRoot2}, "is off the stick"},
        {{-3, 0}, false, {-1, 0}, "is off the stick"},
        {{NAN, 0}, true, {0, 0}, "is not a number"},
        {{0, INFINITY}, true, {0, 0}, "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.asked.x) + "," + testing::PrintToString(c.asked.y));
        // Drops the lines of earlier cases, so a message can only come from this one.
        log.clear();
        auto got = stick->hold(c.asked);
        EXPECT_EQ(!got, c.refused);
        // Read before a frame has passed: a hold works at once, and the check after frame() shows
        // that it also lasts.
        expectNear(stick->value(), c.held);
        EXPECT_EQ(stick->isHeld(), !c.refused);
        frame();
        expectNear(stick->value(), c.held);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        // Also runs after a refused hold, when there is nothing to let go and the value stays
        // zero.
        stick->releaseHold();
        EXPECT_EQ(stick->value(), Vec2(0, 0));
    }
    // A frame whose input is withheld reads idle, then the holds come back.
    stick->hold({0, 1});
    button->setHeld(true);
    frame();
    input.withholdFrame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    EXPECT_FALSE(button->isHeld());
    frame();
    expectNear(stick->value(), {0, 1});
    EXPECT_TRUE(button->isHeld());
    EXPECT_FALSE(button->pressedThisFrame()) << "still the same press";
    stick->releaseHold();
    button->setHeld(false);
    frame();
    EXPECT_TRUE(button->releasedThisFrame());
    // Steps past the release just checked, so the edges read next belong to the new press.
    frame();
    // A button pressed and let go from code within one frame reads both.
    button->setHeld(true);
    // No frame lies between the two calls or before the reads; the press must not be lost because
    // the release came straight after.
    button->setHeld(false);
    EXPECT_TRUE(button->pressedThisFrame());
    EXPECT_TRUE(button->releasedThisFrame());
}

// A control that is switched off drops its finger for good. The stick's finger stays down all
// along while the button's lifts during the hidden time, so both ways of coming back are covered.
TEST_F(TouchControlsTest, HiddenControlsLetGoAndComeBackAtRest) {
    build();
    input.press(250, 250);
    input.touchBegin(1, 800, 200);
    frame();
    input.move(400, 250);
    frame();
    stick->gameObject().setActive(false);
    button->gameObject().setActive(false);
    frame();
    // Hidden controls cannot be found, so callers of active() and find() have to be ready for
    // null.
    EXPECT_EQ(kits::TouchStick::active(world), nullptr);
    EXPECT_EQ(kits::TouchButton::find(world, "Action1"), nullptr);
    input.touchEnd(1, 800, 200);
    frame();
    stick->gameObject().setActive(true);
    button->gameObject().setActive(true);
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0)) << "the finger still down is not taken back";
    EXPECT_EQ(knob(), Vec2(0, 0));
    EXPECT_FALSE(button->isHeld());
    EXPECT_FALSE(button->releasedThisFrame()) << "no release for a press the hidden button lost";
}

// The cover spans 0 to 300 on both axes and hides the base's lower left part. A touch belongs to
// whatever it began on, so dragging it off the cover later still gives the stick nothing.
TEST_F(TouchControlsTest, SomethingDrawnOverAControlTakesTheTouch) {
    build();
    GameObject& cover = box(*world.find("Canvas"), "Cover", {0, 0, 300, 300});
    cover.add<ui::Image>();
    input.press(150, 150);  // under the cover
    frame();
    input.move(400, 250);
    frame();
    EXPECT_EQ(stick->value(), Vec2(0, 0));
    input.release(400, 250);
    frame();
    // Inside the base, which ends at 400, and outside the cover. The offset of 100 on each axis
    // gives 0.67, about 0.94 long and so not shortened.
    input.press(350, 350);  // beside it
    frame();
    expectNear(stick->value(), {100.0f / 150, 100.0f / 150});
}

}  // namespace
}  // namespace uitest

// ---- Script verbs

namespace {

// Drives itself from the controls as a mover would: forward by the stick's Y per second, and
// counts the releases of Action1; its state shows in `dump scene`.
class StickMover : public pf::Component {
public:
    // Adds up Y times the frame time: a full push for two seconds comes to about 2.
    float forward = 0;
    int releases = 0;
    // Written by hand as a JSON object; both values are numbers, so nothing needs quoting.
    std::string dumpState() const override {
        return "{\"forward\":" + std::to_string(forward) + ",\"releases\":" + std::to_string(releases) + "}";
    }

private:
    void update() override {
        if (const auto* s = pf::kits::TouchStick::active(world()))
            forward += s->value().y * world().clock().deltaTime();
        if (const auto* b = pf::kits::TouchButton::find(world(), "Action1")) releases += b->releasedThisFrame();
    }
};

void buildTouchScene(pf::Scene& s) {
    auto& cam = s.create("Main Camera").add<pf::Camera>();
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = {0.45f, 0.7f, 0.4f, 1};
    s.create("Mover").add<StickMover>();
    pf::GameObject& canvas = s.create("Canvas");
    canvas.add<pf::ui::Canvas>().screenMatchMode = pf::ui::Canvas::ScreenMatchMode::Expand;
    // Makes the "TouchControls" object under the canvas, which the tests below look up by path.
    pf::kits::buildTouchControls(canvas, s.world().service<pf::Screen>());
}

struct RunResult {
    bool ok;
    std::string error, out;
};

// Text that does not parse comes back as a failure before the engine is touched. Otherwise the
// commands run on the caller's engine, so successive scripts in one test continue from the state
// the last one left.
RunResult runScript(testing_support::Headless& h, const std::string& text) {
    auto parsed = petapp::parseScript(text);
    if (!parsed.ok()) return {false, parsed.error, ""};
    std::ostringstream out;
    petapp::Runner runner(h.engine(), out);
    const bool ok = runner.run(parsed.commands);
    return {ok, runner.error(), out.str()};
}

// Follows the result unchecked, so the scene has to contain a StickMover.
StickMover& mover(testing_support::Headless& h) {
    return *h.world().findObjectOfType<StickMover>();
}

testing_support::HeadlessOptions touchSceneOptions() {
    testing_support::HeadlessOptions o;
    o.scene = "TouchControls";
    // The name registered here has to match the one in o.scene, or the scene to open would not be
    // found.
    o.extraScenes = [](pf::SceneRegistry& r) { r.add("TouchControls", buildTouchScene); };
    return o;
}

}  // namespace

TEST(TouchScriptTest, StickAndButtonWordsAreCheckedWhenTheScriptIsRead) {
    struct Case {
        const char* text;
        const char* error;  // "" = valid
    };
    const Case cases[] = {
        {"stick 0 1 3\nstick -1 -0.5 0\nbutton Action1\nbutton Action2 0.5\n", ""},
        {"stick 0 1\n", "line 1: stick takes 3 number(s)"},
        {"stick nan 1 3\n", "line 1: stick: \"nan\" is not a number"},
        {"stick 0 inf 3\n", "line 1: stick: \"inf\" is not a number"},
        {"stick 1.5 0 3\n", "line 1: stick: 1.5 is off the stick (X and Y are each from -1 to 1)"},
        {"stick 0 -2 3\n", "line 1: stick: -2 is off the stick (X and Y are each from -1 to 1)"},
        {"stick 0 1 -1\n", "line 1: stick: -1 seconds is out of range (0 to 3600)"},
        {"stick 0 1 1e9\n", "line 1: stick: 1e9 seconds is out of range (0 to 3600)"},
        {"button\n", "line 1: button takes NAME [SECONDS]"},
        {"button Action1 soon\n", "line 1: button takes NAME [SECONDS]"},
        {"button Action1 1 2\n", "line 1: button takes NAME [SECONDS]"},
        {"button Action1 -1\n", "line 1: button: -1 seconds is out of range (0 to 3600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text is compared, line number included, as this is what a script's writer gets
        // to see.
        EXPECT_EQ(petapp::parseScript(c.text).error, c.error);
    }
}

TEST(TouchScriptTest, StickHoldsTheValueForItsSecondsAndButtonPressesByName) {
    testing_support::Headless h(touchSceneOptions());
    RunResult r = runScript(h, "stick 0 1 2\n");
    ASSERT_TRUE(r.ok) << r.error;
    // The margin allows for the hold starting and ending on whole frames.
    EXPECT_NEAR(mover(h).forward, 2.0f, 0.05f);
    const float after = mover(h).forward;
    h.seconds(1);
    // Compared exactly: a stick at rest adds zero in each frame, so nothing may creep in.
    EXPECT_EQ(mover(h).forward, after) << "released after its seconds";
    EXPECT_EQ(pf::kits::TouchStick::active(h.world())->value(), pf::Vec2(0, 0));

    r = runScript(h, "stick -1 -1 1\n");  // a corner is brought onto the edge, with a message
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.out.find("stick: -1 -1 is off the stick; held at -0.707 -0.707"), std::string::npos) << r.out;
    // One second at the shortened Y of -0.7071, not at the -1 the script asked for.
    EXPECT_NEAR(mover(h).forward, after - 0.7071f, 0.05f);

    // Once without seconds and once held for half a second; each has to end in a release of its
    // own.
    r = runScript(h, "button Action1\nbutton Action1 0.5\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(mover(h).releases, 2);
    r = runScript(h, "dump scene\n");  // the controls' state shows in the dump
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(r.out.find(R"("state":{"finger":-1,"held":false,"name":"Action1"})"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("state":{"finger":-1,"held":false,"x":0.0,"y":0.0})"), std::string::npos) << r.out;
    r = runScript(h, "button Jump\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 1: button: no active action button named \"Jump\"");
    // A hidden button gets the same answer as a name that does not exist.
    h.world().find("Canvas/TouchControls/Action2")->setActive(false);
    r = runScript(h, "button Action2\n");
    EXPECT_EQ(r.error, "line 1: button: no active action button named \"Action2\"");
}

// The words are valid, so the script parses; the failure comes when the command looks for a stick
// to hold.
TEST(TouchScriptTest, WithoutAStickTheVerbFailsWithAMessage) {
    testing_support::HeadlessOptions o;
    o.extraScenes = [](pf::SceneRegistry& r) { r.add("Empty", [](pf::Scene& s) { s.create("Nothing"); }); };
    o.scene = "Empty";
    testing_support::Headless h(o);
    RunResult r = runScript(h, "stick 0 1 1\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "line 1: stick: there is no on-screen stick in this scene");
}

// The controls as the painter draws them, upright and sideways; PET_TOUCH_PICTURES=DIR keeps
// the pictures to look at.
TEST(TouchScriptTest, TheControlsAreDrawnWithTheirKnobWhereTheValueIs) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto o = touchSceneOptions();
        o.screenWidth = w;
        o.screenHeight = h;
        testing_support::Headless run(o);
        auto* stick = pf::kits::TouchStick::active(run.world());
        ASSERT_NE(stick, nullptr);
        // About 0.85 long, inside the unit disc, so it is held as given.
        stick->hold({0.6f, 0.6f});
        pf::kits::TouchButton::find(run.world(), "Action1")->setHeld(true);
        run.frames(2);
        EXPECT_EQ(run.world().find("Canvas/TouchControls/Action1")->get<pf::ui::Image>()->sprite,
                  "touch_button_pressed");
        const auto knob =
            run.world().find("Canvas/TouchControls/TouchStick/Knob")->get<pf::ui::UIRect>()->anchoredPosition;
        // 72 is 0.6 of a radius of 120 in the rect's own units, the same on both screen shapes
        // because the canvas does the scaling.
        EXPECT_NEAR(knob.x, 72, 1e-3);
        EXPECT_NEAR(knob.y, 72, 1e-3);
        const char* keep = std::getenv("PET_TOUCH_PICTURES");
        // The width in the name keeps the second picture from overwriting the first.
        const std::filesystem::path file =
            (keep ? std::filesystem::path(keep) : run.dataDir()) / ("touch_controls_" + std::to_string(w) + ".png");
        // Stops the test on failure, since file_size() throws when the file is not there.
        ASSERT_TRUE(run.engine().screenshot(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 0u);
    }
}
