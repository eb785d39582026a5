/*
 * Turns a JSON model description into a tree of game objects with meshes. ModelAsset::load takes a
 * cached asset or reads the file; parse then has resolve lay the document over the body it names,
 * and parseResolved checks the result, expands mirrored parts and sorts parents before children.
 * buildModel depends on that order: it walks the parts once, takes each parent's frame from
 * earlier results, and merges each part's primitive into the nearest ancestor that owns an object.
 * A file that is missing or refused yields a built-in placeholder, so load does not return null.
 */
#include "platform/render/model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/scene/json_asset.h"
#include "platform/scene/resources.h"

namespace pf {
namespace {

using nlohmann::json;

// Also the upper limit for plain factors: the model's scale and a blend-shape target's scale.
constexpr float kMaxLength = 20;    // metres: a size or offset beyond this is a typo
constexpr float kMaxDegrees = 720;  // a rotation beyond two turns is a typo
constexpr int kMaxBodyDepth = 8;    // bodies naming bodies

// Both limits are inclusive. The finite test catches a JSON number too large for a float, which
// becomes infinity in the conversion. The callers name the part and field in `what`, so the
// refusal points at the place in the file.
float number(const json& v, const std::string& what, float lo, float hi) {
    if (!v.is_number()) refuse(what + " is not a number");
    const float f = v.get<float>();
    if (!std::isfinite(f) || f < lo || f > hi) refuse(fmt::format("{} {} is out of range [{}, {}]", what, f, lo, hi));
    return f;
}

// [x, y, z], or one number for all three.
Vec3 vec3(const json& v, const std::string& what, float lo, float hi) {
    // The short form suits sizes and scales, but it works for offsets and rotations too: an offset
    // of 0.1 moves the part by 0.1 along all three axes.
    if (v.is_number()) {
        const float f = number(v, what, lo, hi);
        return Vec3{f};
    }
    if (!v.is_array() || v.size() != 3) refuse(what + " is not [x, y, z]");
    return {number(v[0], what, lo, hi), number(v[1], what, lo, hi), number(v[2], what, lo, hi)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or [r, g, b] / [r, g, b, a] in 0…1.
Color color(const json& v, const std::string& what) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s.size() != 7 || s[0] != '#') refuse(what + " is not #rrggbb");
        float c[3];
        // Digit pairs start at characters 1, 3 and 5, after the '#'. "#ff8000" gives 255, 128 and
        // 0, so (1, 0.502, 0) with alpha 1. Bytes are only divided by 255, with no colour-space
        // conversion.
        for (int i = 0; i < 3; ++i) {
            const int hi = hexDigit(s[static_cast<size_t>(1 + 2 * i)]),
                      lo = hexDigit(s[static_cast<size_t>(2 + 2 * i)]);
            if (hi < 0 || lo < 0) refuse(what + " is not #rrggbb");
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return {c[0], c[1], c[2], 1};
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) refuse(what + " is not a colour");
    return {number(v[0], what, 0, 1), number(v[1], what, 0, 1), number(v[2], what, 0, 1),
            v.size() == 4 ? number(v[3], what, 0, 1) : 1.0f};
}

// The last line has no return after it because refuse does not come back; the checks throughout
// this code rely on the same thing and go straight on to use the value.
ModelShape shapeNamed(const std::string& s, const std::string& part) {
    if (s == "sphere") return ModelShape::Sphere;
    if (s == "capsule") return ModelShape::Capsule;
    if (s == "cylinder") return ModelShape::Cylinder;
    if (s == "box") return ModelShape::Box;
    refuse("part \"" + part + "\" has unknown primitive \"" + s + "\"");
}

// A misspelt key only logs a warning and the model still loads, with the default standing in for
// the value that was meant.
void warnUnknownKeys(const json& obj, std::initializer_list<const char*> known, std::string_view file,
                     const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
            log::warning("model {}: unknown key \"{}\" in {}", file, it.key(), where);
}

// The keys a part may hold without a warning; a new key has to be added here as well as where it
// is read. "zone" and "mirror" are read in parseResolved, the others in readPart.
const char* const kPartKeys[] = {"name",     "parent", "shape",    "size", "offset", "rotation", "center",
                                 "material", "color",  "separate", "face", "zone",   "shapes",   "mirror"};

// The kind file over its body, resolved to one standalone document.
json resolve(const json& doc, std::string_view file, int depth) {
    if (!doc.is_object()) refuse("the top level is not an object");
    warnUnknownKeys(doc, {"body", "scale", "materials", "blendShapes", "parts", "override", "add", "remove", "comment"},
                    file, "the model");
    // The recursion ends here: a document without a body is already standalone and is returned as
    // written.
    if (!doc.contains("body")) {
        if (doc.contains("override") || doc.contains("add") || doc.contains("remove"))
            refuse("\"override\", \"add\" and \"remove\" need a \"body\"");
        return doc;
    }
    if (doc.contains("parts")) refuse("a model with a \"body\" changes it with \"override\", \"add\" and \"remove\"");
    if (!doc["body"].is_string()) refuse("\"body\" is not a name");
    const std::string bodyName = doc["body"].get<std::string>();
    // The depth limit is what stops a body that names itself, directly or through others. The
    // model starts at depth 0, so a chain of eight bodies under it still loads and a ninth is
    // refused.
    if (depth >= kMaxBodyDepth) refuse("bodies name each other in a cycle through \"" + bodyName + "\"");
    auto text = Resources::readText("models/" + bodyName + ".json");
    if (!text) refuse("body \"" + bodyName + "\" (" + Resources::path("models/" + bodyName + ".json") + ") is missing");
    // The last argument turns exceptions off: bad JSON gives a discarded value, which the next
    // line turns into a refusal naming the body.
    json body = json::parse(*text, nullptr, false);
    if (body.is_discarded()) refuse("body \"" + bodyName + "\" is not valid JSON");
    json out = resolve(body, file, depth + 1);
    // Set after the recursion, so it replaces the name an inner body left there: the asset reports
    // the body its own file names, not the one at the bottom of the chain.
    out["bodyName"] = bodyName;
    // Scale and the blend-shape list replace the body's whole value, so a document that lists
    // blend shapes must repeat the inherited ones it still uses. Materials are merged by name
    // instead, so one colour can change while the rest stay.
    if (doc.contains("scale")) out["scale"] = doc["scale"];
    if (doc.contains("blendShapes")) out["blendShapes"] = doc["blendShapes"];
    if (doc.contains("materials")) {
        if (!doc["materials"].is_object()) refuse("\"materials\" is not an object");
        for (auto it = doc["materials"].begin(); it != doc["materials"].end(); ++it)
            out["materials"][it.key()] = it.value();
    }
    // Edits run in the order remove, override, add. A removed part can no longer be overridden, a
    // part added here is not touched by this document's own overrides, and a removed name can be
    // added again. Mirroring comes later, so these lists use the written name "Ear", not "Ear.L".
    json& parts = out["parts"];
    if (!parts.is_array()) refuse("the body has no \"parts\" list");
    auto find = [&](const std::string& n) -> json* {
        for (json& p : parts)
            if (p.value("name", "") == n) return &p;
        return nullptr;
    };
    if (doc.contains("remove")) {
        if (!doc["remove"].is_array()) refuse("\"remove\" is not a list");
        std::set<std::string> gone;
        for (const json& n : doc["remove"]) {
            if (!n.is_string() || !find(n.get<std::string>())) refuse("\"remove\" names an unknown part " + n.dump());
            gone.insert(n.get<std::string>());
        }
        // Children go with their parents.
        for (bool more = true; more;) {
            // Parts may be listed before their parents here, so one pass can miss grandchildren.
            // The loop repeats until a pass removes nothing more.
            more = false;
            for (const json& p : parts)
                if (!gone.contains(p.value("name", "")) && gone.contains(p.value("parent", ""))) {
                    gone.insert(p.value("name", ""));
                    more = true;
                }
        }
        json kept = json::array();
        for (const json& p : parts)
            if (!gone.contains(p.value("name", ""))) kept.push_back(p);
        parts = kept;
    }
    if (doc.contains("override")) {
        if (!doc["override"].is_object()) refuse("\"override\" is not an object of parts by name");
        for (auto it = doc["override"].begin(); it != doc["override"].end(); ++it) {
            json* p = find(it.key());
            if (!p) refuse("\"override\" names an unknown part \"" + it.key() + "\"");
            if (!it.value().is_object()) refuse("the override of \"" + it.key() + "\" is not an object");
            // Fields are replaced one at a time and whole: overriding "size" keeps the part's
            // other fields, but overriding "shapes" drops every target the body gave that part.
            for (auto f = it.value().begin(); f != it.value().end(); ++f) (*p)[f.key()] = f.value();
        }
    }
    if (doc.contains("add")) {
        if (!doc["add"].is_array()) refuse("\"add\" is not a list of parts");
        for (const json& p : doc["add"]) parts.push_back(p);
    }
    return out;
}

// `asset` must already hold the materials and blend-shape names, because the part's references are
// checked against them here. Fields left out keep the defaults of ModelPartDef.
ModelPartDef readPart(const json& p, std::string_view file, const ModelAsset& asset) {
    if (!p.is_object()) refuse("a part is not an object");
    ModelPartDef d;
    if (!p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty())
        refuse("a part has no name");
    d.name = p["name"].get<std::string>();
    const std::string where = "part \"" + d.name + "\"";
    for (auto it = p.begin(); it != p.end(); ++it)
        if (std::none_of(std::begin(kPartKeys), std::end(kPartKeys), [&](const char* k) { return it.key() == k; }))
            log::warning("model {}: unknown key \"{}\" in {}", file, it.key(), where);
    if (p.contains("parent")) {
        if (!p["parent"].is_string()) refuse(where + ": \"parent\" is not a name");
        d.parent = p["parent"].get<std::string>();
    }
    d.shape = shapeNamed(p.value("shape", "sphere"), d.name);
    // The lower limit keeps every size above zero; primitive divides by the smaller of x and z for
    // capsules and cylinders.
    if (p.contains("size")) d.size = vec3(p["size"], where + " size", 0.001f, kMaxLength);
    if (p.contains("offset")) d.offset = vec3(p["offset"], where + " offset", -kMaxLength, kMaxLength);
    if (p.contains("center")) d.center = vec3(p["center"], where + " center", -kMaxLength, kMaxLength);
    if (p.contains("rotation")) d.rotation = vec3(p["rotation"], where + " rotation", -kMaxDegrees, kMaxDegrees);
    if (p.contains("material")) {
        if (!p["material"].is_string()) refuse(where + ": \"material\" is not a name");
        d.material = p["material"].get<std::string>();
        if (!asset.materials.contains(d.material)) refuse(where + " names an unknown material \"" + d.material + "\"");
    }
    d.separate = p.value("separate", false);
    d.face = p.value("face", false);
    if (p.contains("shapes")) {
        if (!p["shapes"].is_object()) refuse(where + ": \"shapes\" is not an object");
        for (auto it = p["shapes"].begin(); it != p["shapes"].end(); ++it) {
            const json& t = it.value();
            if (!t.is_object()) refuse(where + ": shape \"" + it.key() + "\" is not an object");
            if (std::find(asset.blendShapes.begin(), asset.blendShapes.end(), it.key()) == asset.blendShapes.end())
                refuse(where + " targets a blend shape \"" + it.key() + "\" that \"blendShapes\" does not list");
            ModelShapeTarget target;
            target.name = it.key();
            const std::string tw = where + " shape " + it.key();
            // Zero is allowed here, unlike for a part's size: a target may flatten or collapse the
            // part at full weight.
            if (t.contains("scale")) target.scale = vec3(t["scale"], tw + " scale", 0, kMaxLength);
            if (t.contains("offset")) target.offset = vec3(t["offset"], tw + " offset", -kMaxLength, kMaxLength);
            if (t.contains("rotation"))
                target.rotation = vec3(t["rotation"], tw + " rotation", -kMaxDegrees, kMaxDegrees);
            d.targets.push_back(std::move(target));
        }
    }
    return d;
}

// Reflects a part across the plane x = 0 of its parent's frame. Positions flip x; rotations keep
// their x angle and flip y and z. Offset (0.1, 0.2, 0) with rotation (10, 20, 30) becomes (-0.1,
// 0.2, 0) with (10, -20, -30). Size and scale stay as they are because the primitives are
// symmetric.
ModelPartDef mirrored(ModelPartDef d) {
    d.offset.x = -d.offset.x;
    d.center.x = -d.center.x;
    d.rotation.y = -d.rotation.y;
    d.rotation.z = -d.rotation.z;
    for (ModelShapeTarget& t : d.targets) {
        t.offset.x = -t.offset.x;
        t.rotation.y = -t.rotation.y;
        t.rotation.z = -t.rotation.z;
    }
    return d;
}

std::shared_ptr<const ModelAsset> parseResolved(const json& doc, std::string_view assetName) {
    auto asset = std::make_shared<ModelAsset>();
    asset->name = std::string(assetName);
    asset->body = doc.value("bodyName", "");
    // Scale, blend shapes and materials are read before the parts, since readPart looks names up
    // in them.
    if (doc.contains("scale")) asset->scale = number(doc["scale"], "\"scale\"", 0.01f, kMaxLength);
    if (doc.contains("blendShapes")) {
        if (!doc["blendShapes"].is_array()) refuse("\"blendShapes\" is not a list of names");
        for (const json& n : doc["blendShapes"]) {
            if (!n.is_string()) refuse("\"blendShapes\" holds a non-name " + n.dump());
            asset->blendShapes.push_back(n.get<std::string>());
        }
    }
    if (doc.contains("materials")) {
        if (!doc["materials"].is_object()) refuse("\"materials\" is not an object");
        for (auto it = doc["materials"].begin(); it != doc["materials"].end(); ++it)
            asset->materials[it.key()] = color(it.value(), "material \"" + it.key() + "\"");
    }
    if (!doc.contains("parts") || !doc["parts"].is_array() || doc["parts"].empty()) refuse("there are no \"parts\"");

    // Mirrored parts (and everything under them) come in .L and .R; .L is as written.
    std::vector<ModelPartDef> flat;
    // Written names of the parts mirrored so far. A child inherits mirroring only if its parent
    // comes earlier in the list; listed first, it would keep the parent name "Ear" when only
    // "Ear.L" and "Ear.R" exist, and be refused below.
    std::set<std::string> mirroredNames;
    for (const json& p : doc["parts"]) {
        ModelPartDef d = readPart(p, assetName, *asset);
        std::string zoneL, zoneR;
        if (p.contains("zone")) {
            const json& z = p["zone"];
            if (z.is_string()) {
                // A single name puts both copies in one zone, and buildModel then joins their
                // boxes; a pair gives each side its own.
                zoneL = zoneR = z.get<std::string>();
            } else if (z.is_array() && z.size() == 2 && z[0].is_string() && z[1].is_string()) {
                zoneL = z[0].get<std::string>();
                zoneR = z[1].get<std::string>();
            } else {
                refuse("part \"" + d.name + "\": \"zone\" is not a name or [left, right]");
            }
        }
        // Under a mirrored parent, "mirror": false has no effect, since the parent's written name
        // no longer exists for a single child to hang from.
        const bool mirror = p.value("mirror", false) || mirroredNames.contains(d.parent);
        if (!mirror) {
            d.zone = zoneL;
            flat.push_back(std::move(d));
            continue;
        }
        mirroredNames.insert(d.name);
        const std::string base = d.name, parentBase = d.parent;
        // Where the parent is not mirrored, both copies keep it as their common parent. Where it
        // is, left hangs under left and right under right, and reflecting every link in its own
        // frame reflects the whole chain.
        const bool parentMirrored = mirroredNames.contains(parentBase);
        ModelPartDef right = mirrored(d);
        d.name = base + ".L";
        right.name = base + ".R";
        if (parentMirrored) {
            d.parent = parentBase + ".L";
            right.parent = parentBase + ".R";
        }
        d.zone = zoneL;
        right.zone = zoneR;
        flat.push_back(std::move(d));
        flat.push_back(std::move(right));
    }

    // Names unique, one root, parents known, no cycles; then order parents first.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < flat.size(); ++i)
        if (!byName.emplace(flat[i].name, i).second) refuse("two parts are named \"" + flat[i].name + "\"");
    int roots = 0;
    for (const ModelPartDef& d : flat) {
        if (d.parent.empty()) {
            ++roots;
            continue;
        }
        // Must come before the walks below: they look parents up with byName[...], which would add
        // an entry pointing at part 0 for an unknown name.
        if (!byName.contains(d.parent)) refuse("part \"" + d.name + "\" has unknown parent \"" + d.parent + "\"");
    }
    for (const ModelPartDef& d : flat) {
        std::string at = d.name;
        for (size_t steps = 0; !at.empty(); ++steps) {
            // Without a cycle, the way up from a part passes through at most flat.size() parts, so
            // a longer walk must be going round.
            if (steps > flat.size()) refuse("parts form a cycle through \"" + d.name + "\"");
            at = flat[byName[at]].parent;
        }
    }
    if (roots != 1) refuse(fmt::format("a model has one root part (one without a parent), not {}", roots));
    std::vector<bool> placed(flat.size(), false);
    // Each pass places the parts whose parent is already placed. With Ear under Head under Body
    // listed in that order, the first pass places Body, the second Head and the third Ear. The
    // loop ends because unknown parents and cycles were refused above.
    while (asset->parts.size() < flat.size())
        for (size_t i = 0; i < flat.size(); ++i)
            if (!placed[i] && (flat[i].parent.empty() || placed[byName[flat[i].parent]])) {
                placed[i] = true;
                asset->parts.push_back(flat[i]);
            }

    // One face; every blend-shape target merges into it.
    int faces = 0;
    for (const ModelPartDef& d : asset->parts) faces += d.face ? 1 : 0;
    if (faces > 1) refuse("more than one part is the face");
    for (const ModelPartDef& d : asset->parts) {
        if (d.targets.empty()) continue;
        // Climbs to the part whose mesh this one will merge into, by the same rule buildModel uses
        // to choose owners: the face, a separate part or the root. The two must change together.
        const ModelPartDef* at = &d;
        while (!at->face && !at->separate && !at->parent.empty())
            at = &asset->parts[static_cast<size_t>(asset->findPart(at->parent))];
        if (!at->face) refuse("part \"" + d.name + "\" has blend-shape targets but does not merge into the face");
    }
    return asset;
}

// The full path, for the error message in load; the text itself is read by the path relative to
// the resources root.
std::string modelFile(const std::string& name) {
    return Resources::path("models/" + name + ".json");
}

// Holds resolved assets, with the body's content already folded in, so an edited body file shows
// up in its models only after clearCache.
std::map<std::string, std::shared_ptr<const ModelAsset>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const ModelAsset>, std::less<>> c;
    return c;
}

// ---- building

glm::mat4 partFrame(const ModelPartDef& d) {
    // Rotates about the part's own origin, then moves by the offset in the parent's frame. Size is
    // left out, so a stretched parent does not stretch its children, and buildModel can read a
    // clean rotation back from products of these frames.
    return glm::translate(glm::mat4(1), d.offset) * glm::mat4_cast(math::euler(d.rotation));
}

// Parts at least this large (metres, largest extent) get finer facets.
constexpr float kLargePart = 0.25f;

// The primitive in the part's frame: sized, centred on `center`.
std::shared_ptr<Mesh> primitive(const ModelPartDef& d) {
    std::shared_ptr<Mesh> m;
    Vec3 stretch{1};
    // Capsules and cylinders are made round with the narrower radius, then stretched to the wider
    // side. Size (0.2, 0.5, 0.4) gives radius 0.1 and a stretch of (1, 1, 2).
    const float r = 0.5f * std::min(d.size.x, d.size.z);
    switch (d.shape) {
        case ModelShape::Sphere: {
            // Where two large round parts meet at a shallow angle (a chest on a body) their
            // facets cross in a saw-tooth line; finer facets on the large ones keep it smooth.
            const float extent = std::max({d.size.x, d.size.y, d.size.z});
            m = extent >= kLargePart ? Mesh::sphere(0.5f, 36, 24) : Mesh::sphere(0.5f, 20, 14);
            stretch = d.size;
            break;
        }
        case ModelShape::Capsule:
            // A capsule is at least as tall as its two round ends, so a smaller y is raised to 2r.
            m = Mesh::capsule(r, std::max(d.size.y, 2 * r), 20, 6);
            stretch = {d.size.x / (2 * r), 1, d.size.z / (2 * r)};
            break;
        case ModelShape::Cylinder:
            m = Mesh::cylinder(r, d.size.y, 20);
            stretch = {d.size.x / (2 * r), 1, d.size.z / (2 * r)};
            break;
        case ModelShape::Box:
            m = Mesh::box(d.size);
            break;
    }
    const glm::mat4 place = glm::translate(glm::mat4(1), d.center) * glm::scale(glm::mat4(1), stretch);
    auto out = std::make_shared<Mesh>();
    out->append(*m, place);
    for (const ModelShapeTarget& t : d.targets) {
        // Read from right to left: scale about `center`, rotate about the part's origin, then
        // offset. A lid whose centre lies away from its origin therefore swings round that origin
        // as on a hinge.
        const glm::mat4 moved = glm::translate(glm::mat4(1), t.offset) * glm::mat4_cast(math::euler(t.rotation)) *
                                glm::translate(glm::mat4(1), d.center) * glm::scale(glm::mat4(1), t.scale) *
                                glm::translate(glm::mat4(1), -d.center);
        BlendShape shape{t.name, {}, {}};
        shape.deltaPositions.reserve(out->positions.size());
        // Stored as the difference from the resting position, in the part's frame. The normal
        // deltas stay empty, so lighting keeps the resting normals.
        for (const Vec3& p : out->positions) shape.deltaPositions.push_back(Vec3(moved * Vec4(p, 1)) - p);
        out->blendShapes.push_back(std::move(shape));
    }
    return out;
}

// A rotated box needs all eight corners to find its new limits. The bits of i pick the signs: i =
// 5 is +x, -y, +z. The result encloses the turned box and can be larger than the shape inside it.
Bounds transformed(const Bounds& b, const glm::mat4& m) {
    Vec3 lo{1e9f}, hi{-1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = b.center + b.extents * Vec3{i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f};
        const Vec3 p{m * Vec4(corner, 1)};
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// `first` keeps the initial value of the running bounds out of the result; otherwise that box
// would be counted as part of the model.
Bounds merged(const Bounds& a, const Bounds& b, bool first) {
    if (first) return b;
    const Vec3 lo = glm::min(a.center - a.extents, b.center - b.extents);
    const Vec3 hi = glm::max(a.center + a.extents, b.center + b.extents);
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace

// Gives the index of the first match, or -1. Parsed assets have unique names, so there the match
// is the only one.
int ModelAsset::findPart(std::string_view partName) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == partName) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const ModelAsset> ModelAsset::parse(std::string_view jsonText, std::string_view assetName,
                                                    std::string* error) {
    return parseJsonAsset<std::shared_ptr<const ModelAsset>>(
        jsonText, error, [&](json& doc) -> std::shared_ptr<const ModelAsset> {
            return parseResolved(resolve(doc, assetName, 0), assetName);
        });
}

std::shared_ptr<const ModelAsset> ModelAsset::load(const std::string& name) {
    auto it = cache().find(name);
    if (it != cache().end()) return it->second;
    const std::string file = modelFile(name);
    auto text = Resources::readText("models/" + name + ".json");
    // Stands for the case where no text was read; parse puts its own reason here when it refuses
    // the text.
    std::string error = "the file is missing";
    std::shared_ptr<const ModelAsset> asset;
    if (text) asset = parse(*text, name, &error);
    if (!asset) {
        log::error("model {}: {}; drawing a placeholder", file, error);
        // The placeholder is not cached, so the next load of this name tries the file again, and
        // logs again if it still fails.
        return makePlaceholder(name);
    }
    cache()[name] = asset;
    return asset;
}

void ModelAsset::clearCache() {
    cache().clear();
}

// Built without parseResolved, so it must keep that function's rules by hand: one root, one face,
// unique names, parents before children, and targets only on parts that merge into the face.
std::shared_ptr<const ModelAsset> ModelAsset::makePlaceholder(std::string assetName) {
    auto a = std::make_shared<ModelAsset>();
    a->name = std::move(assetName);
    a->placeholder = true;
    // "MouthOpen", "EarsBack" and "Smile" have no targets here. They are listed so that the face
    // still has shapes under these names, which move nothing.
    a->blendShapes = {"EyesClosed", "MouthOpen", "EarsBack", "Smile", "EyeLids"};
    a->materials = {{"grey", Color{0.62f, 0.62f, 0.64f, 1}}, {"eye", Color{0.08f, 0.08f, 0.1f, 1}}};
    auto part = [](std::string n, std::string parent, Vec3 size, Vec3 offset, std::string material) {
        ModelPartDef d;
        d.name = std::move(n);
        d.parent = std::move(parent);
        d.size = size;
        d.offset = offset;
        d.material = std::move(material);
        return d;
    };
    ModelPartDef body = part("Body", "", {0.5f, 0.55f, 0.6f}, {0, 0.3f, 0}, "grey");
    body.zone = "Belly";
    ModelPartDef head = part("Head", "Body", {0.42f, 0.4f, 0.4f}, {0, 0.4f, 0.12f}, "grey");
    head.face = true;
    head.zone = "Head";
    a->parts = {body, head};
    for (float x : {-0.09f, 0.09f}) {
        ModelPartDef eye = part(x < 0 ? "Eye.L" : "Eye.R", "Head", Vec3{0.07f}, {x, 0.04f, 0.18f}, "eye");
        ModelPartDef lid = part(x < 0 ? "Lid.L" : "Lid.R", "Head", {0.085f, 0.02f, 0.085f}, {x, 0.08f, 0.175f}, "grey");
        // Stretched 4.5 times, the 0.02 lid becomes 0.09 tall, more than the 0.07 eye it has to
        // cover. Both shapes carry the same target, so either one closes the eye.
        lid.targets.push_back({"EyeLids", {1, 4.5f, 1}, {0, 0, 0}, {0, -0.04f, 0.005f}});
        lid.targets.push_back({"EyesClosed", {1, 4.5f, 1}, {0, 0, 0}, {0, -0.04f, 0.005f}});
        a->parts.push_back(eye);
        a->parts.push_back(lid);
    }
    for (float x : {-0.13f, 0.13f}) {
        ModelPartDef paw = part(x < 0 ? "Paw.L" : "Paw.R", "Body", {0.14f, 0.1f, 0.16f}, {x, -0.25f, 0.16f}, "grey");
        paw.zone = x < 0 ? "LeftFeet" : "RightFeet";
        a->parts.push_back(paw);
    }
    return a;
}

BuiltModel buildModel(const ModelAsset& asset, GameObject& parent, const std::string& rootName) {
    BuiltModel out;
    World& world = parent.world();
    GameObject& root = world.create(rootName, &parent);
    root.transform().setLocalPosition({0, 0, 0});
    // The only place scale enters the object tree; part objects and their meshes stay in unscaled
    // model units.
    root.transform().setLocalScale(Vec3{asset.scale});
    out.root = &root;

    // One white material serves the whole model, since part colours go into the meshes through
    // append. It is made anew for each build, so tinting one built model leaves others alone.
    auto material = std::make_shared<Material>(asset.name);
    material->setColor("_Color", Color{1, 1, 1, 1});

    const size_t n = asset.parts.size();
    std::vector<int> owner(n, -1);      // the separate part whose mesh a part merges into
    std::vector<glm::mat4> inOwner(n);  // a part's frame in its owner's object space
    std::vector<glm::mat4> inModel(n);  // a part's frame in the model root's space
    std::vector<GameObject*> objects(n, nullptr);
    std::vector<std::shared_ptr<Mesh>> meshes(n);
    for (size_t i = 0; i < n; ++i) {
        const ModelPartDef& d = asset.parts[i];
        const int p = d.parent.empty() ? -1 : asset.findPart(d.parent);
        const glm::mat4 frame = partFrame(d);
        inModel[i] = p < 0 ? frame : inModel[static_cast<size_t>(p)] * frame;
        // The root, separate parts and the face get an object and mesh of their own; other parts
        // merge into their parent's owner. The part's frame goes into the object's transform, so
        // its own geometry is appended with the identity.
        if (p < 0 || d.separate || d.face) {
            owner[i] = static_cast<int>(i);
            inOwner[i] = glm::mat4(1);
            // The parent may itself be merged, so its frame inside its owner is included. If a
            // merged chest sits 0.2 above the body and a separate tail 0.1 above the chest, the
            // tail's object hangs under the body's at 0.3.
            const glm::mat4 local = p < 0 ? frame : inOwner[static_cast<size_t>(p)] * frame;
            GameObject* up = p < 0 ? &root : objects[static_cast<size_t>(owner[static_cast<size_t>(p)])];
            GameObject& go = world.create(d.name, up);
            go.transform().setLocalPosition(Vec3(local[3]));
            go.transform().setLocalRotation(glm::quat_cast(glm::mat3(local)));
            objects[i] = &go;
            meshes[i] = std::make_shared<Mesh>();
            meshes[i]->name = asset.name + " " + d.name;
            // All shapes are created up front in the asset's order, because append merges by name.
            // Mesh indices then match blendShapeNames, even for shapes no part targets.
            if (d.face)
                for (const std::string& s : asset.blendShapes) meshes[i]->blendShapes.push_back({s, {}, {}});
        } else {
            owner[i] = owner[static_cast<size_t>(p)];
            inOwner[i] = inOwner[static_cast<size_t>(p)] * frame;
        }
        auto it = asset.materials.find(d.material);
        // Reached when a part names no material and its default name is not in the table; a name
        // written in the file was checked in readPart.
        const Color c = it != asset.materials.end() ? it->second : Color{0.8f, 0.8f, 0.8f, 1};
        auto prim = primitive(d);
        meshes[static_cast<size_t>(owner[i])]->append(*prim, inOwner[i], c);

        // inModel has no scale, so it is applied here to put the bounds and zones in the space of
        // the root's parent. They describe the resting pose, without blend shapes.
        const glm::mat4 toParent = glm::scale(glm::mat4(1), Vec3{asset.scale}) * inModel[i];
        const Bounds b = transformed(prim->bounds(), toParent);
        out.bounds = merged(out.bounds, b, i == 0);
        if (!d.zone.empty()) {
            auto z = out.zones.find(d.zone);
            if (z == out.zones.end())
                out.zones.emplace(d.zone, b);
            else
                z->second = merged(z->second, b, false);
        }
    }
    // Runs after the merging loop, when every mesh holds all its parts. Merged parts have no
    // object and are skipped.
    for (size_t i = 0; i < n; ++i) {
        if (!objects[i]) continue;
        if (asset.parts[i].face) {
            auto& face = objects[i]->add<SkinnedMeshRenderer>();
            face.mesh = meshes[i];
            face.materials = {material};
            face.blendShapeNames = asset.blendShapes;
            out.face = &face;
        } else {
            auto& r = objects[i]->add<MeshRenderer>();
            r.mesh = meshes[i];
            r.materials = {material};
        }
    }
    auto& shadow = root.add<BlobShadow>();
    // Nine tenths of the larger horizontal half-extent, in already scaled units: half-extents of
    // 0.3 and 0.4 give a radius of 0.36.
    shadow.radius = std::max(out.bounds.extents.x, out.bounds.extents.z) * 0.9f;
    return out;
}

}  // namespace pf
