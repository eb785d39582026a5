// The event system: which widget gets the pointer, what makes a click, scene bindings with a
// constant argument, toggles in a group, sliders, scroll views, input fields, and the
// pointer-over test of the screen UI.
#include <functional>

#include "platform/kits/wheel_list.h"
#include "platform/log/log.h"
#include "tests/ui/ui_fixture.h"

using namespace uitest;

namespace {

// Stands in for a game component whose operations the scene binds to buttons.
class Receiver : public Component {
public:
    std::vector<std::string> calls;
    void AnimalAniSet(std::string name) { calls.push_back("AnimalAniSet " + name); }
    void ChangedToggle(std::string name) { calls.push_back("ChangedToggle " + name); }
    void SetMusic(bool on) { calls.push_back(on ? "SetMusic on" : "SetMusic off"); }
    void SetVolume(float v) { calls.push_back("SetVolume " + std::to_string(v)); }
};
const Methods<Receiver> kReceiverMethods{"Receiver",
                                         {{"AnimalAniSet", &Receiver::AnimalAniSet},
                                          {"ChangedToggle", &Receiver::ChangedToggle},
                                          {"SetMusic", &Receiver::SetMusic},
                                          {"SetVolume", &Receiver::SetVolume}}};

class EventSystemTest : public UiFixture {
protected:
    EventSystemTest() { root = &canvas().gameObject(); }
    GameObject* root;
};

}  // namespace

