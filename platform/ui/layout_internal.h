#pragma once
// Internals of the UI: resolved layout of screen-UI objects and canvas order.
#include <optional>
#include <vector>

#include "platform/math/math.h"

namespace pf {
class GameObject;
class World;
}  // namespace pf

namespace pf::ui {

class Canvas;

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

}  // namespace uidetail
}  // namespace pf::ui
