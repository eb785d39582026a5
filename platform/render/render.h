#pragma once
// Cameras and screen/world conversion, the renderer interface, and the data components that
// the renderer draws (skinned meshes with blend shapes, particle effects).
//
// A camera looks along its own +Z with +X right and +Y up (left-handed). Screen points are
// pixels with the origin bottom-left; a screen point's z is the distance in front of the
// camera. Viewport points are the same with x, y in 0…1.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/device/screen.h"
#include "platform/math/math.h"
#include "platform/render/draw2d.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace pf {

class World;

class Camera : public Component {
public:
    enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float depth = 0;             // drawing order among cameras, lower first
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = -1;
    // Lit meshes fade towards fogColor with distance: the part kept is exp(−density × metres).
    float fogDensity = 0;
    Color fogColor{0.7f, 0.72f, 0.75f, 1};

    // The first enabled camera on an active object tagged "MainCamera" (creation order).
    static Camera* main();
    static Camera* mainOf(const World& world);
    // Enabled cameras on active objects, by depth then creation order.
    static std::vector<Camera*> allCameras(const World& world);

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Ray screenPointToRay(Vec3 screenPoint) const;
    Ray viewportPointToRay(Vec3 viewportPoint) const;
    Vec3 worldToScreenPoint(Vec3 world) const;  // (x px, y px, depth along forward)
    Vec3 screenToWorldPoint(Vec3 screenPoint) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewportPoint) const;
    Vec3 screenToViewportPoint(Vec3 screenPoint) const;
    Vec3 viewportToScreenPoint(Vec3 viewportPoint) const;

    // For the GL renderer: a right-handed view (camera looking down −Z) and clip projection.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

    std::string dumpState() const override;

private:
    // Camera-local point for viewport (x, y) at distance z in front.
    Vec3 localAt(float vx, float vy, float z) const;

    // The matrices as last made, and what they were made from.
    struct Matrices {
        uint64_t worldVersion = 0;
        glm::mat4 view{1};
        bool projectionMade = false;
        bool orthographic = false;
        float orthographicSize = 0, fieldOfView = 0, nearClipPlane = 0, farClipPlane = 0, aspect = 0;
        glm::mat4 projection{1};
    };
    mutable Matrices matrices_;
};

// Draws a world. The engine makes one from its host at start-up: a GL renderer when the host
// offers a graphics context, otherwise the null renderer.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Whether frames become pictures (false: nothing is drawn, screenshots fail).
    virtual bool available() const = 0;
    // Draws the frame: every enabled camera by depth, then `overlay` (the UI and the ads, in
    // drawing order) over everything.
    virtual void render(World& world, const DrawList2D& overlay) = 0;
    // Writes the last drawn frame as a PNG file; false (logged) when it cannot.
    virtual bool saveScreenshot(const std::string& path) = 0;
    // Renders one camera into an off-screen width × height target with a 24-bit depth buffer
    // and reads it back as RGB rows, bottom row first; empty (logged) when it cannot or when
    // the size is out of range.
    virtual std::vector<uint8_t> renderCameraRgb(World& world, Camera& camera, int width, int height) = 0;
    // The last drawn frame as RGB rows, bottom row first, and its size; empty when none was drawn.
    virtual std::vector<uint8_t> frameRgb(int& width, int& height) = 0;
    // Draw calls of the last drawn frame (the benchmarks report it).
    virtual int drawCalls() const = 0;

    // Asks for what the screen shows at the end of this frame's render step to be written to
    // `path` as PNG (a headless run draws that frame for it); failures are logged then.
    void requestCapture(std::string path) { captures_.push_back(std::move(path)); }
    std::vector<std::string> takeCaptureRequests() { return std::exchange(captures_, {}); }

private:
    std::vector<std::string> captures_;
};

// The current world's renderer (the engine registers it with world.setService<Renderer>).
// Fallback (World::serviceOr): a NullRenderer owned by the world: nothing is drawn.
Renderer& renderer();

// Sizes renderCameraRgb accepts: up to 8192 pixels a side and 32 Mpx (128 MB of RGBA) in all.
inline constexpr int kMaxRenderSide = 8192;
inline constexpr int64_t kMaxRenderPixels = int64_t{8192} * 4096;

// Draws nothing: runs with no picture at all.
class NullRenderer final : public Renderer {
public:
    bool available() const override { return false; }
    void render(World&, const DrawList2D&) override { ++frames_; }
    bool saveScreenshot(const std::string& path) override;
    std::vector<uint8_t> renderCameraRgb(World&, Camera&, int, int) override;
    std::vector<uint8_t> frameRgb(int& width, int& height) override;
    int drawCalls() const override { return 0; }
    int64_t framesRendered() const { return frames_; }

private:
    int64_t frames_ = 0;
};

// Keeps the renderers' visibility: a mesh or sprite renderer is visible while its world bounds
// touch the frustum of an enabled camera whose culling mask has its layer; when that changes,
// every component on its object hears onBecameVisible / onBecameInvisible. The engine runs it
// in the render step of every frame, drawn or not, so that the game behaves the same whether
// or not pictures are made. A renderer whose object has no component overriding either hook
// is not tested there: its isVisible() tests it when asked, against the cameras and its
// object as they are at that moment (drawing culls on its own).
class Visibility {
public:
    static void update(World& world);
};

