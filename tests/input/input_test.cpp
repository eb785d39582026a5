// Input: queued events applied at the frame start, pointer flags across frames, touches that
// never lose a phase, keys and named buttons, and the SDL translation of the desktop.
#include "platform/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/log/log.h"

using namespace pf;

namespace {

// The order down, held, up is what the positional initializers below rely on.
struct Flags {
    bool down, held, up;
};

Flags flags(const Input& in) {
    return {in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0)};
}

}  // namespace

TEST(InputPointerTest, FlagsAcrossFrames) {
    Input in;
    in.press(100, 200);
    // Nothing is visible before a frame applies the queue.
    EXPECT_FALSE(in.getMouseButtonDown(0));

    // One frame of the story: what the script does before the frame starts, and what the button
    // must read after it.
    struct Step {
        const char* what;
        std::function<void(Input&)> act;
        Flags expect;
    };
    // The first step has no action because the press was queued before the loop. Down is true for
    // one frame, held lasts until the release, and up is true for the release frame alone.
    const Step steps[] = {
        {"press", {}, {true, true, false}},
        {"hold", {}, {false, true, false}},
        {"drag", [](Input& i) { i.move(130, 260); }, {false, true, false}},
        {"release", [](Input& i) { i.release(130, 260); }, {false, false, true}},
        {"idle", {}, {false, false, false}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // An empty function means that only a frame passes; calling it would throw.
        if (s.act) s.act(in);
        in.beginFrame();
        Flags f = flags(in);
        EXPECT_EQ(f.down, s.expect.down);
        EXPECT_EQ(f.held, s.expect.held);
        EXPECT_EQ(f.up, s.expect.up);
    }
    EXPECT_EQ(in.mousePosition(), Vec3(130, 260, 0));
    // The last step was idle, so the pointer keeps its position while its delta falls back to
    // zero.
    EXPECT_EQ(in.mouseDelta(), Vec2(0, 0));
}

TEST(InputPointerTest, PressMoveReleaseInOneFrame) {
    Input in;
    in.press(10, 20);
    in.move(40, 80);
    in.release(50, 90);
    in.beginFrame();

    // Both edges read true in that frame; the button is no longer held.
    EXPECT_TRUE(in.getMouseButtonDown(0));
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_EQ(in.mousePosition(), Vec3(50, 90, 0));
    // The delta spans the whole frame, from the starting point (0, 0) to the release at (50, 90),
    // and not just the last stretch of 10 by 10.
    EXPECT_EQ(in.mouseDelta(), Vec2(50, 90));
    // The flags fold a frame into one state; the event list keeps each step in order with its own
    // position.
    ASSERT_EQ(in.pointerEvents().size(), 3u);
    EXPECT_EQ(in.pointerEvents()[0].type, PointerEventType::Press);
    EXPECT_EQ(in.pointerEvents()[0].position, Vec2(10, 20));
    EXPECT_EQ(in.pointerEvents()[1].type, PointerEventType::Move);
    EXPECT_EQ(in.pointerEvents()[2].type, PointerEventType::Release);

    // The finger shows Began first and Ended in the next frame, then is gone.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    // The finger's first frame includes the move to (40, 80), but the release position is held
    // back until the Ended phase is shown.
    EXPECT_EQ(in.getTouch(0).position, Vec2(40, 80));
    // No new input arrives here; this frame only delivers the phase that was held back. The mouse
    // flags do not wait for it, so up is already false again.
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.getTouch(0).position, Vec2(50, 90));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(in.pointerEvents().empty());
}

