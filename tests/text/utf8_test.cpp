/*
 * Pins down the repair of malformed UTF-8, one replacement character per rejected byte in these
 * cases, and checks that a logged line comes out repaired.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace {

TEST(TextUtf8Test, MalformedBytesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // "ab\xff\xfe" is split from "cd" because a hex escape takes in all hex digits that follow.
    // The case with a zero byte gives its length, or the string would end there.
    const Case cases[] = {
        {"plain", "plain"},
        {"猫 é", "猫 é"},
        {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},  // a real U+FFFD is valid text
        {"ab\xff\xfe"
         "cd",
         "ab" + r + r + "cd"},
        {"\x80", r},                          // stray continuation
        {"\xC3", r},                          // truncated at the end
        {"\xE7\x8C", r + r},                  // truncated three-byte sequence
        {"\xC0\xAF", r + r},                  // overlong '/'
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(pf::toValidUtf8(c.in), c.out);
        // Text is valid exactly when repair leaves it unchanged, so the table needs no column for
        // it.
        EXPECT_EQ(pf::isValidUtf8(c.in), c.in == c.out);
        EXPECT_TRUE(pf::isValidUtf8(pf::toValidUtf8(c.in)));
    }
}

TEST(TextUtf8Test, LogLinesAreValidText) {
    pf::log::Capture cap;
    pf::log::warning("key \"ab\xff\" unreadable");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].text, "key \"ab\xEF\xBF\xBD\" unreadable");
}

}  // namespace
