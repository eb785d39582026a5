/*
 * Turns shader source, image sizes, meshes and pixel data into OpenGL objects, and frees those
 * objects again. Callers ask the cache for a mesh or texture; it uploads on first use or when the
 * source has changed, stamps the entry with the current frame number, and drops stale entries at
 * the end of a frame. Drawing goes to a target that is resized, bound, drawn into, resolved if
 * multisampled, then read or shown. The calls here, destructors included, need the OpenGL context
 * to be current.
 */
#include <algorithm>
#include <cstring>

#include "platform/log/log.h"
#include "platform/render/gl_internal.h"

namespace pf::gl {
namespace {

// Frames an unused mesh or texture stays on the GPU.
constexpr int64_t kKeepFrames = 120;

// Returns 0 after logging the driver's message, so the caller tests the name rather than a
// separate status. The source must end in a null byte, because no length is passed.
GLuint compile(const char* name, GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(s, sizeof text, nullptr, text);
        log::error("render: shader {} does not compile: {}", name, text);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// ---- Programs

Program::Program(const char* name, const char* vertex, const char* fragment) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        // One stage may have compiled while the other failed; the good one is freed here, and
        // returning early leaves no program to use.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // The shaders are still attached, so this just marks them: OpenGL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(id_, sizeof text, nullptr, text);
        log::error("render: shader {} does not link: {}", name, text);
        glDeleteProgram(id_);
        id_ = 0;
    }
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

// ---- Targets

Target::~Target() {
    release();
}

// Also sets the recorded size to zero, so the next resize() builds new buffers instead of taking
// its early return. Safe to repeat, since names already set to 0 are skipped.
void Target::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (resolved_) glDeleteFramebuffers(1, &resolved_);
    if (resolvedColor_) glDeleteRenderbuffers(1, &resolvedColor_);
    fbo_ = color_ = depth_ = resolved_ = resolvedColor_ = 0;
    width_ = height_ = 0;
    samples_ = 1;
}

// Builds the framebuffer and, above one sample, a second single-sample one of the same size for
// resolve() to copy into. Size and sample count are recorded only on success; on failure the
// partly made objects are released. It leaves one of its own framebuffers bound, so bind() must
// precede drawing.
bool Target::make(int width, int height, int samples) {
    auto storage = [&](GLuint buffer, GLenum format) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    };
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    storage(color_, GL_RGBA8);
    storage(depth_, GL_DEPTH_COMPONENT24);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 1) {
        glGenFramebuffers(1, &resolved_);
        glGenRenderbuffers(1, &resolvedColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor_);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (glGetError() != GL_NO_ERROR) ok = false;
    if (!ok) {
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    samples_ = std::max(1, samples);
    return true;
}

// Tries multisampling first and falls back to one sample. With 4 samples wanted and a driver limit
// of 2 it tries 2; with a limit of 1 it skips straight to the plain target and warns once per run.
// The old contents are lost whenever the size changes.
bool Target::resize(int width, int height) {
    if (fbo_ && width == width_ && height == height_) return true;
    release();
    int samples = wanted_;
    if (samples > 1) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, static_cast<int>(most));
    }
    if (samples > 1 && make(width, height, samples)) return true;
    if (samples > 1 || wanted_ > 1) {
        // make() treats a pending error as failure, so errors left by the multisampled attempt are
        // drained before the plain one.
        while (glGetError() != GL_NO_ERROR) {
        }
        static bool said = false;
        if (!said) log::warning("render: no {}x multisampling from the driver; edges are drawn unsmoothed", wanted_);
        said = true;
    }
    if (make(width, height, 1)) return true;
    log::error("render: cannot make a {} x {} framebuffer", width, height);
    return false;
}

void Target::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

void Target::resolve() const {
    if (!resolved_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
    // A blit is clipped by the scissor rectangle, so a leftover one would copy just part of the
    // picture. The test stays off afterwards, and the read and draw bindings now differ.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Rows come bottom first, as OpenGL stores them. A target without a size gives an empty vector.
std::vector<uint8_t> Target::readRgb() const {
    std::vector<uint8_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    if (out.empty()) return out;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
    // The default alignment of 4 pads rows: at width 5 a row of 15 bytes would take 16, and the
    // read would run past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// ---- Meshes

GpuMesh::~GpuMesh() {
    if (vao) glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(5, buffers);
}

// Fills the vertex array from the mesh, with `positions` and `normals` replacing the mesh's own
// when given. Later calls reuse the same buffer names, so a changed mesh keeps its vertex array.
void GpuMesh::upload(const Mesh& mesh, const std::vector<Vec3>* positions, const std::vector<Vec3>* normals,
                     bool dynamic) {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(5, buffers);
    }
    const std::vector<Vec3>& pos = positions ? *positions : mesh.positions;
    const std::vector<Vec3>& nrm = normals ? *normals : mesh.normals;
    const size_t n = pos.size();
    const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(vao);
    auto attribute = [&](GLuint index, GLint components, const void* data, size_t count, size_t elementBytes) {
        // An attribute with one value per vertex is an array; any other count reads the constant.
        if (count != n || n == 0) {
            // Needed on a repeat upload too: an attribute enabled by an earlier version would
            // otherwise keep reading its old buffer.
            glDisableVertexAttribArray(index);
            return;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffers[index]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * elementBytes), data, usage);
        glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(index);
    };
    attribute(0, 3, pos.data(), pos.size(), sizeof(Vec3));
    attribute(1, 3, nrm.data(), nrm.size(), sizeof(Vec3));
    attribute(2, 2, mesh.uvs.data(), mesh.uvs.size(), sizeof(Vec2));
    attribute(3, 4, mesh.colors.data(), mesh.colors.size(), sizeof(Color));
    // Indices that point past the vertices would read outside the buffers: such a mesh draws nothing.
    bool indicesOk = mesh.indices.size() % 3 == 0;
    // With 8 vertices the highest valid index is 7. An empty mesh has n = 0, so any index fails. A
    // count that is not a multiple of three is refused as well.
    for (uint32_t i : mesh.indices) indicesOk &= i < n;
    if (!indicesOk) log::error("render: mesh {} has indices past its {} vertices; not drawn", mesh.name, n);
    indexCount = indicesOk ? static_cast<GLsizei>(mesh.indices.size()) : 0;
    // The element buffer binding is stored in the bound vertex array, which is why draw() binds
    // just the vertex array. Buffers 0 to 3 belong to the attributes of the same number.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[4]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)),
                 indexCount ? mesh.indices.data() : nullptr, GL_STATIC_DRAW);
    // Unbound so that a later element buffer binding cannot alter this mesh.
    glBindVertexArray(0);
}

