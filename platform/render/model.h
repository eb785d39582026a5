#pragma once
// Composed models as data: a tree of primitive parts read from assets/models/<name>.json (the
// format is described in platform/render/FORMAT.md), built into meshes under a game object.
// Parts that stay separate become child objects the pose can move; the others merge into the
// mesh of their nearest separate ancestor. One separate part is the face: a skinned mesh whose
// blend shapes come from per-part targets in the data.
//
//   auto model = pf::ModelAsset::load("Husky");        // never null: a placeholder on error
//   pf::BuiltModel built = pf::buildModel(*model, pet);
//   controller.BlendShapes = built.face;
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace pf {

class GameObject;
class SkinnedMeshRenderer;

enum class ModelShape { Sphere, Capsule, Cylinder, Box };

// What a part becomes at blend weight 100: scaled about its centre, turned about its pivot,
// then moved (all in the part's own frame).
struct ModelShapeTarget {
    std::string name;
    Vec3 scale{1};
    Vec3 rotation{0};  // Euler degrees
    Vec3 offset{0};
};

struct ModelPartDef {
    std::string name;
    std::string parent;  // empty for the root part
    ModelShape shape = ModelShape::Sphere;
    Vec3 size{0.1f};   // extents along the part's axes (diameters for the round shapes)
    Vec3 offset{0};    // pivot in the parent part's frame
    Vec3 rotation{0};  // Euler degrees (Z, then X, then Y) at the pivot
    Vec3 center{0};    // the shape's centre from the pivot, in the part's frame
    std::string material;
    bool separate = false;  // its own object (the root and the face always are)
    bool face = false;
    std::string zone;  // a touch zone this part's rest bounds belong to
    std::vector<ModelShapeTarget> targets;
};

class ModelAsset {
public:
    std::string name;  // the file's name without extension
    std::string body;  // the shared body it varies, empty for a standalone model
    float scale = 1;
    std::vector<std::string> blendShapes;  // the face mesh's shapes, in index order
    std::map<std::string, Color, std::less<>> materials;
    std::vector<ModelPartDef> parts;  // every parent before its children
    bool placeholder = false;

    // Never throws. A malformed asset gives null and `error` names the file and the fault.
    static std::shared_ptr<const ModelAsset> parse(std::string_view jsonText, std::string_view assetName,
                                                   std::string* error);
    // models/<name>.json under the resources root, with its body; on any fault the error is
    // logged and the placeholder comes back instead. Cached by name (successful loads only).
    static std::shared_ptr<const ModelAsset> load(const std::string& name);
    static void clearCache();
    // A rounded grey body with a head and closing eyes, for a model that failed to load.
    static std::shared_ptr<const ModelAsset> makePlaceholder(std::string name);

    int findPart(std::string_view partName) const;  // −1 when unknown
};

struct BuiltModel {
    GameObject* root = nullptr;  // the model's own object under the parent
    SkinnedMeshRenderer* face = nullptr;
    // Rest bounds of the parts that name each zone, in the parent object's local space.
    std::map<std::string, Bounds, std::less<>> zones;
    Bounds bounds;  // of the whole model, same space
};

// Builds the model under `parent` as an object named `rootName` at the parent's origin.
BuiltModel buildModel(const ModelAsset& asset, GameObject& parent, const std::string& rootName = "Model");

}  // namespace pf
