#include "backend/language.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace CLD2 {
// Declared in one of cld2's internal headers, which drag in much more.
const char* LanguageCode(Language lang);
}  // namespace CLD2

namespace petbackend {

namespace {

// Decodes one code point; nullopt on a malformed, overlong or surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    // The caller must make sure that `at` is inside the text. It moves only on success, so after
    // nullopt it still points at the offending lead byte.
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The bytes left include the lead byte, so there must be more of them than `extra`.
    if (text.size() - at <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length, indexed by `extra`. It catches overlong
    // forms: C0 AF decodes to 0x2F, which is below 0x80 and so rejected.
    constexpr std::array<char32_t, 4> kMinimum{0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[static_cast<std::size_t>(extra)] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    at += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// The values index the counters in tagByScript, whose array size must grow with this list.
enum class Script { None, Latin, Han, Kana, Hangul, Cyrillic, Greek, Arabic, Hebrew, Thai, Devanagari, Other };

Script scriptOf(char32_t c) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7))
        return Script::Latin;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x2FA1F))
        return Script::Han;
    if (c >= 0x3040 && c <= 0x30FF) return Script::Kana;
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
        return Script::Hangul;
    if (c >= 0x0400 && c <= 0x052F) return Script::Cyrillic;
    if (c >= 0x0370 && c <= 0x03FF) return Script::Greek;
    if (c >= 0x0600 && c <= 0x06FF) return Script::Arabic;
    if (c >= 0x0590 && c <= 0x05FF) return Script::Hebrew;
    if (c >= 0x0E00 && c <= 0x0E7F) return Script::Thai;
    if (c >= 0x0900 && c <= 0x097F) return Script::Devanagari;
    return Script::None;
}

// The tag the writing system suggests; kana anywhere makes Han text Japanese.
std::string tagByScript(std::string_view utf8) {
    std::array<int, 12> counts{};
    std::size_t at = 0;
    while (at < utf8.size()) {
        auto cp = nextCodePoint(utf8, at);
        // A malformed sequence ends the count; the characters before it still decide the tag.
        if (!cp) break;
        ++counts[static_cast<std::size_t>(scriptOf(*cp))];
    }
    auto n = [&](Script s) { return counts[static_cast<std::size_t>(s)]; };
    if (n(Script::Kana) > 0) return "ja";
    if (n(Script::Hangul) > 0) return "ko";
    // Han wins a tie with Latin: "OK 好的" has two of each and gives "zh-CN". With more Latin than
    // Han the choice falls to the table below.
    if (n(Script::Han) > 0 && n(Script::Han) >= n(Script::Latin)) return "zh-CN";
    struct Pick {
        Script script;
        const char* tag;
    };
    constexpr std::array<Pick, 8> kByScript{{{Script::Latin, "en-US"},
                                             {Script::Han, "zh-CN"},
                                             {Script::Cyrillic, "ru"},
                                             {Script::Greek, "el"},
                                             {Script::Arabic, "ar"},
                                             {Script::Hebrew, "he"},
                                             {Script::Thai, "th"},
                                             {Script::Devanagari, "hi"}}};
    const Pick* best = nullptr;
    // The strict comparison leaves a tie with the earlier entry in the table.
    for (const auto& p : kByScript)
        if (n(p.script) > 0 && (!best || n(p.script) > n(best->script))) best = &p;
    // Digits, blanks and punctuation count for no listed script, so a text of nothing else is
    // "und".
    return best ? best->tag : "und";
}

// Latin letters of the text, and how many of them are beyond English's (é, ß, ñ).
std::pair<int, int> latinLetters(std::string_view utf8) {
    int all = 0, beyond = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        auto cp = nextCodePoint(utf8, at);
        if (!cp) break;
        if (scriptOf(*cp) != Script::Latin) continue;
        ++all;
        if (*cp >= 0x80) ++beyond;
    }
    return {all, beyond};
}

// Below this many letters a Latin text is a few words, and the detector's statistics find
// them in many languages.
constexpr int kFewLatinLetters = 40;

std::string tagOf(CLD2::Language language) {
    const std::string code = CLD2::LanguageCode(language);
    if (code == "en") return "en-US";
    // Simplified and traditional alike: the Mandarin voice reads both.
    if (code == "zh" || code == "zh-Hant") return "zh-CN";
    return code;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size())
        if (!nextCodePoint(text, at)) return false;
    return true;
}

std::string identifyLanguage(std::string_view utf8) {
    const std::string byScript = tagByScript(utf8);
    if (byScript == "und") return byScript;
    CLD2::Language top3[3];
    int percent3[3];
    double score3[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language found = CLD2::ExtDetectLanguageSummaryCheckUTF8(
        utf8.data(), static_cast<int>(utf8.size()), true, nullptr, CLD2::kCLDFlagBestEffort, top3, percent3, score3,
        nullptr, &textBytes, &reliable, &validPrefix);
    if (found == CLD2::UNKNOWN_LANGUAGE || found == CLD2::TG_UNKNOWN_LANGUAGE) return byScript;
    if (byScript == "en-US") {
        // A few English words pass for Kinyarwanda or Maltese even as a "reliable" answer; only
        // letters English does not use make another language likely enough to name it.
        const auto [letters, beyondEnglish] = latinLetters(utf8);
        if (letters < kFewLatinLetters && beyondEnglish == 0) return byScript;
    }
    std::string tag = tagOf(found);
    // Han without kana is Chinese, whatever a few characters made the detector think.
    if (byScript == "zh-CN" && tag == "ja") return byScript;
    // A short Latin text is often taken for a neighbour of English; only a reliable answer
    // overrides the writing system's guess there. Other scripts are told apart by the detector.
    if (!reliable && byScript == "en-US") return byScript;
    return tag;
}

}  // namespace petbackend
