/*
 * Runs the screen on which a pet is picked, bought and dressed, and a small panel switch for the
 * clothes view. SetPlayer is the centre: start, a click and a purchase all pass through it. For a
 * locked pet it only notes the number in CurrentBuyPlayer and opens the unlock panel; for an owned
 * one it swaps the model, stores the choice and starts the pet's swapper. BuyPlayer acts on the
 * noted number and then returns to SetPlayer. The dress-up buttons work on the pet in
 * CurrentPlayer through currentSwapper. Ownership is read from the prefs each time, so purchases
 * in the store count here too.
 */
#include "collection/SelectPlayer.h"

#include <nlohmann/json.hpp>

#include "collection/internal.h"
#include "collection/registration_internal.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

// The tables are built once, on the first call, as function-local statics.
void registerSelectPlayerOperations() {
    static const pf::Methods<SelectPlayer> kMethods{"SelectPlayer",
                                                    {{"InitPlayer", &SelectPlayer::InitPlayer},
                                                     {"SetPlayer", &SelectPlayer::SetPlayer},
                                                     {"ClickPlayer", &SelectPlayer::ClickPlayer},
                                                     {"BuyPlayer", &SelectPlayer::BuyPlayer},
                                                     {"CancelBuyPlayer", &SelectPlayer::CancelBuyPlayer},
                                                     {"ShowAddCoin", &SelectPlayer::ShowAddCoin},
                                                     {"WatchTv", &SelectPlayer::WatchTv},
                                                     {"CancelWatchTV", &SelectPlayer::CancelWatchTV},
                                                     {"CloseNoCoinPanel", &SelectPlayer::CloseNoCoinPanel},
                                                     {"ShowUnlockPlayerPanel", &SelectPlayer::ShowUnlockPlayerPanel},
                                                     {"CloseUnlockPlayerPanel", &SelectPlayer::CloseUnlockPlayerPanel},
                                                     {"GoMenuScene", &SelectPlayer::GoMenuScene},
                                                     {"StageButtonClick", &SelectPlayer::StageButtonClick},
                                                     {"CloseUnLockChapter", &SelectPlayer::CloseUnLockChapter},
                                                     {"ShowClothPanel", &SelectPlayer::ShowClothPanel},
                                                     {"HideClothPanel", &SelectPlayer::HideClothPanel},
                                                     {"SetCoinLabel", &SelectPlayer::SetCoinLabel},
                                                     {"ClickClothes", &SelectPlayer::ClickClothes},
                                                     {"ChangePrevious", &SelectPlayer::ChangePrevious},
                                                     {"ChangeNext", &SelectPlayer::ChangeNext},
                                                     {"ClickConfirm", &SelectPlayer::ClickConfirm},
                                                     {"ChangeSliderStatus", &SelectPlayer::ChangeSliderStatus},
                                                     {"ClickBuy", &SelectPlayer::ClickBuy},
                                                     {"RewardAdClose", &SelectPlayer::RewardAdClose}}};
    static const pf::Methods<HomeUI> kHomeUIMethods{"HomeUI",
                                                    {{"ShowClothPanel", &HomeUI::ShowClothPanel},
                                                     {"HideClothPanel", &HomeUI::HideClothPanel},
                                                     {"BackButtonClick", &HomeUI::BackButtonClick}}};
}

