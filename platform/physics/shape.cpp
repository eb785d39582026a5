// CollisionShape: its Bullet shape and its triangles, from one description.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <array>

#include "platform/log/log.h"
#include "platform/physics/internal.h"

namespace pf {
namespace {

// Turns one shape description into a bounding box, a triangle list or Bullet collision objects.
// Each of these switches on the kind, with small shared helpers for primitive sizes, mesh checks
// and height ranges. makeShape starts makePart, which calls itself for the parts of a compound and
// collects in one BuiltShape what the Bullet objects point at. Heightfields run from the origin
// along x and z, row by row, and heightAt, the triangles and Bullet must split a cell along the
// same diagonal.
constexpr float kMinSize = 1e-4f;

// The box a primitive fills (spheres and capsules by their box), its corners in x, y, z bit order.
Vec3 primitiveHalf(const CollisionShape& s) {
    using K = CollisionShape::Kind;
    if (s.kind == K::Sphere) return Vec3{s.radius};
    if (s.kind == K::Capsule) {
        // The height includes the round ends, so radius 0.5, height 2 and axis 1 give a half size
        // of (0.5, 1, 0.5).
        Vec3 h{s.radius};
        h[s.axis] = s.height * 0.5f;
        return h;
    }
    return s.halfExtents;
}

// Accepts an empty index list. With no vertices any index fails, so a valid mesh that has indices
// also has a first vertex, which makePart relies on.
bool meshValid(const TriangleMesh& m) {
    if (m.indices.size() % 3 != 0) return false;
    const int n = static_cast<int>(m.vertices.size());
    return std::all_of(m.indices.begin(), m.indices.end(), [n](int i) { return i >= 0 && i < n; });
}

// Needs at least one sample, since it dereferences the iterators; callers check valid() first,
// which guarantees four or more.
void heightRange(const Heightfield& h, float& lo, float& hi) {
    lo = *std::min_element(h.heights.begin(), h.heights.end());
    hi = *std::max_element(h.heights.begin(), h.heights.end());
}

// Rotates first, then moves. Any scale must already be in p, because scaling after the rotation
// would skew the shape.
Vec3 rotateScaled(Quat rotation, Vec3 position, Vec3 p) {
    return position + rotation * p;
}

}  // namespace

bool Heightfield::valid() const {
    // The size checks come first, so that negative counts never reach the casts to size_t; the
    // casts keep the product from overflowing int.
    return columns >= 2 && rows >= 2 && cellSize > 0 && std::isfinite(cellSize) &&
           heights.size() == static_cast<size_t>(columns) * static_cast<size_t>(rows) &&
           std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); });
}

// Takes x and z in the grid's own unscaled space, and returns nothing outside the grid or for a
// malformed one.
std::optional<float> Heightfield::heightAt(float x, float z) const {
    if (!valid()) return std::nullopt;
    const float gx = x / cellSize, gz = z / cellSize;
    // Written as a negated test so that NaN, which fails every comparison, is also turned away
    // before the casts to int.
    if (!(gx >= 0 && gz >= 0 && gx <= columns - 1 && gz <= rows - 1)) return std::nullopt;
    // The far edge belongs to the last cell: with 5 columns, gx = 4 gives c = 3 and fx = 1, so
    // at(c + 1, r) stays inside the row.
    const int c = std::min(static_cast<int>(gx), columns - 2), r = std::min(static_cast<int>(gz), rows - 2);
    const float fx = gx - c, fz = gz - r;
    auto at = [&](int cc, int rr) { return heights[static_cast<size_t>(rr) * columns + cc]; };
    // The two triangles either side of the diagonal from (c + 1, r) to (c, r + 1).
    if (fx + fz <= 1) return at(c, r) + fx * (at(c + 1, r) - at(c, r)) + fz * (at(c, r + 1) - at(c, r));
    // The other triangle is measured back from its corner (c + 1, r + 1). With 10 there, 2 at (c,
    // r + 1) and 4 at (c + 1, r), fx = 0.75 and fz = 0.5 give 10 - 2 - 3 = 5. On the diagonal both
    // formulas agree.
    return at(c + 1, r + 1) + (1 - fx) * (at(c, r + 1) - at(c + 1, r + 1)) +
           (1 - fz) * (at(c + 1, r) - at(c + 1, r + 1));
}

