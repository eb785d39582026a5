#pragma once
// UTF-8 checks for text that comes from outside (typed, scripted, read from files): text is made
// valid where it enters, so that everything after it (drawing, dumps, logs, JSON) can rely on it.
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

inline constexpr uint32_t kReplacementCodePoint = 0xFFFD;

// The code point at s[i], moving i past it. Malformed bytes (stray continuations, truncated
// or overlong sequences, surrogates, values past U+10FFFF) give kReplacementCodePoint and
// consume one byte, so decoding always moves forward.
uint32_t decodeUtf8At(std::string_view s, size_t& i);

bool isValidUtf8(std::string_view s);
// `s` with every malformed byte replaced by U+FFFD; valid text comes back unchanged.
std::string toValidUtf8(std::string_view s);

}  // namespace pf
