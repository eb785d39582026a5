// The service's operations as sent (paths, query keys, encoded values) and what their bodies give.
#include "companion/BackendApi.h"
#include "platform/audio/audio.h"
#include "tests/companion/companion_fixture.h"

using namespace companion_test;
using pet::BackendApi;

namespace {

// run() sends the request, lets one frame pass for the answer to arrive and hands the same request
// back for reading. Answers must be registered with services before it is called.
class BackendApiTest : public CompanionTest {
protected:
    std::shared_ptr<pf::WebRequest> run(std::shared_ptr<pf::WebRequest> r) {
        pf::web().send(r);
        game.frames(1);
        return r;
    }
};

// The limit counts UTF-16 units, not bytes or characters. Each Chinese character here is one unit,
// so ten remain; each emoji is two, so five fill the limit. In the last row nine letters plus an
// emoji would make 11, so the whole emoji is dropped.
TEST(BackendApiTextTest, FirstUtf16UnitsAndEmotionLabels) {
    EXPECT_EQ(BackendApi::firstUtf16Units("Hello wonderful world", 10), "Hello wond");
    EXPECT_EQ(BackendApi::firstUtf16Units("short", 10), "short");
    EXPECT_EQ(BackendApi::firstUtf16Units("你好，今天天气怎么样？我们", 10), "你好，今天天气怎么样");
    EXPECT_EQ(BackendApi::firstUtf16Units("😀😀😀😀😀😀", 10), "😀😀😀😀😀");
    EXPECT_EQ(BackendApi::firstUtf16Units("abcdefghi😀", 10), "abcdefghi");  // a pair is never cut
    // The label is what stands before the colon, without leading line breaks and one opening mark.
    // With no colon or nothing before it, the result is empty. The mark « takes two bytes in
    // UTF-8, so removing a single byte would spoil "fear".
    struct Case {
        const char *body, *label;
    } cases[] = {
        {"[joy: 0.9]", "joy"}, {"\n\n(sadness:1", "sadness"}, {"neutral", ""}, {":x", ""}, {"", ""}, {"\n", ""},
        {"«fear: 1", "fear"}};
    for (const Case& c : cases) EXPECT_EQ(BackendApi::emotionLabel(c.body), c.label) << c.body;
}

TEST_F(BackendApiTest, QueriesCarryTheirValuesEncoded) {
    BackendApi api = BackendApi::fromSettings();
    services.answer("/api/whichlang", {200, "en-US"});
    services.answer("/api/translate", {200, "Bonjour"});
    services.answer("/api/emotion", {200, "[joy: 1]"});
    EXPECT_EQ(run(api.whichlang("Hello & good night, friend"))->text(), "en-US");
    EXPECT_EQ(run(api.translate("Hello?", "fr-FR"))->text(), "Bonjour");
    EXPECT_EQ(run(api.emotion("I am happy! 100%"))->text(), "[joy: 1]");
    auto seen = services.seen();
    ASSERT_EQ(seen.size(), 3u);
    // Language detection sends only the first ten units of the text, whereas the 16 characters
    // given to emotion arrive whole below. The &, ? and % would break the query if they were not
    // encoded.
    EXPECT_EQ(seen[0].params.at("text"), "Hello & go");
    EXPECT_EQ(seen[1].params.at("text"), "Hello?");
    EXPECT_EQ(seen[1].params.at("to"), "fr-FR");
    EXPECT_EQ(seen[2].params.at("say"), "I am happy! 100%");
}

TEST_F(BackendApiTest, SpeechBodiesAreWavAudio) {
    std::vector<float> v(2205, 0.5f);
    auto good = pf::encodeWav(v.data(), 2205, 1, 22050);
    // The header survives in these 100 bytes, but it promises more samples than the body still
    // holds.
    std::string truncated(good.begin(), good.begin() + 100);
    std::string eightBit(good.begin(), good.end());
    eightBit[34] = 8;  // bits per sample
    struct Case {
        std::string body;
        pf::WebResult result;
    } cases[] = {{std::string(good.begin(), good.end()), pf::WebResult::Success},
                 {truncated, pf::WebResult::DataProcessingError},
                 {eightBit, pf::WebResult::DataProcessingError},
                 {"", pf::WebResult::DataProcessingError}};
    for (const Case& c : cases) {
        services.answer("/api/speech", {200, c.body, "audio/wav"});
        auto r = run(BackendApi::fromSettings().speech("你好", "zh-CN", "normal"));
        EXPECT_EQ(r->result(), c.result) << r->error();
        // Every answer has status 200, so only decoding the body separates the rows, and a clip
        // exists just when that succeeds.
        EXPECT_EQ(static_cast<bool>(r->audioClip()), c.result == pf::WebResult::Success);
    }
    auto seen = services.seen().back();
    EXPECT_EQ(seen.params.at("text"), "你好");
    EXPECT_EQ(seen.params.at("lang"), "zh-CN");
    EXPECT_EQ(seen.params.at("tone"), "normal");
}

TEST_F(BackendApiTest, NoServiceSetFailsAtOnceAsAConnectionError) {
    for (const char* base : {"", "ftp://host", "/etc"}) {
        auto r = BackendApi(base).whichlang("hello");
        // Sent without run(), so no frame passes: the request must be done as soon as send
        // returns.
        pf::web().send(r);
        EXPECT_TRUE(r->isDone()) << base;
        EXPECT_EQ(r->result(), pf::WebResult::ConnectionError) << base;
    }
}

}  // namespace
