// The session script: parse errors carry their line, and a short script runs through
// petapp --headless with its dumps and trace lines on standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/script.h"
#include "platform/render/material.h"
#include "tests/support/child.h"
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
        {"key escape\n", "line 1: key takes back, f9, up, down, left, right, return, enter or space"},
        {"tap object\n", "line 1: tap object takes NAME [INDEX] (INDEX a whole number from 0)"},
        {"tap object Card -1\n", "line 1: tap object takes NAME [INDEX] (INDEX a whole number from 0)"},
        {"clock 5\n", "line 1: clock takes +SECONDS"},
        {"mic tone 440 0.5\n", "line 1: mic tone takes 3 number(s)"},
        {"permission microphone maybe\n", "line 1: permission takes: microphone granted|denied|ask-grant|ask-deny"},
        {"prefs set Coins int many\n", "line 1: prefs set: the value is not a number"},
        {"dump everything\n", "line 1: dump takes prefs, scene, ui or time"},
        {"dump time\n", ""},
        {"chat\n", "line 1: chat needs a text"},
        {"recog a.wav b.wav\n", "line 1: recog takes one FILE.wav"},
        {"chat Hello there, pet!\nwait web\nspeech 你好\nrecog x.wav\n", ""},
        // Numbers that would never end a run, wrap, or move the date backwards.
        {"wait nan\n", "line 1: wait: \"nan\" is not a number"},
        {"wait inf\n", "line 1: wait: \"inf\" is not a number"},
        {"wait -1\n", "line 1: wait: -1 seconds is out of range (0 to 1000000000)"},
        {"wait 1e10\n", "line 1: wait: 1e10 seconds is out of range (0 to 1000000000)"},
        {"pause -3\n", "line 1: pause: -3 seconds is out of range (0 to 1000000000)"},
        {"clock +-5\n", "line 1: clock: -5 seconds is out of range (0 to 1000000000)"},
        {"clock +1e300\n", "line 1: clock: 1e300 seconds is out of range (0 to 1000000000)"},
        {"swipe 1 2 3 4 1e30\n", "line 1: swipe: 1e30 seconds is out of range (0 to 3600)"},
        {"frames 1e12\n", "line 1: frames takes a whole number from 0 to 2147483647"},
        {"frames nan\n", "line 1: frames takes a whole number from 0 to 2147483647"},
        {"frames 2.5\n", "line 1: frames takes a whole number from 0 to 2147483647"},
        {"frames -1\n", "line 1: frames takes a whole number from 0 to 2147483647"},
        {"frames +30\n", ""},
        {"tap nan 10\n", "line 1: tap: \"nan\" is not a number"},
        {"prefs set K int 99999999999\n",
         "line 1: prefs set: 99999999999 is not a whole number from -2147483648 to 2147483647"},
        {"prefs set K int 1.9\n", "line 1: prefs set: 1.9 is not a whole number from -2147483648 to 2147483647"},
        {"prefs set K int -2147483648\n", ""},
        {"prefs set K float 1e39\n", "line 1: prefs set: 1e39 is out of a float's range"},
        {"prefs set K float nan\n", "line 1: prefs set: the value is not a number"},
        {"click\n", "line 1: click needs a name"},
        {"screenshot\n", "line 1: screenshot takes one FILE.png"},
        {"screenshot out.jpg\n", "line 1: screenshot takes one FILE.png"},
        {"screenshot out/home.png\n", ""},
        {"tapworld 0 0\n", "line 1: tapworld takes 3 number(s)"},
        {"tapworld 0.6 0 -0.9\n", ""},
        {"drag 1 10 20\n", "line 1: drag takes SECONDS and two or more points (X Y, ui:NAME or object:NAME)"},
        {"drag 1 10 20 30\n", "line 1: drag: \"30\" is not a point (X Y, ui:NAME or object:NAME)"},
        {"drag 1 ui: object:Husky\n", "line 1: drag: \"ui:\" is not a point (X Y, ui:NAME or object:NAME)"},
        {"drag 5000 1 2 3 4\n", "line 1: drag: 5000 seconds is out of range (0 to 3600)"},
        {"drag 1.5 ui:DragButton object:Husky 380 900\n", ""},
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

    // A button's second binding keeps its number; a comment starts at a '#' that begins a word.
    r = parseScript("click SelectDog #2   # the second entry\n# a line of its own\nwait 1 #after\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[0].args, std::vector<std::string>{"SelectDog #2"});
    EXPECT_EQ(r.commands[1].args, std::vector<std::string>{"1"});

    // Tabs separate words as spaces do, and inside a text value they stay.
    r = parseScript("prefs\tset\tPlayerBirthday\ttext\ta\tb \nclick\tAnimalAniSet 13\t\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.commands.size(), 2u);
    EXPECT_EQ(r.commands[0].args, (std::vector<std::string>{"set", "PlayerBirthday", "text", "a\tb"}));
    EXPECT_EQ(r.commands[1].args, std::vector<std::string>{"AnimalAniSet 13"});
}

TEST(PetappTest, CommandLineValuesOutOfRangeAreRefused) {
    auto dir = testing_support::makeTempDir("petapp-args");
    const std::string data = " --data-dir " + (dir / "data").string();
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"--seconds -5", "--seconds: expected a number of seconds"},
        {"--seconds nan", "--seconds: expected a number of seconds"},
        {"--seconds inf", "--seconds: expected a number of seconds"},
        {"--date 0000-06-01T00:00:00", "--date: expected YYYY-MM-DDTHH:MM:SS"},
        {"--date -001-06-01T00:00:00", "--date: expected YYYY-MM-DDTHH:MM:SS"},
        {"--screen 10x10junk", "--screen: expected WxH"},
        {"--screen 0x10", "--screen: expected WxH"},
        {"--screen 99999999999x10", "--screen: expected WxH"},
        {"--dpi 0", "--dpi: expected a number above 0"},
        {"--app-id ../../x", "--app-id: expected a reverse-domain name"},
        {"--app-id com.example/../../x", "--app-id: expected a reverse-domain name"},
        {"--app-id com..pet", "--app-id: expected a reverse-domain name"},
        {"--app-id single", "--app-id: expected a reverse-domain name"},
        {"--script " + dir.string(), "cannot read script " + dir.string() + ": is a directory"},
        {"--script /dev/zero", "cannot read script /dev/zero: is not a regular file"},
        {"--record-audio " + (dir / "missing" / "out.wav").string(),
         "--record-audio: the folder " + (dir / "missing").string() + " does not exist"},
    };
    for (const Case& c : cases) {
        int status = 0;
        std::string out = testing_support::runPetapp("--headless" + data + " " + c.args, status);
        EXPECT_EQ(testing_support::exitCode(status), 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

TEST(PetappTest, FilesAndDatesAScriptCannotUseStopItWithAnError) {
    auto dir = testing_support::makeTempDir("petapp-inputs");
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"mic wav " + dir.string() + "\n", "WAV \"" + dir.string() + "\": cannot open the file: is a directory"},
        {"mic wav /dev/zero\n", "WAV \"/dev/zero\": cannot open the file: is not a regular file"},
        {"clock +86400\n", "line 1: clock: cannot move the date +86400 from 9999-12-31T00:00:00"},
        {"pause 86400\n", "Engine: cannot pause for 86400 seconds; the date would pass 9999-12-31T23:59:59"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "s.txt") << c.script;
        int status = 0;
        std::string out =
            testing_support::runPetapp("--headless --date 9999-12-31T00:00:00 --data-dir " + (dir / "data").string() +
                                           " --script " + (dir / "s.txt").string(),
                                       status);
        EXPECT_EQ(testing_support::exitCode(status), 1) << c.script << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.script << out;
    }
    std::filesystem::remove_all(dir);
}

