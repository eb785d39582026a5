#pragma once
// The host: what the program runs in. On desktop a window that shows the phone screen scaled to
// fit the display, its event pump (feeding Input), real-time frame pacing and the graphics context a
// renderer draws with; headless none of these: nothing to pump, frames as fast as the CPU
// allows. The runtime picks one at start-up and registers it (world.setService<Host>).
#include <memory>
#include <string>

namespace pf {

// A current OpenGL context with the drawable it presents to. It must not outlive its host.
class GraphicsContext {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };

    virtual ~GraphicsContext() = default;
    virtual bool makeCurrent() = 0;
    // Shows what was drawn since the previous present.
    virtual void present() = 0;
    // In pixels, which differ from window units on high-dpi screens.
    virtual Size drawableSize() const = 0;
    // A GL entry point by name, null when the driver has none.
    virtual void* procAddress(const char* name) const = 0;
};

struct HostSettings {
    int screenWidth = 1080;  // the phone screen in pixels; the window shows it scaled to fit
    int screenHeight = 1920;
    std::string title;               // the window's and the dialogs' title
    std::string microphoneQuestion;  // the permission dialog's text
};

class Host {
public:
    virtual ~Host() = default;

    // Whether the player sees a window. A desktop host that could not open one has logged why.
    virtual bool hasWindow() const = 0;
    // False once the player closed the window (or the program was told to stop).
    virtual bool isOpen() const = 0;
    // Hands waiting window events to Input and follows the device's keep-awake wish.
    virtual void pumpEvents() = 0;
    // Seconds of real time that the frame about to run stands for.
    virtual float beginFrame(float targetSeconds) = 0;
    // Shows the frame and waits out the rest of targetSeconds since beginFrame.
    virtual void endFrame(float targetSeconds) = 0;
    // Null (logged) when the host cannot give one; headless, an off-screen context (EGL,
    // surfaceless) whose drawable size is 0 × 0. While one lives it owns the window's picture.
    virtual std::unique_ptr<GraphicsContext> createGraphicsContext() = 0;
};

}  // namespace pf
