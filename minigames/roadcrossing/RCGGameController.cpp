/*
 * Runs one lane-crossing run: lanes are laid ahead of the camera and recycled behind it while
 * score, lives, power-ups and the chasing death line advance. start() prepares the lists, lays the
 * first lanes and leaves time stopped until Unpause(). From then on update() drives the field each
 * frame, while other objects act on the run through named messages or removeFromGame(). A run that
 * ends in play closes in finish(), where isGameOver makes sure the coins are paid once; a scene
 * left earlier is settled in onDestroy().
 */
#include "minigames/roadcrossing/RCGGameController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/registration_internal.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet::RoadCrossing {

// These strings are the names that messages carry, including the start and end functions of
// power-ups, so a changed string no longer matches data that uses the old one.
void registerRCGGameControllerOperations() {
    static const pf::Methods<RCGGameController> kMethods{
        "RCGGameController",
        {{"ChangeScore", &RCGGameController::ChangeScore},
         {"LevelUp", &RCGGameController::LevelUp},
         {"ChangeLives", &RCGGameController::ChangeLives},
         {"SetPlayer", &RCGGameController::SetPlayer},
         {"MovePlayer", &RCGGameController::MovePlayer},
         {"SetScoreMultiplier", &RCGGameController::SetScoreMultiplier},
         {"SetGameSpeed", &RCGGameController::SetGameSpeed},
         {"SetPlayerSpeed", &RCGGameController::SetPlayerSpeed},
         {"ResetDeathLine", &RCGGameController::ResetDeathLine},
         {"ActivatePowerup", &RCGGameController::ActivatePowerup},
         {"Victory", &RCGGameController::Victory},
         {"GameOverSet", &RCGGameController::GameOverSet},
         {"Pause", &RCGGameController::Pause},
         {"Unpause", &RCGGameController::Unpause},
         {"Restart", &RCGGameController::Restart},
         {"MainMenu", &RCGGameController::MainMenu},
         {"ExitLittleGame", &RCGGameController::ExitLittleGame}}};
}

namespace {

const auto kMove = pf::MethodName::of<RCGPlayer>("Move");
const auto kSpawn = pf::MethodName::of<RCGPlayer>("Spawn");
const auto kVictory = pf::MethodName::of<RCGPlayer>("Victory");
const auto kSetPlayerSpeed = pf::MethodName::of<RCGPlayer>("SetPlayerSpeed");
constexpr float kGameOverDelay = 0.5f;

void shown(const pf::Ref<pf::GameObject>& go, bool on) {
    if (pf::GameObject* g = go.get()) g->setActive(on);
}

// Writes to each text below the canvas whose object has this name; a canvas without such a child
// is left as it is.
void setChildText(const pf::Ref<pf::GameObject>& canvas, const std::string& child, const std::string& text) {
    pf::GameObject* c = canvas.get();
    if (!c) return;
    for (pf::ui::Text* t : c->getAllInChildren<pf::ui::Text>(true))
        if (t->gameObject().name == child) t->text = text;
}

// The key holds the scene name, so each scene keeps a best score of its own.
std::string highScoreKey() {
    return keys::HighScore(pf::sceneManager().activeSceneName());
}

}  // namespace

// The pool has to exist before start(), which already takes lanes from it. Its holder is inactive,
// which keeps anything parented under it out of play.
void RCGGameController::awake() {
    instance_ = this;
    pf::GameObject& holder = world().create("Pool", &gameObject());
    holder.setActive(false);
    pool_ = std::make_unique<pf::kits::ObjectPool>(holder);
}

void RCGGameController::onDestroy() {
    // Leaving mid-run keeps the score earned so far, as a game over would.
    if (!isGameOver) {
        // Only the part of the score not yet booked is added, so no point enters the purse twice.
        purse_.earn(score - purse_.earned());
        purse_.payOut([](int32_t due) { PlayerPrefsKey::AddGameCoins(due); });
    }
    // On a scene change a new controller may already have registered itself; the check keeps the
    // old one from wiping that entry.
    if (instance_ == this) instance_ = nullptr;
}

