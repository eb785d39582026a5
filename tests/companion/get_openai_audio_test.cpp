// The WAV writer's file and the transcription client's upload, its reply and every failure.
#include <cmath>
#include <fstream>
#include <limits>

#include "companion/GetOpenAIAudio.h"
#include "companion/SaveWav.h"
#include "platform/audio/audio.h"
#include "platform/core/file.h"
#include "tests/companion/companion_fixture.h"

using namespace companion_test;
using pet::GetOpenAIAudio;

namespace {

// Reads a little-endian number, whatever the byte order of the machine. Going through unsigned
// char matters: a byte of 0x80 or more in a signed char would be extended with ones and spoil the
// higher bytes. The caller makes sure that four bytes are there.
uint32_t u32At(const std::string& b, size_t at) {
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
int16_t s16At(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::string readAll(const std::filesystem::path& p) {
    std::string why;
    // A file that cannot be read becomes an empty string, so the size checks that follow the call
    // fail before any index is used.
    return pf::readWholeFile(p, 1u << 30, why).value_or("");
}

class SaveWavTest : public CompanionTest {};

TEST_F(SaveWavTest, TenSecondsAtSixteenKilohertzHasThePartsSizes) {
    auto clip = pf::AudioClip::create("Microphone", 160000, 1, 16000);
    ASSERT_TRUE(pet::SaveWav::Save("/Audio/test.wav", *clip));
    std::string b = readAll(game.dataDir() / "Audio/test.wav");
    // 160000 samples of 2 bytes are 320000 bytes of data, and the header adds 44. The RIFF size
    // leaves out its own first 8 bytes: 320044 - 8 = 320036.
    ASSERT_EQ(b.size(), 320044u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32At(b, 4), 320036u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(b, 16), 16u);
    // Two 16-bit fields share this word: the format is in the low half, the channel count in the
    // high half. The words at 32 are split the same way.
    EXPECT_EQ(u32At(b, 20) & 0xFFFF, 1u);  // PCM
    EXPECT_EQ(u32At(b, 20) >> 16, 1u);     // channels
    EXPECT_EQ(u32At(b, 24), 16000u);       // rate
    EXPECT_EQ(u32At(b, 28), 32000u);       // byte rate
    EXPECT_EQ(u32At(b, 32) & 0xFFFF, 2u);  // block align
    EXPECT_EQ(u32At(b, 32) >> 16, 16u);    // bits
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32At(b, 40), 320000u);
    EXPECT_TRUE(game.log().contains((game.dataDir() / "Audio/test.wav").string()));
}

TEST_F(SaveWavTest, SamplesAreScaledBy32767AndTruncated) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> in{1.0f, -1.0f, 0.5f, -0.5f, 0.0f, 2.0f, -3.0f, nan};
    // 0.5 * 32767 is 16383.5 and is cut towards zero, so -0.5 gives -16383. Values beyond 1 are
    // clamped first, which makes -3 come out as -32767 and not -32768, and NaN becomes silence.
    const int16_t want[] = {32767, -32767, 16383, -16383, 0, 32767, -32767, 0};
    auto clip = pf::AudioClip::fromSamples("c", in, 2, 8000);
    ASSERT_TRUE(pet::SaveWav::Save("/s.wav", *clip));
    std::string b = readAll(game.dataDir() / "s.wav");
    ASSERT_EQ(b.size(), 44u + 16u);
    // The byte rate covers both channels: 8000 frames of 2 samples of 2 bytes.
    EXPECT_EQ(u32At(b, 28), 8000u * 2 * 2);
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(s16At(b, 44 + 2 * i), want[i]) << i;
}

TEST(SaveWavNameTest, WavIsAppendedUnlessThereInAnyCase) {
    // The ending alone decides. Another extension is kept and gets .wav behind it, and a bare
    // "wav" without the dot is a name, not an ending.
    struct Case {
        const char *in, *out;
    } cases[] = {{"/Audio/test.wav", "/Audio/test.wav"},     {"/Audio/test.WAV", "/Audio/test.WAV"},
                 {"/Audio/test.Wav", "/Audio/test.Wav"},     {"/Audio/test", "/Audio/test.wav"},
                 {"/Audio/test.mp3", "/Audio/test.mp3.wav"}, {"wav", "wav.wav"}};
    for (const Case& c : cases) EXPECT_EQ(pet::SaveWav::fileNameFor(c.in), c.out);
}

class AudioClientTest : public CompanionTest {
protected:
    void SetUp() override {
        // The base has to run first: it sets the service address and creates the object to which
        // the client is added.
        CompanionTest::SetUp();
        audio = &object->add<GetOpenAIAudio>();
        game.frames(1);
        std::vector<float> v(16000, 0.1f);
        wav = pf::encodeWav(v.data(), 16000, 1, 16000);
        std::filesystem::create_directories(game.dataDir() / "Audio");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test sends it.
        std::ofstream(game.dataDir() / "Audio/test.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    void send() {
        audio->SendRequest("/Audio/test.wav");
        settle(*audio);
    }
    GetOpenAIAudio* audio = nullptr;
    std::vector<uint8_t> wav;
};

TEST_F(AudioClientTest, UploadsTheFileAndPassesTheText) {
    services.answer("/api/recog", {200, R"({"text":"hello there","lang":"en"})", "application/json"});
    send();
    ASSERT_EQ(receiver->audio.size(), 1u);
    EXPECT_EQ(receiver->audio[0].text, "hello there");
    EXPECT_FALSE(receiver->audio[0].isError);
    auto seen = services.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].contentType, "audio/wav");
    // Compared byte for byte with the file, so the header is uploaded along with the samples.
    EXPECT_EQ(seen[0].body, std::string(wav.begin(), wav.end()));
    // An empty transcription is passed on as it is.
    services.answer("/api/recog", {200, R"({"text":""})", "application/json"});
    send();
    ASSERT_EQ(receiver->audio.size(), 2u);
    EXPECT_EQ(receiver->audio[1].text, "");
    EXPECT_FALSE(receiver->audio[1].isError);
}

