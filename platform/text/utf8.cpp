/*
 * Decodes UTF-8 strictly, one code point at a time, and builds a validity check and a repair pass
 * on that decoder. Both hand it their index by reference and tell a bad byte from a genuine U+FFFD
 * by how far the index moved. Valid text is copied whole; other text is decoded a second time to
 * patch it.
 */
#include "platform/text/utf8.h"

namespace pf {

uint32_t decodeUtf8At(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t extra = 0;
    // The smallest value each length may carry: C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    uint32_t cp = 0, min = 0;
    if ((c & 0xE0u) == 0xC0u) {
        extra = 1, cp = c & 0x1Fu, min = 0x80;
    } else if ((c & 0xF0u) == 0xE0u) {
        extra = 2, cp = c & 0x0Fu, min = 0x800;
    } else if ((c & 0xF8u) == 0xF0u) {
        extra = 3, cp = c & 0x07u, min = 0x10000;
    } else {
        ++i;  // a stray continuation byte or 0xF8…0xFF
        return kReplacementCodePoint;
    }
    // Keeps the loop below within the text: E2 82 alone needs index 2 of size 2.
    if (i + extra >= s.size()) {  // truncated at the end
        ++i;
        return kReplacementCodePoint;
    }
    for (size_t k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0u) != 0x80u) {
            ++i;
            return kReplacementCodePoint;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacementCodePoint;
    }
    i += extra + 1;
    return cp;
}

namespace {

// A replacement that consumed one byte stands for a malformed one; a U+FFFD in the text itself
// consumes three.
bool malformed(size_t consumed, uint32_t cp) {
    return cp == kReplacementCodePoint && consumed == 1;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const uint32_t cp = decodeUtf8At(s, i);
        if (malformed(i - at, cp)) return false;
    }
    return true;
}

std::string toValidUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const uint32_t cp = decodeUtf8At(s, i);
        if (malformed(i - at, cp))
            out += "\xEF\xBF\xBD";
        else
            out.append(s.substr(at, i - at));
    }
    return out;
}

}  // namespace pf
