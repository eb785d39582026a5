/*
 * Turns button calls and the back key into panel changes, pet actions, banner calls and scene
 * changes. At start it looks up the scene parts that were left unset, and the handlers skip a part
 * that is still missing. Scenes are reached either through an interstitial that is handed the
 * target's name or through the loading scene, for which the target is left in PlayerPrefsKey. The
 * rate and exit panels stop game time while they are open, so their closing methods also have to
 * set it running again.
 */
#include "homemenu/UIOutDoor.h"

#include "ads/MobileAdsManager.h"
#include "homemenu/ScreenShotControl.h"
#include "homemenu/UIMixer.h"
#include "homemenu/registration_internal.h"
#include "pethome/PlayerAniController.h"
#include "pethome/PlayerStateManager.h"
#include "pethome/RepeatStateMachine.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

void registerUIOutDoorOperations() {
    // A function-local static, so the table is built on the first call and later calls add
    // nothing.
    static const pf::Methods<UIOutDoor> kMethods{"UIOutDoor",
                                                 {{"ClickPlayerAni", &UIOutDoor::ClickPlayerAni},
                                                  {"ChangeStance", &UIOutDoor::ChangeStance},
                                                  {"ShowBannerAds", &UIOutDoor::ShowBannerAds},
                                                  {"ShowAds", &UIOutDoor::ShowAds},
                                                  {"ShowMoreApp", &UIOutDoor::ShowMoreApp},
                                                  {"CloseMoreApp", &UIOutDoor::CloseMoreApp},
                                                  {"ClickMoreApp", &UIOutDoor::ClickMoreApp},
                                                  {"ShowRatePanel", &UIOutDoor::ShowRatePanel},
                                                  {"CloseRatePanel", &UIOutDoor::CloseRatePanel},
                                                  {"Rate", &UIOutDoor::Rate},
                                                  {"Share", &UIOutDoor::Share},
                                                  {"SmallGames", &UIOutDoor::SmallGames},
                                                  {"StoreScene", &UIOutDoor::StoreScene},
                                                  {"PuzzleGameScene", &UIOutDoor::PuzzleGameScene},
                                                  {"FlyGameScene", &UIOutDoor::FlyGameScene},
                                                  {"OutDoorScene", &UIOutDoor::OutDoorScene},
                                                  {"OutDoorMultiScene", &UIOutDoor::OutDoorMultiScene},
                                                  {"OutDoorMulti1Scene", &UIOutDoor::OutDoorMulti1Scene},
                                                  {"ShowExitPanel", &UIOutDoor::ShowExitPanel},
                                                  {"HideExitPanel", &UIOutDoor::HideExitPanel},
                                                  {"Exit", &UIOutDoor::Exit}}};
}

namespace {

// UIMixer::HidePanel writes the same two placement numbers out by hand, so a change here has to be
// made there too.
constexpr int32_t kBannerTop = 1;
constexpr int32_t kBannerBottom = 7;
constexpr const char* kStoreLink = "market://details?id=";

// An unset panel counts as closed, which lets backKey pass on to its next case.
bool shown(const pf::Ref<pf::GameObject>& panel) {
    const pf::GameObject* go = panel.get();
    return go && go->activeSelf();
}

void setShown(const pf::Ref<pf::GameObject>& panel, bool on) {
    if (pf::GameObject* go = panel.get()) go->setActive(on);
}

bool overScreenUI() {
    return PlayerPrefsKey::IsPointerOverScreenUI();
}

}  // namespace

// ---- lifecycle

void UIOutDoor::awake() {
    // Set before start runs, because UIMixer::HidePanel reaches the banner settings through this
    // reference.
    instance = this;
}

void UIOutDoor::start() {
    // References that are already set are kept; the search by type only fills the gaps.
    if (!playerSet) playerSet = world().findObjectOfType<PlayerAniController>();
    if (!repeatSet) repeatSet = world().findObjectOfType<RepeatStateMachine>();
    if (!playerState) playerState = world().findObjectOfType<PlayerStateManager>();
    if (!ScreenShot) ScreenShot = world().findObjectOfType<ScreenShotControl>();

    // UIMixer has no start of its own, so the stored voice effect is applied from here.
    if (UIMixer* mixer = MixerSet.get()) mixer->Init();

    // Time may have been stopped by a panel, so the scene sets the scale itself and does not rely
    // on what it inherits.
    pf::Time::setTimeScale(1);
    showAdsNumber = 0;
    if (isShowBanner) ShowBannerAds();

    auto& prefs = pf::prefs();
    if (prefs.getInt(keys::FirstLoadMore, keys::FirstLoadMoreDefault) == 0) {
        // The very first start of the app shows no cross-promotion.
        prefs.setInt(keys::FirstLoadMore, 1);
        // Leaves isShowFullAds untouched, so a later visit to the home scene in the same run can
        // still show the window.
        return;
    }
    ICrossPromotion* promotion = world().findObjectOfType<ICrossPromotion>();
    // A catalogue that is not loaded yet leaves the flag unset, so the next start of this scene
    // tries again. Once the window has been shown, the static flag holds it back for the rest of
    // the run.
    if (promotion && promotion->isCatalogueLoaded() && !PlayerPrefsKey::isShowFullAds) {
        PlayerPrefsKey::isShowFullAds = true;
        promotion->showPromotionWindow(0);
    }
}

