#pragma once
// The road-crossing game: lanes generated ahead of the camera from weighted templates, items
// dropped on them, the death line behind the character, score, lives and the revival video,
// power-ups, pause, game over and victory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "minigames/roadcrossing/Types.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/kits/game_kits.h"
#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace pet::RoadCrossing {

class RCGGameController : public pf::Component, public IVideoAdsShowListener {
public:
    std::vector<pf::Ref<pf::GameObject>> playerObjects;
    int32_t currentPlayer = 0;
    int32_t lives = 1;
    pf::Ref<pf::ui::Text> livesText;
    float respawnTime = 1.2f;
    pf::Ref<pf::GameObject> respawnObject;
    static inline pf::Vec3 targetPosition{0};
    pf::Ref<pf::GameObject> cameraObject;
    pf::Ref<pf::GameObject> moveButtonsObject;
    bool swipeControls = false;  // off: the on-screen arrows move the character
    pf::Vec3 swipeStart{0}, swipeEnd{0};
    float swipeDistance = 10;  // the shortest swipe read, in pixels
    float swipeTimeout = 1;
    float swipeTimeoutCount = 0;
    std::vector<Types::Powerup> powerups;
    bool stopPowerupsOnDeath = true;
    std::vector<Types::Lane> lanes;
    std::vector<Types::Lane> lanesList;
    pf::Ref<pf::GameObject> victoryLane;
    int32_t lanesToVictory = 0;
    int32_t lanesCreated = 0;
    std::vector<Types::ObjectDrop> objectDrops;
    std::vector<pf::Ref<pf::GameObject>> objectDropList;
    bool dropInSequence = true;
    int32_t currentDrop = -1;
    int32_t objectDropOffset = 4;
    int32_t precreateLanes = 20;
    float nextLanePosition = 1;
    int32_t score = 0;
    pf::Ref<pf::ui::Text> scoreText;
    int32_t highScore = 0;
    int32_t scoreMultiplier = 1;
    float gameSpeed = 1;
    int32_t levelUpEveryCoins = 5;
    int32_t increaseCount = 0;
    pf::Ref<pf::GameObject> deathLineObject;
    float deathLineTargetPosX = 0;
    float deathLineSpeed = 1;
    float deathLineSpeedIncrease = 1;
    float deathLineSpeedMax = 1.5f;
    pf::Ref<pf::GameObject> gameCanvas, pauseCanvas, gameOverCanvas, victoryCanvas;
    bool isGameOver = false;
    std::string mainMenuLevelName = "MainMenu";
    std::shared_ptr<pf::AudioClip> soundLevelUp, soundGameOver, soundVictory;
    std::string soundSourceTag = "GameController";
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";
    bool isPaused = false;
    // Lanes this far behind the camera go back to the pool, with what was dropped on them.
    float removeLanesBehind = 8;

    // The live controller of the scene, or null.
    static RCGGameController* instance() { return instance_; }

    void ChangeScore(int32_t changeValue);
    void LevelUp();
    void ChangeLives(int32_t changeValue);
    void SetPlayer(int32_t playerNumber);
    void MovePlayer(std::string moveDirection);
    void SetScoreMultiplier(int32_t setValue);
    void SetGameSpeed(float setValue);
    void SetPlayerSpeed(float setValue);
    void ResetDeathLine();
    void ActivatePowerup(int32_t powerupIndex);
    void Victory(float delay);
    void GameOverSet();
    void Pause();
    void Unpause();
    void Restart();
    void MainMenu();
    // The games hub's back button: pays what the run has not paid and leaves.
    void ExitLittleGame();
    void CreateLane();

    // Gives a pooled lane (with its items) or item back (anything else is destroyed).
    void removeObject(pf::GameObject& go);
    int32_t liveLanes() const { return static_cast<int32_t>(liveLanes_.size()); }
    int32_t liveObjects() const { return pool_ ? pool_->liveCount() : 0; }
    int32_t unpaidCoins() const { return purse_.unpaid(); }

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

    bool laneMakingAllowed() const;
    pf::GameObject* activePlayer() const;
    void swipes();
    // The hop a swipe (screen pixels, y up) asks for, or none for one too short to read.
    std::optional<std::string> swipeMove(pf::Vec2 swipe) const;
    void followCamera();
    void tickPowerups();
    void stopPowerups();
    void sendToSelf(const std::string& name, float value);
    pf::Routine gameOverRoutine(float delay);
    pf::Routine spawnRoutine();
    pf::Routine victoryRoutine(float delay);
    void finish(const pf::Ref<pf::GameObject>& canvas, bool payThird);
    void play(const std::shared_ptr<pf::AudioClip>& clip);
    void recycleBehind();
    struct LiveLane;
    void releaseLane(LiveLane& l);

    static inline RCGGameController* instance_ = nullptr;
    std::unique_ptr<pf::kits::ObjectPool> pool_;
    struct LiveLane {
        pf::Ref<pf::GameObject> lane;
        std::vector<pf::Ref<pf::GameObject>> items;
    };
    std::vector<LiveLane> liveLanes_;
    pf::kits::RunPurse purse_;
    std::vector<bool> running_;  // per power-up
    bool gameOverDue_ = false;
    bool reviving_ = false;
};

// Takes an object out of the run: through the scene's controller, so that a pooled lane or
// item goes back to the pool; anything else (and everything without a controller) is destroyed.
void removeFromGame(pf::GameObject& go);

}  // namespace pet::RoadCrossing
