// Clip sample access (the microphone ring relies on the wrap) and WAV read/write,
// including the damaged files that arrive from the network or disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

// Checks clips and the WAV codec on data small enough to work out by hand, with the expected log
// lines caught beside the results. Sample tests use clips whose values equal their own index, so a
// wrapped read shows where each float came from. Codec tests go both ways: bytes made by encodeWav
// are decoded, cut or patched, and a hand-built float file covers a layout encodeWav does not
// write. The last tests compare a recording streamed to disk block by block with the same samples
// encoded in one call, so both paths must agree byte for byte.
std::shared_ptr<AudioClip> countingClip(int frames, int channels) {
    std::vector<float> v(static_cast<size_t>(frames * channels));
    std::iota(v.begin(), v.end(), 0.0f);
    return AudioClip::fromSamples("count", std::move(v), channels, 1000);
}

// ---- clips

TEST(AudioClipTest, CreateRejectsImpossibleShapes) {
    // Each row spoils one field and leaves the other two valid, so a refusal can only come from
    // that field.
    struct Case {
        int length, channels, frequency;
    } cases[] = {{0, 1, 1000}, {-5, 1, 1000}, {10, 0, 1000}, {10, 17, 1000}, {10, 1, 0}};
    for (auto c : cases) {
        // A fresh capture for each row makes the count of one line apply to that row alone.
        log::Capture logs;
        EXPECT_EQ(AudioClip::create("bad", c.length, c.channels, c.frequency), nullptr);
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.lines()[0].level, log::Level::Error);
    }
    // 150000 frames at 10000 Hz last 15 s, and one channel means as many floats as frames.
    auto ok = AudioClip::create("Microphone", 150000, 1, 10000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->samples(), 150000);
    EXPECT_FLOAT_EQ(ok->length(), 15.0f);
    EXPECT_EQ(ok->data().size(), 150000u);
}

TEST(AudioClipTest, FromSamplesNeedsWholeFrames) {
    log::Capture logs;
    // Three floats over two channels would leave the second frame half filled.
    EXPECT_EQ(AudioClip::fromSamples("odd", {1, 2, 3}, 2, 1000), nullptr);
    EXPECT_TRUE(logs.contains("whole frames"));
}

TEST(AudioClipTest, GetDataWrapsRoundTheEnd) {
    auto mono = countingClip(10, 1);
    // Both clips hold ten floats, but here frame f holds the values 2f and 2f + 1, so offset 4
    // starts at the value 8.
    auto stereo = countingClip(5, 2);
    struct Case {
        AudioClip* clip;
        int offset, count;
        std::vector<float> expected;
    } cases[] = {
        {mono.get(), 2, 3, {2, 3, 4}},
        {mono.get(), 8, 4, {8, 9, 0, 1}},  // tail then head, as the ring copy needs
        {mono.get(), 12, 2, {2, 3}},       // offsets past the end wrap too
        {mono.get(), -2, 3, {8, 9, 0}},    // negative counts back from the end
        {mono.get(), 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
        {stereo.get(), 4, 4, {8, 9, 0, 1}},  // offset in frames, count in floats
    };
    for (auto& c : cases) {
        // Filled with -1, which no counting clip contains, so a slot that getData leaves unwritten
        // fails the comparison.
        std::vector<float> out(c.expected.size(), -1.0f);
        ASSERT_TRUE(c.clip->getData(out.data(), c.count, c.offset));
        EXPECT_EQ(out, c.expected) << "offset " << c.offset << " count " << c.count;
    }
}

TEST(AudioClipTest, SetDataAtAnOffsetWraps) {
    auto clip = AudioClip::create("ring", 6, 1, 1000);
    const float in[] = {1, 2, 3, 4};
    // From offset 4 of 6, the values 1 and 2 land in slots 4 and 5, then 3 and 4 wrap to slots 0
    // and 1. Slots 2 and 3 keep the zeros of a new clip.
    ASSERT_TRUE(clip->setData(in, 4, 4));
    EXPECT_EQ(clip->data(), (std::vector<float>{3, 4, 0, 0, 1, 2}));
}

TEST(AudioClipTest, BadBuffersAreRefused) {
    auto clip = countingClip(4, 1);
    log::Capture logs;
    EXPECT_FALSE(clip->getData(nullptr, 3, 0));
    EXPECT_FALSE(clip->setData(nullptr, 3, 0));
    float x;
    // The buffer is valid here, so it is the negative count alone that is refused.
    EXPECT_FALSE(clip->getData(&x, -1, 0));
    EXPECT_EQ(logs.count("audio: "), 3);
    EXPECT_EQ(clip->data()[0], 0.0f);
}

// ---- WAV

std::vector<uint8_t> floatWav(const std::vector<float>& samples, int channels, int rate) {
    // Written byte by byte, low byte first as RIFF wants, so the result does not depend on the
    // host's byte order or on the encoder under test.
    std::vector<uint8_t> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 8 + 16 for the format chunk, 8 +
    // 3 + 1 for LIST with its pad, and 8 + dataBytes for the data. Three mono samples give 48 + 12
    // = 60 in a file of 68 bytes.
    u32(4 + 8 + 16 + 8 + 3 + 1 + 8 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Format tag 3 is IEEE float in WAV; plain PCM would be 1.
    u16(3);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 4));
    u16(static_cast<uint16_t>(channels * 4));
    u16(32);
    tag("LIST");  // an odd-sized chunk before the data, padded to even
    // The size says 3 although four bytes follow. A reader that skips only 3 lands on the pad byte
    // and misses the data chunk.
    u32(3);
    for (uint8_t c : {'a', 'b', 'c', '\0'}) b.push_back(c);
    tag("data");
    u32(dataBytes);
    for (float f : samples) {
        uint32_t bits;
        // Copies the bit pattern; a cast would turn 0.5 into the integer 0.
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    return b;
}

TEST(WavTest, SixteenBitRoundTrip) {
    // Eight values make four stereo frames. They include both full-scale ends and 1e-5, which is
    // smaller than one 16-bit step of about 3e-5.
    std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 1e-5f, -0.999f};
    auto clip = AudioClip::fromSamples("voice", samples, 2, 22050);
    auto bytes = encodeWav(*clip);
    ASSERT_EQ(bytes.size(), 44u + samples.size() * 2);
    auto back = decodeWav(bytes, "voice");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->frequency(), 22050);
    EXPECT_EQ(back->samples(), 4);
    // One 16-bit step is the most a sample may move.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(back->data()[i], samples[i], 1.0 / 32768) << i;
    EXPECT_EQ(encodeWav(*back), bytes);  // decoding then encoding changes nothing
}

