// The headless host: no window, so nothing to pump; pictures are drawn off-screen through EGL
// on Mesa's surfaceless platform, which needs no display at all.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string_view>

#include "platform/host/backends.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// Only the codes listed here are spelled out; every other one, EGL_BAD_CONTEXT for instance, is
// logged as the plain "EGL error" and its number is lost.
const char* eglErrorName(EGLint e) {
    switch (e) {
        case EGL_SUCCESS:
            return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        default:
            return "EGL error";
    }
}

// An OpenGL 3.3 core context with no surface: the renderer draws into framebuffer objects.
class EglSurfacelessContext final : public GraphicsContext {
public:
    // Takes over the context but not the display. The context is not current yet:
    // createGraphicsContext calls makeCurrent before it hands the object out.
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override {
        // Unbind first: EGL only marks a context for deletion while it is current on a thread, so
        // destroying it still bound would keep its resources alive.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // The display is shared by every context of the process (EGL hands out one per
        // platform), so it stays initialised for the next engine.
        eglDestroyContext(display_, context_);
    }
    // A copy would destroy the same EGLContext a second time.
    EglSurfacelessContext(const EglSurfacelessContext&) = delete;
    EglSurfacelessContext& operator=(const EglSurfacelessContext&) = delete;

    bool makeCurrent() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    // Without a surface there are no buffers to swap.
    void present() override {}
    Size drawableSize() const override { return {}; }  // no drawable: everything goes to framebuffer objects
    void* procAddress(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

private:
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

std::unique_ptr<GraphicsContext> HeadlessHost::createGraphicsContext() {
    // Asked without a display, EGL lists its client extensions, which can be read before any
    // display exists. An EGL that does not support this query returns null, hence the null test
    // ahead of the search.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions ||
        std::string_view(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string_view::npos) {
        log::error("host: no off-screen OpenGL: EGL has no surfaceless platform; a headless run draws nothing");
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        log::error("host: no off-screen OpenGL: eglGetPlatformDisplayEXT is missing; a headless run draws nothing");
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // Initialising a display that is already initialised succeeds and just reports the version
    // again, so a second context can come through here although the destructor never terminates
    // the display.
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        log::error("host: no off-screen OpenGL: cannot initialise the surfaceless EGL display ({})",
                   eglErrorName(eglGetError()));
        return nullptr;
    }
    // Reads eglGetError itself, so call it right after the EGL call that failed; another EGL call
    // in between would replace the error code.
    auto fail = [&](const char* what) -> std::unique_ptr<GraphicsContext> {
        log::error("host: no off-screen OpenGL: {} ({}); a headless run draws nothing", what,
                   eglErrorName(eglGetError()));
        return nullptr;
    };
    // The bound API is per-thread state that eglCreateContext obeys, and its default is OpenGL ES,
    // so this has to come before the context is made.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return fail("EGL offers no desktop OpenGL");
    // Surfaceless drivers list configs without surface types; pbuffer ones are the fallback.
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The attribute is passed even when it is 0: left out, EGL would assume EGL_WINDOW_BIT and
    // reject configs that have no window support. A mask of 0 demands no surface type at all.
    for (EGLint surfaceType : {0, EGL_PBUFFER_BIT}) {
        const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        if (eglChooseConfig(display, attributes, &config, 1, &count) == EGL_TRUE && count > 0) break;
    }
    // Finding no match is not an error to EGL, so the log can show EGL_SUCCESS here.
    if (count < 1) return fail("no OpenGL config");
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail("cannot make an OpenGL 3.3 core context");
    auto out = std::make_unique<EglSurfacelessContext>(display, context);
    // From here on the object owns the context, so the early return below destroys it. The error
    // is read before that happens, while it still belongs to makeCurrent.
    if (!out->makeCurrent()) {
        log::error("host: no off-screen OpenGL: the context cannot be made current ({})", eglErrorName(eglGetError()));
        return nullptr;
    }
    log::info("host: off-screen OpenGL through EGL {}.{} (surfaceless)", major, minor);
    return out;
}

}  // namespace pf