void RCGGameController::start() {
    // A change of 0 adds nothing and serves to write the starting score and lives into their
    // texts.
    ChangeScore(0);
    ChangeLives(0);
    shown(gameOverCanvas, false);
    highScore = pf::kits::readBestScore(highScoreKey(), keys::HighScoreDefault, "RCGGameController");

    lanesList = pf::kits::weightedList(lanes, [](const Types::Lane& l) { return l.laneChance; });
    // Each drop is listed as often as its chance says, so an even pick over the list is a weighted
    // one: chances 3 and 1 give four entries, and the first drop comes up three times in four. A
    // chance of 0 leaves a drop out.
    objectDropList.clear();
    for (const Types::ObjectDrop& d : objectDrops)
        for (int32_t i = 0; i < d.dropChance; ++i) objectDropList.push_back(d.droppedObject);

    // The stored choice of character wins over the value set in the scene, which serves as the
    // default. A number outside playerObjects falls back to 0.
    currentPlayer = pf::prefs().getInt(keys::CurrentPlayer, currentPlayer);
    if (currentPlayer < 0 || currentPlayer >= static_cast<int32_t>(playerObjects.size())) {
        if (!playerObjects.empty())
            pf::log::warning("RCGGameController: no character {}; playing character 0", currentPlayer);
        currentPlayer = 0;
    }
    SetPlayer(currentPlayer);
    if (!cameraObject) cameraObject = world().findWithTag("MainCamera");

    if (!lanesList.empty())
        for (int32_t i = 0; i < precreateLanes && laneMakingAllowed(); ++i) CreateLane();

    // The configured duration moves to durationMax, and from here on duration is the time left. It
    // has to start at 0, because ActivatePowerup() takes anything above 0 for a power-up that is
    // already running.
    for (Types::Powerup& p : powerups) {
        p.durationMax = p.duration;
        p.duration = 0;
        shown(p.icon, false);
    }
    if (swipeControls) shown(moveButtonsObject, false);
    // The target starts where the line stands, so the line does not jump at the first update.
    if (pf::GameObject* line = deathLineObject.get()) deathLineTargetPosX = line->transform().position().x;
    // The run opens on the pause panel with time stopped; Unpause() is what sets it going.
    Pause();

    if (victoryLane && lanesToVictory <= 0)
        pf::log::warning(
            "If you want the victory lane to appear you must set the number of lanes to victory higher than 0");
    if (!victoryLane && lanesToVictory > 0)
        pf::log::warning(
            "You must assign a victory lane which will appear after you passed the number of lanes to victory");
    if (victoryLane && lanesToVictory > 0 && !victoryCanvas)
        pf::log::warning(
            "You must set a victory canvas from the scene that will appear when you win the game ( similar to how "
            "the game over canvas is set )");
}

// Without a victory lane the field is endless. With one and lanesToVictory at 20, making goes on
// while lanesCreated is 0 to 20: the first 20 calls lay ordinary lanes, the next lays the victory
// lane, and the count of 21 then ends it.
bool RCGGameController::laneMakingAllowed() const {
    return !victoryLane || (lanesToVictory > 0 && lanesToVictory >= lanesCreated);
}

