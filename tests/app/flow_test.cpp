// The whole app headless from its first screen, as scripts/flow.script runs it (with a tone
// in place of the spoken phrase): start screen, loading scene with its first ad, the home
// scene, the robot voice, an ad between actions, and the panels opened and closed by back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/script.h"
#include "tests/support/headless.h"

namespace {
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(FlowTest, StartScreenToHomeSceneWithRobotVoiceAdsAndPanels) {
    auto dir = testing_support::makeTempDir("petapp-flow");
    auto script = petapp::readFile(std::string(PET_SOURCE_DIR) + "/scripts/flow.script");
    ASSERT_TRUE(script);
    std::string text = std::regex_replace(*script, std::regex("mic wav out/phrase1.wav"), "mic tone 300 0.4 2");
    std::ofstream(dir / "flow.txt") << text;
    int status = 0;
    std::string out =
        testing_support::runPetapp("--headless --trace --data-dir " + (dir / "data").string() + " --script " +
                                       (dir / "flow.txt").string() + " --record-audio " + (dir / "flow.wav").string(),
                                   status);
    ASSERT_EQ(status, 0) << out;
    size_t start = out.find("[trace] scene StartScreen");
    size_t load = out.find("[trace] scene LoadScreen");
    size_t home = out.find("[trace] scene GameScene");
    ASSERT_NE(start, std::string::npos) << out;
    ASSERT_NE(load, std::string::npos) << out;
    ASSERT_NE(home, std::string::npos) << out;
    EXPECT_LT(start, load);
    EXPECT_LT(load, home);
    EXPECT_NE(out.find("RECORD_AUDIO permission granted!"), std::string::npos);
    // The first-load ad, then the one between the second and third action.
    EXPECT_EQ(count(out, "[trace] ad interstitial show"), 2) << out;
    EXPECT_EQ(count(out, "[trace] ad interstitial close"), 2) << out;
    EXPECT_LT(out.rfind("[trace] ad interstitial close"), out.find("[trace] event Husky MoveComplete 3"))
        << "the third action waits for the ad to close";
    EXPECT_NE(out.find("\"MixerName\":{\"type\":\"string\",\"value\":\"Robot\"}"), std::string::npos);
    EXPECT_NE(out.find("[trace] state Husky RepeatStateMachine Speak"), std::string::npos);
    // The card covers the screen while the ad shows; back opens the exit panel.
    EXPECT_NE(out.find("\"name\":\"InterstitialAd\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"name\":\"ExitPanel\""), std::string::npos) << out;
    EXPECT_GT(std::filesystem::file_size(dir / "flow.wav"), 1000u);
    std::filesystem::remove_all(dir);
}

TEST(FlowTest, TheSameScriptAndSeedGiveTheSameRunTwice) {
    auto dir = testing_support::makeTempDir("petapp-twice");
    std::ofstream(dir / "s.txt") << "wait 6\nmic noise 0.3 1.5\nmic silence 4\nwait 8\ntouch Head\nwait 3\n"
                                    "click ClickPlayerAni 5\nwait 5\ndump scene\ndump prefs\nquit\n";
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        std::string data = (dir / ("data" + std::to_string(i))).string();
        std::string wav = (dir / ("run" + std::to_string(i) + ".wav")).string();
        outputs[i] = testing_support::runPetapp("--headless --trace --seed 11 --data-dir " + data + " --script " +
                                                    (dir / "s.txt").string() + " --record-audio " + wav,
                                                status);
        ASSERT_EQ(status, 0) << outputs[i];
        // The data directory is named in the log; it is the only thing that differs.
        for (size_t at; (at = outputs[i].find(data)) != std::string::npos;) outputs[i].replace(at, data.size(), "DATA");
        for (size_t at; (at = outputs[i].find(wav)) != std::string::npos;) outputs[i].replace(at, wav.size(), "WAV");
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    auto a = petapp::readFile((dir / "run0.wav").string());
    auto b = petapp::readFile((dir / "run1.wav").string());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == *b) << "the recorded mix differs between two identical runs";
    std::filesystem::remove_all(dir);
}
