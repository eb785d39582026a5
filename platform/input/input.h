#pragma once
// Pointer, touches, keys and named buttons. Backends (the SDL window, the headless script
// runner) queue events at any time; the runtime applies them with beginFrame() at the very
// start of a frame, so everything read during the frame, fixed steps included, sees the same
// state. Screen positions are pixels, origin bottom-left, y up.
//
// Several events queued for one frame apply in order. A press and a release of the mouse
// button in the same frame both read true that frame (getMouseButtonDown and
// getMouseButtonUp), while getMouseButton reads the state after the last event (released).
// Touches never lose a phase: a finger that begins and ends within one frame shows Began in
// that frame and Ended in the next (the touch list may lag the mouse flags by a frame).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

union SDL_Event;
struct SDL_Window;

namespace pf {

class World;

enum class Key {
    None,
    Back,  // Escape on the desktop, the back key on a phone
    F9,
    Return,
    Backspace,
    Space,
    Tab,
    LeftShift,
    LeftControl,
    LeftAlt,
    Up,
    Down,
    Left,
    Right,
    W,
    A,
    S,
    D,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
};

// Name as scripts and logs write it ("Back", "F9", "Alpha5"); Key::None for unknown names.
std::string_view keyName(Key k);
Key keyFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0};  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class PointerEventType { Press, Move, Release };

// One mouse/pointer event as it was applied this frame (the event system replays them).
struct PointerEvent {
    PointerEventType type = PointerEventType::Move;
    Vec2 position{0};
    int button = 0;
};

class Input {
public:
    static constexpr int kButtons = 3;  // 0 primary (finger), 1 secondary, 2 middle

    // ---- Feeding side (backends, script runner). Queued; applied at the next beginFrame
    // Button 0 is also finger 0 of the touch list.
    void press(float x, float y, int button = 0);
    void move(float x, float y);
    void release(float x, float y, int button = 0);
    // Extra fingers (fingerId > 0); finger 0 is the primary pointer above.
    void touchBegin(int fingerId, float x, float y);
    void touchMove(int fingerId, float x, float y);
    void touchEnd(int fingerId, float x, float y);
    void keyDown(Key key);  // held until keyUp
    void keyUp(Key key);
    void tapKey(Key key);  // down and up in the same frame
    void scroll(float dx, float dy);
    void typeText(std::string utf8);
    void buttonDown(std::string name);  // a named button ("Jump", "Fire1") pressed from outside
    void buttonUp(std::string name);
    void gyroRate(Vec3 radiansPerSecond);
    bool hasQueuedEvents() const { return !queue_.empty(); }

    // ---- Engine side. Called by the runtime first thing in each frame
    void beginFrame();
    // Forget every state and queued event (a fresh run in tests).
    void reset();
    // For the rest of this frame keys, buttons, axes, the pointer and touches read as idle:
    // what the UI was given is all there is (an overlay that owns the screen, a full-screen ad).
    void withholdFrame() { withheld_ = true; }
    bool withheld() const { return withheld_; }

    // ---- Reading side
    bool getMouseButtonDown(int button) const;  // pressed this frame
    bool getMouseButton(int button) const;      // held after this frame's events
    bool getMouseButtonUp(int button) const;    // released this frame
    Vec3 mousePosition() const { return {position_.x, position_.y, 0}; }
    Vec2 mouseDelta() const { return withheld_ ? Vec2{0, 0} : position_ - frameStartPosition_; }
    Vec2 mouseScrollDelta() const { return withheld_ ? Vec2{0, 0} : scroll_; }
    const std::vector<PointerEvent>& pointerEvents() const { return withheld_ ? kNoPointerEvents : pointerEvents_; }

    int touchCount() const { return static_cast<int>(touches().size()); }
    const Touch& getTouch(int index) const;  // out of range: logged, an idle touch
    const std::vector<Touch>& touches() const { return withheld_ ? kNoTouches : touches_; }

    bool getKeyDown(Key key) const { return !withheld_ && keysDown_.count(key) > 0; }
    bool getKey(Key key) const { return !withheld_ && keysHeld_.count(key) > 0; }
    bool getKeyUp(Key key) const { return !withheld_ && keysUp_.count(key) > 0; }
    bool anyKeyDown() const;
    // Text typed this frame (UTF-8).
    const std::string& inputString() const { return withheld_ ? kNoText : text_; }