void RCGGameController::CreateLane() {
    pf::Random& random = world().random();
    // nextLanePosition is not advanced here, since no lane follows the victory lane.
    if (pf::GameObject* v = victoryLane.get(); v && lanesToVictory > 0 && lanesCreated >= lanesToVictory) {
        pf::GameObject& lane = pool_->take(*v, {nextLanePosition, 0, 0}, pf::math::euler(0, 0, 0));
        liveLanes_.push_back({pf::Ref<pf::GameObject>(lane), {}});
        ++lanesCreated;
        return;
    }
    if (lanesList.empty()) return;
    const Types::Lane& pick = lanesList[static_cast<size_t>(random.range(0, static_cast<int>(lanesList.size())))];
    pf::GameObject* proto = pick.laneObject.get();
    // An entry whose object is gone returns before anything is counted or moved, so a later call
    // picks again for the same place.
    if (!proto) return;
    pf::GameObject& lane = pool_->take(*proto, {nextLanePosition, 0, 0}, pf::math::euler(0, 0, 0));
    LiveLane live{pf::Ref<pf::GameObject>(lane), {}};
    // itemChance is a share of 1: at 0.25 about one lane in four carries an item.
    if (!objectDropList.empty() && random.value() < pick.itemChance) {
        int n = static_cast<int>(objectDropList.size());
        // In sequence the index steps on and wraps, so three entries come as 0, 1, 2, 0. It walks
        // the weighted list, so a drop with chance 2 comes twice in a row.
        currentDrop = dropInSequence ? (currentDrop + 1 >= n ? 0 : currentDrop + 1) : random.range(0, n);
        if (pf::GameObject* item = objectDropList[static_cast<size_t>(currentDrop)].get()) {
            float side = static_cast<float>(random.range(-objectDropOffset, objectDropOffset));
            live.items.push_back(pf::Ref<pf::GameObject>(
                pool_->take(*item, lane.transform().position() + pf::Vec3{0, 0, side}, pf::math::euler(0, 0, 0))));
        }
    }
    liveLanes_.push_back(std::move(live));
    // Lanes are placed by the width of the one before: a lane of width 2 at x = 10 puts the next
    // at x = 12.
    nextLanePosition += pick.laneWidth;
    ++lanesCreated;
}

// Three cases: a live lane goes back to the pool together with its items, an item goes back alone,
// and an object the controller did not lay is destroyed. Both loops return straight after their
// change, so the iterator is not used once erase() has made it invalid.
void RCGGameController::removeObject(pf::GameObject& go) {
    for (auto it = liveLanes_.begin(); it != liveLanes_.end(); ++it) {
        if (it->lane.get() == &go) {
            releaseLane(*it);
            liveLanes_.erase(it);
            return;
        }
        for (auto& item : it->items)
            if (item.get() == &go) {
                // The slot is cleared first, or releaseLane() would later give the same item to
                // the pool a second time.
                item.reset();
                pool_->give(go);
                return;
            }
    }
    world().destroy(go);
}

// Works in scenes without a controller too, where there is no pool to return to and the object is
// destroyed.
void removeFromGame(pf::GameObject& go) {
    if (RCGGameController* gc = RCGGameController::instance())
        gc->removeObject(go);
    else
        go.world().destroy(go);
}

// The test for a rider looks exactly two levels up: the character's parent is the moving object
// and that object's parent is the lane. Detaching has to come before the lane is given back, or
// the character would go into the pool with it. Items are returned one by one because they are
// tracked apart from the lane.
void RCGGameController::releaseLane(LiveLane& l) {
    pf::GameObject* lane = l.lane.get();
    // A character riding on the lane's traffic is not taken with it.
    if (lane)
        for (pf::Ref<pf::GameObject>& p : playerObjects)
            if (pf::GameObject* pl = p.get();
                pl && pl->transform().parent() &&
                pl->transform().parent()->gameObject().transform().parent() == &lane->transform())
                pl->get<RCGPlayer>()->Detach();
    for (auto& item : l.items)
        if (pf::GameObject* it = item.get()) pool_->give(*it);
    if (lane) pool_->give(*lane);
}

void RCGGameController::recycleBehind() {
    pf::GameObject* cam = cameraObject.get();
    if (!cam) return;
    // With the camera at x = 30 and removeLanesBehind at 10, lanes below x = 20 are taken back.
    float limit = cam->transform().position().x - removeLanesBehind;
    while (!liveLanes_.empty()) {
        LiveLane& l = liveLanes_.front();
        pf::GameObject* lane = l.lane.get();
        // Lanes are stored in the order they were laid, so the first one still within the limit
        // ends the search. An entry whose lane has been destroyed does not stop it; its items are
        // returned and the entry is dropped.
        if (lane && lane->transform().position().x >= limit) break;
        releaseLane(l);
        liveLanes_.erase(liveLanes_.begin());
    }
}

// The object returned may be inactive, as it is between a death and the respawn, so callers that
// need a character in play also check activeInHierarchy(). A number out of range or a destroyed
// object gives null.
pf::GameObject* RCGGameController::activePlayer() const {
    if (currentPlayer < 0 || currentPlayer >= static_cast<int32_t>(playerObjects.size())) return nullptr;
    return playerObjects[static_cast<size_t>(currentPlayer)].get();
}

