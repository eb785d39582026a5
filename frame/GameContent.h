#pragma once
// The game's content that the engine layer only holds by registration: its layers with the
// fixed numbers the scenes rely on, its tags, its voice presets and the app's identity.
#include <array>
#include <string_view>

namespace pf {
struct EngineConfig;
}

namespace pet {

inline constexpr std::string_view ApplicationIdentifier = "com.petapp.talkingpet";
inline constexpr std::string_view ProductName = "Talking Pet";
// What the desktop's microphone dialog asks.
inline constexpr std::string_view MicrophoneQuestion =
    "Allow Talking Pet to record audio, so that your pet can hear you?";

// The game's layer numbers; the engine's own (0 "Default" … 5 "UI") are not repeated here.
namespace GameLayers {
constexpr int kPlayerAni = 8;  // the pet's touch zones
constexpr int kMoveLand = 9;   // walkable ground of the home scenes
constexpr int kTree = 10;
constexpr int kItem = 11;  // special tappable items
constexpr int kPlayer = 12;
constexpr int kAnimal = 13;
constexpr int kCar = 14;
constexpr int kFirehydrant = 15;
constexpr int kFracturedObject = 16;
constexpr int kWalkLayer = 17;
constexpr int kFurniture = 18;      // what the home pet walks round (the rooms' furniture)
constexpr int kCoinCollector = 20;  // "CoinCollector": what picks up outdoor coins
constexpr int kGoatHit = 21;        // "GoatHit", "GoatHit2": things whose bump with the goat
constexpr int kGoatHit2 = 22;       //   plays a sound

struct Entry {
    int layer;
    std::string_view name;
};
inline constexpr std::array<Entry, 14> Table{{{kPlayerAni, "PlayerAni"},
                                              {kMoveLand, "MoveLand"},
                                              {kTree, "Tree"},
                                              {kItem, "Item"},
                                              {kPlayer, "Player"},
                                              {kAnimal, "Animal"},
                                              {kCar, "Car"},
                                              {kFirehydrant, "Firehydrant"},
                                              {kFracturedObject, "FracturedObject"},
                                              {kWalkLayer, "WalkLayer"},
                                              {kFurniture, "Furniture"},
                                              {kCoinCollector, "CoinCollector"},
                                              {kGoatHit, "GoatHit"},
                                              {kGoatHit2, "GoatHit2"}}};
}  // namespace GameLayers

// The tags of the game and its mini-games, beside the engine's own ("Untagged", "Player", …).
inline constexpr std::array<std::string_view, 24> GameTags{
    "ball",       "MoveProps",   "MoveCar",  "Wall",     "GameBG", "Enemy",   "Way",         "Card",
    "CardShadow", "Destination", "GridCell", "GridLine", "Fish",   "Plane",   "GameManager", "PLayerCrash",
    "ItemHolder", "Item",        "Bag",      "Bot",      "Limits", "Terrain", "Water",       "Tree"};

// Registers the layers, tags and voice presets with the engine layer; scenes::registerGame()
// calls it, with the classes of every folder, before the first scene loads. Calling it again
// registers the same table again, which changes nothing (and restores it after a test put a
// table of its own in its place).
void registerGameContent();

// Fills in the app's identity where the configuration leaves it empty, so that a command
// line's --app-id still wins.
void applyGameIdentity(pf::EngineConfig& config);

}  // namespace pet
