#include "frame/LoadingSceneManager.h"

#include "ads/MobileAdsManager.h"
#include "frame/FrameSettings.h"
#include "frame/UIAge.h"
#include "frame/registration_internal.h"
#include "platform/device/device.h"
#include "platform/kits/tween.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {
namespace {

void setActive(const pf::Ref<pf::GameObject>& go, bool on) {
    if (auto* g = go.get()) g->setActive(on);
}

}  // namespace

void registerLoadingSceneManagerOperations() {
    static const pf::Methods<LoadingSceneManager> kMethods{"LoadingSceneManager",
                                                           {{"PlayBtnClick", &LoadingSceneManager::PlayBtnClick}}};
}

void LoadingSceneManager::awake() {
    main = this;
    pf::Time::setTimeScale(1);
    if (!PlayBtn) return;

    if (FrameSettings::isManualStart(pf::device().applicationIdentifier())) {
        setActive(PlayBtn, true);
        setActive(LoadingObj, false);
        autoLoading = false;
        // No ad code may run before the age is known.
        if (pf::prefs().getString(keys::PlayerBirthday, keys::PlayerBirthdayDefault).empty()) {
            setActive(AgePanel, true);
            setActive(AdsManager, false);
        } else {
            setActive(AgePanel, false);
            setActive(AdsManager, true);
        }
    } else {
        setActive(PlayBtn, false);
        setActive(LoadingObj, true);
        setActive(AdsManager, true);
        autoLoading = true;
    }
}

void LoadingSceneManager::start() {
    if (autoLoading) startRoutine(loadingRoutine());
}

void LoadingSceneManager::PlayBtnClick() {
    setActive(PlayBtn, false);
    setActive(LoadingObj, true);
    // Only a panel on show has a birthday picked in it; a hidden one would store its
    // initial date over the birthday already kept.
    if (auto* panel = AgePanel.get(); panel && panel->activeInHierarchy()) {
        if (auto* age = panel->get<UIAge>()) age->SaveBirthday();
        panel->setActive(false);
    }
    setActive(AdsManager, true);
    autoLoading = true;
    startRoutine(loadingRoutine());
}

float LoadingSceneManager::barValue() const {
    if (auto* s = slider.get()) return s->value();
    if (auto* img = LoadingProgressBar.get()) return img->fillAmount;
    return _fillTarget;  // no bar in the scene: it is where it heads
}

void LoadingSceneManager::setBar(float value) {
    if (auto* s = slider.get())
        s->setValue(value);
    else if (auto* img = LoadingProgressBar.get())
        img->fillAmount = value;
}

pf::Routine LoadingSceneManager::loadingRoutine() {
    setBar(0);
    _asyncOperation = pf::sceneManager().loadSceneAsync(PlayerPrefsKey::_sceneToLoad);
    if (!_asyncOperation) {
        returnFromFailedLoad();
        co_return;
    }
    _asyncOperation->allowSceneActivation = false;
    while (_asyncOperation->progress() < 0.9f) {
        if (_asyncOperation->superseded()) co_return;
        _fillTarget = _asyncOperation->progress();
        co_await pf::nextFrame();
    }
    _fillTarget = 1;
    while (barValue() != 1) co_await pf::nextFrame();
    co_await pf::kits::fadeColor(Fader, {0, 0, 0, 1}, ExitFadeDuration);
    PlayerPrefsKey::IsShowLoadingAds = false;
    _asyncOperation->allowSceneActivation = true;
}

// Staying here would leave the bar at 0 with nothing to answer the back key. The request is
// dropped, so the scene gone back to does not send the child here for the same scene again.
void LoadingSceneManager::returnFromFailedLoad() {
    pf::SceneManager& scenes = pf::sceneManager();
    std::string failed = PlayerPrefsKey::_sceneToLoad;
    std::string origin = scenes.previousSceneName();
    if (origin.empty() || origin == scenes.activeSceneName()) origin = sceneNames::GameScene;
    PlayerPrefsKey::_sceneToLoad = sceneNames::GameScene;
    PlayerPrefsKey::IsShowLoadingAds = false;
    autoLoading = false;
    if (origin == failed) {
        pf::log::error("LoadingSceneManager: scene \"{}\" cannot be loaded and there is no scene to go back to",
                       failed);
        return;
    }
    pf::log::error("LoadingSceneManager: scene \"{}\" cannot be loaded; going back to \"{}\"", failed, origin);
    scenes.loadScene(origin);
}

void LoadingSceneManager::update() {
    if (!autoLoading) return;
    setBar(pf::math::moveTowards(barValue(), _fillTarget, ProgressBarSpeed * pf::Time::deltaTime()));
    if (!PlayerPrefsKey::IsShowAdsBefore && !ShowAds)
        showFirstLoadAd();
    else
        showLoadingAd();
}

void LoadingSceneManager::showFirstLoadAd() {
    if (!FrameSettings::skipsFirstLoadAd(pf::device().productName())) {
        // Until the manager exists and has an interstitial, look again next frame.
        MobileAdsManager* ads = MobileAdsManager::Instance;
        if (_fillTarget <= 0.2f || !ads || !ads->IsInterstitialReady()) return;
        ads->ShowInterstitialAds("");
    }
    PlayerPrefsKey::IsShowAdsBefore = true;
    ShowAds = true;
}

void LoadingSceneManager::showLoadingAd() {
    if (!PlayerPrefsKey::IsShowLoadingAds || ShowAds || _fillTarget <= 0.2f) return;
    MobileAdsManager* ads = MobileAdsManager::Instance;
    if (!ads) return;
    // An empty scene name: the manager loads nothing, this scene switches by itself.
    if (ads->isDefaultAdReady()) {
        PlayerPrefsKey::IsShowLoadingAds = false;
        ShowAds = true;
        ads->ShowVideoAds(std::string());
    } else if (ads->IsInterstitialReady()) {
        PlayerPrefsKey::IsShowLoadingAds = false;
        ShowAds = true;
        ads->ShowInterstitialAds("");
    }
}

}  // namespace pet
