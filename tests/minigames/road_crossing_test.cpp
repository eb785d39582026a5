// The road-crossing game: lanes and items from their weights, hops from swipes, keys and the
// on-screen arrows, the character's clips (the hop at its speed, backwards when cancelled, the
// coin on a second layer), the glide onto a ride, the score and its level-ups, the death line,
// lives, the revival video, payouts, the high score and the shop. Most cases run in a small
// field of plain lanes; the game's own scene is played to its end once and laid out on the
// screens of phones and tablets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ads/MobileAdsManager.h"
#include "minigames/roadcrossing/RCGBlock.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGLane.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/RCGShop.h"
#include "platform/ads/ads.h"
#include "platform/anim/anim.h"
#include "platform/anim/clip_player.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/support/headless.h"

namespace {

namespace rc = pet::RoadCrossing;
using pet::PlayerPrefsKey;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// Parses a clip from inline JSON. A parse error is recorded with its text as a test failure, but
// the null pointer is still returned and the test runs on. The name given here is the one the
// tests later look the clip up by, as in state("Hop") or isPlaying("Spawn").
std::shared_ptr<const pf::AnimationClip> testClip(const char* json, const char* name) {
    std::string error;
    auto c = pf::AnimationClip::parse(json, name, &error);
    EXPECT_TRUE(c) << name << ": " << error;
    return c;
}

// The hop raises "Model" one metre per second of clip time, so its height reads the clip's time.
const char* kRise = R"({"length": 1, "tracks": {"Model": {"curve": "linear", "pos": [[0, 0, 0, 0], [1, 0, 1, 0]]}}})";
// Swells "Model" from scale 1 to 2 and leaves its position alone, so playing it beside the hop
// clip does not disturb the height that modelHeight() reads.
const char* kSwell = R"({"length": 1, "tracks": {"Model": {"scale": [[0, 1, 1, 1], [1, 2, 2, 2]]}}})";

// A field of plain lanes "A" (weight 3) and "B" (weight 1), three item kinds, one character
// with its clips, a post two steps to its right that turns it back, and a death line far behind.
void buildField(pf::Scene& scene, bool victory) {
    pf::GameObject& holder = scene.create("CameraHolder");
    pf::GameObject& camera = scene.create("Main Camera", &holder);
    camera.tag = "MainCamera";
    // Forward is +x and left is +z, so this offset puts the camera behind the start, above it and
    // to the left, looking ahead and slightly to the right. The shown-angle checks depend on this
    // slanted view.
    camera.transform().setLocalPosition({-4, 8, 3});
    camera.transform().lookAt({2, 0, 0});
    camera.add<pf::Camera>();
    pf::GameObject& gcObj = scene.create("GameController");
    gcObj.tag = "GameController";
    auto& gc = gcObj.add<rc::RCGGameController>();
    gc.cameraObject = holder;
    gc.swipeControls = true;
    pf::GameObject& templates = scene.create("Templates");
    // With the parent inactive, the prototypes are inactive in the hierarchy too. Tests that count
    // lanes and items skip inactive objects and so see just the clones.
    templates.setActive(false);
    for (auto [name, chance] : {std::pair{"A", 3}, std::pair{"B", 1}}) {
        rc::Types::Lane l;
        l.laneObject = scene.create(name, &templates);
        l.laneChance = chance;
        // With this chance each precreated lane carries an item, and the weights test relies on
        // that when it expects as many items as lanes.
        l.itemChance = 1;
        gc.lanes.push_back(l);
    }
    // The order of this list matters: items are dealt in sequence, so the first lane gets Item0,
    // the next Item1, then Item2, then Item0 again.
    for (const char* name : {"Item0", "Item1", "Item2"}) {
        rc::Types::ObjectDrop d;
        d.droppedObject = scene.create(name, &templates);
        gc.objectDrops.push_back(d);
    }
    // The victory lane comes after three plain lanes. Asking for ten precreated lanes goes well
    // past it, so a test can see at once that creation stops at four.
    if (victory) {
        pf::GameObject& finish = scene.create("Finish", &templates);
        auto& box = finish.add<pf::BoxCollider>();
        box.size = {0.6f, 2, 17};
        box.isTrigger = true;
        finish.add<rc::RCGBlock>().touchFunctions.push_back({"Victory", "GameController", 0.5f});
        gc.victoryLane = finish;
        gc.lanesToVictory = 3;
        gc.precreateLanes = 10;
        gc.victoryCanvas = scene.create("VictoryCanvas");
    }
    pf::GameObject& line = scene.create("DeathLine");
    // Thirty units back, the line cannot catch a character within the few hops and seconds these
    // tests take, yet its creeping can still be measured.
    line.transform().setPosition({-30, 0, 0});
    auto& box = line.add<pf::BoxCollider>();
    box.size = {0.6f, 2, 17};
    box.isTrigger = true;
    auto& block = line.add<rc::RCGBlock>();
    block.touchFunctions.push_back({"Die", "Player", 2});
    gc.deathLineObject = line;
    pf::GameObject& post = scene.create("Post");
    // "Right" is -z, so the first hop right lands at z = -1, where the character's 0.25 sphere
    // reaches z = -1.25. The post's near face is at -2 + 0.4 = -1.6, so it is met about a third of
    // the way into the second hop, when the centre passes z = -1.35.
    post.transform().setPosition({0, 0, -2});
    auto& postBox = post.add<pf::BoxCollider>();
    postBox.size = {0.8f, 1, 0.8f};
    postBox.isTrigger = true;
    auto& postBlock = post.add<rc::RCGBlock>();
    postBlock.touchFunctions.push_back({"CancelMove", "Player", 0.05f});
    postBlock.hitAnimation = testClip(kSwell, "Sway");
    pf::GameObject& pl = scene.create("Hopper");
    // The touch functions above name their target "Player" while this object is called "Hopper",
    // so it is the tag that has to match.
    pl.tag = "Player";
    scene.create("Model", &pl);
    pl.add<pf::SphereCollider>().radius = 0.25f;
    auto& body = pl.add<pf::Rigidbody>();
    // Kinematic and without gravity, the body is not pushed by forces: the character stands where
    // its own code puts it, while the collider can still meet the triggers.
    body.isKinematic = true;
    body.useGravity = false;
    auto& hopper = pl.add<rc::RCGPlayer>();
    // At six units a second a hop of one unit lasts a sixth of a second. The waits in the tests,
    // such as half a second or a limit of three, are generous against that.
    hopper.speed = 6;
    hopper.animationMove = testClip(kRise, "Hop");
    hopper.animationCoin = testClip(kSwell, "Coin");
    hopper.animationSpawn = testClip(kSwell, "Spawn");
    hopper.animationVictory = testClip(kSwell, "Victory");
    gc.playerObjects.push_back(pf::Ref<pf::GameObject>(pl));
}

// Degrees between a swipe and the hop under way as the main camera shows it.
float shownAngle(const rc::RCGPlayer& player, pf::Vec2 swipe) {
    const pf::Camera* cam = pf::Camera::main();
    EXPECT_NE(cam, nullptr);
    // 180 degrees fails the callers' "under 45" checks, so a missing camera cannot pass as a good
    // match.
    if (!cam) return 180;
    pf::Vec3 a = cam->worldToScreenPoint(player.previousPosition);
    // The target is a static member, shared by all characters, while the start belongs to the one
    // passed in. The pair makes sense only for the character whose hop is under way.
    pf::Vec3 b = cam->worldToScreenPoint(rc::RCGPlayer::targetPosition);
    pf::Vec2 shown{b.x - a.x, b.y - a.y};
    // The cosine comes from the dot product over both lengths, so the hop and the swipe must each
    // have some length on screen. Callers ask only after a hop has begun.
    float c = glm::dot(shown, swipe) / (glm::length(shown) * glm::length(swipe));
    // Rounding can push the cosine of two parallel directions a hair past 1, where acos gives NaN;
    // the clamp prevents that.
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

// The fixture owns one headless engine, which boot() replaces, so a test can boot again for a
// fresh field. The helpers below look their objects up on every call and therefore follow scene
// loads, but they dereference without checking: boot() has to come first.
class RoadTest : public ::testing::Test {
protected:
    void boot(const std::string& scene = "RoadField", bool withAds = false) {
        // Assigning over the pointer would build the new engine before destroying the old one.
        // Resetting first keeps the two from living side by side, which matters because the tests
        // read static state such as Camera::main() and MobileAdsManager::Instance.
        h.reset();
        HeadlessOptions o;
        o.extraScenes = [](pf::SceneRegistry& r) {
            r.add("RoadField", [](pf::Scene& s) { buildField(s, false); });
            r.add("RoadVictory", [](pf::Scene& s) { buildField(s, true); });
        };
        h = std::make_unique<Headless>(o);
        // The ads manager is created before the scene under test loads and gets a second to run,
        // so a death in that scene can already ask it for a video.
        if (withAds) {
            h->world().create("AdsManager").add<pet::MobileAdsManager>();
            h->seconds(1);
        }
        h->engine().scenes().loadNow(scene);
        h->frames(1);
    }
    rc::RCGGameController& gc() { return *h->find<rc::RCGGameController>(); }
    // Goes through currentPlayer, so it follows a change of character instead of holding on to the
    // first one.
    pf::GameObject& playerObj() { return *gc().playerObjects[static_cast<size_t>(gc().currentPlayer)]; }
    rc::RCGPlayer& player() { return *playerObj().get<rc::RCGPlayer>(); }
    // buildField adds no Animation to the character itself, so the player component has to have
    // brought one by the time a test asks for it.
    pf::Animation& clips() { return *playerObj().get<pf::Animation>(); }
    float modelHeight() { return playerObj().transform().find("Model")->localPosition().y; }
    double now() { return h->world().clock().timeAsDouble(); }
    void play() {
        gc().Unpause();
        h->frames(1);
    }
    // Waits for the queue as well as the hop: isMoving alone could look finished while a queued
    // move still stands in nextMove, whose idle value is "stop". Returns false when three seconds
    // go by without both being settled.
    bool hopDone() {
        return h->runUntil([&] { return !player().isMoving && player().nextMove == "stop"; }, 3);
    }
    void hop(const std::string& dir) {
        gc().MovePlayer(dir);
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on with its next line.
        ASSERT_TRUE(hopDone());
    }
    // A swipe from the screen centre by (dx, dy) pixels, y up, lasting `seconds`.
    void swipe(float dx, float dy, float seconds = 0.1f) {
        // The start point is the centre of a 1080 by 1920 screen, so this helper suits only the
        // default size. The extra frame gives the hop time to begin before a test reads isMoving.
        h->swipe({540, 960}, {540 + dx, 960 + dy}, seconds);
        h->frames(1);
    }
    std::unique_ptr<Headless> h;
};

TEST_F(RoadTest, LanesAndItemsComeFromTheirWeightsAndItemsInSequence) {
    boot();
    rc::RCGGameController& g = gc();
    // The list holds one entry per unit of weight: 3 + 1 = 4, with A in places 0 to 2 and B in
    // place 3. An even pick from it gives the shares three quarters and one quarter.
    ASSERT_EQ(g.lanesList.size(), 4u);
    EXPECT_EQ(g.lanesList[0].laneObject, g.lanes[0].laneObject);
    EXPECT_EQ(g.lanesList[2].laneObject, g.lanes[0].laneObject);
    EXPECT_EQ(g.lanesList[3].laneObject, g.lanes[1].laneObject);
    // The precreated lanes, each with an item, took the items 0, 1, 2, 0, … in turn.
    int seen = 0;
    for (auto& o : h->world().objects()) {
        // rfind with position 0 matches only at the start of the name, so this keeps names that
        // begin with "Item". The check below also needs objects() to list the clones in the order
        // they were made.
        if (o->name.rfind("Item", 0) != 0 || !o->activeInHierarchy()) continue;
        EXPECT_EQ(o->name, "Item" + std::to_string(seen % 3) + "(Clone)") << seen;
        ++seen;
    }
    EXPECT_EQ(seen, g.precreateLanes);
    // A seeded run of many lanes keeps to the weights 3 : 1 (within four standard deviations).
    for (int i = 0; i < 4000; ++i) g.CreateLane();
    int a = 0, b = 0;
    for (auto& o : h->world().objects()) {
        if (!o->activeInHierarchy()) continue;
        a += o->name == "A(Clone)";
        b += o->name == "B(Clone)";
    }
    // The sum shows that each lane made is a clone of one of the two prototypes and still active;
    // otherwise the share tested next would rest on a wrong total.
    EXPECT_EQ(a + b, g.precreateLanes + 4000);
    // With about 4000 lanes the standard deviation is sqrt(4000 * 0.75 * 0.25), about 27, so the
    // count of A may stray roughly 110 from 3000.
    EXPECT_NEAR(a, 0.75 * (a + b), 4 * std::sqrt((a + b) * 0.75 * 0.25));
    EXPECT_EQ(g.lanesCreated, g.precreateLanes + 4000);
}

// The field's camera, like the game's, looks from behind and to one side, so no hop shows along
// a screen axis: a swipe hops the way on screen that is closest to it.
TEST_F(RoadTest, SwipesHopTheWayTheyPointOnScreenWhenLongAndQuickEnough) {
    struct Case {
        float dx, dy, seconds;
        bool hops;
    };
    // The short cases bracket the swipe distance: 8 pixels do not hop and 11 do. The diagonal (6,
    // 6) is about 8.5 pixels long and must not hop either; adding the two axes instead would give
    // 12 and let it through.
    const Case cases[] = {
        {0, 120, 0.1f, true},  {0, -120, 0.1f, true},  {120, 0, 0.1f, true}, {-120, 0, 0.1f, true},
        {60, 60, 0.1f, true},  {-60, -60, 0.1f, true}, {0, 11, 0.1f, true},  // just past the swipe distance
        {8, 0, 0.1f, false},   {0, -8, 0.1f, false},   {6, 6, 0.1f, false},  // shorter than it
        {0, 120, 1.2f, false},                                               // released after the time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " " + std::to_string(c.seconds));
        // A fresh field for each swipe keeps a hop or a changed position from one case out of the
        // next.
        boot();
        play();
        pf::Vec3 before = playerObj().transform().position();
        swipe(c.dx, c.dy, c.seconds);
        EXPECT_EQ(player().isMoving, c.hops);
        if (c.hops) {
            // When the hop lies under 45 degrees from the swipe, any direction at right angles to
            // it on screen is further away, so no such hop would have been the better choice.
            EXPECT_LT(shownAngle(player(), {c.dx, c.dy}), 45);
        }
        ASSERT_TRUE(hopDone());
        pf::Vec3 d = playerObj().transform().position() - before;
        EXPECT_NEAR(glm::length(d), c.hops ? 1 : 0, 1e-3f);
    }
}

TEST_F(RoadTest, KeysHopAndAMoveDuringAHopIsQueuedTheLastOneWinning) {
    boot();
    play();
    // Up means forward: the character goes from x = 0 to x = 1.
    h->key(pf::Key::Up);
    ASSERT_TRUE(hopDone());
    EXPECT_NEAR(playerObj().transform().position().x, 1, 1e-3f);
    gc().MovePlayer("forward");
    gc().MovePlayer("left");   // queued
    gc().MovePlayer("right");  // replaces the queued one
    // Two hops pass here, the forward one and the queued "right", which gives x = 2 and z = -1.
    // Had "left" stayed in the queue, z would be +1.
    ASSERT_TRUE(hopDone());
    pf::Vec3 p = playerObj().transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3f);
    EXPECT_NEAR(p.z, -1, 1e-3f);

    // The hop's own direction asked again during it is dropped: one hop, not two.
    gc().MovePlayer("forward");
    gc().MovePlayer("forward");
    ASSERT_TRUE(hopDone());
    // Half a second is the time of three hops, so a second forward wrongly kept in the queue would
    // have shown itself as x = 4.
    h->seconds(0.5f);
    EXPECT_NEAR(playerObj().transform().position().x, 3, 1e-3f);
    // From (3, -1) the hop left brings z back to 0 and the queued forward brings x to 4. The same
    // word "forward" was dropped above only because it repeated the hop in progress.
    gc().MovePlayer("left");
    gc().MovePlayer("forward");  // queued behind a hop the other way: it runs
    ASSERT_TRUE(hopDone());
    p = playerObj().transform().position();
    EXPECT_NEAR(p.x, 4, 1e-3f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
}

TEST_F(RoadTest, OnlyNewRowsScoreAndTheMultiplierDoesNotSpeedLevelUps) {
    boot();
    play();
    hop("forward");
    hop("backward");
    hop("forward");
    EXPECT_EQ(gc().score, 1) << "a row already scored gives nothing";
    gc().SetScoreMultiplier(2);
    hop("forward");
    // The first row gave 1, going back and returning gave 0, and the new row under the multiplier
    // gives 2, together 3.
    EXPECT_EQ(gc().score, 3);
    // increaseCount goes up by one for each new row whatever the multiplier, so two rows make 2
    // although the score is 3. Level-ups during play follow this count.
    EXPECT_EQ(gc().increaseCount, 2);
}

TEST_F(RoadTest, LevelUpsSpeedTheDeathLineBelowItsMaximum) {
    struct Case {
        float speed, increase, max;
        int levelUps;
        float expected;
    };
    // A step that would pass the maximum is left out, not cut down to it. In the first case 1 + 1
    // = 2 exceeds 1.5, so the speed stays 1. In the second it climbs 0.5, 0.75, 1.0 and stops,
    // because 1.25 exceeds 1.2, although five level-ups were earned.
    const Case cases[] = {{1, 1, 1.5f, 3, 1}, {0.5f, 0.25f, 1.2f, 5, 1.0f}, {0.5f, 0.25f, 2, 1, 0.75f}};
    for (const Case& c : cases) {
        boot();
        rc::RCGGameController& g = gc();
        g.deathLineSpeed = c.speed;
        g.deathLineSpeedIncrease = c.increase;
        g.deathLineSpeedMax = c.max;
        // The whole score arrives in a single call, so one change has to be able to bring several
        // level-ups, not just one.
        g.ChangeScore(g.levelUpEveryCoins * c.levelUps);
        EXPECT_FLOAT_EQ(g.deathLineSpeed, c.expected);
    }
    // The line creeps on at its speed while the character stands still.
    boot();
    play();
    float x0 = gc().deathLineObject->transform().position().x;
    h->seconds(4);
    EXPECT_GT(gc().deathLineObject->transform().position().x, x0 + 0.5f);
}

TEST_F(RoadTest, TheLastLifeEndsTheRunPayingTheScoreAndKeepingTheHighScore) {
    boot();
    int32_t before = PlayerPrefsKey::GetGameCoins();
    play();
    for (int i = 0; i < 4; ++i) hop("forward");
    player().Die(0);
    gc().MovePlayer("forward");  // a swipe while dead reaches nobody
    // Together with the next wait this brackets the pause between the last death and the end of
    // the run: longer than 0.4 seconds, no longer than about 0.6.
    h->seconds(0.4f);
    EXPECT_FALSE(gc().isGameOver);
    h->seconds(0.2f);
    EXPECT_TRUE(gc().isGameOver);
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 4);
    // The high score is stored under the scene's name followed by "_HighScore", so each scene that
    // holds the game keeps its own record.
    EXPECT_EQ(h->engine().prefs().getInt("RoadField_HighScore"), 4);
    h->frames(5);
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 4) << "paid once";
    h->engine().scenes().loadScene("Games");
    h->frames(2);
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 4) << "leaving after the end pays nothing more";
}

