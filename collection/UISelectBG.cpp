/*
 * Runs the choice and purchase of backgrounds from a carousel. CenterEnter keeps the name of the
 * centred item as a number; from it UISelectBG sets the price label and shows either the select or
 * the buy button. Choosing goes through showBackground, which swaps a scene under
 * environmentParent when loadObj is set and a sprite otherwise, then stores the number. Ownership
 * lives in the preference store, and the index into prices is the same number as in the carousel
 * and the store. Missing coins lead to a rewarded video or a notice, and banner ads may be hidden
 * while the panel is open.
 */
#include "collection/UISelectBG.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "collection/internal.h"
#include "collection/registration_internal.h"
#include "homemenu/UIOutDoor.h"
#include "platform/core/gameobject.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"
#include "platform/nav/nav.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/resources.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

void registerUISelectBGOperations() {
    // Built on the first call only, as a function-local static.
    static const pf::Methods<UISelectBG> kMethods{"UISelectBG",
                                                  {{"UpdateLockObj", &UISelectBG::UpdateLockObj},
                                                   {"OnCenterFinshed", &UISelectBG::OnCenterFinshed},
                                                   {"SelectBG", &UISelectBG::SelectBG},
                                                   {"SelectBtnClick", &UISelectBG::SelectBtnClick},
                                                   {"BuyButtonClick", &UISelectBG::BuyButtonClick},
                                                   {"NoEnoughCoin", &UISelectBG::NoEnoughCoin},
                                                   {"ShowVideo", &UISelectBG::ShowVideo},
                                                   {"ShowVideoPanel", &UISelectBG::ShowVideoPanel},
                                                   {"HideVideoPanel", &UISelectBG::HideVideoPanel},
                                                   {"HideNoCoinPanel", &UISelectBG::HideNoCoinPanel},
                                                   {"UpdataCoinsLbl", &UISelectBG::UpdataCoinsLbl},
                                                   {"ShowBGPanel", &UISelectBG::ShowBGPanel},
                                                   {"HideBGPanel", &UISelectBG::HideBGPanel},
                                                   {"ChangeState", &UISelectBG::ChangeState}}};
}

namespace {

// Positions handed to ShowBannerAds by restoreBanner.
constexpr int kBannerTop = 1, kBannerBottom = 7;

void show(const pf::Ref<pf::GameObject>& o, bool on) {
    if (pf::GameObject* g = o.get()) g->setActive(on);
}

int32_t storedBG() {
    return pf::prefs().getInt(keys::SelectBG, keys::SelectBGDefault);
}

}  // namespace

// ---- CenterEnter

float CenterEnter::scaleAt(float offset) {
    // Largest at the centre with 1.15, falling on both sides: offset 0.5 gives 1.15 - 0.09 = 1.06.
    // From about 0.83 outwards the formula drops below 1 and the floor holds the scale at 1.
    return std::max(1.0f, 1.15f - 0.18f * std::fabs(offset));
}

void CenterEnter::itemEntered(pf::GameObject& item) {
    // Set before the panel is called, because OnCenterFinshed reads the number back from centerId.
    // Carousel items therefore have to be named by their background number.
    centerId = item.name;
    if (UISelectBG* panel = selectBg.get()) panel->OnCenterFinshed();
}

void CenterEnter::itemStays(pf::GameObject& item, float offset) {
    const float s = scaleAt(offset);
    item.transform().setLocalScale({s, s, 0});
}

void CenterEnter::itemLeft(pf::GameObject& item) {
    // Puts an item that was still enlarged when it left the centre back to normal size.
    if (item.transform().localScale().x > 1) item.transform().setLocalScale({1, 1, 1});
}

void CenterEnter::listenTo(pf::kits::Carousel& carousel) {
    carousel.onCenterEnter.add(this, &CenterEnter::itemEntered);
    carousel.onCenterStay.add(this, &CenterEnter::itemStays);
    carousel.onCenterExit.add(this, &CenterEnter::itemLeft);
}

