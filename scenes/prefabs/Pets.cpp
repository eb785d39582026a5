#include "scenes/prefabs/Pets.h"

#include <map>
#include <vector>

#include "platform/kits/model_pose.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"

namespace scenes::prefabs {

std::shared_ptr<pf::AudioClip> sound(const std::string& name) {
    static std::map<std::string, std::shared_ptr<pf::AudioClip>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto clip = pf::loadWav(pf::Resources::path("audio/" + name + ".wav"));
    if (clip) cache[name] = clip;  // a missing file is logged by the loader and retried next time
    return clip;
}

namespace {

pf::GameObject& zone(pf::Scene& scene, pf::GameObject& pet, const char* name, pf::Vec3 at, pf::Vec3 size) {
    pf::GameObject& z = scene.create(name, &pet);
    z.layer = pf::Layers::nameToLayer("PlayerAni");
    z.transform().setLocalPosition(at);
    auto& box = z.add<pf::BoxCollider>();
    box.size = size;
    box.isTrigger = true;  // zones are for rays only; the body collider carries the pet
    return z;
}

}  // namespace

PetParts husky(pf::Scene& scene, pf::Vec3 position, pet::PlayerAniController::SceneType room,
               pf::GameObject* idleSpot) {
    using pet::PlayerAniController;
    PetParts parts;
    pf::GameObject& pet = scene.create("Husky");
    pet.tag = "Player";
    pet.layer = pf::Layers::nameToLayer("Player");
    pet.transform().setPosition(position);
    pet.transform().setRotation(pf::math::euler(0, 180, 0));

    // The zones come first so that lookups by name find them before the model's parts; they
    // then cover the model's head, belly and front paws (the model faces its local +Z).
    struct Zone {
        const char* name;
        pf::Vec3 at, size;
    };
    const Zone zones[] = {{"Head", {0, 0.82f, 0.38f}, {0.36f, 0.34f, 0.34f}},
                          {"Belly", {0, 0.42f, 0.02f}, {0.4f, 0.28f, 0.55f}},
                          {"LeftFeet", {-0.16f, 0.1f, 0.3f}, {0.14f, 0.2f, 0.14f}},
                          {"RightFeet", {0.16f, 0.1f, 0.3f}, {0.14f, 0.2f, 0.14f}}};
    std::vector<pf::GameObject*> zoneObjects;
    for (const Zone& z : zones) zoneObjects.push_back(&zone(scene, pet, z.name, z.at, z.size));
    auto asset = pf::ModelAsset::load("Husky");
    // "player_skin": the skin the variant loader gives its material.
    pf::BuiltModel model = pf::buildModel(*asset, pet, "player_skin");
    for (pf::GameObject* z : zoneObjects) {
        auto it = model.zones.find(z->name);
        if (it == model.zones.end()) continue;
        z->transform().setLocalPosition(it->second.center);
        // A little larger than the part, so a tap on its edge still counts.
        z->get<pf::BoxCollider>()->size = it->second.extents * 2.0f + pf::Vec3{0.04f};
    }
    pf::SkinnedMeshRenderer* face = model.face;
    pf::GameObject& anchor = scene.create("BubbleAnchor", &pet);
    anchor.transform().setLocalPosition({0.35f, 1.35f, 0});
    parts.bubbleAnchor = &anchor;

    auto& body = pet.add<pf::CapsuleCollider>();
    body.radius = 0.25f;
    body.height = 1.0f;
    body.center = {0, 0.5f, 0};
    auto& rb = pet.add<pf::Rigidbody>();
    rb.constraints = pf::RigidbodyConstraints::FreezeAll;

    auto& animator = pet.add<pf::Animator>();
    animator.setController(pf::AnimatorController::loadResource("PlayerAnimator"));

    // Voice player (the repetition) on mixer group 0; the pet's own sounds on a second player.
    auto& voicePlayer = pet.add<pf::AudioSource>();
    voicePlayer.outputGroup = 0;
    auto& petSounds = pet.add<pf::AudioSource>();

    auto& voice = pet.add<pet::RepeatStateMachine>();
    voice.AudioSouceSet = voicePlayer;
    auto& c = pet.add<PlayerAniController>();
    c.CurrentPlayerType = PlayerAniController::PlayerType::Husky;
    c.CurrentScene = room;
    c.AudioSet = petSounds;
    c.BlendShapes = face;
    auto& pose = pet.add<pf::ModelPose>();
    // A placeholder has no body of its own and rests.
    if (!asset->body.empty()) pose.clips = pf::ModelClips::load(asset->body, asset->name);
    pose.animator = animator;
    pose.face = face;
    pose.voice = voicePlayer;
    pose.modelRoot = "player_skin";
    c.PlayerPos = idleSpot;
    c.playerRigidbody = rb;
    for (const char* n : {"action1", "action2", "action3", "action4", "action5"}) c.BigActions.push_back(sound(n));
    for (const char* n : {"touch_head", "touch_belly", "touch_left_foot", "touch_right_foot", "turn_left", "turn_right",
                          "greeting", "touch_belly2"})
        c.TouchActions.push_back(sound(n));
    auto& head = pet.add<pet::PlayerSoundControl>();
    head.PlayerControl = c;
    head.ClickHeadAudio = sound("click_head");

    parts.root = &pet;
    parts.controller = &c;
    parts.voice = &voice;
    return parts;
}

}  // namespace scenes::prefabs
