#pragma once
// Turns the frame's UI into the renderer's quads, in the order the hit test reads it
// backwards: the widget kit first (by depth, then hierarchy order), then the screen canvases
// by sort order and creation order, each in hierarchy order. Ad banners and the full-screen
// ad card are canvases of the highest sort orders, so they come last, over everything.
#include <memory>
#include <string_view>

namespace pf {

class DrawList2D;
class Texture;
class World;

namespace ui {

class Fonts;

// A picture for an image by name. `border` (texels) slices it in nine so its corners keep
// their size however large the rect is; 0 stretches it whole.
struct Sprite {
    std::shared_ptr<Texture> texture;
    float border = 0;
    bool procedural = false;  // no file of that name: the rounded panel
};

// assets/sprites/<name>.png; the empty name is the procedural rounded panel, white so the
// image's colour shows. A name without a readable picture is drawn as that panel too and
// logged once, by name.
const Sprite& sprite(std::string_view name);
// Whether a name draws as itself: empty (the panel) or a picture in assets/sprites. Decodes
// nothing, logs nothing; for checks over every name a scene uses.
bool spriteExists(std::string_view name);

// Appends the world's UI to `out`. Text comes from `fonts` (the shared ones by default).
void paintOverlay(World& world, DrawList2D& out);
void paintOverlay(World& world, DrawList2D& out, Fonts& fonts);

}  // namespace ui
}  // namespace pf
