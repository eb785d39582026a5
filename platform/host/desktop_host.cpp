// The desktop host: one SDL2 window, its events, the screen saver and the frame pacing.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/device/device.h"
#include "platform/host/backends.h"
#include "platform/log/log.h"

namespace pf {

// An OpenGL 3.3 core context on the host's window.
class SdlGlContext final : public GraphicsContext {
public:
    SdlGlContext(DesktopHost& host, SDL_GLContext context) : host_(&host), context_(context) {}
    ~SdlGlContext() override {
        SDL_GL_DeleteContext(context_);
        host_->contextClosed();
    }
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    bool makeCurrent() override { return SDL_GL_MakeCurrent(host_->window_, context_) == 0; }
    void present() override { SDL_GL_SwapWindow(host_->window_); }
    Size drawableSize() const override {
        Size s;
        SDL_GL_GetDrawableSize(host_->window_, &s.width, &s.height);
        return s;
    }
    void* procAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

private:
    DesktopHost* host_;
    SDL_GLContext context_;
};

namespace {

// The window's share of the usable desktop height (and width) at start.
constexpr float kDesktopShare = 0.9f;

void requestGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

DesktopHost::DesktopHost(HostSettings settings, Input& input, Device& device, const RequestedDriver& requested)
    : settings_(std::move(settings)), device_(&device), input_(input) {
    if (requested)
        openWindow(requested);
    else
        openWindow([] { return static_cast<const char*>(std::getenv("SDL_VIDEODRIVER")); });
}

DesktopHost::~DesktopHost() {
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void DesktopHost::openWindow(const RequestedDriver& requested) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error("cannot open a window: {}", SDL_GetError());
        return;
    }
    video_ = true;
    // Without a reachable display SDL falls back to a driver that shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = requested();
    if (driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") &&
        !(wanted && std::string_view(wanted) == driver)) {
        log::error("cannot open a window: no display is reachable (video driver \"{}\")", driver);
        return;
    }
    // The window shows the phone screen scaled to fit the desktop (never enlarged); the user may
    // resize it, and the picture and the input follow through the same letterbox.
    int winW = settings_.screenWidth / 2, winH = settings_.screenHeight / 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float scale =
            std::min({1.0f, kDesktopShare * static_cast<float>(usable.h) / static_cast<float>(settings_.screenHeight),
                      kDesktopShare * static_cast<float>(usable.w) / static_cast<float>(settings_.screenWidth)});
        winW = std::max(1, static_cast<int>(static_cast<float>(settings_.screenWidth) * scale));
        winH = std::max(1, static_cast<int>(static_cast<float>(settings_.screenHeight) * scale));
    }
    const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    // The GL visual is fixed when the window is made, so ask for it now.
    requestGlAttributes();
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                               flags | SDL_WINDOW_OPENGL);
    glWindow_ = window_ != nullptr;
    if (!window_) {
        log::warning("host: no OpenGL window on this display ({}); opening one without", SDL_GetError());
        window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                   flags);
    }
    if (!window_) {
        log::error("cannot open a window: {}", SDL_GetError());
        return;
    }
    // The microphone question is the game's own drawn dialog (the engine's permission dialog),
    // never a modal system box: a modal box would stop the frame loop, the close button and
    // SIGTERM while it is open.
}

void DesktopHost::pumpEvents() {
    if (!window_) return;
    if (!clockStarted_) {
        last_ = Clock::now();
        clockStarted_ = true;
    }
    // The start screen keeps the device awake; the desktop's screen saver is its counterpart.
    if (device_->keepScreenAwake() == static_cast<bool>(SDL_IsScreenSaverEnabled())) {
        if (device_->keepScreenAwake())
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open_ = false;
        input_.handle(e, window_, settings_.screenWidth, settings_.screenHeight);
    }
}

float DesktopHost::beginFrame(float) {
    Clock::time_point now = Clock::now();
    if (!clockStarted_) {
        last_ = now;
        clockStarted_ = true;
    }
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    frameStart_ = now;
    return dt;
}

void DesktopHost::endFrame(float targetSeconds) {
    float spent = std::chrono::duration<float>(Clock::now() - frameStart_).count();
    if (spent < targetSeconds) std::this_thread::sleep_for(std::chrono::duration<float>(targetSeconds - spent));
}

std::unique_ptr<GraphicsContext> DesktopHost::createGraphicsContext() {
    if (!window_) {
        log::error("host: no window to draw in");
        return nullptr;
    }
    if (!glWindow_) {
        log::error("host: the window has no OpenGL support; nothing will be drawn");
        return nullptr;
    }
    requestGlAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window_);
    if (!context) {
        log::error("host: cannot make an OpenGL 3.3 core context ({})", SDL_GetError());
        return nullptr;
    }
    // Frames are paced here, not by the display's refresh.
    SDL_GL_SetSwapInterval(0);
    ++contexts_;
    return std::make_unique<SdlGlContext>(*this, context);
}

void DesktopHost::contextClosed() {
    --contexts_;
}

}  // namespace pf
