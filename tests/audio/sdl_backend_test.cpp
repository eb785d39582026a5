// The SDL2 devices under SDL's dummy driver: nothing here may fail or block, whatever
// devices the driver reports, and the write position still follows the mix clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/log/log.h"

using namespace pf;

namespace {

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

TEST_F(SdlAudioTest, OutputTakesTheMix) {
    AudioSystem audio;
    auto out = std::make_unique<SdlOutput>(audio.sampleRate(), audio.channels());
    audio.setOutput(std::move(out));
    for (int i = 0; i < 30; ++i) audio.mix(1.0f / 30);  // more than the queue limit: must not grow or block
    EXPECT_EQ(audio.framesMixed(), 48000);
}

TEST_F(SdlAudioTest, CaptureWithOrWithoutDevices) {
    AudioSystem audio;
    audio.setCapture(std::make_unique<SdlCapture>());
    auto devices = audio.microphoneDevices();
    log::Capture logs;
    auto clip = audio.startMicrophone("", true, 2, 10000);
    if (devices.empty()) {
        EXPECT_EQ(clip, nullptr);
        EXPECT_TRUE(logs.contains("no microphone"));
        return;
    }
    if (!clip) GTEST_SKIP() << "the driver lists \"" << devices[0] << "\" but cannot open it";
    for (int i = 0; i < 10; ++i) audio.mix(0.05f);
    EXPECT_TRUE(audio.isRecording(""));
    EXPECT_EQ(audio.microphonePosition(""), 5000);
}

}  // namespace
