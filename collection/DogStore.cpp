/*
 * Runs the store screen on which pet variants are bought with coins and one is chosen, together
 * with its entries. The screen shows one model of `dogs` at a time and offers a rewarded video to
 * a player short of coins. An entry's state lives in the prefs as 0 (locked), 1 (owned) or 2
 * (selected). UnlockDog moves it from 0 to 1 against payment, and SelectDog puts the former choice
 * back to 1 and the new one to 2. Entries reach the screen through `DogStore::main`; without it
 * they still buy and select, but no sound, label or model follows.
 */
#include "collection/DogStore.h"

#include <nlohmann/json.hpp>

#include "collection/registration_internal.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/time/time.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

// Both tables are function-local statics, so they are built on the first call and a repeated call
// adds nothing.
void registerDogStoreOperations() {
    static const pf::Methods<DogStore> kMethods{"DogStore",
                                                {{"SelectDogs", &DogStore::SelectDogs},
                                                 {"NoEnoughCoin", &DogStore::NoEnoughCoin},
                                                 {"ShowVideoPanel", &DogStore::ShowVideoPanel},
                                                 {"HideVideoPanel", &DogStore::HideVideoPanel},
                                                 {"HideNoCoinPanel", &DogStore::HideNoCoinPanel},
                                                 {"ShowVideo", &DogStore::ShowVideo},
                                                 {"RewardAdClose", &DogStore::RewardAdClose},
                                                 {"UpdataCoinsLbl", &DogStore::UpdataCoinsLbl},
                                                 {"Back", &DogStore::Back},
                                                 {"PlayButtonChip", &DogStore::PlayButtonChip},
                                                 {"PlayDogChip", &DogStore::PlayDogChip}}};
    static const pf::Methods<DogStoreItem> kItemMethods{"DogStoreItem",
                                                        {{"UpdataUIState", &DogStoreItem::UpdataUIState},
                                                         {"UnlockDog", &DogStoreItem::UnlockDog},
                                                         {"SelectDog", &DogStoreItem::SelectDog}}};
}

namespace {

// A reference that is unassigned or whose object is gone is skipped, so callers need no check of
// their own.
void show(const pf::Ref<pf::GameObject>& o, bool on) {
    if (pf::GameObject* g = o.get()) g->setActive(on);
}

// Read from the prefs on every call, so a state written by another screen counts at once.
int32_t dogState(int32_t dogId) {
    return pf::prefs().getInt(keys::StateDog(dogId), keys::StateDogDefault);
}

}  // namespace

// ---- DogStore

void DogStore::awake() {
    // The latest store to wake takes the slot, which is why onDestroy compares before clearing it.
    main = this;
}

void DogStore::start() {
    // The time scale is global, so one left by the preceding scene would otherwise carry on here.
    pf::Time::setTimeScale(1);
    UpdataCoinsLbl();
    int32_t current = pf::prefs().getInt(keys::CurrentDog, keys::CurrentDogDefault);
    // With four models, 0 to 3 pass and 4 falls back to 0. Only the display falls back: the stored
    // number stays as it was.
    if (current < 0 || current >= static_cast<int32_t>(dogs.size())) {
        pf::log::warning("DogStore: stored variant {} does not exist; showing variant 0", current);
        current = 0;
    }
    SelectDogs(current);
    refreshAddCoinButton();
}

void DogStore::update() {
    // Polled, since a video can become ready or be used up while the screen is open.
    refreshAddCoinButton();
}

void DogStore::onDestroy() {
    if (main == this) main = nullptr;
    // An unsettled primary video leaves this screen subscribed; the signal would then call a
    // destroyed object.
    if (MobileAdsManager* ads = MobileAdsManager::Instance) ads->RewardAdClosed.remove(this, &DogStore::RewardAdClose);
}

void DogStore::refreshAddCoinButton() {
    pf::GameObject* button = addCoinButton.get();
    if (!button) return;
    const bool ready = rewarded::eitherReady();
    // Runs every frame, so the button is touched only when readiness has changed.
    if (button->activeSelf() != ready) button->setActive(ready);
}

