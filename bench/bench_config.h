#pragma once
// The engine configuration every home-scene benchmark starts from: headless, prefs in memory,
// the game's content registered, the source tree's assets.
#include "frame/GameContent.h"
#include "platform/runtime/engine.h"
#include "scenes/Registration.h"

namespace bench {

inline pf::EngineConfig headlessConfig(int width = 1080, int height = 1920) {
    scenes::registerGame();
    pf::EngineConfig cfg;
    pet::applyGameIdentity(cfg);
    cfg.headless = true;
    cfg.inMemoryPrefs = true;
    cfg.dataDir = "/tmp/pet-bench-data";
    cfg.assetsRoot = PET_SOURCE_ASSETS;
    cfg.screenWidth = width;
    cfg.screenHeight = height;
    return cfg;
}

}  // namespace bench