TEST(WavTest, ReadsThirtyTwoBitFloatAndSkipsOtherChunks) {
    std::vector<float> samples = {0.125f, -0.75f, 0.5f};
    auto clip = decodeWav(floatWav(samples, 1, 16000), "f32");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frequency(), 16000);
    // Floats are stored whole, so unlike the 16-bit trip this compares exactly.
    EXPECT_EQ(clip->data(), samples);
}

TEST(WavTest, SaveAndLoadByPathNamesTheClipAfterTheFile) {
    auto dir = std::filesystem::temp_directory_path() / "pet_audio_wav_test";
    // Clears what an earlier run may have left. It also means the Audio folder does not exist, so
    // saveWav has to create it.
    std::filesystem::remove_all(dir);
    auto path = (dir / "Audio" / "test.wav").string();
    auto clip = AudioClip::fromSamples("rec", {0.1f, 0.2f, 0.3f}, 1, 10000);
    ASSERT_TRUE(saveWav(*clip, path));
    auto loaded = loadWav(path);
    ASSERT_TRUE(loaded);
    // The name comes from the file, not from the saved clip, which was called "rec".
    EXPECT_EQ(loaded->name, "test");
    EXPECT_EQ(loaded->samples(), 3);
    std::filesystem::remove_all(dir);

    log::Capture logs;
    EXPECT_EQ(loadWav((dir / "missing.wav").string()), nullptr);
    EXPECT_TRUE(logs.contains("cannot open"));
}

TEST(WavTest, DamagedFilesGiveNothingAndSayWhy) {
    // The image is 52 bytes: a 44-byte header and four 16-bit samples. The offsets used below
    // count on that layout.
    auto good = encodeWav(*AudioClip::fromSamples("g", {0.1f, 0.2f, 0.3f, 0.4f}, 1, 8000));
    // Keeps the first n bytes, where n must not pass 52. 12 stops after WAVE, 30 falls within the
    // format fields, 36 stops just before the data chunk, and 48 leaves 4 of the 8 data bytes.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // Changes one byte in a copy, so the rows don't affect each other. Byte 8 is the W of WAVE, 16
    // the low byte of the format chunk's size, 22 of the channel count and 34 of the bits per
    // sample.
    auto patched = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"header only", cut(12), "no format chunk"},
        {"inside fmt", cut(30), "truncated inside"},
        {"no data chunk", cut(36), "no data chunk"},
        {"inside data", cut(48), "truncated: data chunk"},
        {"not wave", patched(8, 'X'), "not a RIFF/WAVE"},
        {"8-bit", patched(34, 8), "unsupported sample format"},
        {"no channels", patched(22, 0), "inconsistent format"},
        {"format chunk too short", patched(16, 8), "format chunk too short"},
    };
    for (auto& c : cases) {
        log::Capture logs;
        EXPECT_EQ(decodeWav(c.bytes, "x"), nullptr) << c.what;
        EXPECT_TRUE(logs.contains(c.message)) << c.what << ": " << (logs.lines().empty() ? "" : logs.lines()[0].text);
        // Exactly one line: a decoder that went on after the first fault would log more.
        ASSERT_EQ(logs.lines().size(), 1u) << c.what;
        EXPECT_EQ(logs.lines()[0].level, log::Level::Error);
    }
}

}  // namespace