namespace detail {
// What a renderer's last frustum test was made against: the cameras' matrices and masks (a
// snapshot shared by the renderers tested against it), its object's world matrix version, its
// box and layer. While all of these stay the same, so does the answer.
struct VisibilityMemo {
    std::shared_ptr<const void> views;
    uint64_t worldVersion = 0;
    Vec3 lo{0}, hi{0};
    int layer = 0;
    bool seen = false;
};

// A renderer's answer to isVisible(): the last update's for a renderer it tested, else a test now.
struct VisibilityState {
    bool visible = false;
    bool tracked = true;  // the last update tested it (or none has run since it was made)
};
bool visibleNow(const Component& renderer);
struct VisibilityAccess;
}  // namespace detail

// Draws a mesh with one material per slot (a mesh has one slot; extra slots are kept for the
// game's material lists). Visible: see Visibility.
class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;

    // Slot 0, made on first use when the list is empty.
    std::shared_ptr<Material> material();
    void setMaterial(std::shared_ptr<Material> m);
    bool isVisible() const { return state_.tracked ? state_.visible : detail::visibleNow(*this); }

    // The mesh's bounds in its own space, kept until the mesh or its version changes.
    Bounds localBounds();

protected:
    friend class GlRenderer;
    friend class Visibility;
    friend struct detail::VisibilityAccess;
    detail::VisibilityState state_;
    detail::VisibilityMemo memo_;

private:
    const Mesh* boundsRaw_ = nullptr;
    std::weak_ptr<const Mesh> boundsOf_;
    uint64_t boundsVersion_ = 0;
    Bounds bounds_;
};

// A mesh deformed by named blend shapes. Weights are 0…100 by convention and are not clamped.
// The names come from the mesh's blend shapes; a scene may list them before a mesh exists.
class SkinnedMeshRenderer : public MeshRenderer {
public:
    std::vector<std::string> blendShapeNames;

    int blendShapeCount() const;
    int getBlendShapeIndex(std::string_view name) const;  // −1 when unknown
    float getBlendShapeWeight(int index) const;           // out of range: logged, 0
    void setBlendShapeWeight(int index, float weight);    // out of range: logged, ignored
    const std::vector<float>& weights() const;

    std::string dumpState() const override;

private:
    bool checkIndex(int index, const char* op) const;
    mutable std::vector<float> weights_;
};

// A picture standing in the world, facing −Z of its object; drawn after opaque meshes, lower
// sorting order first.
class SpriteRenderer : public Component {
public:
    std::shared_ptr<Texture> sprite;
    Color color{1, 1, 1, 1};
    Vec2 size{1, 1};  // world units
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;

    bool isVisible() const { return state_.tracked ? state_.visible : detail::visibleNow(*this); }

private:
    friend class Visibility;
    friend struct detail::VisibilityAccess;
    detail::VisibilityState state_;
    detail::VisibilityMemo memo_;
};

// The scene's sun: the first enabled directional light lights every mesh; ambient adds the rest.
class Light : public Component {
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.45f, 0.47f, 0.52f, 1};
};

// A soft dark disc on the ground under an animal (y of the object's position).
class BlobShadow : public Component {
public:
    float radius = 0.45f;
    float strength = 0.45f;  // darkness at the centre, 0…1
    float lift = 0.03f;      // above the object's feet, so thin floor covers (a rug) do not hide it
};

// A particle effect as the game drives it: played, stopped, its lifetime advanced by its own
// per-frame call (scaled game time). Not looping, it stops by itself once it has played for
// its duration.
//
// Shape::Glow is the small effect: a few soft additive billboards circling up from the object.
// The other shapes emit particles at rateOverTime while playing (the newest maxParticles of
// them live), each born in the shape with the start velocity (in the object's axes) and pulled
// by gravity for its lifetime. A particle's place is a function of its number and age, so what
// is drawn does not depend on the frame rate, and no state per particle is kept.
class ParticleSystem : public Component {
public:
    enum class Shape { Glow, Box, Cone };

    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;  // starts when the object becomes active

    Shape shape = Shape::Glow;
    Vec3 boxSize{1, 1, 1};  // Box: born anywhere in this box centred on the object, in its axes
    float coneAngle = 15;   // Cone: degrees the start direction strays from startVelocity's
    float rateOverTime = 10;
    float startLifetime = 1;
    int maxParticles = 1000;  // at most kParticleLimit whatever it says
    static constexpr int kParticleLimit = 100000;
    Vec3 startVelocity{0, 1, 0};
    float speedSpread = 0;      // each particle's speed is off by up to this fraction either way
    float gravityModifier = 0;  // times 9.81 m/s² along world −Y
    float startSize = 0.1f;     // width in world units
    // Above 0, a particle is drawn as a streak along its motion, its length the distance it
    // moves in this many seconds (rain); 0 draws round billboards.
    float lengthScale = 0;
    Color startColor{1, 1, 1, 1};
    Material::Blend blend = Material::Blend::Additive;
    uint32_t randomSeed = 0;

    // A live particle of the emitting shapes, in world space.
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;  // seconds since birth, below startLifetime
    };

    void play();  // restarts a stopped system; a playing one keeps going
    void stop();
    void clear() { emitted_ = 0; }
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isStopped() const { return !playing_; }
    float time() const { return static_cast<float>(time_); }  // seconds into the current cycle
    int64_t emittedCount() const { return emitted_; }
    int64_t playCount() const { return plays_; }
    // Seconds since the last play (not wrapped by the cycle).
    double playedSeconds() const { return played_; }
    // The live particles of an emitting shape (none for Glow or while stopped), oldest first.
    std::vector<Particle> particles() const;

    // Advances the effect; update() calls it with the frame's scaled delta.
    void tick(double dt);

    std::string dumpState() const override;

private:
    void onEnable() override;
    void update() override;

    bool playing_ = false;
    double time_ = 0;
    double played_ = 0;
    int64_t emitted_ = 0;
    int64_t plays_ = 0;
};

}  // namespace pf
