// Text through the fonts: UTF-8 decoding of bad bytes, ink for Latin and Chinese glyphs,
// measurements that grow and wrap, the atlas growing without losing glyphs, a missing font.
#include "platform/ui/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"

namespace {

using pf::ui::Fonts;
using pf::ui::TextStyle;

// Decodes a whole string one step at a time. decodeUtf8 takes i by reference and moves it past the
// bytes it used, so the loop has no increment of its own.
std::vector<uint32_t> decodeAll(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        size_t before = i;
        out.push_back(pf::ui::decodeUtf8(s, i));
        // A step that consumes nothing is recorded as a failure even when the code points returned
        // look right.
        if (i <= before) ADD_FAILURE() << "decoding did not move forward at " << before;
    }
    return out;
}

// The rule checked here is one replacement per rejected byte, not one per broken sequence. After a
// bad lead byte decoding resumes at the very next byte, so the 'a' after 0xE4 survives.
TEST(Utf8Test, MalformedBytesBecomeReplacementsAndDecodingGoesOn) {
    constexpr uint32_t R = pf::ui::kReplacementChar;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> expected;
    };
    // E4 BD A0 gives 4 << 12 | 0x3D << 6 | 0x20 = 0x4F60. The rejected sequences would otherwise
    // yield 0x2F (C0 AF), 0xD800 (ED A0 80) and 0x110000 (F4 90 80 80). Some literals are split in
    // two because a and b are hex digits and would be read as part of the \x escape before them.
    const Case cases[] = {
        {"ascii", "ab", {'a', 'b'}},
        {"two, three and four bytes", "\xc3\xa9\xe4\xbd\xa0\xf0\x9f\x98\x80", {0xE9, 0x4F60, 0x1F600}},
        {"stray continuation",
         "a\x80"
         "b",
         {'a', R, 'b'}},
        {"invalid lead byte", "\xff\xfe", {R, R}},
        {"truncated at the end", "a\xe4\xbd", {'a', R, R}},
        {"lead byte followed by ascii",
         "\xe4"
         "a",
         {R, 'a'}},
        {"overlong slash", "\xc0\xaf", {R, R}},
        {"surrogate", "\xed\xa0\x80", {R, R, R}},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {R, R, R, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeAll(c.bytes), c.expected);
    }
}

TEST(Utf8Test, MalformedTextLaysOutWithoutCrashing) {
    // The lead byte 0xC3 stands right before the newline. The newline must not be swallowed as its
    // continuation, since it is what guarantees the second line expected below. The last byte is a
    // lead byte with nothing after it.
    std::string bad = "ok\xff\xc3\n\xe4\xbd\xed\xa0\x80 tail\xf0";
    TextStyle style{24, 1, 60};
    pf::ui::TextBlock b = Fonts::shared().layout(bad, style);
    EXPECT_GE(b.lineWidths.size(), 2u);
    EXPECT_GT(b.width, 0);
    pf::ui::Text t;
    t.text = bad;
    EXPECT_GT(t.preferredWidth(), 0);
}

class FontTest : public ::testing::Test {
protected:
    // The shared instance keeps its atlas from test to test, so tests that depend on a fresh atlas
    // or on missing fonts construct their own Fonts.
    Fonts& fonts = Fonts::shared();

    // Most ink under any glyph of the text.
    int ink(const std::string& text, float size = 32) {
        int most = 0;
        for (const auto& g : fonts.layout(text, {size}).glyphs) most = std::max(most, fonts.inkIn(g.uv));
        return most;
    }
};

TEST_F(FontTest, LatinAndChineseGlyphsHaveInk) {
    ASSERT_TRUE(fonts.hasLatin());
    ASSERT_TRUE(fonts.hasCjk());
    struct Case {
        const char* text;
        size_t inkedGlyphs;
    };
    // Spaces take up width but produce no glyph, so "宠物 pet" counts 2 + 3 = 5 and two spaces count
    // 0.
    const Case cases[] = {{"Play", 4}, {"你好", 2}, {"宠物 pet", 5}, {"  ", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto b = fonts.layout(c.text, {32});
        EXPECT_EQ(b.glyphs.size(), c.inkedGlyphs);
        for (const auto& g : b.glyphs) EXPECT_GT(fonts.inkIn(g.uv), 128) << "a glyph without ink";
    }
}

TEST_F(FontTest, ChineseComesFromTheFallbackNotTheBox) {
    // The Latin font has no Chinese: without the fallback each character would be the same box.
    auto a = fonts.layout("你", {40}).glyphs;
    // Equal uv rectangles would mean both characters draw the same picture from the atlas, which
    // is how the missing-glyph box shows itself.
    auto b = fonts.layout("好", {40}).glyphs;
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0].uv, b[0].uv);
    EXPECT_GT(a[0].rect.width, 20) << "a full-width glyph";
}

