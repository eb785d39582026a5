/*
 * Each late update projects a world target through the main camera and moves this UI element
 * there, in canvas units. Without a target, a camera or a UIRect the frame is skipped and the last
 * placement stays.
 */
#include "platform/ui/follower.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/render.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf {

void ScreenFollower::lateUpdate() {
    GameObject* t = target.get();
    Camera* cam = Camera::main();
    auto* rect = getComponent<ui::UIRect>();
    if (!t || !cam || !rect) return;
    Vec3 sp = cam->worldToScreenPoint(t->transform().position() + worldOffset);
    if (sp.z <= 0 && hideBehindCamera) return;
    ui::Canvas* canvas = rect->canvas();
    float scale = canvas ? canvas->scaleFactor() : 1.0f;
    if (scale <= 0) scale = 1;
    // Anchored to the parent's bottom-left corner, so the anchored position is the point there.
    const Transform* parent = transform().parent();
    auto area = parent ? ui::uidetail::layoutOf(parent->gameObject()) : std::nullopt;
    const Vec2 origin = area ? Vec2{area->px.x, area->px.y} : Vec2{0, 0};
    rect->anchorMin = rect->anchorMax = {0, 0};
    // With a projected x of 700, an origin of 100 and a scale of 2, this gives 300 units plus the
    // offset.
    placed_ = (Vec2{sp.x, sp.y} - origin) / scale + screenOffset;
    if (keepInside && area) {
        const Vec3 s = transform().localScale();
        const Vec2 size{rect->sizeDelta.x * std::fabs(s.x), rect->sizeDelta.y * std::fabs(s.y)};
        const Vec2 room = Vec2{area->px.width, area->px.height} / scale;
        for (int i = 0; i < 2; ++i) {
            // The limits apply to the pivot: room 400, size 100 and pivot 0.5 allow 50 to 350. If
            // the element is larger than the room, lo exceeds hi, which std::clamp doesn't permit,
            // so the pivot goes to the middle.
            const float lo = size[i] * rect->pivot[i], hi = room[i] - size[i] * (1 - rect->pivot[i]);
            placed_[i] = lo <= hi ? std::clamp(placed_[i], lo, hi) : room[i] / 2;
        }
    }
    rect->anchoredPosition = placed_;
}

}  // namespace pf