TEST_F(RoadTest, EndingTheRunFromItsButtonPaysTheScoreAndAThirdMoreAtOnce) {
    boot();
    int32_t before = PlayerPrefsKey::GetGameCoins();
    play();
    for (int i = 0; i < 6; ++i) hop("forward");
    gc().GameOverSet();
    EXPECT_TRUE(gc().isGameOver);
    // Six points pay 6 plus a third of them, 6 / 3 = 2, and they are paid inside the call, with no
    // frame in between. A run ended by a death pays the plain score.
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 6 + 2);
    gc().GameOverSet();
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 8) << "a second end pays nothing";
}

TEST_F(RoadTest, LeavingMidRunKeepsTheScoreAsCoins) {
    boot();
    int32_t before = PlayerPrefsKey::GetGameCoins();
    play();
    for (int i = 0; i < 3; ++i) hop("forward");
    // The scene change is not finished when the call returns, hence the two frames before the
    // active scene is read. Leaving pays the three points without the extra third.
    gc().ExitLittleGame();
    h->frames(2);
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "Games");
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 3);
}

TEST_F(RoadTest, ADeathWithLivesLeftRevivesForAWatchedVideoAndEndsTheRunOtherwise) {
    struct Case {
        pf::ads::UserAction user;
        bool revived;
    };
    const Case cases[] = {
        {pf::ads::UserAction::Complete, true}, {pf::ads::UserAction::Skip, false}, {pf::ads::UserAction::Fail, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(c.user)));
        boot("RoadField", true);
        // The viewer's reaction is fixed before the death, because the video follows from it
        // without further input from the test.
        h->engine().adNetwork().setUserAction(c.user, pf::ads::AdKind::RewardedVideo);
        // Two lives leave one after the death, which is what brings up the offer of a video. With
        // a single life the run would end as in the last-life test.
        gc().lives = 2;
        play();
        hop("forward");
        player().Die(0);
        EXPECT_FALSE(playerObj().activeSelf());
        ASSERT_TRUE(h->runUntil([&] { return !h->engine().adNetwork().showing(); }, 40));
        // The outcome comes some time after the video closes, so both the revival and the end of
        // the run get two seconds to happen.
        h->seconds(2);
        EXPECT_EQ(playerObj().activeSelf(), c.revived);
        EXPECT_EQ(gc().isGameOver, !c.revived);
        // The death costs a life in all three cases: a watched video brings the character back but
        // not the life, and an unwatched one ends the run with a life still in hand.
        EXPECT_EQ(gc().lives, 1);
    }
}