TEST_F(EventSystemTest, TopmostWidgetGetsTheClick) {
    button(*root, "Under", {100, 100, 300, 300});
    button(*root, "Over", {200, 200, 300, 300});
    tap({250, 250});  // both cover it: the later one is drawn on top
    tap({150, 150});  // only the first
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over", "Under"}));

    // A canvas with a higher sort order is on top even if it came first; on equal order
    // the later canvas is.
    clicks.clear();
    GameObject& popup = canvas("Popup", 5).gameObject();
    button(popup, "PopupButton", {0, 0, 600, 600});
    GameObject& later = canvas("Later", 0).gameObject();
    button(later, "LaterButton", {0, 0, 600, 600});
    tap({250, 250});
    popup.setActive(false);
    tap({250, 250});
    EXPECT_EQ(clicks, (std::vector<std::string>{"PopupButton", "LaterButton"}));

    // A click needs the press and the release on the same widget.
    clicks.clear();
    later.setActive(false);
    input.press(150, 150);
    frame();
    input.move(450, 450);
    input.release(450, 450);
    frame();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, PressAndReleaseInOneFrameClick) {
    button(*root, "Play", {0, 0, 200, 200});
    input.press(50, 50);
    input.release(50, 50);
    frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

TEST_F(EventSystemTest, ButtonsThatCannotBeClicked) {
    auto& locked = button(*root, "Locked", {0, 0, 200, 200});
    locked.interactable = false;
    auto& off = button(*root, "Off", {300, 0, 200, 200});
    off.setEnabled(false);
    int presses = 0;
    locked.onPress.add([&] { ++presses; });

    input.press(100, 100);
    frame();
    // A locked button still covers what lies below it.
    EXPECT_TRUE(events.isPointerOverGameObject());
    input.release(100, 100);
    frame();
    tap({400, 100});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(locked.click());

    locked.interactable = true;
    tap({100, 100});
    EXPECT_EQ(clicks, std::vector<std::string>{"Locked"});
    EXPECT_EQ(presses, 1);
}

TEST_F(EventSystemTest, PressAndReleaseEventsAndSpriteSwap) {
    auto& talk = button(*root, "Talk", {0, 0, 200, 200});
    talk.targetGraphic = talk.gameObject().get<ui::Image>();
    talk.normalSprite = "Mic";
    talk.pressedSprite = "MicPressed";
    std::vector<std::string> seen;
    talk.onPress.add([&] { seen.push_back("press"); });
    talk.onRelease.add([&] { seen.push_back("release"); });

    input.press(100, 100);
    frame();
    EXPECT_TRUE(talk.isPressed());
    EXPECT_EQ(talk.targetGraphic->sprite, "MicPressed");
    // Released away from it: released, not clicked.
    input.move(900, 900);
    input.release(900, 900);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(talk.targetGraphic->sprite, "Mic");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, SceneBindingWithAConstantArgument) {
    auto& pet = world.create("Pet").add<Receiver>();
    auto& b = button(*root, "AnimalAniSet 13", {0, 0, 200, 200});
    b.onClick.bind(pet, "AnimalAniSet", std::string("13"));
    tap({100, 100});
    EXPECT_EQ(pet.calls, std::vector<std::string>{"AnimalAniSet 13"});
    EXPECT_EQ(clicks, std::vector<std::string>{"AnimalAniSet 13"});  // code listeners too

    // Unknown names and vanished targets are logged, never dropped silently.
    log::Capture cap;
    b.onClick.bindings = {{pet, "NoSuchOperation", {}}};
    tap({100, 100});
    EXPECT_TRUE(cap.contains("NoSuchOperation"));
    b.onClick.bindings = {{pet, "AnimalAniSet", std::string("2")}};
    world.destroyImmediate(pet.gameObject());
    tap({100, 100});
    EXPECT_TRUE(cap.contains("destroyed target"));
}

TEST_F(EventSystemTest, ToggleGroupKeepsOneOn) {
    auto& mixer = world.create("UIMixer").add<Receiver>();
    auto& group = world.create("Effects", root).add<ui::ToggleGroup>();
    std::vector<std::string> order;
    std::vector<ui::Toggle*> toggles;
    for (std::string name : {"Common", "Robot", "Zombie"}) {
        GameObject& go = box(*root, "ChangedToggle " + name, {static_cast<float>(toggles.size()) * 300, 0, 200, 200});
        go.add<ui::Image>();
        auto& t = go.add<ui::Toggle>();
        t.group = &group;
        t.onValueChanged.bind(mixer, "ChangedToggle", name);
        t.onValueChanged.add([&order, name](bool on) { order.push_back(name + (on ? " on" : " off")); });
        toggles.push_back(&t);
    }
    toggles[0]->setIsOnWithoutNotify(true);
    EXPECT_TRUE(order.empty());

    tap({400, 100});  // Robot
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    // The one switched off reports first, so the last stored name is the chosen one.
    EXPECT_EQ(order, (std::vector<std::string>{"Common off", "Robot on"}));
    EXPECT_EQ(mixer.calls, (std::vector<std::string>{"ChangedToggle Common", "ChangedToggle Robot"}));

    // Clicking the one that is on keeps it on and reports nothing.
    order.clear();
    tap({400, 100});
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_TRUE(order.empty());

    group.allowSwitchOff = true;
    tap({400, 100});
    EXPECT_FALSE(group.anyTogglesOn());

    // A bound operation may take the toggle's own value instead of a constant.
    auto& music = *toggles[2];
    music.group = nullptr;
    music.onValueChanged.bindings.clear();
    music.onValueChanged.bindValue(mixer, "SetMusic");
    mixer.calls.clear();
    tap({700, 100});
    tap({700, 100});
    EXPECT_EQ(mixer.calls, (std::vector<std::string>{"SetMusic on", "SetMusic off"}));
}

TEST_F(EventSystemTest, SliderFollowsThePointer) {
    GameObject& go = box(*root, "Volume", {100, 100, 400, 40});
    go.add<ui::Image>();
    auto& s = go.add<ui::Slider>();
    auto& pet = world.create("Pet").add<Receiver>();
    s.onValueChanged.bindValue(pet, "SetVolume");
    input.press(200, 120);  // a quarter across
    frame();
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    input.move(700, 120);  // beyond the end: clamped
    frame();
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    input.release(700, 120);
    frame();
    EXPECT_EQ(pet.calls.size(), 2u);

    s.maxValue = 10;
    s.wholeNumbers = true;
    tap({300, 120});  // 5.0
    EXPECT_EQ(s.value(), 5.0f);
    s.setValue(2.5f);  // halves round to even
    EXPECT_EQ(s.value(), 2.0f);
    s.setValue(-3);
    EXPECT_EQ(s.value(), 0.0f);
}

// A slider draws its own track and handle; it takes the pointer there without an image of its
// own, also over a panel that takes presses behind it and on the handle's half beyond an end.
TEST_F(EventSystemTest, ASliderWithoutAnImageTakesTheDragOfItsHandleAndTapsOnItsTrack) {
    GameObject& panel = box(*root, "Panel", {0, 0, 800, 400});
    panel.add<ui::Image>();
    GameObject& go = box(panel, "Volume", {100, 100, 400, 40});
    auto& s = go.add<ui::Slider>();
    s.setValueWithoutNotify(1);
    auto& pet = world.create("Pet").add<Receiver>();
    s.onValueChanged.bindValue(pet, "SetVolume");

    input.press(500, 120);  // on the handle at the right end
    frame();
    input.move(400, 120);
    frame();
    input.move(200, 125);
    frame();
    input.release(200, 125);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    EXPECT_EQ(pet.calls, (std::vector<std::string>{"SetVolume 0.750000", "SetVolume 0.250000"}));

    struct Tap {
        Vec2 at;
        float value;
    };
    const Tap taps[] = {
        {{300, 110}, 0.5f},  // the track's middle
        {{85, 120}, 0.0f},   // the handle's half before the start
        {{515, 130}, 1.0f},  // and after the end
        {{560, 120}, 1.0f},  // beyond the handle: the panel's, the value stays
        {{300, 160}, 1.0f},  // above the track
    };
    for (const Tap& t : taps) {
        tap(t.at);
        EXPECT_FLOAT_EQ(s.value(), t.value) << t.at.x << " " << t.at.y;
    }
}

TEST_F(EventSystemTest, ScrollViewDragsInsteadOfClicking) {
    GameObject& view = box(*root, "ChatView", {0, 0, 600, 400});
    view.add<ui::Image>();
    auto& scroll = view.add<ui::ScrollRect>();
    scroll.horizontal = false;
    // Content 1000 tall, its top at the view's top.
    GameObject& content = world.create("Content", &view);
    auto& cr = content.add<ui::UIRect>();
    cr.anchorMin = {0, 1};
    cr.anchorMax = {1, 1};
    cr.pivot = {0.5f, 1};
    cr.sizeDelta = {0, 1000};
    scroll.content = &cr;
    button(content, "Bubble", {0, 0, 600, 1000});
    frame();
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f, 1e-5f);

    input.press(300, 200);
    frame();
    for (int i = 1; i <= 3; ++i) {
        input.move(300, 200 + 50.0f * static_cast<float>(i));
        frame();
        EXPECT_GT(scroll.velocity.y, 0) << "frame " << i;
    }
    EXPECT_NEAR(cr.anchoredPosition.y, 150, 1e-3f);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f - 150.0f / 600.0f, 1e-4f);
    input.release(300, 350);
    frame();
    EXPECT_TRUE(clicks.empty());

    // Let go fast, it coasts on and stops at the bottom end of the content.
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(scroll.velocity, Vec2(0, 0));
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.0f, 1e-5f);
    EXPECT_NEAR(cr.anchoredPosition.y, 600, 1e-3f);

    // What scrolled out of the view cannot be touched there.
    EXPECT_TRUE(clicks.empty());
    tap({300, 700});
    EXPECT_FALSE(events.isPointerOverGameObject());
    EXPECT_TRUE(clicks.empty());

    scroll.setVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(cr.anchoredPosition.y, 300, 1e-3f);
    scroll.setVerticalNormalizedPosition(1);
    EXPECT_NEAR(cr.anchoredPosition.y, 0, 1e-3f);
    // A short press on it is still a click.
    tap({300, 200});
    EXPECT_EQ(clicks, std::vector<std::string>{"Bubble"});
}

