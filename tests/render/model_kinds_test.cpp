// The pet kinds that are easiest to mistake, looked at as a viewer does: rays from a viewpoint
// find the first surface of the built model and read its colour, so that what shows (an eye, a
// spot, a tail) is tested rather than what the file lists. Proportions are read from the built
// parts' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"

namespace {

using namespace pf;

std::string assetsDir() {
    return std::string(PET_SOURCE_DIR) + "/assets";
}

float luminance(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

bool near(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.06f;
}

// A built kind at the origin facing +Z, its triangles in model space with their colours.
class Looked {
public:
    explicit Looked(const std::string& kind, const std::vector<std::pair<std::string, float>>& shapes = {})
        : asset_(ModelAsset::load(kind)) {
        EXPECT_FALSE(asset_->placeholder) << kind;
        built_ = buildModel(*asset_, world_.create("Pet"));
        collect(built_.root->transform(), shapes);
    }

    Color material(const std::string& name) const {
        auto it = asset_->materials.find(name);
        EXPECT_NE(it, asset_->materials.end()) << asset_->name << " has no material " << name;
        return it == asset_->materials.end() ? Color{1, 0, 1, 1} : it->second;
    }

    // The colour of the first surface a ray meets, if any.
    std::optional<Color> seen(Vec3 origin, Vec3 dir) const {
        float best = 1e9f;
        std::optional<Color> colour;
        for (const Tri& t : tris_) {
            const Vec3 e1 = t.p[1] - t.p[0], e2 = t.p[2] - t.p[0];
            const Vec3 h = glm::cross(dir, e2);
            const float a = glm::dot(e1, h);
            if (std::abs(a) < 1e-9f) continue;
            const Vec3 s = origin - t.p[0];
            const float u = glm::dot(s, h) / a;
            if (u < 0 || u > 1) continue;
            const Vec3 q = glm::cross(s, e1);
            const float v = glm::dot(dir, q) / a;
            if (v < 0 || u + v > 1) continue;
            const float d = glm::dot(e2, q) / a;
            if (d > 1e-5f && d < best) {
                best = d;
                colour = u > 0.5f ? t.c[1] : v > 0.5f ? t.c[2] : t.c[0];
            }
        }
        return colour;
    }

    // What a viewer at `yaw` degrees round the model (0: in front) sees through a grid of
    // `step` metres over the model: the nearest surface in each cell, drawn as a depth buffer is.
    std::vector<Color> view(float yaw, float step = 0.015f) const {
        const Quat toView = glm::inverse(math::euler(0, yaw, 0));
        constexpr float kLeft = -0.8f, kBottom = 0, kWidth = 1.6f, kHeight = 1.6f;
        const int cols = static_cast<int>(kWidth / step), rows = static_cast<int>(kHeight / step);
        std::vector<float> depth(static_cast<size_t>(cols * rows), 1e9f);
        std::vector<Color> colour(depth.size());
        for (const Tri& t : tris_) {
            Vec3 v[3];
            for (int k = 0; k < 3; ++k) v[k] = toView * t.p[k];  // the viewer looks along -z
            const float x0 = std::min({v[0].x, v[1].x, v[2].x}), x1 = std::max({v[0].x, v[1].x, v[2].x});
            const float y0 = std::min({v[0].y, v[1].y, v[2].y}), y1 = std::max({v[0].y, v[1].y, v[2].y});
            const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
            if (std::abs(area) < 1e-12f) continue;
            for (int r = std::max(0, static_cast<int>((y0 - kBottom) / step));
                 r <= std::min(rows - 1, static_cast<int>((y1 - kBottom) / step)); ++r)
                for (int c = std::max(0, static_cast<int>((x0 - kLeft) / step));
                     c <= std::min(cols - 1, static_cast<int>((x1 - kLeft) / step)); ++c) {
                    const float px = kLeft + (static_cast<float>(c) + 0.5f) * step;
                    const float py = kBottom + (static_cast<float>(r) + 0.5f) * step;
                    const float b1 = ((px - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (py - v[0].y)) / area;
                    const float b2 = ((v[1].x - v[0].x) * (py - v[0].y) - (px - v[0].x) * (v[1].y - v[0].y)) / area;
                    const float b0 = 1 - b1 - b2;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    const float d = -(b0 * v[0].z + b1 * v[1].z + b2 * v[2].z);  // distance behind the front
                    const size_t i = static_cast<size_t>(r * cols + c);
                    if (d < depth[i]) {
                        depth[i] = d;
                        colour[i] = b1 > b0 && b1 > b2 ? t.c[1] : b2 > b0 ? t.c[2] : t.c[0];
                    }
                }
        }
        std::vector<Color> out;
        for (size_t i = 0; i < depth.size(); ++i)
            if (depth[i] < 1e9f) out.push_back(colour[i]);
        return out;
    }

    // A part object's mesh bounds in model space (axis-aligned over its transformed corners).
    Bounds boundsOf(const std::string& path) const {
        Transform* t = built_.root->transform().find(path);
        EXPECT_NE(t, nullptr) << asset_->name << " has no part object " << path;
        Vec3 lo{1e9f}, hi{-1e9f};
        if (!t) return {};
        const auto* r = t->gameObject().get<MeshRenderer>();
        if (!r || !r->mesh) return {};
        for (Vec3 p : r->mesh->positions) {
            const Vec3 w = t->transformPoint(p);
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }

    // The centre of a part merged into the face, from its definition and the head's object.
    Vec3 facePartCentre(const std::string& part) const {
        const int i = asset_->findPart(part);
        EXPECT_GE(i, 0) << asset_->name << " has no part " << part;
        Transform* head = built_.root->transform().find("Body/Head");
        EXPECT_NE(head, nullptr);
        if (i < 0 || !head) return Vec3{0};
        const ModelPartDef& d = asset_->parts[static_cast<size_t>(i)];
        return head->transformPoint(d.offset + math::euler(d.rotation) * d.center);
    }

private:
    struct Tri {
        Vec3 p[3];
        Color c[3];
    };

    void collect(Transform& t, const std::vector<std::pair<std::string, float>>& shapes) {
        if (auto* r = t.gameObject().get<MeshRenderer>(); r && r->mesh) {
            const Mesh& m = *r->mesh;
            std::vector<Vec3> pos = m.positions, nrm;
            if (!m.blendShapes.empty() && !shapes.empty()) {
                std::vector<float> w(m.blendShapes.size(), 0);
                for (const auto& [name, weight] : shapes)
                    for (size_t k = 0; k < asset_->blendShapes.size() && k < w.size(); ++k)
                        if (asset_->blendShapes[k] == name) w[k] = weight;
                m.blended(w, pos, nrm);
            }
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                Tri tri;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = m.indices[i + static_cast<size_t>(k)];
                    tri.p[k] = t.transformPoint(pos[v]);
                    tri.c[k] = v < m.colors.size() ? m.colors[v] : Color{1, 1, 1, 1};
                }
                tris_.push_back(tri);
            }
        }
        for (Transform* c : t.children()) collect(*c, shapes);
    }

    World world_;
    std::shared_ptr<const ModelAsset> asset_;
    BuiltModel built_;
    std::vector<Tri> tris_;
};

float share(const std::vector<Color>& seen, const std::vector<Color>& of) {
    if (seen.empty()) return 0;
    const auto n = std::count_if(seen.begin(), seen.end(), [&](Color c) {
        return std::any_of(of.begin(), of.end(), [&](Color o) { return near(c, o); });
    });
    return static_cast<float>(n) / static_cast<float>(seen.size());
}

class ModelKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = Resources::root();
        Resources::setRoot(assetsDir());
        ModelAsset::clearCache();
    }
    void TearDown() override {
        Resources::setRoot(before_);
        ModelAsset::clearCache();
    }

private:
    std::string before_;
};

}  // namespace

