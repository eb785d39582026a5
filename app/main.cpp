// petapp: runs the game with desktop backends (window, speakers, microphone) or headless
// (virtual clock and devices, scripted input), as fast as the CPU allows.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/runner.h"
#include "app/script.h"
#include "frame/GameContent.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "scenes/BuildList.h"

namespace {

// Exit status when no window can be opened, so that a launcher can fall back to headless.
constexpr int kNoWindow = 3;

std::string assetsRoot() {
    if (const char* env = std::getenv("PET_ASSETS")) return env;
    return PET_SOURCE_ASSETS;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"petapp: the talking pet"};
    bool headless = false, trace = false;
    std::string scene, script, dataDir, date, screenSize = "1080x1920", recordAudio;
    float seconds = -1, dpi = 480;
    uint64_t seed = 1;
    app.add_flag("--headless", headless, "virtual clock and devices, as fast as the CPU allows");
    app.add_option("--scene", scene, "first scene (default: build index 0)");
    app.add_option("--script", script, "session script (headless)");
    app.add_option("--seconds", seconds, "stop after S seconds of game time when there is no script");
    app.add_option("--seed", seed, "seed of every random generator");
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
    CLI11_PARSE(app, argc, argv);

    pf::log::setTracing(trace);
    pf::EngineConfig cfg;
    cfg.headless = headless;
    // Headless runs start with the permission granted (scripts can change it); the desktop asks.
    if (!headless) cfg.microphone = pf::PermissionMode::Ask;
    cfg.seed = seed;
    cfg.dataDir = dataDir;
    cfg.assetsRoot = assetsRoot();
    cfg.recordAudioFile = recordAudio;
    cfg.dpi = dpi;
    cfg.applicationIdentifier = appId;
    cfg.renderEveryFrame = render;
    pet::applyGameIdentity(cfg);
    pet::registerGameContent();
    if (std::sscanf(screenSize.c_str(), "%dx%d", &cfg.screenWidth, &cfg.screenHeight) != 2 || cfg.screenWidth <= 0 ||
        cfg.screenHeight <= 0) {
        std::cerr << "--screen: expected WxH, got " << screenSize << "\n";
        return 2;
    }
    if (!date.empty()) {
        pf::DateTime d;
        if (!pf::DateTime::parse(date, d)) {
            std::cerr << "--date: expected YYYY-MM-DDTHH:MM:SS, got " << date << "\n";
            return 2;
        }
        cfg.startDate = d;
    }
    if (!headless && !script.empty()) {
        std::cerr << "--script needs --headless\n";
        return 2;
    }

    std::vector<petapp::Command> commands;
    if (!script.empty()) {
        auto text = petapp::readFile(script);
        if (!text) {
            std::cerr << "cannot read script " << script << "\n";
            return 2;
        }
        auto parsed = petapp::parseScript(*text);
        if (!parsed.ok()) {
            std::cerr << script << ": " << parsed.error << "\n";
            return 2;
        }
        commands = std::move(parsed.commands);
    }

    pf::SceneRegistry registry;
    scenes::registerAll(registry);
    if (scene.empty()) {
        const std::string* first = registry.nameAt(0);
        if (!first) {
            std::cerr << "the build list is empty\n";
            return 1;
        }
        scene = *first;
    }

    pf::Engine engine(cfg, registry);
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
    if (!commands.empty()) {
        petapp::Runner runner(engine, std::cout);
        if (!runner.run(commands)) {
            pf::log::error("{}: {}", script, runner.error());
            status = 1;
        }
    } else {
        engine.runSeconds(seconds >= 0 ? seconds : 10.0f);
    }
    if (!recordAudio.empty()) {
        if (auto* speaker = engine.virtualSpeaker(); speaker && speaker->finishStream())
            pf::log::info("recorded audio to {}", recordAudio);
        else
            status = status ? status : 1;
    }
    std::cout.flush();
    return status;
}
