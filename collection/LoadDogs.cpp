/*
 * Puts the chosen pet variant into a scene when it wakes. The stored CurrentDog number is appended
 * to a name prefix, which gives either a material to paint on a pet already in the scene or a
 * model template to instantiate. A new model is then handed to the camera, weather and similar
 * helpers through interfaces, so that each of them may be absent. The outdoor loader also creates
 * the scene's UI on request, and a simpler component just swaps one renderer's material from a
 * list.
 */
#include "collection/LoadDogs.h"

#include <nlohmann/json.hpp>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/resources.h"
#include "progress/PlayerPrefsKey.h"
#include "progress/PrefsKeys.h"

namespace pet {

namespace {

// A child, grandchild … of `root` by name, inactive ones included; depth first in order.
pf::GameObject* descendant(pf::GameObject& root, const std::string& name) {
    for (pf::Transform* t : root.transform().children()) {
        // `root` itself is not tested, and a child's whole subtree is searched before its next
        // sibling, so the first match in that order wins.
        if (t->gameObject().name == name) return &t->gameObject();
        if (pf::GameObject* found = descendant(t->gameObject(), name)) return found;
    }
    return nullptr;
}

void collectRenderers(pf::GameObject& go, std::vector<pf::MeshRenderer*>& out) {
    // The object's own renderers come before its children's, and applySkinMaterial() relies on
    // this order: the first one found defines the skin.
    for (auto* r : go.getAll<pf::MeshRenderer>()) out.push_back(r);
    for (pf::Transform* t : go.transform().children()) collectRenderers(t->gameObject(), out);
}

int32_t currentDog() {
    return pf::prefs().getInt(keys::CurrentDog, keys::CurrentDogDefault);
}

template <class I>
I* collaborator(const pf::Ref<pf::Component>& field, const char* owner, const char* what) {
    // An unset field is normal and gives null silently; a component of the wrong type also gives
    // null, but with a warning.
    pf::Component* c = field.get();
    if (!c) return nullptr;
    auto* i = dynamic_cast<I*>(c);
    if (!i) pf::log::warning("{}: {} ({}) cannot take the pet; left out", owner, what, c->typeName());
    return i;
}

}  // namespace

// Returns false, with the materials unchanged, when there is no renderer with a material or the
// named material can't be loaded.
bool applySkinMaterial(pf::GameObject& skinRoot, const std::string& materialName) {
    std::vector<pf::MeshRenderer*> renderers;
    collectRenderers(skinRoot, renderers);
    if (renderers.empty() || renderers.front()->materials.empty()) {
        pf::log::warning("skin {}: no renderer to take material {}", skinRoot.name, materialName);
        return false;
    }
    std::shared_ptr<pf::Material> source = pf::Material::load(materialName);
    if (!source) {
        pf::log::warning("skin {}: material {} is missing; the skin stays as it is", skinRoot.name, materialName);
        return false;
    }
    // One copy for the whole skin, so that a later change to it shows on every part; the
    // clothes hanging from the skin's parts keep their own materials.
    const std::shared_ptr<pf::Material> skin = renderers.front()->materials.front();
    auto copy = std::make_shared<pf::Material>(*source);
    copy->name = materialName;
    // Compares by pointer, not by name: only parts that shared the first renderer's front material
    // get the copy. Further material slots are left alone.
    for (pf::MeshRenderer* r : renderers)
        if (!r->materials.empty() && r->materials.front() == skin) r->materials.front() = copy;
    return true;
}

// ---- LoadDogs

void LoadDogs::awake() {
    const int32_t n = currentDog();
    // The first three types repaint a pet that is already in the scene; the others create a model.
    // With n = 2, Horse looks for the materials Horse2 and HorseHair2, while Cat loads the model
    // Cat2.
    switch (CurrentPlayerType) {
        case PlayerType::Husky:
            skin({{"player_skin", "Husky"}}, n);
            break;
        case PlayerType::Wolf:
            skin({{"WolfMesh", "lang_"}}, n);
            break;
        case PlayerType::Horse:
            skin({{"Horse2 LOD", "Horse"}, {"Hair LOD1", "HorseHair"}}, n);
            break;
        case PlayerType::RealDog:
            create("Dog", n);
            break;
        case PlayerType::BigCats:
            create("BigCats", n);
            break;
        case PlayerType::Rabbits:
            create("Rabbits", n);
            break;
        case PlayerType::Lion:
            create("Lion", n);
            break;
        case PlayerType::Tiger:
            create("Tiger", n);
            break;
        case PlayerType::Cat:
            create("Cat", n);
            break;
        case PlayerType::Goat:
            create("Goat", n);
            break;
        case PlayerType::Fox:
            create("Fox", n);
            break;
        case PlayerType::Kids:
            create("Kid", n);
            break;
        default:
            create("Animal", n);
            break;
    }
}

void LoadDogs::skin(const std::vector<std::pair<std::string, std::string>>& childAndMaterial, int32_t n) {
    PlayerAniController* pet = world().findObjectOfType<PlayerAniController>();
    if (!pet) {
        pf::log::warning("LoadDogs: no pet in the scene to dress in variant {}", n);
        return;
    }
    for (const auto& [child, prefix] : childAndMaterial) {
        pf::GameObject* part = descendant(pet->gameObject(), child);
        const std::string material = prefix + std::to_string(n);
        if (!part) {
            pf::log::warning("LoadDogs: the pet has no \"{}\" for material {}", child, material);
            // A missing part doesn't stop the rest, so a horse without its hair mesh still gets
            // its coat.
            continue;
        }
        // Keeps only the last material applied, so for a horse dumpState() normally reports the
        // hair.
        if (applySkinMaterial(*part, material)) loaded_ = material;
    }
}

void LoadDogs::create(const std::string& prefix, int32_t n) {
    std::string name = prefix + std::to_string(n);
    if (!pf::Resources::hasTemplate(name)) {
        // An older save may name a variant this build no longer has: the first one stands in.
        pf::log::warning("LoadDogs: no model {}; loading {}0", name, prefix);
        name = prefix + "0";
    }
    pf::GameObject* model = pf::Resources::instantiate(name, &gameObject());
    // The fallback can fail as well; model_ and loaded_ then keep their former values.
    if (!model) return;
    model->transform().setLocalPosition(playerStartPos);
    model_ = model;
    loaded_ = model->name;
    // The sound source and the position marker are children of this loader, not of the model, so
    // they have to be connected after instantiation.
    if (auto* c = model->get<PlayerAniController>()) {
        if (pf::Transform* s = transform().find("S_audio")) c->AudioSet = s->gameObject().get<pf::AudioSource>();
        if (pf::Transform* pos = transform().find("Pos")) c->PlayerPos = pos->gameObject();
    }
    // Only this type hands its model to the camera and the sky here.
    if (CurrentPlayerType == PlayerType::Kids) {
        auto* animated = model->getInChildren<pf::Animator>(true);
        if (auto* rig = collaborator<IPetFollower>(drivenCamera, "LoadDogs", "drivenCamera"))
            rig->followPet(*model, animated);
        if (auto* weather = collaborator<IPetPlayerObject>(sky, "LoadDogs", "sky")) weather->setPlayerObject(*model);
    }
}

std::string LoadDogs::dumpState() const {
    nlohmann::json j;
    j["CurrentDog"] = currentDog();
    j["loaded"] = loaded_;
    return j.dump();
}

// ---- OutDoorLoadDogs

void OutDoorLoadDogs::awake() {
    const int32_t n = currentDog();
    pf::GameObject* parent = playerParent.get();
    std::string name = "OutDoor/Animal" + std::to_string(n);
    if (!pf::Resources::hasTemplate(name)) {
        pf::log::warning("OutDoorLoadDogs: no model {}; loading OutDoor/Animal0", name);
        name = "OutDoor/Animal0";
    }
    pf::GameObject* model = pf::Resources::instantiate(name, pf::Vec3{0}, pf::Quat{1, 0, 0, 0}, parent);
    if (model) {
        // Sets the pose again in local terms, so that the model sits at the parent's origin with
        // no rotation, wherever the parent stands.
        model->transform().setLocalPosition({0, 0, 0});
        model->transform().setLocalRotation({1, 0, 0, 0});
        model_ = model;
        auto* animated = model->getInChildren<pf::Animator>(true);
        if (auto* rig = collaborator<IPetFollower>(cameraDriven, "OutDoorLoadDogs", "cameraDriven"))
            rig->followPet(*model, animated);
        if (auto* weather = collaborator<IPetPlayerObject>(sky, "OutDoorLoadDogs", "sky"))
            weather->setPlayerObject(*model);
        // Looks at components on the model's root only, not at those of its children.
        for (auto& c : model->components())
            if (auto* markers = dynamic_cast<INavIndicatorSystem*>(c.get()))
                markers->setIndicatorCamera(playerCamera.get());
        if (auto* ambient = collaborator<IPetPlayerObject>(am, "OutDoorLoadDogs", "am")) {
            ambient->setPlayerObject(*model);
            // Enabled only after it has been given the pet, so it doesn't start running without
            // one. A cast that succeeded means `am` is set, hence no further check.
            am->setEnabled(true);
        }
    }
    // Reached even when no model could be created, as is the UI below.
    PlayerPrefsKey::Sound_state = true;
    if (!loadUIRoot) return;
    pf::GameObject* ui = pf::Resources::instantiate(loadRoot1 ? "OutDoor/UI Root 1" : "OutDoor/UI Root", &gameObject());
    if (!ui) return;
    if (auto* panels = collaborator<IExplorePanels>(uiWeather, "OutDoorLoadDogs", "uiWeather")) {
        // Both searches include inactive objects, so panels that start hidden are found; a panel
        // that doesn't exist is passed on as null.
        pf::GameObject* stick = descendant(*ui, "Panel_Explore");
        pf::GameObject* controls = descendant(*ui, "Panel_Explore1");
        panels->setExplorePanels(stick, controls);
    }
}

std::string OutDoorLoadDogs::dumpState() const {
    nlohmann::json j;
    j["CurrentDog"] = currentDog();
    j["loaded"] = model_ ? model_->name : "";
    return j.dump();
}

// ---- ChangeMaterials

void ChangeMaterials::start() {
    const int32_t n = currentDog();
    pf::MeshRenderer* r = playerSkin.get();
    if (!r) return;
    // An empty slot in the list counts as missing, just like a number out of range: with 3
    // materials, only 0 to 2 can be used.
    if (n < 0 || n >= static_cast<int32_t>(materials.size()) || !materials[static_cast<size_t>(n)]) {
        pf::log::warning("ChangeMaterials: no material for variant {}; the skin stays as it is", n);
        return;
    }
    // front() on an empty vector is undefined, so a renderer without materials gets its first slot
    // here.
    if (r->materials.empty())
        r->materials.push_back(materials[static_cast<size_t>(n)]);
    else
        r->materials.front() = materials[static_cast<size_t>(n)];
}

}  // namespace pet
