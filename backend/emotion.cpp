/*
 * Scores a text for seven emotion labels by looking up weighted words. scoreEmotions makes two
 * passes over the same text, one over split English words and one searching for Chinese
 * substrings, and both add into one array of scores through add, which handles negation. The sums
 * are then turned into shares together with a fixed neutral weight and sorted. emotionAnswer
 * prints those shares as the bracketed text.
 */
#include "backend/emotion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace petbackend {

namespace {

// The values index both the score array and kEmotionLabels, so the order must match that list.
// Neutral has to stay last before kLabelCount, because the sum of feelings runs over everything in
// front of it.
enum Label { Joy, Sadness, Anger, Surprise, Fear, Disgust, Neutral, kLabelCount };

// One entry of either word list; `weight` is added to the label's score for each hit. Text for the
// English list must be in lower case, as the words it is compared with are.
struct Word {
    const char* text;
    Label label;
    double weight;
};

// English words as they are written after lower-casing; endings are stripped before lookup too.
constexpr Word kEnglish[] = {
    {"happy", Joy, 1},
    {"happier", Joy, 1},
    {"glad", Joy, 1},
    {"joy", Joy, 1},
    {"fun", Joy, 0.8},
    {"love", Joy, 1},
    {"like", Joy, 0.4},
    {"great", Joy, 0.8},
    {"yay", Joy, 1},
    {"awesome", Joy, 1},
    {"wonderful", Joy, 1},
    {"excited", Joy, 1},
    {"exciting", Joy, 1},
    {"laugh", Joy, 0.8},
    {"smile", Joy, 0.8},
    {"good", Joy, 0.5},
    {"nice", Joy, 0.6},
    {"cool", Joy, 0.5},
    {"best", Joy, 0.7},
    {"hooray", Joy, 1},
    {"yummy", Joy, 0.8},
    {"delicious", Joy, 0.8},
    {"favorite", Joy, 0.6},
    {"favourite", Joy, 0.6},
    {"play", Joy, 0.3},
    {"thank", Joy, 0.6},
    {"thanks", Joy, 0.6},
    {"beautiful", Joy, 0.7},
    {"sad", Sadness, 1},
    {"unhappy", Sadness, 1},
    {"cry", Sadness, 1},
    {"cried", Sadness, 1},
    {"tear", Sadness, 0.6},
    {"lonely", Sadness, 1},
    {"miss", Sadness, 0.7},
    {"sorry", Sadness, 0.6},
    {"hurt", Sadness, 0.7},
    {"lost", Sadness, 0.6},
    {"sick", Sadness, 0.6},
    {"tired", Sadness, 0.4},
    {"bored", Sadness, 0.5},
    {"upset", Sadness, 0.8},
    {"alone", Sadness, 0.6},
    {"died", Sadness, 1},
    {"broke", Sadness, 0.6},
    {"broken", Sadness, 0.6},
    {"bad", Sadness, 0.4},
    {"angry", Anger, 1},
    {"mad", Anger, 1},
    {"hate", Anger, 1},
    {"furious", Anger, 1},
    {"annoyed", Anger, 0.8},
    {"annoying", Anger, 0.8},
    {"stupid", Anger, 0.7},
    {"unfair", Anger, 0.8},
    {"grr", Anger, 1},
    {"shout", Anger, 0.6},
    {"yell", Anger, 0.6},
    {"fight", Anger, 0.7},
    {"wow", Surprise, 1},
    {"whoa", Surprise, 1},
    {"surprise", Surprise, 1},
    {"surprised", Surprise, 1},
    {"amazing", Surprise, 0.8},
    {"unbelievable", Surprise, 1},
    {"omg", Surprise, 1},
    {"really", Surprise, 0.3},
    {"suddenly", Surprise, 0.6},
    {"strange", Surprise, 0.5},
    {"weird", Surprise, 0.5},
    {"scared", Fear, 1},
    {"afraid", Fear, 1},
    {"fear", Fear, 1},
    {"frightened", Fear, 1},
    {"scary", Fear, 1},
    {"terrified", Fear, 1},
    {"nervous", Fear, 0.7},
    {"worried", Fear, 0.8},
    {"worry", Fear, 0.8},
    {"dark", Fear, 0.4},
    {"monster", Fear, 0.7},
    {"ghost", Fear, 0.7},
    {"nightmare", Fear, 1},
    {"help", Fear, 0.4},
    {"danger", Fear, 0.8},
    {"dangerous", Fear, 0.8},
    {"yuck", Disgust, 1},
    {"gross", Disgust, 1},
    {"disgusting", Disgust, 1},
    {"eww", Disgust, 1},
    {"ew", Disgust, 1},
    {"smelly", Disgust, 0.8},
    {"stinky", Disgust, 0.8},
    {"dirty", Disgust, 0.6},
    {"nasty", Disgust, 0.8},
    {"yucky", Disgust, 1},
};

constexpr const char* kNegations[] = {"not",   "no",     "never",  "don't", "dont",   "didn't",
                                      "isn't", "wasn't", "aren't", "can't", "cannot", "won't"};

// Chinese has no spaces: these are found as substrings. A "不" or "没" just before one negates it.
constexpr Word kChinese[] = {
    {"开心", Joy, 1},          {"高兴", Joy, 1},     {"快乐", Joy, 1},       {"喜欢", Joy, 0.6},
    {"哈哈", Joy, 1},          {"好玩", Joy, 0.8},   {"太好了", Joy, 1},     {"谢谢", Joy, 0.6},
    {"爱", Joy, 0.6},          {"棒", Joy, 0.7},     {"难过", Sadness, 1},   {"伤心", Sadness, 1},
    {"哭", Sadness, 1},        {"孤单", Sadness, 1}, {"想念", Sadness, 0.7}, {"疼", Sadness, 0.7},
    {"累", Sadness, 0.4},      {"生气", Anger, 1},   {"愤怒", Anger, 1},     {"讨厌", Anger, 0.8},
    {"气死", Anger, 1},        {"哇", Surprise, 1},  {"惊讶", Surprise, 1},  {"天哪", Surprise, 1},
    {"真的吗", Surprise, 0.8}, {"害怕", Fear, 1},    {"怕", Fear, 0.8},      {"吓", Fear, 0.8},
    {"担心", Fear, 0.8},       {"恐怖", Fear, 1},    {"恶心", Disgust, 1},   {"好脏", Disgust, 0.8},
    {"臭", Disgust, 0.8},
};

// Without any feeling word the whole share is neutral; with some, neutral keeps this much weight.
constexpr double kNeutralWeight = 0.5;

// Splits into lower-case runs of letters and apostrophes: "Don't CRY!" gives "don't" and "cry".
// The apostrophe is kept so that the contractions in kNegations can match. In the default "C"
// locale the bytes of Chinese characters act as separators.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char ch : text) {
        // isalpha and tolower are undefined for negative values, which a plain char may hold for
        // non-ASCII bytes.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalpha(c) || c == '\'') {
            current.push_back(static_cast<char>(std::tolower(c)));
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

const Word* findEnglish(const std::string& w) {
    auto lookup = [](std::string_view s) -> const Word* {
        for (const auto& entry : kEnglish)
            if (s == entry.text) return &entry;
        return nullptr;
    };
    // The whole word goes first, so a form with its own entry, such as "annoying", keeps its own
    // weight.
    if (auto* hit = lookup(w)) return hit;
    // "crying", "scares", "laughed", "happily": the stem, also with a dropped final "e" put back.
    for (std::string_view ending : {"ing", "ed", "es", "s", "ly", "y"}) {
        // At least three characters must remain as the stem, so "red" is not cut to "r". "likes"
        // loses "es", and "lik" is found once the "e" is back; "worries" becomes "worri" and then
        // "worry".
        if (w.size() <= ending.size() + 2 || !w.ends_with(ending)) continue;
        const std::string stem = w.substr(0, w.size() - ending.size());
        if (auto* hit = lookup(stem)) return hit;
        if (auto* hit = lookup(stem + "e")) return hit;
        // "cried" → "cry", "happily" → "happy"
        if (stem.ends_with('i'))
            if (auto* hit = lookup(stem.substr(0, stem.size() - 1) + "y")) return hit;
    }
    return nullptr;
}

bool isNegation(const std::string& w) {
    return std::any_of(std::begin(kNegations), std::end(kNegations), [&](const char* n) { return w == n; });
}

// A negated joy word is sadness ("not happy"); other negated feelings count for nothing.
void add(std::array<double, kLabelCount>& scores, Label label, double weight, bool negated) {
    if (!negated)
        scores[label] += weight;
    else if (label == Joy)
        scores[Sadness] += weight;
}

}  // namespace