TEST_F(RoadTest, AStoredHighScoreThatIsNoNumberIsReplaced) {
    // boot() would load the scene at once. Here the bad value has to be in the preferences after
    // the engine exists and before the scene reads its high score, so the steps are spelled out.
    h.reset();
    HeadlessOptions o;
    o.extraScenes = [](pf::SceneRegistry& r) { r.add("RoadField", [](pf::Scene& s) { buildField(s, false); }); };
    h = std::make_unique<Headless>(o);
    // The key normally holds an integer. The float must be reported in the log and counted as 0,
    // so that even a score of 1 beats it and is written back as an integer.
    h->engine().prefs().setFloat("RoadField_HighScore", 2.5f);
    h->engine().scenes().loadNow("RoadField");
    h->frames(1);
    EXPECT_TRUE(h->log().contains("the stored best score \"RoadField_HighScore\" is a float"));
    EXPECT_EQ(gc().highScore, 0);
    play();
    hop("forward");
    player().Die(0);
    h->seconds(1);
    EXPECT_EQ(h->engine().prefs().getInt("RoadField_HighScore"), 1);
}

TEST_F(RoadTest, TheVictoryLaneEndsTheRunAfterItsLanesAndPaysTheScore) {
    boot("RoadVictory");
    int32_t before = PlayerPrefsKey::GetGameCoins();
    EXPECT_EQ(gc().lanesCreated, 4) << "three lanes, then the victory lane, then no more";
    play();
    for (int i = 0; i < 3; ++i) hop("forward");
    gc().MovePlayer("forward");  // onto the victory lane: the hop ends there with the victory
    ASSERT_TRUE(h->runUntil([&] { return gc().isGameOver; }, 3));
    EXPECT_TRUE(player().isVictorious);
    EXPECT_TRUE(gc().victoryCanvas->activeSelf());
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + gc().score);
    // The three plain lanes score a point each; the hop onto the victory lane adds none.
    EXPECT_EQ(gc().score, 3);
    EXPECT_EQ(gc().lanesCreated, 4);
}

