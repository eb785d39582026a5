/*
 * Turns JSON text into materials, answers lookups of their named properties, and keeps loaded ones
 * in a cache shared by the whole process. load looks in the cache, then checks the name, reads the
 * file and hands its text to parse, which returns a finished material or null with a reason. While
 * a name is cached, its callers get the same object, so a setter called on it shows everywhere
 * that object is held; clone gives a separate one to change. Nothing here locks, so calls that
 * touch the cache must not overlap between threads.
 */
#include "platform/render/material.h"

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/scene/resources.h"

namespace pf {
namespace {

// A tint above 1 brightens the vertex colours it multiplies (the frame buffer clamps).
constexpr float kMaxTint = 4;

// Writes `out` only once both digits of each channel have been read, so a refused string leaves it
// as it was. "#ff8000" gives 255, 128 and 0, that is 1, about 0.502 and 0, with alpha 1.
bool hexColor(const std::string& s, Color& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    float c[3];
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        for (int k = 1; k <= 2; ++k) {
            const char ch = s[static_cast<size_t>(i * 2 + k)];
            const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        c[i] = static_cast<float>(v) / 255.0f;
    }
    out = {c[0], c[1], c[2], 1};
    return true;
}

bool colorValue(const nlohmann::json& v, Color& out) {
    if (v.is_string()) return hexColor(v.get<std::string>(), out);
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        c[i] = v[i].get<float>();
        // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
        // Alpha stops at 1 while r, g and b may reach kMaxTint.
        if (!(c[i] >= 0 && c[i] <= (i == 3 ? 1.0f : kMaxTint))) return false;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

std::map<std::string, std::shared_ptr<Material>, std::less<>>& materialCache() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> c;
    return c;
}

}  // namespace

std::shared_ptr<Material> Material::clone() const {
    // The copy constructor duplicates the maps, but a texture slot holds a shared pointer, so both
    // materials still point at the same Texture objects.
    auto copy = std::make_shared<Material>(*this);
    copy->name = name + " (Instance)";
    return copy;
}

bool Material::hasProperty(std::string_view property) const {
    // A name counts once a colour, float or texture setter has used it: setTextureOffset alone
    // makes it a property although getTexture still gives null.
    return colors_.contains(property) || floats_.contains(property) || textures_.contains(property);
}

Color Material::getColor(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{1, 1, 1, 1} : it->second;
}

void Material::setColor(std::string_view property, Color value) {
    colors_.insert_or_assign(std::string(property), value);
}

float Material::getFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::setFloat(std::string_view property, float value) {
    floats_.insert_or_assign(std::string(property), value);
}

std::shared_ptr<Texture> Material::getTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::setTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    auto it = textures_.find(property);
    // A new slot starts at offset (0, 0) and scale (1, 1); an existing one keeps its own, so
    // texture, offset and scale can be set in any order.
    if (it == textures_.end()) it = textures_.emplace(std::string(property), TextureSlot{}).first;
    it->second.texture = std::move(texture);
}

Vec2 Material::getTextureOffset(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vec2{0, 0} : it->second.offset;
}

void Material::setTextureOffset(std::string_view property, Vec2 offset) {
    auto it = textures_.find(property);
    if (it == textures_.end()) it = textures_.emplace(std::string(property), TextureSlot{}).first;
    it->second.offset = offset;
}

Vec2 Material::getTextureScale(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? Vec2{1, 1} : it->second.scale;
}

void Material::setTextureScale(std::string_view property, Vec2 scale) {
    auto it = textures_.find(property);
    if (it == textures_.end()) it = textures_.emplace(std::string(property), TextureSlot{}).first;
    it->second.scale = scale;
}

void Material::enableKeyword(std::string_view keyword) {
    keywords_.emplace(keyword);
}

void Material::disableKeyword(std::string_view keyword) {
    // std::set can erase by string_view directly only from C++23, hence the lookup first; an
    // absent keyword changes nothing.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

Color Material::color() const {
    // With neither colour set this reads "_Color" and so gives white. A material that comes out of
    // parse has "_Color", so the fallback to "_TintColor" matters to materials filled in by
    // setters.
    if (colors_.contains("_Color") || !colors_.contains("_TintColor")) return getColor("_Color");
    return getColor("_TintColor");
}

std::shared_ptr<Material> Material::parse(std::string_view jsonText, std::string_view assetName, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Material> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // The false turns exceptions off: bad text comes back as a discarded value, which the next
    // line tests.
    auto doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded()) return fail("the text is not JSON");
    if (!doc.is_object()) return fail("the text is not a JSON object");
    auto m = std::make_shared<Material>(std::string(assetName));
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        if (key == "comment") continue;
        if (key == "color" || key == "emission") {
            Color c;
            if (!colorValue(it.value(), c))
                return fail("\"" + key + "\" is not #rrggbb or [r, g, b(, a)] with r, g, b in 0…4 and a in 0…1");
            m->setColor(key == "color" ? "_Color" : "_EmissionColor", c);
            if (key == "emission") m->enableKeyword("_EMISSION");
        } else if (key == "blend") {
            const std::string b = it.value().is_string() ? it.value().get<std::string>() : "";
            if (b == "opaque")
                m->blend = Blend::Opaque;
            else if (b == "alpha")
                m->blend = Blend::Alpha;
            else if (b == "additive")
                m->blend = Blend::Additive;
            else
                return fail("\"blend\" is not opaque, alpha or additive");
        } else {
            log::warning("material {}: unknown key \"{}\" ignored", assetName, key);
        }
    }
    // Makes a parsed material answer hasProperty("_Color") even when the file gives no colour;
    // white leaves what it multiplies unchanged.
    if (!m->hasProperty("_Color")) m->setColor("_Color", Color{1, 1, 1, 1});
    return m;
}

std::shared_ptr<Material> Material::load(const std::string& assetName) {
    auto it = materialCache().find(assetName);
    if (it != materialCache().end()) return it->second;
    // Stands unless a branch below replaces it, so it is what gets logged when readText yields
    // nothing.
    std::string error = "the file is missing";
    std::shared_ptr<Material> m;
    // A name is one file of the folder, never a path out of it.
    if (assetName.empty() || assetName.find_first_of("/\\") != std::string::npos || assetName.starts_with("."))
        error = "the name is not a material name";
    else if (auto text = Resources::readText("materials/" + assetName + ".json"))
        m = parse(*text, assetName, &error);
    if (!m) {
        log::error("material {}: {}", Resources::path("materials/" + assetName + ".json"), error);
        return nullptr;
    }
    materialCache()[assetName] = m;
    return m;
}

void Material::clearCache() {
    // Materials still held elsewhere live on; the next load of a name reads the file again and
    // makes a new object, distinct from those.
    materialCache().clear();
}

}  // namespace pf
