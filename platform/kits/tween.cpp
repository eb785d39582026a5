#include "platform/kits/tween.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pf::kits {

Routine tween(float duration, std::function<void(float)> apply, bool unscaled) {
    if (duration <= 0) {
        apply(1);
        co_return;
    }
    apply(0);
    // Summed in double against the decimal duration: a long tween ends on its frame.
    const double total = exactSeconds(duration);
    double elapsed = 0;
    for (;;) {
        co_await nextFrame();
        const GameClock& clock = World::current().clock();
        elapsed += unscaled ? clock.unscaledDeltaTimeAsDouble() : clock.deltaTimeAsDouble();
        if (elapsed + kDueSlack >= total) break;
        apply(static_cast<float>(elapsed / total));
    }
    apply(1);
}

Routine fadeColor(Ref<ui::Image> image, Color to, float duration, bool unscaled) {
    Color from = image ? image->color : to;
    // Built outside the co_await: g++ 12 destroys a closure temporary of a co_await
    // expression twice when its captures have destructors (the Ref here).
    std::function<void(float)> apply = [image, from, to](float t) {
        if (ui::Image* img = image.get()) img->color = t >= 1 ? to : Color::lerp(from, to, t);
    };
    Routine run = tween(duration, std::move(apply), unscaled);
    co_await std::move(run);
}

}  // namespace pf::kits
