#pragma once
// Parts the mini-game scenes share: modal panels, pictures drawn in code (card faces and
// backs), short effect sounds, and a status line of labels.
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/render/material.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes::prefabs {

using GameModal = widgets::Modal;

// The main camera of a screen that shows only UI over a plain background colour.
pf::Camera& screenCamera(pf::Scene& scene, pf::Color background);

// The games' modal panel: the widgets' one with a larger title.
GameModal gameModal(pf::Scene& scene, pf::GameObject& canvas, std::string name, pf::Vec2 boxSize, std::string title);

// A texture of `w` × `h` texels whose colour at (x, y) — 0…1 across, 0…1 up — `paint` gives.
std::shared_ptr<pf::Texture> drawnTexture(std::string name, int w, int h,
                                          const std::function<pf::Color(float x, float y)>& paint);

// Memory cards: eight faces (a shape each, in its own colour), two backs, the shadow.
constexpr int kCardFaces = 8;
std::shared_ptr<pf::Texture> cardFace(int index);
std::shared_ptr<pf::Texture> cardBack(int variant);
std::shared_ptr<pf::Texture> cardShadow();

// A short tone with a quick fade, for clicks and game events.
std::shared_ptr<pf::AudioClip> blip(std::string name, float hz, float seconds, float glide = 0);

// A titled value on the screen: "Title" above, the value label below; returns the value label.
pf::ui::Text& statusValue(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                          std::string title);

}  // namespace scenes::prefabs
