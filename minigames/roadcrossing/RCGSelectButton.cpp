/*
 * Moves the UI event system's selection to the set button on each enable.
 */
#include "minigames/roadcrossing/RCGSelectButton.h"

#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

void RCGSelectButton::onEnable() {
    if (pf::GameObject* button = selectedButton.get()) pf::ui::eventSystem().setSelectedGameObject(button);
}

}  // namespace pet::RoadCrossing
