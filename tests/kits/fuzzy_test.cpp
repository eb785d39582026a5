// The fuzzy ratio: known scores, and the bit-parallel scan against the plain edit-distance table
// on short, non-ASCII and multi-word (over 64 letters) texts.
#include "platform/kits/fuzzy.h"

#include <gtest/gtest.h>

#include <random>

using namespace pf::fuzzy;

namespace {

TEST(FuzzyTest, KnownScores) {
    struct Case {
        const char *a, *b;
        int score;
    } cases[] = {
        {"", "", 100},
        {"abc", "", 0},
        {"abc", "abc", 100},
        {"abc", "abd", 67},                              // one substitution costs 2 of 6
        {"What is your name", "what is your name", 94},  // 32 of 34
        {"你好吗", "你好", 80},                          // letters, not bytes
        {"ab", "ba", 50},
        {"a", "ab", 67},
        {"abcd", "abce", 75},          // 6 / 8
        {"abcdefgh", "a", 22},         // 2 / 9 = 22.2
        {"aaaaaaaaaaaaaaa", "a", 12},  // 2 / 16 = 12.5, half to even
        {"aaaaaaaaaaaaa", "aaa", 38},  // 6 / 16 = 37.5, half to even
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ratio(c.a, c.b), c.score) << c.a << " / " << c.b;
        EXPECT_EQ(ratioPlain(c.a, c.b), c.score) << c.a << " / " << c.b;
    }
}

TEST(FuzzyTest, BitParallelMatchesThePlainTable) {
    const std::string long1(70, 'a'), long2 = std::string(64, 'a') + "bcdefghij";
    const std::string words =
        "Can you tell me a story about a dragon who learns to fly over the mountains and the sea?";
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"Hello. How are you?", "hello, how are you"},
        {"你好。今天天气怎么样？", "今天天气怎么样"},
        {"Ünïcödé façade", "Unicode facade"},
        {"emoji 😀 here", "emoji 😃 here"},
        {long1, long2},
        {words, "Tell me a story about a dragon that learns to fly over mountains and seas"},
        {words + words, words},
        {std::string(200, 'x') + "y", "y" + std::string(130, 'x')},
        {"\xff\xfe broken", "broken"},
    };
    // Random texts over a small alphabet, of lengths across word boundaries (63…130 letters).
    std::mt19937 rng(7);
    const std::string alphabet[] = {"a", "b", "c", "é", "中"};
    for (int i = 0; i < 300; ++i) {
        auto text = [&] {
            std::string s;
            int n = std::uniform_int_distribution<int>(0, 130)(rng);
            for (int k = 0; k < n; ++k) s += alphabet[std::uniform_int_distribution<int>(0, 4)(rng)];
            return s;
        };
        pairs.emplace_back(text(), text());
    }
    for (const auto& [a, b] : pairs) {
        ASSERT_EQ(ratio(a, b), ratioPlain(a, b)) << a << " / " << b;
        ASSERT_EQ(ratio(b, a), ratioPlain(a, b)) << b << " / " << a;
        Matcher m(a);
        ASSERT_EQ(m.ratio(b), ratioPlain(a, b));
    }
}

}  // namespace
