// Widget behaviour: bindings, buttons, toggles, sliders, progress bars, scroll views, fields.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/ui/font.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {

namespace {
// Turns pointer, drag and typing calls into widget state changes and events, and keeps a table of
// bindable events keyed by widget type. The value setters of toggles, sliders, progress bars and
// fields return early when nothing changes and store the new state before firing, so a handler
// already reads the new value. Scene bindings go through callBinding to an operation of the
// target. Scroll views measure in screen pixels and convert to the content parent's units when
// writing its position; drag gathers movement that update turns into velocity. A focused field
// reads the keyboard in update and passes it through setText, which applies the limit.
std::unordered_map<const std::type_info*, std::vector<UiEventField>>& eventTables() {
    static std::unordered_map<const std::type_info*, std::vector<UiEventField>> t;
    return t;
}
}  // namespace

void registerUiEvents(const std::type_info& type, std::vector<UiEventField> fields) {
    eventTables()[&type] = std::move(fields);
}

// Looks up the object's dynamic type exactly, so a class derived from a registered widget finds
// nothing unless it registers its own events.
const std::vector<UiEventField>& uiEventsOf(const Component& c) {
    static const std::vector<UiEventField> kNone;
    auto it = eventTables().find(&typeid(c));
    return it == eventTables().end() ? kNone : it->second;
}

// These objects exist for their constructors, which fill the table during static initialisation.
// The table is a function-local static, built on first use, so registrations from several source
// files can run in any order.
static const UiEvents<Button> kButtonEvents{
    {{"onClick", &Button::onClick}, {"onPress", &Button::onPress}, {"onRelease", &Button::onRelease}}};
static const UiEvents<Toggle> kToggleEvents{{{"onValueChanged", &Toggle::onValueChanged}}};
static const UiEvents<Slider> kSliderEvents{{{"onValueChanged", &Slider::onValueChanged}}};
static const UiEvents<InputField> kInputFieldEvents{
    {{"onValueChanged", &InputField::onValueChanged}, {"onEndEdit", &InputField::onEndEdit}}};

void detail::callBinding(const UiBinding& b, const Arg& value) {
    Component* target = b.target.get();
    if (!target) {
        log::warning("ui: \"{}\" is bound to a missing or destroyed target; not called", b.method);
        return;
    }
    callMethod(*target, b.method, b.passValue ? value : b.arg);
}

// Only logs: bind and bindValue append the binding whatever the outcome. A null accepts covers
// both a class without an operation table and a table without that name.
void detail::checkBinding(const Component& target, const std::string& method, const Arg& arg) {
    const MethodTable* table = methodTableFor(typeid(target));
    MethodTable::Accepts accepts = table ? table->accepts(method) : nullptr;
    if (!accepts)
        log::error("ui: binding \"{}\" on {}: {} has no operation \"{}\"", method, target.gameObject().name,
                   target.typeName(), method);
    else if (!accepts(arg))
        log::error("ui: binding \"{}\" on {}: argument \"{}\" does not fit {}.{}", method, target.gameObject().name,
                   argText(arg), target.typeName(), method);
}

// ---- Text measurements

float Text::preferredWidth() const {
    return Fonts::shared().measure(text, {static_cast<float>(fontSize), lineSpacing, 0}).x;
}

float Text::preferredHeight() const {
    return preferredHeight(0);
}

// A negative width is raised to 0, which is also what the overload without a width passes.
float Text::preferredHeight(float maxWidth) const {
    return Fonts::shared().measure(text, {static_cast<float>(fontSize), lineSpacing, std::max(0.0f, maxWidth)}).y;
}

// ---- Button

bool Button::click() {
    if (!isActiveAndEnabled() || !interactable) return false;
    log::trace("ui click {}", gameObject().name);
    onClick.invoke();
    return true;
}

void Button::pointerDown() {
    if (!isActiveAndEnabled() || !interactable) return;
    pressed_ = true;
    if (Image* img = targetGraphic.get(); img && !pressedSprite.empty()) img->sprite = pressedSprite;
    onPress.invoke();
}

// Tests only pressed_, so a button made non-interactable while held still gets its release. The
// flag is cleared before the event, so a handler that calls back in cannot release twice.
void Button::pointerUp() {
    if (!pressed_) return;
    pressed_ = false;
    if (Image* img = targetGraphic.get(); img && !normalSprite.empty()) img->sprite = normalSprite;
    onRelease.invoke();
}

