#pragma once
// Small builders for scene UI: a canvas, a rect, a labelled button.
#include <string>

#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace scenes::widgets {

// A screen canvas scaled from a 1080 × 1920 reference, which it fits inside every screen.
pf::GameObject& canvas(pf::Scene& scene, std::string name, int sortOrder = 0);
// A rect over the part of the screen a child can use (the safe area less a banner), for the
// controls anchored to the screen's edges; `canvas` must fill the screen.
pf::GameObject& area(pf::Scene& scene, pf::GameObject& canvas, std::string name = "SafeArea");

// The scene's modal panels share one canvas above every other canvas of the scene (and below
// the loading fader), so that a panel's backdrop takes the pointer from every control of the
// scene, whichever canvas it is on and whenever it was built.
inline constexpr const char* kModalLayerName = "ModalCanvas";
inline constexpr int kModalSortOrder = 50;
pf::GameObject& modalLayer(pf::Scene& scene, const pf::GameObject& canvasLike);
// A rect under `parent`, anchored at `anchor` (0…1 of the parent) with its centre there plus `pos`.
pf::GameObject& rect(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                     pf::Vec2 size);
// A button named after its bound operation ("AnimalAniSet 13"), with an image and a label.
pf::ui::Button& button(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                       pf::Vec2 size, std::string label);
pf::ui::Text& label(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                    pf::Vec2 size, std::string text, int fontSize = 40);

struct Modal {
    pf::GameObject* panel;
    pf::GameObject* box;
};
// How a modal's title sits in its box: font size, its centre's distance below the box's top,
// and the height of its line.
struct ModalTitle {
    int size = 56;
    float top = 70;
    float height = 100;
};
// Puts a coin in front of an amount of coins: the label's rect gives its left part to the coin
// and the text starts right of it, so the pair fills what the label filled.
void withCoin(pf::Scene& scene, pf::ui::Text& amount);

// A full-screen panel (hidden) on the scene's modal layer whose dimmed backdrop takes the
// pointer, with a titled box on it, centred in the usable part of the screen.
Modal modal(pf::Scene& scene, pf::GameObject& canvas, std::string name, pf::Vec2 boxSize, std::string title,
            ModalTitle style = {});

}  // namespace scenes::widgets