// A scroll view or wheel list shows its children only inside its viewport, and they are hit
// only there: a part of them outside lies over nothing, and what is under it takes the click.
TEST_F(EventSystemTest, AViewsChildrenAreHitOnlyInsideItsViewport) {
    struct Case {
        const char* name;
        // Builds the view under `parent`; returns the object the child goes under, whose
        // viewport is 100…500 across and 300…600 up.
        std::function<GameObject&(GameObject& parent)> view;
    };
    const Case cases[] = {
        {"scroll view",
         [this](GameObject& parent) -> GameObject& {
             GameObject& v = box(parent, "View", {100, 300, 400, 300});
             v.add<ui::ScrollRect>();
             return v;
         }},
        {"scroll view with a viewport",
         [this](GameObject& parent) -> GameObject& {
             GameObject& v = box(parent, "View", {100, 200, 400, 500});
             auto& scroll = v.add<ui::ScrollRect>();
             GameObject& port = box(v, "Viewport", {0, 100, 400, 300});
             scroll.viewport = *port.get<ui::UIRect>();
             return port;
         }},
        {"scroll view inside a larger one",
         [this](GameObject& parent) -> GameObject& {
             GameObject& outer = box(parent, "Outer", {0, 0, 1080, 1000});
             outer.add<ui::ScrollRect>();
             GameObject& v = box(outer, "View", {100, 300, 400, 300});
             v.add<ui::ScrollRect>();
             return v;
         }},
        {"wheel list",
         [this](GameObject& parent) -> GameObject& {
             GameObject& v = box(parent, "View", {100, 300, 400, 300});
             v.add<kits::WheelList>();
             return v;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& holder = box(*root, "Holder", {0, 0, 1080, 1920});
        button(holder, "Below", {0, 0, 1080, 200});
        GameObject& view = c.view(holder);
        // From the bottom of the screen to 300 above the viewport, drawn over "Below".
        ui::Button& child = button(view, "Child", {0, -300, 400, 900});
        child.gameObject().get<ui::Image>()->color = {1, 0, 0, 1};
        frame();

        struct Point {
            Vec2 at;
            const char* hit;  // "" for nothing
        };
        const Point points[] = {
            {{300, 450}, "Child"},  // inside the viewport
            {{300, 100}, "Below"},  // under the viewport, over the child and "Below"
            {{300, 250}, ""},       // under the viewport, over the child only
            {{300, 750}, ""},       // above it
            {{50, 450}, ""},        // beside it
        };
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << p.at.x << "," << p.at.y);
            GameObject* hit = ui::raycast(world, p.at);
            EXPECT_EQ(hit ? hit->name : "", p.hit);
            input.move(p.at.x, p.at.y);
            frame();
            EXPECT_EQ(events.isPointerOverGameObject(), *p.hit != 0);
            clicks.clear();
            tap(p.at);
            EXPECT_EQ(clicks, *p.hit ? std::vector<std::string>{p.hit} : std::vector<std::string>{});
        }
        world.destroyImmediate(holder);
    }
}

