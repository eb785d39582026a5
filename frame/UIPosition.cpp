/*
 * Computes where a container's pivot belongs and moves the container there. SetPosition asks
 * localPosition for the point, which either hands over to anchoredPosition or uses the fixed
 * layout for landscape or portrait, and then writes it in the way the container's kit needs. The
 * banner handlers change bannerHight and place the container again. Nothing here runs per frame,
 * so after a change of screen size, Offset or anchor someone must call SetPosition.
 */
#include "frame/UIPosition.h"

#include <algorithm>

#include "ads/MobileAdsManager.h"
#include "frame/registration_internal.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"
#include "progress/PlayerPrefsKey.h"

namespace pet {
namespace {

// Screen-UI x by the container's left anchor, in units from the canvas centre.
float anchoredX(float anchor, float left, float centre, float right) {
    // Only the exact values 0, 0.5 and 1 are recognised; any other anchor gives 0, and the offset
    // contained in the three candidates is lost with them.
    if (anchor == 0) return left;
    if (anchor == 0.5f) return centre;
    if (anchor == 1) return right;
    return 0;
}

}  // namespace

void registerUIPositionOperations() {
    static const pf::Methods<UIPosition> kMethods{"UIPosition",
                                                  {{"OnBannerShow", &UIPosition::OnBannerShow},
                                                   {"OnBannerHide", &UIPosition::OnBannerHide},
                                                   {"SetPosition", &UIPosition::SetPosition}}};
}

void UIPosition::start() {
    PlayerPrefsKey::SaveArea = pf::screen().safeAreaRect();
    if (MobileAdsManager* ads = MobileAdsManager::Instance; ads && bannerAdapt) {
        // Read before the first SetPosition, so a height the manager already reports counts at
        // once and not only from the next BannerShown.
        bannerHight = ads->BannerHight();
        ads->BannerShown.add(this, &UIPosition::OnBannerShow);
        ads->BannerHidden.add(this, &UIPosition::OnBannerHide);
    }
    SetPosition();
}

void UIPosition::onDestroy() {
    // The manager outlives every scene; leave no handler of ours behind.
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        // Removal does not look at bannerAdapt, so switching that flag off after start cannot
        // leave a handler pointing at a destroyed component.
        ads->BannerShown.remove(this, &UIPosition::OnBannerShow);
        ads->BannerHidden.remove(this, &UIPosition::OnBannerHide);
    }
}

void UIPosition::OnBannerShow() {
    MobileAdsManager* ads = MobileAdsManager::Instance;
    bannerHight = ads ? ads->BannerHight() : 0;
    pf::log::info("-------OnBannerShow-----");
    SetPosition();
}

void UIPosition::OnBannerHide() {
    bannerHight = 0;
    pf::log::info("-------OnBannerHide-----");
    SetPosition();
}

// Works in pixels from the screen's centre and converts to container units with k. On a 960x1920
// screen with UIWidth 480, k is 0.5; a safe area from y 0 to 1820 with anchor.y 1 gives (1820 -
// 960) * 0.5 = 430, plus Offset.y.
pf::Vec3 UIPosition::anchoredPosition() const {
    const pf::Screen& s = pf::screen();
    const float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
    const pf::Rect area = s.safeAreaRect();
    float k = UIWidth / std::min(sw, sh);  // kit units per pixel
    // A kit root that scales otherwise than UIWidth across the shorter side says so itself.
    if (CurrentUIType == UIType::WidgetKit)
        if (const pf::GameObject* go = ContainerWidget.get())
            if (const auto* root = go->getInParent<pf::ui::KitRoot>(); root && root->pixelSizeAdjustment() > 0)
                k = root->pixelSizeAdjustment();
    // A canvas's scale factor is pixels per unit, the inverse of k. Zero or less is passed over,
    // which also avoids the division by zero.
    if (CurrentUIType == UIType::ScreenUI)
        if (const pf::ui::UIRect* rect = ContainerScreen.get())
            if (const pf::ui::Canvas* canvas = rect->canvas(); canvas && canvas->scaleFactor() > 0)
                k = 1 / canvas->scaleFactor();
    float x = (area.x + area.width * anchor.x - sw / 2) * k + Offset.x;
    float y = (area.y + area.height * anchor.y - sh / 2) * k + Offset.y;
    // The banner's height is counted on a canvas 480 or 800 units across the screen's width.
    const float banner = bannerHight * sw / (sw > sh ? 800.0f : 480.0f) * k;
    // At 960x1920 and k 0.5, a bannerHight of 80 is 80 * 960 / 480 = 160 pixels, or 80 units. It
    // moves the container only away from the edge it is anchored to, and a hidden banner has
    // height 0 and moves nothing.
    const MobileAdsManager* ads = MobileAdsManager::Instance;
    if (ads && ads->showBannerTop && anchor.y == 1) y -= banner;
    if (ads && ads->showBannerDown && anchor.y == 0) y += banner;
    return {x, y, Offset.z};
}