TEST_F(ModelKindsTest, TheRaccoonsEyesShowThroughItsMask) {
    Looked raccoon("Raccoon");
    const std::vector<Color> eye = {raccoon.material("eye"), raccoon.material("pupil"), raccoon.material("glint")};
    for (const char* side : {"Eye.L", "Eye.R"}) {
        const Vec3 centre = raccoon.facePartCentre(side);
        auto c = raccoon.seen(centre + Vec3{0, 0, 2}, {0, 0, -1});
        ASSERT_TRUE(c.has_value()) << side;
        EXPECT_GT(share({*c}, eye), 0.5f) << side << ": the mask hides the eye";
    }
}

TEST_F(ModelKindsTest, ClosedLidsShowALashLineOverTheEye) {
    // Shut eyes on a pale face read as shut by a dark line across them; a plain pale disc over
    // each eye does not.
    for (const char* kind : {"Eagle", "Rabbits", "Husky"}) {
        Looked pet(kind, {{"EyesClosed", 100}});
        const std::vector<Color> eye = {pet.material("eye"), pet.material("pupil"), pet.material("glint")};
        const float lid = luminance(pet.material("lid"));
        for (const char* side : {"Eye.L", "Eye.R"}) {
            const Vec3 centre = pet.facePartCentre(side);
            bool dark = false;
            for (float dy = -0.05f; dy <= 0.05f; dy += 0.004f) {
                auto c = pet.seen(centre + Vec3{0, dy, 2}, {0, 0, -1});
                if (!c) continue;
                EXPECT_EQ(share({*c}, eye), 0) << kind << " " << side << ": the eye shows under the closed lid";
                dark = dark || luminance(*c) < std::min(0.25f, lid / 2);
            }
            EXPECT_TRUE(dark) << kind << " " << side << ": the closed lid is a plain disc";
        }
    }
}

