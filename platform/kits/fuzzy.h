#pragma once
// The common fuzzy-matching ratio of two texts: 100 × (sum of both lengths − edit distance) ÷
// (sum of both lengths), rounded half to even, where an insertion or a deletion costs 1 and a
// substitution 2. Letters are Unicode code points of the UTF-8 texts (a byte that is not valid
// UTF-8 counts as one letter), compared exactly. Two empty texts score 100.
//
// With those costs the distance is len(a) + len(b) − 2·LCS(a, b), so the ratio needs only the
// longest common subsequence, which a bit-parallel scan (Hyyrö's LCS bit vectors, 64 letters of
// the pattern a word) finds in O(⌈m/64⌉·n) instead of the O(m·n) table.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf::fuzzy {

std::u32string codePoints(std::string_view utf8);

// Scores one text against many: the pattern's bit masks are built once.
class Matcher {
public:
    explicit Matcher(std::string_view pattern);
    int ratio(std::string_view other) const;
    int ratio(const std::u32string& other) const;
    std::size_t length() const { return length_; }

private:
    std::size_t lcs(const std::u32string& other) const;
    const uint64_t* maskOf(char32_t c) const;

    std::size_t length_ = 0;
    std::size_t words_ = 0;
    std::vector<uint64_t> ascii_;  // 128 × words_
    std::unordered_map<char32_t, std::vector<uint64_t>> other_;
    std::vector<uint64_t> zero_;
};

int ratio(std::string_view a, std::string_view b);
// The same score from the plain dynamic-programming edit distance (for tests and benchmarks).
int ratioPlain(std::string_view a, std::string_view b);
// 100 × 2·common ÷ total, rounded half to even; 100 when total is 0.
int ratioFromCommon(std::size_t common, std::size_t total);

}  // namespace pf::fuzzy