// ---- Toggle

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : world().findObjectsOfType<Toggle>())
        if (t->enabled() && t->group.get() == this) out.push_back(t);
    return out;
}

bool ToggleGroup::anyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

void ToggleGroup::setAllTogglesOff() {
    // Goes straight to setIsOn, so allowSwitchOff does not hold here; that rule is applied in
    // Toggle::click.
    for (Toggle* t : toggles()) t->setIsOn(false);
}

void Toggle::setIsOn(bool on) {
    set(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    set(on, false);
}

// isOn_ is stored before the group is walked, so handlers of the toggles going off already see
// this one on. The nested calls pass false and so never walk the group again. A silent change
// silences the others too.
void Toggle::set(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    if (on)
        if (ToggleGroup* g = group.get())
            for (Toggle* other : g->toggles())
                if (other != this) other->set(false, notify);
    if (notify) onValueChanged.invoke(on);
}

bool Toggle::click() {
    if (!isActiveAndEnabled() || !interactable) return false;
    log::trace("ui toggle {}", gameObject().name);
    ToggleGroup* g = group.get();
    // True means the click was accepted, even though the state stays and no event fires.
    if (isOn_ && g && !g->allowSwitchOff) return true;  // the group keeps one on
    setIsOn(!isOn_);
    return true;
}

// ---- Slider

float Slider::clampValue(float v) const {
    // Sorting the bounds lets minValue exceed maxValue, where std::clamp would have undefined
    // behaviour. Rounding sends halves to the even number: 2.5 becomes 2.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? math::roundHalfEven(v) : v;
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    // Compares with the clamped value that callers see, not the raw value_, which may lie outside
    // bounds changed since it was stored.
    if (nv == value()) return;
    value_ = nv;
    onValueChanged.invoke(nv);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Also holds for reversed bounds: with minValue 10 and maxValue 0, a value of 2 gives (2 - 10)
    // / (0 - 10) = 0.8, and setNormalizedValue(0.8) leads back to 2.
    return math::clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float n) {
    setValue(minValue + (maxValue - minValue) * math::clamp01(n));
}

// Widens the rect by half its height at both ends: x 100, width 200, height 40 becomes x 80, width
// 240. An x in the added margin falls outside 0 to 1 in setFromScreenX and is clamped to the
// nearer end.
Rect uidetail::sliderReach(const Rect& r) {
    return {r.x - r.height / 2, r.y, r.width + r.height, r.height};
}

void Slider::setFromScreenX(float x) {
    auto r = screenRectOf(gameObject());
    if (!r || r->width <= 0) return;
    setNormalizedValue((x - r->x) / r->width);
}

std::string RawImage::dumpState() const {
    if (!texture) return "(none)";
    return std::to_string(texture->width) + "x" + std::to_string(texture->height);
}

std::string Slider::dumpState() const {
    return fmt::format("{}", value());
}

// ---- Progress bar

void ProgressBar::setValue(float v) {
    v = math::clamp01(v);
    if (numberOfSteps >= 2) {
        // n steps have n - 1 gaps between them. With 5 steps, 0.6 * 4 = 2.4 rounds to 2 and gives
        // 0.5.
        float n = static_cast<float>(numberOfSteps - 1);
        v = math::roundHalfEven(v * n) / n;
    }
    if (v == value_) return;
    value_ = v;
    onChange(v);
}

std::string ProgressBar::dumpState() const {
    return fmt::format("{}", value_);
}

// ---- Scroll view

bool ScrollRect::bounds(Rect& view, Rect& contentRect, Vec2& scale) const {
    UIRect* c = content.get();
    if (!c) return false;
    const UIRect* v = viewport.get() ? viewport.get() : gameObject().get<UIRect>();
    if (!v) return false;
    auto vr = v->screenRect();
    auto cr = c->screenRect();
    const Transform* cp = c->transform().parent();
    if (!vr || !cr || !cp) return false;
    // The scale comes from the content's parent because anchoredPosition is in the parent's units.
    // Callers divide by it, so a zero scale counts as no layout. The outputs are written only on
    // success.
    auto pl = uidetail::layoutOf(cp->gameObject());
    if (!pl || pl->scale.x == 0 || pl->scale.y == 0) return false;
    view = *vr;
    contentRect = *cr;
    scale = pl->scale;
    return true;
}

namespace {
// 0 when the content's low edge is at the view's low edge, 1 when its high edge is at the view's.
float normalizedOnAxis(float viewMin, float viewSize, float contentMin, float contentSize) {
    // Example: a view at 0 of size 100 over content at -150 of size 300 hides 200, so the position
    // is 150 / 200 = 0.75.
    float hidden = contentSize - viewSize;
    if (hidden <= 0) return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / hidden;
}
}  // namespace

float ScrollRect::verticalNormalizedPosition() const {
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s)) return 0;
    return normalizedOnAxis(v.y, v.height, c.y, c.height);
}

