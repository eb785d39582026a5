/*
 * Turns touches, keys and script calls into stick values and button presses, and builds a
 * ready-made set of both. Each reader calls sync(), which does its work on the first request in a
 * frame and repeats it only when code changes a hold or the withheld flag flips. Inside sync() a
 * control drops a lifted finger, claims a newly begun touch that no other control holds, then
 * derives its value and updates its picture or knob. Claimed fingers are the state the controls
 * share, checked through fingerId(), so one finger drives one control at a time.
 */
#include "platform/kits/touch_controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf::kits {

namespace {

// Walks from the hit object up through its parents, so a touch on a child such as the knob still
// counts as a touch on the control. A null hit gives false.
bool isSelfOrBelow(const GameObject* hit, const GameObject& root) {
    for (const GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (g == &root) return true;
    return false;
}

// A touch that begins at `p` lands on this control: inside its rect, with nothing drawn over it.
bool lands(const GameObject& go, Vec2 p) {
    auto r = ui::screenRectOf(go);
    if (!r || !r->contains(p)) return false;
    // The rect test alone would accept a touch on something drawn over the control. No hit at all
    // is accepted, so a control without a picture can still be touched.
    const GameObject* hit = ui::raycast(go.world(), p);
    return !hit || isSelfOrBelow(hit, go);
}

const Touch* touchOf(const Input& in, int finger) {
    for (const Touch& t : in.touches())
        if (t.fingerId == finger) return &t;
    return nullptr;
}

// A finger missing from the frame's touches counts as lifted, so a control cannot stay stuck on an
// id that has vanished.
bool lifted(const Touch* t) {
    return !t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
}

// Another control of the world already holds this finger.
bool fingerTaken(const World& world, int finger, const Component& self) {
    for (const TouchStick* s : world.findObjectsOfType<TouchStick>())
        if (s != &self && s->isActiveAndEnabled() && s->fingerId() == finger) return true;
    for (const TouchButton* b : world.findObjectsOfType<TouchButton>())
        if (b != &self && b->isActiveAndEnabled() && b->fingerId() == finger) return true;
    return false;
}

// Shortens vectors longer than 1 and keeps their direction: (3, 4) becomes (0.6, 0.8), while (0.3,
// 0.4) passes unchanged.
Vec2 intoDisc(Vec2 v) {
    const float len = glm::length(v);
    return len > 1 ? v / len : v;
}

}  // namespace

// ---- TouchStick

float TouchStick::radiusPixels() const {
    const auto* rect = gameObject().get<ui::UIRect>();
    auto px = ui::screenRectOf(gameObject());
    if (!rect || !px) return 0;
    const Vec2 units = rect->size();
    if (units.x <= 0 || units.y <= 0) return 0;
    // Converts the radius from rect units to pixels through the width: a rect 340 units wide shown
    // 680 pixels wide gives 2 pixels per unit, so a radius of 120 becomes 240 pixels.
    const float perUnit = px->width / units.x;
    const float r = radius > 0 ? radius : std::min(units.x, units.y) / 2;
    return r * perUnit;
}

Vec2 TouchStick::fromFinger(Vec2 p) const {
    auto px = ui::screenRectOf(gameObject());
    const float r = radiusPixels();
    if (!px || r <= 0) return {0, 0};
    const Vec2 centre{px->x + px->width / 2, px->y + px->height / 2};
    // With a radius of 240 pixels, a finger 120 pixels right of the centre gives (0.5, 0). The
    // dead zone cuts without rescaling, so by default the value steps from 0 straight to length
    // 0.1.
    const Vec2 v = intoDisc((p - centre) / r);
    return glm::length(v) < deadZone ? Vec2{0, 0} : v;
}

// Opposite keys cancel out. Right and up together give (1, 1), which the disc limit turns into
// about (0.71, 0.71), so diagonals are no faster.
Vec2 TouchStick::fromKeys(const Input& in) const {
    auto axis = [&](Key plus, Key plus2, Key minus, Key minus2) {
        return static_cast<float>((in.getKey(plus) || in.getKey(plus2)) - (in.getKey(minus) || in.getKey(minus2)));
    };
    return intoDisc({axis(Key::Right, Key::D, Key::Left, Key::A), axis(Key::Up, Key::W, Key::Down, Key::S)});
}

void TouchStick::sync() const {
    const Input& in = inputOf(world());
    if (syncedFrame_ == in.frame() && syncedWithheld_ == in.withheld() && !dirty_) return;
    syncedFrame_ = in.frame();
    syncedWithheld_ = in.withheld();
    dirty_ = false;
    if (!isActiveAndEnabled()) {
        finger_ = -1;
        value_ = {0, 0};
        return;
    }
    // A frame whose input is withheld (an overlay owns the screen) reads idle; the finger is
    // kept, so steering goes on when the overlay goes.
    if (in.withheld()) return;
    // The old finger is dropped before the search, so a touch that begins in the same frame can
    // take over at once.
    if (finger_ >= 0 && lifted(touchOf(in, finger_))) finger_ = -1;
    if (finger_ < 0)
        for (const Touch& t : in.touches())
            if (t.phase == TouchPhase::Began && lands(gameObject(), t.position) &&
                !fingerTaken(world(), t.fingerId, *this)) {
                finger_ = t.fingerId;
                break;
            }
    // A script's hold outranks a finger, and a finger outranks the keys. The touch looked up here
    // is not null: the finger either passed the lifted test or was just found in the list.
    if (held_)
        value_ = *held_;
    else if (finger_ >= 0)
        value_ = fromFinger(touchOf(in, finger_)->position);
    else if (keyboard)
        value_ = fromKeys(in);
    else
        value_ = {0, 0};
    if (ui::UIRect* k = knob.get()) {
        const auto* rect = gameObject().get<ui::UIRect>();
        const Vec2 units = rect ? rect->size() : Vec2{0, 0};
        // The knob moves in rect units, not pixels, with the same radius fallback as
        // radiusPixels(): value (0.5, 0) with radius 120 puts it 60 units right.
        k->anchoredPosition = value_ * (radius > 0 ? radius : std::min(units.x, units.y) / 2);
    }
}

Vec2 TouchStick::value() const {
    sync();
    // While input is withheld, sync() leaves the last value_ in place, so the zero has to be
    // supplied here.
    return syncedWithheld_ ? Vec2{0, 0} : value_;
}

bool TouchStick::isHeld() const {
    sync();
    return !syncedWithheld_ && (held_ || finger_ >= 0 || value_ != Vec2{0, 0});
}

// Returns the id from the last sync without syncing, because fingerTaken() asks for it in the
// middle of another control's sync.
int TouchStick::fingerId() const {
    return finger_;
}

std::optional<Vec2> TouchStick::hold(Vec2 v) {
    // NaN must be caught here, since intoDisc() would let it through: its comparison with 1 is
    // false. A refusal leaves any earlier hold in force.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        log::error("TouchStick: held value ({}, {}) is not a number; refused", v.x, v.y);
        return std::nullopt;
    }
    const Vec2 in = intoDisc(v);
    if (in != v)
        log::warning("TouchStick: held value ({}, {}) is off the stick; held at ({}, {})", v.x, v.y, in.x, in.y);
    held_ = in;
    dirty_ = true;  // effective at once
    return in;
}