    // Named buttons: "Submit" (Return), "Cancel" (Back), "Jump" (Space), "Fire1" (left control
    // or mouse 0), "Fire2" (left alt or mouse 1), plus any name pressed by buttonDown or
    // setVirtualButton. Unknown names read false.
    bool getButtonDown(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    // Game-side injection (on-screen controls), effective at once for the rest of the frame.
    void setVirtualButton(std::string_view name, bool down);

    // Axes: "Horizontal" and "Vertical" (arrows or WASD, −1…1, no smoothing) unless a virtual
    // value was set this run; "Mouse X", "Mouse Y" (pointer motion × 0.1), "Mouse ScrollWheel".
    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const { return getAxis(name); }
    void setVirtualAxis(std::string_view name, float value);
    void clearVirtualAxis(std::string_view name);

    bool gyroEnabled = false;
    Vec3 gyroRotationRateUnbiased() const { return gyroEnabled ? gyro_ : Vec3{0}; }
    bool cursorVisible = true;  // the desktop backend applies it

    int64_t frame() const { return frame_; }

private:
    static inline const std::vector<PointerEvent> kNoPointerEvents{};
    static inline const std::vector<Touch> kNoTouches{};
    static inline const std::string kNoText{};

    // One queued event; the fields used depend on the kind.
    struct Queued {
        enum class Kind { Pointer, Touch, Key, Scroll, Text, Button, Gyro } kind = Kind::Pointer;
        PointerEventType pointer = PointerEventType::Move;
        TouchPhase phase = TouchPhase::Began;  // Began, Moved or Ended
        Vec2 pos{0};
        int id = 0;  // mouse button or finger
        Key key = Key::None;
        bool down = false;
        Vec3 rate{0};
        std::string text{};
    };
    struct TouchQ {
        int fingerId;
        TouchPhase phase;
        Vec2 pos;
    };
    struct NamedButton {
        bool held = false;
        int64_t downFrame = -1;
        int64_t upFrame = -1;
    };

    void push(Queued q) { queue_.push_back(std::move(q)); }
    void applyPointer(const Queued& e);
    void applyTouches();
    void setNamed(std::string_view name, bool down);

    std::vector<Queued> queue_;
    bool withheld_ = false;
    std::vector<TouchQ> touchPending_;  // carried over so that no phase is lost

    bool held_[kButtons] = {};
    bool down_[kButtons] = {};
    bool up_[kButtons] = {};
    Vec2 position_{0};
    Vec2 frameStartPosition_{0};
    Vec2 scroll_{0};
    std::vector<PointerEvent> pointerEvents_;
    std::vector<Touch> touches_;
    std::set<Key> keysDown_, keysHeld_, keysUp_;
    std::string text_;
    std::map<std::string, NamedButton, std::less<>> named_;
    std::map<std::string, float, std::less<>> virtualAxes_;
    Vec3 gyro_{0};
    int64_t frame_ = 0;
};

// The current world's input (the runtime registers it with world.setService).
// Fallback (World::serviceOr): an idle input owned by the world, nothing held, pointer resting at (0, 0).
const Input& input();
const Input& inputOf(World& world);

// Translates SDL events for the desktop runtime, which pumps SDL and hands each event here.
// The mouse acts as finger 0; Escape and the Android back key read as Key::Back; window
// coordinates are flipped to a bottom-left origin and scaled to drawable pixels.
class SdlInputBackend {
public:
    explicit SdlInputBackend(Input& input) : input_(&input) {}
    // Window size in window units and the size of the screen it shows, letterboxed.
    void setWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    // Returns whether the event was an input event it used.
    bool handle(const SDL_Event& event);
    // The same for a window that shows a screen of screenWidth × screenHeight pixels at
    // whatever size the window has now (positions are mapped through the letterbox to screen
    // pixels; outside it they fall outside the screen).
    bool handle(const SDL_Event& event, SDL_Window* window, int screenWidth, int screenHeight);

private:
    Vec2 toPixels(float wx, float wy) const;
    Input* input_;
    int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
    bool fingerIsPointer_ = false;  // the first finger drives the primary pointer
    int64_t pointerFinger_ = -1;
    std::map<int64_t, int> fingerIds_;  // SDL finger id → our fingerId (> 0)
};

}  // namespace pf
