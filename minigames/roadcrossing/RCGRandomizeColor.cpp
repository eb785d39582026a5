/*
 * Paints a copy when it starts, through a free function that other components call too: one colour
 * is drawn for the whole object, so all its renderers match, inactive children included.
 */
#include "minigames/roadcrossing/RCGRandomizeColor.h"

#include "platform/render/render.h"

namespace pet::RoadCrossing {

void paintRandomColor(pf::GameObject& go, const std::vector<pf::Color>& colors) {
    if (colors.empty()) return;
    const pf::Color& color = colors[static_cast<size_t>(go.world().random().range(0, static_cast<int>(colors.size())))];
    for (pf::MeshRenderer* r : go.getAllInChildren<pf::MeshRenderer>(true)) {
        r->setMaterial(r->material()->clone());
        r->material()->setColor("_Color", color);
    }
}

void RCGRandomizeColor::start() {
    paintRandomColor(gameObject(), colorList);
}

}  // namespace pet::RoadCrossing
