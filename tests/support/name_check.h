#pragma once
// Resolves the names a scene and the game's code refer to, the way the engine would when the
// call happens, without pressing or running anything. Each function gives one line per name
// that does not resolve, so that a test shows them all at once.
#include <string>
#include <vector>

#include "platform/core/methods.h"
#include "platform/core/world.h"
#include "platform/scene/scene.h"

namespace testing_support {

// Every object of the world (inactive ones too): UI bindings against their targets' operations
// and argument conversions, animation events against the components on the animator's object,
// tags and layers against their tables. Lines read "SCENE: OBJECT/PATH: what".
std::vector<std::string> unresolvedSceneNames(const pf::World& world, const std::string& scene);

// Every image's sprite and every button's swapped sprites, on every object of the world
// (inactive ones too), against the pictures in assets/sprites. Lines as above.
std::vector<std::string> unresolvedSpriteNames(const pf::World& world, const std::string& scene);

// Every component of every object (inactive ones too) and every UI binding's target against the
// classes the game registered at start-up; the engine's own classes (namespace pf) need none.
// Lines as above.
std::vector<std::string> unregisteredClasses(const pf::World& world, const std::string& scene);

// Declared operation names against their classes' tables.
std::vector<std::string> unresolvedMethodNames(const std::vector<pf::DeclaredMethodName>& declared);

// Declared scene names against the build list, or else the scenes known not to be built yet.
std::vector<std::string> unresolvedSceneLoads(const std::vector<std::string>& declared,
                                              const pf::SceneRegistry& registry,
                                              const std::vector<std::string>& notBuiltYet);

}  // namespace testing_support
