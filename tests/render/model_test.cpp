// Composed models from assets/models: every file loads and builds a sane model, broken files
// name themselves and fall back to the placeholder, the face's blend shapes move the parts
// they are for, and the home husky's touch zones cover its head, belly and paws.
#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"

namespace {

namespace fs = std::filesystem;
using namespace pf;

const std::vector<std::string> kShapeOrder = {"EyesClosed", "MouthOpen", "EarsBack", "Smile", "EyeLids"};

// Points the resources root somewhere for one test and back afterwards.
class ResourcesAt {
public:
    explicit ResourcesAt(const std::string& root) : before_(Resources::root()) {
        Resources::setRoot(root);
        ModelAsset::clearCache();
    }
    ~ResourcesAt() {
        Resources::setRoot(before_);
        ModelAsset::clearCache();
    }

private:
    std::string before_;
};

std::string assetsDir() {
    return std::string(PET_SOURCE_DIR) + "/assets";
}

std::vector<std::string> modelNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(assetsDir() + "/models")) {
        const std::string file = e.path().filename().string();
        if (e.path().extension() == ".json" && file.find(".clips.") == std::string::npos)
            names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ModelAssetTest, EveryModelLoadsAndBuildsSaneMeshes) {
    ResourcesAt root(assetsDir());
    const auto names = modelNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        log::Capture cap;
        auto asset = ModelAsset::load(name);
        EXPECT_FALSE(asset->placeholder) << name;
        for (const log::Line& l : cap.lines()) EXPECT_EQ(l.level, log::Level::Info) << name << ": " << l.text;
        EXPECT_EQ(asset->blendShapes, kShapeOrder) << name;

        World world;
        GameObject& pet = world.create("Pet");
        BuiltModel built = buildModel(*asset, pet);
        ASSERT_NE(built.face, nullptr) << name;
        ASSERT_NE(built.face->mesh, nullptr) << name;
        EXPECT_EQ(built.face->blendShapeCount(), 5) << name;
        for (const BlendShape& s : built.face->mesh->blendShapes)
            EXPECT_EQ(s.deltaPositions.size(), built.face->mesh->vertexCount()) << name << " " << s.name;
        // A pet stands on the ground, is between a hand and a horse high, and is no wider than tall by much.
        const Vec3 lo = built.bounds.center - built.bounds.extents, hi = built.bounds.center + built.bounds.extents;
        EXPECT_NEAR(lo.y, 0, 0.06f) << name << " stands on the ground";
        EXPECT_GT(hi.y, 0.3f) << name;
        EXPECT_LT(hi.y, 2.5f) << name;
        EXPECT_LT(built.bounds.extents.x, 1.5f) << name;
        for (const char* zone : {"Head", "Belly", "LeftFeet", "RightFeet"})
            EXPECT_TRUE(built.zones.contains(zone)) << name << " has no " << zone;
        if (built.zones.contains("LeftFeet") && built.zones.contains("RightFeet")) {
            EXPECT_LT(built.zones["LeftFeet"].center.x, built.zones["RightFeet"].center.x) << name << ": left is −X";
        }
        if (built.zones.contains("Head") && built.zones.contains("Belly")) {
            EXPECT_GT(built.zones["Head"].center.y, built.zones["Belly"].center.y) << name;
        }
        int meshes = 0;
        for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) {
            ASSERT_NE(r->mesh, nullptr);
            EXPECT_GT(r->mesh->vertexCount(), 0u);
            // All white merges without vertex colours; otherwise every vertex has one.
            EXPECT_TRUE(r->mesh->colors.empty() || r->mesh->colors.size() == r->mesh->vertexCount()) << name;
            ++meshes;
        }
        EXPECT_GE(meshes, 2) << name << " has animated parts besides the body";
        EXPECT_NE(built.root->get<BlobShadow>(), nullptr) << name;
    }
}

