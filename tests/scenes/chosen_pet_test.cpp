// Every scene that shows the pet shows the one the child chose, in its skin and its outfit:
// the home scene, the chat, the room the chat returns to and the selection screen's stage,
// opened on their own and reached from home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "collection/LoadDogs.h"
#include "collection/Swapper.h"
#include "pethome/PlayerAniController.h"
#include "platform/core/gameobject.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "tests/collection/collection_fixture.h"

namespace collection_test {
namespace {

// Variant 2, owned and chosen, in a blue beanie (hat item 2) and black glasses (item 1).
const std::map<std::string, int32_t> kChosen{{"CurrentDog", 2},    {"StateDog_0", 1}, {"StateDog_2", 2},
                                             {"FirstLoadDog2", 1}, {"Dog2Hat", 2},    {"Dog2Collar", 0},
                                             {"Dog2Glasses", 1},   {"Dog2Scarf", -1}, {"Dog2Cape", 0}};

class ChosenPetTest : public CollectionTest {
protected:
    struct Seen {
        std::string skin;
        nlohmann::json showing;
    };

    static pf::GameObject* descendant(pf::GameObject& root, const std::string& name) {
        for (pf::Transform* t : root.transform().children()) {
            if (t->gameObject().name == name) return &t->gameObject();
            if (pf::GameObject* found = descendant(t->gameObject(), name)) return found;
        }
        return nullptr;
    }

    // What the scene's pet wears, read from its renderers.
    Seen pet() {
        Seen seen;
        auto* c = h->find<pet::PlayerAniController>();
        if (!c) {
            ADD_FAILURE() << "no pet in " << pf::sceneManager().activeSceneName();
            return seen;
        }
        pf::GameObject* skin = descendant(c->gameObject(), "player_skin");
        if (auto* r = skin ? skin->getInChildren<pf::MeshRenderer>(true) : nullptr; r && !r->materials.empty())
            seen.skin = r->materials.front()->name;
        if (auto* s = c->gameObject().get<pet::Swapper>())
            seen.showing = nlohmann::json::parse(s->dumpState())["showing"];
        return seen;
    }

    void expectChosen(const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(pf::sceneManager().activeSceneName(), where);
        const Seen seen = pet();
        EXPECT_EQ(seen.skin, "Husky2");
        EXPECT_EQ(seen.showing.value("Hat", nlohmann::json()), "Blue Beanie") << seen.showing;
        EXPECT_EQ(seen.showing.value("Glasses", nlohmann::json()), "Black Glasses") << seen.showing;
        EXPECT_EQ(seen.showing.value("Collar", nlohmann::json()), "Red Collar") << seen.showing;
    }
};

TEST_F(ChosenPetTest, EverySceneThatShowsThePetShowsTheChosenDressedOne) {
    for (const char* scene : {"GameScene", "ChatRoom", "LivingRoom_Scene", "Game"}) {
        boot(scene, kChosen);
        expectChosen(scene);
    }
}

TEST_F(ChosenPetTest, TheChatAndTheRoomReachedFromHomeShowTheChosenPet) {
    boot("GameScene", kChosen);
    h->clickUi("ChatRoom");
    h->frames(3);
    expectChosen("ChatRoom");
    h->clickUi("BackGameScene");
    h->seconds(1);
    expectChosen("LivingRoom_Scene");
}

TEST_F(ChosenPetTest, AVariantThisBuildDoesNotHaveKeepsThePlainPetUndressed) {
    for (const char* scene : {"ChatRoom", "LivingRoom_Scene", "Game"}) {
        SCOPED_TRACE(scene);
        boot(scene, {{"CurrentDog", 9}});
        const Seen seen = pet();
        EXPECT_EQ(seen.skin, "Husky") << "the model's own skin";
        EXPECT_TRUE(seen.showing.is_null()) << "no wardrobe";
    }
}

TEST_F(ChosenPetTest, TheSelectionScreensStageButtonOpensTheStageAndLeadsBack) {
    boot("DressScene", kChosen);
    h->clickUi("StageButtonClick");
    h->frames(3);
    expectChosen("Game");
    h->clickUi("DressScene");
    h->frames(3);
    EXPECT_EQ(pf::sceneManager().activeSceneName(), "DressScene");
}

TEST_F(ChosenPetTest, TheGamesHubNeverOpensTheStage) {
    // The stage's name is the selection screen's; a hub button that carried it would open the
    // stage instead of its game.
    boot("Games");
    h->clickUi("SelectGames Zigzag");
    h->seconds(1);
    EXPECT_NE(pf::sceneManager().activeSceneName(), "Game");
}

// The assets with one clothing file damaged: every other file is the real one.
class DamagedClothesTest : public ChosenPetTest {
protected:
    void SetUp() override {
        const std::filesystem::path real = std::string(PET_SOURCE_DIR) + "/assets";
        root = testing_support::makeTempDir("damaged-assets");
        std::filesystem::create_directories(root / "models" / "clothes");
        for (const auto& e : std::filesystem::directory_iterator(real))
            if (e.path().filename() != "models")
                std::filesystem::create_directory_symlink(e.path(), root / e.path().filename());
        for (const auto& e : std::filesystem::directory_iterator(real / "models"))
            if (e.path().filename() != "clothes")
                std::filesystem::create_symlink(e.path(), root / "models" / e.path().filename());
        for (const auto& e : std::filesystem::directory_iterator(real / "models" / "clothes"))
            if (e.path().filename() != "Beanie.json")
                std::filesystem::create_symlink(e.path(), root / "models" / "clothes" / e.path().filename());
        std::ofstream(root / "models" / "clothes" / "Beanie.json") << R"({"parts": [{"name": "Crown", "shape": )";
    }
    void TearDown() override {
        ChosenPetTest::TearDown();
        pf::ModelAsset::clearCache();
        std::filesystem::remove_all(root);
    }
    // `scene` loaded from the damaged assets.
    void open(const std::string& scene) {
        boot("", kChosen);
        pf::Resources::setRoot(root.string());
        pf::ModelAsset::clearCache();
        load(scene);
    }
    std::filesystem::path root;
};

TEST_F(DamagedClothesTest, ADamagedClothingFileIsLoggedAndDrawsNothing) {
    for (const char* scene : {"GameScene", "ChatRoom", "DressScene"}) {
        SCOPED_TRACE(scene);
        open(scene);
        EXPECT_TRUE(h->log().contains("the clothes \"Beanie\" could not be read"));
        EXPECT_EQ(h->world().find("Beanie"), nullptr) << "no stand-in on the pet's head";
        // The rest of the wardrobe is whole, and the saved hat keeps its number.
        EXPECT_NE(h->world().find("Glasses"), nullptr);
        EXPECT_EQ(pref("Dog2Hat"), 2);
    }
}

}  // namespace
}  // namespace collection_test
