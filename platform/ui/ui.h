#pragma once
// The engine's screen UI (canvas, rect layout, widgets, event system) and the second widget
// kit (a "UI Root" with its own orthographic UI camera and kit widgets). Layout and hit testing
// live here; paint.h turns them into quads for the renderer.
//
// Screen UI: a Canvas on a root object scales reference units to pixels; every UIRect below
// it is laid out in its parent's rect by anchors, pivot, anchored position and size delta
// (and the object's local scale, around the pivot). Objects without a UIRect pass their
// parent's rect through.
//
// Hit order: of two screen-UI targets under the pointer, the one on the canvas with the
// higher sort order wins; on equal order the later canvas (creation order); in one canvas
// the later object in hierarchy order (drawn last). Nested canvases follow their root's
// order. Screen-UI overlays sit above the widget kit, whose widgets order by depth, then by
// hierarchy order.
//
// Clipping: a scroll view (to its viewport) and a wheel list of either kit (to its own rect)
// clip what they hold, drawn and hit alike: a point outside that rect never hits an object
// below them, however far it reaches, and what lies under it there takes the pointer.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/gameobject.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/render/material.h"

namespace pf {

class Camera;
class GameObject;
class Input;
struct Screen;
class World;

namespace ui {

class Canvas;
class KitCamera;
class KitRoot;
class Toggle;

// ---- Scene-bound calls

// An operation bound in the scene: its target, its name, and a constant argument. With
// passValue the event's own value (the toggle's bool, the slider's float, the field's text)
// is passed instead.
struct UiBinding {
    Ref<Component> target;
    std::string method;
    Arg arg;
    bool passValue = false;
};

namespace detail {
void callBinding(const UiBinding& b, const Arg& value);
// Logs an error when the target's class has no such operation or the argument does not fit
// it: a binding made by code at run time is checked when made, as a scene's are by the tests.
void checkBinding(const Component& target, const std::string& method, const Arg& arg);
template <class T>
Arg toArg(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, int32_t> ||
                  std::is_same_v<T, std::string>)
        return Arg{v};
    else
        return Arg{};
}
}  // namespace detail

// A widget's event: the scene's bindings (called first, in order) and code listeners.
template <class... A>
class UiEvent {
public:
    std::vector<UiBinding> bindings;

    void bind(Component& target, std::string method, Arg arg = {}) {
        detail::checkBinding(target, method, arg);
        bindings.push_back({Ref<Component>(target), std::move(method), std::move(arg), false});
    }
    void bindValue(Component& target, std::string method) requires(sizeof...(A) == 1) {
        detail::checkBinding(target, method, (detail::toArg(std::remove_cvref_t<A>{}), ...));
        bindings.push_back({Ref<Component>(target), std::move(method), Arg{}, true});
    }
    uint64_t add(std::function<void(A...)> fn) { return listeners_.add(std::move(fn)); }
    template <class T>
    void add(T* obj, void (T::*fn)(A...)) {
        listeners_.add(obj, fn);
    }
    void remove(uint64_t id) { listeners_.remove(id); }
    template <class T>
    void remove(T* obj, void (T::*fn)(A...)) {
        listeners_.remove(obj, fn);
    }
    // Code listeners only; the scene's bindings stay.
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    void invoke(A... a) const {
        Arg value;
        if constexpr (sizeof...(A) == 1) value = (detail::toArg(a), ...);
        auto snapshot = bindings;  // a call may rebind
        for (const auto& b : snapshot) detail::callBinding(b, value);
        listeners_.invoke(a...);
    }

private:
    Event<A...> listeners_;
};

// A widget class's events by field name, declared beside the class like its operations, so that
// a check can walk every binding of a scene (inactive objects too) without pressing anything.
struct UiEventField {
    std::string name;
    std::function<const std::vector<UiBinding>&(const Component&)> bindings;
    Arg value;  // a value of the type the event passes to a passValue binding
};

// Keyed by the type_info's address, as the operation tables are (see methods.h).
void registerUiEvents(const std::type_info& type, std::vector<UiEventField> fields);
// The events of the component's class; empty when it declares none.
const std::vector<UiEventField>& uiEventsOf(const Component& c);

// Built where the class's operation table would be (see methods.h):
//   static const pf::ui::UiEvents<Toggle> kEvents{{{"onValueChanged", &Toggle::onValueChanged}}};
template <class T>
class UiEvents {
public:
    struct Field : UiEventField {
        template <class... A>
        Field(std::string n, UiEvent<A...> T::*member) {
            name = std::move(n);
            bindings = [member](const Component& c) -> const std::vector<UiBinding>& {
                return (static_cast<const T&>(c).*member).bindings;
            };
            if constexpr (sizeof...(A) == 1) value = (detail::toArg(std::remove_cvref_t<A>{}), ...);
        }
    };
    explicit UiEvents(std::initializer_list<Field> fields) {
        registerUiEvents(typeid(T), std::vector<UiEventField>(fields.begin(), fields.end()));
    }
};

// ---- Canvas and layout

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };  // laid out as overlay
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // How a screen of another shape than the reference scales it: by width, height or a blend
    // (matchWidthOrHeight); Expand, so that the whole reference fits inside the screen (the
    // canvas grows along the longer side); Shrink, so that the reference covers the screen.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0 matches width, 1 height, between: a logarithmic blend
    float constantScaleFactor = 1;
    int sortOrder = 0;

    // Pixels per canvas unit.
    float scaleFactor() const;
    // The canvas in its own units (screen size ÷ scale factor).
    Vec2 size() const;
    // The screen's safe area in canvas units, origin bottom-left.
    Rect safeAreaInCanvas() const;
    // No canvas among the parents.
    bool isRootCanvas() const;
};

