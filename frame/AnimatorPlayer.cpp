/*
 * Starts the configured animation state once, and logs a warning when the object has no animator.
 */
#include "frame/AnimatorPlayer.h"

#include "platform/anim/anim.h"
#include "platform/log/log.h"

namespace pet {

void AnimatorPlayer::start() {
    if (auto* a = getComponent<pf::Animator>())
        a->play(AnimationName);
    else
        pf::log::warning("AnimatorPlayer: no animator on {}", gameObject().name);
}

}  // namespace pet
