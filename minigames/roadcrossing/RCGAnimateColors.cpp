/*
 * Moves the colour of a text or a mesh toward the current list entry each frame. update advances
 * the index on a timer, then reads the colour through shownColor and writes it back through show;
 * both prefer the text, so each step continues from what is on screen.
 */
#include "minigames/roadcrossing/RCGAnimateColors.h"

#include <algorithm>

#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

void RCGAnimateColors::start() {
    // A material of its own, so that the template and the other copies keep their colour.
    if (!getComponent<pf::ui::Text>())
        if (auto* r = getComponent<pf::MeshRenderer>()) r->setMaterial(r->material()->clone());
}

pf::Color RCGAnimateColors::shownColor() const {
    if (auto* t = getComponent<pf::ui::Text>()) return t->color;
    if (auto* r = getComponent<pf::MeshRenderer>(); r && !r->materials.empty())
        return r->materials.front()->getColor("_Color");
    return {};
}

void RCGAnimateColors::show(pf::Color c) {
    if (auto* t = getComponent<pf::ui::Text>())
        t->color = c;
    else if (auto* r = getComponent<pf::MeshRenderer>())
        r->material()->setColor("_Color", c);
}

void RCGAnimateColors::update() {
    if (isPaused || colorList.empty()) return;
    const int32_t n = static_cast<int32_t>(colorList.size());
    float dt = pf::Time::deltaTime();
    changeTimeCount += dt;
    if (changeTimeCount >= changeTime) {
        // Time beyond changeTime is dropped, so the index moves at most one step per frame.
        changeTimeCount = 0;
        if (colorIndex < n - 1)
            ++colorIndex;
        else if (isLooping)
            colorIndex = 0;
    }
    // colorIndex is public and may have been set outside the list.
    colorIndex = std::clamp(colorIndex, 0, n - 1);
    // With changeSpeed 1 and dt 0.02, 2 % of the remaining way is covered; the upper limit stops a
    // long frame from overshooting.
    float share = std::clamp(changeSpeed * dt, 0.0f, 1.0f);
    show(pf::Color::lerp(shownColor(), colorList[static_cast<size_t>(colorIndex)], share));
}

}  // namespace pet::RoadCrossing
