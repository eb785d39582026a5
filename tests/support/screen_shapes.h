#pragma once
// The screens children use, for the layout tests: phones and tablets, upright and turned, with
// and without a notch, at their densities.
#include "platform/math/math.h"

namespace testing_support {

struct ScreenShape {
    int width, height;
    float dpi;
    pf::Rect safe;  // empty: the whole screen
};

inline constexpr ScreenShape kScreenShapes[] = {
    {1080, 2340, 480, {}},
    {1080, 2340, 480, {0, 0, 1080, 2250}},  // a notch at the top
    {1080, 1920, 480, {}},
    {1536, 2048, 320, {}},
    {1080, 1440, 320, {}},
    {800, 1280, 160, {}},
    {720, 1280, 320, {}},
    {2340, 1080, 480, {}},
    {2340, 1080, 480, {90, 0, 2250, 1080}},  // the notch turned to the left
    {1920, 1080, 480, {}},
    {2048, 1536, 320, {}},
    {1440, 1080, 320, {}},
    {1280, 800, 160, {}},
    {1280, 800, 480, {}},
};

}  // namespace testing_support
