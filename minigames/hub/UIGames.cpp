/*
 * Runs the games hub: it starts a mini-game by scene name, opens a promoted app in the store and
 * leads back to the home scene. An active LoadingPanel is the sign that a game is on its way, and
 * update reads it to ignore the back key. The door button and the back key share goHome, which
 * goes through an ad when there is an ad manager.
 */
#include "minigames/hub/UIGames.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "ads/MobileAdsManager.h"
#include "minigames/hub/LittleGameData.h"
#include "minigames/hub/registration_internal.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/SceneNames.h"

namespace pet {

void registerUIGamesOperations() {
    static const pf::Methods<UIGames> kMethods{"UIGames",
                                               {{"SelectGames", &UIGames::SelectGames},
                                                {"OpenGameLink", &UIGames::OpenGameLink},
                                                {"ExitGames", &UIGames::ExitGames},
                                                {"SetDownloadState", &UIGames::SetDownloadState}}};
}

namespace {
constexpr int32_t kBannerBottom = 7;
constexpr const char* kStoreLink = "market://details?id=";
}  // namespace

// The list counts from 0 and the ids from 1, so index 0 holds the id ending in 1 and index 14 the
// one ending in 15.
UIGames::UIGames() {
    // The maker's other apps, as the store knows them.
    for (int i = 1; i <= 15; ++i) GamesList.push_back("com.littlepaws.game" + std::to_string(i));
}

void UIGames::start() {
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->ShowBannerAds(kBannerBottom);
    pf::Time::setTimeScale(1);
}

void UIGames::onDestroy() {
    // SelectGames does not hide the banner itself, so leaving for a game relies on this call.
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->HideBannerAds();
}

void UIGames::SelectGames(std::string number) {
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    // A game not in the build yet: the scene manager logs it, and no loading panel hangs over the hub.
    if (!pf::sceneManager().loadSceneAsync(number)) return;
    if (pf::GameObject* panel = LoadingPanel.get()) panel->setActive(true);
    LittleGameData::Game_Start_Time = pf::Time::time();
}

void UIGames::OpenGameLink(std::string indexSet) {
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    int index = -1;
    auto [end, ec] = std::from_chars(indexSet.data(), indexSet.data() + indexSet.size(), index);
    // The whole text must be a number within the list. "7" passes, while "7a" stops early, an
    // empty text fails to parse, and "15" is one past the last of 15 entries.
    if (ec != std::errc() || end != indexSet.data() + indexSet.size() || index < 0 ||
        index >= static_cast<int>(GamesList.size())) {
        pf::log::warning("UIGames: no promoted app \"{}\" (the list has {})", indexSet, GamesList.size());
        return;
    }
    pf::device().openURL(kStoreLink + GamesList[static_cast<size_t>(index)]);
}

void UIGames::update() {
    // The back key leads home as the door does; it is no pointer, so no overlay blocks it, and
    // a game already loading keeps its way.
    if (!pf::input().getKeyDown(pf::Key::Back)) return;
    if (pf::GameObject* panel = LoadingPanel.get(); panel && panel->activeSelf()) return;
    goHome();
}

void UIGames::ExitGames() {
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    goHome();
}

void UIGames::goHome() {
    MobileAdsManager* ads = MobileAdsManager::Instance;
    if (!ads) {
        pf::sceneManager().loadScene(sceneNames::GameScene);
        return;
    }
    ads->HideBannerAds();
    // The draw decides which kind of ad is asked for; both kinds get the home scene as their
    // target.
    if (world().random().range(0, 2) == 0)
        ads->ShowInterstitialAds(sceneNames::GameScene);
    else
        ads->ShowVideoAds(std::string(sceneNames::GameScene));
}

void UIGames::SetDownloadState() {
    int n = static_cast<int>(SetState.size());
    for (int tried = 0; tried < n; ++tried) {
        // Keeps the position in range for a negative CurrentIndex too: with 4 markers, -1 gives
        // -1, then 3, then 3. An empty list never enters the loop, so there is no division by
        // zero.
        int at = ((CurrentIndex % n) + n) % n;
        pf::GameObject* marker = SetState[static_cast<size_t>(at)].get();
        // Advanced before the test, so the next call begins behind the marker found here.
        ++CurrentIndex;
        if (marker && marker->activeInHierarchy()) {
            // The tile's own state follows once the cross-promotion catalogue exists.
            pf::log::info("UIGames: promotion tile {} is next", marker->name);
            return;
        }
    }
}

std::string UIGames::dumpState() const {
    nlohmann::json j;
    j["promoted"] = GamesList.size();
    j["tiles"] = SetState.size();
    return j.dump();
}

}  // namespace pet