TEST_F(RoadTest, TheShopSellsACharacterOnlyForEnoughCoins) {
    boot("RoadCrossing");
    auto* shop = h->find<rc::RCGShop>();
    ASSERT_NE(shop, nullptr);
    // Taking away the whole balance and adding 150 in one step sets it to exactly 150, whatever
    // coins the engine started with.
    PlayerPrefsKey::AddGameCoins(-PlayerPrefsKey::GetGameCoins() + 150);
    shop->BuyItem(2);  // 250
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 150);
    EXPECT_EQ(shop->shopItems[2].lockState, 0);
    // A refused purchase must leave the chosen character alone as well as the coins and the lock.
    EXPECT_EQ(h->engine().prefs().getInt("CurrentPlayer", 0), 0);
    shop->BuyItem(1);  // 100
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 50);
    EXPECT_EQ(shop->shopItems[1].lockState, 1);
    EXPECT_EQ(h->engine().prefs().getInt("FrogUnlock"), 1);
    EXPECT_EQ(h->engine().prefs().getInt("CurrentPlayer"), 1);
    EXPECT_TRUE(gc().playerObjects[1]->activeSelf()) << "the new choice stands on the start screen";
    shop->BuyItem(1);  // owned: chosen again for nothing
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 50);
}

TEST_F(RoadTest, TheGameSceneIsPlayedToItsEndAndPaysItsScore) {
    boot("RoadCrossing");
    int32_t before = PlayerPrefsKey::GetGameCoins();
    play();
    // Straight on until the traffic, the river or the death line ends the run.
    ASSERT_TRUE(h->runUntil(
        [&] {
            // A move is sent only between hops, so none is queued, and none is sent once the run
            // has ended.
            if (!gc().isGameOver && !player().isMoving) gc().MovePlayer("forward");
            return gc().isGameOver;
        },
        120));
    // This run ends by a death and not from the button, so the payout is the score alone.
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + gc().score);
    EXPECT_EQ(gc().gameOverCanvas->activeSelf(), true);
}

}  // namespace

