/*
 * Declares the store screen and its list entries, which share their state through saved
 * preferences rather than through each other. The store owns the models on show, the panels and
 * the video rewards; an entry handles its own price, buttons and lock state and calls the store
 * for sounds, the coin label and the model change.
 */
#pragma once
// The pet store: the variants of this build's pet as a list, each locked until bought and
// then owned; one owned variant is selected ("CurrentDog") and shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "collection/RewardedVideo.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class DogStore : public pf::Component, public IVideoAdsShowListener {
public:
    // Set in awake() and cleared in onDestroy(), so it is empty outside the store's lifetime;
    // entries check it before use.
    static inline pf::Ref<DogStore> main;

    // Indexed by variant number, so the order must match the entries' dogId.
    std::vector<pf::Ref<pf::GameObject>> dogs;
    pf::Ref<pf::GameObject> VideoPanel;
    pf::Ref<pf::GameObject> NoEnoughCoinPanel;
    pf::Ref<pf::ui::Text> coinsLbl;
    std::shared_ptr<pf::AudioClip> dogChip;
    std::shared_ptr<pf::AudioClip> buttonChip;
    pf::Ref<pf::AudioSource> AudioSet;
    pf::Ref<pf::GameObject> addCoinButton;  // optional

    void SelectDogs(int32_t dogId);
    void NoEnoughCoin();
    void ShowVideoPanel();
    void HideVideoPanel();
    void HideNoCoinPanel();
    void ShowVideo();
    void RewardAdClose();
    void UpdataCoinsLbl();
    void Back();
    void PlayButtonChip();
    void PlayDogChip();

    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void refreshAddCoinButton();

    // Decides for both video sources whether a finished video is paid.
    rewarded::Ledger videos_;
};

// One list entry, named "Item" + its variant number.
class DogStoreItem : public pf::Component {
public:
    pf::Ref<pf::GameObject> SelectBtn;
    pf::Ref<pf::GameObject> UnlockBtn;
    pf::Ref<pf::GameObject> SelectSprite;
    pf::Ref<pf::GameObject> lockSprite;
    // Must equal the number in the object's name, as SelectDog() finds the previous entry by
    // "Item" + number.
    int32_t dogId = 0;
    int32_t dogCoins = 500;

    void UpdataUIState();
    void UnlockDog();
    void SelectDog();

    std::string dumpState() const override;

private:
    // Rereads the saved state each time the entry is enabled, so changes made while it was hidden
    // show up.
    void onEnable() override { UpdataUIState(); }
};

}  // namespace pet
