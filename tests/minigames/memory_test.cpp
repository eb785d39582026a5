// The memory cards game played through the pointer: deals, tries, deck growth, scoring and
// coins, the continuation for a rewarded video, and the ways a run ends.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "minigames/memory/CardProperties.h"
#include "minigames/memory/GameMemeoyController.h"
#include "platform/ads/ads.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

namespace {

using pet::CardProperties;
using pet::GameMemeoyController;
using pet::PlayerPrefsKey;
using testing_support::Headless;
using testing_support::HeadlessOptions;

// Plays the memory game as a player would: boot() starts an engine and loads the scene, then cards
// are tapped through the camera and the pointer, and the helpers wait for flips and deals to end
// before they return. A test reads the controller's public state, the stored preferences and the
// log. The helpers find controller and cards anew on each call, because a new deck or scene
// replaces them. A new deck has two tries for each pair, four for the first, and the tests spend
// them on purpose to end a run.
class MemoryTest : public ::testing::Test {
protected:
    void boot(bool withAds = false, std::function<void(pf::Prefs&)> before = {}) {
        // Ends the old engine before the new one is built. The assignment below alone would build
        // the second while the first was still alive.
        h.reset();
        h = std::make_unique<Headless>(HeadlessOptions{});
        // Runs before the scene is loaded, so the game finds the prepared preferences when it
        // starts.
        if (before) before(h->engine().prefs());
        if (withAds) {
            h->world().create("AdsManager").add<pet::MobileAdsManager>();
            // Gives the ads manager a second of game time before the game scene comes up; the
            // video test then expects a rewarded ad to be ready.
            h->seconds(1);
        }
        h->engine().scenes().loadNow("GameMemory");
        dealt();
    }
    // Needs the memory scene to be loaded, since the result is dereferenced without a check.
    GameMemeoyController& game() { return *h->find<GameMemeoyController>(); }
    int32_t coins() { return PlayerPrefsKey::GetGameCoins(); }
    void dealt() {
        // Until the controller has started, isDealing may still be false and the wait below would
        // end too early.
        h->frames(1);  // a new scene starts on its first frame
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(h->runUntil([&] { return !game().isDealing; }, 10));
    }
    bool idle() { return !game().isUncovering && !game().isDealing; }

    std::vector<pf::GameObject*> cards() { return h->world().findAllWithTag("Card"); }
    void tapCard(pf::GameObject& card) {
        // Aims at the centre of the collider as the main camera sees it, so the touch has to find
        // the card by its screen position.
        pf::Vec3 s = pf::Camera::main()->worldToScreenPoint(card.get<pf::Collider>()->bounds().center);
        h->tap(s.x, s.y);
    }
    // Turns two cards and waits until the try is over (and a new deck dealt, if it was the last).
    void tryPair(pf::GameObject& a, pf::GameObject& b) {
        tapCard(a);
        // The first card must be fully turned before the second is tapped, because taps during a
        // flip are ignored.
        ASSERT_TRUE(h->runUntil([&] { return idle(); }, 5));
        tapCard(b);
        ASSERT_TRUE(h->runUntil([&] { return idle(); }, 5));
    }
    std::map<int, std::vector<pf::GameObject*>> byPair() {
        // The map is ordered, so callers meet pair 0 first, then pair 1, whatever order the cards
        // were dealt in.
        std::map<int, std::vector<pf::GameObject*>> m;
        for (pf::GameObject* c : cards()) m[c->get<CardProperties>()->pair].push_back(c);
        return m;
    }
    // Two cards of different pairs.
    std::pair<pf::GameObject*, pf::GameObject*> mismatch() {
        auto m = byPair();
        // Takes one card from each of the two lowest pairs, so there must be at least two pairs.
        // It does not look at whether they are solved, so it belongs before any match in the deck.
        return {m.begin()->second[0], std::next(m.begin())->second[0]};
    }
    // Clears the deck with `misses` wrong tries first.
    void clearDeck(int misses = 0) {
        // Each miss costs a try and every pair still needs one: two pairs with four tries leave
        // room for two misses at most.
        for (int i = 0; i < misses; ++i) {
            auto [a, b] = mismatch();
            tryPair(*a, *b);
        }
        // The pairs are collected once, before the first try. The pointers hold because the cards
        // are replaced only after the last pair is solved, when the loop is done.
        for (auto& [pair, two] : byPair()) tryPair(*two[0], *two[1]);
        dealt();
    }

