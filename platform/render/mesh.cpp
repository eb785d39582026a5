/*
 * Builds triangle meshes for the basic solids and combines them. The round shapes go through
 * revolve, which lays down a grid of vertices from a profile and joins it with triangles; the
 * cylinder closes its ends with disc, and the flat-faced shapes list their corners directly.
 * append bakes a transformed copy of one mesh into another, keeping positions, normals, UVs,
 * vertex colours and blend-shape offsets in step by vertex index, and blended applies weights to
 * those offsets without changing the mesh. Index order decides which way a triangle points, so
 * each builder has to make it agree with the normals.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pf {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A ring-and-segment surface of revolution around Y: profile(t) gives (radius, y) for t in 0…1
// from bottom to top; the normal comes from the profile's own slope unless `normalAt` is given.
template <class Profile, class NormalAt>
void revolve(Mesh& m, int segments, int rows, Profile profile, NormalAt normalAt) {
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int r = 0; r <= rows; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rows);
        const Vec2 p = profile(t);
        // Runs to `segments` inclusive: the last vertex sits where the first does but has u = 1,
        // so the texture does not run backwards over the closing segment. With 24 segments a row
        // has 25 vertices, which is the stride below.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * 2 * kPi;
            // Around Y starting at +Z, turning towards +X (clockwise seen from above).
            const Vec3 dir{std::sin(a), 0, std::cos(a)};
            m.positions.push_back({dir.x * p.x, p.y, dir.z * p.x});
            m.normals.push_back(normalAt(t, dir));
            m.uvs.push_back({u, t});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            const uint32_t b = a + stride;
            // `b` is the vertex above `a`, and a + 1 is the next one around. For the first
            // segment, starting at +Z, cross(+X, +Y) = +Z, so both triangles face outward.
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
}

void disc(Mesh& m, float radius, float y, bool up, int segments) {
    // The rim gets vertices of its own, since those of a wall carry sideways normals and would
    // shade the flat end as if it were round.
    const uint32_t centre = static_cast<uint32_t>(m.positions.size());
    const Vec3 n{0, up ? 1.0f : -1.0f, 0};
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    m.uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        const float a = static_cast<float>(s) / static_cast<float>(segments) * 2 * kPi;
        m.positions.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    for (int s = 0; s < segments; ++s) {
        const uint32_t a = centre + 1 + static_cast<uint32_t>(s);
        if (up)
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        else
            m.indices.insert(m.indices.end(), {centre, a + 1, a});
    }
}

std::shared_ptr<Mesh> named(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    return m;
}

}  // namespace

Bounds Mesh::bounds() const {
    if (positions.empty()) return {};
    Vec3 lo = positions[0], hi = positions[0];
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

int Mesh::blendShapeIndex(const std::string& shape) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shape) return static_cast<int>(i);
    return -1;
}

void Mesh::blended(const std::vector<float>& weights, std::vector<Vec3>& outPositions,
                   std::vector<Vec3>& outNormals) const {
    outPositions = positions;
    outNormals = normals;
    const size_t n = std::min(weights.size(), blendShapes.size());
    for (size_t s = 0; s < n; ++s) {
        // Weight 50 adds half the offset. There is no clamp: 150 moves a vertex one and a half
        // times as far.
        const float w = weights[s] / 100.0f;
        if (w == 0) continue;
        const BlendShape& shape = blendShapes[s];
        for (size_t v = 0; v < outPositions.size() && v < shape.deltaPositions.size(); ++v)
            outPositions[v] += shape.deltaPositions[v] * w;
        for (size_t v = 0; v < outNormals.size() && v < shape.deltaNormals.size(); ++v)
            outNormals[v] += shape.deltaNormals[v] * w;
    }
    // Added offsets change a normal's length, so it is brought back to 1; one that has almost
    // cancelled out is left as it is, to avoid dividing by about zero.
    if (n > 0)
        for (Vec3& nrm : outNormals) {
            const float len = glm::length(nrm);
            if (len > 1e-6f) nrm /= len;
        }
}

void Mesh::append(const Mesh& other, const glm::mat4& transform, Color color) {
    const size_t before = positions.size();
    const uint32_t base = static_cast<uint32_t>(before);
    // Under uneven scaling normals must go by the inverse transpose to stay at right angles to the
    // surface: a scale of (2, 1, 1) halves their x before normalising. The transform must
    // therefore be invertible. `other` must be a different mesh, because the loops read it while
    // these vectors grow.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // Offsets are differences between points, so they take rotation and scale but no translation.
    const glm::mat3 linear{transform};
    // Vertex colours: once any part has them, every vertex has one.
    const bool wantColors =
        !colors.empty() || !other.colors.empty() || color.r != 1 || color.g != 1 || color.b != 1 || color.a != 1;
    // Vertices already here had no colour, which amounts to white; filling them in keeps `colors`
    // aligned with `positions` before coloured vertices follow.
    if (wantColors && colors.size() < before) colors.resize(before, Color{1, 1, 1, 1});
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(Vec3(transform * Vec4(other.positions[i], 1)));
        normals.push_back(i < other.normals.size() ? glm::normalize(normalMatrix * other.normals[i]) : Vec3{0, 1, 0});
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2{0});
        if (wantColors) colors.push_back(i < other.colors.size() ? other.colors[i] : color);
    }
    for (uint32_t idx : other.indices) indices.push_back(base + idx);

    // Shapes present in either mesh cover every vertex; a mesh without a shape adds zeros.
    const size_t after = positions.size();
    for (BlendShape& mine : blendShapes) {
        mine.deltaPositions.resize(after, Vec3{0});
        // An empty list means that normals are not blended, so it stays empty here and is filled
        // in below only when the other mesh brings normal offsets for this shape.
        if (!mine.deltaNormals.empty()) mine.deltaNormals.resize(after, Vec3{0});
    }
    for (const BlendShape& theirs : other.blendShapes) {
        int at = blendShapeIndex(theirs.name);
        if (at < 0) {
            blendShapes.push_back({theirs.name, std::vector<Vec3>(after, Vec3{0}), {}});
            at = static_cast<int>(blendShapes.size()) - 1;
        }
        BlendShape& mine = blendShapes[static_cast<size_t>(at)];
        // Vertex i of the other mesh is now vertex before + i: after 100 vertices its offset 5
        // lands at 105.
        for (size_t i = 0; i < theirs.deltaPositions.size() && before + i < after; ++i)
            mine.deltaPositions[before + i] = linear * theirs.deltaPositions[i];
        if (!theirs.deltaNormals.empty()) {
            mine.deltaNormals.resize(after, Vec3{0});
            for (size_t i = 0; i < theirs.deltaNormals.size() && before + i < after; ++i)
                mine.deltaNormals[before + i] = normalMatrix * theirs.deltaNormals[i];
        }
    }
    ++version;
}

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
    auto m = named("Cube");
    const Vec3 h = size * 0.5f;
    // Six faces, each with its own normal so that edges stay sharp.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        const uint32_t base = static_cast<uint32_t>(m->positions.size());
        const Vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (Vec2 c : corners) {
            // With half size 0.5, the +X face and corner (-1, -1) give (1, -1, 1) * 0.5 = (0.5,
            // -0.5, 0.5). Corners are repeated for each face, 24 vertices in all.
            m->positions.push_back((f.n + f.u * c.x + f.v * c.y) * h);
            m->normals.push_back(f.n);
            m->uvs.push_back({(c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
        }
        // Wind each face outward whichever way its frame turns.
        const bool flip = glm::dot(glm::cross(f.u, f.v), f.n) < 0;
        if (flip)
            m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        else
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    auto m = named("Sphere");
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    revolve(
        *m, segments, rings,
        [radius](float t) {
            const float phi = (t - 0.5f) * kPi;
            return Vec2{std::cos(phi) * radius, std::sin(phi) * radius};
        },
        [](float t, Vec3 dir) {
            // On a sphere the normal is the direction from the centre, so the radius plays no
            // part.
            const float phi = (t - 0.5f) * kPi;
            return Vec3{dir.x * std::cos(phi), std::sin(phi), dir.z * std::cos(phi)};
        });
    return m;
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int rings) {
    auto m = named("Capsule");
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    // Height counts the caps: 2 with radius 0.5 leaves 0.5 on each side of the middle. A height
    // below the diameter gives 0, and the result is a sphere.
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
    // Bottom cap, straight wall, top cap: one profile so that the seams share vertices.
    const int rows = 2 * rings + 1;
    // Finds the angle for a row and which cap it belongs to. With 8 rings, rows 0 to 8 run from
    // -90 to 0 degrees and rows 9 to 17 from 0 to 90, so the equator occurs twice, at -half and
    // +half, and the step between them is the wall.
    auto phiAt = [rings, rows](float t, float& yOffsetSign) {
        // t is r / rows after a float division, so rounding is needed to get the row back;
        // truncating could land one too low and put an equator row in the wrong cap.
        const int r = static_cast<int>(std::lround(t * static_cast<float>(rows)));
        if (r <= rings) {
            yOffsetSign = -1;
            return (static_cast<float>(r) / static_cast<float>(rings) - 1) * kPi * 0.5f;
        }
        yOffsetSign = 1;
        return static_cast<float>(r - rings - 1) / static_cast<float>(rings) * kPi * 0.5f;
    };
    revolve(
        *m, segments, rows,
        [&](float t) {
            float sign = 0;
            const float phi = phiAt(t, sign);
            return Vec2{std::cos(phi) * radius, std::sin(phi) * radius + sign * half};
        },
        [&](float t, Vec3 dir) {
            float sign = 0;
            const float phi = phiAt(t, sign);
            return Vec3{dir.x * std::cos(phi), std::sin(phi), dir.z * std::cos(phi)};
        });
    return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    auto m = named("Cylinder");
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    revolve(
        *m, segments, 1,
        [radius, h](float t) {
            return Vec2{radius, -h + t * 2 * h};
        },
        [](float, Vec3 dir) { return dir; });
    disc(*m, radius, h, true, segments);
    disc(*m, radius, -h, false, segments);
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(Vec2 size) {
    auto m = named("Plane");
    const Vec2 h = size * 0.5f;
    m->positions = {{-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}};
    m->normals.assign(4, Vec3{0, 1, 0});
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corner 2 before corner 1 makes the triangles face +Y, matching the normals; 0, 1, 2 would
    // face down.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

std::shared_ptr<Mesh> Mesh::quad(Vec2 size) {
    auto m = named("Quad");
    const Vec2 h = size * 0.5f;
    m->positions = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    m->normals.assign(4, Vec3{0, 0, -1});
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The same order as in plane turns these triangles towards -Z, because the corners lie in XY.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

}  // namespace pf
