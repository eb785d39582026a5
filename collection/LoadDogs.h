#pragma once
// The loaders that show the selected variant ("CurrentDog") wherever the pet appears: in the
// home scene (a new skin for the scene's pet, or the variant's model), outdoors (the variant's
// outdoor model with the camera, weather and ambient sound following it), and a plain skin swap.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

namespace pet {

// What the loaders hand the pet to. The outdoor world's components (camera rig, sky and
// weather, ambient sound, navigation markers, the weather panel) implement these; a field
// whose component does not is logged and left out.
class IPetFollower {
public:
    virtual ~IPetFollower() = default;
    // Follow and look at `pet`, animating from `animated`.
    virtual void followPet(pf::GameObject& pet, pf::Animator* animated) = 0;
};
class IPetPlayerObject {
public:
    virtual ~IPetPlayerObject() = default;
    virtual void setPlayerObject(pf::GameObject& pet) = 0;
};
class INavIndicatorSystem {
public:
    virtual ~INavIndicatorSystem() = default;
    virtual void setIndicatorCamera(pf::Camera* camera) = 0;
};
class IExplorePanels {
public:
    virtual ~IExplorePanels() = default;
    virtual void setExplorePanels(pf::GameObject* Panel_Explore, pf::GameObject* Panel_Explore1) = 0;
};

// Gives every renderer of a model's skin (the renderers under `skinRoot` that share its first
// renderer's material) one copy of the material asset `materialName`, named as the asset.
// False, with a warning, when the asset or a renderer is missing; the skin stays as it was.
bool applySkinMaterial(pf::GameObject& skinRoot, const std::string& materialName);

class LoadDogs : public pf::Component {
public:
    using PlayerType = PlayerAniController::PlayerType;

    PlayerType CurrentPlayerType = PlayerType::Husky;
    pf::Vec3 playerStartPos{0};
    pf::Ref<pf::Component> drivenCamera;  // IPetFollower
    pf::Ref<pf::Component> sky;           // IPetPlayerObject

    // What was loaded, for dumps and tests: the skin's material or the created model.
    const std::string& loaded() const { return loaded_; }
    pf::GameObject* loadedModel() const { return model_.get(); }

    std::string dumpState() const override;

private:
    void awake() override;

    void skin(const std::vector<std::pair<std::string, std::string>>& childAndMaterial, int32_t n);
    void create(const std::string& prefix, int32_t n);

    std::string loaded_;
    pf::Ref<pf::GameObject> model_;
};

class OutDoorLoadDogs : public pf::Component {
public:
    pf::Ref<pf::Component> cameraDriven;  // IPetFollower
    pf::Ref<pf::Component> sky;           // IPetPlayerObject
    pf::Ref<pf::Camera> playerCamera;
    pf::Ref<pf::GameObject> playerParent;
    pf::Ref<pf::Component> am;  // the ambient sound: IPetPlayerObject
    bool loadUIRoot = false;
    bool loadRoot1 = false;
    pf::Ref<pf::Component> uiWeather;  // IExplorePanels

    pf::GameObject* loadedModel() const { return model_.get(); }
    std::string dumpState() const override;

private:
    void awake() override;

    pf::Ref<pf::GameObject> model_;
};

class ChangeMaterials : public pf::Component {
public:
    pf::Ref<pf::MeshRenderer> playerSkin;
    std::vector<std::shared_ptr<pf::Material>> materials;

private:
    void start() override;
};

}  // namespace pet