TEST_F(AudioClientTest, EveryFailureReachesTheReceiverAsAnError) {
    // The cases cover a bad status, broken JSON, a missing or non-string text, an empty body, a
    // late answer and a body of 100 MiB. errorHas is looked for both in the receiver's message and
    // in the log.
    struct Case {
        Answer answer;
        std::string errorHas;
    } cases[] = {
        {{400, "bad"}, "400"},
        {{503, "busy"}, "503"},
        {{200, "{\"text\":"}, "DataProcessingError: "},
        {{200, R"({"transcript":"hi"})"}, "no \"text\""},
        {{200, R"({"text":5})"}, "no \"text\""},
        {{200, ""}, "DataProcessingError: "},
        {{200, R"({"text":"late"})", "application/json", 1200}, "Request timeout"},
        {{200, "", "application/json", 0, 100u << 20}, "larger than the limit"},
    };
    // Shorter than the 1.2 s delay of the late case, and it applies to the other cases as well,
    // whose answers come without a delay.
    audio->timeLimit = 0.3f;
    for (const Case& c : cases) {
        // The receiver and the log are emptied for each case, or a message from the one before
        // could pass for this one's.
        receiver->audio.clear();
        game.log().clear();
        services.answer("/api/recog", c.answer);
        send();
        // Exactly one report per request: a failure must be neither swallowed nor delivered twice.
        ASSERT_EQ(receiver->audio.size(), 1u) << c.answer.body;
        EXPECT_TRUE(receiver->audio[0].isError);
        EXPECT_NE(receiver->audio[0].text.find(c.errorHas), std::string::npos) << receiver->audio[0].text;
        bool errorLogged = false;
        for (const auto& line : game.log().lines())
            errorLogged |= line.level == pf::log::Level::Error && line.text.find(c.errorHas) != std::string::npos;
        EXPECT_TRUE(errorLogged) << c.errorHas;
    }
    // Connection refused.
    receiver->audio.clear();
    pf::settings().set(std::string(pet::ServiceSettings::UrlSetting),
                       "http://127.0.0.1:" + std::to_string(testing_support::FakeServer::closedPort()));
    send();
    ASSERT_EQ(receiver->audio.size(), 1u);
    EXPECT_TRUE(receiver->audio[0].isError);
}

TEST_F(AudioClientTest, AMissingFileSendsNothingAndReportsNothing) {
    // A file that cannot be read is the exception to the rule above: it ends in a log line, and
    // the receiver hears nothing. Whoever waits for a transcription gets no call in this case.
    audio->SendRequest("/Audio/none.wav");
    settle(*audio);
    EXPECT_TRUE(receiver->audio.empty());
    EXPECT_TRUE(services.seen().empty());
    EXPECT_TRUE(game.log().contains("GetOpenAIAudio: cannot read"));
}

TEST_F(AudioClientTest, CancelReachesTheReceiverAsAnError) {
    // The delay of 300 ms keeps the request open when it is cancelled. The good answer must then
    // be dropped in favour of the one error.
    services.answer("/api/recog", {200, R"({"text":"x"})", "application/json", 300});
    audio->SendRequest("/Audio/test.wav");  // the routine sends at once
    audio->CancelRequest();
    settle(*audio);
    ASSERT_EQ(receiver->audio.size(), 1u);
    EXPECT_TRUE(receiver->audio[0].isError);
    EXPECT_EQ(receiver->audio[0].text, "Request aborted");
}

}  // namespace