TEST_F(FontTest, MeasurementGrowsWithTextAndSize) {
    struct Case {
        const char* shorter;
        float shorterSize;
        const char* longer;
        float longerSize;
    };
    // Each pair changes one thing: character count, a space and more letters, font size, letter
    // shape at equal count, or script at equal count.
    const Case cases[] = {
        {"a", 20, "ab", 20}, {"ab", 20, "ab cd", 20}, {"ab", 20, "ab", 40}, {"i", 20, "W", 20}, {"ab", 20, "你好", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shorter) + " < " + c.longer);
        EXPECT_LT(fonts.measure(c.shorter, {c.shorterSize}).x, fonts.measure(c.longer, {c.longerSize}).x);
    }
    EXPECT_EQ(fonts.measure("", {20}).x, 0);
    EXPECT_GT(fonts.measure("", {20}).y, 0) << "an empty text is one line high";
}

TEST_F(FontTest, TextWrapsAtTheMaxWidth) {
    const float size = 24;
    // The limits are built from measured widths, so the cases don't depend on the metrics of one
    // particular font. The extra 1 added to them keeps rounding from wrapping a word that just
    // fits.
    float hello = fonts.measure("hello", {size}).x;
    float two = fonts.measure("你好", {size}).x;
    float words = std::max(hello, fonts.measure("world", {size}).x);
    float lineHeight = fonts.layout("x", {size}).lineHeight;
    struct Case {
        const char* text;
        float maxWidth;
        size_t lines;
    };
    const Case cases[] = {
        {"hello world", 0, 1},                       // no limit
        {"hello world", hello * 3, 1},               // fits
        {"hello world", words + 1, 2},               // between the words
        {"hello hello hello", hello + 1, 3},         //
        {"hello\nworld", 0, 2},                      // explicit break
        {"hello\n", 0, 2},                           // a break at the end starts an empty line
        {"hellohellohello", hello + 1, 3},           // a long word is cut
        {"你好世界你好", two + 1, 3},                // Chinese wraps between any two characters
        {"你好hello", std::max(two, hello) + 1, 2},  // a Latin word after CJK may start a line
        {"hello          hello", hello + 1, 2},      // spaces at a wrap take no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.maxWidth));
        auto b = fonts.layout(c.text, {size, 1, c.maxWidth});
        EXPECT_EQ(b.lineWidths.size(), c.lines);
        EXPECT_FLOAT_EQ(b.height, lineHeight * static_cast<float>(c.lines));
        // A maxWidth of 0 means no limit, so there is no bound to check.
        if (c.maxWidth > 0) {
            EXPECT_LE(b.width, c.maxWidth);
        }
    }
    // Two lines at spacing 1.5 make 2 * 1.5 = 3 line heights: the spacing scales the last line as
    // well as the gaps between lines.
    EXPECT_FLOAT_EQ(fonts.layout("a\nb", {size, 1.5f}).height, lineHeight * 3) << "line spacing 1.5";
}

TEST_F(FontTest, TextPreferredSizesComeFromTheFont) {
    pf::ui::Text t;
    t.fontSize = 30;
    t.text = "hello world";
    EXPECT_FLOAT_EQ(t.preferredWidth(), fonts.measure(t.text, {30}).x);
    float one = t.preferredHeight();
    // At 60% of its full width the text no longer fits on one line, but either word alone still
    // does.
    EXPECT_GT(t.preferredHeight(t.preferredWidth() * 0.6f), one) << "wrapped to two lines";
    t.lineSpacing = 2;
    EXPECT_FLOAT_EQ(t.preferredHeight(), one * 2);
}

