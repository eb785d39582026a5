/*
 * Declares the controller and the data its methods share. CreateDeck fills deck_, while
 * selectedCards and uncoveredCards record the current try. The class is also the listener of the
 * rewarded video it asks for, so the answer comes back to the same object that holds the run. Game
 * objects are held through pf::Ref, as a new deck destroys the cards of the old one.
 */
#pragma once
// The memory cards game: decks dealt face down, two cards turned per try, pairs staying up,
// tries per deck, a larger deck after every third cleared one, a continuation for a rewarded
// video, score, coins and the best score.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/kits/game_kits.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"

namespace pet {

class CardProperties;

class GameMemeoyController : public pf::Component, public IVideoAdsShowListener {
public:
    // Scene references and tuning.
    std::vector<std::shared_ptr<pf::Texture>> spriteCardsBack;
    std::vector<std::shared_ptr<pf::Texture>> spriteCardsFront;
    std::shared_ptr<pf::Texture> spriteCardShadow;
    // A speed, not a duration: the share of a turn done per second, so 4 means a quarter of a
    // second.
    float uncoverTime = 4;
    float dealTime = 4;
    // Seconds an unequal pair stays face up before turning back.
    float checkPairTime = 0.5f;
    int32_t cardsPadding = 4;
    // Pairs per deck; CreateDeck raises it step by step up to its cap and lowers it when there are
    // too few faces.
    int32_t pairCount = 2;
    bool shadow = true;
    float shadowOffsetX = 4;
    float shadowOffsetY = -4;

    // State.
    float shadOffsetX = 0;
    // Like shadOffsetX, the shadow offset multiplied by the deck's scale, in world units.
    float shadOffsetY = 0;
    int32_t chosenCardsBack = 0;
    std::vector<int32_t> chosenCardsFront;
    pf::Vec3 dealingStartPosition{-12800, -12800, -8};
    int32_t totalMoves = 0;
    // Cards turned in the current try, 0 to 2; also the next free slot in selectedCards.
    int32_t uncoveredCards = 0;
    std::array<pf::Ref<pf::GameObject>, 2> selectedCards;
    int32_t oldPairCount = 0;
    bool isTouching = false;
    bool isUncovering = false;
    bool isDealing = false;

    std::shared_ptr<pf::AudioClip> soundDealCard, soundButtonClick, soundUncoverCard, soundFoundPair, soundNoPair;
    pf::Ref<pf::ui::Text> label_socre, label_bestscore, label_coin, label_step;
    pf::Ref<pf::ui::ProgressBar> slider_step;
    pf::Ref<pf::GameObject> gamemain, gameover, gameads;
    int32_t coin = 0;
    int32_t score = 0;
    int32_t bestscore = 0;
    int32_t step = 0;
    int32_t maxstep = 0;
    // Decks dealt since the last step up in size; at 3 the next deal adds a pair, up to the cap.
    int32_t level_add = 0;
    bool is_gameover = false;
    pf::Ref<pf::ui::Text> label_youscore, label_youcoin;

    void InitData();
    void RestartGame();
    void CreateDeck();
    void DealCards();
    void UncoverCard(pf::GameObject* card);
    bool IsSolved() const;
    void GameOver();
    void EarnCoin();
    void ShowRewardedAd();
    void RewardContinueGame();
    void CloseGameAds();
    void BackTOSelectGameScene();
    void ExitLittleGame();
    static pf::Vec2 LineIntersectionPoint(pf::Vec2 ps1, pf::Vec2 pe1, pf::Vec2 ps2, pf::Vec2 pe2);

    void OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                               const std::string& message) override;
    void OnVideoAdsShowStart(const std::string& adUnitId) override;
    void OnVideoAdsShowClick(const std::string& adUnitId) override;
    void OnVideoAdsShowComplete(const std::string& adUnitId, pf::ads::ShowCompletionState state) override;

    // Coins earned this run and not yet in the balance.
    int32_t unpaidCoins() const { return purse_.unpaid(); }
    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void onDestroy() override;

    pf::Routine dealRoutine();
    pf::Routine uncoverRoutine(pf::Ref<pf::GameObject> card);
    pf::Routine turn(pf::Ref<pf::GameObject> card, bool faceUp);
    void afterFlip();
    void showStep();
    void showScores();
    void play(const std::shared_ptr<pf::AudioClip>& clip);
    static void setShown(const pf::Ref<pf::GameObject>& panel, bool on);

    // One dealt card with its optional shadow and the marker it flies to.
    struct Dealt {
        pf::Ref<pf::GameObject> card;
        pf::Ref<pf::GameObject> shadow;
        pf::Ref<pf::GameObject> destination;
    };
    std::vector<Dealt> deck_;
    pf::kits::RunPurse purse_;
    bool videoAsked_ = false;  // a continuation video is showing
    // Kept so that a new deck can stop the deal of the old one.
    pf::RoutineHandle dealing_;
};

}  // namespace pet