class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // In pixels, through the parents to the canvas; nullopt outside a canvas.
    std::optional<Rect> screenRect() const;
    // Own size in the units of its parent (canvas units when nothing is scaled).
    Vec2 size() const;
    Canvas* canvas() const;

    void stretch();  // fill the parent
    void setAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Anchors to the screen's safe area (for a rect directly under the canvas).
    void fitToSafeArea(const Screen& screen);
};

// ---- Widgets

class Image : public Component {
public:
    enum class Type { Simple, Sliced, Filled };
    std::string sprite;  // by name
    Color color{};
    Type type = Type::Simple;
    float fillAmount = 1;  // 0…1, drawn clamped
    bool preserveAspect = false;
    bool raycastTarget = true;

    std::string dumpState() const override { return sprite; }
};

// A picture widget: shows a texture made at run time (a photo, a downloaded icon) rather
// than a sprite by name.
class RawImage : public Component {
public:
    std::shared_ptr<Texture> texture;
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    std::string dumpState() const override;
};

class Text : public Component {
public:
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };
    std::string text;  // UTF-8
    int fontSize = 14;
    Color color{0.2f, 0.2f, 0.2f, 1};
    Alignment alignment = Alignment::UpperLeft;
    float lineSpacing = 1;
    bool raycastTarget = true;
    // A rim of this colour round every glyph, `outlineWidth` units wide (scaled as the font
    // is), so a caption reads over any picture behind it; a clear colour draws none.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;

    // Measured with the UI's fonts at fontSize pixels per unit (font.h).
    float preferredWidth() const;
    float preferredHeight() const;
    float preferredHeight(float maxWidth) const;  // wrapped at maxWidth

    std::string dumpState() const override { return text; }
};

class Button : public Component {
public:
    bool interactable = true;
    UiEvent<> onClick;
    UiEvent<> onPress;    // pointer went down on it
    UiEvent<> onRelease;  // pointer that went down on it came up (anywhere)
    // Sprites swapped on the target image while pressed; empty leaves the image alone.
    Ref<Image> targetGraphic;
    std::string normalSprite;
    std::string pressedSprite;

    bool isPressed() const { return pressed_; }
    // Clicks as the pointer would: only when active, enabled and interactable.
    bool click();

    // Engine side (the event system).
    void pointerDown();
    void pointerUp();

private:
    void onDisable() override { pressed_ = false; }
    bool pressed_ = false;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    // Active toggles of this group, in creation order.
    std::vector<Toggle*> toggles() const;
    bool anyTogglesOn() const;
    void setAllTogglesOff();
};

class Toggle : public Component {
public:
    bool interactable = true;
    Ref<ToggleGroup> group;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Turning one on in a group turns the others off first (their events fire before its own).
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // What a click does: flip, except that a group without switch-off keeps one on.
    bool click();

