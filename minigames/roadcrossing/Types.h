/*
 * Plain records with default values for lanes, drops, power-ups, shop items and touch reactions.
 * They hold no behaviour: objects are held by reference, and functions and tags are given as text.
 */
#pragma once
// The road-crossing game's configuration records.
#include <cstdint>
#include <string>

#include "platform/core/gameobject.h"
#include "platform/core/object.h"

namespace pet::RoadCrossing::Types {

struct Lane {
    pf::Ref<pf::GameObject> laneObject;
    int32_t laneChance = 1;
    float laneWidth = 1;
    float itemChance = 1;
};

struct ObjectDrop {
    pf::Ref<pf::GameObject> droppedObject;
    int32_t dropChance = 1;
};

// Has two calls for the start and two for the end; by default the end passes 1 where the start
// passed 2.
struct Powerup {
    std::string startFunctionA = "SetScoreMultiplier";
    float startParamaterA = 2;
    std::string startFunctionB = "SetScoreMultiplier";
    float startParamaterB = 2;
    float duration = 10;
    float durationMax = 0;
    std::string endFunctionA = "SetScoreMultiplier";
    float endParamaterA = 1;
    std::string endFunctionB = "SetScoreMultiplier";
    float endParamaterB = 1;
    pf::Ref<pf::GameObject> icon;
};

struct ShopItem {
    pf::Ref<pf::GameObject> itemButton;
    // Above 0 is unlocked.
    int32_t lockState = 0;
    int32_t costToUnlock = 100;
    // Must differ between items, or buying one unlocks the others sharing the key.
    std::string selectionKeyName = "FroggyUnlock";
};

struct TouchFunction {
    std::string functionName = "CancelMove";
    std::string targetTag = "Player";
    float functionParameter = 0;
};

}  // namespace pet::RoadCrossing::Types
