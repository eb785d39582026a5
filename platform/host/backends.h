#pragma once
// Host backends the runtime picks at start-up: headless (nothing at all) or an SDL2 window.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/host/host.h"
#include "platform/input/input.h"

namespace pf {

class Device;

// No window, nothing to pump, no waiting: each frame stands for exactly the target time.
class HeadlessHost final : public Host {
public:
    bool hasWindow() const override { return false; }
    bool isOpen() const override { return true; }
    void pumpEvents() override {}
    float beginFrame(float targetSeconds) override { return targetSeconds; }
    void endFrame(float) override {}
    std::unique_ptr<GraphicsContext> createGraphicsContext() override;
};

// The phone screen in an SDL2 window scaled to fit the desktop (resizable, letterboxed), which
// opens when the host is made.
// Without a display it opens none, logs "cannot open a window: …" and reads closed.
class DesktopHost final : public Host {
public:
    // The video driver the user asked for (SDL_VIDEODRIVER), null when none.
    using RequestedDriver = std::function<const char*()>;

    DesktopHost(HostSettings settings, Input& input, Device& device, const RequestedDriver& requested = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    bool hasWindow() const override { return window_ != nullptr; }
    bool isOpen() const override { return window_ && open_; }
    void pumpEvents() override;
    float beginFrame(float targetSeconds) override;
    void endFrame(float targetSeconds) override;
    std::unique_ptr<GraphicsContext> createGraphicsContext() override;

private:
    friend class SdlGlContext;
    using Clock = std::chrono::steady_clock;

    void openWindow(const RequestedDriver& requested);
    void contextClosed();

    HostSettings settings_;
    Device* device_;
    SdlInputBackend input_;
    SDL_Window* window_ = nullptr;
    bool video_ = false;  // SDL's video subsystem is ours to quit
    bool glWindow_ = false;
    bool open_ = true;
    int contexts_ = 0;
    bool clockStarted_ = false;
    Clock::time_point last_{}, frameStart_{};
};

}  // namespace pf
