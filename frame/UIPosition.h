#pragma once
// Places a UI container inside the screen's safe area and, when asked to, below the banner.
// Works for a container of either kit: a widget-kit object (placed by its local position) or
// an engine UI rect (placed by its anchors).
#include <cstdint>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class UIPosition : public pf::Component {
public:
    enum class UIType : int32_t { WidgetKit = 0, ScreenUI = 1 };

    UIType CurrentUIType = UIType::WidgetKit;
    float UIWidth = 480;  // reference canvas size across the shorter screen side
    pf::Vec3 Offset{0, 0, 0};
    bool bannerAdapt = false;
    pf::Ref<pf::GameObject> ContainerWidget;
    pf::Ref<pf::ui::UIRect> ContainerScreen;
    bool isLandscapeLeft = false;
    float bannerHight = 0;  // reference units
    // Put the container's pivot at this point of the safe area ((0, 0) its bottom-left, (1, 1)
    // its top-right) plus Offset instead of the fixed points, and keep it clear of a banner
    // shown on the edge it is anchored to. A widget-kit container counts in kit units (UIWidth
    // across the shorter side), a screen-UI rect in the units of its canvas.
    bool anchored = false;
    pf::Vec2 anchor{0.5f, 1};

    void OnBannerShow();
    void OnBannerHide();
    void SetPosition();

    // Where the container's pivot goes, in reference units from the centre of its canvas.
    pf::Vec3 localPosition() const;

private:
    pf::Vec3 anchoredPosition() const;
    void start() override;
    void onDestroy() override;
};

}  // namespace pet
