// The road-crossing game: lanes and items from their weights, hops from swipes and keys, the
// score and its level-ups, the death line, lives, the revival video, payouts, the high score
// and the shop. Most cases run in a small field of plain lanes; the game's own scene is played
// to its end once.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "ads/MobileAdsManager.h"
#include "minigames/roadcrossing/RCGBlock.h"
#include "minigames/roadcrossing/RCGGameController.h"
#include "minigames/roadcrossing/RCGPlayer.h"
#include "minigames/roadcrossing/RCGShop.h"
#include "platform/ads/ads.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/support/headless.h"

namespace {

namespace rc = pet::RoadCrossing;
using pet::PlayerPrefsKey;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// A field of plain lanes "A" (weight 3) and "B" (weight 1), three item kinds, one character
// and a death line far behind.
void buildField(pf::Scene& scene, bool victory) {
    pf::GameObject& holder = scene.create("CameraHolder");
    pf::GameObject& camera = scene.create("Main Camera", &holder);
    camera.tag = "MainCamera";
    camera.transform().setLocalPosition({-4, 8, 3});
    camera.transform().lookAt({2, 0, 0});
    camera.add<pf::Camera>();
    pf::GameObject& gcObj = scene.create("GameController");
    gcObj.tag = "GameController";
    auto& gc = gcObj.add<rc::RCGGameController>();
    gc.cameraObject = holder;
    pf::GameObject& templates = scene.create("Templates");
    templates.setActive(false);
    for (auto [name, chance] : {std::pair{"A", 3}, std::pair{"B", 1}}) {
        rc::Types::Lane l;
        l.laneObject = scene.create(name, &templates);
        l.laneChance = chance;
        l.itemChance = 1;
        gc.lanes.push_back(l);
    }
    for (const char* name : {"Item0", "Item1", "Item2"}) {
        rc::Types::ObjectDrop d;
        d.droppedObject = scene.create(name, &templates);
        gc.objectDrops.push_back(d);
    }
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
    line.transform().setPosition({-30, 0, 0});
    auto& box = line.add<pf::BoxCollider>();
    box.size = {0.6f, 2, 17};
    box.isTrigger = true;
    auto& block = line.add<rc::RCGBlock>();
    block.touchFunctions.push_back({"Die", "Player", 2});
    gc.deathLineObject = line;
    pf::GameObject& pl = scene.create("Hopper");
    pl.tag = "Player";
    pl.add<pf::SphereCollider>().radius = 0.25f;
    auto& body = pl.add<pf::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    pl.add<rc::RCGPlayer>().speed = 6;
    gc.playerObjects.push_back(pf::Ref<pf::GameObject>(pl));
}

class RoadTest : public ::testing::Test {
protected:
    void boot(const std::string& scene = "RoadField", bool withAds = false) {
        h.reset();
        HeadlessOptions o;
        o.extraScenes = [](pf::SceneRegistry& r) {
            r.add("RoadField", [](pf::Scene& s) { buildField(s, false); });
            r.add("RoadVictory", [](pf::Scene& s) { buildField(s, true); });
        };
        h = std::make_unique<Headless>(o);
        if (withAds) {
            h->world().create("AdsManager").add<pet::MobileAdsManager>();
            h->seconds(1);
        }
        h->engine().scenes().loadNow(scene);
        h->frames(1);
    }
    rc::RCGGameController& gc() { return *h->find<rc::RCGGameController>(); }
    pf::GameObject& playerObj() { return *gc().playerObjects[static_cast<size_t>(gc().currentPlayer)]; }
    rc::RCGPlayer& player() { return *playerObj().get<rc::RCGPlayer>(); }
    void play() {
        gc().Unpause();
        h->frames(1);
    }
    bool hopDone() {
        return h->runUntil([&] { return !player().isMoving && player().nextMove == "stop"; }, 3);
    }
    void hop(const std::string& dir) {
        gc().MovePlayer(dir);
        ASSERT_TRUE(hopDone());
    }
    // A swipe from the screen centre by (dx, dy) pixels, y up, lasting `seconds`.
    void swipe(float dx, float dy, float seconds = 0.1f) {
        h->swipe({540, 960}, {540 + dx, 960 + dy}, seconds);
        h->frames(1);
    }

