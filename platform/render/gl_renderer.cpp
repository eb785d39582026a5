/*
 * Draws a world's cameras and then the UI quads with OpenGL into an off-screen target, and either
 * copies that picture into the window or leaves it to be read back. The GL context and everything
 * made in it live in Impl and are created by ensure(), at construction or, for a lazy renderer, at
 * the first use. render() is the per-frame path: it clears the target, runs drawCamera for each
 * camera, adds the overlay, resolves and presents. frameRgb and saveScreenshot read the picture
 * render() left behind, while renderCameraRgb draws one camera into a target of its own. GL state
 * carries over from one step to the next, so each pass sets what it needs and puts back the depth
 * writes and scissor that a later clear relies on.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/frustum_internal.h"
#include "platform/render/gl_internal.h"
#include "platform/render/shaders_internal.h"

namespace pf {
namespace {

// Billboards a playing particle system shows.
constexpr int kParticleBillboards = 8;

// The mask is shifted as unsigned, so -1 has every layer's bit set, and the layer is reduced to
// 0..31 because a shift by 32 or more is undefined: layer 33 tests bit 1.
bool inMask(int mask, int layer) {
    return (static_cast<uint32_t>(mask) >> (layer & 31)) & 1u;
}

// The camera's projection for a target of this aspect (a picture need not have the screen's).
glm::mat4 projectionFor(const Camera& cam, float aspect) {
    // The orthographic size is half the picture's height in world units: size 5 at aspect 1.6
    // shows 16 x 10 units.
    if (cam.orthographic) {
        float hw = cam.orthographicSize * aspect, hh = cam.orthographicSize;
        return glm::ortho(-hw, hw, -hh, hh, cam.nearClipPlane, cam.farClipPlane);
    }
    // The field of view is the vertical angle in degrees, so a wider target shows more at the
    // sides and the same height.
    return glm::perspective(cam.fieldOfView * math::kDeg2Rad, aspect, cam.nearClipPlane, cam.farClipPlane);
}

// A white disc fading to nothing at its rim: blob shadows (tinted black) and particles.
std::shared_ptr<Texture> softDisc() {
    constexpr int kSize = 32;
    auto t = std::make_shared<Texture>();
    t->name = "soft disc";
    t->width = t->height = kSize;
    t->rgba.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The half-pixel shift samples texel centres, which keeps the disc symmetric: the
            // first texel gives -0.96875 and the last one 0.96875.
            float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1,
                  dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            // Without the limit at 1 the corners, which lie outside the circle, would run past the
            // end of the fall-off curve; with it they get alpha 0.
            float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
            // Halfway out, r = 0.5 gives 1 - 0.25 * 2 = 0.5, stored as alpha 128.
            float a = 1 - r * r * (3 - 2 * r);  // smooth fall-off to the rim
            uint8_t* p = &t->rgba[static_cast<size_t>((y * kSize + x) * 4)];
            // The colour stays white even where alpha is 0, so filtering between texels brings no
            // dark fringe and a tint comes through unchanged.
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return t;
}

// The light values drawCamera passes to the world shader: toLight is a unit vector pointing from
// the surface towards the light, and color already includes the intensity.
struct Lighting {
    Vec3 toLight;
    Vec3 color;
    Vec3 ambient;
};

// The first enabled light found decides for the whole scene, and further lights have no effect.
// Its forward vector is the way the light travels, hence the minus sign; intensity scales the
// direct colour but not the ambient one.
Lighting sceneLighting(const World& world) {
    for (Light* l : world.findObjectsOfType<Light>())
        if (l->enabled())
            return {-glm::normalize(l->transform().forward()), Vec3{l->color.r, l->color.g, l->color.b} * l->intensity,
                    Vec3{l->ambient.r, l->ambient.g, l->ambient.b}};
    // No light in the scene: a default sun from above, behind the viewer's left shoulder.
    Light sun;
    // The temporary light only lends its default colours. It belongs to no game object, so the
    // direction is written out here instead of being read from a transform.
    return {glm::normalize(Vec3{-0.35f, 0.75f, -0.55f}), Vec3{sun.color.r, sun.color.g, sun.color.b},
            Vec3{sun.ambient.r, sun.ambient.g, sun.ambient.b}};
}

}  // namespace

// Everything the renderer keeps between frames, including the GL context and the objects that are
// valid only while that context exists.
struct GlRenderer::Impl {
    Host* host;
    bool lazy;
    std::unique_ptr<GraphicsContext> context;  // first: it outlives every GL object below
    // Set once by ensure() and not cleared again, so a failed start is neither retried nor logged
    // every frame.
    bool failed = false;
    std::unique_ptr<gl::Program> worldProgram, skyProgram, overlayProgram;
    std::unique_ptr<gl::Cache> cache;
    // The target render() draws into; it keeps the last picture for frameRgb.
    std::unique_ptr<gl::Target> frame;
    // emptyVao has no attributes: a core profile refuses to draw without a bound vertex array,
    // even when the shader needs no vertex data, as for the sky.
    GLuint emptyVao = 0, overlayVao = 0, overlayVbo = 0;
    GLuint repeatSampler = 0, clampSampler = 0;
    std::shared_ptr<Mesh> quad = Mesh::quad(Vec2{1});
    std::shared_ptr<Mesh> groundDisc = Mesh::plane(Vec2{1});
    std::shared_ptr<Mesh> particleBatch = std::make_shared<Mesh>();  // one emitting system's quads
    std::shared_ptr<Texture> disc = softDisc();
    Material defaultMaterial{"Default-Material"};
    std::vector<float> overlayVertices;
    // calls counts up while a frame is being drawn; lastCalls takes its value only when render()
    // finishes, so drawCalls() does not show a partial count.
    int calls = 0, lastCalls = 0;
    // True once render() has completed a frame; until then there is no picture to read.
    bool drawn = false;
    bool sizeRefused = false;

    struct WorldUniforms {
        // setUp fills these by position, so a change of order here needs the same change there;
        // otherwise values go to the wrong uniforms without a compile error.
        GLint model, viewProjection, normalMatrix, texTransform, color, emission, toLight, lightColor, ambient, lit,
            mainTex, eye, fogColor, fogDensity;
    } wu{};
    GLint skyBottom = -1, skyTop = -1, overlayScreen = -1, overlayTexture = -1;

    int samples;

    Impl(Host& h, bool isLazy, int frameSamples) : host(&h), lazy(isLazy), samples(frameSamples) {}
    // GL names can be deleted only with their context current. The context member itself is
    // destroyed after this body, and with no context, because set-up failed or was not reached,
    // there is nothing to delete.
    ~Impl() {
        if (!context || !context->makeCurrent()) return;
        cache.reset();
        worldProgram.reset();
        skyProgram.reset();
        overlayProgram.reset();
        frame.reset();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &overlayVao);
        glDeleteBuffers(1, &overlayVbo);
        glDeleteSamplers(1, &repeatSampler);
        glDeleteSamplers(1, &clampSampler);
    }

    bool ensure();
    bool setUp();
    void drawCamera(World& world, Camera& cam, int width, int height);
    void drawMesh(const gl::GpuMesh& gpu, const glm::mat4& model, const Material& m, bool lit);
    void drawOverlay(const DrawList2D& list, const Screen& screen, int width, int height);
    void drawParticles(const ParticleSystem& ps, Vec3 eye, Vec3 right, Vec3 up);
    void setBlend(Material::Blend blend);
};

// Makes the context current, creating it and its resources on the first call. Every public path
// that issues GL commands goes through here first and gives up when it returns false.
bool GlRenderer::Impl::ensure() {
    if (context) return context->makeCurrent();
    if (failed) return false;
    context = host->createGraphicsContext();
    if (!context) {
        failed = true;
        log::error("render: no graphics context; this run draws no pictures and screenshots fail");
        return false;
    }
    if (!setUp()) {
        failed = true;
        cache.reset();
        worldProgram.reset();
        skyProgram.reset();
        overlayProgram.reset();
        context.reset();
        log::error("render: the graphics context cannot draw; this run draws no pictures and screenshots fail");
        return false;
    }
    return true;
}

// Expects a fresh context and runs once. The version is checked before any shader is compiled, and
// the programs must link before their uniforms can be looked up.
bool GlRenderer::Impl::setUp() {
    if (!context->makeCurrent()) return false;
    // epoxy packs the version as major * 10 + minor, so 3.3 is 33; a 3.1 context gives 31, which
    // the message splits back into 3 and 1.
    if (epoxy_gl_version() < 33) {
        log::error("render: OpenGL {}.{} is too old (3.3 core is needed)", epoxy_gl_version() / 10,
                   epoxy_gl_version() % 10);
        return false;
    }
    worldProgram = std::make_unique<gl::Program>("world", gl::shaders::kWorldVertex, gl::shaders::kWorldFragment);
    skyProgram = std::make_unique<gl::Program>("sky", gl::shaders::kSkyVertex, gl::shaders::kSkyFragment);
    overlayProgram =
        std::make_unique<gl::Program>("overlay", gl::shaders::kOverlayVertex, gl::shaders::kOverlayFragment);
    if (!worldProgram->id() || !skyProgram->id() || !overlayProgram->id()) return false;
    const gl::Program& w = *worldProgram;
    // Looked up once, because a lookup by name for each mesh would be wasteful. A uniform the
    // linker dropped gives -1, which glUniform calls ignore.
    wu = {w.uniform("uModel"),        w.uniform("uViewProjection"), w.uniform("uNormalMatrix"),
          w.uniform("uTexTransform"), w.uniform("uColor"),          w.uniform("uEmission"),
          w.uniform("uToLight"),      w.uniform("uLightColor"),     w.uniform("uAmbient"),
          w.uniform("uLit"),          w.uniform("uMainTex"),        w.uniform("uEye"),
          w.uniform("uFogColor"),     w.uniform("uFogDensity")};
    skyBottom = skyProgram->uniform("uBottom");
    skyTop = skyProgram->uniform("uTop");
    overlayScreen = overlayProgram->uniform("uScreenSize");
    overlayTexture = overlayProgram->uniform("uTexture");

    cache = std::make_unique<gl::Cache>();
    // The target is made without a size; render() gives it buffers through resize.
    frame = std::make_unique<gl::Target>(samples);
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    // The vertex array remembers this layout, so drawOverlay only has to bind it and refill the
    // buffer.
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    // Eight floats for each vertex: position (2), texture coordinates (2) and colour (4), starting
    // at bytes 0, 8 and 16 of 32. drawOverlay writes them in this order and divides by 8 to count
    // vertices.
    constexpr GLsizei kStride = 8 * sizeof(float);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(4 * sizeof(float)));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glBindVertexArray(0);

    // World textures tile (offset and scale) and are minified with mipmaps; UI pictures are
    // clamped so that a quad's edge does not pick up the opposite side.
    glGenSamplers(1, &repeatSampler);
    // A sampler object overrides the texture's own wrap and filter settings, so one texture can
    // tile in the world and be clamped in the UI.
    glSamplerParameteri(repeatSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(repeatSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(repeatSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(repeatSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenSamplers(1, &clampSampler);
    glSamplerParameteri(clampSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(clampSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(clampSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(clampSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The error flag stays up until it is read, so an error raised earlier in set-up is caught
    // here too.
    return glGetError() == GL_NO_ERROR;
}

// Sets blending and depth writing together. Blended surfaces still test depth but do not write it,
// so they do not hide what is drawn behind them later. Opaque turns depth writing on again, which
// glClear also needs to clear depth.
void GlRenderer::Impl::setBlend(Material::Blend blend) {
    switch (blend) {
        case Material::Blend::Opaque:
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            return;
        case Material::Blend::Alpha:
            glEnable(GL_BLEND);
            // Alpha has factors of its own so that an opaque target stays opaque: source alpha 0.5
            // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            return;
        case Material::Blend::Additive:
            glEnable(GL_BLEND);
            // Adds light and leaves the target's alpha alone: colour 0.4 at alpha 0.5 over 0.3
            // gives 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            glDepthMask(GL_FALSE);
            return;
    }
}

// Draws one mesh with the world program, which must already be in use with texture unit 0 active.
// The material's blend is not looked at here: the caller sets it, which lets a run of like draws
// share one setBlend.
void GlRenderer::Impl::drawMesh(const gl::GpuMesh& gpu, const glm::mat4& model, const Material& m, bool lit) {
    if (gpu.indexCount == 0) return;
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    // Triangles wind clockwise on screen once the view turns the left-handed world around;
    // a mirrored model turns them back.
    glFrontFace(glm::determinant(glm::mat3(model)) >= 0 ? GL_CW : GL_CCW);
    // Model matrix and material are sent for every mesh, since uniforms keep their last value and
    // would otherwise leak from the mesh before. View, light and fog are set once in drawCamera.
    glUniformMatrix4fv(wu.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(wu.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    Color c = m.color();
    glUniform4f(wu.color, c.r, c.g, c.b, c.a);
    Vec2 scale = m.getTextureScale("_MainTex"), offset = m.getTextureOffset("_MainTex");
    glUniform4f(wu.texTransform, scale.x, scale.y, offset.x, offset.y);
    // The emission colour counts only while its keyword is on; otherwise black is sent, which adds
    // nothing and clears the previous mesh's value.
    Color e = m.isKeywordEnabled("_EMISSION") ? m.getColor("_EmissionColor") : Color{0, 0, 0, 0};
    glUniform3f(wu.emission, e.r, e.g, e.b);
    glUniform1i(wu.lit, lit ? 1 : 0);
    // The pointer is held until the draw is issued. Without a texture the cache hands out white,
    // so the material's colour shows as it is.
    auto tex = m.mainTexture();
    glBindTexture(GL_TEXTURE_2D, cache->texture(tex.get()));
    gpu.draw();
    ++calls;
}

// Draws one camera's view into the bound target: clear or sky, opaque meshes, blob shadows,
// see-through meshes, sprites, particles. The opaque meshes come first because they fill the depth
// buffer against which all the later, non-writing passes are tested. Width and height must be
// positive; both callers check this.
void GlRenderer::Impl::drawCamera(World& world, Camera& cam, int width, int height) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const glm::mat4 viewProjection = projectionFor(cam, aspect) * cam.viewMatrix();
    const Color bg = cam.backgroundColor;

    // glClear obeys the scissor and the depth mask, so both are reset before any of the clears
    // below.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
        case Camera::ClearFlags::Skybox: {
            // The sky: the background colour, lighter towards the top; a dark (night) sky is
            // lightened less, so that it stays dark.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glUseProgram(skyProgram->id());
            // The weights give the background's brightness, and from 0.25 upwards the full 0.3
            // applies. Grey 0.5 runs from 0.4 at the bottom to 0.65 at the top; grey 0.05 gets 0.3
            // * 0.2 = 0.06 and only reaches 0.107.
            const float lighten = 0.3f * std::clamp((0.2126f * bg.r + 0.7152f * bg.g + 0.0722f * bg.b) * 4, 0.0f, 1.0f);
            glUniform3f(skyBottom, bg.r * 0.8f, bg.g * 0.8f, bg.b * 0.8f);
            glUniform3f(skyTop, bg.r + (1 - bg.r) * lighten, bg.g + (1 - bg.g) * lighten, bg.b + (1 - bg.b) * lighten);
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++calls;
            // With the depth test off the sky wrote no depth; this clear removes what an earlier
            // camera left in the same target.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        }
        case Camera::ClearFlags::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, bg.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps the colours of earlier cameras and draws over them, whatever their depth.
        case Camera::ClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps depth as well, so things drawn by an earlier camera can still hide this camera's.
        case Camera::ClearFlags::Nothing:
            break;
    }

    Lighting light = sceneLighting(world);
    glUseProgram(worldProgram->id());
    glUniformMatrix4fv(wu.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3f(wu.toLight, light.toLight.x, light.toLight.y, light.toLight.z);
    glUniform3f(wu.lightColor, light.color.x, light.color.y, light.color.z);
    glUniform3f(wu.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
    glUniform1i(wu.mainTex, 0);
    const Vec3 eyeAt = cam.transform().position();
    glUniform3f(wu.eye, eyeAt.x, eyeAt.y, eyeAt.z);
    glUniform3f(wu.fogColor, cam.fogColor.r, cam.fogColor.g, cam.fogColor.b);
    // A negative, infinite or NaN density is sent as 0, so a bad value cannot spoil every pixel.
    glUniform1f(wu.fogDensity, std::isfinite(cam.fogDensity) ? std::max(cam.fogDensity, 0.0f) : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    // The overlay leaves its clamping sampler on this unit, so the tiling one has to be bound
    // again for each camera.
    glBindSampler(0, repeatSampler);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    setBlend(Material::Blend::Opaque);

    const Vec3 eye = cam.transform().position();
    const Vec3 ahead = cam.transform().forward();
    // Distance along the viewing direction, not straight-line distance, so objects side by side at
    // one depth compare equal. It is negative behind the camera.
    auto depthOf = [&](Vec3 p) { return glm::dot(p - eye, ahead); };

    // A visible mesh waiting for its sorted turn. The pointers are borrowed from the cache, the
    // renderer's material list or defaultMaterial, and are used only within this call.
    struct Deferred {
        const gl::GpuMesh* gpu;
        glm::mat4 model;
        const Material* material;
        float depth;
    };
    std::vector<Deferred> opaque;
    std::vector<Deferred> blended;
    for (MeshRenderer* mr : world.findObjectsOfType<MeshRenderer>()) {
        GameObject& go = mr->gameObject();
        if (!mr->enabled() || !mr->mesh || mr->mesh->positions.empty() || !inMask(cam.cullingMask, go.layer)) continue;
        const glm::mat4 model = go.transform().localToWorld();
        Bounds b = mr->localBounds();
        // Multiplying by the model matrix first lets the test take the box in the mesh's own
        // space, so a rotated object needs no world-space box.
        if (!boxTouchesFrustum(viewProjection * model, b.min(), b.max())) continue;
        // Only the first material is used; an empty list or a null first entry falls back to the
        // default one.
        const Material* mat =
            mr->materials.empty() || !mr->materials.front() ? &defaultMaterial : mr->materials.front().get();
        const gl::GpuMesh* gpu = nullptr;
        // Blend shapes are cached by renderer, not by mesh, because two renderers may share a mesh
        // and hold different weights.
        auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(mr);
        if (skinned && !mr->mesh->blendShapes.empty())
            gpu = cache->blendedMesh(skinned, mr->mesh, skinned->weights());
        else
            gpu = cache->mesh(mr->mesh);
        // Sorting goes by the centre of the bounds, not the object's origin, which may lie at an
        // edge of the mesh or outside it.
        const Deferred d{gpu, model, mat, depthOf(Vec3(model * glm::vec4(b.center, 1)))};
        (mat->blend == Material::Blend::Opaque ? opaque : blended).push_back(d);
    }

    // Nearest first: on a software rasteriser the depth test then skips most hidden pixels
    // (walls and floor behind the pet and the furniture). Ties keep creation order.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const Deferred& a, const Deferred& b) { return a.depth < b.depth; });
    for (const Deferred& d : opaque) drawMesh(*d.gpu, d.model, *d.material, true);

    // Blob shadows lie on the ground just drawn, darkening it without writing depth.
    glDisable(GL_CULL_FACE);
    // The offset pulls the discs slightly towards the viewer in depth. Without it a disc lying in
    // the plane of the ground would flicker against it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    // One material serves all shadows: drawMesh sends its colour straight away, so it may be
    // changed for the next one.
    Material shadow("blob shadow");
    shadow.setTexture("_MainTex", disc);
    shadow.blend = Material::Blend::Alpha;
    setBlend(Material::Blend::Alpha);
    const gl::GpuMesh* discMesh = cache->mesh(groundDisc);
    for (BlobShadow* bs : world.findObjectsOfType<BlobShadow>()) {
        if (!bs->enabled() || !inMask(cam.cullingMask, bs->gameObject().layer)) continue;
        Vec3 p = bs->transform().position() + Vec3{0, bs->lift, 0};
        // The disc mesh is 1 x 1, so the scale is the diameter: radius 0.4 gives 0.8. Only the
        // position is taken from the object, so the shadow stays level when the object turns, and
        // the height scale of 1 keeps the matrix invertible for drawMesh.
        glm::mat4 model = glm::scale(glm::translate(glm::mat4(1), p), Vec3{bs->radius * 2, 1, bs->radius * 2});
        if (!boxTouchesFrustum(viewProjection * model, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f})) continue;
        shadow.setColor("_Color", {0, 0, 0, std::clamp(bs->strength, 0.0f, 1.0f)});
        drawMesh(*discMesh, model, shadow, false);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    // See-through meshes, farthest first.
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Deferred& a, const Deferred& b) { return a.depth > b.depth; });
    // The shadows were drawn with culling off; closed see-through meshes need it back so that
    // their inner sides stay hidden.
    glEnable(GL_CULL_FACE);
    for (const Deferred& d : blended) {
        // Set for each mesh, because alpha and additive materials can alternate in the depth
        // order.
        setBlend(d.material->blend);
        drawMesh(*d.gpu, d.model, *d.material, true);
    }

    // Sprites by sorting order, then farthest first.
    glDisable(GL_CULL_FACE);
    struct SpriteDraw {
        SpriteRenderer* sprite;
        glm::mat4 model;
        float depth;
    };
    std::vector<SpriteDraw> sprites;
    for (SpriteRenderer* sr : world.findObjectsOfType<SpriteRenderer>()) {
        if (!sr->enabled() || !inMask(cam.cullingMask, sr->gameObject().layer)) continue;
        // The size is applied to the unit quad before the object's own transform, so it adds to
        // the object's scale and turns with it.
        glm::mat4 model = sr->transform().localToWorld() * glm::scale(glm::mat4(1), Vec3{sr->size.x, sr->size.y, 1});
        if (!boxTouchesFrustum(viewProjection * model, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0})) continue;
        sprites.push_back({sr, model, depthOf(sr->transform().position())});
    }
    // Sorting order outranks depth: a sprite of order 1 at depth 9 is drawn after one of order 0
    // at depth 2 and covers it, since sprites write no depth. Opaque meshes in front still hide
    // both.
    std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteDraw& a, const SpriteDraw& b) {
        if (a.sprite->sortingOrder != b.sprite->sortingOrder) return a.sprite->sortingOrder < b.sprite->sortingOrder;
        return a.depth > b.depth;
    });
    const gl::GpuMesh* quadMesh = cache->mesh(quad);
    setBlend(Material::Blend::Alpha);
    for (const SpriteDraw& s : sprites) {
        Material m("sprite");
        m.setColor("_Color", s.sprite->color);
        m.setTexture("_MainTex", s.sprite->sprite);
        // A flip is a scale of -1 with an offset of 1, which turns u = 0.25 into 0.75; without the
        // offset the coordinates would run from 0 to -1.
        m.setTextureScale("_MainTex", {s.sprite->flipX ? -1.0f : 1.0f, s.sprite->flipY ? -1.0f : 1.0f});
        m.setTextureOffset("_MainTex", {s.sprite->flipX ? 1.0f : 0.0f, s.sprite->flipY ? 1.0f : 0.0f});
        drawMesh(*quadMesh, s.model, m, false);
    }

    // Particles: a few soft additive billboards circling up from the system while it plays.
    Material glow("particle");
    glow.setTexture("_MainTex", disc);
    setBlend(Material::Blend::Additive);
    const Vec3 right = cam.transform().right(), up = cam.transform().up();
    for (ParticleSystem* ps : world.findObjectsOfType<ParticleSystem>()) {
        if (!ps->enabled() || !ps->isPlaying() || !inMask(cam.cullingMask, ps->gameObject().layer)) continue;
        // Glow systems are computed below from their clock alone; every other shape has real
        // particles and goes to drawParticles.
        if (ps->shape != ParticleSystem::Shape::Glow) {
            drawParticles(*ps, eye, right, up);
            // drawParticles sets the blend of its own system, so the additive one is restored for
            // the next glow.
            setBlend(Material::Blend::Additive);
            continue;
        }
        const Vec3 origin = ps->transform().position();
        // The share of the duration that has passed; a duration of 0 gives 0 instead of a division
        // by zero.
        const float cycle = ps->duration > 0 ? ps->time() / ps->duration : 0;
        for (int i = 0; i < kParticleBillboards; ++i) {
            // Each billboard rises twice per duration, and i / 8 staggers them. With i = 3 and
            // cycle 0.4, 0.8 + 0.375 wraps to 0.175: height 0.14, size 0.1375, alpha 0.825.
            float phase = std::fmod(cycle * 2 + static_cast<float>(i) / kParticleBillboards, 1.0f);
            float angle = static_cast<float>(i) * 2.39996f + cycle * 6.2832f;  // golden angle spreads them
            Vec3 p = origin + Vec3{std::cos(angle) * 0.3f * phase, phase * 0.8f, std::sin(angle) * 0.3f * phase};
            float size = 0.12f + 0.1f * phase;
            // The columns are the quad's x, y and z axes and its position. Using the camera's
            // right and up turns the quad to the viewer; the third axis has no visible effect but
            // keeps the matrix invertible.
            glm::mat4 model(glm::vec4(right * size, 0), glm::vec4(up * size, 0), glm::vec4(ahead, 0), glm::vec4(p, 1));
            glow.setColor("_Color", {1, 0.95f, 0.8f, 1 - phase});
            drawMesh(*quadMesh, model, glow, false);
        }
    }
    // Leaves depth writing on and blending off for whatever draws next.
    setBlend(Material::Blend::Opaque);
}

// An emitting system's live particles as one mesh of camera-facing quads: round billboards, or
// streaks along each particle's motion when the system asks for them.
void GlRenderer::Impl::drawParticles(const ParticleSystem& ps, Vec3 eye, Vec3 right, Vec3 up) {
    const std::vector<ParticleSystem::Particle> live = ps.particles();
    if (live.empty()) return;
    // The batch mesh is shared by all systems and frames. Clearing keeps the vectors' capacity,
    // and reuse is possible because each system is drawn before the next one refills it.
    Mesh& m = *particleBatch;
    m.positions.clear();
    m.uvs.clear();
    m.colors.clear();
    m.indices.clear();
    m.normals.clear();
    const float half = ps.startSize * 0.5f;
    for (const ParticleSystem::Particle& p : live) {
        Vec3 across = right * half, along = up * half;
        const float speed = glm::length(p.velocity);
        if (ps.lengthScale > 0 && speed > 0) {
            const Vec3 dir = p.velocity / speed;
            // This axis is perpendicular to both the motion and the line to the eye, so the streak
            // shows its broad side to the viewer.
            Vec3 side = glm::cross(dir, eye - p.position);
            const float sideLength = glm::length(side);
            // A particle moving straight towards or away from the eye has no such axis; it keeps
            // the round billboard, which also avoids dividing by almost zero.
            if (sideLength > 1e-6f) {
                across = side / sideLength * half;
                // A streak is at least as long as it is wide. Size 0.1, speed 4 and length scale
                // 0.05 give a half length of 0.1, so 0.2 long and 0.1 wide.
                along = dir * std::max(half, speed * ps.lengthScale * 0.5f);
            }
        }
        // Fade in over the first tenth of the life and out over the last third.
        const float life = ps.startLifetime, t = p.age / life;
        // The smaller ramp wins: t = 0.05 gives 0.5 while fading in, and t = 0.9 gives 0.1 / 0.33,
        // about 0.3, while fading out.
        const float fade = std::clamp(std::min(t / 0.1f, (1 - t) / 0.33f), 0.0f, 1.0f);
        Color c = ps.startColor;
        c.a *= fade;
        // Index of this particle's first corner: the second particle starts at 4 and uses 4, 5, 6
        // and 4, 6, 7. The corners and texture coordinates below are listed in the same order.
        const auto base = static_cast<uint32_t>(m.positions.size());
        m.positions.insert(m.positions.end(), {p.position - across - along, p.position + across - along,
                                               p.position + across + along, p.position - across + along});
        m.uvs.insert(m.uvs.end(), {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}});
        m.colors.insert(m.colors.end(), {c, c, c, c});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Tells the cache that the contents changed; with the old number it would draw the quads
    // uploaded before.
    ++m.version;
    Material look("particle");
    look.setTexture("_MainTex", disc);
    // Opaque would show each disc as a full square and write depth, so it is drawn as alpha
    // instead.
    setBlend(ps.blend == Material::Blend::Opaque ? Material::Blend::Alpha : ps.blend);
    glDisable(GL_CULL_FACE);
    // The positions are already in world space, hence the identity matrix. Tint and fade travel in
    // the vertex colours, so the material sets no colour.
    drawMesh(*cache->mesh(particleBatch), glm::mat4(1), look, false);
}

// Works in two passes: first all quads become one vertex array with a list of batches, then the
// array is uploaded once and each batch is one draw call. The list's order is kept, since later
// quads must cover earlier ones.
void GlRenderer::Impl::drawOverlay(const DrawList2D& list, const Screen& screen, int width, int height) {
    if (list.empty()) return;
    struct Batch {
        const Texture* texture;
        bool clipped;
        Rect clip;
        GLint first;
        GLsizei count;
    };
    std::vector<Batch> batches;
    overlayVertices.clear();
    for (const DrawQuad& q : list.quads) {
        const Rect& r = q.rect;
        // Written as a negated comparison so that a NaN size is dropped too; the sum catches NaN
        // or infinity in any of the four numbers.
        if (!(r.width > 0 && r.height > 0) || !std::isfinite(r.x + r.y + r.width + r.height)) continue;
        if (q.clipped && !(q.clip.width > 0 && q.clip.height > 0)) continue;  // clipped away entirely
        GLint first = static_cast<GLint>(overlayVertices.size() / 8);
        auto vertex = [&](float x, float y, float u, float v) {
            overlayVertices.insert(overlayVertices.end(), {x, y, u, v, q.color.r, q.color.g, q.color.b, q.color.a});
        };
        float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        float u0 = q.uv.x, v0 = q.uv.y, u1 = q.uv.x + q.uv.width, v1 = q.uv.y + q.uv.height;
        vertex(x0, y0, u0, v0);
        vertex(x1, y0, u1, v0);
        vertex(x1, y1, u1, v1);
        vertex(x0, y0, u0, v0);
        vertex(x1, y1, u1, v1);
        vertex(x0, y1, u0, v1);
        if (!batches.empty()) {
            Batch& last = batches.back();
            // Only neighbours are merged, to keep the order: textures A, A, B, A make three
            // batches. Clip rectangles are compared only when both quads are clipped.
            if (last.texture == q.texture && last.clipped == q.clipped && (!q.clipped || last.clip == q.clip)) {
                last.count += 6;
                continue;
            }
        }
        batches.push_back({q.texture, q.clipped, q.clip, first, 6});
    }
    if (batches.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProgram->id());
    // The shader gets the screen's size, not the target's, so quads in screen pixels stretch to
    // fill a target of another size.
    glUniform2f(overlayScreen, static_cast<float>(screen.width), static_cast<float>(screen.height));
    glUniform1i(overlayTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, clampSampler);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVertices.size() * sizeof(float)),
                 overlayVertices.data(), GL_STREAM_DRAW);
    // Clip rectangles are in screen pixels; the target may be the window's size.
    const float sx = static_cast<float>(width) / static_cast<float>(screen.width);
    const float sy = static_cast<float>(height) / static_cast<float>(screen.height);
    for (const Batch& b : batches) {
        if (b.clipped) {
            glEnable(GL_SCISSOR_TEST);
            // Both edges are rounded, not the width, so adjoining clips meet without a gap: at
            // scale 1.5, x = 10 with width 25 ends at 53, exactly where a clip starting at 35
            // begins.
            long x0 = std::lround(b.clip.x * sx), y0 = std::lround(b.clip.y * sy);
            long x1 = std::lround((b.clip.x + b.clip.width) * sx), y1 = std::lround((b.clip.y + b.clip.height) * sy);
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(std::max(0L, x1 - x0)),
                      static_cast<GLsizei>(std::max(0L, y1 - y0)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, cache->texture(b.texture));
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++calls;
    }
    // A scissor left on would cut the resolve, the copy to the window and the next clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

// ---- The renderer

GlRenderer::GlRenderer(Host& host, bool lazy, int samples)
    : impl_(std::make_unique<Impl>(host, lazy, std::clamp(samples, 1, 16))) {
    // Without lazy, a missing context is reported at construction, and available() has its answer
    // from the start.
    if (!lazy) impl_->ensure();
}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
GlRenderer::~GlRenderer() = default;

// For a lazy renderer this is also true before the first attempt to create a context.
bool GlRenderer::available() const {
    return !impl_->failed;
}

// Counts the last frame render() completed; pictures from renderCameraRgb are not included.
int GlRenderer::drawCalls() const {
    return impl_->lastCalls;
}

void GlRenderer::render(World& world, const DrawList2D& overlay) {
    Impl& r = *impl_;
    if (!r.ensure()) return;
    const Screen& screen = screenOf(world);
    GraphicsContext::Size drawable = r.context->drawableSize();
    // Headless draws the screen's pixels; the desktop draws the part of its window that shows the screen.
    Rect shown{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // A drawable size of 0 means there is no window to fit, and the screen's own size is used.
    if (drawable.width > 0 && drawable.height > 0)
        shown = fitRect(screen.width, screen.height, drawable.width, drawable.height);
    const int width = static_cast<int>(shown.width), height = static_cast<int>(shown.height);
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide) {
        // The flag keeps a bad size from filling the log, as render() would otherwise report it
        // every frame.
        if (!r.sizeRefused)
            log::error("render: cannot draw a {} x {} frame (at most {} pixels a side)", width, height, kMaxRenderSide);
        r.sizeRefused = true;
        return;
    }
    r.cache->beginFrame();
    r.calls = 0;
    if (!r.frame->resize(width, height)) return;
    r.frame->bind();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // This black base is what shows when there is no camera, or when the first one clears no
    // colour.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* cam : Camera::allCameras(world)) r.drawCamera(world, *cam, width, height);
    r.drawOverlay(overlay, screen, width, height);
    r.frame->resolve();
    if (drawable.width > 0) {
        // Letterboxed into the window: black bars where the screen does not reach.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Reads from the resolved buffer, so resolve() has to come before this copy. The sizes
        // match, so pixels are moved but not scaled.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.frame->framebuffer());
        glViewport(0, 0, drawable.width, drawable.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLint x = static_cast<GLint>(shown.x), y = static_cast<GLint>(shown.y);
        glBlitFramebuffer(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        r.context->present();
    } else {
        // Off-screen nothing paces the driver: the frame is finished in the frame that drew it.
        glFinish();
    }
    r.cache->endFrame();
    r.lastCalls = r.calls;
    r.drawn = true;
}

// Gives an empty result and a size of 0 x 0 when no frame has been drawn or the context cannot be
// made current.
std::vector<uint8_t> GlRenderer::frameRgb(int& width, int& height) {
    width = height = 0;
    if (!impl_->drawn || !impl_->ensure()) return {};
    width = impl_->frame->width();
    height = impl_->frame->height();
    return impl_->frame->readRgb();
}

bool GlRenderer::saveScreenshot(const std::string& path) {
    if (!impl_->drawn) {
        log::error("screenshot: no frame has been drawn; {} not written", path);
        return false;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = frameRgb(w, h);
    std::vector<uint8_t> png = encodePng(rgb, w, h, 3);
    if (png.empty()) {
        log::error("screenshot: cannot encode the frame; {} not written", path);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closed before the check because buffered bytes may fail to reach the disk only now. A failed
    // open also ends up here, since it leaves the stream in a failed state.
    out.close();
    if (!out) {
        log::error("screenshot: cannot write {}", path);
        return false;
    }
    log::info("screenshot: wrote {} ({} x {})", path, w, h);
    return true;
}

// Draws one camera without the UI into a temporary target, so the picture kept for frameRgb stays
// as it was. Every refusal is an empty result.
std::vector<uint8_t> GlRenderer::renderCameraRgb(World& world, Camera& camera, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide ||
        int64_t{width} * height > kMaxRenderPixels) {
        log::error("render: camera {}: a {} x {} picture is refused (1 to {} pixels a side, at most {} pixels)",
                   camera.gameObject().name, width, height, kMaxRenderSide, kMaxRenderPixels);
        return {};
    }
    Impl& r = *impl_;
    if (!r.ensure()) {
        log::error("render: camera {} not rendered: no graphics context", camera.gameObject().name);
        return {};
    }
    GLint maxSize = 0;
    // The driver's limit can be asked only with a context current, so this check has to follow
    // ensure().
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        log::error("render: camera {}: a {} x {} picture is larger than the driver allows ({})",
                   camera.gameObject().name, width, height, maxSize);
        return {};
    }
    gl::Target target(r.samples);
    if (!target.resize(width, height)) return {};
    r.cache->beginFrame();
    int callsBefore = r.calls;
    target.bind();
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.drawCamera(world, camera, width, height);
    // Puts the counter back, so the extra picture does not show up in the frame statistics.
    r.calls = callsBefore;
    target.resolve();
    return target.readRgb();
}

}  // namespace pf
