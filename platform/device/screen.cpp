/*
 * Turns orientations into log names, looks up a world's screen with a default to fall back on, and
 * computes the letterbox rect that shows one size inside another.
 */
#include "platform/device/screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/world.h"

namespace pf {

std::string_view orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "Portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case ScreenOrientation::AutoRotation:
            return "AutoRotation";
        // Leaves the switch so that the final return also covers values outside the enum.
        case ScreenOrientation::Unknown:
            break;
    }
    return "Unknown";
}

const Screen& screenOf(World& world) {
    return world.serviceOr<Screen>(
        [] { return std::make_unique<Screen>(); },
        "Screen: no screen is registered with the world; using a default 1080 x 1920 portrait screen");
}

const Screen& screen() {
    return screenOf(World::current());
}

Rect fitRect(int contentWidth, int contentHeight, int areaWidth, int areaHeight) {
    // Keeps the divisions below from dividing by zero.
    if (contentWidth <= 0 || contentHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
    // The tighter axis decides: 1080 x 1920 in 1280 x 960 gives min(1.185, 0.5) = 0.5, so 540 x
    // 960 at (370, 0).
    float scale = std::min(static_cast<float>(areaWidth) / static_cast<float>(contentWidth),
                           static_cast<float>(areaHeight) / static_cast<float>(contentHeight));
    float w = std::round(static_cast<float>(contentWidth) * scale),
          h = std::round(static_cast<float>(contentHeight) * scale);
    // Flooring keeps the origin on whole pixels; an odd leftover puts its extra pixel on the far
    // side.
    return {std::floor((static_cast<float>(areaWidth) - w) * 0.5f),
            std::floor((static_cast<float>(areaHeight) - h) * 0.5f), w, h};
}

}  // namespace pf
