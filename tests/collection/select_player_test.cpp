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

// Drives the SelectPlayer screen by clicks or direct handler calls and compares models, panels,
// coins and stored keys. Ownership is read from two places, PlayerBoyState for pet 1 and the
// store's StateDog keys, and the tests check that they agree. Table tests boot the scene again for
// each case with its own starting values. The video tests choose which network has a video and how
// the user ends it before they start one, then let time pass for the result to arrive.
class SelectPlayerTest : public CollectionTest {
protected:
    SelectPlayer& screen() { return find<SelectPlayer>(); }
    bool petShown(int i) { return screen().Players[static_cast<size_t>(i)]->activeSelf(); }
};

TEST_F(SelectPlayerTest, ShowsTheStoredPetAndStoresEveryOtherChoice) {
    // A StateDog value of 2 marks the selected variant and 1 one that is owned but not selected.
    // Pet 2 must be owned, or the click would open the offer instead; after it the two values have
    // changed places.
    boot("DressScene", {{"CurrentDog", 3}, {"StateDog_2", 1}, {"StateDog_3", 2}});
    EXPECT_TRUE(petShown(3));
    for (int i : {0, 1, 2}) EXPECT_FALSE(petShown(i)) << i;
    h->clickUi("ClickPlayer 2");
    EXPECT_TRUE(petShown(2));
    EXPECT_FALSE(petShown(3));
    EXPECT_TRUE(screen().SelectSprite[2]->activeSelf());
    EXPECT_FALSE(screen().SelectSprite[3]->activeSelf());
    EXPECT_EQ(pref("CurrentDog"), 2);
    EXPECT_TRUE(screen().dressButton->activeSelf());
    // The store's marks follow: the pet on show is its selected variant.
    EXPECT_EQ(pref("StateDog_2"), 2);
    EXPECT_EQ(pref("StateDog_3"), 1);
}

