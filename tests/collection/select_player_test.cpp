// The selection screen in "DressScene": switching pets, the locked pet and its price, coins
// from rewarded videos on either network, and the stored current pet.
#include <gtest/gtest.h>

#include "collection/SelectPlayer.h"
#include "progress/PrefsKeys.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

using pet::SelectPlayer;
using pf::ads::AdKind;
using pf::ads::UserAction;

class SelectPlayerTest : public CollectionTest {
protected:
    SelectPlayer& screen() { return find<SelectPlayer>(); }
    bool petShown(int i) { return screen().Players[static_cast<size_t>(i)]->activeSelf(); }
};

TEST_F(SelectPlayerTest, ShowsTheStoredPetAndStoresEveryOtherChoice) {
    boot("DressScene", {{"CurrentDog", 3}});
    EXPECT_TRUE(petShown(3));
    for (int i : {0, 1, 2}) EXPECT_FALSE(petShown(i)) << i;
    h->clickUi("ClickPlayer 2");
    EXPECT_TRUE(petShown(2));
    EXPECT_FALSE(petShown(3));
    EXPECT_TRUE(screen().SelectSprite[2]->activeSelf());
    EXPECT_FALSE(screen().SelectSprite[3]->activeSelf());
    EXPECT_EQ(pref("CurrentDog"), 2);
    EXPECT_TRUE(screen().dressButton->activeSelf());
}

TEST_F(SelectPlayerTest, TheLockedPetOffersItselfAndChangesNothing) {
    boot("DressScene", {{"CurrentDog", 0}});
    h->clickUi("ClickPlayer 1");
    EXPECT_TRUE(shown("UnlockPlayerPanel"));
    EXPECT_TRUE(petShown(0));
    EXPECT_FALSE(petShown(1));
    EXPECT_TRUE(screen().SelectSprite[0]->activeSelf());
    EXPECT_EQ(pref("CurrentDog"), 0);
    EXPECT_EQ(screen().CurrentBuyPlayer, 1);
}

TEST_F(SelectPlayerTest, AStoredLockedPetOpensTheOfferAtOnceAndWritesNothing) {
    boot("", {{"CurrentDog", 1}});
    // No screen has run yet: the models' own first-start keys are not written either.
    load("DressScene");
    EXPECT_TRUE(shown("UnlockPlayerPanel"));
    EXPECT_EQ(pref("CurrentDog"), 1);
    EXPECT_EQ(pref("PlayerBoyState", 0), 0);
    EXPECT_EQ(coins(), 200);
}

TEST_F(SelectPlayerTest, UnlockingThePetCostsFiveHundredCoinsOrOffersMore) {
    struct Case {
        int32_t coins;
        bool unlocked;
        int32_t after;
    };
    const Case cases[] = {{500, true, 0}, {1200, true, 700}, {499, false, 499}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        boot("DressScene", {{"GameCoins", c.coins}, {"CurrentDog", 0}});
        h->clickUi("ClickPlayer 1");
        h->clickUi("BuyPlayer");
        EXPECT_EQ(coins(), c.after);
        EXPECT_EQ(pref("PlayerBoyState", 0), c.unlocked ? 1 : 0);
        EXPECT_EQ(pref("CurrentDog"), c.unlocked ? 1 : 0);
        EXPECT_EQ(petShown(1), c.unlocked);
        EXPECT_EQ(screen().LockBoy->activeSelf(), !c.unlocked);
        // Pet 1 has no dress-up.
        EXPECT_EQ(screen().dressButton->activeSelf(), !c.unlocked);
        // No video is ready without an ad manager: the no-coins panel.
        EXPECT_EQ(shown("NoCoinPanel"), !c.unlocked);
        EXPECT_EQ(screen().CoinLabel->text, std::to_string(c.after));
    }
}

TEST_F(SelectPlayerTest, AFreshInstallHasTwoHundredCoins) {
    boot("DressScene");
    EXPECT_EQ(screen().CoinLabel->text, "200");
}

TEST_F(SelectPlayerTest, VideosPayFiftyCoinsOnlyWhenWatchedToTheEnd) {
    struct Case {
        AdKind network;  // the one that has a video ready
        UserAction user;
        int32_t paid;
    };
    const Case cases[] = {{AdKind::RewardedVideo, UserAction::Complete, 50},
                          {AdKind::RewardedVideo, UserAction::Skip, 0},
                          {AdKind::RewardedVideo, UserAction::Fail, 0},
                          {AdKind::Rewarded, UserAction::Complete, 50},
                          {AdKind::Rewarded, UserAction::Close, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.network)) + " " + std::string(pf::ads::userActionName(c.user)));
        boot("DressScene", {{"GameCoins", 10}});
        net().setFill(false);
        net().setFill(true, c.network);
        net().setUserAction(c.user, c.network);
        pet::MobileAdsManager& m = ads();
        const int loadsBefore = net().loadRequests(AdKind::RewardedVideo);
        h->clickUi("ShowAddCoin");
        ASSERT_TRUE(shown("WatchTvPanel")) << "a video is ready";
        h->clickUi("WatchTv");
        h->seconds(3);
        EXPECT_EQ(coins(), 10 + c.paid);
        EXPECT_EQ(screen().CoinLabel->text, std::to_string(10 + c.paid));
        h->seconds(1);
        EXPECT_EQ(shown("WatchTvPanel"), c.paid == 0) << "a paid video closes the offer";
        if (c.network == AdKind::RewardedVideo) {
            EXPECT_GT(net().loadRequests(AdKind::RewardedVideo), loadsBefore) << "the next video loads";
            if (c.user == UserAction::Fail) {
                EXPECT_TRUE(h->log().contains("Error showing Ad Unit"));
            }
        }
        (void)m;
    }
}

TEST_F(SelectPlayerTest, EachVideoPaysOnceAndAStrayReportPaysNothing) {
    boot("DressScene", {{"GameCoins", 0}});
    net().setFill(false);
    net().setFill(true, AdKind::RewardedVideo);
    net().setUserAction(UserAction::Complete, AdKind::RewardedVideo);
    ads();
    for (int i = 0; i < 2; ++i) {
        screen().WatchTv();
        h->seconds(3);
    }
    EXPECT_EQ(coins(), 100);
    // A report for a video this screen never started.
    screen().OnVideoAdsShowComplete("video_reward", pf::ads::ShowCompletionState::COMPLETED);
    EXPECT_EQ(coins(), 100);
    // Pressing twice before the primary network's video ends subscribes once.
    boot("DressScene", {{"GameCoins", 0}});
    net().setFill(false);
    net().setFill(true, AdKind::Rewarded);
    net().setUserAction(UserAction::Complete, AdKind::Rewarded);
    ads();
    screen().WatchTv();
    screen().WatchTv();
    h->seconds(3);
    EXPECT_EQ(coins(), 50);
}

}  // namespace
}  // namespace collection_test