namespace {

TEST_F(RoadTest, TheHopClipPlaysAtTheHopSpeedTimesTheMultiplier) {
    for (float multiplier : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(multiplier);
        boot();
        play();
        gc().SetPlayerSpeed(multiplier);
        gc().MovePlayer("forward");
        pf::AnimationState* hop = clips().state("Hop");
        ASSERT_NE(hop, nullptr);
        EXPECT_FLOAT_EQ(hop->speed, 6 * multiplier);
        // Taken after the move was asked for and before the frame runs, so the difference is
        // exactly the time the clip has had to play.
        const double t0 = now();
        h->frames(1);
        // A frame of 1/60 second at speed 6 gives a clip time of 0.1: the model is then 0.1 up and
        // the character 0.1 along. With the multiplier 2 both are 0.2.
        const double clipTime = (now() - t0) * 6 * multiplier;
        EXPECT_NEAR(hop->time, clipTime, 1e-4);
        EXPECT_NEAR(modelHeight(), clipTime, 1e-4f);
        // One second of clip covers one unit: the clip has gone as far as the character.
        EXPECT_NEAR(playerObj().transform().position().x, clipTime, 1e-3f);
        ASSERT_TRUE(hopDone());
        ASSERT_TRUE(h->runUntil([&] { return !clips().isPlaying(); }, 1));
        // The clip's last key holds the model at height 1, so reading 0 means that its end put the
        // model back to the starting pose.
        EXPECT_FLOAT_EQ(modelHeight(), 0) << "landed at rest";
    }
}

TEST_F(RoadTest, ACancelledHopPlaysBackDownItsArcToWhereItStarted) {
    boot();
    play();
    hop("right");
    const pf::Vec3 before = playerObj().transform().position();
    gc().MovePlayer("right");  // into the post
    pf::AnimationState* hop = clips().state("Hop");
    // The same state object is watched across frames: a cancel does not start another clip but
    // turns the speed of the running one negative.
    ASSERT_TRUE(h->runUntil([&] { return hop->speed < 0; }, 1)) << "the post cancels the hop";
    EXPECT_FLOAT_EQ(hop->speed, -6);
    EXPECT_TRUE(hop->enabled);
    auto* sway = h->world().find("Post")->get<pf::Animation>();
    ASSERT_NE(sway, nullptr);
    EXPECT_TRUE(sway->isPlaying("Sway"));
    EXPECT_LT(sway->state("Sway")->time, 0.05) << "from its start";
    // Keeps the clip time near the turning point; a lower time at the end shows that the clip
    // really ran backwards.
    const double turned = hop->time;
    ASSERT_TRUE(hopDone());
    const pf::Vec3 p = playerObj().transform().position();
    EXPECT_NEAR(p.z, before.z, 1e-3f);
    EXPECT_NEAR(p.x, before.x, 1e-3f);
    ASSERT_TRUE(h->runUntil([&] { return !hop->enabled; }, 1)) << "back at the clip's start";
    EXPECT_LT(hop->time, turned);
    EXPECT_FLOAT_EQ(modelHeight(), 0);
    // The next hop plays forwards again, from the start.
    h->seconds(0.1f);
    gc().MovePlayer("left");
    // The state still carried -6 from the cancelled hop. A new move has to set both speed and time
    // again, and does so within the call, before any frame.
    EXPECT_FLOAT_EQ(hop->speed, 6);
    EXPECT_EQ(hop->time, 0);
}

TEST_F(RoadTest, ACoinSwellsOnASecondLayerAtHalfWeightOnlyBesideAHopClip) {
    for (bool withHop : {true, false}) {
        SCOPED_TRACE(withHop);
        boot();
        play();
        // Without a hop clip the coin still scores, but its own clip must not start.
        if (!withHop) player().animationMove.reset();
        gc().MovePlayer("forward");
        h->frames(1);
        player().AddCoin(1);
        // The hop is one frame old and its row has not scored yet, so this point is the coin's
        // alone.
        EXPECT_EQ(gc().score, 1);
        const pf::AnimationState* coin = std::as_const(clips()).state("Coin");
        if (!withHop) {
            // The state may be missing or merely switched off; either way the coin clip is not
            // playing.
            EXPECT_TRUE(coin == nullptr || !coin->enabled);
            continue;
        }
        ASSERT_NE(coin, nullptr);
        EXPECT_TRUE(coin->enabled);
        EXPECT_EQ(coin->layer, 1);
        // On layer 1 at half weight the swelling is blended over the hop on the layer below
        // instead of replacing it.
        EXPECT_FLOAT_EQ(coin->weight, 0.5f);
        EXPECT_FLOAT_EQ(coin->speed, 6);
        EXPECT_TRUE(clips().isPlaying("Hop")) << "the hop goes on under it";
    }
}

TEST_F(RoadTest, WithAnAnimatorTheHopPlaysItsJumpStateFromTheStart) {
    boot();
    play();
    // "Jump" lasts half a second and then falls back to "Stand" by itself, so the test can tell a
    // jump started anew from one still running.
    auto controller = pf::AnimatorController::parse(
        R"({"layers": [{"states": [{"name": "Stand", "loop": true}, {"name": "Jump", "length": 0.5}],
            "transitions": [{"from": "Jump", "to": "Stand", "hasExitTime": true}]}]})",
        "Hopper");
    ASSERT_TRUE(controller);
    auto& animator = playerObj().add<pf::Animator>();
    animator.setController(controller);
    player().animatorObject = animator;
    h->frames(1);
    for (const char* dir : {"forward", "left"}) {
        gc().MovePlayer(dir);
        h->frames(1);
        EXPECT_EQ(animator.getCurrentStateInfo().name, "Jump") << dir;
        // A fifth of the half-second state is 0.1 seconds, so the jump must have been started by
        // this very move.
        EXPECT_LT(animator.getCurrentStateInfo().normalizedTime, 0.2) << dir;
        EXPECT_FALSE(clips().isPlaying("Hop")) << dir;
        ASSERT_TRUE(hopDone());
        // The hop takes a sixth of a second but "Jump" lasts half of one. The wait outlasts it, so
        // the second direction also starts from "Stand".
        h->seconds(0.6f);
        EXPECT_EQ(animator.getCurrentStateInfo().name, "Stand") << dir;
    }
}

