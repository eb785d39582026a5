// Language tags for the short openings the game sends (its first ten UTF-16 units).
#include "backend/language.h"

#include <gtest/gtest.h>

#include "backend/responder.h"
#include "companion/BackendApi.h"

namespace {

TEST(BackendLanguageTest, TagsOfShortAndLongTexts) {
    struct Case {
        const char* text;
        const char* tag;
    } cases[] = {
        {"你好，我是小", "zh-CN"},
        {"今天天气很好，我们去公园玩吧", "zh-CN"},
        {"我喜歡小狗", "zh-CN"},  // traditional characters
        {"Hello, how", "en-US"},
        {"What is yo", "en-US"},
        {"hi", "en-US"},
        {"The little dog ran across the garden to find his favourite ball.", "en-US"},
        {"Bonjour, je m'appelle Marie et j'habite à Paris avec ma famille.", "fr"},
        {"Guten Morgen, wie geht es dir heute? Ich hoffe, es geht dir gut.", "de"},
        {"Hola, ¿cómo estás? Me gusta mucho jugar con mi perro en el parque.", "es"},
        {"こんにちは、元気", "ja"},
        {"안녕하세요 반갑", "ko"},
        {"Привет, как дела? Я очень рад тебя видеть сегодня.", "ru"},
        {"I am hurt", "en-US"},
        {"Bye bye! C", "en-US"},
        {"Größe und ", "de"},
        {"¿Dónde está", "es"},
        {"12345", "und"},
        {"", "und"},
        {"!!! ???", "und"},
    };
    for (const auto& c : cases) EXPECT_EQ(petbackend::identifyLanguage(c.text), c.tag) << c.text;
}

// What the game asks about is the opening of each reply it speaks: every English reply of the
// offline responder must read as English there, not as a language a few words resemble.
TEST(BackendLanguageTest, OpeningsOfTheRespondersRepliesKeepTheirLanguage) {
    int checked = 0;
    for (const petbackend::Topic& topic : petbackend::responderTopics())
        for (const std::string& reply : topic.replies) {
            for (std::size_t units : {10u, 40u, 1000u}) {
                std::string opening = pet::BackendApi::firstUtf16Units(reply, units);
                EXPECT_EQ(petbackend::identifyLanguage(opening), topic.chinese ? "zh-CN" : "en-US")
                    << topic.name << ": " << opening;
            }
            ++checked;
        }
    EXPECT_GT(checked, 0);
}

TEST(BackendLanguageTest, MalformedUtf8IsToldApart) {
    EXPECT_TRUE(petbackend::isValidUtf8("héllo 你好 😀"));
    // Each entry breaks UTF-8 in its own way: a byte that never occurs, a sequence cut after one
    // or two bytes, an overlong form, a surrogate, and a code point above U+10FFFF. The message
    // goes through unsigned char so that the first byte prints as 255 and not -1.
    for (const char* bad : {"\xff", "\xc3", "\xe4\xbd", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(petbackend::isValidUtf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
    // Never a crash on bytes that are not text.
    EXPECT_EQ(petbackend::identifyLanguage("\xff\xfe\xfd"), "und");
}

}  // namespace