void RCGGameController::SetPlayer(int32_t playerNumber) {
    shown(respawnObject, false);
    for (size_t i = 0; i < playerObjects.size(); ++i) shown(playerObjects[i], static_cast<int32_t>(i) == playerNumber);
}

void RCGGameController::update() {
    const pf::Input& in = pf::input();
    if (isGameOver) {
        if (in.getButtonDown(confirmButton)) Restart();
        if (in.getButtonDown(pauseButton)) MainMenu();
    } else if (in.getButtonDown(pauseButton)) {
        // The pause button is the back key: it pauses a run, and leads from the start or pause
        // screen back to the hub, never into the run.
        if (isPaused)
            ExitLittleGame();
        else
            Pause();
    }
    if (swipeControls && !isGameOver) swipes();
    // At most one lane is laid per frame. Here precreateLanes is a distance in world units, while
    // start() uses it as a count: with the value 20 and the camera at x = 10, lanes are added
    // while the next position is below 30.
    if (!lanesList.empty() && laneMakingAllowed())
        if (pf::GameObject* cam = cameraObject.get();
            cam && nextLanePosition - cam->transform().position().x < static_cast<float>(precreateLanes))
            CreateLane();
    // The camera moves before lanes are recycled, so the limit behind it is taken from this
    // frame's position.
    followCamera();
    recycleBehind();
    tickPowerups();
    if (pf::GameObject* line = deathLineObject.get()) {
        float dt = pf::Time::deltaTime();
        // The target is never left behind the camera, so running fast does not shake the line off;
        // deathLineSpeed then pushes it further ahead until the run is over.
        if (pf::GameObject* cam = cameraObject.get())
            deathLineTargetPosX = std::max(deathLineTargetPosX, cam->transform().position().x);
        if (!isGameOver) deathLineTargetPosX += deathLineSpeed * dt;
        pf::Vec3 p = line->transform().position();
        pf::Vec3 target{deathLineTargetPosX, p.y, p.z};
        // The line covers half of the remaining gap per second: with a gap of 4 and a frame of
        // 0.02 s it moves 0.04. The cap of 1 keeps a very long frame from overshooting.
        line->transform().setPosition(pf::math::lerp(p, target, std::min(dt * 0.5f, 1.0f)));
    }
}

void RCGGameController::swipes() {
    const pf::Input& in = pf::input();
    // The count is refilled when a touch begins and must still be above 0 when it ends, so a slow
    // drag is not taken for a swipe.
    swipeTimeoutCount -= pf::Time::deltaTime();
    for (const pf::Touch& t : in.touches()) {
        pf::Vec3 p{t.position.x, t.position.y, 0};
        if (t.phase == pf::TouchPhase::Began) {
            swipeStart = swipeEnd = p;
            swipeTimeoutCount = swipeTimeout;
        } else if (t.phase == pf::TouchPhase::Moved) {
            swipeEnd = p;
        } else if (t.phase == pf::TouchPhase::Ended && swipeTimeoutCount > 0) {
            swipeEnd = p;
            if (std::optional<std::string> move = swipeMove({swipeEnd.x - swipeStart.x, swipeEnd.y - swipeStart.y}))
                MovePlayer(*move);
        }
    }
}