void GpuMesh::draw() const {
    glBindVertexArray(vao);
    // Constants for the attributes the mesh lacks (current values are context state, not VAO state).
    glVertexAttrib3f(1, 0, 1, 0);
    glVertexAttrib2f(2, 0, 0);
    glVertexAttrib4f(3, 1, 1, 1, 1);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

// ---- The cache

Cache::Cache() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with a single level the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Cache::~Cache() {
    for (auto& [key, t] : textures_)
        if (t.id) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &white_);
}

// An entry last used in frame 10 survives through frame 130 and goes in frame 131. Meshes also go
// as soon as their source is destroyed. Textures are judged by age alone, and their raw names must
// be deleted by hand, while erasing a mesh entry runs its destructor.
void Cache::endFrame() {
    auto stale = [&](const MeshEntry& e) { return e.source.expired() || frame_ - e.lastUsed > kKeepFrames; };
    std::erase_if(meshes_, [&](const auto& kv) { return stale(kv.second); });
    std::erase_if(blended_, [&](const auto& kv) { return stale(kv.second); });
    std::erase_if(textures_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        if (kv.second.id) glDeleteTextures(1, &kv.second.id);
        return true;
    });
}

// `m` must not be null. The returned pointer stays valid until endFrame() drops the entry or the
// cache is destroyed.
const GpuMesh* Cache::mesh(const std::shared_ptr<Mesh>& m) {
    MeshEntry& e = meshes_[m.get()];
    // The same address may hold a newer mesh: the weak handle tells them apart.
    if (!e.gpu || e.source.lock() != m || e.version != m->version) {
        if (!e.gpu) e.gpu = std::make_unique<GpuMesh>();
        e.gpu->upload(*m);
        e.source = m;
        e.version = m->version;
    }
    e.lastUsed = frame_;
    return e.gpu.get();
}

// Keyed by owner rather than mesh, so two owners can share one mesh with different weights. Each
// owner has one slot: changing its mesh or weights blends and uploads again, while equal weights
// reuse the buffers.
const GpuMesh* Cache::blendedMesh(const void* owner, const std::shared_ptr<Mesh>& m,
                                  const std::vector<float>& weights) {
    MeshEntry& e = blended_[owner];
    if (!e.gpu || e.source.lock() != m || e.version != m->version || e.weights != weights) {
        if (!e.gpu) e.gpu = std::make_unique<GpuMesh>();
        m->blended(weights, scratchPositions_, scratchNormals_);
        e.gpu->upload(*m, &scratchPositions_, &scratchNormals_, true);
        e.source = m;
        e.version = m->version;
        e.weights = weights;
    }
    e.lastUsed = frame_;
    return e.gpu.get();
}

GLuint Cache::texture(const Texture* t) {
    if (!t) return white_;
    TextureEntry& e = textures_[t];
    e.lastUsed = frame_;
    if (e.serial == t->serial() && e.version == t->version) return e.bad ? white_ : e.id;
    // Recorded before the check, so a bad texture is logged once and then drawn white until its
    // serial or version changes.
    e.serial = t->serial();
    e.version = t->version;
    // The upload reads width x height x 4 bytes, so a 2 x 2 texture must hold exactly 16. The
    // casts come before the multiplication to keep large sizes from overflowing int.
    e.bad = t->width <= 0 || t->height <= 0 ||
            t->rgba.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4;
    if (e.bad) {
        log::error("render: texture {} has {} bytes for {} x {}; drawn as plain colour", t->name, t->rgba.size(),
                   t->width, t->height);
        return white_;
    }
    if (!e.id) glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    // Runs after each upload, since the smaller levels would otherwise still show the previous
    // image.
    glGenerateMipmap(GL_TEXTURE_2D);
    return e.id;
}

}  // namespace pf::gl
