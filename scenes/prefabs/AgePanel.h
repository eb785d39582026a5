#pragma once
// The birthday picker of the loading scene: year, month and day wheels on a panel with a
// privacy-policy link. The Play button outside the panel is its start button.
#include <memory>
#include <string>

#include "frame/UIAge.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"

namespace scenes::prefabs {

// A short decaying tone made in code (UI clicks need no asset file).
std::shared_ptr<pf::AudioClip> uiTone(std::string name, float hz, float seconds);

// "AgePanel" under `parent` with children "YearWheel" (a "1" item shown as "----", then this
// year back 99 years), "MonthWheel" (1 … 12), "DayWheel" (1 … 31) and "PrivateUrl".
pet::UIAge& agePanel(pf::Scene& scene, pf::GameObject& parent, pf::ui::Button* startButton);

}  // namespace scenes::prefabs
