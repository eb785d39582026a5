// The outdoor loader and the skin swap: the variant's outdoor model under its parent, handed to
// the camera rig, the weather, the ambient sound and its markers; the screen resource and its
// explore panels; a missing variant; a skin for a variant that has none.
#include <gtest/gtest.h>

#include "collection/LoadDogs.h"
#include "platform/scene/resources.h"
#include "progress/PlayerPrefsKey.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

// Checks who is told about the pet model that OutDoorLoadDogs loads, and which material
// ChangeMaterials gives a skin. The small components here record the name or pointer they are
// handed, and the tests compare it after one frame. The fixture registers resource templates
// before each test and clears them afterwards, because they are registered through static calls
// and not held by a world. References are set between beginBuild and endBuild, before the frame
// that puts them to use.
struct Follower : pf::Component, pet::IPetFollower {
    std::string followed;
    void followPet(pf::GameObject& pet, pf::Animator*) override { followed = pet.name; }
};
struct PlayerObject : pf::Component, pet::IPetPlayerObject {
    std::string player;
    void setPlayerObject(pf::GameObject& pet) override { player = pet.name; }
};
struct Markers : pf::Component, pet::INavIndicatorSystem {
    pf::Camera* camera = nullptr;
    void setIndicatorCamera(pf::Camera* c) override { camera = c; }
};
struct Panels : pf::Component, pet::IExplorePanels {
    std::string stick, controls;
    // Either panel may be null and is then kept as an empty name, so matching a real name also
    // proves that the panel was found.
    void setExplorePanels(pf::GameObject* a, pf::GameObject* b) override {
        stick = a ? a->name : "";
        controls = b ? b->name : "";
    }
};

class OutDoorLoaderTest : public CollectionTest {
protected:
    void SetUp() override {
        // Animal0 is the one pet model registered, so a request for any other variant finds no
        // template.
        pf::Resources::addTemplate("OutDoor/Animal0", [](pf::World& w, pf::GameObject* parent) -> pf::GameObject& {
            pf::GameObject& pet = w.create("Animal0", parent);
            pet.add<Markers>();
            return pet;
        });
        for (const char* root : {"OutDoor/UI Root", "OutDoor/UI Root 1"})
            pf::Resources::addTemplate(root, [root](pf::World& w, pf::GameObject* parent) -> pf::GameObject& {
                // Adding 8 skips "OutDoor/", so "OutDoor/UI Root 1" makes an object called "UI
                // Root 1". The captured pointer is to a string literal and stays valid after the
                // loop.
                pf::GameObject& ui = w.create(root + 8, parent);
                pf::GameObject& stick = w.create("Panel_Explore", &ui);
                w.create("Panel_Explore1", &stick);
                return ui;
            });
    }
    void TearDown() override {
        pf::Resources::clearTemplates();
        CollectionTest::TearDown();
    }
};

TEST_F(OutDoorLoaderTest, TheVariantsModelJoinsTheOutdoorSystems) {
    // Variant 6 has no model here and must end up with Animal0, so both rounds expect the same
    // names and differ only in the log line.
    for (int variant : {0, 6}) {
        SCOPED_TRACE(variant);
        boot("", {{"CurrentDog", variant}});
        // Starts false, so the true expected below can only come from the run; the ambient
        // component starts disabled for the same reason.
        pet::PlayerPrefsKey::Sound_state = false;
        pf::World& w = h->world();
        w.beginBuild();
        auto& rig = w.create("Rig").add<Follower>();
        auto& sky = w.create("Sky").add<PlayerObject>();
        auto& ambient = w.create("Ambient").add<PlayerObject>();
        ambient.setEnabled(false);
        auto& camera = w.create("Camera").add<pf::Camera>();
        auto& weather = w.create("Weather").add<Panels>();
        pf::GameObject& parent = w.create("Players");
        // The parent stands away from the origin, so a local position of zero shows that the pet
        // was placed relative to it.
        parent.transform().setPosition({3, 0, 4});
        auto& loader = w.create("Loader").add<pet::OutDoorLoadDogs>();
        loader.cameraDriven = rig;
        loader.sky = sky;
        loader.am = ambient;
        loader.playerCamera = camera;
        loader.playerParent = parent;
        loader.loadUIRoot = true;
        loader.uiWeather = weather;
        w.endBuild();
        h->frames(1);
        pf::GameObject* pet = loader.loadedModel();
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->transform().parent(), &parent.transform());
        EXPECT_EQ(pet->transform().localPosition(), pf::Vec3(0));
        EXPECT_EQ(rig.followed, "Animal0(Clone)");
        EXPECT_EQ(sky.player, "Animal0(Clone)");
        EXPECT_EQ(ambient.player, "Animal0(Clone)");
        EXPECT_TRUE(ambient.enabled());
        EXPECT_EQ(pet->get<Markers>()->camera, &camera);
        EXPECT_TRUE(pet::PlayerPrefsKey::Sound_state);
        EXPECT_NE(loader.transform().find("UI Root(Clone)"), nullptr);
        EXPECT_EQ(weather.stick, "Panel_Explore");
        EXPECT_EQ(weather.controls, "Panel_Explore1");
        EXPECT_EQ(h->log().contains("no model OutDoor/Animal6"), variant == 6);
    }
}

TEST_F(OutDoorLoaderTest, ACollaboratorOfTheWrongKindIsLeftOut) {
    boot("");
    pf::World& w = h->world();
    w.beginBuild();
    // PlayerObject is a component but no IPetFollower, so the assignment works and the mismatch
    // shows only when the loader runs. The model must still load.
    auto& notARig = w.create("Rig").add<PlayerObject>();
    auto& loader = w.create("Loader").add<pet::OutDoorLoadDogs>();
    loader.cameraDriven = notARig;
    w.endBuild();
    h->frames(1);
    EXPECT_NE(loader.loadedModel(), nullptr);
    EXPECT_TRUE(h->log().contains("cameraDriven (PlayerObject) cannot take the pet"));
}

TEST_F(OutDoorLoaderTest, ChangeMaterialsGivesTheVariantsSkin) {
    // The list holds indices 0 to 2: variant 1 takes index 1, "b", while 5 lies past the end and
    // the skin keeps "own".
    for (int variant : {1, 5}) {
        SCOPED_TRACE(variant);
        boot("", {{"CurrentDog", variant}});
        pf::World& w = h->world();
        w.beginBuild();
        auto& skin = w.create("Skin").add<pf::MeshRenderer>();
        skin.materials = {std::make_shared<pf::Material>("own")};
        auto& change = w.create("Change").add<pet::ChangeMaterials>();
        change.playerSkin = skin;
        for (const char* n : {"a", "b", "c"}) change.materials.push_back(std::make_shared<pf::Material>(n));
        w.endBuild();
        h->frames(1);
        EXPECT_EQ(skin.materials.front()->name, variant == 1 ? "b" : "own");
    }
}

}  // namespace
}  // namespace collection_test