std::vector<EmotionScore> scoreEmotions(std::string_view utf8) {
    std::array<double, kLabelCount> scores{};
    const auto ws = words(utf8);
    for (std::size_t i = 0; i < ws.size(); ++i) {
        const Word* hit = findEnglish(ws[i]);
        if (!hit) continue;
        // Looks two words back, so "not very happy" counts as negated but "not so very happy" does
        // not. The tests on i keep the unsigned index from wrapping at the start of the text.
        const bool negated = (i >= 1 && isNegation(ws[i - 1])) || (i >= 2 && isNegation(ws[i - 2]));
        add(scores, hit->label, hit->weight, negated);
    }
    for (const auto& entry : kChinese) {
        const std::string_view needle = entry.text;
        // The search resumes one byte later, so overlapping hits all count: "哈哈哈" holds "哈哈" twice
        // and adds 2 to joy. Entries that contain one another add up too: "害怕" scores 1 for itself
        // and 0.8 for "怕", 1.8 for fear.
        for (std::size_t at = utf8.find(needle); at != std::string_view::npos; at = utf8.find(needle, at + 1)) {
            // Both negating characters take three bytes in UTF-8, hence the step back of 3. "不喜欢"
            // thus adds 0.6 to sadness instead of joy.
            const bool negated = at >= 3 && (utf8.substr(at - 3, 3) == "不" || utf8.substr(at - 3, 3) == "没");
            add(scores, entry.label, entry.weight, negated);
        }
    }
    double feeling = 0;
    for (int l = 0; l < Neutral; ++l) feeling += scores[static_cast<std::size_t>(l)];
    scores[Neutral] = kNeutralWeight;
    const double total = feeling + kNeutralWeight;
    std::vector<EmotionScore> out;
    // With no feeling left, as after "not angry", the comparison converts to 1 for neutral and 0
    // for the other labels.
    for (int l = 0; l < kLabelCount; ++l)
        out.push_back({kEmotionLabels[l], feeling > 0 ? scores[static_cast<std::size_t>(l)] / total : l == Neutral});
    // The sort must be stable to break ties in label order: "sad and mad" gives sadness and anger
    // 0.4 each, with sadness first.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return out;
}

std::string emotionAnswer(std::string_view utf8) {
    std::string out = "[";
    for (const auto& s : scoreEmotions(utf8)) {
        // Labels without a share are left out. Neutral's share is always above zero, so the
        // brackets are never empty.
        if (s.score <= 0) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%.2f", s.score);
        if (out.size() > 1) out += ", ";
        out += s.label + ": " + number;
    }
    return out + "]";
}

}  // namespace petbackend