pf::Vec3 UIPosition::localPosition() const {
    // A screen-UI container without a rect falls through to the fixed layout, which copes with a
    // null rect.
    if (anchored && (CurrentUIType == UIType::WidgetKit || ContainerScreen)) return anchoredPosition();
    const pf::Screen& s = pf::screen();
    const float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
    const pf::Rect area = s.safeAreaRect();
    const float aw = area.width, ah = area.height, U = UIWidth;
    const pf::ui::UIRect* rect = ContainerScreen.get();
    const bool widget = CurrentUIType == UIType::WidgetKit;

    if (sw > sh) {
        const float W = sw / (sh / U);
        // W is the screen's width in units when the height counts as U: 1920x960 with U 480 gives
        // 960. If the safe area is 1820 wide, the inset is 960 * 100 / 1920 = 50 units, applied
        // only when isLandscapeLeft is set.
        const float inset = isLandscapeLeft ? W * (sw - aw) / sw : 0;
        if (widget || !rect) return {Offset.x + inset - W / 2, Offset.y - bannerHight, Offset.z};
        float x = anchoredX(rect->anchorMin.x, inset + Offset.x - W / 2, inset + Offset.x, W / 2 + Offset.x - inset);
        const float lo = rect->anchorMin.y, hi = rect->anchorMax.y;
        // Stays 0, without Offset.y, for anchor pairs that none of the branches below names.
        float y = 0;
        if (lo == 0 && hi == 0)
            y = Offset.y - U / 2;
        else if ((lo == 0 && hi == 1) || lo == 0.5f)
            y = Offset.y;
        else if (lo == 1)
            y = U / 2 + Offset.y;
        return {x, y - bannerHight, Offset.z};
    }
    // The portrait counterpart, also used for a square screen: the width counts as U and H is the
    // height in units. At 960x1920 H is 960; a safe area 100 pixels shorter than the screen lowers
    // the top from 480 to 430. The whole difference is taken from the top, wherever the cut lies.
    const float H = sh / (sw / U);
    const float y = H / 2 - H * (sh - ah) / sh + Offset.y - bannerHight;
    if (widget || !rect) return {Offset.x, y, Offset.z};
    return {anchoredX(rect->anchorMin.x, Offset.x - U / 2, Offset.x, U / 2 + Offset.x), y, Offset.z};
}

void UIPosition::SetPosition() {
    const pf::Vec3 p = localPosition();
    if (CurrentUIType == UIType::WidgetKit) {
        if (auto* go = ContainerWidget.get()) go->transform().setLocalPosition(p);
        return;
    }
    pf::ui::UIRect* rect = ContainerScreen.get();
    if (!rect) return;
    // The position is the pivot's, from the parent's centre; the rect keeps it relative
    // to its anchors.
    pf::Vec2 parentSize{0, 0};
    // The nearest ancestor with a UIRect counts, not necessarily the direct parent. If there is
    // none the size stays 0 and the anchor correction below vanishes.
    for (const pf::Transform* t = rect->transform().parent(); t; t = t->parent())
        if (const auto* pr = t->gameObject().get<pf::ui::UIRect>()) {
            parentSize = pr->size();
            break;
        }
    // For stretched anchors the reference point lies between them in proportion to the pivot.
    // Subtracting its distance from the parent's centre makes p relative to it: with both anchors
    // at y 1 in a parent 800 high, p.y 380 becomes 380 - 0.5 * 800 = -20.
    const pf::Vec2 anchorPoint = rect->anchorMin + (rect->anchorMax - rect->anchorMin) * rect->pivot;
    rect->anchoredPosition = pf::Vec2{p.x, p.y} - (anchorPoint - pf::Vec2{0.5f, 0.5f}) * parentSize;
    const pf::Vec3 lp = rect->transform().localPosition();
    rect->transform().setLocalPosition({lp.x, lp.y, p.z});
}

}  // namespace pet
