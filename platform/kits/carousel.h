#pragma once
// A carousel: a horizontal wheel list whose centre is a zone that items enter, stay in and
// leave, and which reports when the row has settled on an item. It sits beside a WheelList
// (set `horizontal`) on the same object and reads the wheel's items and position; drawing and
// the pointer are clipped to the wheel's rect as for any wheel.
//
//   auto& wheel = row.add<pf::kits::WheelList>();
//   wheel.horizontal = true;
//   auto& carousel = row.add<pf::kits::Carousel>();
//   carousel.onCenterFinished.add(this, &Panel::OnCenterFinshed);
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/kits/wheel_list.h"

namespace pf::kits {

class Carousel : public Component {
public:
    // Half the width of the centre zone, in item spacings: an item whose centre is nearer
    // than this to the wheel's centre is in the zone.
    float centerZone = 0.5f;

    Event<GameObject&> onCenterEnter;
    // Every frame an item is in the zone, with its signed distance from the centre in item
    // spacings (positive: right of the centre).
    Event<GameObject&, float> onCenterStay;
    Event<GameObject&> onCenterExit;
    // The row came to rest with an item in the centre (also once after it starts).
    Event<> onCenterFinished;

    WheelList* wheel() const { return wheel_.get(); }
    // Signed distance of item `index` from the centre, in item spacings.
    float offsetOf(int index) const;
    // The item nearest the centre, null when the row is empty.
    GameObject* centeredObject() const;

    // By item index (clamped), as a button passes it: the row settles there.
    void centerOn(int index);
    // So many items further right (negative: left), from where the row is heading.
    void step(int delta);

private:
    void awake() override;
    void lateUpdate() override;

    Ref<WheelList> wheel_;
    std::vector<Ref<GameObject>> inZone_;
    bool wasSettled_ = false;
};

// Lays the active children of a scroll view's content out as a column (or, `horizontal`, a
// row) with `spacing` between them, sizes the content to hold them, and brings an item into
// view. The scroll view clips drawing and the pointer to its viewport.
class ScrollList : public Component {
public:
    bool horizontal = false;
    float spacing = 20;  // content units between two items
    float padding = 20;  // before the first item and after the last

    // Lays the list out again (after items were added, removed or switched on or off).
    void layout();
    // Scrolls so that item `index` (among the laid-out ones) is in view, the least it takes.
    void scrollToItem(int index);
    int count() const { return static_cast<int>(items_.size()); }

private:
    void start() override { layout(); }

    std::vector<Ref<GameObject>> items_;
};

}  // namespace pf::kits