// ---- recording

namespace {

// Each byte is widened to unsigned before the shift; otherwise a top byte of 0x80 or more would be
// shifted into the sign of an int. The caller must make sure that at + 3 is inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Gives an empty vector when the file cannot be opened, which then fails the comparison with the
// expected bytes.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(WavTest, HeaderSizesAreWorkedOutIn64Bits) {
    struct Case {
        uint64_t dataBytes;
        uint32_t riff, data;
    };
    // The RIFF size is the data size plus 36, the 44-byte header less its first 8 bytes, so 1000
    // gives 1036. UINT32_MAX - 36 is the last size for which both fields fit; beyond it both are
    // pinned to UINT32_MAX. The last row would read as 8 if the size were cut to 32 bits.
    const Case cases[] = {{0, 36, 0},
                          {1000, 1036, 1000},
                          {UINT32_MAX - 36, UINT32_MAX, UINT32_MAX - 36},
                          {UINT32_MAX - 35, UINT32_MAX, UINT32_MAX},
                          {5ull << 30, UINT32_MAX, UINT32_MAX},
                          {(1ull << 32) + 8, UINT32_MAX, UINT32_MAX}};
    for (const Case& c : cases) {
        auto h = wavHeader(c.dataBytes, 2, 48000);
        ASSERT_EQ(h.size(), 44u);
        EXPECT_EQ(le32(h, 4), c.riff) << c.dataBytes;
        EXPECT_EQ(le32(h, 40), c.data) << c.dataBytes;
    }
    // A byte rate past 32 bits cannot be written, and says so instead of wrapping.
    log::Capture logs;
    // Four channels of 2 bytes at 2^30 Hz need 2^33 bytes a second.
    EXPECT_TRUE(encodeWav(std::vector<float>(4).data(), 1, 4, 1 << 30).empty());
    EXPECT_TRUE(logs.contains("cannot encode"));

    // What a recording past 4 GB leaves behind still reads, by the bytes that are there.
    auto bytes = wavHeader(5ull << 30, 1, 8000);
    // Only four data bytes follow a header whose size field is UINT32_MAX. That value is read as
    // "up to the end", whereas the "inside data" case above, with an ordinary size, is refused.
    for (int16_t s : {1000, -2000}) bytes.insert(bytes.end(), {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8)});
    auto clip = decodeWav(bytes, "long");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2);
}

TEST(WavTest, AStreamedRecordingHoldsNoSamplesAndWritesTheSameBytes) {
    auto dir = std::filesystem::temp_directory_path() / "pet_audio_stream_test";
    std::filesystem::remove_all(dir);
    std::vector<float> all;
    // 735 stereo frames are 1/60 s at 44100 Hz.
    std::vector<float> block(2 * 735);
    // The first pass ends the file with finishStream, the second leaves it to the destructor; the
    // bytes must be the same.
    for (bool finishedByHand : {true, false}) {
        const std::string path = (dir / (finishedByHand ? "a" : "b") / "rec.wav").string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        all.clear();
        {
            // The inner scope destroys the recorder before the file is read back, which is what
            // completes it in the second pass.
            VirtualOutput out;
            out.streamTo(path);
            for (int b = 0; b < 12; ++b) {
                // The sine runs on across blocks because its index starts at all.size(). Block 5
                // goes past full scale and block 7 carries a NaN, so the streamed and the one-call
                // encoding must also agree on how they treat those.
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = std::sin(0.01f * static_cast<float>(all.size() + i)) * (b == 5 ? 1.5f : 0.8f);
                if (b == 7) block[3] = std::nanf("");
                out.write(block.data(), 735, 2, 44100);
                all.insert(all.end(), block.begin(), block.end());
                // Checks capacity, not size, since a vector that was filled and then cleared would
                // still hold its memory.
                EXPECT_EQ(out.samples().capacity(), 0u) << "the recorder keeps no samples of its own";
            }
            EXPECT_EQ(out.frames(), 12 * 735);
            if (finishedByHand) {
                EXPECT_TRUE(out.finishStream());
            }
        }
        EXPECT_EQ(fileBytes(path), encodeWav(all.data(), 12 * 735, 2, 44100)) << "finished by hand " << finishedByHand;
    }
    log::Capture logs;
    VirtualOutput silent;
    silent.streamTo((dir / "none.wav").string());
    // Nothing was written before the finish, so there is no recording to complete.
    EXPECT_FALSE(silent.finishStream());
    EXPECT_TRUE(logs.contains("nothing was mixed"));
    // A recording into a folder that is not there is refused, and no folder is made for it.
    VirtualOutput lost;
    lost.streamTo((dir / "missing" / "rec.wav").string());
    lost.write(block.data(), 735, 2, 44100);
    // The refusal is read here, after a block was offered, as the streaming calls before it return
    // nothing that the test looks at.
    EXPECT_FALSE(lost.finishStream());
    EXPECT_TRUE(logs.contains("the folder " + (dir / "missing").string() + " does not exist"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}
