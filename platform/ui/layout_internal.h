#pragma once
// Internals of the UI: resolved layout of screen-UI objects and canvas order.
#include <optional>
#include <vector>

#include "platform/math/math.h"

namespace pf {
class Camera;
class GameObject;
class World;
}  // namespace pf

namespace pf::ui {

class Canvas;
class ClipsContent;
class KitRoot;
class KitWidget;
class ScrollRect;

namespace uidetail {

// An object's rect in pixels and its pixels per unit of its own space (canvas scale factor
// times every local scale on the way down).
struct Layout {
    Rect px;
    Vec2 scale{1, 1};
};

std::optional<Layout> layoutOf(const GameObject& go);
// The layout of `go` inside its parent's layout `parent`.
Layout childLayout(const Layout& parent, const GameObject& go);
Canvas* rootCanvasOf(const GameObject& go);
// Enabled root canvases on active objects, lowest drawn first.
std::vector<Canvas*> canvasesInHitOrder(const World& world);

// What a slider laid out at `r` draws and takes presses on: its track and the round handle,
// which stands out by half its size (the rect's height) beyond either end.
Rect sliderReach(const Rect& r);
// What lies in both rects (an empty rect where they do not meet).
Rect intersect(const Rect& a, const Rect& b);
// The pixels an object laid out at `l` lets its children show in, for drawing and hitting
// alike: an enabled scroll view's viewport (its own rect when none is set, nothing when the
// viewport is not laid out) and an enabled content clipper's own rect; nullopt when it clips
// nothing.
std::optional<Rect> childClip(const ScrollRect* enabledScroll, const ClipsContent* enabledClipper, const Layout& l);
// The same for a kit widget: the rects of the enabled kit clippers above it, up to its root,
// as the kit camera shows them; nullopt when none holds it.
std::optional<Rect> kitClip(const KitWidget& widget, const KitRoot& root, const Camera& kitCamera);

}  // namespace uidetail
}  // namespace pf::ui
