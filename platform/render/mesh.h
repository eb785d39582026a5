#pragma once
// Triangle meshes on the CPU side: the primitives scenes build with, composed models appended
// from them, and blend shapes (per-vertex offsets weighted 0…100). The renderer uploads a mesh
// when its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace pf {

struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaPositions;  // one per vertex; at weight 100 the vertex moves by this
    std::vector<Vec3> deltaNormals;    // empty: normals are not blended
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;      // empty, or one per vertex (multiplied with the material)
    std::vector<uint32_t> indices;  // triangles (a, b, c) with cross(b − a, c − a) pointing outward
    std::vector<BlendShape> blendShapes;
    uint64_t version = 1;  // bump after changing the data

    size_t vertexCount() const { return positions.size(); }
    Bounds bounds() const;
    int blendShapeIndex(const std::string& shape) const;  // −1 when unknown

    // Positions and normals with the weights (0…100, by blend-shape index) applied.
    void blended(const std::vector<float>& weights, std::vector<Vec3>& outPositions,
                 std::vector<Vec3>& outNormals) const;

    // Appends another mesh moved by `transform`, tinted with `color` when it has no vertex
    // colours; its blend shapes are merged by name (absent shapes contribute nothing).
    void append(const Mesh& other, const glm::mat4& transform, Color color = {1, 1, 1, 1});

    // Primitives centred on the origin, sized as the engine's defaults: a unit cube, a sphere
    // of diameter 1, a capsule and a cylinder of height 2 and radius 0.5 along Y, a 10 × 10
    // plane facing +Y. UVs run 0…1 across each.
    static std::shared_ptr<Mesh> box(Vec3 size = Vec3{1});
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2, int segments = 24);
    static std::shared_ptr<Mesh> plane(Vec2 size = Vec2{10});
    // A quad of the given size in the XY plane facing −Z (towards a default camera), for sprites.
    static std::shared_ptr<Mesh> quad(Vec2 size = Vec2{1});
};

}  // namespace pf