namespace {

// An unassigned panel is skipped, so the flows below go on without it.
void setPanel(const pf::Ref<PanelAnim>& panel, bool visible) {
    if (PanelAnim* p = panel.get()) p->SetVisible(visible, false);
}

// The pets on this screen are the store's variants ("CurrentDog" is one number for both), so
// a pet is locked until it is owned in either: pet 1 by "PlayerBoyState" or the store, every
// other one but the first by the store. Coins are then paid once for one pet.
bool storeOwns(int32_t n) {
    // Both 1 (owned) and 2 (selected) count as owned; only 0 does not.
    return pf::prefs().getInt(keys::StateDog(n), keys::StateDogDefault) != 0;
}

bool boyUnlocked() {
    // Both records are needed: the store's purchase writes only its own state, while an earlier
    // purchase on this screen may stand in PlayerBoyState alone.
    return pf::prefs().getInt(keys::PlayerBoyState, keys::PlayerBoyStateDefault) == 1 ||
           storeOwns(SelectPlayer::kLockedPlayer);
}

// Pet 0 is free whatever its stored state, so there is always one pet to fall back to.
bool locked(int32_t n) {
    if (n == SelectPlayer::kLockedPlayer) return !boyUnlocked();
    return n != 0 && !storeOwns(n);
}

// The store marks the current variant as selected (2) and the one before as owned (1).
void markCurrent(int32_t previous, int32_t n) {
    auto& prefs = pf::prefs();
    // Only a 2 is lowered to 1. A former pet stored as 0 stays locked, as writing 1 would give it
    // away unpaid. Switching from pet 0 to an owned pet 2 turns state 2 of pet 0 into 1 and writes
    // 2 for pet 2.
    if (previous != n && prefs.getInt(keys::StateDog(previous), keys::StateDogDefault) == 2)
        prefs.setInt(keys::StateDog(previous), 1);
    // A 2 counts as owned, so writing it for a locked pet would unlock it; SetPlayer turns such
    // pets away earlier, and this keeps the rule here as well.
    if (!locked(n)) prefs.setInt(keys::StateDog(n), 2);
}

}  // namespace

// ---- showing a pet

void SelectPlayer::start() {
    SetCoinLabel();
    // This lock is only ever hidden by the screen, here and after the purchase, while the marks in
    // showLocks are set either way.
    if (boyUnlocked())
        if (pf::GameObject* lock = LockBoy.get()) lock->setActive(false);
    showLocks();
    InitPlayer();
}

// The index in `lockMarks` is the pet's number. Call this again after ownership changes, as
// BuyPlayer does, because the marks do not follow the prefs by themselves.
void SelectPlayer::showLocks() {
    for (size_t i = 0; i < lockMarks.size(); ++i)
        if (pf::GameObject* mark = lockMarks[i].get()) mark->setActive(locked(static_cast<int32_t>(i)));
}

void SelectPlayer::onDestroy() {
    // A primary video still open when the screen goes would otherwise report to a destroyed
    // object.
    if (MobileAdsManager* ads = MobileAdsManager::Instance)
        ads->RewardAdClosed.remove(this, &SelectPlayer::RewardAdClose);
}

void SelectPlayer::InitPlayer() {
    int32_t n = pf::prefs().getInt(keys::CurrentDog, keys::CurrentDogDefault);
    if (n < 0 || n >= static_cast<int32_t>(Players.size())) {
        // An older save, or a pet of the store this screen does not hold.
        pf::log::warning("SelectPlayer: stored pet {} is not on this screen; showing pet 0", n);
        n = 0;
    }
    // SetPlayer also stores what it shows, so falling back to pet 0 makes pet 0 the current one in
    // the prefs, unlike the store's fallback, which only changes the display.
    SetPlayer(n);
}