TEST_F(ModelKindsTest, TheBigCatIsSpottedFromEverySide) {
    Looked cat("BigCats");
    for (float yaw : {0.0f, 90.0f, -90.0f, 180.0f})
        EXPECT_GT(share(cat.view(yaw), {cat.material("spot")}), 0.03f) << "seen from " << yaw << " degrees";
}

TEST_F(ModelKindsTest, TheSquirrelsTailShowsFromTheFront) {
    Looked squirrel("Squirrel");
    EXPECT_GT(share(squirrel.view(0), {squirrel.material("tail"), squirrel.material("tailTip")}), 0.05f);
}

TEST_F(ModelKindsTest, TheWolfIsNotTheHuskyWithYellowEyes) {
    Looked wolf("Wolf"), husky("Husky");
    // Longer legs and a longer muzzle, measured on the built parts.
    const float wolfLeg = wolf.boundsOf("Body/Leg.L").size().y, huskyLeg = husky.boundsOf("Body/Leg.L").size().y;
    EXPECT_GT(wolfLeg, huskyLeg * 1.15f);
    const Bounds wolfHead = wolf.boundsOf("Body/Head"), huskyHead = husky.boundsOf("Body/Head");
    const float wolfMuzzle = wolfHead.max().z - wolf.facePartCentre("Eye.L").z;
    const float huskyMuzzle = huskyHead.max().z - husky.facePartCentre("Eye.L").z;
    EXPECT_GT(wolfMuzzle, huskyMuzzle + 0.05f) << "the wolf's muzzle reaches no further than the husky's";
    // A bushier tail: a bigger one.
    auto volume = [](const Bounds& b) { return b.size().x * b.size().y * b.size().z; };
    const float wolfTail = volume(wolf.boundsOf("Body/Tail")), huskyTail = volume(husky.boundsOf("Body/Tail"));
    EXPECT_GT(wolfTail, huskyTail * 1.5f) << "tail bounds: wolf " << wolfTail << " m3, husky " << huskyTail << " m3";
    // No white face mask: the face seen from the front is mostly not the husky's white.
    const Color white = husky.material("mark");
    EXPECT_GT(share(husky.view(0), {white}), 0.1f);
    EXPECT_LT(share(wolf.view(0), {white}), 0.02f);
}

TEST_F(ModelKindsTest, TheHorseStandsOnFourLegsWithALongFace) {
    Looked horse("Horse");
    // Four legs under a long level body, fore and hind apart by most of its length.
    for (const char* leg : {"Body/Leg.L", "Body/Leg.R", "Body/HindLeg.L", "Body/HindLeg.R"})
        EXPECT_LT(horse.boundsOf(leg).min().y, 0.05f) << leg << " does not reach the floor";
    EXPECT_GT(horse.boundsOf("Body/Leg.L").center.z - horse.boundsOf("Body/HindLeg.L").center.z, 0.35f)
        << "the legs stand together, as a sitting dog's";
    const Bounds head = horse.boundsOf("Body/Head");
    EXPECT_GT(head.size().z, head.size().x * 1.4f) << "a round face";
}
