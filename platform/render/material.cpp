#include "platform/render/material.h"

namespace pf {

std::shared_ptr<Material> Material::clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name = name + " (Instance)";
    return copy;
}

bool Material::hasProperty(std::string_view property) const {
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
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

Color Material::color() const {
    if (colors_.contains("_Color") || !colors_.contains("_TintColor")) return getColor("_Color");
    return getColor("_TintColor");
}

}  // namespace pf
