#pragma once
// Runs a session script against a headless engine.
#include <optional>
#include <ostream>
#include <string>

#include "app/script.h"
#include "platform/runtime/engine.h"

namespace petapp {

// How long `wait web` waits, in game seconds, for the clients to finish.
constexpr double kWaitWebSeconds = 120;

class Runner {
public:
    Runner(pf::Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

    // False after the first failing command; error() then says which line and why.
    bool run(const std::vector<Command>& commands);
    const std::string& error() const { return error_; }
    bool quitRequested() const { return quit_; }

private:
    bool exec(const Command& c);
    bool fail(const Command& c, const std::string& why);
    void tapAt(float x, float y);
    // The screen point a script names: X Y, ui:NAME (an element's centre) or object:NAME (an
    // object's collider centre through the main camera); `at` moves past it.
    std::optional<pf::Vec2> pointArg(const std::vector<std::string>& args, size_t& at, std::string& why);
    std::string tapWorldObject(const std::string& name, long index);
    void frame();

    pf::Engine& engine_;
    std::ostream& out_;
    std::string error_;
    bool quit_ = false;
};

// JSON texts of the dumps.
std::string dumpPrefs(pf::Engine& engine);
std::string dumpScene(pf::Engine& engine);
// Frame number, game, unscaled and real time, time scale and the device's local date-time.
std::string dumpTime(pf::Engine& engine);
std::string dumpUi(pf::Engine& engine);

}  // namespace petapp