TEST(PetappTest, AnHourOfWaitsIsExactlyItsFramesAndItsDate) {
    auto dir = testing_support::makeTempDir("petapp-hour");
    std::ofstream(dir / "s.txt") << "dump time\nwait 1800\nwait 1799.99\nwait 0.01\ndump time\n";
    int status = 0;
    std::string out = testing_support::runPetapp("--headless --date 2026-12-23T09:00:00 --data-dir " +
                                                     (dir / "data").string() + " --script " + (dir / "s.txt").string(),
                                                 status);
    ASSERT_EQ(status, 0) << out;
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("{\"dateTime\"")) dumps.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(dumps.size(), 2u) << out;
    const int64_t frames = dumps[1]["frame"].get<int64_t>() - dumps[0]["frame"].get<int64_t>();
    EXPECT_EQ(frames, 108000);
    EXPECT_NEAR(dumps[1]["unscaledTime"].get<double>() - dumps[0]["unscaledTime"].get<double>(), 3600.0, 1e-6);
    EXPECT_NEAR(dumps[1]["time"].get<double>() - dumps[0]["time"].get<double>(), 3600.0, 1e-6);
    pf::DateTime before, after;
    ASSERT_TRUE(pf::DateTime::parse(dumps[0]["dateTime"].get<std::string>(), before));
    ASSERT_TRUE(pf::DateTime::parse(dumps[1]["dateTime"].get<std::string>(), after));
    EXPECT_EQ(after.ticks() - before.ticks(), 3600 * pf::kTicksPerSecond);
    std::filesystem::remove_all(dir);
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
    // An unknown option is refused before anything runs (CLI11's code for an extra argument).
    EXPECT_EQ(testing_support::exitCode(status), 109);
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
    EXPECT_EQ(testing_support::exitCode(status), 2);
    EXPECT_NE(out.find("line 2: unknown command \"fly\""), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(PetappTest, TextThatIsNotUtf8IsShownWithReplacementsInEveryDump) {
    auto dir = testing_support::makeTempDir("petapp-utf8");
    std::ofstream(dir / "s.txt") << "wait 1\nclick InputField\ntype ab\xff\xfe"
                                    "cd\ndump ui\ndump scene\nkey enter\n"
                                    "chat why\xc3\nwait web\ndump ui\ndump scene\n";
    int status = 0;
    std::string out = testing_support::runPetapp("--headless --scene ChatRoom --service none --data-dir " +
                                                     (dir / "data").string() + " --script " + (dir / "s.txt").string(),
                                                 status);
    EXPECT_EQ(testing_support::exitCode(status), 0) << out;
    EXPECT_NE(out.find("ab\xEF\xBF\xBD\xEF\xBF\xBD"
                       "cd"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("ab\xff"), std::string::npos) << out;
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
        EXPECT_EQ(testing_support::exitCode(status), 1);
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