void DogStore::SelectDogs(int32_t dogId) {
    // Checked before anything is hidden, so a wrong number leaves the present model on show.
    if (dogId < 0 || dogId >= static_cast<int32_t>(dogs.size())) {
        pf::log::warning("DogStore: no variant {} to show", dogId);
        return;
    }
    // Hiding all first leaves one model active, whichever was shown before.
    for (const auto& d : dogs) show(d, false);
    show(dogs[static_cast<size_t>(dogId)], true);
}

void DogStore::NoEnoughCoin() {
    PlayButtonChip();
    // Readiness is asked at the moment of the press: the video offer appears only if a network can
    // serve it, otherwise the plain notice.
    show(rewarded::eitherReady() ? VideoPanel : NoEnoughCoinPanel, true);
}

void DogStore::ShowVideoPanel() {
    show(VideoPanel, true);
}

void DogStore::HideVideoPanel() {
    PlayButtonChip();
    show(VideoPanel, false);
}

void DogStore::HideNoCoinPanel() {
    PlayButtonChip();
    show(NoEnoughCoinPanel, false);
}

void DogStore::ShowVideo() {
    // The secondary network goes first and reports through the OnVideoAds callbacks; the primary
    // is tried only if that shows nothing, and reports through RewardAdClose. If neither is ready
    // the press does nothing.
    if (videos_.showSecondary(this)) return;
    videos_.showPrimary(this, &DogStore::RewardAdClose);
}

// A completed video leaves the offer open: the child closes it.
void DogStore::OnVideoAdsShowComplete(const std::string& /*adUnitId*/, pf::ads::ShowCompletionState state) {
    if (!videos_.settleSecondary(state)) return;
    PlayerPrefsKey::AddGameCoins(rewarded::kVideoCoins);
    UpdataCoinsLbl();
}

void DogStore::RewardAdClose() {
    // Settling unsubscribes and clears the pending mark even when it pays nothing, so a second
    // close event cannot pay again. A paid close turns 120 coins into 170.
    if (!videos_.settlePrimary(this, &DogStore::RewardAdClose)) return;
    PlayerPrefsKey::AddGameCoins(rewarded::kVideoCoins);
    UpdataCoinsLbl();
}

void DogStore::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                     const std::string& message) {
    videos_.failedSecondary(adUnitId, error, message);
}

void DogStore::OnVideoAdsShowStart(const std::string& /*adUnitId*/) {}
void DogStore::OnVideoAdsShowClick(const std::string& /*adUnitId*/) {}

void DogStore::UpdataCoinsLbl() {
    if (pf::ui::Text* label = coinsLbl.get()) label->text = std::to_string(PlayerPrefsKey::GetGameCoins());
}

void DogStore::Back() {
    PlayButtonChip();
    // With an ads manager the target scene's name is handed to it and nothing is loaded here;
    // without one the scene is loaded directly.
    if (MobileAdsManager* ads = MobileAdsManager::Instance)
        ads->ShowVideoAds(std::string(sceneNames::GameScene));
    else
        pf::sceneManager().loadScene(sceneNames::GameScene);
}

void DogStore::PlayButtonChip() {
    if (pf::AudioSource* a = AudioSet.get(); a && buttonChip) a->playOneShot(buttonChip);
}

void DogStore::PlayDogChip() {
    if (pf::AudioSource* a = AudioSet.get(); a && dogChip) a->playOneShot(dogChip);
}

std::string DogStore::dumpState() const {
    nlohmann::json j;
    j["CurrentDog"] = pf::prefs().getInt(keys::CurrentDog, keys::CurrentDogDefault);
    // Stays -1 when no model is active. It can differ from CurrentDog, for instance after start
    // fell back to variant 0.
    int32_t shown = -1;
    for (size_t i = 0; i < dogs.size(); ++i)
        if (const pf::GameObject* d = dogs[i].get(); d && d->activeSelf()) shown = static_cast<int32_t>(i);
    j["shown"] = shown;
    return j.dump();
}