    std::unique_ptr<Headless> h;
};

TEST_F(RoadTest, LanesAndItemsComeFromTheirWeightsAndItemsInSequence) {
    boot();
    rc::RCGGameController& g = gc();
    ASSERT_EQ(g.lanesList.size(), 4u);
    EXPECT_EQ(g.lanesList[0].laneObject, g.lanes[0].laneObject);
    EXPECT_EQ(g.lanesList[2].laneObject, g.lanes[0].laneObject);
    EXPECT_EQ(g.lanesList[3].laneObject, g.lanes[1].laneObject);
    // The precreated lanes, each with an item, took the items 0, 1, 2, 0, … in turn.
    int seen = 0;
    for (auto& o : h->world().objects()) {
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
    EXPECT_EQ(a + b, g.precreateLanes + 4000);
    EXPECT_NEAR(a, 0.75 * (a + b), 4 * std::sqrt((a + b) * 0.75 * 0.25));
    EXPECT_EQ(g.lanesCreated, g.precreateLanes + 4000);
}

TEST_F(RoadTest, SwipesMoveOnlyWhenLongDiagonalAndQuick) {
    struct Case {
        float dx, dy, seconds;
        pf::Vec3 moved;
    };
    const Case cases[] = {
        {60, 60, 0.1f, {1, 0, 0}},    // up-right: forward
        {-60, 60, 0.1f, {0, 0, 1}},   // up-left: left
        {60, -60, 0.1f, {0, 0, -1}},  // down-right: right
        {8, 8, 0.1f, {0, 0, 0}},      // shorter than the swipe distance
        {0, 120, 0.1f, {0, 0, 0}},    // straight up
        {60, 60, 1.2f, {0, 0, 0}},    // released after the time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " " + std::to_string(c.seconds));
        boot();
        play();
        pf::Vec3 before = playerObj().transform().position();
        swipe(c.dx, c.dy, c.seconds);
        ASSERT_TRUE(hopDone());
        pf::Vec3 d = playerObj().transform().position() - before;
        EXPECT_NEAR(d.x, c.moved.x, 1e-3f);
        EXPECT_NEAR(d.z, c.moved.z, 1e-3f);
    }
}

TEST_F(RoadTest, KeysHopAndAMoveDuringAHopIsQueuedTheLastOneWinning) {
    boot();
    play();
    h->key(pf::Key::Up);
    ASSERT_TRUE(hopDone());
    EXPECT_NEAR(playerObj().transform().position().x, 1, 1e-3f);
    gc().MovePlayer("forward");
    gc().MovePlayer("left");   // queued
    gc().MovePlayer("right");  // replaces the queued one
    ASSERT_TRUE(hopDone());
    pf::Vec3 p = playerObj().transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3f);
    EXPECT_NEAR(p.z, -1, 1e-3f);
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
    EXPECT_EQ(gc().score, 3);
    EXPECT_EQ(gc().increaseCount, 2);
}

TEST_F(RoadTest, LevelUpsSpeedTheDeathLineBelowItsMaximum) {
    struct Case {
        float speed, increase, max;
        int levelUps;
        float expected;
    };
    const Case cases[] = {{1, 1, 1.5f, 3, 1}, {0.5f, 0.25f, 1.2f, 5, 1.0f}, {0.5f, 0.25f, 2, 1, 0.75f}};
    for (const Case& c : cases) {
        boot();
        rc::RCGGameController& g = gc();
        g.deathLineSpeed = c.speed;
        g.deathLineSpeedIncrease = c.increase;
        g.deathLineSpeedMax = c.max;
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
    h->seconds(0.4f);
    EXPECT_FALSE(gc().isGameOver);
    h->seconds(0.2f);
    EXPECT_TRUE(gc().isGameOver);
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 4);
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
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 6 + 2);
    gc().GameOverSet();
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + 8) << "a second end pays nothing";
}

TEST_F(RoadTest, LeavingMidRunKeepsTheScoreAsCoins) {
    boot();
    int32_t before = PlayerPrefsKey::GetGameCoins();
    play();
    for (int i = 0; i < 3; ++i) hop("forward");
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
        h->engine().adNetwork().setUserAction(c.user, pf::ads::AdKind::RewardedVideo);
        gc().lives = 2;
        play();
        hop("forward");
        player().Die(0);
        EXPECT_FALSE(playerObj().activeSelf());
        ASSERT_TRUE(h->runUntil([&] { return !h->engine().adNetwork().showing(); }, 40));
        h->seconds(2);
        EXPECT_EQ(playerObj().activeSelf(), c.revived);
        EXPECT_EQ(gc().isGameOver, !c.revived);
        EXPECT_EQ(gc().lives, 1);
    }
}

TEST_F(RoadTest, AStoredHighScoreThatIsNoNumberIsReplaced) {
    h.reset();
    HeadlessOptions o;
    o.extraScenes = [](pf::SceneRegistry& r) { r.add("RoadField", [](pf::Scene& s) { buildField(s, false); }); };
    h = std::make_unique<Headless>(o);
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
    EXPECT_EQ(gc().score, 3);
    EXPECT_EQ(gc().lanesCreated, 4);
}

TEST_F(RoadTest, TheShopSellsACharacterOnlyForEnoughCoins) {
    boot("RoadCrossing");
    auto* shop = h->find<rc::RCGShop>();
    ASSERT_NE(shop, nullptr);
    PlayerPrefsKey::AddGameCoins(-PlayerPrefsKey::GetGameCoins() + 150);
    shop->BuyItem(2);  // 250
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), 150);
    EXPECT_EQ(shop->shopItems[2].lockState, 0);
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
            if (!gc().isGameOver && !player().isMoving) gc().MovePlayer("forward");
            return gc().isGameOver;
        },
        120));
    EXPECT_EQ(PlayerPrefsKey::GetGameCoins(), before + gc().score);
    EXPECT_EQ(gc().gameOverCanvas->activeSelf(), true);
}

}  // namespace