CollisionShape CollisionShape::box(Vec3 halfExtents) {
    CollisionShape s;
    s.kind = Kind::Box;
    s.halfExtents = halfExtents;
    return s;
}
CollisionShape CollisionShape::sphere(float radius) {
    CollisionShape s;
    s.kind = Kind::Sphere;
    s.radius = radius;
    return s;
}
CollisionShape CollisionShape::capsule(float radius, float height, int axis) {
    CollisionShape s;
    s.kind = Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    return s;
}

// Meshes and heightfields are compared by pointer, so equal copies count as different. Kind,
// radius, height, axis and half extents are not looked at here.
bool CollisionShape::sameData(const CollisionShape& o) const {
    return mesh == o.mesh && heightfield == o.heightfield && scale == o.scale && parts == o.parts;
}

Bounds CollisionShape::localBounds() const {
    switch (kind) {
        case Kind::Box:
        case Kind::Sphere:
        case Kind::Capsule:
            return {Vec3{0}, primitiveHalf(*this)};
        case Kind::Mesh: {
            if (!mesh || mesh->vertices.empty()) return {};
            Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
            // Scaling before the comparison keeps lo below hi even when a scale is negative.
            for (Vec3 v : mesh->vertices) lo = glm::min(lo, v * scale), hi = glm::max(hi, v * scale);
            return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
        }
        case Kind::Heightfield: {
            if (!heightfield || !heightfield->valid()) return {};
            float lo, hi;
            heightRange(*heightfield, lo, hi);
            Vec3 a{0, lo, 0};
            Vec3 b{(heightfield->columns - 1) * heightfield->cellSize, hi,
                   (heightfield->rows - 1) * heightfield->cellSize};
            a *= scale, b *= scale;
            // A negative scale can put b below a, hence the abs: 5 columns of cell size 2 at x
            // scale -1 run from 0 to -8, giving centre -4 and half size 4.
            return {(a + b) * 0.5f, glm::abs(b - a) * 0.5f};
        }
        case Kind::Compound: {
            bool any = false;
            Vec3 lo{0}, hi{0};
            for (const Part& p : parts) {
                Bounds b = p.shape.localBounds();
                glm::mat3 r = glm::mat3_cast(p.rotation);
                Vec3 e;
                // Half size of the upright box around the turned one: the absolute matrix entries
                // add up how far each local axis reaches along i. A unit half-size cube turned 45
                // degrees about z reaches 0.707 + 0.707 = 1.414 in x.
                for (int i = 0; i < 3; ++i)
                    e[i] = std::abs(r[0][i]) * b.extents.x + std::abs(r[1][i]) * b.extents.y +
                           std::abs(r[2][i]) * b.extents.z;
                Vec3 c = p.position + p.rotation * b.center;
                // The first part replaces the zero start values; otherwise the origin would be
                // drawn into the bounds of a compound that lies away from it.
                lo = any ? glm::min(lo, c - e) : c - e;
                hi = any ? glm::max(hi, c + e) : c + e;
                any = true;
            }
            return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
        }
    }
    return {};
}