    std::string dumpState() const override { return isOn_ ? "on" : "off"; }

private:
    void set(bool on, bool notify);
    bool isOn_ = false;
};

class Slider : public Component {
public:
    bool interactable = true;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;

    float value() const { return clampValue(value_); }
    void setValue(float v);  // clamped (and rounded with wholeNumbers); fires when it changes
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n);
    // Engine side: set from a pointer x in pixels across the slider's own rect.
    void setFromScreenX(float x);

    std::string dumpState() const override;

private:
    float clampValue(float v) const;
    float value_ = 0;
};

class ProgressBar : public Component {
public:
    int numberOfSteps = 0;  // 0 or 1: continuous; n ≥ 2: snapped to n evenly spaced values
    Event<float> onChange;

    float value() const { return value_; }
    void setValue(float v);  // clamped to 0…1 and snapped

    std::string dumpState() const override;

private:
    float value_ = 1;
};

// A widget that shows, and lets the pointer reach, what it holds only inside its own rect
// (a wheel or carousel of the kits). The painter and both hit tests clip to it by one rule,
// so the UI needs to know no widget kind built on it.
class ClipsContent : public Component {};

class ScrollRect : public Component {
public:
    Ref<UIRect> content;
    Ref<UIRect> viewport;  // unset: this object's own rect; the content shows and is hit only inside
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Vec2 velocity{0, 0};              // content units per second
    Event<Vec2> onValueChanged;       // (horizontal, vertical) normalised position

    // 1 shows the top, 0 the bottom; 0 the left edge, 1 the right. Content no larger than the
    // view reads 0 or 1 by its side and does not move.
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    bool isDragging() const { return dragging_; }
    void stopMovement() { velocity = {0, 0}; }

    // Engine side (the event system), pixels.
    void beginDrag();
    void drag(Vec2 deltaPixels);
    void endDrag();

private:
    void update() override;
    // Moves the content by pixels, kept inside the view; returns the pixels it moved.
    Vec2 moveContent(Vec2 deltaPixels);
    bool bounds(Rect& view, Rect& content, Vec2& contentParentScale) const;
    bool dragging_ = false;
    Vec2 frameMoved_{0, 0};  // pixels dragged this frame, for the velocity
};

class InputField : public Component {
public:
    bool interactable = true;
    // 0: none. Input that would pass the limit is refused from the last whole word that fits
    // (text already in the field is never cut), and `limitNotice` shows until the text is
    // shorter again.
    int characterLimit = 0;
    Ref<GameObject> limitNotice;
    bool multiLine = false;
    Ref<Text> textComponent;  // shows the text when set
    // Shown faded while the text is empty; without a text component the field shows its text
    // itself.
    std::string placeholder;
    int fontSize = 14;
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(std::string t);
    bool isFocused() const { return focused_; }
    // The last change was cut at the limit.
    bool refused() const { return refused_; }
    void activate();
    // Drops the focus and reports the text through onEndEdit.
    void deactivate();

    std::string dumpState() const override { return text_; }

private:
    void update() override;  // typing while focused
    void onDisable() override;
    void setRefused(bool refused);
    std::string text_;
    bool focused_ = false;
    bool refused_ = false;
};

// ---- The second widget kit

// The kit's root ("UI Root"): scales itself so that the kit camera (orthographic size 1)
// shows activeHeight kit units across the screen height.
class KitRoot : public Component {
public:
    int manualWidth = 480;
    int manualHeight = 800;
    bool fitWidth = true;    // keep manualWidth units across the screen width
    bool fitHeight = false;  // keep manualHeight units across the height
    // Both: the whole manualWidth × manualHeight fits inside the screen, as a canvas scaled
    // with ScreenMatchMode::Expand from that reference does, unit for unit.

    float activeHeight() const;
    float pixelSizeAdjustment() const;  // kit units per screen pixel
    KitCamera* camera() const;          // the first enabled one below the root
    void refresh();                     // applies the scale to the root's transform

private:
    void awake() override { refresh(); }
    void update() override { refresh(); }
};

// Marks the camera on the same object as the kit's UI camera.
class KitCamera : public Component {
public:
    Camera* camera() const;
};