TEST_F(RoadTest, SpawnAndVictoryPlayTheirClips) {
    boot();
    play();
    hop("forward");
    player().Die(0);
    // Spawn is called directly, without lives or a video, to look at the clip alone.
    player().Spawn();
    EXPECT_TRUE(playerObj().activeSelf());
    EXPECT_TRUE(clips().isPlaying("Spawn"));
    player().Victory();
    EXPECT_TRUE(clips().isPlaying("Victory"));
    EXPECT_FALSE(clips().isPlaying("Spawn")) << "one clip of a layer at a time";
}

TEST_F(RoadTest, TheGlideOntoARideClosesInEachPhysicsStepAndSnapsAtTheEnd) {
    boot();
    play();
    pf::GameObject& raft = h->world().create("Raft");
    raft.transform().setPosition(playerObj().transform().position() + pf::Vec3{0.5f, 0, 2});
    player().AttachAnimation(&raft);
    float last = glm::length(raft.transform().position() - playerObj().transform().position());
    int frames = 0;
    // The positions are compared exactly: closing in by fractions might never make them equal, so
    // the loop ends early only if the glide finishes with a snap. The limit of 120 frames stops it
    // otherwise.
    while (playerObj().transform().position() != raft.transform().position() && frames < 120) {
        h->frames(1);
        ++frames;
        const float d = glm::length(raft.transform().position() - playerObj().transform().position());
        // Equal distances are allowed because a frame may pass without a physics step, and the
        // glide moves only in those.
        EXPECT_LE(d, last) << "frame " << frames;
        last = d;
    }
    EXPECT_EQ(playerObj().transform().position(), raft.transform().position()) << "snapped onto it";
    // Nothing is left of the glide: the ride moving on leaves the character where it was.
    raft.transform().setPosition(raft.transform().position() + pf::Vec3{0, 0, 1});
    h->frames(5);
    EXPECT_NE(playerObj().transform().position(), raft.transform().position());

    // A hop started during a glide ends the glide.
    boot();
    play();
    pf::GameObject& distant = h->world().create("Raft");
    distant.transform().setPosition({0, 0, 3});
    player().AttachAnimation(&distant);
    h->frames(2);
    gc().MovePlayer("forward");
    ASSERT_TRUE(hopDone());
    h->seconds(0.5f);
    EXPECT_NEAR(playerObj().transform().position().x, 1, 1e-3f);
    // The ride waits at x = 0, z = 3. A glide still at work would go on pulling the character
    // there during the half second; it must instead stay at x = 1 and well short of z = 3.
    EXPECT_LT(playerObj().transform().position().z, 3 - 0.5f);
}