// ---- DogStoreItem

void DogStoreItem::UpdataUIState() {
    // Exactly one of the select button, the selected mark and the unlock button is on for a known
    // state; the lock picture goes with the unlock button.
    const int32_t state = dogState(dogId);
    switch (state) {
        case 0:
            show(SelectBtn, false);
            show(SelectSprite, false);
            show(UnlockBtn, true);
            show(lockSprite, true);
            break;
        case 1:
            show(SelectBtn, true);
            show(SelectSprite, false);
            show(UnlockBtn, false);
            show(lockSprite, false);
            break;
        case 2:
            show(SelectBtn, false);
            show(SelectSprite, true);
            show(UnlockBtn, false);
            show(lockSprite, false);
            break;
        default:
            pf::log::warning("DogStoreItem: variant {} has unknown state {}; its entry is left as it is", dogId, state);
            break;
    }
}

void DogStoreItem::UnlockDog() {
    DogStore* store = DogStore::main.get();
    if (store) store->PlayButtonChip();
    if (dogState(dogId) != 0) {
        // Only a locked entry shows the unlock button; buying twice would only take coins.
        pf::log::warning("DogStoreItem: variant {} is owned already; nothing bought", dogId);
        UpdataUIState();
        return;
    }
    // A balance equal to the price is enough: 300 coins buy a 300-coin variant and leave 0.
    if (PlayerPrefsKey::GetGameCoins() < dogCoins) {
        if (store) store->NoEnoughCoin();
        return;
    }
    PlayerPrefsKey::AddGameCoins(-dogCoins);
    if (store) store->UpdataCoinsLbl();
    show(SelectBtn, true);
    show(UnlockBtn, false);
    show(SelectSprite, false);
    show(lockSprite, false);
    // Bought means owned, not selected; the current variant changes only in SelectDog.
    pf::prefs().setInt(keys::StateDog(dogId), 1);
}

void DogStoreItem::SelectDog() {
    if (dogState(dogId) == 0) {
        // Only an owned entry shows the select button; a locked variant is bought first.
        pf::log::warning("DogStoreItem: variant {} is locked; it is not selected", dogId);
        return;
    }
    DogStore* store = DogStore::main.get();
    if (store) store->PlayDogChip();
    show(SelectBtn, false);
    show(UnlockBtn, false);
    show(SelectSprite, true);
    show(lockSprite, false);
    if (store) store->SelectDogs(dogId);
    auto& prefs = pf::prefs();
    // The fallback is this entry's own number, so with nothing stored `previous` equals `dogId`
    // and no other variant is marked as owned.
    const int32_t previous = prefs.getInt(keys::CurrentDog, dogId);
    // Must come before the 2 is written below, or reselecting the current variant would end at 1.
    // Going from 0 to 3 writes state 1 for variant 0, then state 2 for variant 3.
    prefs.setInt(keys::StateDog(previous), 1);
    // The former entry is found by name, "Item0" for variant 0, under the same parent. It redraws
    // from the prefs, so its state has to be written first; if it is not found, only the redraw is
    // skipped.
    if (pf::Transform* parent = transform().parent())
        if (pf::Transform* sibling = parent->find("Item" + std::to_string(previous)))
            if (auto* item = sibling->gameObject().get<DogStoreItem>()) item->UpdataUIState();
    prefs.setInt(keys::StateDog(dogId), 2);
    prefs.setInt(keys::CurrentDog, dogId);
    // With no current variant stored the entry refreshed above was this one, which would
    // then offer itself for selection while it is the selected one.
    if (previous == dogId) UpdataUIState();
}

std::string DogStoreItem::dumpState() const {
    nlohmann::json j;
    j["dogId"] = dogId;
    j["state"] = dogState(dogId);
    j["price"] = dogCoins;
    return j.dump();
}

}  // namespace pet
