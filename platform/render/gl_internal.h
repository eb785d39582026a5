#pragma once
// The GL renderer's resources: shader programs, meshes and textures on the GPU (kept while
// their CPU side lives and re-uploaded when its version changes), off-screen targets.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace pf::gl {

// A linked program; id 0 when it failed (logged with its name).
class Program {
public:
    Program() = default;
    Program(const char* name, const char* vertex, const char* fragment);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

// A colour and 24-bit depth framebuffer of one size. With samples above 1 it is drawn
// multisampled (edges of triangles and quads come out smoothed) and resolved into a plain
// colour buffer, which is what is read and shown; a driver that refuses the samples gets a
// plain target, logged once.
class Target {
public:
    explicit Target(int samples = 1) : wanted_(samples) {}
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Makes (or keeps) the buffers at this size; false (logged) when the driver refuses.
    bool resize(int width, int height);
    // For drawing.
    void bind() const;
    // The drawn picture into the framebuffer that is read; call after drawing, before reading.
    void resolve() const;
    // The framebuffer that holds the finished picture.
    GLuint framebuffer() const { return resolved_ ? resolved_ : fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    // RGB rows, bottom row first, of the resolved picture.
    std::vector<uint8_t> readRgb() const;

private:
    bool make(int width, int height, int samples);
    void release();
    int wanted_;
    int samples_ = 1;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    GLuint resolved_ = 0, resolvedColor_ = 0;  // only when multisampled
    int width_ = 0, height_ = 0;
};

// A mesh's vertex arrays; attributes the mesh lacks read constants (see the world shader).
struct GpuMesh {
    GLuint vao = 0;
    GLuint buffers[5] = {};  // positions, normals, uvs, colours, indices
    GLsizei indexCount = 0;

    GpuMesh() = default;
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // Uploads the mesh, with other positions and normals where given (blend shapes applied).
    void upload(const Mesh& mesh, const std::vector<Vec3>* positions = nullptr,
                const std::vector<Vec3>* normals = nullptr, bool dynamic = false);
    void draw() const;
};

// Meshes and textures on the GPU. Entries not used for a while are dropped, so a scene's
// meshes and pictures do not pile up across loads.
class Cache {
public:
    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void beginFrame() { ++frame_; }
    void endFrame();

    const GpuMesh* mesh(const std::shared_ptr<Mesh>& mesh);
    // The mesh with blend-shape weights applied, kept per renderer (`owner`).
    const GpuMesh* blendedMesh(const void* owner, const std::shared_ptr<Mesh>& mesh, const std::vector<float>& weights);
    // The texture's GL name; white when it is null or its pixels do not fit its size (logged once).
    GLuint texture(const Texture* texture);
    GLuint white() const { return white_; }

private:
    struct MeshEntry {
        std::weak_ptr<Mesh> source;
        uint64_t version = 0;
        std::vector<float> weights;
        std::unique_ptr<GpuMesh> gpu;
        int64_t lastUsed = 0;
    };
    struct TextureEntry {
        uint64_t serial = 0;
        uint64_t version = 0;
        GLuint id = 0;
        int64_t lastUsed = 0;
        bool bad = false;
    };
    std::map<const void*, MeshEntry> meshes_;
    std::map<const void*, MeshEntry> blended_;
    std::map<const Texture*, TextureEntry> textures_;
    std::vector<Vec3> scratchPositions_, scratchNormals_;
    GLuint white_ = 0;
    int64_t frame_ = 0;
};

}  // namespace pf::gl