// The camera looks at the field from behind and to one side, so a hop's direction on screen is
// no screen axis (forward shows as up-left): a swipe is read against the four hops as the main
// camera shows them where the character stands, and the closest in angle wins.
std::optional<std::string> RCGGameController::swipeMove(pf::Vec2 swipe) const {
    float length = glm::length(swipe);
    // Written as a negated comparison so that a length that is not a number is turned away as
    // well.
    if (!(length > swipeDistance)) return std::nullopt;
    const pf::Camera* cam = pf::Camera::main();
    if (!cam) return std::nullopt;
    // The hops are projected from the character, or from the respawn marker while that stands in
    // for it, or else from the camera object, because perspective changes their screen directions
    // from place to place.
    pf::Vec3 from{0};
    if (pf::GameObject* p = activePlayer(); p && p->activeInHierarchy())
        from = p->transform().position();
    else if (pf::GameObject* m = respawnObject.get(); m && m->activeInHierarchy())
        from = m->transform().position();
    else if (pf::GameObject* holder = cameraObject.get())
        from = holder->transform().position();
    struct Hop {
        const char* move;
        pf::Vec3 step;
    };
    static constexpr Hop kHops[] = {
        {"forward", {1, 0, 0}}, {"backward", {-1, 0, 0}}, {"left", {0, 0, 1}}, {"right", {0, 0, -1}}};
    const pf::Vec3 at = cam->worldToScreenPoint(from);
    if (at.z <= 0) return std::nullopt;  // the character is behind the camera
    const char* best = nullptr;
    // A cosine is never below -1, so the first hop that can be measured replaces this start value.
    float bestCos = -2;
    for (const Hop& hop : kHops) {
        pf::Vec3 to = cam->worldToScreenPoint(from + hop.step);
        pf::Vec2 shown{to.x - at.x, to.y - at.y};
        float shownLength = glm::length(shown);
        // A hop that ends behind the camera has no usable screen position, and one that shows as
        // nearly a point has no direction and would divide by almost zero.
        if (to.z <= 0 || shownLength < 1e-3f) continue;
        // The cosine of the angle between swipe and hop, independent of both lengths. A hop shown
        // as (-3, 4) and a swipe of (-60, 80) give 500 / (5 * 100) = 1, a perfect match; the
        // opposite hop would come out near -1.
        float c = glm::dot(shown, swipe) / (shownLength * length);
        if (c > bestCos) {
            bestCos = c;
            best = hop.move;
        }
    }
    if (!best) return std::nullopt;
    return std::string(best);
}

void RCGGameController::followCamera() {
    pf::GameObject* cam = cameraObject.get();
    if (!cam) return;
    pf::GameObject* target = activePlayer();
    // While the character is down the camera follows the respawn marker, and with neither in play
    // it stays where it is.
    if (!target || !target->activeInHierarchy()) {
        pf::GameObject* marker = respawnObject.get();
        target = marker && marker->activeInHierarchy() ? marker : nullptr;
    }
    if (!target) return;
    // Three times the gap per second, capped at the whole gap: 10 units away and a frame of 0.02 s
    // moves the camera 0.6. Its height is held at 0, so hops do not make the view bob.
    float f = std::min(pf::Time::deltaTime() * 3, 1.0f);
    pf::Vec3 c = cam->transform().position(), t = target->transform().position();
    cam->transform().setPosition({c.x + (t.x - c.x) * f, 0, c.z + (t.z - c.z) * f});
}

// While a respawn is pending the marker takes the moves instead, which lets the player choose the
// spot, since spawnRoutine() puts the character where the marker stands.
void RCGGameController::MovePlayer(std::string moveDirection) {
    if (isPaused || isGameOver) return;
    if (pf::GameObject* p = activePlayer(); p && p->activeInHierarchy())
        p->sendMessage(kMove, moveDirection);
    else if (pf::GameObject* m = respawnObject.get(); m && m->activeInHierarchy())
        m->sendMessage(kMove, moveDirection);
}

void RCGGameController::ChangeScore(int32_t changeValue) {
    score += changeValue * scoreMultiplier;
    if (auto* t = scoreText.get()) t->text = std::to_string(score);
    // Level progress counts the raw value, not the multiplied one. With a multiplier of 2,
    // levelUpEveryCoins at 5 and an empty count, a change of 12 adds 24 to the score, levels up
    // twice and keeps 2 towards the next level. The check for a positive step is needed because
    // the loop would not end with 0.
    increaseCount += changeValue;
    if (levelUpEveryCoins > 0)
        while (increaseCount >= levelUpEveryCoins) {
            increaseCount -= levelUpEveryCoins;
            LevelUp();
        }
}

void RCGGameController::LevelUp() {
    // A step is taken only if the result stays below the maximum: from 2 with a step of 1 and a
    // maximum of 4, the speed reaches 3 and stays there. The sound plays either way.
    if (deathLineSpeed + deathLineSpeedIncrease < deathLineSpeedMax) deathLineSpeed += deathLineSpeedIncrease;
    play(soundLevelUp);
}

