// Emotion labels from the word list, and the answer's form that the game's readers rely on.
#include "backend/emotion.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// What the game does with the answer: drop leading line feeds, the label runs from the second
// character to the first ":".
std::string labelOf(std::string body) {
    // A body of line feeds alone gives npos here, so erase empties it and the label comes out
    // empty.
    body.erase(0, body.find_first_not_of('\n'));
    const auto colon = body.find(':');
    // For "[joy: 0.80]" the colon is at 4, so substr(1, 3) gives "joy". A body without a colon
    // gives an empty label, which matches no row of the table.
    return colon == std::string::npos ? "" : body.substr(1, colon - 1);
}

TEST(BackendEmotionTest, LabelsOfSentences) {
    // A negated feeling counts as sadness in both languages, and text without a feeling, the empty
    // string included, is neutral.
    struct Case {
        const char* text;
        const char* label;
    } cases[] = {
        {"I am so happy today!", "joy"},
        {"We had so much fun laughing", "joy"},
        {"I'm not happy", "sadness"},
        {"My fish died and I cried all night", "sadness"},
        {"I feel lonely", "sadness"},
        {"I hate it when you do that, I'm so angry", "anger"},
        {"Wow, I can't believe it", "surprise"},
        {"The monster in the dark scares me", "fear"},
        {"I am afraid of spiders", "fear"},
        {"Yuck, that is disgusting", "disgust"},
        {"The table has four legs.", "neutral"},
        {"", "neutral"},
        {"我今天很开心", "joy"},
        {"我不开心", "sadness"},
        {"我很伤心，想哭", "sadness"},
        {"我好生气", "anger"},
        {"我害怕打雷", "fear"},
        {"哇，真的吗", "surprise"},
        {"好恶心", "disgust"},
        {"桌子是木头做的", "neutral"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelOf(petbackend::emotionAnswer(c.text)), c.label)
            << c.text << " → " << petbackend::emotionAnswer(c.text);
    }
}

TEST(BackendEmotionTest, ScoresCoverEveryLabelAndSumToOne) {
    const auto scores = petbackend::scoreEmotions("I was happy but then a little scared");
    // The size check and the count of one per label work together: no label is missing, doubled or
    // added.
    ASSERT_EQ(scores.size(), std::size(petbackend::kEmotionLabels));
    for (const char* label : petbackend::kEmotionLabels)
        EXPECT_EQ(std::count_if(scores.begin(), scores.end(), [&](const auto& s) { return s.label == label; }), 1)
            << label;
    // The 0.0 start keeps the sum a double; an int 0 would cut off the fraction at each step.
    const double total =
        std::accumulate(scores.begin(), scores.end(), 0.0, [](double t, const auto& s) { return t + s.score; });
    EXPECT_NEAR(total, 1.0, 1e-9);
    // The order is highest score first, and equal scores may stand in either order.
    EXPECT_TRUE(
        std::is_sorted(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.score > b.score; }));
    // Pins the whole answer, with its brackets and two decimals, for a text that carries no
    // feeling.
    EXPECT_EQ(petbackend::emotionAnswer("hello"), "[neutral: 1.00]");
}

}  // namespace
