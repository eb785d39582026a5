// Canvas scaling and rect layout.
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/device/screen.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {

// Pixels per canvas unit. A reference or screen dimension of zero or less falls back to 1, and so
// does a constant factor that isn't positive, because size() and safeAreaInCanvas() divide by the
// result.
float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1;
    const Screen& s = screenOf(world());
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || s.width <= 0 || s.height <= 0) return 1;
    const float byWidth = static_cast<float>(s.width) / referenceResolution.x;
    const float byHeight = static_cast<float>(s.height) / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            // The smaller ratio keeps the whole reference area on screen. An 800×600 reference on
            // a 1600×900 screen gives min(2, 1.5) = 1.5 and a canvas of about 1067×600; Shrink
            // would take 2 and give 800×450.
            return std::min(byWidth, byHeight);
        case ScreenMatchMode::Shrink:
            return std::max(byWidth, byHeight);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blend in log space so that a screen twice as wide and half as tall scales 1 at 0.5.
    float logW = std::log2(byWidth), logH = std::log2(byHeight);
    float m = math::clamp01(matchWidthOrHeight);
    // With a 1000×2000 reference on a 2000×1000 screen the logs are 1 and -1, so m = 0.5 gives
    // exponent 0 and scale 1, where a plain average of 2 and 0.5 would give 1.25.
    return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::size() const {
    const Screen& s = screenOf(world());
    float f = scaleFactor();
    return {static_cast<float>(s.width) / f, static_cast<float>(s.height) / f};
}

Rect Canvas::safeAreaInCanvas() const {
    Rect a = screenOf(world()).safeAreaRect();
    float f = scaleFactor();
    return {a.x / f, a.y / f, a.width / f, a.height / f};
}

// The walk starts at the parent, so the object's own canvas doesn't count. A disabled canvas above
// still makes this one nested, since presence alone is tested.
bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().get<Canvas>()) return false;
    return true;
}

// ---- UIRect

std::optional<Rect> UIRect::screenRect() const {
    auto l = uidetail::layoutOf(gameObject());
    if (!l) return std::nullopt;
    return l->px;
}

Vec2 UIRect::size() const {
    auto l = uidetail::layoutOf(gameObject());
    // Dividing by the accumulated scale undoes both the canvas factor and the local scales, so the
    // size comes out in the object's own units. A zero scale has no such size and gives 0×0.
    if (!l || l->scale.x == 0 || l->scale.y == 0) return {0, 0};
    return {l->px.width / l->scale.x, l->px.height / l->scale.y};
}

Canvas* UIRect::canvas() const {
    return uidetail::rootCanvasOf(gameObject());
}

void UIRect::stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

// Anchors are fractions of the parent, so this matches the safe area just when the parent covers
// the whole screen.
void UIRect::fitToSafeArea(const Screen& screen) {
    Rect a = screen.safeAreaRect();
    float w = static_cast<float>(std::max(1, screen.width)), h = static_cast<float>(std::max(1, screen.height));
    anchorMin = {a.x / w, a.y / h};
    anchorMax = {(a.x + a.width) / w, (a.y + a.height) / h};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

namespace uidetail {

// The walk goes on to the top instead of stopping at the first canvas, so the outermost one wins.
// It begins with the object itself.
Canvas* rootCanvasOf(const GameObject& go) {
    Canvas* found = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().get<Canvas>()) found = c;
    return found;
}

// Recurses up to the root canvas, then applies childLayout on the way back down. Nothing is
// cached, so the result follows the current transforms and costs one step per ancestor. A chain
// without a canvas gives nullopt.
std::optional<Layout> layoutOf(const GameObject& go) {
    // A nested canvas fails this test and is laid out from its parent like an ordinary child.
    if (Canvas* c = go.get<Canvas>(); c && c->isRootCanvas()) {
        const Screen& s = screenOf(go.world());
        float f = c->scaleFactor();
        return Layout{{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)}, {f, f}};
    }
    const Transform* parent = go.transform().parent();
    if (!parent) return std::nullopt;
    auto p = layoutOf(parent->gameObject());
    if (!p) return std::nullopt;
    return childLayout(*p, go);
}

Layout childLayout(const Layout& p, const GameObject& go) {
    const UIRect* r = go.get<UIRect>();
    if (!r) return p;  // a plain object passes its parent's rect through

    // Anchor box in the parent's pixels, then the rect around the pivot, then the object's
    // own scale about the pivot.
    const Rect& P = p.px;
    // Anchors are fractions of a rect already in pixels and need no scale; sizeDelta and
    // anchoredPosition are in units and are multiplied by the parent's.
    float ax0 = P.x + r->anchorMin.x * P.width, ax1 = P.x + r->anchorMax.x * P.width;
    float ay0 = P.y + r->anchorMin.y * P.height, ay1 = P.y + r->anchorMax.y * P.height;
    // Example across: parent 800 wide at scale 2, both anchors and the pivot 0.5, sizeDelta 100,
    // anchoredPosition 10. The anchors meet at 400, w = 200, px = 420, and the rect starts at 320.
    float w = (ax1 - ax0) + r->sizeDelta.x * p.scale.x;
    float h = (ay1 - ay0) + r->sizeDelta.y * p.scale.y;
    float px = ax0 + (ax1 - ax0) * r->pivot.x + r->anchoredPosition.x * p.scale.x;
    float py = ay0 + (ay1 - ay0) * r->pivot.y + r->anchoredPosition.y * p.scale.y;
    Vec3 s = go.transform().localScale();
    w *= s.x;
    h *= s.y;
    return Layout{{px - w * r->pivot.x, py - h * r->pivot.y, w, h}, {p.scale.x * s.x, p.scale.y * s.y}};
}

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that miss or merely touch give a zero size, not a negative one.
    if (x1 <= x0 || y1 <= y0) return Rect{x0, y0, 0, 0};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Nullopt means the children are not clipped at all, which differs from an empty rect.
std::optional<Rect> childClip(const ScrollRect* scroll, const ClipsContent* clipper, const Layout& l) {
    std::optional<Rect> clip;
    if (scroll) {
        clip = l.px;
        // A viewport that has no layout clips to an empty rect instead of falling back to the full
        // scroll rect.
        if (const UIRect* v = scroll->viewport.get()) clip = v->screenRect().value_or(Rect{l.px.x, l.px.y, 0, 0});
    }
    if (clipper) clip = clip ? intersect(*clip, l.px) : l.px;
    return clip;
}

std::vector<Canvas*> canvasesInHitOrder(const World& world) {
    std::vector<Canvas*> out;
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->enabled() && c->isRootCanvas()) out.push_back(c);
    // Stable, so canvases with equal sortOrder keep the order in which the world lists them. Later
    // entries win in raycast().
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

}  // namespace uidetail
}  // namespace pf::ui