TEST_F(RoadTest, TrafficPlaysItsClipAtItsLanesSpeed) {
    boot("RoadCrossing");
    int seen = 0;
    for (auto& o : h->world().objects()) {
        auto* lane = o->get<rc::RCGLane>();
        if (!lane || !o->activeInHierarchy()) continue;
        for (auto& m : lane->movingObjectsList) {
            auto* anim = m ? m->get<pf::Animation>() : nullptr;
            ASSERT_NE(anim, nullptr) << m->name;
            ASSERT_TRUE(anim->clip);
            EXPECT_TRUE(anim->isPlaying(anim->clip->name)) << m->name;
            // The clip runs at the lane's own x speed, so faster lanes also have faster-moving
            // figures.
            EXPECT_FLOAT_EQ(anim->state(anim->clip->name)->speed, lane->moveSpeed.x) << m->name;
            ++seen;
        }
    }
    // Without this count the test would pass on a scene that has no traffic at all.
    EXPECT_GT(seen, 0);
}

TEST_F(RoadTest, APhoneSwipesAndAComputerShowsTheArrows) {
    struct Case {
        pf::DeviceKind kind;
        bool swipes;
    };
    const Case cases[] = {{pf::DeviceKind::Phone, true},
                          {pf::DeviceKind::Tablet, true},
                          {pf::DeviceKind::Computer, false},
                          {pf::DeviceKind::Console, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::deviceKindName(c.kind));
        boot();
        // The kind of device is set before the game scene loads, since the controller settles on
        // swipes or arrows for the device it finds then. That is why the scene is loaded a second
        // time here.
        h->engine().device().setKind(c.kind);
        h->engine().scenes().loadNow("RoadCrossing");
        h->frames(1);
        play();
        EXPECT_EQ(gc().swipeControls, c.swipes);
        EXPECT_EQ(gc().moveButtonsObject->activeInHierarchy(), !c.swipes);
    }
}

// The game's camera shows forward as up-left. On the shapes of phones and tablets, upright and
// on their side, each of the four swipes the start screen names hops the chick the way the
// finger went on screen, and the four are the four hops.
TEST(RoadSwipeTest, UpDownLeftAndRightHopTheWayTheFingerWentOnEveryHandheldShape) {
    struct Shape {
        int width, height;
        float dpi;
        pf::DeviceKind kind;
    };
    const Shape shapes[] = {{1080, 1920, 480, pf::DeviceKind::Phone},
                            {720, 1280, 320, pf::DeviceKind::Phone},
                            {1536, 2048, 320, pf::DeviceKind::Tablet},
                            {1920, 1080, 480, pf::DeviceKind::Phone},
                            {2048, 1536, 320, pf::DeviceKind::Tablet}};
    struct Swipe {
        const char* name;
        pf::Vec2 direction;
    };
    const Swipe swipes[] = {{"up", {0, 1}}, {"down", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
    for (const Shape& shape : shapes) {
        std::map<std::string, std::string> hops;
        for (const Swipe& sw : swipes) {
            SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " swipe " << sw.name);
            HeadlessOptions o;
            o.screenWidth = shape.width;
            o.screenHeight = shape.height;
            o.dpi = shape.dpi;
            // Each swipe gets its own engine, so the chick stands at its start for each one, on a
            // screen of the right shape.
            Headless h(o);
            h.engine().device().setKind(shape.kind);
            h.engine().scenes().loadNow("RoadCrossing");
            h.frames(1);
            auto* gc = h.find<rc::RCGGameController>();
            ASSERT_NE(gc, nullptr);
            ASSERT_TRUE(gc->swipeControls);
            gc->Unpause();
            h.frames(2);
            auto* chick = gc->playerObjects[static_cast<size_t>(gc->currentPlayer)]->get<rc::RCGPlayer>();
            pf::Vec2 at = h.screenPointOf(chick->gameObject().name);
            // The length follows the shorter side, so the gesture is the same share of any screen:
            // 0.12 * 1080 is about 130 pixels, 0.12 * 1536 about 184.
            float length = 0.12f * static_cast<float>(std::min(shape.width, shape.height));
            h.swipe(at, at + sw.direction * length, 0.15f);
            ASSERT_TRUE(chick->isMoving);
            EXPECT_LT(shownAngle(*chick, sw.direction), 45) << "hopped " << chick->currentMove;
            // Keyed by the hop and not by the swipe: if two swipes gave the same hop, one entry
            // would overwrite the other and the size would fall below four.
            hops[chick->currentMove] = sw.name;
        }
        EXPECT_EQ(hops.size(), 4u) << shape.width << "x" << shape.height << ": four swipes, four different hops";
    }
}

// The start and pause screens are one canvas: "End run" waits for a run to have begun, whether
// the start button or Enter on it (it has the keyboard's focus) began it.
TEST_F(RoadTest, EndRunShowsOnlyOnThePauseScreenOfARunUnderWay) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "begun with Enter" : "begun with the start button");
        boot();
        h->engine().scenes().loadNow("RoadCrossing");
        h->frames(1);
        pf::Transform* endAt = gc().pauseCanvas->transform().find("ShowOver");
        ASSERT_NE(endAt, nullptr);
        // The pointer stays good through the whole case because the start and pause screens share
        // the canvas; only its visibility is checked again.
        pf::GameObject* end = &endAt->gameObject();
        EXPECT_TRUE(gc().isPaused);
        EXPECT_FALSE(end->activeInHierarchy()) << "the first start screen";
        // Enter works without moving the focus first, so this branch also shows that the start
        // button has it from the beginning.
        if (byKey)
            h->key(pf::Key::Return);
        else
            h->clickUi("Unpause");
        h->frames(2);
        ASSERT_FALSE(gc().isPaused);
        gc().Pause();
        h->frames(1);
        EXPECT_TRUE(end->activeInHierarchy()) << "the pause screen of a run";
    }
}