// ---- UISelectBG: loading

void UISelectBG::start() {
    // Without lock marks OnCenterFinshed would return at once, so it is not subscribed.
    if (!lockObj.empty())
        if (pf::kits::Carousel* c = uiCenter.get()) c->onCenterFinished.add(this, &UISelectBG::OnCenterFinshed);
    if (loadObj) {
        if (!environmentParent) environmentParent = world().find("Environment");
        int32_t n = storedBG();
        if (!exists(n)) {
            pf::log::warning("UISelectBG: no background {}; loading background 0", n);
            // Scene mode also corrects the store: showBackground compares against the stored
            // number to tell whether the wanted scene is already loaded. Picture mode below makes
            // no such comparison and falls back for display only.
            pf::prefs().setInt(keys::SelectBG, 0);
            n = 0;
        }
        currentScene = pf::Resources::instantiate(kScenePrefix + std::to_string(n), environmentParent.get());
        if (pf::GameObject* s = currentScene.get()) s->transform().setLocalPosition({0, 0, 0});
    } else {
        pf::GameObject* tagged = world().findWithTag("GameBG");
        if (!tagged) return;
        if (!SpriteBG) SpriteBG = tagged->get<pf::SpriteRenderer>();
        int32_t n = storedBG();
        if (!exists(n)) {
            pf::log::warning("UISelectBG: no picture {}; showing picture 0", n);
            n = 0;
        }
        // The fallback to 0 does not guarantee a picture, as SpriteSet may be empty.
        if (pf::SpriteRenderer* r = SpriteBG.get(); r && n < static_cast<int32_t>(SpriteSet.size()))
            r->sprite = SpriteSet[static_cast<size_t>(n)];
    }
    UpdataCoinsLbl();
    // Picture mode keeps lock marks and free backgrounds right as well.
    UpdateLockObj();
}

// A non-empty price list limits the range even if more resources are present: with 4 prices, index
// 4 is refused. An empty list sets no limit, leaving it to the scene templates or the sprites.
// showBackground indexes SpriteSet without a check, so its callers ask here first.
bool UISelectBG::exists(int32_t index) const {
    if (index < 0) return false;
    if (!prices.empty() && index >= static_cast<int32_t>(prices.size())) return false;
    if (loadObj) return pf::Resources::hasTemplate(kScenePrefix + std::to_string(index));
    return index < static_cast<int32_t>(SpriteSet.size());
}

bool UISelectBG::owned(int32_t index) const {
    return pf::prefs().getInt(keys::OutDoorLock(index), keys::OutDoorLockDefault) != 0;
}

void UISelectBG::UpdateLockObj() {
    for (int32_t i = 0; i < static_cast<int32_t>(lockObj.size()); ++i) {
        // Free backgrounds are written to the store as owned before the mark is set, so owned()
        // needs no price rule. With prices {0, 300}, mark 0 is hidden and mark 1 stays until
        // background 1 is stored as owned.
        if (i < static_cast<int32_t>(prices.size()) && prices[static_cast<size_t>(i)] == 0)
            pf::prefs().setInt(keys::OutDoorLock(i), 1);
        show(lockObj[static_cast<size_t>(i)], !owned(i));
    }
}

// Turns the centred item's name into a number. True guarantees that `index` is valid for `prices`,
// which lets callers read the price without a check; on false they must not use it.
bool UISelectBG::centred(int32_t& index) const {
    const CenterEnter* centre = centerEnter.get();
    if (!centre || !parseNumber(centre->centerId, index) || index < 0 || index >= static_cast<int32_t>(prices.size())) {
        pf::log::warning("UISelectBG: the carousel's centre holds no background (\"{}\")",
                         centre ? centre->centerId : std::string());
        return false;
    }
    return true;
}

