// The answer cache: eviction and its storage slots, the fuzzy threshold, repeated keys, the
// switch, and loading what a run stored.
#include "companion/CircularDictionary.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"
#include "tests/support/headless.h"

using pet::CircularDictionary;

namespace {

class CircularDictionaryTest : public ::testing::Test {
protected:
    // Each call adds another cache on a new object in the same world, over the same preferences. A
    // second call in one test therefore acts as a restart: it loads what the first cache stored.
    CircularDictionary& make() {
        auto& c = game.world().create("ChatControl").add<CircularDictionary>();
        game.frames(1);
        return c;
    }
    // Reads a stored question straight from the preferences, so the slot checks do not depend on
    // the cache's own lookup.
    std::string key(int n) { return pf::prefs().getString(pet::keys::ChatKey(n)); }
    testing_support::Headless game;
};

TEST_F(CircularDictionaryTest, TheFiftyFirstPairEvictsTheOldestIntoItsSlot) {
    auto& cache = make();
    // Neighbouring keys differ by a character or two. "question 1" and "question 10" would score
    // 95 in the fuzzy lookup, yet both are kept, so Add must compare keys exactly.
    for (int i = 0; i < 50; ++i) cache.Add("question " + std::to_string(i), "answer " + std::to_string(i));
    EXPECT_EQ(cache.Count(), 50);
    cache.Add("a new question", "a new answer");
    EXPECT_EQ(cache.Count(), 50);
    EXPECT_EQ(key(0), "a new question");  // the evicted pair's stored number
    EXPECT_EQ(key(1), "question 1");
    EXPECT_FALSE(pf::prefs().hasKey(pet::keys::ChatKey(50)));
    for (int n = 0; n < 50; ++n) EXPECT_NE(key(n), "question 0");
    cache.Add("another", "one");  // the next oldest is "question 1"
    EXPECT_EQ(key(1), "another");
    EXPECT_EQ(key(49), "question 49");
    // Stored as loaded: slot order is the next eviction order.
    auto& again = make();
    EXPECT_EQ(again.Count(), 50);
    EXPECT_EQ(again.HasFuzzyString("a new question"), "a new answer");
    // "a new question" was the 51st pair added, but it sits in slot 0, so after a reload it counts
    // as the oldest and goes first. Without the reload the next to go would have been "question
    // 2".
    again.Add("after reload", "x");
    EXPECT_EQ(key(0), "after reload");
}

// The scores fit 200 * matching characters / total length of both strings. For " Hi" against "Hi"
// that is 200 * 2 / 5 = 80, a miss; one wrong case in 18 characters gives 200 * 17 / 36 = 94, a
// hit.
TEST_F(CircularDictionaryTest, FuzzyLookupUsesTheThresholdWithoutCaseFolding) {
    auto& cache = make();
    cache.Add("What is your name?", "I am Alpha.");
    cache.Add("Hi", "Hello!");
    EXPECT_EQ(cache.HasFuzzyString("What is your name?"), "I am Alpha.");
    EXPECT_EQ(cache.HasFuzzyString("what is your name?"), "I am Alpha.");  // 94: still a hit
    EXPECT_EQ(cache.HasFuzzyString("WHAT IS YOUR NAME?"), "");             // too many case edits
    EXPECT_EQ(cache.HasFuzzyString("hi"), "");                             // 50
    EXPECT_EQ(cache.HasFuzzyString(" Hi"), "");                            // 80: no trimming
    EXPECT_EQ(cache.HasFuzzyString("What is your name"), "I am Alpha.");   // 97
}

TEST_F(CircularDictionaryTest, ARepeatedKeyKeepsTheFirstAnswer) {
    auto& cache = make();
    cache.Add("Why is the sky blue?", "Light scatters.");
    cache.Add("Why is the sky blue?", "Because.");
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.HasFuzzyString("Why is the sky blue?"), "Light scatters.");
    EXPECT_TRUE(game.log().contains("Already has Key == Why is the sky blue?"));
}

TEST_F(CircularDictionaryTest, SwitchingOffCleansAndStoresNothingUntilOn) {
    auto& cache = make();
    cache.Add("one", "1");
    cache.Add("two", "2");
    cache.ToggleCache(false);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(pf::prefs().hasKey(pet::keys::ChatKey(0)));
    EXPECT_FALSE(pf::prefs().hasKey(pet::keys::ChatValue(1)));
    cache.Add("three", "3");
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(make().Count(), 0);  // a new start loads nothing
    cache.ToggleCache(true);
    cache.Add("three", "3");
    // Numbering starts again at slot 0 after the switch has emptied the store.
    EXPECT_EQ(key(0), "three");
}

}  // namespace
