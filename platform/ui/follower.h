#pragma once
// A UI element that floats over a world object as the main camera sees it.
#include "platform/core/gameobject.h"
#include "platform/math/math.h"

namespace pf {

class ScreenFollower : public Component {
public:
    Ref<GameObject> target;
    Vec3 worldOffset{0, 0, 0};  // added to the target's position
    Vec2 screenOffset{0, 0};    // canvas units, added after projection
    bool hideBehindCamera = true;
    // Keep the whole element inside its parent's rect (a bubble over a pet near the screen's
    // edge stays where it can be seen and tapped).
    bool keepInside = false;

    // Where the element was last placed: canvas units from its parent's bottom-left corner.
    Vec2 placedAt() const { return placed_; }

private:
    void lateUpdate() override;
    Vec2 placed_{0};
};

}  // namespace pf
