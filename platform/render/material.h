#pragma once
// Textures (RGBA8 on the CPU side, decoded from PNG or JPEG) and materials with named
// properties, as the game addresses them: colours ("_Color", "_TintColor", "_EmissionColor"),
// textures with offset and scale ("_MainTex"), floats, keywords ("_EMISSION") and a blend mode.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace pf {

class Texture {
public:
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows bottom-up, width × height × 4
    uint64_t version = 1;       // bump after changing the pixels

    // PNG or JPEG bytes; null (logged with `name`) when they do not decode.
    static std::shared_ptr<Texture> decode(std::span<const uint8_t> bytes, std::string name);
    // A file under the resources root or an absolute path; null (logged) when missing or bad.
    static std::shared_ptr<Texture> load(const std::string& path);
    // A 1 × 1 texture of one colour.
    static std::shared_ptr<Texture> solid(Color color, std::string name = "solid");

    // Tells textures apart for the renderer's cache, even one made where a freed one lived.
    uint64_t serial() const { return serial_; }

private:
    static uint64_t nextSerial();
    uint64_t serial_ = nextSerial();
};

// PNG bytes of RGB (channels 3) or RGBA (channels 4) rows, bottom row first; empty (logged)
// when the size or the pixels do not fit.
std::vector<uint8_t> encodePng(std::span<const uint8_t> pixels, int width, int height, int channels);

class Material {
public:
    enum class Blend { Opaque, Alpha, Additive };

    std::string name;
    Blend blend = Blend::Opaque;

    Material() = default;
    explicit Material(std::string materialName) : name(std::move(materialName)) {}

    // A copy that can be changed without touching the original ("<name> (Instance)").
    std::shared_ptr<Material> clone() const;

    // The material asset materials/<name>.json under the resources root (format in
    // platform/render/FORMAT.md), shared by every caller: clone it before changing it. Null,
    // with one error naming the file and the fault, when it is missing or malformed; loads
    // are cached by name (successful ones only).
    static std::shared_ptr<Material> load(const std::string& name);
    // Parses the text of a material asset; null and `error` set when it is malformed.
    static std::shared_ptr<Material> parse(std::string_view jsonText, std::string_view assetName, std::string* error);
    static void clearCache();

    bool hasProperty(std::string_view property) const;
    // Unknown colours read white, unknown floats 0; both are set by their first write.
    Color getColor(std::string_view property) const;
    void setColor(std::string_view property, Color value);
    float getFloat(std::string_view property) const;
    void setFloat(std::string_view property, float value);

    std::shared_ptr<Texture> getTexture(std::string_view property) const;
    void setTexture(std::string_view property, std::shared_ptr<Texture> texture);
    Vec2 getTextureOffset(std::string_view property) const;
    void setTextureOffset(std::string_view property, Vec2 offset);
    Vec2 getTextureScale(std::string_view property) const;
    void setTextureScale(std::string_view property, Vec2 scale);

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;

    // The albedo tint the renderer uses: "_Color", or "_TintColor" where only that is set.
    Color color() const;
    // "_MainTex" and its offset and scale.
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }

private:
    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        Vec2 offset{0, 0};
        Vec2 scale{1, 1};
    };
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TextureSlot, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace pf
