#pragma once
// The home scene's menu: the pet's action and stance buttons, the voice-effect, rate, exit
// and more-apps panels, sharing and rating, the ways to every other scene, the banner, the
// once-a-run cross-promotion window and the back key for every panel of the home scene.
#include <cstdint>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class PlayerAniController;
class PlayerStateManager;
class RepeatStateMachine;
class ScreenShotControl;
class UIMixer;

// What the menu needs of the cross-promotion package: its controller, found by type among
// the scene's components. The package's controller implements this; while no component
// does, the menu shows no promotion window.
class ICrossPromotion {
public:
    virtual ~ICrossPromotion() = default;
    virtual bool isCatalogueLoaded() const = 0;
    virtual void showPromotionWindow(int32_t entry) = 0;
};

class UIOutDoor : public pf::Component {
public:
    static inline pf::Ref<UIOutDoor> instance;

    pf::Ref<PlayerAniController> playerSet;
    pf::Ref<ScreenShotControl> ScreenShot;
    pf::Ref<RepeatStateMachine> repeatSet;
    pf::Ref<PlayerStateManager> playerState;
    pf::Ref<pf::GameObject> MainPanel;
    pf::Ref<pf::GameObject> MoreAppPanel;
    pf::Ref<pf::GameObject> RatePanel;
    pf::Ref<pf::GameObject> ExitPanel;
    pf::Ref<UIMixer> MixerSet;
    bool isBannerTop = false;
    bool isShowBanner = true;
    pf::Ref<pf::GameObject> trampolineGuideObj;
    // The stance button's sprite; the Button beside it gets the same normal sprite.
    pf::Ref<pf::ui::Image> stanceSprite;

    void ClickPlayerAni(std::string name);
    void ChangeStance();
    void ShowBannerAds();
    void ShowAds();
    void ShowMoreApp();
    void CloseMoreApp();
    void ClickMoreApp(std::string ButtonName);
    void ShowRatePanel();
    void CloseRatePanel();
    void Rate();
    void Share();
    void SmallGames();
    void StoreScene();
    void PuzzleGameScene();
    void FlyGameScene();
    void OutDoorScene();
    void OutDoorMultiScene();
    void OutDoorMulti1Scene(std::string id);
    void ShowExitPanel();
    void HideExitPanel();
    void Exit();

    int32_t stanceValue() const { return stance; }

private:
    void awake() override;
    void start() override;
    void update() override;

    void backKey();
    bool photoPanelShown() const;
    void CloseScreenShot();
    void hideBanner();
    void showInterstitial(const std::string& scene);
    void throughInterstitial(const std::string& scene);
    void loadThroughLoadingScene(const std::string& scene);
    bool leadsTo(const std::string& scene) const;

    int32_t showAdsNumber = 0;
    int32_t stance = 0;
};

}  // namespace pet