    std::unique_ptr<Headless> h;
};

TEST_F(MemoryTest, DecksGrowAfterEveryThirdClearedDeckUpToSevenPairs) {
    boot();
    struct Grid {
        int pairs, cols, rows;
    };
    // Deck number → pairs and the grid the destinations form.
    const std::map<int, Grid> expected{{1, {2, 2, 2}},  {3, {2, 2, 2}},  {4, {3, 3, 2}},  {7, {4, 4, 2}},
                                       {10, {5, 4, 3}}, {13, {6, 4, 3}}, {16, {7, 5, 3}}, {19, {7, 5, 3}}};
    // All 19 decks are played, but only those in the table are measured: mostly the first of each
    // new size, with deck 3 showing that the size holds until three are cleared.
    for (int deck = 1; deck <= 19; ++deck) {
        SCOPED_TRACE("deck " + std::to_string(deck));
        if (auto it = expected.find(deck); it != expected.end()) {
            const Grid& g = it->second;
            EXPECT_EQ(game().pairCount, g.pairs);
            EXPECT_EQ(static_cast<int>(cards().size()), 2 * g.pairs);
            EXPECT_EQ(game().maxstep, 2 * g.pairs);
            EXPECT_EQ(game().step, 2 * g.pairs);
            // Counts distinct x and y positions as columns and rows. A grid may have empty places:
            // 5 pairs are 10 cards on 4 by 3.
            std::set<float> xs, ys;
            for (pf::GameObject* d : h->world().findAllWithTag("Destination")) {
                xs.insert(d->transform().localPosition().x);
                ys.insert(d->transform().localPosition().y);
            }
            EXPECT_EQ(static_cast<int>(xs.size()), g.cols);
            EXPECT_EQ(static_cast<int>(ys.size()), g.rows);
        }
        clearDeck();
    }
}

TEST_F(MemoryTest, AClearedDeckScoresByTheTriesUsedAndPaysAtGameOver) {
    struct Case {
        int misses;
        int32_t score;
    };
    const Case cases[] = {{0, 63}, {1, 84}};
    for (const Case& c : cases) {
        SCOPED_TRACE("misses " + std::to_string(c.misses));
        // Each case starts from a new engine, so score and coins begin again.
        boot();
        int32_t before = coins();
        clearDeck(c.misses);
        EXPECT_EQ(game().score, c.score);
        // Two coins for two pairs, whether or not a try was missed.
        EXPECT_EQ(game().coin, 2);
        EXPECT_EQ(game().bestscore, c.score);
        EXPECT_EQ(h->engine().prefs().getInt(pet::keys::Memory_Score), c.score) << "kept as soon as it is beaten";
        EXPECT_EQ(coins(), before) << "coins are paid when the run ends";
        // The second deck has been dealt by now, and it has two pairs like the first.
        EXPECT_EQ(game().pairCount, 2);
    }
}

TEST_F(MemoryTest, RunningOutOfTriesEndsTheRunOnceAndOffersAContinuation) {
    boot();
    int32_t before = coins();
    clearDeck();  // 2 coins
    // The new deck of two pairs has four tries, and four misses use them all.
    for (int i = 0; i < 4; ++i) {
        auto [a, b] = mismatch();
        tryPair(*a, *b);
    }
    EXPECT_TRUE(game().is_gameover);
    EXPECT_EQ(game().step, 0);
    EXPECT_TRUE(game().gameads->activeSelf());
    EXPECT_FALSE(game().gamemain->activeSelf());
    EXPECT_EQ(coins(), before + 2);
    // The game-over state stays on for many frames; a payment made on each of them would show
    // here.
    h->seconds(1);
    EXPECT_EQ(coins(), before + 2) << "paid once";

    h->clickUi("CloseGameAds");
    EXPECT_TRUE(game().gameover->activeSelf());
    // Closing the offer shows what the one cleared deck brought, and pays nothing further.
    EXPECT_EQ(game().label_youscore->text, "63");
    EXPECT_EQ(game().label_youcoin->text, "2");
    EXPECT_EQ(coins(), before + 2);
}

TEST_F(MemoryTest, TouchesOnSolvedOrTurnedCardsAndAThirdCardDoNothing) {
    boot();
    auto m = byPair();
    pf::GameObject* a = m[0][0];
    pf::GameObject* b = m[0][1];
    tryPair(*a, *b);
    ASSERT_TRUE(a->get<CardProperties>()->solved);
    // Taken after the solved pair, so the comparison at the end covers only the useless taps and
    // the single turned card.
    int32_t step = game().step;
    tapCard(*a);  // solved
    h->seconds(0.5f);
    EXPECT_EQ(game().uncoveredCards, 0);
    pf::GameObject* c = m[1][0];
    tapCard(*c);
    ASSERT_TRUE(h->runUntil([&] { return idle(); }, 5));
    tapCard(*c);  // already turned
    h->seconds(0.5f);
    EXPECT_EQ(game().uncoveredCards, 1);
    // Turning a first card costs nothing yet; a try is counted only with the second.
    EXPECT_EQ(game().step, step);
}

TEST_F(MemoryTest, NoCardTurnsWhileAMissedPairTurnsBack) {
    boot();
    auto m = byPair();
    tapCard(*m[0][0]);
    ASSERT_TRUE(h->runUntil([&] { return idle(); }, 5));
    tapCard(*m[1][0]);
    // During the look at the two cards and their turn back, a third stays down.
    for (float wait : {0.3f, 0.55f, 0.7f}) {
        ASSERT_TRUE(h->runUntil([&] { return h->world().clock().time() > 0; }, 1));
        tapCard(*m[1][1]);
        // The first round waits 0.05 s and the other two 0.1 s each, so the taps fall at different
        // moments of the same missed try.
        h->seconds(wait - 0.3f > 0 ? 0.1f : 0.05f);
        EXPECT_FALSE(m[1][1]->get<CardProperties>()->selected);
    }
    ASSERT_TRUE(h->runUntil([&] { return idle(); }, 5));
    EXPECT_EQ(game().uncoveredCards, 0);
    EXPECT_FALSE(m[0][0]->get<CardProperties>()->selected);
    // Four tries less the one miss: the taps on the third card cost nothing.
    EXPECT_EQ(game().step, 3);
}

TEST_F(MemoryTest, AWatchedVideoContinuesTheDeckAndEachCoinIsPaidOnce) {
    boot(true);
    int32_t before = coins();
    clearDeck();
    for (int i = 0; i < 4; ++i) {
        auto [a, b] = mismatch();
        tryPair(*a, *b);
    }
    ASSERT_TRUE(game().is_gameover);
    EXPECT_EQ(coins(), before + 2);
    ASSERT_TRUE(pet::MobileAdsManager::Instance->isRewardedAdReady());
    h->clickUi("ShowRewardedAd");
    // Called directly, since the click has already asked for the video.
    game().ShowRewardedAd();  // asked twice: one video
    ASSERT_TRUE(h->runUntil([&] { return !h->engine().adNetwork().showing(); }, 30));
    h->frames(2);
    EXPECT_FALSE(game().is_gameover);
    // The continuation refills the tries in full, here back to four.
    EXPECT_EQ(game().step, game().maxstep);
    EXPECT_TRUE(game().gamemain->activeSelf());
    EXPECT_EQ(game().pairCount, 2) << "the deck stays";
    game().RewardContinueGame();  // a second continuation while playing is refused
    EXPECT_TRUE(h->log().contains("a continuation while the run goes on is ignored"));

    clearDeck();  // two more coins
    for (int i = 0; i < 4; ++i) {
        auto [a, b] = mismatch();
        tryPair(*a, *b);
    }
    ASSERT_TRUE(game().is_gameover);
    EXPECT_EQ(game().coin, 4);
    // The first game over paid 2 and the run's total is now 4, so only the difference of 2 may be
    // added; paying the whole total again would give before + 6.
    EXPECT_EQ(coins(), before + 4) << "the coins paid at the first game over are not paid again";
}

TEST_F(MemoryTest, AVideoThatFailsToShowIsLoggedAndTheOfferStays) {
    boot(true);
    // Set after boot(), and for rewarded videos only: the ad is there, but showing it fails.
    h->engine().adNetwork().setUserAction(pf::ads::UserAction::Fail, pf::ads::AdKind::RewardedVideo);
    for (int i = 0; i < 4; ++i) {
        auto [a, b] = mismatch();
        tryPair(*a, *b);
    }
    ASSERT_TRUE(game().is_gameover);
    h->clickUi("ShowRewardedAd");
    ASSERT_TRUE(h->runUntil([&] { return h->log().contains("Error showing Ad Unit "); }, 10));
    // Leaves time for a late continuation, which must not come: the run stays over and the offer
    // stays open.
    h->seconds(1);
    EXPECT_TRUE(game().is_gameover);
    EXPECT_TRUE(game().gameads->activeSelf());
}

TEST_F(MemoryTest, WithoutAVideoTheContinueButtonDoesNothing) {
    // Without an ads manager in the world there is no video to show, so the button must leave
    // everything as it is.
    boot();
    for (int i = 0; i < 4; ++i) {
        auto [a, b] = mismatch();
        tryPair(*a, *b);
    }
    h->clickUi("ShowRewardedAd");
    h->seconds(1);
    EXPECT_TRUE(game().is_gameover);
    EXPECT_TRUE(game().gameads->activeSelf());
}

TEST_F(MemoryTest, RestartKeepsTheDeckSizeAndANewVisitStartsFromTheTunedSize) {
    boot();
    // Three cleared decks bring the fourth, the first with three pairs.
    for (int i = 0; i < 3; ++i) clearDeck();
    ASSERT_EQ(game().pairCount, 3);
    h->clickUi("RestartGame");
    dealt();
    EXPECT_EQ(game().score, 0);
    EXPECT_EQ(game().pairCount, 3);
    h->engine().scenes().loadScene("GameMemory");
    // Lets the scene change go through before dealt() looks up the controller, which must be the
    // new one.
    h->frames(2);
    dealt();
    EXPECT_EQ(game().pairCount, 2);
}

TEST_F(MemoryTest, ARestartDuringAFlipOrADealStartsOneCleanDeck) {
    boot();
    tapCard(*cards()[0]);
    h->frames(2);
    // Makes sure the restart really falls in the middle of a flip.
    ASSERT_TRUE(game().isUncovering);
    game().RestartGame();
    h->frames(3);
    game().RestartGame();  // again while dealing
    dealt();
    EXPECT_FALSE(game().isUncovering);
    EXPECT_EQ(game().uncoveredCards, 0);
    // Four cards, not eight or twelve: the interrupted deals must leave none of their cards
    // behind.
    EXPECT_EQ(static_cast<int>(cards().size()), 4);
    for (pf::GameObject* d : h->world().findAllWithTag("Destination")) {
        bool met = false;
        // A place counts as filled when some card lies within 0.01 of it, so a card stopped
        // halfway by the second restart would leave its place empty.
        for (pf::GameObject* c : cards())
            met |= glm::length(c->transform().position() - d->transform().position()) < 0.01f;
        EXPECT_TRUE(met) << "every card lies on its place";
    }
    auto [a, b] = mismatch();
    tryPair(*a, *b);
    // One miss takes one try from four, which shows that the restarted deck plays normally.
    EXPECT_EQ(game().step, 3);
}

TEST_F(MemoryTest, LeavingMidRunKeepsTheCoinsEarned) {
    boot();
    int32_t before = coins();
    clearDeck();
    h->clickUi("BackTOSelectGameScene");
    h->frames(3);
    EXPECT_EQ(h->engine().scenes().activeSceneName(), "Games");
    // No game over happened here, so the 2 coins must have been paid on the way out to the hub.
    EXPECT_EQ(coins(), before + 2);
}

TEST_F(MemoryTest, AStoredBestScoreThatIsNoNumberCountsAsNone) {
    // Stores text under the key that the game reads as a number, before the scene starts.
    boot(false, [](pf::Prefs& p) { p.setString(pet::keys::Memory_Score, "lots"); });
    EXPECT_TRUE(h->log().contains("the stored best score \"Memory_Score\" is a string"));
    EXPECT_EQ(game().bestscore, 0);
    clearDeck();
    // The first real score beats the 0 taken in its place and overwrites the text with a number.
    EXPECT_EQ(h->engine().prefs().getInt(pet::keys::Memory_Score), 63);
}

TEST_F(MemoryTest, TheSameSeedDealsTheSameDeck) {
    auto deal = [&] {
        boot();
        std::vector<int> pairs;
        for (pf::GameObject* c : cards()) pairs.push_back(c->get<CardProperties>()->pair);
        // Compares both the pairs in the order the cards are found and the fronts chosen for them,
        // so a change in either draw would show.
        return std::make_pair(pairs, game().chosenCardsFront);
    };
    EXPECT_EQ(deal(), deal());
}

TEST(MemoryLines, DiagonalsMeetAtTheCentreAndParallelLinesAtTheOrigin) {
    // The diagonals of a box from (-100, -140) to (208, 144) cross at its centre: x = 108 / 2 = 54
    // and y = 4 / 2 = 2.
    pf::Vec2 c = GameMemeoyController::LineIntersectionPoint({-100, 144}, {208, -140}, {-100, -140}, {208, 144});
    EXPECT_FLOAT_EQ(c.x, 54);
    EXPECT_FLOAT_EQ(c.y, 2);
    // Two lines of slope 1 never meet. The origin is returned for them, so a caller cannot tell
    // this from a true crossing at (0, 0).
    pf::Vec2 none = GameMemeoyController::LineIntersectionPoint({0, 0}, {1, 1}, {0, 1}, {1, 2});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

}  // namespace