void RCGGameController::ChangeLives(int32_t changeValue) {
    lives += changeValue;
    if (auto* t = livesText.get()) t->text = std::to_string(std::max(lives, 0));
    // gameOverDue_ covers the delay before finish() sets isGameOver, so another hit in that time
    // does not start a second ending.
    if (isGameOver || gameOverDue_) return;
    if (lives <= 0) {
        gameOverDue_ = true;
        startRoutine(gameOverRoutine(kGameOverDelay));
    } else if (changeValue < 0 && activePlayer()) {
        // A life was lost but some remain: going on takes a rewarded video, and when none is ready
        // the run ends despite the lives left.
        MobileAdsManager* ads = MobileAdsManager::Instance;
        if (ads && ads->isRewardedAdReady() && !reviving_) {
            reviving_ = true;
            ads->ShowVideoRewardAds(this);
        } else {
            gameOverDue_ = true;
            startRoutine(gameOverRoutine(kGameOverDelay));
        }
    }
}

// Runs when the video closes. Only a completed one revives the character.
void RCGGameController::OnVideoAdsShowComplete(const std::string&, pf::ads::ShowCompletionState state) {
    reviving_ = false;
    if (state == pf::ads::ShowCompletionState::COMPLETED) {
        startRoutine(spawnRoutine());
    } else if (!isGameOver && !gameOverDue_) {
        // A skipped video revives nobody: the run ends as it would have without one.
        gameOverDue_ = true;
        startRoutine(gameOverRoutine(kGameOverDelay));
    }
    // The video is used up, so the flag is dropped and another is requested for the next lost
    // life.
    if (MobileAdsManager* ads = MobileAdsManager::Instance) {
        ads->_RewardAdReady = false;
        ads->LoadVideoRewardAd();
    }
}

void RCGGameController::OnVideoAdsShowFailure(const std::string& adUnitId, pf::ads::ShowError error,
                                              const std::string& message) {
    reviving_ = false;
    pf::log::info("Error showing Ad Unit " + adUnitId + ": " + std::string(pf::ads::errorName(error)) + " - " +
                  message);
    // A video that cannot be shown ends the run as a skipped one does, unless an ending is already
    // under way.
    if (!isGameOver && !gameOverDue_) {
        gameOverDue_ = true;
        startRoutine(gameOverRoutine(kGameOverDelay));
    }
}

// The start of a video and a click on it change nothing in the run; completion or failure decides
// it.
void RCGGameController::OnVideoAdsShowStart(const std::string&) {}
void RCGGameController::OnVideoAdsShowClick(const std::string&) {}

pf::Routine RCGGameController::spawnRoutine() {
    if (stopPowerupsOnDeath) stopPowerups();
    pf::GameObject* player = activePlayer();
    if (!player) co_return;
    // The character may be destroyed during the wait, so a reference is kept and looked up again
    // afterwards instead of holding the bare pointer.
    pf::Ref<pf::GameObject> playerRef(player);
    if (pf::GameObject* marker = respawnObject.get()) {
        marker->transform().setPositionAndRotation(player->transform().position(), player->transform().rotation());
        marker->setActive(true);
        marker->sendMessage(kSpawn);
    }
    co_await pf::waitSeconds(respawnTime);
    pf::GameObject* p = playerRef.get();
    // An active character needs no respawn; victoryRoutine(), for one, may have brought it back
    // during the wait.
    if (!p || p->activeSelf()) co_return;
    p->setActive(true);
    p->sendMessage(kSpawn);
    if (pf::GameObject* marker = respawnObject.get()) {
        p->transform().setPositionAndRotation(marker->transform().position(), marker->transform().rotation());
        marker->setActive(false);
    }
    // Back on the ground with the time it needs to get away from the death line.
    ResetDeathLine();
    if (pf::GameObject* line = deathLineObject.get()) {
        pf::Vec3 lp = line->transform().position();
        // Puts the line at least 3 units behind the character: with the character at x = 11, a
        // line at 10 moves back to 8, while one at 5 stays.
        line->transform().setPosition({std::min(lp.x, p->transform().position().x - 3), lp.y, lp.z});
    }
}

