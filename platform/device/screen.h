#pragma once
// The screen the game draws on: size in pixels, dpi, safe area and orientation. The runtime
// owns one and registers it (world.setService<Screen>); the desktop fills it from the window,
// headless from the command line. Cameras and canvases read it; game code reads it through
// screen().
#include <string_view>

#include "platform/math/math.h"

namespace pf {

class World;

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// "Portrait", "LandscapeLeft", … as the game logs them.
std::string_view orientationName(ScreenOrientation o);

struct Screen {
    int width = 1080;
    int height = 1920;
    float dpi = 320;
    // Pixels, origin bottom-left. Empty means the whole screen.
    Rect safeArea{};
    ScreenOrientation orientation = ScreenOrientation::Portrait;

    Rect fullRect() const { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }
    Rect safeAreaRect() const { return safeArea.width > 0 && safeArea.height > 0 ? safeArea : fullRect(); }
    bool isLandscape() const { return width > height; }
};

// The largest rect of the content's aspect that fits centred in an area (letterboxed), in the
// area's units with the origin at a corner; what the desktop window shows the screen in.
Rect fitRect(int contentWidth, int contentHeight, int areaWidth, int areaHeight);

// The current world's screen (the runtime registers it with world.setService).
// Fallback (World::serviceOr): a default Screen owned by the world, 1080 × 1920 portrait at 320 dpi.
const Screen& screen();
const Screen& screenOf(World& world);

}  // namespace pf