TEST_F(RoadTest, TheArrowsSendTheirMoves) {
    boot();
    h->engine().device().setKind(pf::DeviceKind::Computer);
    h->engine().scenes().loadNow("RoadCrossing");
    h->frames(1);
    play();
    ASSERT_TRUE(gc().moveButtonsObject->activeInHierarchy()) << "a computer has no swipes: the arrows show";
    gc().deathLineObject->setActive(false);  // it would catch a character that hops on the spot
    struct Case {
        const char* button;
        const char* move;
        pf::Vec3 step;
    };
    // The moves come in opposite pairs, left then right and backward then forward, so the
    // character ends each pair where it began and does not wander into the traffic.
    const Case cases[] = {{"MovePlayer left", "left", {0, 0, 1}},
                          {"MovePlayer right", "right", {0, 0, -1}},
                          {"MovePlayer backward", "backward", {-1, 0, 0}},
                          {"MovePlayer forward", "forward", {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        h->clickUi(c.button);
        h->frames(1);
        EXPECT_EQ(player().currentMove, c.move);
        // Read one frame after the click, from the hop's start and aim, so the step is known
        // before the hop has finished.
        const pf::Vec3 d = rc::RCGPlayer::targetPosition - player().previousPosition;
        EXPECT_NEAR(d.x, c.step.x, 1e-3f);
        EXPECT_NEAR(d.z, c.step.z, 1e-3f);
        ASSERT_TRUE(hopDone());
        h->seconds(0.2f);
    }
}

// The desktop window takes any of these shapes (--screen), and the arrows must fit each.
TEST(RoadLayoutTest, TheArrowsLieInTheSafeAreaAboveABottomBannerOnEveryScreenShape) {
    struct Shape {
        int width, height;
        float dpi;
        pf::Rect safe;  // empty: the whole screen
    };
    const Shape shapes[] = {{1080, 1920, 480, {}},
                            {1080, 2340, 480, {}},
                            {1080, 2340, 480, {0, 96, 1080, 2150}},  // a notch above, a gesture bar below
                            {1536, 2048, 320, {}},
                            {800, 1280, 160, {}}};
    for (const Shape& shape : shapes)
        for (bool banner : {false, true}) {
            SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " safe y " << shape.safe.y
                                            << (banner ? " with a banner" : ""));
            HeadlessOptions o;
            o.screenWidth = shape.width;
            o.screenHeight = shape.height;
            o.dpi = shape.dpi;
            Headless h(o);
            // Both the safe area and the device kind are in place before the scene loads, so the
            // arrows are laid out for them from the start.
            h.engine().screen().safeArea = shape.safe;
            h.engine().device().setKind(pf::DeviceKind::Computer);
            h.world().create("AdsManager").add<pet::MobileAdsManager>();
            h.seconds(1);
            h.engine().scenes().loadNow("RoadCrossing");
            h.frames(1);
            if (banner) {
                pet::MobileAdsManager::Instance->ShowBannerAds(7);
                // The banner does not appear with the call, so the layout is measured only after
                // its object exists.
                ASSERT_TRUE(h.runUntil([&] { return h.world().find("BannerBottom") != nullptr; }, 10));
            }
            h.find<rc::RCGGameController>()->Unpause();
            h.frames(2);
            const pf::Rect area = h.engine().screen().safeAreaRect();
            // Screen y grows upwards, so a banner at the bottom reaches from 0 to its own height,
            // and that height is its top edge.
            const float bannerTop = banner ? pf::ads::adaptiveBannerHeightPx(shape.height, shape.dpi) : 0;
            int arrows = 0;
            for (const char* name :
                 {"MovePlayer forward", "MovePlayer backward", "MovePlayer left", "MovePlayer right"}) {
                pf::GameObject* b = h.world().find(name);
                ASSERT_NE(b, nullptr) << name;
                auto r = pf::ui::screenRectOf(*b);
                ASSERT_TRUE(r.has_value()) << name;
                EXPECT_GE(r->x, area.x) << name;
                EXPECT_LE(r->x + r->width, area.x + area.width) << name;
                // The arrows must clear the banner and the lower edge of the safe area, whichever
                // is higher. With the gesture bar and no banner that edge is 96.
                EXPECT_GE(r->y, std::max(area.y, bannerTop)) << name << " at " << r->y;
                // The upper limit is the middle of the safe area, not of the screen: for the
                // notched shape 96 + 2150 / 2 = 1171.
                EXPECT_LE(r->y + r->height, area.y + area.height / 2) << name << " reaches the screen's upper half";
                ++arrows;
            }
            EXPECT_EQ(arrows, 4);
        }
}

}  // namespace