TEST_F(SelectPlayerTest, APetIsBoughtOnceWhereverItIsBought) {
    struct Case {
        const char* what;
        std::map<std::string, int32_t> store;
        int pet;
        bool offered;
    };
    const Case cases[] = {
        {"pet 1, owned nowhere", {}, 1, true},
        {"pet 1, bought in the store", {{"StateDog_1", 1}}, 1, false},
        {"pet 1, unlocked here before", {{"PlayerBoyState", 1}}, 1, false},
        {"a store variant not bought", {}, 3, true},
        {"a store variant bought", {{"StateDog_3", 1}}, 3, false},
        {"the first pet", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ints = c.store;
        ints["GameCoins"] = 800;
        // The pet on show at the start must differ from the one clicked, or its being visible
        // would prove nothing. Pet 0 is therefore tried from pet 2, which the next line marks as
        // owned.
        ints["CurrentDog"] = c.pet == 0 ? 2 : 0;
        ints["StateDog_2"] = 1;
        boot("DressScene", ints);
        screen().ClickPlayer(std::to_string(c.pet));
        EXPECT_EQ(shown("UnlockPlayerPanel"), c.offered);
        EXPECT_EQ(petShown(c.pet), !c.offered);
        // Called even when no offer opened: an owned pet must leave the 800 coins alone, while an
        // offered one costs 500 and leaves 300.
        screen().BuyPlayer();
        EXPECT_EQ(coins(), c.offered ? 300 : 800) << "a pet owned already is not sold again";
        EXPECT_TRUE(petShown(c.pet));
        // With PlayerBoyState alone set, StateDog_1 must still end up nonzero, so an unlock made
        // on this screen carries over to the store's key.
        EXPECT_NE(pref("StateDog_" + std::to_string(c.pet), 0), c.pet == 0 ? -1 : 0) << "owned in the store too";
    }
}

TEST_F(SelectPlayerTest, TheLockedPetOffersItselfAndChangesNothing) {
    boot("DressScene", {{"CurrentDog", 0}});
    h->clickUi("ClickPlayer 1");
    EXPECT_TRUE(shown("UnlockPlayerPanel"));
    EXPECT_TRUE(petShown(0));
    EXPECT_FALSE(petShown(1));
    EXPECT_TRUE(screen().SelectSprite[0]->activeSelf());
    EXPECT_EQ(pref("CurrentDog"), 0);
    // The click only notes which pet is on offer. BuyPlayer takes no argument, so this field is
    // what ties a later purchase to pet 1 while CurrentDog stays 0.
    EXPECT_EQ(screen().CurrentBuyPlayer, 1);
}

TEST_F(SelectPlayerTest, AStoredLockedPetOpensTheOfferAtOnceAndWritesNothing) {
    boot("", {{"CurrentDog", 1}});
    // No screen has run yet: the models' own first-start keys are not written either.
    load("DressScene");
    EXPECT_TRUE(shown("UnlockPlayerPanel"));
    // The stored choice is kept although the pet is locked; opening the screen must not reset it
    // to 0.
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
    // The price is 500: exactly 500 is enough and leaves 0, 1200 leaves 700, and 499 is one short,
    // so nothing is taken.
    const Case cases[] = {{500, true, 0}, {1200, true, 700}, {499, false, 499}};
    // (Pet 1 also opens when the store owns it; see APetIsBoughtOnceWhereverItIsBought.)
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
    // No GameCoins value is passed in, so the label shows the starting amount.
    boot("DressScene");
    EXPECT_EQ(screen().CoinLabel->text, "200");
}

TEST_F(SelectPlayerTest, VideosPayFiftyCoinsOnlyWhenWatchedToTheEnd) {
    struct Case {
        AdKind network;  // the one that has a video ready
        UserAction user;
        int32_t paid;
    };
    // Each network is tried with a completed video and with the ways it can end early; only
    // Complete pays.
    const Case cases[] = {{AdKind::RewardedVideo, UserAction::Complete, 50},
                          {AdKind::RewardedVideo, UserAction::Skip, 0},
                          {AdKind::RewardedVideo, UserAction::Fail, 0},
                          {AdKind::Rewarded, UserAction::Complete, 50},
                          {AdKind::Rewarded, UserAction::Close, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::ads::adKindName(c.network)) + " " + std::string(pf::ads::userActionName(c.user)));
        boot("DressScene", {{"GameCoins", 10}});
        // Fill goes off for all kinds first and then on for one, so the video that plays must come
        // from the network under test. The order matters, since the general call would undo the
        // specific one.
        net().setFill(false);
        net().setFill(true, c.network);
        net().setUserAction(c.user, c.network);
        pet::MobileAdsManager& m = ads();
        // Read after the ad manager is fetched and before the video starts, so loads made up to
        // here do not count as the next video's.
        const int loadsBefore = net().loadRequests(AdKind::RewardedVideo);
        h->clickUi("ShowAddCoin");
        ASSERT_TRUE(shown("WatchTvPanel")) << "a video is ready";
        h->clickUi("WatchTv");
        // The video runs on game time, so the coins are checked only after three seconds, and the
        // panel one second later still.
        h->seconds(3);
        EXPECT_EQ(coins(), 10 + c.paid);
        EXPECT_EQ(screen().CoinLabel->text, std::to_string(10 + c.paid));
        h->seconds(1);
        EXPECT_EQ(shown("WatchTvPanel"), c.paid == 0) << "a paid video closes the offer";
        // loadsBefore counts RewardedVideo requests, so the reload can be checked for that network
        // alone.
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
    // Each video is given time to end before the next starts, so both pay: 2 x 50 = 100.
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
    // No time passes between the two presses, so the first video is still open. A second
    // subscription would pay twice and give 100.
    screen().WatchTv();
    h->seconds(3);
    EXPECT_EQ(coins(), 50);
}

TEST_F(SelectPlayerTest, AStoredPetThatIsNotOwnedShowsNoPetAndDressesNone) {
    struct Case {
        const char* what;
        std::map<std::string, int32_t> store;
    };
    // The third case shows that owning one store variant does not open another.
    const Case cases[] = {{"pet 1 not unlocked", {{"CurrentDog", 1}}},
                          {"pet 2 not bought", {{"CurrentDog", 2}}},
                          {"pet 3 not bought, pet 2 owned", {{"CurrentDog", 3}, {"StateDog_2", 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ints = c.store;
        ints["GameCoins"] = 400;
        boot("DressScene", ints);
        EXPECT_TRUE(shown("UnlockPlayerPanel"));
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(petShown(i)) << i;
        EXPECT_FALSE(screen().dressButton->activeSelf());
        // The dress-up handlers reach no pet: nothing is worn, bought or charged.
        screen().CloseUnlockPlayerPanel();
        // The handlers are called directly because the dress button is hidden. 400 coins would
        // cover the beanie that two steps reach, so an unchanged balance shows that no sale took
        // place, not that money was short.
        screen().ShowClothPanel();
        screen().ClickClothes("0");
        screen().ChangeNext();
        screen().ChangeNext();
        screen().ClickBuy();
        screen().ClickConfirm();
        EXPECT_EQ(coins(), 400);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pref("Dog" + std::to_string(i) + "Hat"), -999) << i;
        // Choosing an owned pet shows it and dresses it.
        screen().HideClothPanel();
        EXPECT_TRUE(shown("UnlockPlayerPanel")) << "the stored pet is offered again";
        screen().CloseUnlockPlayerPanel();
        screen().ClickPlayer("0");
        EXPECT_TRUE(petShown(0));
        EXPECT_TRUE(screen().dressButton->activeSelf());
        screen().ClickClothes("0");
        // Browsing starts at item 0, so two steps reach item 2, the number stored in Dog0Hat. It
        // costs 100, which takes 400 down to 300.
        screen().ChangeNext();
        screen().ChangeNext();
        screen().ClickBuy();
        EXPECT_EQ(coins(), 300) << "the blue beanie, for pet 0";
        EXPECT_EQ(pref("Dog0Hat"), 2);
    }
}

TEST_F(SelectPlayerTest, EveryLockedPetShowsItsLockMarkUntilItIsBought) {
    struct Case {
        const char* what;
        std::map<std::string, int32_t> store;
        std::vector<bool> marks;  // pets 1, 2, 3
    };
    // A StateDog value of 2 counts as owned just as 1 does, and PlayerBoyState affects pet 1
    // alone.
    const Case cases[] = {
        {"a fresh install", {}, {true, true, true}},
        {"pet 1 unlocked here", {{"PlayerBoyState", 1}}, {false, true, true}},
        {"pet 1 and pet 3 bought in the store", {{"StateDog_1", 1}, {"StateDog_3", 2}}, {false, true, false}},
        {"pet 2 bought in the store", {{"StateDog_2", 1}}, {true, false, true}}};
    auto marks = [&] {
        std::vector<bool> m;
        // Starts at 1 because the expected lists leave out pet 0, so their first entry is pet 1.
        for (int i = 1; i < 4; ++i) m.push_back(screen().lockMarks[static_cast<size_t>(i)]->activeSelf());
        return m;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot("DressScene", c.store);
        EXPECT_EQ(marks(), c.marks);
    }
    // Buying a pet here takes its mark off at once.
    boot("DressScene", {{"GameCoins", 600}});
    // 600 coins pay for one pet at 500. Only the middle mark may change, so pets 1 and 3 must
    // still show theirs.
    h->clickUi("ClickPlayer 2");
    h->clickUi("BuyPlayer");
    EXPECT_TRUE(petShown(2));
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace collection_test