TEST(InputTouchTest, PhasesAndExtraFingers) {
    Input in;
    in.press(100, 100);
    in.beginFrame();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);

    in.move(130, 90);
    in.touchBegin(1, 500, 500);
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).fingerId, 0);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    // From (100, 100) to (130, 90) gives (30, -10).
    EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(30, -10));
    EXPECT_EQ(in.getTouch(1).fingerId, 1);
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Began);

    in.touchEnd(1, 510, 500);
    in.beginFrame();
    // Finger 0 got no event this frame: it stays in the list as Stationary with a zero delta,
    // while finger 1 reports its end beside it.
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in.getTouch(0).deltaPosition, Vec2(0, 0));
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Ended);

    in.release(130, 90);
    in.beginFrame();
    // Finger 1 showed Ended in the frame before and has now dropped out, which leaves the
    // pointer's finger alone in the list.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);

    // A hover move is no touch at all.
    in.move(5, 5);
    // The pointer moves with no button held, so it must not create a finger.
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputKeysTest, HeldTappedAndNamed) {
    Input in;
    in.keyDown(Key::Back);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyDown(Key::Back));
    EXPECT_TRUE(in.getKey(Key::Back));
    // The named button Cancel is driven by the Back key.
    EXPECT_TRUE(in.getButtonDown("Cancel"));
    EXPECT_TRUE(in.anyKeyDown());
    // A frame without events clears the down edge but leaves the key held until its keyUp.
    in.beginFrame();
    EXPECT_FALSE(in.getKeyDown(Key::Back));
    EXPECT_TRUE(in.getKey(Key::Back));
    in.keyUp(Key::Back);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyUp(Key::Back));
    EXPECT_FALSE(in.getKey(Key::Back));

    // A tap presses and releases within one frame, so both edges read true while held is already
    // false, as for the mouse above.
    in.tapKey(Key::F9);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyDown(Key::F9));
    EXPECT_TRUE(in.getKeyUp(Key::F9));
    EXPECT_FALSE(in.getKey(Key::F9));
    in.beginFrame();
    EXPECT_FALSE(in.getKeyDown(Key::F9));

    // Injected from game code: effective at once, "down" only in its frame.
    in.setVirtualButton("Jump", true);
    // Read before any beginFrame, unlike keys, whose events wait in the queue. The up edge below
    // is read the same way.
    EXPECT_TRUE(in.getButtonDown("Jump"));
    in.beginFrame();
    EXPECT_FALSE(in.getButtonDown("Jump"));
    EXPECT_TRUE(in.getButton("Jump"));
    in.setVirtualButton("Jump", false);
    EXPECT_TRUE(in.getButtonUp("Jump"));
    // An unknown button name reads as not pressed instead of failing.
    EXPECT_FALSE(in.getButtonDown("NoSuchButton"));

    // The name Escape parses to Back, so one key value serves both; a name that matches nothing
    // gives None.
    EXPECT_EQ(keyFromName("Escape"), Key::Back);
    EXPECT_EQ(keyFromName("Alpha5"), Key::Alpha5);
    EXPECT_EQ(keyFromName("Nope"), Key::None);
    EXPECT_EQ(keyName(Key::F9), "F9");
}

TEST(InputKeysTest, AxesDoNotAddUpAndVirtualWins) {
    Input in;
    in.keyDown(Key::Right);
    in.keyDown(Key::D);
    in.keyDown(Key::Down);
    in.beginFrame();
    // Right and D both push the same way, yet the axis stays at 1 and does not reach 2.
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);
    EXPECT_EQ(in.getAxis("Vertical"), -1.0f);
    in.setVirtualAxis("Horizontal", -0.25f);
    // The virtual value replaces the keys' value and is not added to it: -0.25, not 0.75. Clearing
    // it brings the held keys back.
    EXPECT_EQ(in.getAxis("Horizontal"), -0.25f);
    in.clearVirtualAxis("Horizontal");
    EXPECT_EQ(in.getAxis("Horizontal"), 1.0f);
    EXPECT_EQ(in.getAxis("Unknown"), 0.0f);
}

TEST(InputErrorsTest, MalformedSequencesAreLoggedAndIgnored) {
    log::Capture cap;
    Input in;
    in.release(1, 1);        // never pressed
    in.press(1, 1, 7);       // no such button
    in.touchBegin(0, 1, 1);  // finger 0 belongs to the pointer
    in.beginFrame();
    // None of the three bad calls may leave a trace in the state; each is only named in the log.
    EXPECT_FALSE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(cap.contains("not held"));
    EXPECT_TRUE(cap.contains("button 7"));
    EXPECT_TRUE(cap.contains("finger 0"));

    // An index past the end is logged and still returns a reference that can be read.
    const Touch& t = in.getTouch(3);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_TRUE(cap.contains("getTouch(3)"));
}

// ---- SDL translation

