#pragma once
// A wheel selector: a column (or, `horizontal`, a row) of items that scrolls under the
// pointer and settles with one item in the centre. Each item learns how far it is from the centre (its linear
// value) every frame, which is how picker items report themselves when they arrive there.
//
// The wheel sits on an object with a rect of either UI kit (a UIRect or a KitWidget); the
// items are objects below it with a WheelItem (or a class derived from it). Items are laid
// out around the wheel's centre, item 0 at the top (at the left in a row): on screen-UI items through their
// UIRect's anchored position (anchor them at the wheel's centre), on kit items through the
// object's local position. Items show, and take the pointer, only inside the wheel's rect.
//
// Driving it: drag inside the wheel's rect (the list follows the pointer one to one and
// settles on the nearest item when released), tap an item inside the rect to bring it to the
// centre, or from code jumpTo / scrollTo / step.
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace pf::kits {

class WheelList;

class WheelItem : public Component {
public:
    // Distance from the centre in item spacings, saturating at 1: 0 when centred, 1 from
    // one spacing away on.
    float linearValue() const { return linearValue_; }
    WheelList* wheel() const { return wheel_.get(); }
    // Place in its wheel's item set, -1 when it is not in one.
    int index() const;

protected:
    // Called by the wheel on every frame it runs, after linearValue is up to date.
    virtual void onWheelUpdate() {}

private:
    friend class WheelList;
    float linearValue_ = 1;
    Ref<WheelList> wheel_;
};

class WheelList : public ui::ClipsContent {
public:
    bool horizontal = false;        // a row, item 0 at the left, instead of a column
    float itemSpacing = 80;         // between two items' centres, in the units of the wheel's rect
    float snapTime = 0.08f;         // time constant of settling on an item, unscaled seconds
    float dragThreshold = 10;       // pixels a press moves before it drags rather than taps
    ui::UiEvent<> onCenterChanged;  // another item came to the centre (a tick sound)

    // Top to bottom. Unless a set was given, the wheel takes the active WheelItems among its
    // children, in hierarchy order, when it wakes.
    const std::vector<Ref<WheelItem>>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // Replaces the item set; takes effect at the next restart.
    void setItems(const std::vector<WheelItem*>& items);
    // Lays the current set out again and centres `index` (clamped) at once, without
    // reporting a centre change; a drag in progress is dropped.
    void restart(int index = 0);

    // The item nearest the centre; -1 (invalid) when the wheel is empty.
    int centerIndex() const;
    bool isCenterValid() const { return centerIndex() >= 0; }
    WheelItem* centerItem() const;
    int indexOf(std::string_view itemName) const;  // by object name, -1 when absent

    // 0 with item 0 centred, 1 with item 1 centred, in between while moving.
    float position() const { return position_; }
    bool isDragging() const { return dragging_; }
    bool isSettled() const { return !pressed_ && position_ == target_; }

    void jumpTo(int index);    // centred at once (clamped)
    void scrollTo(int index);  // settles there over the next frames (clamped)
    void step(int delta);      // scrollTo(current target + delta)

private:
    void awake() override;
    void update() override;
    void onDisable() override;

    void handlePointer();
    bool pointerInside(Vec2 p) const;
    float pixelsPerUnit() const;
    void layout();
    void notifyItems();
    int clampIndex(int index) const;
    void checkCenter();

    std::vector<Ref<WheelItem>> items_;
    std::vector<Ref<WheelItem>> pendingItems_;
    bool hasPending_ = false;
    float position_ = 0;
    float target_ = 0;
    int lastCenter_ = -1;
    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 pressPoint_{0};
    float pressPosition_ = 0;
};

}  // namespace pf::kits
