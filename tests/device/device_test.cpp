/*
 * Drives a pf::Device through its public calls and checks what it answers, logs, launches and
 * writes to disk. Most tests take settings from the fixture, change a field or two, and only then
 * build the Device. Permission requests are queued: tick() hands out the answers, so tests look at
 * the results both before and after it. Links go to a fake launcher or a real child process, and
 * file calls work in a temporary directory. The environment is faked through a lookup function,
 * except in the last two tests, which change the real XDG_DATA_HOME and put it back.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace fs = std::filesystem;
using pf::Device;
using pf::DeviceSettings;
using pf::kRecordAudioPermission;
using pf::PermissionMode;

namespace {

// Gives each test a temporary directory of its own, so files left by one test can't be seen by
// another.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array rather
        // than a pointer to a literal, and root can only be taken from it after the call.
        char pattern[] = "/tmp/device-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Builds headless settings unless desktop is asked for. The data directory lies one level
    // below root, so a path that climbs out of it by one step still lands inside the temporary
    // directory.
    DeviceSettings settings(bool desktop = false) {
        DeviceSettings s;
        s.desktop = desktop;
        s.dataDir = root / "data";
        return s;
    }

    fs::path root;
};

// Counts the captured lines of exactly this level that contain the fragment. A line counts once
// however often the fragment occurs in it, and an empty fragment would match every line of the
// level.
int countLines(const pf::log::Capture& cap, pf::log::Level level, std::string_view fragment) {
    int n = 0;
    for (const auto& l : cap.lines()) n += l.level == level && l.text.find(fragment) != std::string::npos;
    return n;
}

Device::EnvLookup envOf(std::map<std::string, std::string> vars) {
    // The closure owns the map, so the returned pointers stay valid while the lookup lives. As
    // with getenv, a missing variable gives nullptr and an empty one gives "", which lets the
    // tables below tell unset from empty.
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

}  // namespace

TEST_F(DeviceTest, MicrophoneRequestIsAnsweredOnTheNextTick) {
    // grantedBefore is what the query says before any request; answer is both what the callback
    // receives and what the query says afterwards. AskGrant, for example, goes from false to true,
    // so the device must store the answer as well as report it.
    struct Case {
        PermissionMode mode;
        bool grantedBefore;
        bool answer;
    };
    const Case cases[] = {
        {PermissionMode::Granted, true, true},   {PermissionMode::Denied, false, false},
        {PermissionMode::AskGrant, false, true}, {PermissionMode::AskDeny, false, false},
        {PermissionMode::Ask, false, true},  // no prompt set: granted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::permissionModeName(c.mode)));
        auto s = settings();
        s.microphone = c.mode;
        Device device(s);
        EXPECT_EQ(device.hasUserAuthorizedPermission(kRecordAudioPermission), c.grantedBefore);

        std::vector<bool> answers;
        device.requestUserPermission(kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
        EXPECT_TRUE(answers.empty()) << "answered inside the request";
        device.tick();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.answer);
        EXPECT_EQ(device.hasUserAuthorizedPermission(kRecordAudioPermission), c.answer);
        // A further tick with nothing new queued shows that an answered request has left the
        // queue.
        device.tick();
        EXPECT_EQ(answers.size(), 1u) << "answered twice";
    }
}

TEST_F(DeviceTest, InteractivePromptDecidesOnceAndIsRemembered) {
    auto s = settings(true);
    s.microphone = PermissionMode::Ask;
    Device device(s);
    std::vector<std::string> asked;
    // The prompt returns its decision directly, so even a desktop device can answer within one
    // tick instead of leaving a question open.
    device.setPermissionPrompt([&](std::string_view name) {
        asked.emplace_back(name);
        return false;
    });
    std::vector<bool> answers;
    // Both requests are queued before the first tick. They share one prompt call, yet each
    // callback gets its own answer: one entry in asked, two in answers.
    for (int i = 0; i < 2; ++i)
        device.requestUserPermission(kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(asked.empty()) << "the prompt waits for the tick";
    device.tick();
    EXPECT_EQ(asked, std::vector<std::string>{std::string(kRecordAudioPermission)});
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    // The decision is remembered by the mode itself changing from Ask to Denied.
    EXPECT_EQ(device.microphonePermission(), PermissionMode::Denied);
}

// With no prompt set, a desktop request takes several steps: a tick opens the question,
// answerQuestion() records the reply, and the following tick delivers it and closes the question.
TEST_F(DeviceTest, DesktopQuestionWaitsForAPersonWhileFramesGoOn) {
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "refused");
        auto s = settings(true);
        s.microphone = PermissionMode::Ask;
        s.productName = "Pet";
        Device device(s);
        std::vector<bool> answers;
        device.requestUserPermission(kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
        EXPECT_FALSE(device.openQuestion()) << "asked only on the tick";
        // The first tick opens the question; the other two show that it stays open and that
        // waiting alone produces no answer.
        for (int frame = 0; frame < 3; ++frame) device.tick();
        EXPECT_TRUE(answers.empty()) << "nobody has answered yet";
        ASSERT_TRUE(device.openQuestion());
        EXPECT_EQ(*device.openQuestion(), "Allow Pet to record audio?");
        // A second request while the question is open joins it instead of asking twice.
        device.requestUserPermission(kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
        // This tick handles the second request while the question is still open, so one
        // answerQuestion() call must settle both.
        device.tick();
        device.answerQuestion(allow);
        EXPECT_TRUE(answers.empty()) << "the answer reaches the game on the next tick";
        device.tick();
        EXPECT_EQ(answers, (std::vector<bool>{allow, allow}));
        EXPECT_FALSE(device.openQuestion());
        EXPECT_EQ(device.microphonePermission(), allow ? PermissionMode::Granted : PermissionMode::Denied);
    }
}

// Differs from the desktop case by the desktop flag alone: with nobody to ask, the request is
// granted on the first tick and no question is opened.
TEST_F(DeviceTest, HeadlessAskWithoutAPromptStillGrantsAtOnce) {
    auto s = settings(false);
    s.microphone = PermissionMode::Ask;
    Device device(s);
    std::vector<bool> answers;
    device.requestUserPermission(kRecordAudioPermission, [&](bool granted) { answers.push_back(granted); });
    device.tick();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(device.openQuestion());
}

TEST_F(DeviceTest, UnknownPermissionIsLoggedAndRefused) {
    auto s = settings();
    // The microphone is granted here, so the refusals below come from the permission's name and
    // not from the mode.
    s.microphone = PermissionMode::Granted;
    Device device(s);
    pf::log::Capture cap;
    EXPECT_FALSE(device.hasUserAuthorizedPermission("android.permission.CAMERA"));
    std::vector<bool> answers;
    device.requestUserPermission("android.permission.CAMERA", [&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(answers.empty());
    device.tick();
    EXPECT_EQ(answers, std::vector<bool>{false});
    // One warning comes from the query and one from the request; the tick that delivers the
    // refusal adds no third.
    EXPECT_EQ(countLines(cap, pf::log::Level::Warning, "android.permission.CAMERA"), 2);
    EXPECT_TRUE(device.hasUserAuthorizedPermission(kRecordAudioPermission)) << "the microphone is untouched";
}

TEST_F(DeviceTest, RequestFromAnAnswerWaitsForTheFollowingTickAndFailuresStayInside) {
    Device device(settings());
    std::vector<std::string> events;
    // The handler queues a new request before it throws, so that request must survive the failure.
    // The first tick gives "first", "sibling" and the next gives "second"; a handler that keeps
    // asking therefore can't hold a single tick forever.
    device.requestUserPermission(kRecordAudioPermission, [&](bool) {
        events.push_back("first");
        device.requestUserPermission(kRecordAudioPermission, [&](bool) { events.push_back("second"); });
        throw std::runtime_error("handler bug");
    });
    device.requestUserPermission(kRecordAudioPermission, [&](bool) { events.push_back("sibling"); });
    pf::log::Capture cap;
    device.tick();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "sibling"}));
    // The exception is caught inside tick() and its text ends up in one error line, which is why
    // the sibling still gets its answer.
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "handler bug"), 1);
    device.tick();
    EXPECT_EQ(events.back(), "second");
}

TEST_F(DeviceTest, OpenUrlLogsAlwaysAndLaunchesOnlyWebAndStoreLinksOnDesktop) {
    struct Case {
        const char* url;
        bool desktop;
        bool launched;
        const char* logged = nullptr;  // when it differs from the link
    };
    // The scheme is compared as a whole and without regard to case: HTTPS passes, httpx does not.
    // A leading dash is refused, as an opener could read it as an option. A line break is refused
    // too and logged as \x0a, so a link can't add a line of its own to the log.
    const Case cases[] = {
        {"https://example.org/privacy", true, true},
        {"http://example.org", true, true},
        {"market://details?id=com.petapp.talkingpet", true, true},
        {"HTTPS://EXAMPLE.ORG", true, true},
        {"https://example.org", false, false},  // headless starts nothing
        {"market://details?id=x", false, false},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"mailto:someone@example.org", true, false},
        {"ftp://example.org", true, false},
        {"httpx://example.org", true, false},
        {"-https://example.org", true, false},
        {"https://example.org/\nsecond line", true, false, "https://example.org/\\x0asecond line"},
        {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Device device(settings(c.desktop));
        std::vector<std::vector<std::string>> launches;
        // Stands in for starting a process and reports success, so a false result from openURL in
        // the desktop rows means the link was refused, not that the launch failed.
        device.setLauncher([&](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
        pf::log::Capture cap;
        EXPECT_EQ(device.openURL(c.url), c.launched);
        // The link is logged whether or not it is launched. For the empty link the fragment is
        // just "open URL ".
        EXPECT_EQ(countLines(cap, pf::log::Level::Info, std::string("open URL ") + (c.logged ? c.logged : c.url)), 1);
        if (c.launched) {
            ASSERT_EQ(launches.size(), 1u);
            // The link is passed as one argument, exactly as written, upper case included.
            EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(launches.empty());
        }
    }
}

TEST_F(DeviceTest, OpenerIsStartedWithoutAShellAndReaped) {
    auto s = settings(true);
    // The program "true" ignores its arguments and exits at once, so a real child can be started
    // without opening anything.
    s.urlOpener = "true";
    Device device(s);
    // A shell would end the command at the semicolon and run the rest; as a single argument the
    // link stays whole.
    ASSERT_TRUE(device.openURL("https://example.org/a b;rm -rf x"));
    EXPECT_EQ(device.runningLaunches(), 1u);
    // The count falls when tick() notices that the child has ended. The loop is bounded at 500
    // rounds of 10 ms, about 5 seconds, so a child that isn't reaped fails the test instead of
    // hanging it.
    for (int i = 0; i < 500 && device.runningLaunches() > 0; ++i) {
        device.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(device.runningLaunches(), 0u);

    // A second Device is built because the changed opener has to be in the settings it is
    // constructed from. A program that can't be started gives false, one error naming it, and no
    // running launch.
    s.urlOpener = "no-such-opener-program";
    Device missing(s);
    pf::log::Capture cap;
    EXPECT_FALSE(missing.openURL("https://example.org"));
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "no-such-opener-program"), 1);
    EXPECT_EQ(missing.runningLaunches(), 0u);
}

TEST_F(DeviceTest, DataDirectoryIsCreatedAndFilesStayInside) {
    auto s = settings();
    // Neither parent exists yet, so the constructor must create the whole chain. The trailing
    // slash matters as well: std::filesystem treats "data/" and "data" as different paths, and
    // dataDir() must return the one without it.
    s.dataDir = root / "deep" / "er" / "data/";
    Device device(s);
    EXPECT_EQ(device.dataDir(), root / "deep" / "er" / "data");
    EXPECT_TRUE(fs::is_directory(device.dataDir()));
    EXPECT_EQ(device.dataPath(), (root / "deep" / "er" / "data").string());

    // The length is given because the text holds a zero byte; without it the string would stop
    // after "RIFF" and the round trip would not test binary data.
    const std::string bytes("RIFF\0\x01\xff", 7);
    EXPECT_FALSE(device.writeAll("Audio/test.wav", bytes)) << "parent missing";
    EXPECT_FALSE(fs::exists(device.dataDir() / "Audio"));
    ASSERT_TRUE(device.createDirectories("Audio"));
    ASSERT_TRUE(device.writeAll("Audio/test.wav", bytes));
    EXPECT_TRUE(device.exists("Audio/test.wav"));
    EXPECT_EQ(device.readAll("Audio/test.wav"), bytes);
    EXPECT_EQ(device.readAll(device.dataPath() + "/Audio/test.wav"), bytes) << "absolute path joined by the game";
    EXPECT_EQ(device.readAll("Audio/../Audio/test.wav"), bytes);
    // A finished write leaves no .part file beside the target.
    EXPECT_FALSE(fs::exists(device.dataDir() / "Audio" / "test.wav.part"));

    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    ASSERT_TRUE(device.writeAll("icon.png", std::span<const uint8_t>(png)));
    EXPECT_EQ(device.readAll("icon.png"), std::string("\x89PNG"));
    EXPECT_TRUE(device.removeFile("icon.png"));
    EXPECT_FALSE(device.exists("icon.png"));
    EXPECT_FALSE(device.removeFile("icon.png"));

    pf::log::Capture cap;
    // All three paths end one level above the data directory. The last goes through folders that
    // don't exist, so the refusal can't depend on finding them on disk.
    for (const char* escape : {"../outside.txt", "Audio/../../outside.txt", "a/b/../../../outside.txt"}) {
        SCOPED_TRACE(escape);
        EXPECT_FALSE(device.writeAll(escape, "x"));
        EXPECT_FALSE(device.exists(escape));
        EXPECT_FALSE(device.readAll(escape));
        EXPECT_FALSE(device.createDirectories(escape));
    }
    EXPECT_FALSE(fs::exists(root / "deep" / "er" / "outside.txt"));
    // Three paths times four calls make 12 error lines: each refused call logs its own.
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "leaves the data directory"), 12);
    // A C file call would stop at the zero byte and open "a", so a name containing one must give
    // no result.
    EXPECT_FALSE(device.readAll(std::string("a\0b", 3)));
}

TEST_F(DeviceTest, KindIsAComputerOnTheDesktopAndThePhoneHeadlessUnlessSet) {
    struct Case {
        bool desktop;
        std::optional<pf::DeviceKind> set;
        pf::DeviceKind expected;
        bool handheld;
    };
    // Without an explicit kind the desktop flag decides; a set kind wins over it, as in the
    // Console row. Phone and Tablet count as handheld, Computer and Console do not.
    const Case cases[] = {
        {true, std::nullopt, pf::DeviceKind::Computer, false},
        {false, std::nullopt, pf::DeviceKind::Phone, true},
        {false, pf::DeviceKind::Tablet, pf::DeviceKind::Tablet, true},
        {true, pf::DeviceKind::Console, pf::DeviceKind::Console, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pf::deviceKindName(c.expected)));
        DeviceSettings s = settings(c.desktop);
        s.kind = c.set;
        Device device(s);
        EXPECT_EQ(device.kind(), c.expected);
        EXPECT_EQ(device.isHandheld(), c.handheld);
    }
}

TEST(DeviceDefaults, DataDirectoryFollowsXdgThenHome) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path. A relative or empty value falls back
    // to .local/share under HOME, so the result can't depend on the working directory.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/users/kid"}}, "/xdg/com.petapp.talkingpet"},
        {{{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/users/kid"}}, "/users/kid/.local/share/com.petapp.talkingpet"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/users/kid"}}, "/users/kid/.local/share/com.petapp.talkingpet"},
        {{{"HOME", "/srv/pet"}}, "/srv/pet/.local/share/com.petapp.talkingpet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Device::defaultDataDir("com.petapp.talkingpet", envOf(c.env)), fs::path(c.expected));
    }
}

TEST(DeviceDefaults, LanguageComesFromTheLocale) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG. An empty value is passed over, but
    // "C" is a real choice and gives "en" even when LANG says es_ES. The code is cut at the first
    // of _ . - @ and lowercased, and must have two letters: "fil_PH" gives "en", not "fi".
    const Case cases[] = {
        {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {{{"LANG", "zh_CN.GB2312"}}, "zh"},
        {{{"LANG", "DE"}}, "de"},
        {{{"LANG", "pt-BR"}}, "pt"},
        {{{"LANG", "ca@valencia"}}, "ca"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "fil_PH"}}, "en"},
        {{}, "en"},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "ko_KR"}, {"LANG", "fr_FR"}}, "ja"},
        {{{"LC_MESSAGES", "ko_KR"}, {"LANG", "fr_FR"}}, "ko"},
        {{{"LC_ALL", ""}, {"LANG", "es_ES"}}, "es"},
        {{{"LC_ALL", "C"}, {"LANG", "es_ES"}}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Device::languageFromEnvironment(envOf(c.env)), c.expected);
    }
}

TEST_F(DeviceTest, SettingsChooseLanguageAndPermissionModeByName) {
    auto s = settings();
    EXPECT_EQ(Device(s).systemLanguage(), "en");
    s.language = "fr";
    EXPECT_EQ(Device(s).systemLanguage(), "fr");

    for (PermissionMode m : {PermissionMode::Granted, PermissionMode::Denied, PermissionMode::AskGrant,
                             PermissionMode::AskDeny, PermissionMode::Ask})
        EXPECT_EQ(pf::permissionModeFromName(pf::permissionModeName(m)), m);
    // Names are matched with regard to case, so the capitalised form is unknown.
    EXPECT_EQ(pf::permissionModeFromName("Granted"), std::nullopt);
}

TEST_F(DeviceTest, ReachedThroughTheCurrentWorld) {
    // Declared outside the world because setService takes a pointer to it; it must outlive the
    // world that hands it out.
    Device registered(settings());
    {
        pf::World world;
        world.setService(&registered);
        pf::device().quit();
        EXPECT_TRUE(registered.quitRequested());
    }
    // The registered device has been told to quit by now, so a false quitRequested() below shows
    // that this world uses a different, fallback device. Two calls reach it but log one error
    // between them.
    pf::World bare;
    pf::log::Capture cap;
    EXPECT_FALSE(pf::device().hasUserAuthorizedPermission(kRecordAudioPermission));
    EXPECT_FALSE(pf::device().quitRequested());
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "no device is registered"), 1);
}

// The engine has no identity of its own: asked for one nobody set, the device says so once.
TEST_F(DeviceTest, AnIdentityNobodySetIsReportedWhenAsked) {
    struct Case {
        const char* id;
        const char* product;
        int errors;
    } cases[] = {{"", "", 2}, {"org.example.app", "", 1}, {"org.example.app", "Example", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.id << "\" \"" << c.product << "\"");
        auto s = settings();
        s.applicationIdentifier = c.id;
        s.productName = c.product;
        pf::log::Capture cap;
        Device device(s);
        EXPECT_TRUE(cap.lines().empty()) << "a device with its own data directory needs no identity";
        // Asking twice must not double the errors: with both values empty the total stays 2, one
        // for the identifier and one for the product name.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(device.applicationIdentifier(), c.id);
            EXPECT_EQ(device.productName(), c.product);
        }
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, "no application identifier") +
                      countLines(cap, pf::log::Level::Error, "no product name"),
                  c.errors);
    }
}

// Without an identifier the data directory gets a neutral name, never the bare data home.
TEST_F(DeviceTest, NoIdentifierNoDataDirectoryOfItsOwnName) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. After this, before only tells
    // whether the variable was set, so that an unset one is removed again and not left empty.
    const std::string saved = before ? before : "";
    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    {
        pf::log::Capture cap;
        // Plain settings rather than settings(), so that no data directory is given and the device
        // must work out its own. The capture starts earlier because the error is logged during
        // construction.
        DeviceSettings s;
        Device device(s);
        EXPECT_EQ(device.dataDir(), root / "xdg" / "unnamed-app");
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, "no application identifier"), 1);
    }
    if (before)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// Only a plain reverse-domain name becomes a folder of the data home; anything else could
// climb out of it.
TEST_F(DeviceTest, OnlyAReverseDomainNameNamesTheDataDirectory) {
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    // Keeps the folders created by the device under root, where TearDown removes them.
    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    struct Case {
        const char* id;
        bool plain;
    };
    // A plain name has at least two parts separated by single dots, none of them empty or starting
    // with a digit. Underscores, hyphens and later digits are fine, as in my_pet-2; slashes and
    // line breaks are not.
    const Case cases[] = {
        {"com.petapp.petschool", true},
        {"org.example.my_pet-2", true},
        {"../../x", false},
        {"com.example/../../x", false},
        {"com..pet", false},
        {".com.pet", false},
        {"com.pet.", false},
        {"single", false},
        {"com.9pet", false},
        {"/abs.path", false},
        {"com.pet\nforged", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pf::isReverseDomainName(c.id), c.plain) << c.id;
        pf::log::Capture cap;
        DeviceSettings s;
        s.applicationIdentifier = c.id;
        Device device(s);
        // Joining an absolute path with / discards the left side in std::filesystem, so
        // "/abs.path" used as it is would replace the data home altogether. Refused names share
        // the neutral folder.
        EXPECT_EQ(device.dataDir(), root / "xdg" / (c.plain ? c.id : "unnamed-app")) << c.id;
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, "is not a reverse-domain name"), c.plain ? 0 : 1) << c.id;
    }
    // The checks above are EXPECTs, which carry on after a failure, so a failed row still reaches
    // this restore.
    if (before)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