// A kit widget: a rect of width × height kit units around its pivot in its object's local
// XY plane. Only widgets with a collider receive the pointer.
class KitWidget : public Component {
public:
    float width = 100;
    float height = 100;
    Vec2 pivot{0.5f, 0.5f};
    int depth = 0;
    bool collider = false;

    KitRoot* root() const;
    // Distance along the ray to the widget's rect, or nullopt when the ray misses it.
    std::optional<float> intersect(const Ray& ray) const;
    // Projected through the kit camera; nullopt without one.
    std::optional<Rect> screenRect() const;
    std::optional<Rect> screenRect(const Camera& kitCamera) const;
};

// Builds "UI Root" with its child "Camera" (an orthographic kit camera).
GameObject& createKitRoot(World& world, std::string name = "UI Root", GameObject* parent = nullptr);

// ---- Hit tests (no event system needed)

// Topmost raycast target of an enabled canvas under a screen point, or nullptr; clipped as
// drawn (see "Clipping" above).
GameObject* raycast(const World& world, Vec2 screenPoint);
// Topmost active kit widget with a collider hit by a kit camera's ray, or nullptr; a wheel's
// items only inside the wheel's rect.
GameObject* kitRaycast(const World& world, Vec2 screenPoint);
// What a press at the point goes to, as the event system routes it: the topmost hit of the
// screen UI, else of the kit, or its nearest parent with an enabled button, toggle, slider or
// text field; nullptr when nothing there takes presses.
GameObject* pressTarget(const World& world, Vec2 screenPoint);

// ---- Event system

// Routes the primary pointer to widgets. The runtime calls process() each frame right after
// Input::beginFrame. A click is a press and a release on the same interactable widget with no
// scroll drag between them; a press that starts on a widget inside a scroll view and moves
// beyond dragThreshold scrolls instead.
class EventSystem {
public:
    explicit EventSystem(World& world) : world_(&world) {}

    void process();

    // The pointer is over a raycast target of an active canvas (screen UI).
    bool isPointerOverGameObject() const;
    bool isPointerOverGameObject(int fingerId) const;
    // A kit camera's ray at the pointer hits an active kit widget with a collider.
    bool kitIsPointerOver() const;

    GameObject* pressedObject() const { return pressed_.get(); }
    // The keyboard's and gamepad's focus: "Submit" clicks it. A press selects what it lands on.
    GameObject* selectedGameObject() const { return selected_.get(); }
    // Selecting a text field gives it the typing focus; selecting anything else (or nothing)
    // takes the focus from the field that had it, as a press elsewhere does.
    void setSelectedGameObject(GameObject* go);

    float dragThreshold = 10;  // pixels

private:
    Vec2 pointer() const;
    void pointerPress(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerRelease(Vec2 p);
    GameObject* hitAt(Vec2 p) const;

    World* world_;
    Ref<GameObject> pressed_;  // the handler the press went to
    Ref<ScrollRect> scroll_;   // scroll view around the press
    Ref<GameObject> selected_;
    Vec2 pressPos_{0}, lastPos_{0};
    bool pressActive_ = false;
    bool dragging_ = false;
};

// The current world's event system (the runtime registers it with world.setService).
// Fallback (World::serviceOr): one owned by the world, never processed: no events, pointer tests still work.
EventSystem& eventSystem();

// Marks a world object that takes a press at its place before any UI does: a toy the child
// hits in flight, though a button is drawn behind it. Where the main camera's ray at the
// pointer meets one of the object's colliders (on the object's own layer) first, the event
// system gives the press to no widget, and its pointer-over tests say the pointer is over none,
// so the game reads the press as a touch of the world.
class PointerClaim : public Component {};

// An active PointerClaim's collider is under the screen point `p` (pixels, origin bottom-left).
bool worldClaims(const World& world, Vec2 p);

// ---- Script and dump helpers

// Screen rect of a UI element of either kit, in pixels; nullopt when it is not laid out.
std::optional<Rect> screenRectOf(const GameObject& go);
// Centre in pixels of the first active UI element named `name` (creation order); a script's
// "click NAME" presses and releases there.
std::optional<Vec2> elementCenter(const World& world, std::string_view name);
// Every active UI element: name, kit, rect [x, y, w, h] in pixels, and text, toggle,
// slider, progress or field values where it has them.
nlohmann::json dumpActiveElements(const World& world);

}  // namespace ui
}  // namespace pf