void TouchStick::releaseHold() {
    held_.reset();
    dirty_ = true;
}

void TouchStick::onDisable() {
    finger_ = -1;
    value_ = {0, 0};
    held_.reset();
    if (ui::UIRect* k = knob.get()) k->anchoredPosition = {0, 0};
}

TouchStick* TouchStick::active(const World& world) {
    for (TouchStick* s : world.findObjectsOfType<TouchStick>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

// Reports the last synced fields without syncing. Here "held" means a script's hold only, unlike
// isHeld().
std::string TouchStick::dumpState() const {
    return nlohmann::json{{"x", value_.x}, {"y", value_.y}, {"finger", finger_}, {"held", held_.has_value()}}.dump();
}

// ---- TouchButton

void TouchButton::sync() const {
    const Input& in = inputOf(world());
    // The previous state is captured once per frame. A repeated sync in the same frame keeps
    // wasHeld_ and downThisFrame_, so edges are still measured against the last frame.
    if (syncedFrame_ != in.frame()) {
        wasHeld_ = held_;
        downThisFrame_ = false;
    } else if (!dirty_ && syncedWithheld_ == in.withheld()) {
        return;
    }
    syncedFrame_ = in.frame();
    syncedWithheld_ = in.withheld();
    dirty_ = false;
    if (!isActiveAndEnabled()) {
        finger_ = -1;
        held_ = pressed_ = released_ = false;
        return;
    }
    // Withheld, it reads idle and keeps its state: no release and press again around an overlay.
    if (in.withheld()) return;
    // A press from code or a key counts even when it is let go again within the frame.
    if (externalDown_) downThisFrame_ = true;
    // Consumed only once input is no longer withheld, so a press from code under an overlay is
    // reported afterwards.
    externalDown_ = false;
    if (key != Key::None && in.getKeyDown(key)) downThisFrame_ = true;
    if (finger_ >= 0 && lifted(touchOf(in, finger_))) finger_ = -1;
    if (finger_ < 0)
        for (const Touch& t : in.touches())
            if (t.phase == TouchPhase::Began && lands(gameObject(), t.position) &&
                !fingerTaken(world(), t.fingerId, *this)) {
                finger_ = t.fingerId;
                downThisFrame_ = true;
                break;
            }
    held_ = finger_ >= 0 || external_ || (key != Key::None && in.getKey(key));
    // A tap that starts and ends within one frame has wasHeld_ false, downThisFrame_ true and
    // held_ false, so both pressed_ and released_ come out true. A button held across frames sets
    // neither.
    pressed_ = !wasHeld_ && (held_ || downThisFrame_);
    released_ = (wasHeld_ || downThisFrame_) && !held_;
    if (auto* img = gameObject().get<ui::Image>()) {
        const std::string& want = held_ ? pressedSprite : normalSprite;
        if (!want.empty()) img->sprite = want;
    }
}

bool TouchButton::pressedThisFrame() const {
    sync();
    return !syncedWithheld_ && pressed_;
}

bool TouchButton::isHeld() const {
    sync();
    return !syncedWithheld_ && held_;
}

bool TouchButton::releasedThisFrame() const {
    sync();
    return !syncedWithheld_ && released_;
}

int TouchButton::fingerId() const {
    return finger_;
}

void TouchButton::setHeld(bool held) {
    // Only the change from up to down records a press; repeating setHeld(true) does not press
    // again.
    if (held && !external_) externalDown_ = true;
    external_ = held;
    dirty_ = true;  // effective at once, as the input's virtual buttons are
}

void TouchButton::onDisable() {
    finger_ = -1;
    // Clearing wasHeld_ along with held_ means that a button disabled while down reports no
    // release when it is enabled again.
    held_ = wasHeld_ = pressed_ = released_ = downThisFrame_ = false;
    external_ = externalDown_ = false;
    if (auto* img = gameObject().get<ui::Image>(); img && !normalSprite.empty()) img->sprite = normalSprite;
}

TouchButton* TouchButton::find(const World& world, std::string_view name) {
    for (TouchButton* b : world.findObjectsOfType<TouchButton>())
        if (b->isActiveAndEnabled() && b->buttonName == name) return b;
    return nullptr;
}

std::string TouchButton::dumpState() const {
    return nlohmann::json{{"name", buttonName}, {"held", held_}, {"finger", finger_}}.dump();
}

// ---- The usual set

namespace {

// Both anchors sit at one point, so sizeDelta is the full size, and the centred pivot makes pos
// the offset from that point to the rect's centre.
ui::UIRect& cornerRect(World& world, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& go = world.create(name, &parent);
    auto& r = go.add<ui::UIRect>();
    r.anchorMin = r.anchorMax = anchor;
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return r;
}

}  // namespace

// The controls are children of the stretched area, so their corner offsets follow it. The returned
// pointers do not own the components and are valid only while those objects exist.
TouchControls buildTouchControls(GameObject& canvas, const Screen* screen) {
    World& world = canvas.world();
    GameObject& root = world.create("TouchControls", &canvas);
    auto& area = root.add<ui::UIRect>();
    area.stretch();
    if (screen) area.fitToSafeArea(*screen);

    TouchControls out;
    ui::UIRect& base = cornerRect(world, root, "TouchStick", {0, 0}, {230, 230}, {340, 340});
    base.gameObject().add<ui::Image>().sprite = "stick_base";
    ui::UIRect& knob = cornerRect(world, base.gameObject(), "Knob", {0.5f, 0.5f}, {0, 0}, {150, 150});
    auto& knobImage = knob.gameObject().add<ui::Image>();
    knobImage.sprite = "stick_knob";
    knobImage.raycastTarget = false;  // the base takes the touch
    out.stick = &base.gameObject().add<TouchStick>();
    // Full deflection comes at 120 units although the base reaches 170 from its centre; a finger
    // between the two reads length 1.
    out.stick->radius = 120;
    out.stick->knob = knob;

    // A diamond round (−250, 250) from the lower right corner: 1 bottom, 2 right, 3 left, 4 top.
    const Vec2 kAt[4] = {{-250, 110}, {-110, 250}, {-390, 250}, {-250, 390}};
    const Key kKeys[4] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4};
    for (int i = 0; i < 4; ++i) {
        const std::string name = fmt::format("Action{}", i + 1);
        // Neighbours in the diamond are 140 units apart in both x and y, more than the 130 unit
        // side, so their rects do not overlap.
        ui::UIRect& r = cornerRect(world, root, name, {1, 0}, kAt[i], {130, 130});
        r.gameObject().add<ui::Image>().sprite = "touch_button";
        auto& b = r.gameObject().add<TouchButton>();
        // The object and the button share the name, but TouchButton::find() matches buttonName, so
        // renaming the object alone does not affect lookups.
        b.buttonName = name;
        b.key = kKeys[i];
        b.normalSprite = "touch_button";
        b.pressedSprite = "touch_button_pressed";
        out.buttons[static_cast<size_t>(i)] = &b;
    }
    return out;
}

}  // namespace pf::kits
