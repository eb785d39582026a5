#pragma once
// What the UI hands the renderer each drawn frame: screen-space quads in drawing order (first
// drawn first), pixels with the origin bottom-left, each with a colour, an optional texture and
// an optional clip rectangle. Batching is the renderer's business: consecutive quads with the
// same texture and clip go in one draw call.
#include <vector>

#include "platform/math/math.h"

namespace pf {

class Texture;

struct DrawQuad {
    Rect rect;                         // pixels
    Rect uv{0, 0, 1, 1};               // texture coordinates of the rect's corners (x, y = bottom-left)
    Color color{1, 1, 1, 1};           // multiplies the texture; without one, the quad is this colour
    const Texture* texture = nullptr;  // must outlive the frame it is drawn in
    bool clipped = false;
    Rect clip{};  // pixels; only with clipped
};

class DrawList2D {
public:
    std::vector<DrawQuad> quads;

    void clear() { quads.clear(); }
    void add(const DrawQuad& q) { quads.push_back(q); }
    bool empty() const { return quads.empty(); }
};

}  // namespace pf