void UISelectBG::OnCenterFinshed() {
    if (lockObj.empty()) return;
    int32_t i = 0;
    if (!centred(i)) return;
    if (pf::ui::Text* label = pricelbl.get()) label->text = std::to_string(prices[static_cast<size_t>(i)]);
    // Exactly one of the two buttons is left on. BuyButtonClick also calls this method to set them
    // right again.
    const bool have = owned(i);
    show(SelectBtn, have);
    show(BuyBtn, !have);
}

// ---- choosing

void UISelectBG::showBackground(int32_t index) {
    if (loadObj) {
        // Choosing the background already on show rebuilds nothing. The store still holds the
        // previous number at this point, which is why it is written at the end of the method.
        if (index != storedBG() || !currentScene) {
            if (pf::GameObject* old = currentScene.get()) {
                // Out of the walk mesh's bake below at once; it is destroyed at the frame's end.
                old->setActive(false);
                world().destroy(*old);
            }
            // Created before the walk mesh is rebuilt, so that the bake sees the new scene in
            // place of the old one.
            currentScene = pf::Resources::instantiate(kScenePrefix + std::to_string(index), environmentParent.get());
            if (pf::GameObject* s = currentScene.get()) s->transform().setLocalPosition({0, 0, 0});
            // The pet walks round the new surroundings' furniture, not the old.
            if (auto* surface = world().findObjectOfType<pf::NavMeshSurface>();
                surface && surface->isActiveAndEnabled())
                surface->buildNavMesh();
        }
    } else if (pf::SpriteRenderer* r = SpriteBG.get()) {
        r->sprite = SpriteSet[static_cast<size_t>(index)];
    }
    pf::prefs().setInt(keys::SelectBG, index);
}

void UISelectBG::SelectBG(std::string index) {
    int32_t i = 0;
    if (!parseNumber(index, i) || !exists(i)) {
        pf::log::warning("UISelectBG: no background \"{}\"; keeping background {}", index, storedBG());
        return;
    }
    // Ownership counts only where lock marks are set up; with an empty lockObj any existing
    // background may be chosen.
    if (!lockObj.empty() && !owned(i)) {
        pf::log::warning("UISelectBG: background {} is not owned; keeping background {}", i, storedBG());
        return;
    }
    showBackground(i);
}

void UISelectBG::SelectBtnClick() {
    int32_t i = 0;
    if (!centred(i)) return;
    // Stricter than SelectBG, since ownership is required even without lock marks. A refusal
    // leaves the panel open.
    if (!exists(i) || !owned(i)) {
        pf::log::warning("UISelectBG: background {} cannot be selected; keeping background {}", i, storedBG());
        return;
    }
    showBackground(i);
    show(bgPanel, false);
    restoreBanner();
}

void UISelectBG::BuyButtonClick() {
    int32_t i = 0;
    if (!centred(i)) return;
    if (owned(i)) {
        pf::log::warning("UISelectBG: background {} is owned already; nothing bought", i);
        // Nothing is charged; the buttons are refreshed so that select replaces the buy button
        // just pressed.
        OnCenterFinshed();
        return;
    }
    const int32_t price = prices[static_cast<size_t>(i)];
    // A balance equal to the price passes: 300 coins buy a background for 300 and leave 0.
    if (PlayerPrefsKey::GetGameCoins() < price) {
        NoEnoughCoin();
        return;
    }
    PlayerPrefsKey::AddGameCoins(-price);
    UpdataCoinsLbl();
    // Buying unlocks the background without showing it; the player still has to press the select
    // button that now appears.
    pf::prefs().setInt(keys::OutDoorLock(i), 1);
    show(SelectBtn, true);
    show(BuyBtn, false);
    UpdateLockObj();
}

// ---- coins

void UISelectBG::NoEnoughCoin() {
    // The video is offered only if an ad can be shown right now; otherwise, also without an ads
    // manager, the plain notice opens.
    const MobileAdsManager* ads = MobileAdsManager::Instance;
    const bool ready = ads && ads->IsCanRequestVideoAds() && ads->_RewardAdReady;
    show(ready ? VideoPanel : NoEnoughCoinPanel, true);
}