void SelectPlayer::SetPlayer(int32_t playerNumber) {
    const int32_t count = static_cast<int32_t>(Players.size());
    // One number indexes all three lists, so they must have equal lengths; otherwise nothing
    // changes, not even CurrentBuyPlayer.
    if (playerNumber < 0 || playerNumber >= count || SelectSprite.size() != Players.size() ||
        playerSwappers.size() != Players.size()) {
        pf::log::warning("SelectPlayer: no pet {} (the screen holds {} pets, {} highlights, {} swappers)", playerNumber,
                         count, SelectSprite.size(), playerSwappers.size());
        return;
    }
    // Noted before the lock test because BuyPlayer reads it later. For a locked pet the method
    // ends there with CurrentPlayer, the model on show and the prefs unchanged: clicking locked
    // pet 2 while pet 0 is shown gives CurrentBuyPlayer 2 and CurrentPlayer 0.
    CurrentBuyPlayer = playerNumber;
    if (locked(playerNumber)) {
        setPanel(UnlockPlayerPanelAnim, true);
        return;
    }
    // The pet numbered kLockedPlayer gets no dress button, even once it is owned.
    if (pf::GameObject* dress = dressButton.get()) dress->setActive(playerNumber != kLockedPlayer);
    CurrentPlayer = playerNumber;
    for (int32_t i = 0; i < count; ++i) {
        pf::GameObject* model = Players[static_cast<size_t>(i)].get();
        pf::GameObject* mark = SelectSprite[static_cast<size_t>(i)].get();
        if (i == playerNumber) {
            if (model) {
                model->setActive(true);
                if (auto* a = model->getInChildren<pf::Animator>(true)) a->setEnabled(true);
            }
            if (mark) mark->setActive(true);
        } else if (model && model->activeSelf()) {
            model->setActive(false);
            if (mark) mark->setActive(false);
        }
    }
    // Has to run before CurrentDog is overwritten, since that still holds the former pet whose
    // state drops from 2 to 1.
    markCurrent(pf::prefs().getInt(keys::CurrentDog, keys::CurrentDogDefault), playerNumber);
    pf::prefs().setInt(keys::CurrentDog, playerNumber);
    // A pet without a swapper is selected all the same; it just has no outfit to start.
    if (Swapper* s = playerSwappers[static_cast<size_t>(playerNumber)].get()) {
        s->Begin();
        s->Jump();
    }
}

void SelectPlayer::ClickPlayer(std::string player) {
    clickSound();
    int32_t n = 0;
    // The button passes its number as text: "2" becomes 2. Text that is not a number ends here,
    // while a number out of range is refused in SetPlayer.
    if (!parseNumber(player, n)) {
        pf::log::warning("SelectPlayer: \"{}\" is not a pet number", player);
        return;
    }
    SetPlayer(n);
}

// ---- buying the locked pet

void SelectPlayer::BuyPlayer() {
    // Tested again at the moment of payment, because the panel can outlast the offer.
    if (!locked(CurrentBuyPlayer)) {
        // Nothing is on offer: a second press, or a pet bought in the store meanwhile.
        pf::log::warning("SelectPlayer: pet {} is owned already; nothing bought", CurrentBuyPlayer);
        setPanel(BuyPlayerPanelAnim, false);
        return;
    }
    // A balance equal to the price is enough and leaves 0 coins.
    if (PlayerPrefsKey::GetGameCoins() >= kPlayerPrice) {
        PlayerPrefsKey::AddGameCoins(-kPlayerPrice);
        if (CurrentBuyPlayer == kLockedPlayer) {
            // This pet has a record of its own besides the store's state; the purchase fills both,
            // so either screen sees it as owned.
            pf::prefs().setInt(keys::PlayerBoyState, 1);
            if (pf::GameObject* lock = LockBoy.get()) lock->setActive(false);
        }
        // Bought here, owned in the store too.
        if (CurrentBuyPlayer != 0 && !storeOwns(CurrentBuyPlayer))
            pf::prefs().setInt(keys::StateDog(CurrentBuyPlayer), 1);
        // The marks and the coin label are read from the prefs, so they are refreshed after the
        // payment and the ownership are written.
        showLocks();
        SetCoinLabel();
        setPanel(MainPanelAnim, true);
        setPanel(UnlockPlayerPanelAnim, false);
        // Ownership must be stored by now, or SetPlayer would find the pet locked and open the
        // unlock panel again. For pet 2 the state goes from 0 to 1 above and to 2 in this call.
        SetPlayer(CurrentBuyPlayer);
    } else {
        ShowAddCoin();
    }
    // The buy panel closes whether the pet was bought or the coins fell short; in the second case
    // the offer opened by ShowAddCoin remains.
    setPanel(BuyPlayerPanelAnim, false);
}

void SelectPlayer::CancelBuyPlayer() {
    setPanel(BuyPlayerPanelAnim, false);
}

void SelectPlayer::ShowAddCoin() {
    clickSound();
    // The video offer appears only when a network has one ready at this moment; otherwise the
    // player just learns that the coins are short.
    setPanel(rewarded::eitherReady() ? WatchTvPanelAnim : NoCoinPanelAnim, true);
}

