/*
 * Scales the turn by frame time: 720 degrees per second gives 24 at 30 frames.
 */
#include "pethome/SpinAnimation.h"

namespace pet {

void SpinAnimation::update() {
    transform().rotate(axis, degreesPerSecond * pf::Time::deltaTime(), pf::Space::Self);
}

}  // namespace pet
