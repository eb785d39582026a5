// petapp: runs the game with desktop backends (window, speakers, microphone) or headless
// (virtual clock and devices, scripted input), as fast as the CPU allows.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/ScriptCompanion.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/seed.h"
#include "app/service.h"
#include "frame/GameContent.h"
#include "platform/core/classes.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"
#include "scenes/Registration.h"

namespace {

// Exit status when no window can be opened, so that a launcher can fall back to headless.
constexpr int kNoWindow = 3;

// "WxH", each a whole number of pixels from 1 to kMaxScreenSide and nothing else.
constexpr int kMaxScreenSide = 16384;
// Reads the width up to the "x" and the height up to the end: "1080x1920" gives 1080 and 1920,
// while "1080x", "0x600" and "800x600px" fail. The width may already be written when the height
// turns out bad, so w and h count only after a true result.
bool parseScreen(const std::string& text, int& w, int& h) {
    const char* end = text.data() + text.size();
    auto side = [&](const char* from, int& v) {
        // from_chars reports where it stopped, which is how the caller finds the "x" and then
        // checks that nothing follows the height. Null stands for no number, an overflow or a side
        // out of range.
        auto [p, ec] = std::from_chars(from, end, v);
        return ec == std::errc() && p != from && v >= 1 && v <= kMaxScreenSide ? p : nullptr;
    };
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    const char* p = side(text.data(), w);
    if (!p || p == end || *p != 'x' || p + 1 == end || p[1] < '0' || p[1] > '9') return false;
    p = side(p + 1, h);
    return p == end;
}

// The whole text must be one number: "2.5" gives 2.5, but "10s" fails because strtod stops at the
// "s". Empty text needs its own test, since strtod stops at its terminator as if all had been
// read. strtod also accepts "inf" and "nan", which isfinite turns away.
std::optional<double> parseSeconds(const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > petapp::kMaxScriptSeconds)
        return std::nullopt;
    return v;
}

// PET_ASSETS wins whenever it is set, even to an empty string; otherwise the path built into the
// program is used.
std::string assetsRoot() {
    if (const char* env = std::getenv("PET_ASSETS")) return env;
    return PET_SOURCE_ASSETS;
}

}  // namespace

