/*
 * Turns queued pointer, touch, key, scroll, text, button and gyro events into per-frame state that
 * game code polls. The reporting calls only append to the queue; beginFrame clears the previous
 * frame's edges, replays the queue in order and so makes those events visible together. Touches
 * pass through a second queue, touchPending_, which can hold events back for later frames so that
 * no phase is skipped. setVirtualButton, setVirtualAxis and clearVirtualAxis bypass the queue and
 * act at once.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace pf {
namespace {

// The size is written out, so it must change with the rows: too many rows fail to compile, while
// too few leave an entry with an empty name that keyFromName("") would match.
constexpr std::array<std::pair<Key, std::string_view>, 28> kKeyNames{{
    {Key::Back, "Back"},
    {Key::F9, "F9"},
    {Key::Return, "Return"},
    {Key::Backspace, "Backspace"},
    {Key::Space, "Space"},
    {Key::Tab, "Tab"},
    {Key::LeftShift, "LeftShift"},
    {Key::LeftControl, "LeftControl"},
    {Key::LeftAlt, "LeftAlt"},
    {Key::Up, "Up"},
    {Key::Down, "Down"},
    {Key::Left, "Left"},
    {Key::Right, "Right"},
    {Key::W, "W"},
    {Key::A, "A"},
    {Key::S, "S"},
    {Key::D, "D"},
    {Key::Alpha0, "Alpha0"},
    {Key::Alpha1, "Alpha1"},
    {Key::Alpha2, "Alpha2"},
    {Key::Alpha3, "Alpha3"},
    {Key::Alpha4, "Alpha4"},
    {Key::Alpha5, "Alpha5"},
    {Key::Alpha6, "Alpha6"},
    {Key::Alpha7, "Alpha7"},
    {Key::Alpha8, "Alpha8"},
    {Key::Alpha9, "Alpha9"},
    {Key::None, "None"},
}};

// Keys and mouse buttons behind the built-in named buttons.
struct ButtonMap {
    std::string_view name;
    Key key;
    int mouseButton;  // −1 none
};
constexpr std::array<ButtonMap, 5> kButtonMap{{
    {"Submit", Key::Return, -1},
    {"Cancel", Key::Back, -1},
    {"Jump", Key::Space, -1},
    {"Fire1", Key::LeftControl, 0},
    {"Fire2", Key::LeftAlt, 1},
}};

// Null means the name has no key or mouse button behind it; callers then rely on named_ alone. The
// match is exact, including case.
const ButtonMap* builtIn(std::string_view name) {
    for (const auto& b : kButtonMap)
        if (b.name == name) return &b;
    return nullptr;
}

// Checked before queueing because applyPointer indexes held_, down_ and up_ with the button
// without checking it again.
bool validButton(int b) {
    if (b >= 0 && b < Input::kButtons) return true;
    log::warning("input: mouse button {} does not exist (0…{})", b, Input::kButtons - 1);
    return false;
}

}  // namespace

std::string_view keyName(Key k) {
    for (const auto& [key, name] : kKeyNames)
        if (key == k) return name;
    return "None";
}

Key keyFromName(std::string_view name) {
    // An extra spelling for Back, accepted one way only: keyName gives "Back" for the key this
    // returns.
    if (name == "Escape") return Key::Back;
    for (const auto& [key, n] : kKeyNames)
        if (n == name) return key;
    return Key::None;
}

// ---- Queue

void Input::press(float x, float y, int button) {
    if (!validButton(button)) return;
    push({.kind = Queued::Kind::Pointer, .pointer = PointerEventType::Press, .pos = {x, y}, .id = button});
    // Button 0 doubles as finger 0, so touch code also works with a mouse. Other buttons make no
    // touch.
    if (button == 0) push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Began, .pos = {x, y}, .id = 0});
}

void Input::move(float x, float y) {
    push({.kind = Queued::Kind::Pointer, .pointer = PointerEventType::Move, .pos = {x, y}, .id = 0});
    // Queued even when nothing is pressed; applyTouches drops a move for a finger that is not
    // down, so hovering makes no touch.
    push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Moved, .pos = {x, y}, .id = 0});
}

void Input::release(float x, float y, int button) {
    if (!validButton(button)) return;
    push({.kind = Queued::Kind::Pointer, .pointer = PointerEventType::Release, .pos = {x, y}, .id = button});
    if (button == 0) push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Ended, .pos = {x, y}, .id = 0});
}

void Input::touchBegin(int fingerId, float x, float y) {
    // Finger 0 belongs to press, move and release; accepting it here would mix two sources in one
    // touch.
    if (fingerId <= 0) {
        log::warning("input: finger {} is not an extra finger; use press for the primary pointer", fingerId);
        return;
    }
    push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Began, .pos = {x, y}, .id = fingerId});
}

void Input::touchMove(int fingerId, float x, float y) {
    if (fingerId > 0) push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Moved, .pos = {x, y}, .id = fingerId});
}

void Input::touchEnd(int fingerId, float x, float y) {
    if (fingerId > 0) push({.kind = Queued::Kind::Touch, .phase = TouchPhase::Ended, .pos = {x, y}, .id = fingerId});
}

void Input::keyDown(Key key) {
    if (key != Key::None) push({.kind = Queued::Kind::Key, .key = key, .down = true});
}

void Input::keyUp(Key key) {
    if (key != Key::None) push({.kind = Queued::Kind::Key, .key = key, .down = false});
}

// Both events land in the same frame: getKeyDown and getKeyUp can both report the key, but it is
// no longer held once beginFrame has run.
void Input::tapKey(Key key) {
    keyDown(key);
    keyUp(key);
}

void Input::scroll(float dx, float dy) {
    push({.kind = Queued::Kind::Scroll, .pos = {dx, dy}});
}
void Input::typeText(std::string utf8) {
    // Typed text reaches fields, bubbles, dumps and logs: malformed bytes stop here.
    push({.kind = Queued::Kind::Text, .text = toValidUtf8(utf8)});
}
void Input::buttonDown(std::string name) {
    push({.kind = Queued::Kind::Button, .down = true, .text = std::move(name)});
}
void Input::buttonUp(std::string name) {
    push({.kind = Queued::Kind::Button, .down = false, .text = std::move(name)});
}
void Input::gyroRate(Vec3 r) {
    push({.kind = Queued::Kind::Gyro, .rate = r});
}

// ---- Frame

void Input::beginFrame() {
    // Named buttons store the frame number of their last edge, so advancing the counter expires
    // those edges without visiting each button.
    ++frame_;
    withheld_ = false;
    for (int b = 0; b < kButtons; ++b) down_[b] = up_[b] = false;
    // Taken before the queue is replayed, so it keeps the position at which the previous frame
    // ended.
    frameStartPosition_ = position_;
    scroll_ = {0, 0};
    pointerEvents_.clear();
    keysDown_.clear();
    keysUp_.clear();
    text_.clear();

    std::vector<Queued> events;
    // The queue is emptied before the replay, so anything pushed from here on waits for the next
    // frame.
    events.swap(queue_);
    for (const Queued& q : events) {
        switch (q.kind) {
            case Queued::Kind::Pointer:
                applyPointer(q);
                break;
            case Queued::Kind::Touch:
                // Only collected here; applyTouches decides how many of these fit in this frame.
                touchPending_.push_back({q.id, q.phase, q.pos});
                break;
            case Queued::Kind::Key:
                if (q.down) {
                    // The insert succeeds only if the key was not held, so repeated key-down
                    // events give a single edge.
                    if (keysHeld_.insert(q.key).second) keysDown_.insert(q.key);
                } else if (keysHeld_.erase(q.key) > 0) {
                    keysUp_.insert(q.key);
                }
                break;
            case Queued::Kind::Scroll:
                scroll_ += q.pos;
                break;
            case Queued::Kind::Text:
                text_ += q.text;
                break;
            case Queued::Kind::Button:
                setNamed(q.text, q.down);
                break;
            case Queued::Kind::Gyro:
                gyro_ = q.rate;
                break;
        }
    }
    applyTouches();
}

void Input::applyPointer(const Queued& e) {
    // The position follows even a press or release that is ignored below.
    position_ = e.pos;
    const int b = e.id;
    switch (e.pointer) {
        case PointerEventType::Press:
            if (held_[b]) {
                log::warning("input: press of button {} while it is held; ignored", b);
                return;
            }
            held_[b] = true;
            down_[b] = true;
            break;
        case PointerEventType::Release:
            if (!held_[b]) {
                log::warning("input: release of button {} that is not held; ignored", b);
                return;
            }
            held_[b] = false;
            up_[b] = true;
            break;
        case PointerEventType::Move:
            break;
    }
    pointerEvents_.push_back({e.pointer, e.pos, b});
}

// Advances each touch by at most one visible step per frame. A tap whose press and release arrive
// together reads Began in frame 1, Ended in frame 2 and is gone in frame 3, unless the finger
// touches again.
void Input::applyTouches() {
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    auto find = [&](int id) {
        return std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == id; });
    };
    // Counts the events consumed. A break leaves the current event and all later ones, including
    // other fingers', for the next frame, which preserves their order; a continue drops the event.
    size_t used = 0;
    for (; used < touchPending_.size(); ++used) {
        const TouchQ& e = touchPending_[used];
        auto it = find(e.fingerId);
        if (e.phase == TouchPhase::Began) {
            if (it != touches_.end()) {
                if (it->phase == TouchPhase::Ended) break;  // lift and touch again: next frame
                continue;                                   // already down
            }
            touches_.push_back({e.fingerId, e.pos, {0, 0}, TouchPhase::Began});
        } else if (e.phase == TouchPhase::Moved) {
            if (it == touches_.end() || it->phase == TouchPhase::Ended) continue;  // hover, or after the lift
            // Moves within a frame add up: x going 10, 14, 11 gives 4 − 3 = 1, with the position
            // at 11.
            it->deltaPosition += e.pos - it->position;
            it->position = e.pos;
            // A touch that began this frame keeps Began even if it also moved, so readers do not
            // miss its start.
            if (it->phase != TouchPhase::Began && it->deltaPosition != Vec2{0, 0}) it->phase = TouchPhase::Moved;
        } else {
            if (it == touches_.end()) continue;
            if (it->phase == TouchPhase::Began) break;  // show the Began first; end it next frame
            if (it->phase == TouchPhase::Ended) continue;
            it->deltaPosition += e.pos - it->position;
            it->position = e.pos;
            it->phase = TouchPhase::Ended;
        }
    }
    touchPending_.erase(touchPending_.begin(), touchPending_.begin() + static_cast<std::ptrdiff_t>(used));
    // Keeps indices for getTouch in finger order, whatever order the fingers landed in.
    std::stable_sort(touches_.begin(), touches_.end(),
                     [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
}

// Also drops queued events, held buttons and virtual axes, with no release edges for what was
// held.
void Input::reset() {
    *this = Input{};
}

// ---- Reading

bool Input::getMouseButtonDown(int b) const {
    return !withheld_ && b >= 0 && b < kButtons && down_[b];
}
bool Input::getMouseButton(int b) const {
    return !withheld_ && b >= 0 && b < kButtons && held_[b];
}
bool Input::getMouseButtonUp(int b) const {
    return !withheld_ && b >= 0 && b < kButtons && up_[b];
}

const Touch& Input::getTouch(int index) const {
    if (index >= 0 && index < touchCount()) return touches()[static_cast<size_t>(index)];
    log::error("input: getTouch({}) with {} touches", index, touchCount());
    // A static object, so the returned reference stays valid after a bad index.
    static const Touch kIdle{};
    return kIdle;
}

bool Input::anyKeyDown() const {
    return !withheld_ && (!keysDown_.empty() || down_[0] || down_[1] || down_[2]);
}

// Stamps an edge only when the held state changes, so repeating the same state is harmless. Down
// and up within one frame leave both stamps equal to frame_, and both edges are reported.
void Input::setNamed(std::string_view name, bool down) {
    auto it = named_.find(name);
    if (it == named_.end()) it = named_.emplace(std::string(name), NamedButton{}).first;
    NamedButton& b = it->second;
    if (down && !b.held) {
        b.held = true;
        b.downFrame = frame_;
    } else if (!down && b.held) {
        b.held = false;
        b.upFrame = frame_;
    }
}

// Stamped with the current frame, so call it after beginFrame for the edge to be seen in that
// frame; buttonDown and buttonUp instead wait for the next beginFrame.
void Input::setVirtualButton(std::string_view name, bool down) {
    setNamed(name, down);
}

bool Input::getButtonDown(std::string_view name) const {
    // A built-in name answers to its key, its mouse button or a named button of the same name;
    // failing the first two falls through to named_.
    if (const ButtonMap* m = builtIn(name))
        if (getKeyDown(m->key) || (m->mouseButton >= 0 && getMouseButtonDown(m->mouseButton))) return true;
    auto it = named_.find(name);
    return !withheld_ && it != named_.end() && it->second.downFrame == frame_;
}

bool Input::getButton(std::string_view name) const {
    if (const ButtonMap* m = builtIn(name))
        if (getKey(m->key) || (m->mouseButton >= 0 && getMouseButton(m->mouseButton))) return true;
    auto it = named_.find(name);
    return !withheld_ && it != named_.end() && it->second.held;
}

bool Input::getButtonUp(std::string_view name) const {
    if (const ButtonMap* m = builtIn(name))
        if (getKeyUp(m->key) || (m->mouseButton >= 0 && getMouseButtonUp(m->mouseButton))) return true;
    auto it = named_.find(name);
    return !withheld_ && it != named_.end() && it->second.upFrame == frame_;
}

float Input::getAxis(std::string_view name) const {
    if (withheld_) return 0;
    // A virtual axis overrides the built-in one even at value 0, until clearVirtualAxis removes
    // it.
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) return it->second;
    // Opposite directions cancel: Left with D gives 0. Two keys for the same direction still give
    // 1, not 2.
    auto pair = [&](Key neg1, Key neg2, Key pos1, Key pos2) {
        float v = 0;
        if (getKey(pos1) || getKey(pos2)) v += 1;
        if (getKey(neg1) || getKey(neg2)) v -= 1;
        return v;
    };
    if (name == "Horizontal") return pair(Key::Left, Key::A, Key::Right, Key::D);
    if (name == "Vertical") return pair(Key::Down, Key::S, Key::Up, Key::W);
    if (name == "Mouse X") return mouseDelta().x * 0.1f;
    if (name == "Mouse Y") return mouseDelta().y * 0.1f;
    // Scroll events of one frame are summed first: two of y = 1 read as 0.2.
    if (name == "Mouse ScrollWheel") return scroll_.y * 0.1f;
    return 0;
}

void Input::setVirtualAxis(std::string_view name, float value) {
    auto it = virtualAxes_.find(name);
    if (it == virtualAxes_.end())
        virtualAxes_.emplace(std::string(name), value);
    else
        it->second = value;
}

void Input::clearVirtualAxis(std::string_view name) {
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) virtualAxes_.erase(it);
}

const Input& inputOf(World& world) {
    return world.serviceOr<Input>([] { return std::make_unique<Input>(); },
                                  "Input: no input is registered with the world; reading an idle pointer");
}

const Input& input() {
    return inputOf(World::current());
}

}  // namespace pf