pf::Routine RCGGameController::gameOverRoutine(float delay) {
    // Stopped before the wait, so the end messages of running power-ups go out in the frames of
    // the delay, ahead of the final panel.
    stopPowerups();
    co_await pf::waitSeconds(delay);
    finish(gameOverCanvas, false);
    play(soundGameOver);
}

void RCGGameController::GameOverSet() {
    if (isGameOver) return;
    stopPowerups();
    finish(gameOverCanvas, true);
    play(soundGameOver);
}

// The first ending to arrive wins; a later one returns here and neither pays nor swaps the panel.
void RCGGameController::finish(const pf::Ref<pf::GameObject>& canvas, bool payThird) {
    if (isGameOver) return;
    isGameOver = true;
    isPaused = false;
    // A power-up may have changed the time scale, so the final panel gets normal time back.
    pf::Time::setTimeScale(1);
    shown(pauseCanvas, false);
    shown(gameCanvas, false);
    // Books the score up to its full value, then the bonus of a third in whole coins: a score of
    // 100 pays 100, or 133 with the bonus. The bonus has to come second, because the first line
    // measures against what is already earned.
    purse_.earn(score - purse_.earned());
    if (payThird) purse_.earn(score / 3);
    int32_t paid = purse_.payOut([](int32_t due) { PlayerPrefsKey::AddGameCoins(due); });
    pf::kits::keepBestScore(highScoreKey(), score, highScore);
    shown(canvas, true);
    setChildText(canvas, "TextScore", "SCORE " + std::to_string(score));
    setChildText(canvas, "TextHighScore", "HIGH SCORE " + std::to_string(highScore));
    // The coins this run put into the balance.
    setChildText(canvas, "TextCoin", "Coin " + std::to_string(paid));
}

// isGameOver stays false until the delay has passed and finish() runs.
void RCGGameController::Victory(float delay) {
    if (isGameOver) return;
    stopPowerups();
    startRoutine(victoryRoutine(delay));
}

pf::Routine RCGGameController::victoryRoutine(float delay) {
    pf::GameObject* p = activePlayer();
    if (p) {
        // Victory can arrive while the character is waiting to respawn, so it is switched on and
        // takes the marker's place before it gets the message.
        p->setActive(true);
        if (pf::GameObject* marker = respawnObject.get(); marker && marker->activeSelf()) {
            p->transform().setPositionAndRotation(marker->transform().position(), marker->transform().rotation());
            marker->setActive(false);
        }
        p->sendMessage(kVictory);
    }
    co_await pf::waitSeconds(delay);
    finish(victoryCanvas, false);
    play(soundVictory);
}

void RCGGameController::Pause() {
    isPaused = true;
    pf::Time::setTimeScale(0);
    shown(pauseCanvas, true);
    shown(gameCanvas, false);
}

void RCGGameController::Unpause() {
    isPaused = false;
    // Goes back to gameSpeed rather than 1, so a speed set by a power-up survives a pause.
    pf::Time::setTimeScale(gameSpeed);
    shown(pauseCanvas, false);
    shown(gameCanvas, true);
}

void RCGGameController::Restart() {
    // The time scale is global and outlives the scene; without the reset the reloaded scene could
    // inherit a stopped or altered clock.
    pf::Time::setTimeScale(1);
    pf::sceneManager().reloadActiveScene();
}

void RCGGameController::MainMenu() {
    pf::Time::setTimeScale(1);
    pf::sceneManager().loadScene(mainMenuLevelName);
}

// Leaving during a run destroys this controller, and onDestroy() then pays out the score so far.
void RCGGameController::ExitLittleGame() {
    pf::Time::setTimeScale(1);
    pf::sceneManager().loadScene(sceneNames::Games);
}

void RCGGameController::SetScoreMultiplier(int32_t setValue) {
    scoreMultiplier = setValue;
}

void RCGGameController::SetGameSpeed(float setValue) {
    gameSpeed = setValue;
    pf::Time::setTimeScale(setValue);
    // The pitch flips between 1 and 0.5 on each call whatever the value, so the start and end
    // calls of a power-up cancel out.
    if (auto* s = getComponent<pf::AudioSource>()) s->pitch = s->pitch == 1 ? 0.5f : 1;
}