namespace {

// The default for which stands for a real mouse; SDL_TOUCH_MOUSEID marks events SDL derives from a
// finger. Zero-initializing the event leaves no random values in the fields not set here.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// A repeat other than zero marks a key event that the system makes while the key is held down.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1, and not as pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

}  // namespace

TEST(SdlInputTest, MouseIsFlippedAndScaledToScreenPixels) {
    Input in;
    SdlInputBackend sdl(in);
    // A 540 × 960 window showing a 1080 × 1920 screen.
    sdl.setWindowSize(540, 960, 1080, 1920);
    EXPECT_TRUE(sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)));
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    // The scale is 1080 / 540 = 2, so x is 20; y is 40 from the top, which is 1879 counted from
    // the bottom.
    EXPECT_EQ(in.mousePosition(), Vec3(20, 1919 - 40, 0));

    // The top-left and bottom-left corners of the window.
    sdl.handle(mouseButton(SDL_MOUSEBUTTONUP, 0, 0));
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.mousePosition().y, 1919);

    sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 0, 959, SDL_BUTTON_RIGHT));
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonDown(1));
    EXPECT_FALSE(in.getMouseButtonDown(0));
    // Window row 959 becomes 1918 screen pixels from the top, so the lowest row lands on 1919 -
    // 1918 = 1 and not on 0.
    EXPECT_NEAR(in.mousePosition().y, 1.0f, 1e-4f);

    // Mouse events that SDL makes up from fingers are not counted twice.
    EXPECT_FALSE(sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
}

TEST(SdlInputTest, KeysMapToTheGameKeys) {
    struct Case {
        SDL_Keycode sym;
        Key expect;
    };
    const Case cases[] = {{SDLK_ESCAPE, Key::Back},
                          {SDLK_AC_BACK, Key::Back},
                          {SDLK_F9, Key::F9},
                          {SDLK_5, Key::Alpha5},
                          {SDLK_w, Key::W}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sym);
        // A fresh Input for each case, so that a key left over from one, such as Back from the
        // first, cannot satisfy the next.
        Input in;
        SdlInputBackend sdl(in);
        EXPECT_TRUE(sdl.handle(key(SDL_KEYDOWN, c.sym)));
        EXPECT_TRUE(sdl.handle(key(SDL_KEYDOWN, c.sym, 1)));  // auto-repeat: swallowed
        in.beginFrame();
        EXPECT_TRUE(in.getKeyDown(c.expect));
        sdl.handle(key(SDL_KEYUP, c.sym));
        in.beginFrame();
        EXPECT_TRUE(in.getKeyUp(c.expect));
        EXPECT_FALSE(in.getKey(c.expect));
    }
    Input in;
    SdlInputBackend sdl(in);
    // A key without a mapping is reported as not handled, in contrast to the repeat above, which
    // is handled but has no effect.
    EXPECT_FALSE(sdl.handle(key(SDL_KEYDOWN, SDLK_F1)));
}

TEST(SdlInputTest, FirstFingerIsThePointerOthersAreExtraTouches) {
    Input in;
    SdlInputBackend sdl(in);
    sdl.setWindowSize(100, 200, 100, 200);
    sdl.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    sdl.handle(finger(SDL_FINGERDOWN, 78, 0.1f, 0.9f));
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
    // Window and screen have the same size, so nothing is scaled: 0.5 × 100 = 50 and 199 - 0.25 ×
    // 200 = 149.
    EXPECT_EQ(in.mousePosition(), Vec3(50, 149, 0));
    ASSERT_EQ(in.touchCount(), 2);
    // SDL's own finger ids can be any number; the second finger, 78, appears to the game as finger
    // 1.
    EXPECT_EQ(in.getTouch(1).fingerId, 1);

    sdl.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    sdl.handle(finger(SDL_FINGERUP, 78, 0.1f, 0.9f));
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonUp(0));
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Ended);

    // The next first finger drives the pointer again.
    sdl.handle(finger(SDL_FINGERDOWN, 79, 0.0f, 0.0f));
    // With both earlier fingers lifted, a finger with a new id takes the pointer role, so the role
    // is not tied to the first id seen.
    in.beginFrame();
    EXPECT_TRUE(in.getMouseButtonDown(0));
}
