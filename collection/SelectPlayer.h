#pragma once
// The pet selection screen: one model per pet, switched one at a time; the locked pet 1 and
// its price; coins from rewarded videos; the dress-up panels of the pet on show. Which pet is
// shown is kept in "CurrentDog" for every scene that shows the pet.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "collection/RewardedVideo.h"
#include "collection/Swapper.h"
#include "frame/PanelAnim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace pet {

class SelectPlayer : public pf::Component, public IVideoAdsShowListener {
public:
    static constexpr int32_t kPlayerPrice = 500;
    static constexpr int32_t kLockedPlayer = 1;

    std::vector<pf::Ref<pf::GameObject>> Players;
    std::vector<pf::Ref<pf::GameObject>> SelectSprite;
    std::vector<pf::Ref<Swapper>> playerSwappers;
    pf::Ref<pf::ui::Text> CoinLabel;
    pf::Ref<pf::GameObject> LockBoy;
    pf::Ref<pf::GameObject> BackButton;
    pf::Ref<pf::ui::Slider> usl;
    pf::Ref<pf::ui::Image> usp;
    std::array<std::string, 2> uspTextures{"SwitchOn", "SwitchOff"};  // sprite names
    pf::Ref<PanelAnim> MainPanelAnim;
    pf::Ref<PanelAnim> ClothesPanelAnim;
    pf::Ref<PanelAnim> ClotheListPanelAnim;
    pf::Ref<PanelAnim> NoCoinPanelAnim;
    pf::Ref<PanelAnim> WatchTvPanelAnim;
    pf::Ref<PanelAnim> BuyPlayerPanelAnim;
    pf::Ref<PanelAnim> UnlockPlayerPanelAnim;
    pf::Ref<pf::GameObject> dressButton;
    std::shared_ptr<pf::AudioClip> ButtonSound;
    pf::Ref<pf::AudioSource> AudioSet;
    int32_t CurrentBuyPlayer = 0;
    int32_t CurrentPlayer = 0;
    int32_t CurrentClothesType = 0;
    // Per pet, the lock mark over its button (may be empty), shown while that pet is locked;
    // `LockBoy` is pet 1's.
    std::vector<pf::Ref<pf::GameObject>> lockMarks;

    void InitPlayer();
    void SetPlayer(int32_t playerNumber);
    void ClickPlayer(std::string player);
    void BuyPlayer();
    void CancelBuyPlayer();
    void ShowAddCoin();
    void WatchTv();
    void CancelWatchTV();
    void CloseNoCoinPanel();
    void ShowUnlockPlayerPanel();
    void CloseUnlockPlayerPanel();
    void GoMenuScene();
    void StageButtonClick();
    void CloseUnLockChapter();
    void ShowClothPanel();
    void HideClothPanel();
    void SetCoinLabel();

    // Dress-up, on the Swapper of the pet on show.
    void ClickClothes(std::string ClothesType);
    void ChangePrevious();
    void ChangeNext();
    void ClickConfirm();
    void ChangeSliderStatus(bool isSelect);
    void ClickBuy();

    void RewardAdClose();
    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

    std::string dumpState() const override;

private:
    void start() override;
    void onDestroy() override;

    void clickSound();
    void showLocks();
    // The dress-up controller of the pet on show; null, with a warning naming `what`, while no
    // pet is on show (a stored pet that is locked opens the screen with none).
    Swapper* currentSwapper(const char* what) const;
    void videoPaid();

    rewarded::Ledger videos_;
};

// The dress-up panels beside a main panel, without the selection screen's own switching.
class HomeUI : public pf::Component {
public:
    pf::Ref<pf::GameObject> MainPanel;
    pf::Ref<pf::GameObject> SelectClothesPanel;
    pf::Ref<pf::GameObject> ClothesList;
    pf::Ref<SelectPlayer> selectPlayer;

    void ShowClothPanel();
    void HideClothPanel();
    void BackButtonClick();
};

}  // namespace pet