void SelectPlayer::CancelWatchTV() {
    clickSound();
    setPanel(WatchTvPanelAnim, false);
}

void SelectPlayer::CloseNoCoinPanel() {
    setPanel(NoCoinPanelAnim, false);
}

void SelectPlayer::ShowUnlockPlayerPanel() {
    setPanel(UnlockPlayerPanelAnim, true);
}

void SelectPlayer::CloseUnlockPlayerPanel() {
    clickSound();
    setPanel(UnlockPlayerPanelAnim, false);
}

// ---- videos for coins

void SelectPlayer::WatchTv() {
    clickSound();
    // One press starts at most one video. The secondary network answers through
    // OnVideoAdsShowComplete, the primary through RewardAdClose, which showPrimary subscribes.
    if (videos_.showSecondary(this)) return;
    videos_.showPrimary(this, &SelectPlayer::RewardAdClose);
}

// Shared end of both networks' paid videos. It pays without any test, so call it only after the
// ledger has settled a video in favour of the player. Unlike the store, this screen closes the
// offer after paying.
void SelectPlayer::videoPaid() {
    PlayerPrefsKey::AddGameCoins(rewarded::kVideoCoins);
    SetCoinLabel();
    setPanel(WatchTvPanelAnim, false);
}

void SelectPlayer::OnVideoAdsShowComplete(const std::string& /*adUnitId*/, pf::ads::ShowCompletionState state) {
    if (videos_.settleSecondary(state)) videoPaid();
}

void SelectPlayer::RewardAdClose() {
    // A close without a finished reward settles to false: no coins are added and the offer stays
    // open for another try.
    if (videos_.settlePrimary(this, &SelectPlayer::RewardAdClose)) videoPaid();
}

void SelectPlayer::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                         const std::string& message) {
    videos_.failedSecondary(adUnitId, error, message);
}

void SelectPlayer::OnVideoAdsShowStart(const std::string& /*adUnitId*/) {}
void SelectPlayer::OnVideoAdsShowClick(const std::string& /*adUnitId*/) {}

// ---- leaving and panels

void SelectPlayer::GoMenuScene() {
    clickSound();
    pf::sceneManager().loadScene(sceneNames::GameScene);
}

void SelectPlayer::StageButtonClick() {
    pf::sceneManager().loadScene(sceneNames::Game);
}

void SelectPlayer::CloseUnLockChapter() {}

void SelectPlayer::ShowClothPanel() {
    setPanel(MainPanelAnim, false);
    setPanel(ClothesPanelAnim, true);
}

void SelectPlayer::HideClothPanel() {
    setPanel(ClothesPanelAnim, false);
    setPanel(ClotheListPanelAnim, false);
    setPanel(MainPanelAnim, true);
    // Runs the whole selection again for the stored pet, including its swapper's Begin and Jump,
    // so the main view starts from the saved choice.
    InitPlayer();
}

void SelectPlayer::SetCoinLabel() {
    if (pf::ui::Text* label = CoinLabel.get()) label->text = std::to_string(PlayerPrefsKey::GetGameCoins());
}

void SelectPlayer::clickSound() {
    if (pf::AudioSource* a = AudioSet.get(); a && ButtonSound) a->playOneShot(ButtonSound);
}

// ---- dress-up

Swapper* SelectPlayer::currentSwapper(const char* what) const {
    const auto i = static_cast<size_t>(CurrentPlayer);
    // A negative CurrentPlayer turns into a huge index in the cast above, so the sign is tested
    // before the list is touched.
    const pf::GameObject* model = CurrentPlayer >= 0 && i < Players.size() ? Players[i].get() : nullptr;
    // Dressing a pet that is not on show would change (and charge for) an outfit nobody sees.
    if (!model || !model->activeInHierarchy() || i >= playerSwappers.size()) {
        pf::log::warning("SelectPlayer: no pet on show; {} does nothing", what);
        return nullptr;
    }
    return playerSwappers[i].get();
}

