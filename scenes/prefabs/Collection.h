#pragma once
// The collection's content: the husky variants of this build, the clothes each husky can wear
// (pieces from assets/models/clothes hung on the model's head and body, colour variants from
// assets/materials), the home scene's backgrounds, and the pieces of the home scene that
// belong to the collection (the variant loader, the surroundings and their panel).
#include <cstdint>
#include <string>

#include "collection/Swapper.h"
#include "platform/scene/scene.h"
#include "scenes/prefabs/HomeMenu.h"
#include "scenes/prefabs/Pets.h"

namespace scenes::prefabs {

// The husky variants ("Husky" + n skins) and their store price.
inline constexpr int kHuskyVariants = 4;
inline constexpr int32_t kHuskyVariantPrice = 500;

// The wardrobe's key prefix of a variant: every variant keeps its own outfit.
std::string wardrobePath(int variant);

// A husky to look at (selection and store screens): the model under `name` facing the camera,
// with its animator and pose, in the skin of `variant`.
pf::GameObject& showHusky(pf::Scene& scene, std::string name, int variant, pf::GameObject* parent = nullptr);

// Hangs the clothes on a husky whose model is its child "player_skin" and adds its Swapper.
pet::Swapper& wardrobe(pf::Scene& scene, pf::GameObject& pet, std::string savePath, bool outdoor);

// "GameBG/Scene" + n for every background below; registering again replaces them.
void registerBackgrounds();
inline constexpr int kBackgrounds = 3;

// The pet as the child chose it, for every scene that shows `pet`: the loader that gives it the
// skin of the chosen variant ("CurrentDog") and that variant's wardrobe, which puts its saved
// outfit on. A variant this build does not have keeps the plain skin and wears nothing.
void chosenPet(pf::Scene& scene, const PetParts& pet);

// The home scene's part of the collection: "Environment" with the chosen surroundings, the
// background panel on `canvas`, the chosen pet (`chosenPet`), and the menu's buttons to the
// dress-up screen and the panel.
void homeCollection(pf::Scene& scene, pf::GameObject& canvas, const PetParts& pet, const HomeMenuParts& menu);

// The surroundings alone, made where the room was; call before the pet is made.
void homeSurroundings(pf::Scene& scene);

}  // namespace scenes::prefabs
