// The WAV reader takes what the game writes and refuses the rest; the writer's header is exact.
#include "backend/wav.h"

#include <gtest/gtest.h>

#include "tests/backend/backend_support.h"

using namespace backend_support;

namespace {

TEST(BackendWavTest, ReadsWhatTheGameWrites) {
    // The game's file: ten seconds of 16 kHz mono, 320044 bytes.
    std::vector<int16_t> samples(160000, 0);
    samples[0] = 32767, samples[1] = -32767, samples[159999] = 5;
    const std::string file = wavOf(samples, 16000, 1);
    ASSERT_EQ(file.size(), 320044u);
    const auto read = petbackend::readWav(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.audio.sampleRate, 16000);
    EXPECT_EQ(read.audio.channels, 1);
    EXPECT_EQ(read.audio.samples, samples);
}

TEST(BackendWavTest, SkipsOtherChunksAndReadsExtensiblePcm) {
    std::string file = wavOf({1, 2, 3, 4}, 44100, 2);
    // A LIST chunk of odd length (padded) between fmt and data.
    file.insert(36, std::string("LIST\x03\x00\x00\x00"
                                "abc\x00",
                                12));
    auto read = petbackend::readWav(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.audio.channels, 2);
    EXPECT_EQ(read.audio.samples, (std::vector<int16_t>{1, 2, 3, 4}));

    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format: a 40-byte fmt chunk.
    std::string ext = "RIFF" + std::string(4, '\0') + "WAVEfmt " + std::string("\x28\x00\x00\x00", 4);
    const unsigned char fmt[40] = {0xFE, 0xFF, 1,    0, 0x80, 0x3E, 0, 0,    0, 0x7D, 0,    0,   2, 0,
                                   16,   0,    22,   0, 16,   0,    4, 0,    0, 0,    1,    0,   0, 0,
                                   0,    0,    0x10, 0, 0x80, 0,    0, 0xAA, 0, 0x38, 0x9B, 0x71};
    ext.append(reinterpret_cast<const char*>(fmt), 40);
    ext += std::string("data\x04\x00\x00\x00\x07\x00\x08\x00", 12);
    read = petbackend::readWav(ext);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.audio.samples, (std::vector<int16_t>{7, 8}));
}

TEST(BackendWavTest, RefusesWhatIsNot16BitPcm) {
    std::string noData = wavOf({}, 16000, 1).substr(0, 36);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"nothing", "", "not a WAV"},
        {"text", "hello, this is not audio", "not a WAV"},
        {"RIFF of another kind",
         "RIFF\x04\x00\x00\x00"
         "AVI ",
         "not a WAV"},
        {"no fmt chunk", std::string("RIFF\x04\x00\x00\x00WAVE", 12), "no fmt"},
        {"no data chunk", noData, "no data"},
        {"8-bit", wavBytes({1, 1, 16000, 8}, "\x80\x80"), "8-bit"},
        {"24-bit", wavBytes({1, 1, 16000, 24}, std::string(6, '\0')), "24-bit"},
        {"float", wavBytes({3, 1, 16000, 32}, std::string(8, '\0')), "not PCM"},
        {"A-law", wavBytes({6, 1, 8000, 8}, "\x55\x55"), "not PCM"},
        {"no channels", wavBytes({1, 0, 16000, 16}, "\0\0"), "channels"},
        {"absurd rate", wavBytes({1, 1, 1000000, 16}, "\0\0"), "rate"},
        {"data past the end", wavBytes({}, std::string(100, '\0')).substr(0, 80), "truncated"},
        {"chunk size past the end", std::string("RIFF\x04\x00\x00\x00WAVEjunk\xff\xff\xff\xff", 20), "truncated"},
    };
    for (const auto& c : cases) {
        const auto read = petbackend::readWav(c.bytes);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.what << ": " << read.error;
    }
}

TEST(BackendWavTest, WritesAStandardHeader) {
    const std::vector<int16_t> samples{0, 1, -1, 32767};
    const std::string file = petbackend::writeWav(samples, 22050);
    EXPECT_EQ(file, wavOf(samples, 22050, 1));
}

TEST(BackendWavTest, ConvertsToMonoAtTheRecognitionRate) {
    // One second of 48 kHz stereo, left and right opposite: they cancel.
    petbackend::PcmAudio stereo{48000, 2, {}};
    for (int i = 0; i < 48000; ++i) stereo.samples.insert(stereo.samples.end(), {1000, -1000});
    auto mono = petbackend::toMono(stereo, 16000);
    EXPECT_NEAR(static_cast<double>(mono.size()), 16000.0, 2.0);
    EXPECT_TRUE(std::all_of(mono.begin(), mono.end(), [](int16_t s) { return std::abs(s) <= 1; }));
    // Already right: unchanged.
    petbackend::PcmAudio right{16000, 1, {5, -5, 32767, -32768}};
    EXPECT_EQ(petbackend::toMono(right, 16000), right.samples);
}

}  // namespace
