/*
 * Turns the usable pixels of the screen into anchor fractions of a rect. The component runs fit on
 * waking and again in every update, so a rotation, a new safe area or a changed banner flag is
 * picked up without any event.
 */
#include "frame/UISafeArea.h"

#include <algorithm>

#include "ads/MobileAdsManager.h"
#include "platform/ads/ads.h"
#include "platform/device/screen.h"

namespace pet {

pf::Rect UISafeArea::usableArea(bool withBanner) {
    const pf::Screen& s = pf::screen();
    pf::Rect a = s.safeAreaRect();
    const MobileAdsManager* ads = MobileAdsManager::Instance;
    if (!withBanner || !ads) return a;
    // Reserved from the moment it is asked for, so that nothing moves when it loads.
    const float banner = pf::ads::adaptiveBannerHeightPx(s.height, s.dpi);
    const float sh = static_cast<float>(s.height);
    if (ads->showBannerDown) {
        // Only the part of the banner reaching above the safe area's lower edge counts: a 150
        // pixel banner with a.y 50 lifts by 100. Raising y and cutting the height equally keeps
        // the top edge where it was for the next step.
        const float lift = std::max(0.0f, banner - a.y);
        a.y += lift;
        a.height -= lift;
    }
    if (ads->showBannerTop) a.height -= std::max(0.0f, a.y + a.height - (sh - banner));
    // On a very low screen the cuts can exceed the height; a negative one would turn the anchors
    // upside down.
    a.height = std::max(0.0f, a.height);
    return a;
}

void UISafeArea::fit() {
    pf::ui::UIRect* rect = gameObject().get<pf::ui::UIRect>();
    if (!rect) return;
    const pf::Screen& s = pf::screen();
    const float w = static_cast<float>(std::max(1, s.width)), h = static_cast<float>(std::max(1, s.height));
    const pf::Rect a = usableArea(bannerAdapt);
    if (centre) {
        // Both anchors on one point mean no stretching, so the rect's own size survives.
        rect->anchorMin = rect->anchorMax = {(a.x + a.width / 2) / w, (a.y + a.height / 2) / h};
        return;
    }
    rect->anchorMin = {a.x / w, a.y / h};
    rect->anchorMax = {(a.x + a.width) / w, (a.y + a.height) / h};
}

}  // namespace pet