TEST_F(EventSystemTest, InputFieldFocusTypingAndEndEdit) {
    GameObject& go = box(*root, "InputField", {0, 0, 600, 100});
    go.add<ui::Image>();
    auto& field = go.add<ui::InputField>();
    field.characterLimit = 8;
    std::vector<std::string> ended;
    field.onEndEdit.add([&](std::string t) { ended.push_back(t); });
    button(*root, "Send", {700, 0, 200, 100});

    tap({100, 50});
    EXPECT_TRUE(field.isFocused());
    input.typeText("h\xC3\xA9llo");
    frame();
    input.tapKey(Key::Backspace);
    input.typeText("!");
    frame();
    EXPECT_EQ(field.text(), "h\xC3\xA9ll!");
    input.typeText(" world");
    frame();
    EXPECT_EQ(field.text(), "h\xC3\xA9ll!");  // "world" passes eight characters (not bytes): refused whole

    tap({800, 50});  // pressing elsewhere ends the edit
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"h\xC3\xA9ll!"});
    EXPECT_EQ(clicks, std::vector<std::string>{"Send"});

    tap({100, 50});
    input.tapKey(Key::Return);
    frame();
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(EventSystemTest, InputFieldRefusesAtItsLimitFromAWholeWordAndShowsIt) {
    GameObject& go = box(*root, "InputField", {0, 0, 600, 100});
    go.add<ui::Image>();
    auto& field = go.add<ui::InputField>();
    field.characterLimit = 10;
    GameObject& notice = box(go, "Full", {0, 0, 100, 40});
    notice.setActive(false);
    field.limitNotice = notice;

    struct Case {
        const char* what;
        const char* before;  // in the field already
        const char* typed;   // in one frame
        const char* after;
        bool refused;
    };
    const Case cases[] = {
        {"fits", "", "ab cd", "ab cd", false},
        {"exactly the limit", "hello", " worl", "hello worl", false},
        {"a word that does not fit", "", "hello wonderful world", "hello", true},
        {"punctuation stays with its word", "", "hello, world!", "hello,", true},
        {"the limit between two words", "", "abcd efghi jk", "abcd efghi", true},
        {"typed text is never cut", "hello wor", "ld", "hello wor", true},
        {"one more letter at the limit", "hello worl", "d", "hello worl", true},
        {"one word longer than the field", "", "abcdefghijklmno", "abcdefghij", true},
        {"ideographs have no words to keep whole", "",
         "\xE6\x88\x91\xE5\x96\x9C\xE6\xAC\xA2\xE5\x90\x83\xE8\x8B\xB9\xE6\x9E\x9C\xE5\x92\x8C\xE9\xA6\x99"
         "\xE8\x95\x89\xE8\xBF\x98\xE6\x9C\x89",
         "\xE6\x88\x91\xE5\x96\x9C\xE6\xAC\xA2\xE5\x90\x83\xE8\x8B\xB9\xE6\x9E\x9C\xE5\x92\x8C\xE9\xA6\x99"
         "\xE8\x95\x89\xE8\xBF\x98",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.setText("");
        field.setText(c.before);
        events.setSelectedGameObject(&go);
        input.typeText(c.typed);
        frame();
        EXPECT_EQ(field.text(), c.after);
        EXPECT_EQ(field.refused(), c.refused);
        EXPECT_EQ(notice.activeSelf(), c.refused);
    }
    // The notice stays while the field is full and goes once the text is shorter.
    frame();
    EXPECT_TRUE(notice.activeSelf());
    input.tapKey(Key::Backspace);
    frame();
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_FALSE(field.refused());
}

TEST_F(EventSystemTest, PointerOverScreenUi) {
    GameObject& panel = box(*root, "Panel", {0, 0, 500, 500});
    auto& img = panel.add<ui::Image>();
    GameObject& label = box(*root, "Label", {600, 0, 300, 100});
    auto& text = label.add<ui::Text>();
    text.text = "Coins";

    struct Case {
        const char* name;
        std::function<void()> setup;
        Vec2 at;
        bool over;
    };
    const Case cases[] = {
        {"over the image", [] {}, {100, 100}, true},
        {"over the label", [] {}, {700, 50}, true},
        {"outside both", [] {}, {550, 800}, false},
        {"image no raycast target", [&] { img.raycastTarget = false; }, {100, 100}, false},
        {"image disabled",
         [&] {
             img.raycastTarget = true;
             img.setEnabled(false);
         },
         {100, 100},
         false},
        {"panel hidden",
         [&] {
             img.setEnabled(true);
             panel.setActive(false);
         },
         {100, 100},
         false},
        {"canvas disabled",
         [&] {
             panel.setActive(true);
             root->get<ui::Canvas>()->setEnabled(false);
         },
         {100, 100},
         false},
        {"canvas back", [&] { root->get<ui::Canvas>()->setEnabled(true); }, {100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        input.move(c.at.x, c.at.y);
        frame();
        EXPECT_EQ(events.isPointerOverGameObject(), c.over);
    }

    // Per finger.
    input.press(100, 100);
    input.touchBegin(1, 800, 800);
    frame();
    EXPECT_TRUE(events.isPointerOverGameObject(0));
    EXPECT_FALSE(events.isPointerOverGameObject(1));
    EXPECT_FALSE(events.isPointerOverGameObject(2));
}

TEST_F(EventSystemTest, SubmitClicksTheSelectedButton) {
    button(*root, "Jump", {0, 0, 200, 200});
    auto& other = button(*root, "Other", {300, 0, 200, 200});
    events.setSelectedGameObject(&other.gameObject());
    input.tapKey(Key::Return);
    frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Other"});
    tap({100, 100});  // a press selects too
    EXPECT_EQ(events.selectedGameObject()->name, "Jump");
}

TEST_F(EventSystemTest, SelectingATextFieldGivesItTheFocusAndSelectingElseTakesItAway) {
    GameObject& go = box(*root, "InputField", {0, 0, 600, 100});
    go.add<ui::Image>();
    auto& field = go.add<ui::InputField>();
    std::vector<std::string> ended;
    field.onEndEdit.add([&](std::string t) { ended.push_back(t); });
    auto& send = button(*root, "Send", {700, 0, 200, 100});

    events.setSelectedGameObject(&go);
    EXPECT_TRUE(field.isFocused());
    input.typeText("hi");
    frame();
    EXPECT_EQ(field.text(), "hi");
    events.setSelectedGameObject(&send.gameObject());
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"hi"});
    input.tapKey(Key::Return);
    frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Send"});

    events.setSelectedGameObject(&go);
    events.setSelectedGameObject(nullptr);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended.size(), 2u);
}
