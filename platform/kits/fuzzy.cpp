/*
 * Decodes texts to code points, counts their longest common subsequence and rounds that count to a
 * score. A Matcher builds one bit mask per distinct pattern letter when constructed and stays
 * unchanged afterwards; lcs() then walks the other text once, clearing bits whose number is the
 * common length. ratioPlain() gets the same count from an edit-distance table, and both paths end
 * in ratioFromCommon().
 */
#include "platform/kits/fuzzy.h"

#include <algorithm>

namespace pf::fuzzy {

std::u32string codePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow. C3 A9 gives extra 1 and the bits
        // 3, then 3 << 6 | 0x29 = 0xE9.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            // Invalid bytes stay letters of their own, apart from every code point.
            out += static_cast<char32_t>(0x110000 + b);
            // Only the lead byte is consumed, so a valid letter right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

int ratioFromCommon(std::size_t common, std::size_t total) {
    if (total == 0) return 100;
    // 200·common / total, rounded half to even, in whole numbers.
    uint64_t num = 200 * static_cast<uint64_t>(common);
    // 3 common of 16 is 37.5 and goes to 38; 5 of 16 is 62.5 and stays at 62.
    uint64_t q = num / total, r = num % total;
    if (2 * r > total || (2 * r == total && (q & 1))) ++q;
    return static_cast<int>(q);
}

Matcher::Matcher(std::string_view pattern) {
    std::u32string p = codePoints(pattern);
    length_ = p.size();
    // Rounded up: 64 letters take one word, 65 take two, and an empty pattern takes none.
    words_ = (length_ + 63) / 64;
    ascii_.assign(128 * words_, 0);
    zero_.assign(words_, 0);
    for (size_t i = 0; i < p.size(); ++i) {
        uint64_t bit = uint64_t{1} << (i % 64);
        if (p[i] < 128) {
            ascii_[p[i] * words_ + i / 64] |= bit;
        } else {
            auto& m = other_[p[i]];
            if (m.empty()) m.assign(words_, 0);
            m[i / 64] |= bit;
        }
    }
}

// Points at words_ consecutive words. Letters absent from the pattern share the zero mask, so a
// lookup inserts nothing.
const uint64_t* Matcher::maskOf(char32_t c) const {
    if (c < 128) return &ascii_[c * words_];
    auto it = other_.find(c);
    return it == other_.end() ? zero_.data() : it->second.data();
}

std::size_t Matcher::lcs(const std::u32string& other) const {
    if (length_ == 0 || other.empty()) return 0;
    if (words_ == 1) {
        // A cleared bit counts as one common letter. Pattern "ab" against "b": u is 2, the sum
        // wraps to 1, and the OR leaves just bit 1 clear.
        uint64_t s = ~uint64_t{0};
        for (char32_t c : other) {
            uint64_t m = *maskOf(c);
            uint64_t u = s & m;
            s = (s + u) | (s - u);
        }
        // Shifting a 64-bit value by 64 is undefined, hence the separate case. The mask drops bits
        // past the pattern's end.
        uint64_t valid = length_ == 64 ? ~uint64_t{0} : (uint64_t{1} << length_) - 1;
        return static_cast<std::size_t>(__builtin_popcountll(~s & valid));
    }
    std::vector<uint64_t> s(words_, ~uint64_t{0});
    for (char32_t c : other) {
        const uint64_t* m = maskOf(c);
        uint64_t carry = 0;
        for (size_t w = 0; w < words_; ++w) {
            uint64_t u = s[w] & m[w];
            uint64_t sum = s[w] + u;
            // The addition runs across words, so either of its two steps may carry. The
            // subtraction needs no borrow, as u is a subset of s[w].
            uint64_t carryOut = sum < s[w] ? 1 : 0;
            sum += carry;
            carryOut |= (sum < carry) ? 1 : 0;
            s[w] = sum | (s[w] - u);
            carry = carryOut;
        }
    }
    std::size_t common = 0;
    for (size_t w = 0; w < words_; ++w) {
        size_t bits = std::min<size_t>(64, length_ - w * 64);
        uint64_t valid = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
        common += static_cast<std::size_t>(__builtin_popcountll(~s[w] & valid));
    }
    return common;
}

int Matcher::ratio(const std::u32string& other) const {
    return ratioFromCommon(lcs(other), length_ + other.size());
}

int Matcher::ratio(std::string_view other) const {
    return ratio(codePoints(other));
}

int ratio(std::string_view a, std::string_view b) {
    // The shorter text is the pattern: fewer words per step.
    std::u32string ca = codePoints(a), cb = codePoints(b);
    if (ca.size() <= cb.size()) return Matcher(a).ratio(cb);
    return Matcher(b).ratio(ca);
}

int ratioPlain(std::string_view a, std::string_view b) {
    std::u32string x = codePoints(a), y = codePoints(b);
    const size_t n = x.size(), m = y.size();
    std::vector<size_t> prev(m + 1), cur(m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= m; ++j) {
            size_t sub = prev[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 2);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
        }
        std::swap(prev, cur);
    }
    const size_t total = n + m;
    // For "ab" and "b" the distance is 1 of 3, so (3 - 1) / 2 = 1 common letter and a score of 67.
    return ratioFromCommon((total - prev[m]) / 2, total);
}

}  // namespace pf::fuzzy
