// The session script: parse errors carry their line, and a short script runs through
// petapp --headless with its dumps and trace lines on standard output.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "app/script.h"
#include "platform/render/material.h"
#include "tests/support/headless.h"

using petapp::parseScript;

TEST(ScriptTest, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;  // "" = valid
    };
    const Case cases[] = {
        {"wait 1\nframes 3\n# comment\n\n", ""},
        {"wait 1\njump 3\n", "line 2: unknown command \"jump\""},
        {"tap 10\n", "line 1: tap takes 2 number(s)"},
        {"swipe 1 2 3 4 x\n", "line 1: swipe: \"x\" is not a number"},
        {"key space\n", "line 1: key takes back or f9"},
        {"clock 5\n", "line 1: clock takes +SECONDS"},
        {"mic tone 440 0.5\n", "line 1: mic tone takes 3 number(s)"},
        {"permission microphone maybe\n", "line 1: permission takes: microphone granted|denied|ask-grant|ask-deny"},
        {"prefs set Coins int many\n", "line 1: prefs set: the value is not a number"},
        {"dump everything\n", "line 1: dump takes prefs, scene or ui"},
        {"click\n", "line 1: click needs a name"},
        {"screenshot\n", "line 1: screenshot takes one FILE.png"},
        {"screenshot out.jpg\n", "line 1: screenshot takes one FILE.png"},
        {"screenshot out/home.png\n", ""},
    };
    for (const Case& c : cases) {
        auto r = parseScript(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(ScriptTest, NamesAndTextValuesKeepTheirSpaces) {
    auto r = parseScript("click AnimalAniSet 13   # the eat button\nprefs set PlayerBirthday text  a b  c \n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[0].args, std::vector<std::string>{"AnimalAniSet 13"});
    EXPECT_EQ(r.commands[1].args, (std::vector<std::string>{"set", "PlayerBirthday", "text", "a b  c"}));
}

TEST(PetappTest, RunsAScriptHeadless) {
    auto dir = testing_support::makeTempDir("petapp-run");
    std::ofstream(dir / "s.txt") << "wait 3\n"
                                    "prefs set GameCoins int 321\n"
                                    "mic tone 440 0.5 1.2\n"
                                    "mic silence 3\n"
                                    "wait 6\n"
                                    "dump prefs\n"
                                    "click ClickPlayerAni 14\n"
                                    "frames 2\n"
                                    "dump ui\n"
                                    "quit\n"
                                    "wait 100\n";
    int status = 0;
    std::string out = testing_support::runPetapp("--headless --trace --data-dir " + (dir / "data").string() +
                                                     " --script " + (dir / "s.txt").string() + " --assets-check",
                                                 status);
    // An unknown option is refused before anything runs.
    EXPECT_NE(status, 0);
    out = testing_support::runPetapp("--headless --trace --data-dir " + (dir / "data").string() + " --script " +
                                         (dir / "s.txt").string() + " --record-audio " + (dir / "out.wav").string(),
                                     status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[trace] scene GameScene"), std::string::npos) << out;
    EXPECT_NE(out.find("[trace] state Husky RepeatStateMachine Listen"), std::string::npos) << out;
    EXPECT_NE(out.find("[trace] state Husky RepeatStateMachine Speak"), std::string::npos) << out;
    EXPECT_NE(out.find("\"GameCoins\":{\"type\":\"int\",\"value\":321}"), std::string::npos) << out;
    EXPECT_NE(out.find("[trace] event Husky MoveComplete 14"), std::string::npos) << out;
    EXPECT_NE(out.find("\"name\":\"StateLabel\""), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.wav"));

    std::ofstream(dir / "bad.txt") << "wait 1\nfly away\n";
    out = testing_support::runPetapp("--headless --script " + (dir / "bad.txt").string(), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("line 2: unknown command \"fly\""), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(PetappTest, AScreenshotCommandWritesWhatTheScreenShows) {
    auto dir = testing_support::makeTempDir("petapp-shot");
    const std::string shot = (dir / "home.png").string();
    std::ofstream(dir / "s.txt") << "wait 1\nscreenshot " << shot << "\nscreenshot " << dir.string()
                                 << "/missing/x.png\nwait 1\n";
    int status = 0;
    for (const char* extra : {"", " --render"}) {
        SCOPED_TRACE(extra);
        std::filesystem::remove(shot);
        std::string out =
            testing_support::runPetapp("--headless --screen 270x480 --data-dir " + (dir / "data").string() +
                                           " --script " + (dir / "s.txt").string() + extra,
                                       status);
        // The first picture is written; the second has nowhere to go and stops the script there.
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find("line 3: screenshot: " + dir.string() + "/missing/x.png was not written"), std::string::npos)
            << out;
        auto picture = pf::Texture::load(shot);
        ASSERT_NE(picture, nullptr) << out;
        EXPECT_EQ(picture->width, 270);
        EXPECT_EQ(picture->height, 480);
    }
    std::filesystem::remove_all(dir);
}

TEST(PetappTest, AnApplicationIdentifierOfAManualBuildShowsTheAgeGate) {
    auto dir = testing_support::makeTempDir("petapp-manual");
    std::ofstream(dir / "s.txt") << "wait 3\ndump ui\nquit\n";
    for (bool manual : {true, false}) {
        int status = 0;
        std::string out = testing_support::runPetapp(
            std::string("--headless ") + (manual ? "--app-id com.petapp.petschool " : "") + "--data-dir " +
                (dir / (manual ? "m" : "a")).string() + " --script " + (dir / "s.txt").string(),
            status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("\"name\":\"AgePanel\"") != std::string::npos, manual) << out;
    }
    std::filesystem::remove_all(dir);
}