TEST(ModelAssetTest, BrokenAssetsNameTheFileAndFallBackToThePlaceholder) {
    const fs::path dir = fs::temp_directory_path() / "pet-model-test";
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / "models" / (name + ".json")) << text;
    };
    const std::string ok = R"({"name": "Body", "size": 0.4, "offset": [0, 0.2, 0]})";
    write("base", R"({"parts": [)" + ok + "]}");
    struct Case {
        const char* file;
        const char* text;  // null: the file is missing
        const char* fault;
    };
    const Case cases[] = {
        {"badjson", R"({"parts": [)", "not valid JSON"},
        {"primitive", R"({"parts": [{"name": "Body", "shape": "torus"}]})", "unknown primitive \"torus\""},
        {"parent", R"({"parts": [{"name": "Body"}, {"name": "Ear", "parent": "Hed"}]})", "unknown parent \"Hed\""},
        {"cycle", R"({"parts": [{"name": "Body"}, {"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})",
         "cycle"},
        {"range", R"({"parts": [{"name": "Body", "size": [0.4, -1, 0.4]}]})", "out of range"},
        {"material", R"({"parts": [{"name": "Body", "material": "fur"}]})", "unknown material \"fur\""},
        {"shape", R"({"blendShapes": ["Blink"], "parts": [{"name": "Body", "face": true,
            "shapes": {"Wink": {"scale": 0.5}}}]})",
         "\"Wink\""},
        {"override", R"({"body": "base", "override": {"Tail": {"size": 1}}})", "unknown part \"Tail\""},
        {"nobody", R"({"body": "nothing"})", "body \"nothing\""},
        {"missing", nullptr, "missing"},
    };
    ResourcesAt root(dir.string());
    for (const Case& c : cases) {
        if (c.text) write(c.file, c.text);
        log::Capture cap;
        auto asset = ModelAsset::load(c.file);
        EXPECT_TRUE(asset->placeholder) << c.file;
        const std::string path = Resources::path(std::string("models/") + c.file + ".json");
        ASSERT_EQ(cap.lines().size(), 1u) << c.file;
        EXPECT_EQ(cap.lines()[0].level, log::Level::Error) << c.file;
        EXPECT_NE(cap.lines()[0].text.find(path), std::string::npos) << cap.lines()[0].text;
        EXPECT_NE(cap.lines()[0].text.find(c.fault), std::string::npos) << cap.lines()[0].text;

        // The placeholder still builds a face whose eyes close, so the pet's controller works on it.
        World world;
        BuiltModel built = buildModel(*asset, world.create("Pet"));
        ASSERT_NE(built.face, nullptr) << c.file;
        EXPECT_EQ(built.face->getBlendShapeIndex("EyeLids"), 4);
        EXPECT_TRUE(built.zones.contains("Head"));
    }
    fs::remove_all(dir);
}

// Mean movement of the vertices a shape moves at weight 100 (zero when it moves none).
Vec3 meanMove(const Mesh& mesh, int index, int* moved) {
    std::vector<float> w(mesh.blendShapes.size(), 0);
    w[static_cast<size_t>(index)] = 100;
    std::vector<Vec3> pos, nrm;
    mesh.blended(w, pos, nrm);
    Vec3 sum{0};
    *moved = 0;
    for (size_t i = 0; i < pos.size(); ++i)
        if (glm::length(pos[i] - mesh.positions[i]) > 1e-4f) {
            sum += pos[i] - mesh.positions[i];
            ++*moved;
        }
    return *moved ? sum / static_cast<float>(*moved) : Vec3{0};
}

TEST(ModelAssetTest, EachFaceShapeMovesItsPartTheWayItShould) {
    ResourcesAt root(assetsDir());
    struct Case {
        const char* model;
        int index;
        Vec3 direction;  // in the head's frame: lids and jaw go down, ears back, the smile up
    };
    const Case cases[] = {
        {"Husky", 4, {0, -1, 0}}, {"Husky", 0, {0, -1, 0}},   {"Husky", 1, {0, -1, 0}},
        {"Husky", 2, {0, 0, -1}}, {"Husky", 3, {0, 1, 0}},    {"Cat", 4, {0, -1, 0}},
        {"Eagle", 4, {0, -1, 0}}, {"Rabbits", 4, {0, -1, 0}}, {"Penguin", 1, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        World world;
        BuiltModel built = buildModel(*ModelAsset::load(c.model), world.create("Pet"));
        ASSERT_NE(built.face, nullptr);
        const Mesh& mesh = *built.face->mesh;
        int moved = 0;
        const Vec3 move = meanMove(mesh, c.index, &moved);
        EXPECT_GT(moved, 20) << c.model << " shape " << c.index;
        EXPECT_GT(glm::dot(move, c.direction), 0.003f) << c.model << " shape " << c.index;
        if (c.index == 4) {
            // The lids close over the eyes: what moves starts above the eyes and ends in front of them.
            EXPECT_GT(move.z, -0.002f) << c.model;
            EXPECT_LT(moved, static_cast<int>(mesh.vertexCount()) / 3) << c.model << ": only the lids move";
        }
    }
}

}  // namespace
