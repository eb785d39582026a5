/*
 * Turns a wheel's scroll position into enter, stay, exit and settle reports, and stacks a scroll
 * view's children along one axis. Between frames the carousel remembers which objects were in the
 * zone and whether the row was settled; lateUpdate() rebuilds both from the wheel and reports the
 * differences. ScrollList::layout() fills items_, and scrollToItem() indexes that list, so
 * layout() has to run first and again after the children change.
 */
#include "platform/kits/carousel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/ui/ui.h"

namespace pf::kits {

static const Methods<Carousel> kCarouselMethods{"Carousel",
                                                {{"centerOn", &Carousel::centerOn}, {"step", &Carousel::step}}};
static const Methods<ScrollList> kScrollListMethods{
    "ScrollList", {{"layout", &ScrollList::layout}, {"scrollToItem", &ScrollList::scrollToItem}}};

// ---- Carousel

void Carousel::awake() {
    // Looked up once. Without a wheel the other methods do nothing or return 0 or null.
    wheel_ = gameObject().get<WheelList>();
    if (!wheel_) log::error("Carousel {}: no WheelList on its object; it reports nothing", gameObject().name);
}

// Index 3 with the wheel at 2.75 gives 0.25. The index is not range-checked.
float Carousel::offsetOf(int index) const {
    const WheelList* w = wheel_.get();
    return w ? static_cast<float>(index) - w->position() : 0.0f;
}

GameObject* Carousel::centeredObject() const {
    const WheelList* w = wheel_.get();
    WheelItem* it = w ? w->centerItem() : nullptr;
    return it ? &it->gameObject() : nullptr;
}

void Carousel::centerOn(int index) {
    if (WheelList* w = wheel_.get()) w->scrollTo(index);
}

void Carousel::step(int delta) {
    if (WheelList* w = wheel_.get()) w->step(delta);
}

// After the wheel's own update, so that positions are this frame's.
void Carousel::lateUpdate() {
    WheelList* w = wheel_.get();
    if (!w) return;
    std::vector<Ref<GameObject>> now;
    std::vector<float> offsets;
    for (int i = 0; i < w->count(); ++i) {
        WheelItem* it = w->items()[static_cast<size_t>(i)].get();
        // Skipped items keep their index, so the offsets of the others stay right. An item
        // switched off in the zone is reported as an exit on the next pass.
        if (!it || !it->gameObject().activeInHierarchy()) continue;
        const float d = offsetOf(i);
        // The comparison is strict: with a zone of 0.5 and the wheel at 2.5, items 2 and 3 lie at
        // -0.5 and 0.5 and neither is in.
        if (std::fabs(d) < centerZone) {
            now.emplace_back(it->gameObject());
            offsets.push_back(d);
        }
    }
    auto contains = [](const std::vector<Ref<GameObject>>& v, const GameObject* g) {
        return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == g; });
    };
    // Reports may change the row; the lists are copies.
    for (const auto& old : std::vector<Ref<GameObject>>(inZone_))
        if (GameObject* g = old.get(); g && !contains(now, g)) onCenterExit.invoke(*g);
    // Exits are reported before enters. Objects are resolved again in each loop because a handler
    // may have destroyed one.
    const auto before = inZone_;
    inZone_ = now;
    for (size_t i = 0; i < now.size(); ++i)
        if (GameObject* g = now[i].get(); g && !contains(before, g)) onCenterEnter.invoke(*g);
    for (size_t i = 0; i < now.size(); ++i)
        if (GameObject* g = now[i].get()) onCenterStay.invoke(*g, offsets[i]);
    // Reported on the change to settled, not while it lasts. An empty row counts as unsettled, so
    // filling it can report again.
    const bool settled = w->isSettled() && w->count() > 0;
    if (settled && !wasSettled_) onCenterFinished.invoke();
    wasSettled_ = settled;
}

// ---- ScrollList

void ScrollList::layout() {
    auto* scroll = gameObject().get<ui::ScrollRect>();
    ui::UIRect* content = scroll ? scroll->content.get() : nullptr;
    if (!content) {
        log::error("ScrollList {}: no scroll view with content on its object", gameObject().name);
        return;
    }
    items_.clear();
    // The content grows from its start edge: top for a column, left for a row.
    content->pivot = horizontal ? Vec2{0, 0.5f} : Vec2{0.5f, 1};
    // Near edge of the next item, measured from the start edge. Heights 100 and 50 with padding
    // and spacing 20 start at 20 and 140 and give a length of 210.
    float at = padding;
    for (Transform* t : content->transform().children()) {
        GameObject& go = t->gameObject();
        auto* r = go.get<ui::UIRect>();
        // A skipped child takes neither room nor an index.
        if (!go.activeSelf() || !r) continue;
        const Vec2 size = r->sizeDelta;
        if (horizontal) {
            r->setAnchors({0, 0.5f}, {0, 0.5f});
            r->anchoredPosition = {at + size.x * r->pivot.x, 0};
            at += size.x + spacing;
        } else {
            r->setAnchors({0.5f, 1}, {0.5f, 1});
            // Y points up, so items go down by negative offsets. At 20, a height of 100 with pivot
            // 0.5 gives -70, which puts the top edge at -20.
            r->anchoredPosition = {0, -(at + size.y * (1 - r->pivot.y))};
            at += size.y + spacing;
        }
        items_.emplace_back(go);
    }
    // The loop adds a spacing after the last item too, which comes off here; an empty list has
    // none to take off.
    const float length = items_.empty() ? 2 * padding : at - spacing + padding;
    (horizontal ? content->sizeDelta.x : content->sizeDelta.y) = length;
}

void ScrollList::scrollToItem(int index) {
    auto* scroll = gameObject().get<ui::ScrollRect>();
    if (!scroll || index < 0 || index >= count()) return;
    GameObject* item = items_[static_cast<size_t>(index)].get();
    ui::UIRect* content = scroll->content.get();
    const ui::UIRect* view = scroll->viewport ? scroll->viewport.get() : gameObject().get<ui::UIRect>();
    if (!item || !content || !view) return;
    auto ir = ui::screenRectOf(*item);
    auto vr = view->screenRect();
    auto cr = content->screenRect();
    if (!ir || !vr || !cr || content->sizeDelta.x <= 0 || content->sizeDelta.y <= 0) return;
    // Pixels per content unit, from the content's own rect.
    const float ppu = horizontal ? cr->width / content->sizeDelta.x : cr->height / content->sizeDelta.y;
    if (ppu <= 0) return;
    // A view spanning 0 to 300 and an item spanning 280 to 340 give -40. If an item sticks out on
    // both sides, the later test decides.
    float shift = 0;  // pixels to move the content by
    if (horizontal) {
        if (ir->x < vr->x) shift = vr->x - ir->x;
        if (ir->x + ir->width > vr->x + vr->width) shift = (vr->x + vr->width) - (ir->x + ir->width);
        content->anchoredPosition.x += shift / ppu;
    } else {
        if (ir->y + ir->height > vr->y + vr->height) shift = (vr->y + vr->height) - (ir->y + ir->height);
        if (ir->y < vr->y) shift = vr->y - ir->y;
        content->anchoredPosition.y += shift / ppu;
    }
    scroll->stopMovement();
}

}  // namespace pf::kits
