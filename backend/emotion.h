#pragma once
// Emotion labels for the emotion operation, from a word list of our own.
#include <string>
#include <string_view>
#include <vector>

namespace petbackend {

// The labels the game acts on, in the order ties are broken.
inline constexpr const char* kEmotionLabels[] = {"joy", "sadness", "anger", "surprise", "fear", "disgust", "neutral"};

struct EmotionScore {
    std::string label;
    double score = 0;  // 0 … 1, the scores of one text sum to 1
};

// Every label with its share, the strongest first. A text with no feeling words is "neutral".
// English words (with simple endings and a "not" before them) and Chinese words are known.
std::vector<EmotionScore> scoreEmotions(std::string_view utf8);

// The operation's answer: "[joy: 0.75, neutral: 0.25]", the strongest label first, so that a
// reader taking the text from its second character up to the first ":" gets that label.
std::string emotionAnswer(std::string_view utf8);

}  // namespace petbackend