void SelectPlayer::ClickClothes(std::string ClothesType) {
    clickSound();
    int32_t type = 0;
    // Fetched before the category is checked, because the valid categories belong to the pet's own
    // swapper.
    Swapper* s = currentSwapper("ClickClothes");
    if (!s) return;
    // The order matters: `type` is meaningful only once the text has been parsed. A refused
    // category leaves CurrentClothesType and the list as they were.
    if (!parseNumber(ClothesType, type) || !s->validCategory(type)) {
        pf::log::warning("SelectPlayer: no clothes category \"{}\" for pet {}", ClothesType, CurrentPlayer);
        return;
    }
    CurrentClothesType = type;
    s->Init(type);
    // Changing category while the list is open only refills it; the panel is not told to open a
    // second time.
    if (PanelAnim* list = ClotheListPanelAnim.get(); list && !list->gameObject().activeSelf())
        list->SetVisible(true, false);
}

void SelectPlayer::ChangePrevious() {
    if (Swapper* s = currentSwapper("ChangePrevious")) s->ChangePrevious();
}

void SelectPlayer::ChangeNext() {
    if (Swapper* s = currentSwapper("ChangeNext")) s->ChangeNext();
}

void SelectPlayer::ClickConfirm() {
    pf::log::info("ClickConfirm");
    clickSound();
    Swapper* s = currentSwapper("ClickConfirm");
    if (!s) return;
    if (!s->shownItemOwned()) {
        // The switch shows only for owned items; wearing one not bought would skip its price.
        pf::log::warning("SelectPlayer: item {} of category {} is not owned; nothing worn", s->CurrentIndex,
                         s->CurrentClothesType);
        return;
    }
    s->ClickConfirm();
    // The slider's position chooses the action, with 0.5 as the border: 1 leads to ClickConfirm
    // and 0 to ClickDefault. Without a slider the value is 0, so the default is taken.
    const float v = usl ? usl->value() : 0.0f;
    if (v > 0.5f)
        s->ClickConfirm();
    else
        s->ClickDefault();
    // Moves the slider to the opposite end, so the next press takes the other branch: a press at 1
    // leaves it at 0, and a press at 0 leaves it at 1.
    ChangeSliderStatus(v > 0.5f);
}

void SelectPlayer::ChangeSliderStatus(bool isSelect) {
    // Selected is the low end of the slider and picture 0, not selected the high end and picture
    // 1; `uspTextures` therefore needs two entries.
    if (pf::ui::Slider* slider = usl.get()) slider->setValue(isSelect ? 0.0f : 1.0f);
    if (pf::ui::Image* picture = usp.get()) picture->sprite = uspTextures[isSelect ? 0 : 1];
}

void SelectPlayer::ClickBuy() {
    if (Swapper* s = currentSwapper("ClickBuy")) s->ClickBuy();
    // Refreshed whatever ClickBuy did, since the label simply shows the stored balance.
    SetCoinLabel();
}

// The two pet numbers differ while a locked pet is on offer: CurrentPlayer is the one on show,
// CurrentBuyPlayer the one last asked for.
std::string SelectPlayer::dumpState() const {
    nlohmann::json j;
    j["CurrentPlayer"] = CurrentPlayer;
    j["CurrentBuyPlayer"] = CurrentBuyPlayer;
    j["CurrentClothesType"] = CurrentClothesType;
    return j.dump();
}

// ---- HomeUI

void HomeUI::ShowClothPanel() {
    if (pf::GameObject* p = MainPanel.get()) p->setActive(false);
    if (pf::GameObject* p = SelectClothesPanel.get()) p->setActive(true);
}

// Closes the clothes list too, as it can be open on top of the clothes panel, and then has the
// selection screen show the stored pet again. Each reference may be empty and is then skipped.
void HomeUI::HideClothPanel() {
    if (pf::GameObject* p = MainPanel.get()) p->setActive(true);
    if (pf::GameObject* p = SelectClothesPanel.get()) p->setActive(false);
    if (pf::GameObject* p = ClothesList.get()) p->setActive(false);
    if (SelectPlayer* s = selectPlayer.get()) s->InitPlayer();
}

void HomeUI::BackButtonClick() {
    pf::sceneManager().loadScene(sceneNames::GameScene);
}

}  // namespace pet
