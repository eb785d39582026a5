#pragma once
// Language identification for the "which language" operation.
#include <string>
#include <string_view>

namespace petbackend {

// The language of a UTF-8 text as a tag: "zh-CN" for Chinese, "en-US" for English, the
// detector's code for any other language ("fr", "de", "ja"; traditional Chinese is "zh-CN" too),
// and "und" when the text holds no letters. The callers send only the first ten UTF-16 units of
// a message, too little for statistics alone, so an uncertain answer falls back to the
// writing system (Han: Chinese, kana: Japanese, Hangul: Korean, Latin: English, …); so does a
// short Latin text with no letter beyond English's, whatever the statistics say.
std::string identifyLanguage(std::string_view utf8);

// Whether the text is valid UTF-8 (query values are decoded bytes and may be anything).
bool isValidUtf8(std::string_view text);

}  // namespace petbackend
