#pragma once
// On-screen touch controls: a stick and action buttons on rects of a screen canvas, each with
// its own finger, so the stick keeps steering while another finger presses a button. On the
// desktop the keyboard drives them too (arrows or WASD the stick, a key per button).
//
// Both read the frame's input when first asked in a frame (and in their own update, which keeps
// the knob and the pictures current), so a reader sees this frame's value whichever component
// updates first.
//
//   auto controls = pf::kits::buildTouchControls(canvas.gameObject());
//   Vec2 v = pf::kits::TouchStick::active(world())->value();  // x turn, y forward
//   if (pf::kits::TouchButton::find(world(), "Action1")->releasedThisFrame()) jump();
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace pf::kits {

// Sits on the stick's base rect (a UIRect under a canvas). A touch that begins inside the rect
// takes the stick until that finger lifts; the value is the finger's offset from the rect's
// centre over the radius, held inside the unit disc, and exactly 0 inside the dead zone and
// whenever no finger, key or script holds it.
class TouchStick : public Component {
public:
    // How far the knob travels, in the rect's own units; 0 takes half the rect's smaller side.
    float radius = 0;
    // Below this length (a fraction of the radius) the value is 0.
    float deadZone = 0.1f;
    // Arrows and WASD steer it while no finger does.
    bool keyboard = true;
    // Moved with the value; optional. A child rect anchored at the base's centre.
    Ref<ui::UIRect> knob;

    // x turn (right positive), y forward (up positive), each −1…1.
    Vec2 value() const;
    bool isAtRest() const { return value() == Vec2{0, 0}; }
    // A finger, a key or a script holds it.
    bool isHeld() const;
    // The finger that holds it, or −1.
    int fingerId() const;
    // The radius in pixels as laid out now (0 when the rect is not on a canvas).
    float radiusPixels() const;

    // Held at a value by a script or a test until releaseHold, whatever the fingers do. A value
    // outside the unit disc is brought onto its edge with a warning; a non-finite one is refused
    // with an error. Returns the value held, nullopt when refused.
    std::optional<Vec2> hold(Vec2 v);
    void releaseHold();

    // The first active, enabled stick of the world, or null.
    static TouchStick* active(const World& world);

    std::string dumpState() const override;

private:
    void update() override { sync(); }
    void onDisable() override;
    void sync() const;
    Vec2 fromFinger(Vec2 screenPoint) const;
    Vec2 fromKeys(const Input& in) const;

    mutable int64_t syncedFrame_ = -1;
    mutable bool dirty_ = false, syncedWithheld_ = false;
    mutable int finger_ = -1;
    mutable Vec2 value_{0, 0};
    std::optional<Vec2> held_;
};

// Sits on a button's rect. Pressed by a touch that begins inside the rect (held until that
// finger lifts, wherever it goes), by its key, or from code with setHeld.
class TouchButton : public Component {
public:
    std::string buttonName;  // how readers and scripts find it ("Action1")
    Key key = Key::None;
    // Pictures swapped on the Image of this object; empty leaves it alone.
    std::string normalSprite;
    std::string pressedSprite;

    bool pressedThisFrame() const;
    bool isHeld() const;
    // Came up this frame (a press and a release within one frame read both).
    bool releasedThisFrame() const;
    int fingerId() const;

    // Held from code (a virtual button pressed by name) until set false.
    void setHeld(bool held);

    // The first active, enabled button of that name in the world, or null.
    static TouchButton* find(const World& world, std::string_view name);

    std::string dumpState() const override;

private:
    void update() override { sync(); }
    void onDisable() override;
    void sync() const;

    mutable int64_t syncedFrame_ = -1;
    mutable bool dirty_ = false, syncedWithheld_ = false;
    mutable int finger_ = -1;
    mutable bool held_ = false, wasHeld_ = false, pressed_ = false, released_ = false, downThisFrame_ = false;
    mutable bool externalDown_ = false;
    bool external_ = false;
};

struct TouchControls {
    TouchStick* stick = nullptr;
    std::array<TouchButton*, 4> buttons{};
};

// The usual set on a screen canvas: the stick lower left ("TouchStick" with its "Knob"), four
// buttons "Action1"…"Action4" lower right in a diamond, keys 1…4, inside the safe area of
// `screen` when given.
TouchControls buildTouchControls(GameObject& canvas, const Screen* screen = nullptr);

}  // namespace pf::kits