float ScrollRect::horizontalNormalizedPosition() const {
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s)) return 0;
    return normalizedOnAxis(v.x, v.width, c.x, c.width);
}

void ScrollRect::setVerticalNormalizedPosition(float value) {
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s) || c.height <= v.height) return;
    // At 1 the content's low edge sits the whole hidden length below the view's, which lines up
    // the top edges. The pixel difference is divided by the scale before it is added, and
    // onValueChanged does not fire from here.
    float target = v.y - math::clamp01(value) * (c.height - v.height);
    content->anchoredPosition.y += (target - c.y) / s.y;
}

void ScrollRect::setHorizontalNormalizedPosition(float value) {
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s) || c.width <= v.width) return;
    float target = v.x - math::clamp01(value) * (c.width - v.width);
    content->anchoredPosition.x += (target - c.x) / s.x;
}

Vec2 ScrollRect::moveContent(Vec2 d) {
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s)) return {0, 0};
    Vec2 moved{0, 0};
    if (horizontal && c.width > v.width) {
        // The content must cover the view, so its low edge stays between the view's high edge
        // minus the content's width and the view's low edge. The size test above keeps these
        // limits in order, as std::clamp requires.
        float nx = std::clamp(c.x + d.x, v.x + v.width - c.width, v.x);
        moved.x = nx - c.x;
    }
    if (vertical && c.height > v.height) {
        float ny = std::clamp(c.y + d.y, v.y + v.height - c.height, v.y);
        moved.y = ny - c.y;
    }
    if (moved != Vec2{0, 0}) {
        // The position is written first because the two getters in the next call measure the
        // layout again.
        content->anchoredPosition += moved / s;
        onValueChanged(Vec2{horizontalNormalizedPosition(), verticalNormalizedPosition()});
    }
    return moved;
}

void ScrollRect::beginDrag() {
    dragging_ = true;
    velocity = {0, 0};
    frameMoved_ = {0, 0};
}

void ScrollRect::drag(Vec2 deltaPixels) {
    if (dragging_) frameMoved_ += moveContent(deltaPixels);
}

void ScrollRect::endDrag() {
    dragging_ = false;
}

void ScrollRect::update() {
    float dt = world().clock().unscaledDeltaTime();
    Rect v, c;
    Vec2 s;
    if (!bounds(v, c, s)) return;
    if (dragging_) {
        // Pixels moved since the last update become units per second: 30 pixels at scale 2 in 0.02
        // s give 750. A frame without movement gives 0, so holding still before letting go leaves
        // nothing to coast on.
        if (dt > 0) velocity = frameMoved_ / s / dt;
        frameMoved_ = {0, 0};
        return;
    }
    if (!inertia) {
        velocity = {0, 0};
        return;
    }
    if (velocity == Vec2{0, 0} || dt <= 0) return;
    Vec2 want = velocity * s * dt;
    Vec2 moved = moveContent(want);
    // Stop on an axis that hit its end.
    if (std::fabs(moved.x) < std::fabs(want.x) * 0.999f) velocity.x = 0;
    if (std::fabs(moved.y) < std::fabs(want.y) * 0.999f) velocity.y = 0;
    // Raising the rate to dt makes the decay independent of frame rate: at 0.135, half a second
    // keeps about 0.37 of the speed. Decay alone would not reach zero, hence the cut-off below 1
    // unit per second.
    velocity *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity.x) < 1) velocity.x = 0;
    if (std::fabs(velocity.y) < 1) velocity.y = 0;
}

// ---- Input field

