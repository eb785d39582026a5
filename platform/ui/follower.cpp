#include "platform/ui/follower.h"

#include "platform/render/render.h"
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
    // Anchored to the bottom-left corner, so the anchored position is the canvas point.
    rect->anchorMin = rect->anchorMax = {0, 0};
    placed_ = Vec2{sp.x, sp.y} / scale + screenOffset;
    rect->anchoredPosition = placed_;
}

}  // namespace pf
