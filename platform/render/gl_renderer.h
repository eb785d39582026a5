#pragma once
// The OpenGL 3.3 renderer, one code path for the desktop window and headless off-screen
// pictures. A frame is drawn into a framebuffer object (the screen's size headless, the
// letterboxed part of the window on desktop), which the desktop then shows in its window.
#include <memory>

#include "platform/host/host.h"
#include "platform/render/render.h"

namespace pf {

class GlRenderer final : public Renderer {
public:
    // Smooth edges at a cost the software rasteriser carries at phone sizes (bench/render_bench).
    static constexpr int kDefaultSamples = 4;

    // Lazy: the graphics context is made the first time a picture is asked for, so runs that
    // never ask pay nothing. Otherwise it is made now. Frames and camera pictures are drawn
    // with `samples` samples a pixel (1: no multisampling).
    GlRenderer(Host& host, bool lazy, int samples = kDefaultSamples);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // True until making the context failed (a lazy renderer has not tried yet).
    bool available() const override;
    void render(World& world, const DrawList2D& overlay) override;
    bool saveScreenshot(const std::string& path) override;
    std::vector<uint8_t> renderCameraRgb(World& world, Camera& camera, int width, int height) override;
    std::vector<uint8_t> frameRgb(int& width, int& height) override;
    int drawCalls() const override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