void UIOutDoor::update() {
    if (pf::input().getKeyDown(pf::Key::Back)) backKey();
}

// Closes the topmost thing; only the first that applies.
void UIOutDoor::backKey() {
    if (shown(MoreAppPanel)) {
        // The bottom banner, whatever this scene's own placement says.
        if (auto* ads = MobileAdsManager::Instance) ads->ShowBannerAds(kBannerBottom);
        CloseMoreApp();
    } else if (shown(RatePanel)) {
        CloseRatePanel();
    } else if (shown(ExitPanel)) {
        HideExitPanel();
    } else if (photoPanelShown()) {
        CloseScreenShot();
    } else if (UIMixer* mixer = MixerSet.get(); mixer && shown(mixer->MixerPanel)) {
        mixer->HidePanel();
    } else if (PlayerAniController* pet = playerSet.get(); pet && pet->endHeldOnBack()) {
        // A toy or a walk was under way: it ends, and the next back key asks to leave.
    } else {
        // Reached when nothing above took the key. With nothing open, one press shows the exit
        // panel and the next press closes it through the ExitPanel case.
        ShowExitPanel();
    }
}

// ---- the pet

void UIOutDoor::ClickPlayerAni(std::string name) {
    // A press is dropped while the pointer is over screen UI, so one touch does not act on both.
    if (overScreenUI()) return;
    // The name is moved only in the branch that has a pet, so the warning in the other branch
    // still has it whole.
    if (PlayerAniController* pet = playerSet.get())
        pet->AnimalAniSet(std::move(name));
    else
        pf::log::warning("UIOutDoor: no pet for the action {}", name);
}

void UIOutDoor::ChangeStance() {
    // Flips between 0 and 1: the first press gives 1 and the sprite "Stance1", the second gives 0
    // and "Stance0".
    stance = 1 - stance;
    std::string sprite = "Stance" + std::to_string(stance);
    if (pf::ui::Image* image = stanceSprite.get()) {
        image->sprite = sprite;
        if (auto* button = image->gameObject().get<pf::ui::Button>()) button->normalSprite = sprite;
    }
    // The flip and the sprite do not depend on a pet, so without one the button still alternates.
    if (PlayerAniController* pet = playerSet.get()) pet->SetStance(stance);
}

// ---- ads and banner

void UIOutDoor::ShowBannerAds() {
    if (auto* ads = MobileAdsManager::Instance; ads && isShowBanner)
        ads->ShowBannerAds(isBannerTop ? kBannerTop : kBannerBottom);
}

void UIOutDoor::hideBanner() {
    if (auto* ads = MobileAdsManager::Instance) ads->HideBannerAds();
}

void UIOutDoor::ShowAds() {
    // Two calls pass without an ad and the third asks for one: the count goes 1, 2, 3 and then
    // back to 0. It goes back to 0 even when there is no ad manager.
    if (++showAdsNumber < 3) return;
    showAdsNumber = 0;
    if (auto* ads = MobileAdsManager::Instance) ads->ShowInterstitialAds("");
}

// The second way of changing scene. The ad manager lives from the loading scene on; a home
// scene opened without it (a test, a tool) still leads on, just without the ad.
void UIOutDoor::showInterstitial(const std::string& scene) {
    if (auto* ads = MobileAdsManager::Instance) {
        // The ad manager gets the target's name, and this method does not load the scene itself on
        // that path.
        ads->ShowInterstitialAds(scene);
        return;
    }
    pf::log::warning("UIOutDoor: no ad manager; loading {} directly", scene);
    pf::sceneManager().loadScene(scene);
}

// The third way: the loading scene loads the target and may show an ad on its way.
void UIOutDoor::loadThroughLoadingScene(const std::string& scene) {
    // The target and the ad flag travel through PlayerPrefsKey and not through loadScene, so both
    // are written before the load is asked for.
    PlayerPrefsKey::_sceneToLoad = scene;
    PlayerPrefsKey::IsShowLoadingAds = true;
    pf::sceneManager().loadScene(sceneNames::LoadScreen);
}

// ---- panels

bool UIOutDoor::photoPanelShown() const {
    ScreenShotControl* shot = ScreenShot.get();
    return shot && shown(shot->ScreenShotPanel);
}

void UIOutDoor::CloseScreenShot() {
    if (ScreenShotControl* shot = ScreenShot.get()) shot->CloseScreenShot();
}

void UIOutDoor::ShowMoreApp() {
    // Refused while IsTakeShot is set or the photo panel is open, so the two panels do not cover
    // each other.
    if (ScreenShotControl* shot = ScreenShot.get(); shot && (shot->IsTakeShot || photoPanelShown())) return;
    if (overScreenUI()) return;
    const pf::Screen& screen = pf::screen();
    // The size test also catches landscape screens that report another orientation, such as 1920
    // by 1080. On a portrait screen the banner stays.
    if (screen.orientation == pf::ScreenOrientation::LandscapeLeft || screen.width > screen.height) hideBanner();
    setShown(MoreAppPanel, true);
}