void RCGGameController::SetPlayerSpeed(float setValue) {
    if (pf::GameObject* p = activePlayer(); p && p->activeInHierarchy())
        p->sendMessage(kSetPlayerSpeed, setValue);
    else if (pf::GameObject* m = respawnObject.get())
        m->sendMessage(kSetPlayerSpeed, setValue);
}

// Takes away the lead the target has built up over the camera. The line itself is not moved here
// but eases to the new target in update().
void RCGGameController::ResetDeathLine() {
    if (pf::GameObject* cam = cameraObject.get()) deathLineTargetPosX = cam->transform().position().x;
}

void RCGGameController::ActivatePowerup(int32_t powerupIndex) {
    if (powerupIndex < 0 || powerupIndex >= static_cast<int32_t>(powerups.size())) {
        pf::log::warning("RCGGameController: no power-up {}", powerupIndex);
        return;
    }
    Types::Powerup& p = powerups[static_cast<size_t>(powerupIndex)];
    // Picking up a power-up that is still running only refills its time. The start functions are
    // not sent again, so their effect is not applied twice.
    if (p.duration > 0) {
        p.duration = p.durationMax;
        return;
    }
    shown(p.icon, true);
    running_.resize(powerups.size(), false);
    running_[static_cast<size_t>(powerupIndex)] = true;
    if (!p.startFunctionA.empty()) sendToSelf(p.startFunctionA, p.startParamaterA);
    if (!p.startFunctionB.empty()) sendToSelf(p.startFunctionB, p.startParamaterB);
    p.duration = p.durationMax;
}

void RCGGameController::tickPowerups() {
    float dt = pf::Time::deltaTime();
    for (size_t i = 0; i < powerups.size() && i < running_.size(); ++i) {
        // running_ rather than duration tells whether end messages are still owed, because
        // stopPowerups() sets duration to 0 and leaves the ending to this loop.
        if (!running_[i]) continue;
        Types::Powerup& p = powerups[i];
        p.duration -= dt;
        if (pf::GameObject* icon = p.icon.get())
            for (pf::ui::Image* img : icon->getAllInChildren<pf::ui::Image>(true))
                if (img->gameObject().name == "FillAmount")
                    img->fillAmount = p.durationMax > 0 ? std::max(0.0f, p.duration / p.durationMax) : 0;
        if (p.duration <= 0) {
            p.duration = 0;
            running_[i] = false;
            if (!p.endFunctionA.empty()) sendToSelf(p.endFunctionA, p.endParamaterA);
            if (!p.endFunctionB.empty()) sendToSelf(p.endFunctionB, p.endParamaterB);
            shown(p.icon, false);
        }
    }
}

void RCGGameController::stopPowerups() {
    // Each running one ends, with its end messages, on its next frame.
    for (Types::Powerup& p : powerups)
        if (p.duration > 0) p.duration = 0;
}

// The name comes from the power-up's data and goes to this object's own components, so the
// operations registered above can serve as effects.
void RCGGameController::sendToSelf(const std::string& name, float value) {
    gameObject().sendMessage(pf::MethodName::fromData(name), value);
}

// Sound is optional: a missing clip, tag, tagged object or audio source leaves the call silent.
void RCGGameController::play(const std::shared_ptr<pf::AudioClip>& clip) {
    if (!clip || soundSourceTag.empty()) return;
    if (pf::GameObject* src = world().findWithTag(soundSourceTag))
        if (auto* s = src->get<pf::AudioSource>()) s->playOneShot(clip);
}

std::string RCGGameController::dumpState() const {
    nlohmann::json j;
    j["score"] = score;
    j["highScore"] = highScore;
    j["lives"] = lives;
    // What was booked less what is still owed. The purse is filled only when a run ends or the
    // scene is left, so this reads 0 during play.
    j["coinsPaid"] = purse_.earned() - purse_.unpaid();
    j["lanesCreated"] = lanesCreated;
    j["liveLanes"] = liveLanes_.size();
    j["deathLineSpeed"] = deathLineSpeed;
    j["isPaused"] = isPaused;
    j["isGameOver"] = isGameOver;
    return j.dump();
}

}  // namespace pet::RoadCrossing