namespace {

// Letters and digits of scripts that put spaces between words; a cut between two of them
// splits a word. Ideographic scripts (from U+2E80) have no such spaces: any cut there is clean.
bool inWord(uint32_t cp) {
    // Apostrophe and hyphen count as part of a word, so "don't" is not split at its apostrophe.
    if (cp < 0x80) return std::isalnum(static_cast<int>(cp)) != 0 || cp == '\'' || cp == '-';
    return cp < 0x2E80 && cp != 0xA0 && !(cp >= 0x2000 && cp <= 0x206F);
}

// The byte length of `t` within `limit` characters, backed off to the end of the last whole
// word when the limit falls inside one, but never below `keep` bytes (text already there).
size_t fitWithin(const std::string& t, int limit, size_t keep) {
    size_t end = 0;
    int n = 0;
    uint32_t before = 0;
    // decodeUtf8 moves end past one character, so the limit counts code points while the result is
    // in bytes.
    while (end < t.size() && n < limit) {
        before = decodeUtf8(t, end);
        ++n;
    }
    if (end >= t.size() || keep >= end) return end;
    size_t next = end;
    if (!inWord(before) || !inWord(decodeUtf8(t, next))) return end;
    // Back to the start of the word that does not fit, then off the spaces before it.
    size_t cut = keep;
    bool boundary = false;
    // Remembers the position after the last non-word character. For "hello world" with limit 8 and
    // keep 0, end is 8, cut becomes 6, and dropping the space leaves 5, "hello". With keep 7 no
    // boundary is found and cut stays 7. keep must be the start of a character, since decoding
    // begins there.
    for (size_t i = keep; i < end;)
        if (!inWord(decodeUtf8(t, i))) {
            cut = i;
            boundary = true;
        }
    // One word longer than the whole field can only be cut.
    if (!boundary && keep == 0) return end;
    while (cut > keep && (t[cut - 1] == ' ' || t[cut - 1] == '\t')) --cut;
    return cut;
}

}  // namespace

void InputField::setText(std::string t) {
    bool cut = false;
    if (characterLimit > 0) {
        size_t same = 0;
        while (same < t.size() && same < text_.size() && t[same] == text_[same]) ++same;
        // Not inside a character that both texts start.
        while (same > 0 && same < t.size() && (static_cast<unsigned char>(t[same]) & 0xC0u) == 0x80u) --same;
        // The prefix shared with the current text is what the field already holds, so a word is
        // backed off only as far as the newly added part.
        const size_t fit = fitWithin(t, characterLimit, same);
        cut = fit < t.size();
        t.resize(fit);
    }
    // Runs before the equality return, since refused input often leaves the text unchanged, and
    // before text_ is replaced, since it needs the old length. update calls setText every frame
    // while focused, so the second condition keeps the notice up until the text gets shorter.
    if (characterLimit > 0) setRefused(cut || (refused_ && t.size() >= text_.size()));
    if (t == text_) return;
    text_ = std::move(t);
    if (Text* shown = textComponent.get()) shown->text = text_;
    onValueChanged.invoke(text_);
}

void InputField::setRefused(bool refused) {
    refused_ = refused;
    if (GameObject* notice = limitNotice.get(); notice && notice->activeSelf() != refused) notice->setActive(refused);
}

void InputField::activate() {
    if (!isActiveAndEnabled() || !interactable) return;
    focused_ = true;
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before the event, so a handler that calls deactivate again does not report twice.
    focused_ = false;
    onEndEdit.invoke(text_);
}

// Drops the focus without firing onEndEdit, unlike deactivate.
void InputField::onDisable() {
    focused_ = false;
}

void InputField::update() {
    if (!focused_) return;
    const Input& in = inputOf(world());
    std::string t = text_;
    if (in.getKeyDown(Key::Backspace) && !t.empty()) {
        // Steps back over UTF-8 continuation bytes so that a whole character goes: for a two-byte
        // letter both bytes are removed.
        size_t cut = t.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0u) == 0x80u) --cut;
        t.resize(cut);
    }
    t += in.inputString();
    setText(std::move(t));
    // Handled after the typed characters, so onEndEdit reports text typed in the same frame. In a
    // multi-line field the line break goes through setText and counts towards the limit.
    if (in.getKeyDown(Key::Return)) {
        if (multiLine)
            setText(text_ + "\n");
        else
            deactivate();
    }
}

}  // namespace pf::ui
