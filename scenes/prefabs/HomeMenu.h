#pragma once
// The home scene's menu: the main panel of kit buttons under "UI Root" (so that the engine
// UI's pointer-over test, which the menu's handlers consult, does not block them), and the
// rate, exit, more-apps and voice-effect panels on the engine UI, which do block the kit
// buttons behind them while they are open.
#include <string>
#include <vector>

#include "homemenu/ScreenShotControl.h"
#include "homemenu/UIMixer.h"
#include "homemenu/UIOutDoor.h"
#include "platform/scene/scene.h"
#include "scenes/prefabs/Pets.h"

namespace scenes::prefabs {

struct HomeMenuParts {
    pet::UIOutDoor* menu = nullptr;
    pet::UIMixer* mixer = nullptr;
    pf::GameObject* kitRoot = nullptr;
    pf::GameObject* mainPanel = nullptr;
    // The left column of the kit and where its next button goes (kit units from its corner).
    pf::GameObject* leftColumn = nullptr;
    pf::Vec2 leftColumnNext{0, 0};
    // The pet's action buttons in the bottom row, in their order on screen.
    std::vector<pf::GameObject*> actionButtons;
};

// The kit's button metrics: size, the step from one button to the next, the margin to the
// safe area's edge, and the caption under each button.
inline constexpr float kKitButtonSize = 48, kKitButtonStep = 66, kKitMargin = 10, kKitCaptionHeight = 16;
// The kit's captions: light letters in a dark rim (contrast about 15:1 between them).
inline constexpr pf::Color kCaptionInk{1, 0.98f, 0.94f, 1};
inline constexpr pf::Color kCaptionRim{0.17f, 0.12f, 0.1f, 1};

// A group of kit buttons pinned to a corner or edge of the safe area (anchor 0…1), pushed
// inwards by a banner on that edge.
pf::GameObject& kitContainer(pf::Scene& scene, pf::GameObject& mainPanel, std::string name, pf::Vec2 anchor);

// A kit button named after its bound operation, with a sprite and a caption; the pointer
// reaches it through its collider.
pf::ui::Button& kitButton(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 position, pf::Vec2 size,
                          std::string caption, std::string sprite = "button");

// `screenCanvas` holds the panels; `pet` is the pet the action buttons drive.
HomeMenuParts homeMenu(pf::Scene& scene, pf::GameObject& screenCanvas, const PetParts& pet);

}  // namespace scenes::prefabs