void UIOutDoor::CloseMoreApp() {
    setShown(MoreAppPanel, false);
}

void UIOutDoor::ClickMoreApp(std::string ButtonName) {
    // ButtonName is joined to the store link unchanged, so it has to be a package id.
    pf::device().openURL(kStoreLink + ButtonName);
}

void UIOutDoor::ShowRatePanel() {
    pf::Time::setTimeScale(0);
    setShown(RatePanel, true);
}

void UIOutDoor::CloseRatePanel() {
    // Time goes back to 1 and not to the scale found when the panel opened.
    pf::Time::setTimeScale(1);
    setShown(RatePanel, false);
}

void UIOutDoor::Rate() {
    // Closed before leaving for the store, so the game is neither paused nor covered when the user
    // comes back.
    CloseRatePanel();
    pf::device().openURL(kStoreLink + pf::device().applicationIdentifier());
}

void UIOutDoor::Share() {
    CloseRatePanel();
    pf::Device& device = pf::device();
    device.share("Share to Friends",
                 "I find a cool Talking Game, the link is market://details?id=" + device.applicationIdentifier() +
                     " . Wish play with you.Come join me! ",
                 "Share via...");
}

void UIOutDoor::ShowExitPanel() {
    pf::Time::setTimeScale(0);
    setShown(ExitPanel, true);
}

void UIOutDoor::HideExitPanel() {
    pf::Time::setTimeScale(1);
    setShown(ExitPanel, false);
}

void UIOutDoor::Exit() {
    pf::Time::setTimeScale(1);
    pf::device().quit();
}

// ---- other scenes

// A way to a scene that is not in the build yet leads nowhere: the scene manager logs its
// error, and no ad is shown nor the banner hidden for a move that does not happen.
bool UIOutDoor::leadsTo(const std::string& scene) const {
    if (pf::sceneManager().registry().indexOf(scene) >= 0) return true;
    // Called for the error it logs about the unknown scene, which is why no message is written
    // here.
    pf::sceneManager().loadScene(scene);
    return false;
}

// A scene reached after an interstitial: nothing over the UI or for a scene not built yet.
void UIOutDoor::throughInterstitial(const std::string& scene) {
    // The pointer check comes first, so a dropped press does not log an error about a scene not in
    // the build.
    if (overScreenUI() || !leadsTo(scene)) return;
    hideBanner();
    showInterstitial(scene);
}

void UIOutDoor::SmallGames() {
    throughInterstitial(sceneNames::Games);
}

void UIOutDoor::StoreScene() {
    throughInterstitial(sceneNames::PlayerStore);
}

void UIOutDoor::PuzzleGameScene() {
    throughInterstitial(sceneNames::PuzzleMenu);
}

void UIOutDoor::FlyGameScene() {
    throughInterstitial(sceneNames::MainMenu);
}

void UIOutDoor::OutDoorScene() {
    if (overScreenUI()) return;
    // The loading scene goes back here by itself when its target cannot be loaded.
    using PlayerType = PlayerAniController::PlayerType;
    // Without a pet the kind counts as Husky, which leads to the plain OutDoor scene through the
    // loading scene.
    PlayerType kind = playerSet ? playerSet->CurrentPlayerType : PlayerType::Husky;
    switch (kind) {
        case PlayerType::Husky:
        case PlayerType::Horse:
        case PlayerType::Goat:
        case PlayerType::Fox:
        case PlayerType::Raccoon:
            hideBanner();
            loadThroughLoadingScene(sceneNames::OutDoor);
            break;
        case PlayerType::Bull:
            hideBanner();
            // The stored background number is appended to the scene name: with SelectBG at 2 the
            // target is the OutDoor name followed by 2.
            loadThroughLoadingScene(sceneNames::OutDoor.str() +
                                    std::to_string(pf::prefs().getInt(keys::SelectBG, keys::SelectBGDefault)));
            break;
        default:
            // This route does not pass through the loading scene and so lacks its way back, which
            // is why the target is checked before the banner goes.
            if (!leadsTo(sceneNames::OutDoor)) return;
            hideBanner();
            showInterstitial(sceneNames::OutDoor);
            break;
    }
}

void UIOutDoor::OutDoorMultiScene() {
    if (overScreenUI()) return;
    hideBanner();
    // The same target as for a Bull in OutDoorScene, but for whichever pet is in the scene.
    loadThroughLoadingScene(sceneNames::OutDoor.str() +
                            std::to_string(pf::prefs().getInt(keys::SelectBG, keys::SelectBGDefault)));
}

void UIOutDoor::OutDoorMulti1Scene(std::string id) {
    if (overScreenUI()) return;
    hideBanner();
    // The id is appended as it comes, so the caller and not the stored SelectBG decides which
    // outdoor scene is loaded.
    loadThroughLoadingScene(sceneNames::OutDoor.str() + id);
}

}  // namespace pet
