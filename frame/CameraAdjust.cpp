/*
 * Sets a background's scale once at start from two height-to-width ratios.
 */
#include "frame/CameraAdjust.h"

#include <algorithm>

#include "platform/device/screen.h"

namespace pet {

void CameraAdjust::start() {
    const pf::Screen& s = pf::screen();
    rate1 = height / width;
    rate2 = static_cast<float>(s.height) / static_cast<float>(s.width);
    if (!IsSetBg) return;
    // Larger over smaller is never below 1: 800/480 against 2 gives 1.2.
    if (auto* bg = BgTrans.get())
        bg->transform().setLocalScale(BgScale * (std::max(rate1, rate2) / std::min(rate1, rate2)));
}

}  // namespace pet
