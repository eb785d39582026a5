// Pointer routing to widgets and the pointer-over tests.
#include <functional>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {
namespace {

bool isRaycastTarget(const GameObject& go) {
    if (const Image* i = go.get<Image>(); i && i->enabled() && i->raycastTarget) return true;
    if (const Text* t = go.get<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return false;
}

template <class T>
T* enabledOn(const GameObject& go) {
    T* t = go.get<T>();
    return t && t->enabled() ? t : nullptr;
}

// A slider draws its own track and handle, so it takes the pointer where it draws them without
// an image of its own.
bool hits(const GameObject& go, const Rect& px, Vec2 p) {
    if (isRaycastTarget(go) && px.contains(p)) return true;
    return enabledOn<Slider>(go) && uidetail::sliderReach(px).contains(p);
}

// Depth-first in drawing order; the last hit is the topmost. A scroll view or a content clipper
// clips what it holds as the painter does: below it nothing is hit outside its viewport.
void walk(const GameObject& go, const uidetail::Layout& l, Vec2 p, GameObject*& hit) {
    // The hit is recorded before the children are visited, so a child replaces its parent and a
    // later sibling replaces an earlier one.
    if (hits(go, l.px, p)) hit = const_cast<GameObject*>(&go);
    auto clip = uidetail::childClip(enabledOn<ScrollRect>(go), enabledOn<ClipsContent>(go), l);
    // The object itself was tested above, before its clip applies, because the clip concerns just
    // what it holds.
    if (clip && !clip->contains(p)) return;
    for (Transform* ch : go.transform().children()) {
        GameObject& c = ch->gameObject();
        if (!c.activeInHierarchy() || c.isDestroyed()) continue;
        // Skips the whole subtree of a disabled nested canvas. Disabled root canvases were already
        // left out by canvasesInHitOrder.
        if (const Canvas* nested = c.get<Canvas>(); nested && !nested->enabled()) continue;
        // Passing the layout down saves each object a fresh climb to the root through layoutOf.
        walk(c, uidetail::childLayout(l, c), p, hit);
    }
}

// The object that handles the pointer for a hit: the hit itself or its nearest parent with a
// widget that takes presses.
GameObject* handlerOf(GameObject* hit) {
    // A label inside a button resolves to the button. Disabled widgets are passed over, so the
    // press can reach an enabled one further up.
    for (GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (enabledOn<Button>(*g) || enabledOn<Toggle>(*g) || enabledOn<Slider>(*g) || enabledOn<InputField>(*g))
            return g;
    return nullptr;
}

ScrollRect* scrollOf(GameObject* hit) {
    for (GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (ScrollRect* s = enabledOn<ScrollRect>(*g)) return s;
    return nullptr;
}

}  // namespace

GameObject* raycast(const World& world, Vec2 p) {
    GameObject* hit = nullptr;
    // One hit variable is carried through the canvases, so a hit in a later canvas, with an equal
    // or higher sortOrder, replaces the earlier one.
    for (Canvas* c : uidetail::canvasesInHitOrder(world)) {
        auto l = uidetail::layoutOf(c->gameObject());
        if (l) walk(c->gameObject(), *l, p, hit);
    }
    return hit;
}

// Tells whether a world object with a PointerClaim takes the pointer ahead of the UI. Without a
// main camera there is no ray to cast, so nothing is claimed.
bool worldClaims(const World& world, Vec2 p) {
    const std::vector<PointerClaim*> claims = world.findObjectsOfType<PointerClaim>();
    if (claims.empty()) return false;
    const Camera* cam = Camera::main();
    if (!cam) return false;
    const Ray ray = cam->screenPointToRay({p.x, p.y, 0});
    for (PointerClaim* c : claims) {
        if (!c->isActiveAndEnabled()) continue;
        RaycastHit hit;
        // The mask holds the claim's own layer alone, so colliders on other layers don't get in
        // the way. One on the same layer that is hit first and lies outside the claim does.
        if (Physics::raycast(ray, hit, 800, 1 << c->gameObject().layer) &&
            hit.collider->transform().isChildOf(c->transform()))
            return true;
    }
    return false;
}

// ---- Event system

EventSystem& eventSystem() {
    World& world = World::current();
    return world.serviceOr<EventSystem>(
        [&world] { return std::make_unique<EventSystem>(world); },
        "EventSystem: no event system is registered with the world; no UI events are delivered");
}

Vec2 EventSystem::pointer() const {
    Vec3 m = inputOf(*world_).mousePosition();
    return {m.x, m.y};
}

bool EventSystem::isPointerOverGameObject() const {
    const Vec2 p = pointer();
    return raycast(*world_, p) != nullptr && !worldClaims(*world_, p);
}

// A finger that isn't among the current touches counts as not over anything.
bool EventSystem::isPointerOverGameObject(int fingerId) const {
    for (const Touch& t : inputOf(*world_).touches())
        if (t.fingerId == fingerId) return raycast(*world_, t.position) != nullptr && !worldClaims(*world_, t.position);
    return false;
}

bool EventSystem::kitIsPointerOver() const {
    const Vec2 p = pointer();
    return kitRaycast(*world_, p) != nullptr && !worldClaims(*world_, p);
}

GameObject* pressTarget(const World& world, Vec2 p) {
    GameObject* hit = raycast(world, p);
    // The kit is asked when the screen UI has no hit at all. A plain image without a handler
    // therefore still covers the kit behind it.
    return handlerOf(hit ? hit : kitRaycast(world, p));
}

// Sets the priority for presses: world claims, then screen UI, then the kit.
GameObject* EventSystem::hitAt(Vec2 p) const {
    if (worldClaims(*world_, p)) return nullptr;
    if (GameObject* g = raycast(*world_, p)) return g;
    return kitRaycast(*world_, p);
}

void EventSystem::process() {
    const Input& in = inputOf(*world_);
    // Kit roots are refreshed before events are routed, since the hit tests below may look into
    // them.
    for (KitRoot* r : world_->findObjectsOfType<KitRoot>()) r->refresh();

    // Copy: a handler may change the scene, never the input of this frame.
    const std::vector<PointerEvent> events = in.pointerEvents();
    for (const PointerEvent& e : events) {
        if (e.button != 0) continue;
        switch (e.type) {
            case PointerEventType::Press:
                pointerPress(e.position);
                break;
            case PointerEventType::Move:
                pointerMove(e.position);
                break;
            case PointerEventType::Release:
                pointerRelease(e.position);
                break;
        }
    }

    // Runs after the pointer events, so a press in the same frame has already moved the selection.
    // Button goes before Toggle, and one of them at most is clicked.
    if (in.getButtonDown("Submit"))
        if (GameObject* sel = selected_.get(); sel && sel->activeInHierarchy()) {
            if (Button* b = enabledOn<Button>(*sel))
                b->click();
            else if (Toggle* t = enabledOn<Toggle>(*sel))
                t->click();
        }
}

// Null clears the selection and takes the focus from the input fields. The old field is
// deactivated before the new one is activated, so two are not focused at once.
void EventSystem::setSelectedGameObject(GameObject* go) {
    selected_ = go;
    InputField* field = go ? enabledOn<InputField>(*go) : nullptr;
    for (InputField* f : world_->findObjectsOfType<InputField>())
        if (f != field && f->isFocused()) f->deactivate();
    if (field && !field->isFocused()) field->activate();
}

void EventSystem::pointerPress(Vec2 p) {
    GameObject* hit = hitAt(p);
    GameObject* h = handlerOf(hit);
    pressActive_ = true;
    pressed_ = h;
    // Taken from the raw hit, not the handler, so a list can be dragged by its background as well
    // as by a button in it.
    scroll_ = scrollOf(hit);
    pressPos_ = lastPos_ = p;
    dragging_ = false;

    InputField* field = h ? enabledOn<InputField>(*h) : nullptr;
    // A press anywhere else, even on empty space, ends text entry. selected_ by contrast keeps its
    // value when no handler is hit.
    for (InputField* f : world_->findObjectsOfType<InputField>())
        if (f != field && f->isFocused()) f->deactivate();
    if (!h) return;
    selected_ = h;
    log::trace("ui press {}", h->name);

    // Handlers may destroy the object. The Ref is tested after each callback, and h must not be
    // used once it reads null.
    Ref<GameObject> keep(h);
    if (Button* b = enabledOn<Button>(*h)) b->pointerDown();
    if (!keep) return;
    if (Slider* s = enabledOn<Slider>(*h); s && s->interactable) s->setFromScreenX(p.x);
    if (!keep) return;
    if (field) field->activate();
}

void EventSystem::pointerMove(Vec2 p) {
    if (!pressActive_) return;
    GameObject* h = pressed_.get();
    Slider* slider = h ? enabledOn<Slider>(*h) : nullptr;
    // An interactable slider takes the movement for itself, so the scroll view around it stays
    // put.
    if (slider && slider->interactable) {
        slider->setFromScreenX(p.x);
    } else if (ScrollRect* s = scroll_.get()) {
        // Distance is measured from the press, not from the last move, so a slow drag adds up.
        // Once set, dragging_ holds until the release even if the pointer comes back.
        if (!dragging_ && math::magnitude(Vec3(p - pressPos_, 0)) > dragThreshold) {
            dragging_ = true;
            s->beginDrag();
        }
        // Travel below the threshold is not made up for: with a threshold of 10, two moves of 6
        // the same way start the drag at 12 and scroll by 6.
        if (dragging_) s->drag(p - lastPos_);
    }
    lastPos_ = p;
}

void EventSystem::pointerRelease(Vec2 p) {
    if (!pressActive_) return;
    pressActive_ = false;
    // Local copies let the members be cleared before any callback runs, so a handler finds no
    // press in progress.
    Ref<GameObject> pressed = pressed_;
    bool wasDragging = dragging_;
    pressed_.reset();
    dragging_ = false;
    if (ScrollRect* s = scroll_.get(); s && wasDragging) s->endDrag();
    scroll_.reset();

    GameObject* h = pressed.get();
    if (!h) return;
    // Uses get, not enabledOn, so a button disabled while held down still gets its pointerUp.
    if (Button* b = h->get<Button>(); b && b->isPressed() && h->activeInHierarchy()) b->pointerUp();
    // A click needs a press without a scroll drag, an object that survived pointerUp, and a
    // release that resolves to the same handler. Sliding from a button's label to its image still
    // clicks; sliding off it doesn't.
    if (wasDragging || !pressed || pressTarget(*world_, p) != pressed.get()) return;
    h = pressed.get();
    if (Button* b = enabledOn<Button>(*h)) b->click();
    // The click handler may have destroyed the object that h points to.
    if (!pressed) return;
    if (Toggle* t = enabledOn<Toggle>(*h)) t->click();
}

}  // namespace pf::ui
