#include <array>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace pf {
namespace {

constexpr std::array<std::string_view, kLayerCount> kLayerNames = [] {
    std::array<std::string_view, kLayerCount> n{};
    n[Layers::kDefault] = "Default";
    n[Layers::kTransparentFX] = "TransparentFX";
    n[Layers::kIgnoreRaycast] = "Ignore Raycast";
    n[Layers::kWater] = "Water";
    n[Layers::kUI] = "UI";
    n[Layers::kPlayerAni] = "PlayerAni";
    n[Layers::kMoveLand] = "MoveLand";
    n[Layers::kTree] = "Tree";
    n[Layers::kItem] = "Item";
    n[Layers::kPlayer] = "Player";
    n[Layers::kAnimal] = "Animal";
    n[Layers::kCar] = "Car";
    n[Layers::kFirehydrant] = "Firehydrant";
    n[Layers::kFracturedObject] = "FracturedObject";
    n[Layers::kWalkLayer] = "WalkLayer";
    n[Layers::kCoinCollector] = "CoinCollector";
    n[Layers::kGoatHit] = "GoatHit";
    n[Layers::kGoatHit2] = "GoatHit2";
    return n;
}();

}  // namespace

namespace Layers {

int nameToLayer(std::string_view name) {
    if (!name.empty())
        for (int i = 0; i < kLayerCount; ++i)
            if (kLayerNames[static_cast<size_t>(i)] == name) return i;
    log::warning("physics: unknown layer \"{}\"", name);
    return -1;
}

std::string_view layerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return kLayerNames[static_cast<size_t>(layer)];
}

int mask(std::initializer_list<std::string_view> names) {
    int m = 0;
    for (std::string_view n : names) m |= bit(nameToLayer(n));
    return m;
}

}  // namespace Layers

namespace Tags {

const std::vector<std::string_view>& all() {
    static const std::vector<std::string_view> kTags{
        // always present
        "Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController",
        // the game's
        "ball", "MoveProps", "MoveCar", "Wall", "GameBG", "Enemy", "Way", "Card", "CardShadow", "Destination",
        "GridCell", "GridLine", "Fish", "Plane", "GameManager", "PLayerCrash", "ItemHolder", "Item", "Bag", "Bot",
        "Limits", "Terrain", "Water"};
    return kTags;
}

bool isKnown(std::string_view tag) {
    for (std::string_view t : all())
        if (t == tag) return true;
    return false;
}

}  // namespace Tags
}  // namespace pf
