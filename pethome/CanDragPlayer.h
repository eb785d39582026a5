#pragma once
// The drag button with its guiding hand, the row of action buttons the toys hide and show,
// the toys' progress bar and the rewarded-video offer for the ball.
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "platform/core/world.h"
#include "platform/kits/tween.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace pet {

class DragPlayerAni;

class CanDragPlayer : public pf::Component, public IVideoAdsShowListener {
public:
    pf::Ref<pf::ui::Button> Button;
    pf::Ref<pf::GameObject> ButtonPoint;   // the ball offer's marker, shown while the offer stands
    pf::Ref<DragPlayerAni> DragPlayerSet;  // looked up at start
    std::vector<pf::Ref<pf::GameObject>> ActionButtons;
    pf::Ref<pf::ui::ProgressBar> Progress;
    pf::Ref<pf::GameObject> TouchGuide;
    pf::Ref<pf::Camera> UICamera;  // the camera of "UI Root/Camera", looked up at start

    void ShowButton(std::string Type);
    void HideButton(std::string Type);
    void ShowProgerss();
    void HideProgerss();
    void SetProgress(float value);
    void ClickButton();

    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

    bool dragHeld() const { return IsDrag; }
    std::string dumpState() const override;

private:
    void onEnable() override;
    void start() override;
    void update() override;
    void onApplicationFocus(bool focused) override;

    void press();
    void release();
    void resetGuide();
    bool petUnderPointer() const;

    bool IsDrag = false;
    pf::Vec3 GuideStartPos{0};
    pf::kits::TweenHandle guideMove_;
};

}  // namespace pet