TEST(FontAtlasTest, GrowsWhenFullAndKeepsEveryGlyph) {
    Fonts fonts;
    ASSERT_TRUE(fonts.hasCjk());
    std::string first = "你";
    auto before = fonts.layout(first, {64}).glyphs;
    ASSERT_EQ(before.size(), 1u);
    int width = fonts.atlas().width;
    uint64_t generation = fonts.atlasGeneration();

    // Far more 64-pixel glyphs than a 512 × 512 atlas holds.
    std::string many;
    // Writes 200 consecutive code points as three-byte UTF-8; 0x4E01 becomes E4 B8 81. At a
    // nominal 64 × 64 each they need 819,200 pixels, against 262,144 in a 512 × 512 atlas.
    for (uint32_t cp = 0x4E01; cp < 0x4E01 + 200; ++cp) {
        many += static_cast<char>(0xE0 | (cp >> 12));
        many += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // The atlas grows during this single call, so glyphs placed before the growth must still come
    // back with uv rectangles that match the final atlas.
    auto all = fonts.layout(many, {64}).glyphs;
    EXPECT_GT(fonts.atlas().width, width);
    // The generation changes with a repack, which tells holders of older uv rectangles that they
    // are stale.
    EXPECT_NE(fonts.atlasGeneration(), generation);
    for (const auto& g : all) ASSERT_GT(fonts.inkIn(g.uv), 128) << "a glyph lost its ink in the repack";
    // Laid out again because the rectangles in before belong to the old atlas.
    auto after = fonts.layout(first, {64}).glyphs;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(fonts.inkIn(after[0].uv), 128) << "the first glyph moved with the repack";
    const pf::Texture& atlas = fonts.atlas();
    EXPECT_EQ(atlas.rgba.size(), static_cast<size_t>(atlas.width * atlas.height * 4));
}

TEST(FontAtlasTest, AMissingFontIsOneErrorAndDrawsNothing) {
    pf::log::Capture log;
    Fonts fonts({"/nonexistent/latin.ttf", "/nonexistent/cjk.ttc", "", ""});
    EXPECT_FALSE(fonts.hasLatin());
    EXPECT_FALSE(fonts.hasCjk());
    EXPECT_EQ(log.count("/nonexistent/latin.ttf"), 1);
    EXPECT_EQ(log.count("/nonexistent/cjk.ttc"), 1);
    auto b = fonts.layout("hello 你好", {20, 1, 50});
    EXPECT_TRUE(b.glyphs.empty());
    EXPECT_GT(b.width, 0) << "laid out with estimates";
    fonts.layout("again", {20});
    EXPECT_EQ(log.count("nonexistent"), 2) << "logged once, not per text";
}

TEST(FontAtlasTest, WithoutTheFallbackChineseShowsAsBoxes) {
    pf::log::Capture log;
    Fonts fonts({pf::ui::defaultFontPaths().latin, "/nonexistent/cjk.ttc", "", ""});
    ASSERT_TRUE(fonts.hasLatin());
    auto a = fonts.layout("你", {40}).glyphs;
    auto b = fonts.layout("好", {40}).glyphs;
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].uv, b[0].uv) << "both the Latin font's box";
}

// Chat texts carry emoji: drawn from the symbol face, each its own picture, and the joiners
// and variation selectors that only pick a colour style take no room. Without the face they
// are the Latin font's box, and the text still lays out.
TEST(FontAtlasTest, EmojiComeFromTheSymbolFaceOrFallBackToBoxes) {
    pf::ui::FontPaths paths = pf::ui::defaultFontPaths();
    if (!std::filesystem::exists(paths.symbols)) GTEST_SKIP() << "no symbol font (scripts/setup-deps)";
    paths.emoji.clear();  // one colour here; the colour face has its own test
    // A private-use code point no face has: the Latin font's box.
    auto box = [](Fonts& f) { return f.layout("\U0010FFFD", {40}).glyphs.at(0).uv; };
    Fonts with(paths);
    auto dog = with.layout("\U0001F436\uFE0F", {40}).glyphs;
    auto pizza = with.layout("\U0001F355", {40}).glyphs;
    ASSERT_EQ(dog.size(), 1u) << "the variation selector draws nothing";
    ASSERT_EQ(pizza.size(), 1u);
    EXPECT_NE(dog[0].uv, box(with));
    EXPECT_NE(pizza[0].uv, box(with));
    EXPECT_NE(dog[0].uv, pizza[0].uv);
    EXPECT_GT(with.inkIn(dog[0].uv), 128);

    pf::log::Capture log;
    paths.symbols.clear();
    Fonts without(paths);
    auto a = without.layout("\U0001F436", {40}).glyphs;
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].uv, box(without));
    EXPECT_FALSE(log.contains("symbol font")) << "no face asked for, none missed";
}

// With the colour emoji face an emoji is a picture in its own colours, drawn white (untinted)
// by the painter; text beside it stays text.
TEST(FontAtlasTest, EmojiComeInColourFromTheColourFace) {
    pf::ui::FontPaths paths = pf::ui::defaultFontPaths();
    if (!std::filesystem::exists(paths.emoji)) GTEST_SKIP() << "no colour emoji font (scripts/setup-deps)";
    Fonts fonts(paths);
    auto b = fonts.layout("a\U0001F436", {40}).glyphs;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b[0].colour);
    EXPECT_TRUE(b[1].colour);
    EXPECT_GT(fonts.inkIn(b[1].uv), 128);
    EXPECT_NEAR(b[1].rect.height, 40, 12) << "scaled to the text's size";
    // Some texel under the picture has a colour that is not grey.
    const pf::Texture& t = fonts.atlas();
    int colourful = 0;
    for (int y = static_cast<int>(b[1].uv.y * t.height); y < static_cast<int>((b[1].uv.y + b[1].uv.height) * t.height);
         ++y)
        for (int x = static_cast<int>(b[1].uv.x * t.width); x < static_cast<int>((b[1].uv.x + b[1].uv.width) * t.width);
             ++x) {
            const uint8_t* p =
                &t.rgba[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4];
            if (p[3] > 128 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++colourful;
        }
    EXPECT_GT(colourful, 20);
}

}  // namespace