void CollisionShape::appendTriangles(Vec3 position, Quat rotation, std::vector<Vec3>& vertices,
                                     std::vector<int>& indices) const {
    // Indices count from the vertices already in the list, so several shapes can be appended to
    // the same pair of vectors.
    const int base = static_cast<int>(vertices.size());
    switch (kind) {
        case Kind::Box:
        case Kind::Sphere:
        case Kind::Capsule: {
            const Vec3 half = primitiveHalf(*this);
            Vec3 v[8];
            Vec3 mid{0};
            for (int i = 0; i < 8; ++i) {
                // Bit 0 of i picks the x side, bit 1 y and bit 2 z, so corner 5 is (+x, -y, +z).
                // The face table depends on this order.
                Vec3 l{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
                v[i] = rotateScaled(rotation, position, l);
                vertices.push_back(v[i]);
                mid += v[i] * 0.125f;
            }
            // Each row walks around one face, so corners 0, 1, 2 and 0, 2, 3 of a row make its two
            // triangles.
            static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                            {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            for (const auto& f : faces) {
                for (const auto& tri : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
                    int a = tri[0], b = tri[1], c = tri[2];
                    Vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
                    Vec3 faceMid = (v[a] + v[b] + v[c]) / 3.0f;
                    // A normal that points towards the box's middle means the triangle is wound
                    // inwards; swapping two corners turns it outwards.
                    if (glm::dot(n, faceMid - mid) < 0) std::swap(b, c);
                    indices.push_back(base + a);
                    indices.push_back(base + b);
                    indices.push_back(base + c);
                }
            }
            return;
        }
        case Kind::Mesh:
            // Checked before anything is pushed, so a bad mesh leaves both lists as they were.
            if (!mesh || !meshValid(*mesh)) return;
            for (Vec3 p : mesh->vertices) vertices.push_back(rotateScaled(rotation, position, p * scale));
            for (int i : mesh->indices) indices.push_back(base + i);
            return;
        case Kind::Heightfield: {
            if (!heightfield || !heightfield->valid()) return;
            const Heightfield& h = *heightfield;
            for (int r = 0; r < h.rows; ++r)
                for (int c = 0; c < h.columns; ++c) {
                    Vec3 p{c * h.cellSize, h.heights[static_cast<size_t>(r) * h.columns + c], r * h.cellSize};
                    vertices.push_back(rotateScaled(rotation, position, p * scale));
                }
            // Wound so that the normal points up (Recast reads walkable ground by it).
            for (int r = 0; r + 1 < h.rows; ++r)
                for (int c = 0; c + 1 < h.columns; ++c) {
                    // With 3 columns and base 0, the cell r = 0, c = 1 has corners 1, 2, 4 and 5
                    // and gives the triangles 1, 4, 2 and 2, 4, 5.
                    const int i00 = base + r * h.columns + c, i10 = i00 + 1, i01 = i00 + h.columns, i11 = i01 + 1;
                    for (int i : {i00, i01, i10, i10, i01, i11}) indices.push_back(i);
                }
            return;
        }
        case Kind::Compound:
            // The part's pose is applied before the outer one. Nested compounds are skipped, as
            // makePart does, so the triangles match what collides.
            for (const Part& p : parts)
                if (p.shape.kind != Kind::Compound)
                    p.shape.appendTriangles(position + rotation * p.position, rotation * p.rotation, vertices, indices);
            return;
    }
}

// ---- Bullet

namespace detail {

namespace {

// Bullet's shapes keep plain pointers to children, index arrays and samples, so whatever the
// returned shape refers to is stored in out and must live as long as the shape.
std::unique_ptr<btCollisionShape> makePart(const CollisionShape& s, BuiltShape& out) {
    switch (s.kind) {
        case CollisionShape::Kind::Box: {
            // Flat or zero sizes are raised to kMinSize so that Bullet never gets a box without
            // thickness.
            Vec3 he = glm::max(s.halfExtents, Vec3{kMinSize});
            auto box = std::make_unique<btBoxShape>(toBt(he));
            // Bullet's usual margin of 0.04 would swallow a thin box, so it is capped at half the
            // smallest half extent: 0.02 gives 0.01.
            box->setMargin(std::min(0.04f, std::min({he.x, he.y, he.z}) * 0.5f));
            return box;
        }
        case CollisionShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.radius, kMinSize));
        case CollisionShape::Kind::Capsule: {
            float r = std::max(s.radius, kMinSize);
            // Radius 0.5 and height 2 leave a cylinder of 1. A height of at most twice the radius
            // leaves 0, which behaves as a sphere.
            float h = std::max(0.0f, s.height - 2 * r);  // Bullet counts the cylinder only
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
        case CollisionShape::Kind::Mesh: {
            if (!s.mesh || s.mesh->indices.empty()) return std::make_unique<btEmptyShape>();
            if (!meshValid(*s.mesh)) {
                log::error("physics: a mesh collider's indices are not whole triangles of its vertices; it is empty");
                return std::make_unique<btEmptyShape>();
            }
            const TriangleMesh& m = *s.mesh;
            // Bullet reads the vertices and indices in place and its interface takes non-const
            // pointers, hence the casts; out.data keeps the mesh alive for it.
            auto arrays = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(m.indices.size() / 3), const_cast<int*>(m.indices.data()), 3 * sizeof(int),
                static_cast<int>(m.vertices.size()), const_cast<float*>(&m.vertices[0].x), sizeof(Vec3));
            // Must come before the shape is made, because its tree is built from the scaled
            // triangles.
            arrays->setScaling(toBt(s.scale));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
            out.meshArrays.push_back(std::move(arrays));
            out.data.push_back(s.mesh);
            return shape;
        }
        case CollisionShape::Kind::Heightfield: {
            if (!s.heightfield) return std::make_unique<btEmptyShape>();
            if (!s.heightfield->valid()) {
                log::error("physics: a terrain collider's heightfield is malformed; it is empty");
                return std::make_unique<btEmptyShape>();
            }
            const Heightfield& h = *s.heightfield;
            float lo, hi;
            heightRange(h, lo, hi);
            // Height runs along axis 1. The final false keeps Bullet's cell diagonal from (c + 1,
            // r) to (c, r + 1), the one heightAt uses.
            auto field = std::make_unique<btHeightfieldTerrainShape>(h.columns, h.rows, h.heights.data(), 1.0f, lo, hi,
                                                                     1, PHY_FLOAT, false);
            // Bullet spaces samples one unit apart about the box's centre: scale the cells and
            // move the grid's first sample to the origin.
            field->setLocalScaling(toBt(Vec3{h.cellSize, 1, h.cellSize} * s.scale));
            const Vec3 mid =
                Vec3{(h.columns - 1) * h.cellSize * 0.5f, (lo + hi) * 0.5f, (h.rows - 1) * h.cellSize * 0.5f} * s.scale;
            // The offset has to live in a wrapper, as a shape has no position of its own. For 5
            // columns of cell size 2 at scale 1, the child moves 4 along x.
            auto holder = std::make_unique<btCompoundShape>(false, 1);
            holder->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(mid)), field.get());
            out.parts.push_back(std::move(field));
            out.data.push_back(s.heightfield);
            return holder;
        }
        case CollisionShape::Kind::Compound: {
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
            for (const CollisionShape::Part& p : s.parts) {
                if (p.shape.kind == CollisionShape::Kind::Compound) {
                    log::error("physics: a compound's part is itself a compound; it is left out");
                    continue;
                }
                // Passing the same out gathers the meshes and fields of all parts in one place.
                auto part = makePart(p.shape, out);
                compound->addChildShape(btTransform(toBt(p.rotation), toBt(p.position)), part.get());
                out.parts.push_back(std::move(part));
            }
            return compound;
        }
    }
    return std::make_unique<btEmptyShape>();
}

}  // namespace

// The collected objects sit on the heap, so the pointers between them stay valid when the
// BuiltShape is returned.
BuiltShape makeShape(const CollisionShape& s) {
    BuiltShape out;
    out.shape = makePart(s, out);
    return out;
}

}  // namespace detail
}  // namespace pf
