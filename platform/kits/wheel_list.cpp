/*
 * Runs a scrolling selector around two numbers measured in items: position_, where the list is,
 * and target_, where it is heading. Each frame the pointer events change them, position_ eases
 * toward target_, the items are placed from position_, a new centre is reported and then the
 * active items are called. Spacing is in the units of the wheel's rect while the pointer moves in
 * pixels, so a drag is converted between the two. A new item set waits in pendingItems_ until a
 * restart links it to the wheel.
 */
#include "platform/kits/wheel_list.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace pf::kits {

static const ui::UiEvents<WheelList> kEvents{{{"onCenterChanged", &WheelList::onCenterChanged}}};

namespace {

// Switched on below the wheel: the wheel may wake before its children's activity is
// brought up to date, so the children's own flags are what counts.
bool activeBelow(const GameObject& go, const GameObject& root) {
    // The walk ends before root, so root's own flag is not tested; one inactive object on the way
    // up is enough to rule the item out.
    for (const GameObject* g = &go; g && g != &root;
         g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (!g->activeSelf()) return false;
    return true;
}

bool isSelfOrBelow(const GameObject* hit, const GameObject& root) {
    for (const GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (g == &root) return true;
    return false;
}

}  // namespace

int WheelItem::index() const {
    const WheelList* w = wheel_.get();
    if (!w) return -1;
    for (int i = 0; i < w->count(); ++i)
        if (w->items()[static_cast<size_t>(i)].get() == this) return i;
    return -1;
}

// Null entries are left out and the later items close up, so an index counts only the items kept.
// Until restart the wheel goes on with the old set.
void WheelList::setItems(const std::vector<WheelItem*>& items) {
    pendingItems_.clear();
    for (WheelItem* it : items)
        if (it) pendingItems_.emplace_back(it);
    hasPending_ = true;
}

void WheelList::restart(int index) {
    if (hasPending_) {
        // The old items are released before the new ones are linked, so an item found in both sets
        // ends up linked. One that meanwhile belongs to another wheel keeps that link.
        for (auto& old : items_)
            if (WheelItem* it = old.get(); it && it->wheel_ == this) it->wheel_.reset();
        items_ = std::move(pendingItems_);
        pendingItems_.clear();
        hasPending_ = false;
        for (auto& r : items_)
            if (WheelItem* it = r.get()) it->wheel_ = this;
    }
    pressed_ = dragging_ = false;
    position_ = target_ = static_cast<float>(clampIndex(index));
    // Remembering the centre here makes the next checkCenter see no change. jumpTo leaves
    // lastCenter_ alone, so a jump to another item is reported in the next update.
    lastCenter_ = centerIndex();
    layout();
}

int WheelList::clampIndex(int index) const {
    if (items_.empty()) return 0;
    return std::clamp(index, 0, count() - 1);
}

int WheelList::centerIndex() const {
    if (items_.empty()) return -1;
    // Halfway goes to the later item: 1.5 gives 2.
    return clampIndex(static_cast<int>(std::lround(position_)));
}

WheelItem* WheelList::centerItem() const {
    int i = centerIndex();
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

int WheelList::indexOf(std::string_view itemName) const {
    for (int i = 0; i < count(); ++i)
        if (const WheelItem* it = items_[static_cast<size_t>(i)].get(); it && it->gameObject().name == itemName)
            return i;
    return -1;
}

void WheelList::jumpTo(int index) {
    pressed_ = dragging_ = false;
    position_ = target_ = static_cast<float>(clampIndex(index));
    layout();
}

void WheelList::scrollTo(int index) {
    target_ = static_cast<float>(clampIndex(index));
}

void WheelList::step(int delta) {
    // Counts from the target, not from the moving position, so two quick step(1) calls from item 0
    // lead to item 2.
    scrollTo(static_cast<int>(std::lround(target_)) + delta);
}

void WheelList::awake() {
    // A set given before waking is kept; only without one are the children searched.
    if (items_.empty() && !hasPending_) {
        std::vector<WheelItem*> found;
        for (WheelItem* it : gameObject().getAllInChildren<WheelItem>(true))
            if (&it->gameObject() != &gameObject() && activeBelow(it->gameObject(), gameObject())) found.push_back(it);
        setItems(found);
    }
    restart(0);
}

void WheelList::onDisable() {
    // Without this, a release that happens while the wheel is disabled would leave the press held.
    pressed_ = dragging_ = false;
}

float WheelList::pixelsPerUnit() const {
    auto px = ui::screenRectOf(gameObject());
    float units = 0;
    if (const auto* r = gameObject().get<ui::UIRect>())
        units = horizontal ? r->size().x : r->size().y;
    else if (const auto* k = gameObject().get<ui::KitWidget>())
        units = horizontal ? k->width : k->height;
    const float pixels = px ? (horizontal ? px->width : px->height) : 0;
    // Falls back to 1 when either size is missing or zero, as handlePointer divides by the result.
    // A rect 200 units high that covers 400 pixels gives 2.
    if (units <= 0 || pixels <= 0) return 1;
    return pixels / units;
}

bool WheelList::pointerInside(Vec2 p) const {
    auto px = ui::screenRectOf(gameObject());
    if (!px || !px->contains(p)) return false;
    // Something drawn over the wheel takes the press.
    const GameObject* hit = ui::raycast(world(), p);
    if (!hit) hit = ui::kitRaycast(world(), p);
    return !hit || isSelfOrBelow(hit, gameObject());
}

void WheelList::handlePointer() {
    for (const PointerEvent& e : inputOf(world()).pointerEvents()) {
        if (e.button != 0) continue;
        switch (e.type) {
            case PointerEventType::Press:
                pressed_ = pointerInside(e.position);
                dragging_ = false;
                pressPoint_ = e.position;
                // A drag is measured from the position at the press, so no error builds up over
                // its moves.
                pressPosition_ = position_;
                break;
            case PointerEventType::Move: {
                if (!pressed_) break;
                const float moved = horizontal ? pressPoint_.x - e.position.x : e.position.y - pressPoint_.y;
                // Once set, dragging_ stays on until the release, even if the pointer comes back
                // within the threshold; such a press no longer counts as a tap.
                if (!dragging_ && std::fabs(moved) > dragThreshold) dragging_ = true;
                if (dragging_) {
                    // Dragging up (a row: left) brings later items to the centre; the list
                    // follows one to one.
                    float items = moved / (pixelsPerUnit() * itemSpacing);
                    // With 2 pixels per unit and a spacing of 80, a drag of 160 pixels moves the
                    // list by one item. The clamp stops it at the first and last item.
                    float last = static_cast<float>(std::max(0, count() - 1));
                    position_ = target_ = std::clamp(pressPosition_ + items, 0.0f, last);
                }
                break;
            }
            case PointerEventType::Release:
                if (!pressed_) break;
                pressed_ = false;
                if (dragging_) {
                    dragging_ = false;
                    target_ = static_cast<float>(centerIndex());
                } else {
                    const GameObject* hit = ui::raycast(world(), e.position);
                    if (!hit) hit = ui::kitRaycast(world(), e.position);
                    // The hit may be a part deep inside an item, so the search climbs to the
                    // nearest WheelItem of this wheel, passing over items that belong to another
                    // one.
                    for (const GameObject* g = hit; g && g != &gameObject();
                         g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
                        if (const WheelItem* it = g->get<WheelItem>(); it && it->wheel() == this) {
                            scrollTo(it->index());
                            break;
                        }
                }
                break;
        }
    }
}

void WheelList::update() {
    handlePointer();
    // A held press stops the easing, so the list stands still under the pointer.
    if (!pressed_ && position_ != target_) {
        float dt = world().clock().unscaledDeltaTime();
        // Each frame covers dt / snapTime of what is left: 0.016 s against 0.08 s is a fifth. The
        // cap at 1 keeps a long frame from overshooting the target.
        float k = snapTime > 0 ? std::min(1.0f, dt / snapTime) : 1.0f;
        position_ += (target_ - position_) * k;
        // The easing alone would only creep closer; this closes the last bit, so isSettled can
        // become true.
        if (std::fabs(target_ - position_) < 0.001f) position_ = target_;
    }
    layout();
    checkCenter();
    notifyItems();
}

void WheelList::checkCenter() {
    int c = centerIndex();
    if (c == lastCenter_) return;
    // Stored before the event runs, so that a handler which restarts the wheel has its own
    // lastCenter_ left standing.
    lastCenter_ = c;
    onCenterChanged.invoke();
}

void WheelList::layout() {
    for (int i = 0; i < count(); ++i) {
        WheelItem* it = items_[static_cast<size_t>(i)].get();
        if (!it) continue;
        float d = position_ - static_cast<float>(i);
        // At position 1.25 with a spacing of 80 in a column, item 1 lies at 20 with a linear value
        // of 0.25, item 2 at -60 with 0.75, and item 3 at -140 with 1.
        it->linearValue_ = std::min(1.0f, std::fabs(d));
        // A column runs downwards from item 0, a row to the right.
        const float at = horizontal ? -d * itemSpacing : d * itemSpacing;
        if (auto* r = it->gameObject().get<ui::UIRect>()) {
            (horizontal ? r->anchoredPosition.x : r->anchoredPosition.y) = at;
        } else {
            Vec3 p = it->transform().localPosition();
            it->transform().setLocalPosition(horizontal ? Vec3{at, p.y, p.z} : Vec3{p.x, at, p.z});
        }
    }
}

void WheelList::notifyItems() {
    // A report may restart another wheel or this one; walk a copy.
    auto snapshot = items_;
    // The link is tested again for each item, since an earlier report may have restarted the wheel
    // with a set that no longer holds it.
    for (auto& r : snapshot)
        if (WheelItem* it = r.get(); it && it->gameObject().activeInHierarchy() && it->wheel_ == this)
            it->onWheelUpdate();
}

}  // namespace pf::kits
