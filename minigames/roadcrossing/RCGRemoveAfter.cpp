/*
 * Starts a timed routine on each enable, which waits `removeAfter` seconds and then hands the
 * object to removeFromGame.
 */
#include "minigames/roadcrossing/RCGRemoveAfter.h"

#include "minigames/roadcrossing/RCGGameController.h"

namespace pet::RoadCrossing {

void RCGRemoveAfter::onEnable() {
    startRoutine(removeLater());
}

pf::Routine RCGRemoveAfter::removeLater() {
    co_await pf::waitSeconds(removeAfter);
    removeFromGame(gameObject());
}

}  // namespace pet::RoadCrossing
