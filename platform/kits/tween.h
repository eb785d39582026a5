#pragma once
// Small tweens as routines: the caller starts them on one of its components (or awaits them
// from its own routine, which then waits until the tween ends).
//
//   startRoutine(pf::kits::fadeColor(fader, {0, 0, 0, 1}, 0.2f));
//   co_await pf::kits::fadeColor(fader, {0, 0, 0, 1}, 0.2f);
#include <functional>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/math/math.h"

namespace pf::ui {
class Image;
}

namespace pf::kits {

// Calls apply(t) once per frame with t rising linearly from 0 to exactly 1 over `duration`
// seconds of scaled game time (unscaled when asked). A duration ≤ 0 applies 1 at once.
Routine tween(float duration, std::function<void(float)> apply, bool unscaled = false);

// Fades the image's colour from what it is when the tween starts to `to`. Lasts the full
// duration even when the image is unset or goes away meanwhile, so callers can time by it.
Routine fadeColor(Ref<ui::Image> image, Color to, float duration, bool unscaled = false);

}  // namespace pf::kits