// Checks the options and the script before the engine exists, so a mistake there costs no run.
// Returns 2 for a refused value or script, 1 when the run cannot start or fails, kNoWindow when
// the desktop has no window, and 0 otherwise.
int main(int argc, char** argv) {
    CLI::App app{"petapp: the talking pet"};
    bool headless = false, trace = false;
    std::string scene, script, dataDir, date, screenSize = "1080x1920", recordAudio, secondsText;
    float dpi = 480;
    uint64_t seed = petapp::kHeadlessSeed;
    app.add_flag("--headless", headless, "virtual clock and devices, as fast as the CPU allows");
    app.add_option("--scene", scene, "first scene (default: build index 0)");
    app.add_option("--script", script, "session script (headless)");
    app.add_option("--seconds", secondsText, "stop after S seconds of game time when there is no script (default 10)");
    app.add_option("--seed", seed, "seed of every random generator (default: 1 headless, the clock on the desktop)");
    app.add_option("--data-dir", dataDir, "app data directory");
    app.add_option("--date", date, "the device's local date-time at start, YYYY-MM-DDTHH:MM:SS");
    app.add_option("--screen", screenSize, "screen size WxH in pixels");
    app.add_option("--dpi", dpi, "screen dpi");
    app.add_option("--record-audio", recordAudio, "write the mixed output to a WAV file (headless)");
    app.add_flag("--trace", trace, "write engine events as [trace] lines");
    bool render = false;
    app.add_flag("--render", render, "headless: draw every frame off-screen (otherwise only for screenshots)");
    std::string appId;
    app.add_option("--app-id", appId, "application identifier (builds that start manually, child-directed ads)");
    std::string service;
    app.add_option("--service", service,
                   "speech and language service: embedded (default, in-process on loopback), none (no network) or "
                   "an http(s) address; PET_SERVICE_URL when not given, its key from PET_SERVICE_KEY");
    // On a bad option, and also on --help, this macro prints the message and returns from main
    // with CLI11's own status.
    CLI11_PARSE(app, argc, argv);

    double seconds = 10;
    if (!secondsText.empty()) {
        // The option is taken as text so that parseSeconds decides what is valid and the message
        // can quote exactly what was typed. Without it the 10 above stays.
        auto s = parseSeconds(secondsText);
        if (!s) {
            std::cerr << "--seconds: expected a number of seconds from 0 to " << petapp::kMaxScriptSeconds << ", got "
                      << secondsText << "\n";
            return 2;
        }
        seconds = *s;
    }
    // isfinite comes first because a NaN would pass the "dpi <= 0" test.
    if (!std::isfinite(dpi) || dpi <= 0) {
        std::cerr << "--dpi: expected a number above 0, got " << dpi << "\n";
        return 2;
    }
    if (!appId.empty() && !pf::isReverseDomainName(appId)) {
        std::cerr << "--app-id: expected a reverse-domain name such as com.example.pet, got " << appId << "\n";
        return 2;
    }

    std::string serviceWhy;
    const char* envUrl = std::getenv("PET_SERVICE_URL");
    // An unset variable is passed as an empty string, since a std::string must not be built from
    // null. The message below blames the variable only when --service was not given.
    auto serviceChoice = petapp::chooseService(service, envUrl ? envUrl : "", serviceWhy);
    if (!serviceChoice) {
        std::cerr << (service.empty() ? "PET_SERVICE_URL: " : "--service: ") << serviceWhy << "\n";
        return 2;
    }

    pf::log::setTracing(trace);
    pf::EngineConfig cfg;
    cfg.headless = headless;
    // Headless runs start with the permission granted (scripts can change it); the desktop asks.
    if (!headless) cfg.microphone = pf::PermissionMode::Ask;
    // app.count tells a seed that was typed from the default already in the variable, so "--seed
    // 1" is an explicit choice even though 1 is also the headless default.
    const petapp::SeedChoice seedChoice =
        petapp::chooseSeed(app.count("--seed") ? std::optional<uint64_t>(seed) : std::nullopt, headless,
                           [] { return std::chrono::system_clock::now(); });
    cfg.seed = seedChoice.seed;
    if (seedChoice.fromClock)
        pf::log::info("petapp: seed {} from the clock (--seed {} replays it)", cfg.seed, cfg.seed);
    cfg.dataDir = dataDir;
    cfg.assetsRoot = assetsRoot();
    cfg.recordAudioFile = recordAudio;
    cfg.dpi = dpi;
    cfg.applicationIdentifier = appId;
    cfg.renderEveryFrame = render;
    pet::applyGameIdentity(cfg);
    scenes::registerGame();
    pf::registerClass<petapp::ScriptCompanion>("ScriptCompanion");
    if (!parseScreen(screenSize, cfg.screenWidth, cfg.screenHeight)) {
        std::cerr << "--screen: expected WxH, each from 1 to " << kMaxScreenSide << " pixels, got " << screenSize
                  << "\n";
        return 2;
    }
    if (!date.empty()) {
        pf::DateTime d;
        if (!pf::DateTime::parse(date, d)) {
            std::cerr << "--date: expected YYYY-MM-DDTHH:MM:SS with a year from 1 to 9999, got " << date << "\n";
            return 2;
        }
        cfg.startDate = d;
    }
    if (!recordAudio.empty()) {
        // Refused before the run rather than after it: the folder is never made on the way.
        const auto folder = std::filesystem::path(recordAudio).parent_path();
        std::error_code ec;
        // A bare file name such as "out.wav" has an empty parent and passes, as it goes to the
        // current folder. The error_code form returns false instead of throwing when the folder
        // cannot be examined.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            std::cerr << "--record-audio: the folder " << folder.string() << " does not exist\n";
            return 2;
        }
    }
    // The desktop branch below returns before the commands are looked at, so a script given there
    // would be silently ignored.
    if (!headless && !script.empty()) {
        std::cerr << "--script needs --headless\n";
        return 2;
    }

    std::vector<petapp::Command> commands;
    if (!script.empty()) {
        std::string why;
        auto text = petapp::readFile(script, &why);
        if (!text) {
            std::cerr << "cannot read script " << script << ": " << why << "\n";
            return 2;
        }
        // The whole script is parsed up front, so a syntax error on its last line is reported
        // before the first command runs.
        auto parsed = petapp::parseScript(*text);
        if (!parsed.ok()) {
            std::cerr << script << ": " << parsed.error << "\n";
            return 2;
        }
        commands = std::move(parsed.commands);
    }

    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    // Without --scene the entry at index 0 of the build list starts, which is why the scenes must
    // be registered first.
    if (scene.empty()) {
        const std::string* first = registry.nameAt(0);
        if (!first) {
            std::cerr << "the build list is empty\n";
            return 1;
        }
        scene = *first;
    }

    // Before the engine, which it outlives: the clients' requests end with the engine.
    petapp::ServiceRuntime serviceRuntime;
    const char* envKey = std::getenv("PET_SERVICE_KEY");
    // Takes cfg, so it has to run before the engine is constructed from it.
    serviceRuntime.apply(*serviceChoice, envKey ? envKey : "", cfg);

    pf::Engine engine(cfg, registry);
    serviceRuntime.prepareRecognitionFor(engine.scenes());
    // Every path through this block returns, so what follows is headless only: neither --seconds
    // nor --record-audio's finishing step is reached on the desktop.
    if (!headless) {
        switch (engine.run(scene)) {
            case pf::Engine::RunEnd::NoWindow:
                return kNoWindow;
            case pf::Engine::RunEnd::SceneFailed:
                return 1;
            case pf::Engine::RunEnd::Quit:
                return 0;
        }
        return 0;
    }

    if (!engine.scenes().loadNow(scene)) return 1;
    int status = 0;
    // A script that parses to no commands is treated like no script and runs for the given
    // seconds. With commands, --seconds has no effect and the script decides the length.
    if (!commands.empty()) {
        petapp::Runner runner(engine, std::cout);
        if (!runner.run(commands)) {
            pf::log::error("{}: {}", script, runner.error());
            status = 1;
        }
    } else {
        if (engine.runSeconds(seconds) < 0) status = 1;
    }
    if (!recordAudio.empty()) {
        // Also reached after a failed script, so the sound up to the failure is still finished. A
        // recording that cannot be finished turns status 0 into 1 but leaves an earlier failure as
        // it is.
        if (auto* speaker = engine.virtualSpeaker(); speaker && speaker->finishStream())
            pf::log::info("recorded audio to {}", recordAudio);
        else
            status = status ? status : 1;
    }
    std::cout.flush();
    return status;
}
