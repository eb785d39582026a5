// Ads between the pet's actions: on which requests an ad comes, what happens when none is
// ready, the goat's action 4, and the video path with its completion states.
#include <gtest/gtest.h>

#include <set>

#include "ads/MobileAdsManager.h"
#include "pethome/PlayerAniController.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/support/headless.h"

namespace {

using pet::MobileAdsManager;
using pet::PlayerAniController;
using pet::PlayerPrefsKey;
using pf::ads::AdKind;
using pf::ads::UserAction;

// A bare pet (no animator, so no request is dropped) next to the ad manager on the
// simulated network; every request's action is counted when it finally runs.
struct Gate {
    testing_support::Headless h;
    PlayerAniController* pet = nullptr;
    MobileAdsManager* ads = nullptr;
    std::vector<int> actionsRun;

    explicit Gate(PlayerAniController::PlayerType kind = PlayerAniController::PlayerType::Husky, bool fill = true) {
        net().setFill(fill);
        ads = &h.world().create("AdsManager").add<MobileAdsManager>();
        pet = &h.world().create("Pet").add<PlayerAniController>();
        pet->CurrentPlayerType = kind;
        pet->MoveComplete.add([this](pf::Object*, int32_t code) {
            if (code > 0) actionsRun.push_back(code);
        });
        h.seconds(1);  // both SDKs initialised, one ad of each kind loaded
        actionsRun.clear();
    }
    pf::ads::AdNetwork& net() { return h.engine().adNetwork(); }
    // One request; true when an ad came before the action. Waits until the action ran or was lost.
    bool request(const std::string& action) {
        size_t before = actionsRun.size();
        pet->AnimalAniSet(action);
        bool ad = net().showing().has_value();
        h.runUntil([&] { return !net().showing() && actionsRun.size() > before; }, 6);
        h.seconds(0.5f);  // the next ad loads
        return ad;
    }
};

}  // namespace

TEST(AdGateTest, AdsComeOnAWideningScheduleAndStopAtTwenty) {
    Gate g;
    std::set<int> adAt;
    for (int n = 1; n <= 130; ++n)
        if (g.request("1")) adAt.insert(n);
    EXPECT_EQ(adAt, (std::set<int>{3, 6, 10, 15, 21, 29, 39, 51, 65, 81, 99}));
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNumMax, 20);
    EXPECT_EQ(g.actionsRun.size(), 130u) << "every action runs, after its ad where one came";
}

TEST(AdGateTest, NothingReadyLetsTheActionRunAndTheNextRequestAsksAgain) {
    Gate g(PlayerAniController::PlayerType::Husky, /*fill=*/false);
    ASSERT_FALSE(g.ads->IsInterstitialReady());
    ASSERT_FALSE(g.ads->isDefaultAdReady());
    for (int n = 1; n <= 7; ++n) EXPECT_FALSE(g.request("2")) << n;
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNumMax, 2) << "not reset without an ad";
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNum, 7) << "every request past the maximum asked again";
    g.net().setFill(true);
    g.ads->RequestInterstitial();
    g.h.seconds(1);
    EXPECT_TRUE(g.request("2")) << "the first request once an ad is ready shows it";
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNum, 1);
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNumMax, 3);
    EXPECT_EQ(g.actionsRun.size(), 8u) << "no action was lost";
}

TEST(AdGateTest, TheGoatsActionFourIsNeverGatedNorCounted) {
    Gate g(PlayerAniController::PlayerType::Goat);
    for (int n = 0; n < 8; ++n) EXPECT_FALSE(g.request("4"));
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNum, 0);
    EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNumMax, 2);
    EXPECT_EQ(g.actionsRun.size(), 8u);
}

TEST(AdGateTest, WithoutAnInterstitialTheDefaultVideoGatesTheAction) {
    struct Case {
        UserAction user;
        bool actionRuns;
    };
    for (const Case& c :
         {Case{UserAction::Complete, true}, Case{UserAction::Skip, false}, Case{UserAction::Close, false}}) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(c.user)));
        Gate g;
        g.net().setFill(false, AdKind::Interstitial);
        g.net().setFill(false, AdKind::Rewarded);
        g.net().setUserAction(c.user, AdKind::DefaultVideo);
        g.request("1");
        g.request("1");
        // Use up the interstitial loaded at start-up, then no interstitial is left.
        g.ads->RequestInterstitial();
        g.h.seconds(1);
        ASSERT_FALSE(g.ads->IsInterstitialReady());
        ASSERT_TRUE(g.ads->isDefaultAdReady());
        PlayerPrefsKey::GameSceneAdsShowNum = PlayerPrefsKey::GameSceneAdsShowNumMax;
        size_t before = g.actionsRun.size();
        EXPECT_TRUE(g.request("3"));
        EXPECT_EQ(g.actionsRun.size() - before, c.actionRuns ? 1u : 0u);
        EXPECT_EQ(PlayerPrefsKey::GameSceneAdsShowNum, 1) << "an ad was shown either way";
        g.h.seconds(1);
        EXPECT_TRUE(g.ads->isDefaultAdReady()) << "the controller reloads the video it used";
    }
}

TEST(AdGateTest, AVideoThatFailsToShowLetsTheActionRunAndTheNextVideoLoads) {
    Gate g;
    g.net().setFill(false, AdKind::Interstitial);
    g.net().setFill(false, AdKind::Rewarded);
    g.request("1");
    g.request("1");
    g.ads->RequestInterstitial();  // the interstitial of start-up is used up; none comes again
    g.h.seconds(1);
    ASSERT_FALSE(g.ads->IsInterstitialReady());
    // Each step makes the next request due an ad; the user column is what the video does.
    struct Step {
        UserAction user;
        bool shown;
    };
    const Step steps[] = {{UserAction::Fail, false},
                          {UserAction::Fail, false},
                          {UserAction::Complete, true},
                          {UserAction::Fail, false},
                          {UserAction::Complete, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(pf::ads::userActionName(s.user)));
        g.net().setUserAction(s.user, AdKind::DefaultVideo);
        ASSERT_TRUE(g.ads->isDefaultAdReady());
        PlayerPrefsKey::GameSceneAdsShowNum = PlayerPrefsKey::GameSceneAdsShowNumMax;
        size_t before = g.actionsRun.size();
        EXPECT_EQ(g.request("3"), s.shown);
        EXPECT_EQ(g.actionsRun.size() - before, 1u) << "the action runs whether or not its ad could show";
        g.h.seconds(1);
    }
}
