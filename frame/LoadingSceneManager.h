#pragma once
// The loading scene: creates the long-lived ad manager, asks for the birthday on builds that
// start manually, runs a progress bar while the next scene loads in the background, shows
// the ad that is due, fades to black and lets the loaded scene in.
#include <memory>

#include "platform/core/world.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace pet {

class LoadingSceneManager : public pf::Component {
public:
    static inline pf::Ref<LoadingSceneManager> main;

    bool autoLoading = false;  // decided when it wakes (kept as the scene set it without a Play button)
    pf::Ref<pf::ui::Image> Fader;
    pf::Ref<pf::ui::Slider> slider;
    pf::Ref<pf::ui::Image> LoadingProgressBar;  // used when there is no slider
    pf::Ref<pf::GameObject> PlayBtn;
    pf::Ref<pf::GameObject> LoadingObj;
    pf::Ref<pf::GameObject> AdsManager;
    pf::Ref<pf::GameObject> AgePanel;  // carries the UIAge
    float ProgressBarSpeed = 2;        // bar lengths per second
    float ExitFadeDuration = 0.2f;     // seconds

    std::shared_ptr<pf::AsyncLoad> _asyncOperation;
    float _fillTarget = 0;
    bool ShowAds = false;

    void PlayBtnClick();

    float barValue() const;

private:
    void awake() override;
    void start() override;
    void update() override;

    void setBar(float value);
    void showFirstLoadAd();
    void showLoadingAd();
    pf::Routine loadingRoutine();
    void returnFromFailedLoad();
};

}  // namespace pet