void UISelectBG::ShowVideo() {
    const MobileAdsManager* ads = MobileAdsManager::Instance;
    // Asked again because the ad may have stopped being ready since the panel opened.
    if (!ads || !ads->IsCanRequestVideoAds() || !ads->_RewardAdReady) return;
    // Passing `this` brings the outcome to the OnVideoAdsShow methods below. No coins are added at
    // this point.
    videos_.showSecondary(this);
}

void UISelectBG::OnVideoAdsShowComplete(const std::string& /*adUnitId*/, pf::ads::ShowCompletionState state) {
    // The ledger decides from the completion state whether this showing pays; on false the balance
    // stays untouched.
    if (!videos_.settleSecondary(state)) return;
    PlayerPrefsKey::AddGameCoins(rewarded::kVideoCoins);
    UpdataCoinsLbl();
}

void UISelectBG::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                       const std::string& message) {
    videos_.failedSecondary(adUnitId, error, message);
}

void UISelectBG::OnVideoAdsShowStart(const std::string& /*adUnitId*/) {}
void UISelectBG::OnVideoAdsShowClick(const std::string& /*adUnitId*/) {}

void UISelectBG::ShowVideoPanel() {
    show(VideoPanel, true);
}

void UISelectBG::HideVideoPanel() {
    show(VideoPanel, false);
}

void UISelectBG::HideNoCoinPanel() {
    show(NoEnoughCoinPanel, false);
}

void UISelectBG::UpdataCoinsLbl() {
    if (pf::ui::Text* label = coinsLbl.get()) label->text = std::to_string(PlayerPrefsKey::GetGameCoins());
}

// ---- the panel

void UISelectBG::ShowBGPanel() {
    const UIOutDoor* menu = UIOutDoor::instance.get();
    const pf::Screen& screen = pf::screen();
    // Banners make way if the menu puts them at the top or the screen is in landscape. A bottom
    // banner in portrait stays.
    const bool hideBanners = (menu && menu->isBannerTop) ||
                             screen.orientation == pf::ScreenOrientation::LandscapeLeft || screen.isLandscape();
    if (hideBanners)
        if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->HideBannerAds();
    show(bgPanel, true);
}

void UISelectBG::HideBGPanel() {
    restoreBanner();
    show(bgPanel, false);
}

// Shows the banner again at the menu's position if the menu wants one, whether or not ShowBGPanel
// hid it. Without a menu or an ads manager nothing happens.
void UISelectBG::restoreBanner() {
    const UIOutDoor* menu = UIOutDoor::instance.get();
    if (MobileAdsManager* ads = MobileAdsManager::Instance; ads && menu && menu->isShowBanner)
        ads->ShowBannerAds(menu->isBannerTop ? kBannerTop : kBannerBottom);
}

void UISelectBG::ChangeState() {
    IsDown = !IsDown;
    // The flag has been flipped already, so sprite and trigger match the new state: down takes
    // sprite 1 and "Move", up takes sprite 0 and "Back".
    if (pf::ui::Image* button = DownButton.get()) button->sprite = TextureSet[IsDown ? 1 : 0];
    if (pf::Animator* move = UIMove.get()) move->setTrigger(IsDown ? "Move" : "Back");
}

std::string UISelectBG::dumpState() const {
    nlohmann::json j;
    j["SelectBG"] = storedBG();
    j["mode"] = loadObj ? "scene" : "picture";
    j["currentScene"] = currentScene ? currentScene->name : "";
    if (const CenterEnter* c = centerEnter.get()) j["centerId"] = c->centerId;
    nlohmann::json own = nlohmann::json::array();
    // One entry per price, so with an empty price list the array is empty whatever the store
    // holds.
    for (int32_t i = 0; i < static_cast<int32_t>(prices.size()); ++i) own.push_back(owned(i));
    j["owned"] = std::move(own);
    return j.dump();
}

}  // namespace pet
