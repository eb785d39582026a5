/*
 * Builds the husky's clothes, three backdrops and the home scene's controls for both from tables
 * and code. wardrobe() walks the table of huskyWardrobe(), hangs an inactive object on the model
 * for each piece it can load and lists it in a Swapper; chosenPet() does this for the saved
 * variant. registerBackgrounds() registers the backdrops under numbered names, and kBackgroundSet
 * holds their captions and prices in the same order. homeSurroundings() makes the UISelectBG and
 * has to run before homeCollection(), which finds that object by type and fills it with the panel,
 * buttons and dialogs.
 */
#include "scenes/prefabs/Collection.h"

#include <memory>
#include <vector>

#include "collection/LoadDogs.h"
#include "collection/UISelectBG.h"
#include "frame/BackToMainMenu.h"
#include "frame/UIPosition.h"
#include "platform/kits/carousel.h"
#include "platform/kits/model_pose.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/model.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "platform/ui/paint.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"
#include "scenes/prefabs/AgePanel.h"
#include "scenes/prefabs/Rooms.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes::prefabs {
namespace {

namespace w = widgets;

// Maps 0…255 channels to 0…1 with alpha fixed at 1, so (255, 248, 236) becomes about (1, 0.973,
// 0.925). Values outside the range are not clamped.
pf::Color rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1};
}

// Searches depth first below `root`, finishing one child's whole branch before the next child. The
// root itself is not tested, and with duplicate names the first one met wins. Returns null when
// nothing matches.
pf::GameObject* descendant(pf::GameObject& root, const std::string& name) {
    for (pf::Transform* t : root.transform().children()) {
        if (t->gameObject().name == name) return &t->gameObject();
        if (pf::GameObject* found = descendant(t->gameObject(), name)) return found;
    }
    return nullptr;
}

// ---- clothes

struct Variant {
    const char* colour;  // the material is <piece>_<colour>
    const char* clothName;
    int32_t price;
};

struct Piece {
    // Null marks a choice that shows nothing; wardrobe() then skips the model loading and does not
    // read `attach`, `at` or `euler`.
    const char* model;   // assets/models/clothes/<model>.json
    const char* attach;  // the model part it hangs from
    pf::Vec3 at;         // in that part's frame
    pf::Vec3 euler;
    std::vector<Variant> variants;
};

struct Category {
    const char* name;
    bool defaultShow;
    std::vector<Piece> pieces;
    // Both lists hold positions in the wardrobe table: 0 Hat, 1 Collar, 2 Glasses, 3 Scarf, 4
    // Cape. The scarf's {1} here and the cape's {1} in showCloth both mean the collar, so moving a
    // category means renumbering these lists.
    std::vector<int32_t> hideCloth;
    std::vector<int32_t> showCloth;
};

// The husky's wardrobe. A category that takes nothing off cannot be left bare (taking it off
// wears its item 0), so the hat, the glasses and the cape start with "none"; a scarf takes the
// collar off, and a cape hangs from the collar.
const std::vector<Category>& huskyWardrobe() {
    const Piece none{nullptr, nullptr, {}, {}, {{nullptr, "None", 0}}};
    // Copies the empty piece and renames its single variant, so each category has its own caption
    // for "nothing worn" at price 0.
    auto withNone = [&](const char* clothName) {
        Piece p = none;
        p.variants.front().clothName = clothName;
        return p;
    };
    // Filled on the first call and shared afterwards. The table stores plain char pointers, which
    // stay valid because they point at string literals.
    static const std::vector<Category> c{
        {"Hat",
         false,
         {withNone("No hat"),
          {"Beanie",
           "Head",
           {0, 0.275f, -0.02f},
           {-6, 0, 0},
           {{"Red", "Red Beanie", 0}, {"Blue", "Blue Beanie", 100}, {"Yellow", "Yellow Beanie", 100}}},
          {"TopHat",
           "Head",
           {0, 0.29f, -0.03f},
           {-6, 0, 0},
           {{"Black", "Black Top Hat", 200}, {"Purple", "Purple Top Hat", 250}}}},
         {},
         {}},
        {"Collar",
         true,
         {{"Collar",
           "Body",
           {0, 0.235f, 0.085f},
           {18, 0, 0},
           {{"Red", "Red Collar", 0}, {"Blue", "Blue Collar", 60}, {"Green", "Green Collar", 60}}}},
         {},
         {}},
        {"Glasses",
         false,
         {withNone("No glasses"),
          {"Glasses",
           "Head",
           {0, 0.152f, 0.205f},
           {0, 0, 0},
           {{"Black", "Black Glasses", 150}, {"Pink", "Pink Glasses", 150}}}},
         {},
         {}},
        {"Scarf",
         false,
         {{"Scarf",
           "Body",
           {0, 0.225f, 0.08f},
           {18, 0, 0},
           {{"Orange", "Orange Scarf", 120}, {"Green", "Green Scarf", 120}, {"Purple", "Purple Scarf", 120}}}},
         {1},
         {}},
        {"Cape",
         false,
         {withNone("No cape"),
          {"Cape", "Body", {0, 0.25f, -0.13f}, {-28, 0, 0}, {{"Red", "Red Cape", 300}, {"Blue", "Blue Cape", 300}}}},
         {},
         {1}},
    };
    return c;
}

// ---- backgrounds

pf::GameObject& block(pf::World& world, pf::GameObject& parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                      pf::Color color, pf::Vec3 at, pf::Vec3 euler = {0, 0, 0}, pf::Vec3 scale = {1, 1, 1}) {
    // Makes one coloured mesh object, placed in the frame of `parent`. Every call creates a new
    // material, so recolouring one block leaves the others alone.
    pf::GameObject& go = world.create(std::move(name), &parent);
    go.transform().setLocalPosition(at);
    go.transform().setLocalRotation(pf::math::euler(euler.x, euler.y, euler.z));
    go.transform().setLocalScale(scale);
    auto& r = go.add<pf::MeshRenderer>();
    r.mesh = std::move(mesh);
    // Named from `go.name`, because `name` was moved into the object above and no longer holds its
    // text.
    auto m = std::make_shared<pf::Material>(go.name);
    m->setColor("_Color", color);
    r.setMaterial(std::move(m));
    return go;
}

// The light's colour and direction are the same for both backdrops; the callers choose the ambient
// colour and the intensity, 0.9 for the garden and 1.0 for the beach.
void sun(pf::World& world, pf::GameObject& parent, pf::Color ambient, float intensity) {
    pf::GameObject& s = world.create("Sun", &parent);
    s.transform().setRotation(pf::math::euler(50, -30, 0));
    auto& light = s.add<pf::Light>();
    light.color = rgb(255, 248, 236);
    light.intensity = intensity;
    light.ambient = ambient;
}

void tree(pf::World& world, pf::GameObject& parent, pf::Vec3 at, float size) {
    using pf::Mesh;
    pf::GameObject& t = world.create("Tree", &parent);
    t.transform().setLocalPosition(at);
    // A centre height of half the trunk's length puts its foot on the ground: at size 1.1 the
    // trunk is 1.54 long and centred at 0.77. The other offsets scale the same way, except the
    // small z shift of Crown2.
    block(world, t, "Trunk", Mesh::cylinder(0.12f * size, 1.4f * size), rgb(140, 96, 60), {0, 0.7f * size, 0});
    block(world, t, "Crown", Mesh::sphere(0.7f * size), rgb(86, 168, 80), {0, 1.7f * size, 0});
    block(world, t, "Crown2", Mesh::sphere(0.5f * size), rgb(104, 184, 90), {0.35f * size, 2.05f * size, -0.1f});
}

// A garden: lawn, a white fence, trees, flower beds and a blue sky behind.
pf::GameObject& garden(pf::World& world, pf::GameObject* parent) {
    using pf::Mesh;
    pf::GameObject& g = world.create("Garden", parent);
    block(world, g, "Sky", Mesh::box({30, 14, 0.2f}), rgb(150, 208, 250), {0, 5, 9});
    block(world, g, "Hills", Mesh::sphere(1), rgb(130, 196, 110), {0, -3.4f, 8.5f}, {0, 0, 0}, {26, 4.6f, 2});
    block(world, g, "Lawn", Mesh::box({30, 0.1f, 20}), rgb(122, 190, 96), {0, -0.05f, 4});
    // The disc spans heights 0.002 to 0.022. Lying just above the lawn's top face at 0 keeps the
    // two surfaces from flickering through each other.
    block(world, g, "Path", Mesh::cylinder(1.0f, 0.02f, 40), rgb(214, 196, 160), {0, 0.012f, 0.1f});
    pf::GameObject& fence = world.create("Fence", &g);
    fence.transform().setLocalPosition({0, 0, 3.2f});
    // Fifteen pickets, 0.42 apart, with centres from -2.94 to 2.94. The rails below are 6.2 long
    // and reach ±3.1, a little past the outer pickets; change the count or spacing together with
    // that length.
    for (int i = -7; i <= 7; ++i)
        block(world, fence, "Picket", Mesh::box({0.12f, 0.8f, 0.05f}), rgb(250, 250, 246),
              {0.42f * static_cast<float>(i), 0.4f, 0});
    block(world, fence, "Rail", Mesh::box({6.2f, 0.08f, 0.04f}), rgb(240, 240, 236), {0, 0.55f, -0.04f});
    block(world, fence, "Rail2", Mesh::box({6.2f, 0.08f, 0.04f}), rgb(240, 240, 236), {0, 0.25f, -0.04f});
    tree(world, g, {-2.2f, 0, 3.8f}, 1.1f);
    tree(world, g, {2.6f, 0, 4.4f}, 1.3f);
    const pf::Color flowers[] = {rgb(240, 80, 96), rgb(250, 210, 60), rgb(190, 110, 230), rgb(255, 150, 60)};
    for (int i = 0; i < 8; ++i) {
        // Two beds of four: i = 0…3 start at x = -1.9 on the left, i = 4…7 at 1.3 on the right.
        // The z value alternates between two rows, so i = 5 stands at x = 1.48, z = 1.85 in the
        // second flower colour.
        const float x = (i < 4 ? -1.9f : 1.3f) + 0.18f * static_cast<float>(i % 4);
        const float z = 1.6f + 0.25f * static_cast<float>(i % 2);
        block(world, g, "Stem", Mesh::cylinder(0.015f, 0.3f), rgb(70, 140, 60), {x, 0.15f, z});
        block(world, g, "Flower", Mesh::sphere(0.07f), flowers[i % 4], {x, 0.32f, z});
    }
    block(world, g, "Bush", Mesh::sphere(0.45f), rgb(80, 156, 76), {-1.8f, 0.25f, 2.3f}, {0, 0, 0}, {1.4f, 0.8f, 1});
    block(world, g, "Bush2", Mesh::sphere(0.4f), rgb(92, 170, 84), {1.9f, 0.22f, 2.2f}, {0, 0, 0}, {1.3f, 0.8f, 1});
    sun(world, g, rgb(110, 118, 128), 0.9f);
    return g;
}

// A beach: sand, the sea up to the horizon, a sun, a parasol, a towel and a beach ball.
pf::GameObject& beach(pf::World& world, pf::GameObject* parent) {
    using pf::Mesh;
    pf::GameObject& b = world.create("Beach", parent);
    block(world, b, "Sky", Mesh::box({30, 14, 0.2f}), rgb(126, 200, 246), {0, 5, 12});
    block(world, b, "Sea", Mesh::box({30, 0.1f, 10}), rgb(40, 140, 200), {0, -0.04f, 7.5f});
    // The sand ends at z = 2.6 and the sea begins at 2.5, so they overlap slightly. The surf
    // covers z = 2.45 to 2.75 and hides that seam. The tops are stepped at 0 for sand, 0.01 for
    // sea and 0.02 for surf, so no two of them share a plane.
    block(world, b, "Surf", Mesh::box({30, 0.1f, 0.3f}), rgb(236, 248, 252), {0, -0.03f, 2.6f});
    block(world, b, "Sand", Mesh::box({30, 0.1f, 6}), rgb(222, 186, 128), {0, -0.05f, -0.4f});
    block(world, b, "SunDisc", Mesh::sphere(0.9f), rgb(255, 236, 140), {3.5f, 4.2f, 11.5f});
    pf::GameObject& parasol = world.create("Parasol", &b);
    parasol.transform().setLocalPosition({-2.1f, 0, 3.2f});
    block(world, parasol, "Pole", Mesh::cylinder(0.03f, 1.8f), rgb(250, 250, 250), {0, 0.9f, 0});
    block(world, parasol, "Canopy", Mesh::sphere(1.0f), rgb(240, 90, 90), {0, 1.8f, 0}, {0, 0, 0}, {1.2f, 0.35f, 1.2f});
    block(world, b, "Towel", Mesh::box({0.9f, 0.02f, 1.5f}), rgb(90, 170, 230), {1.4f, 0.01f, 0.8f}, {0, 20, 0});
    block(world, b, "BeachBall", Mesh::sphere(0.3f), rgb(250, 200, 60), {1.6f, 0.15f, 1.9f});
    block(world, b, "Shell", Mesh::sphere(0.08f), rgb(250, 190, 200), {-0.8f, 0.03f, -0.6f}, {0, 0, 0}, {1, 0.4f, 1});
    sun(world, b, rgb(124, 126, 132), 1.0f);
    return b;
}

struct Background {
    // Also the end of the preview's sprite name: "Garden" looks for "scenery_Garden", so a new
    // caption needs a picture of the matching name.
    const char* caption;
    int32_t price;
    // The preview tile's colour when its picture does not exist.
    pf::Color thumb;
};
// The position here is the background's number: it has to agree with the "GameBG/Scene" + n
// templates, the prices and the lock list. When kBackgrounds grows, add an entry too, since an
// omitted one would have a null caption, from which homeCollection() builds a string.
const Background kBackgroundSet[kBackgrounds] = {
    {"Room", 0, rgb(244, 214, 182)}, {"Garden", 300, rgb(122, 190, 96)}, {"Beach", 500, rgb(242, 214, 160)}};

// A full-screen panel with a dimmed backdrop and a titled box.
pf::GameObject& modal(pf::Scene& scene, pf::GameObject& canvas, std::string name, std::string title,
                      pf::Vec2 box = {860, 560}) {
    // Hands back the outer panel, the object the owner switches on and off. Callers that add
    // buttons look up its child "Box" by name.
    return *w::modal(scene, canvas, std::move(name), box, std::move(title), {52, 90, 140}).panel;
}

}  // namespace

// Variant 2 gives "Dog2". This text is the prefix of saved outfits, so changing it would cut
// players off from the ones they already have.
std::string wardrobePath(int variant) {
    return "Dog" + std::to_string(variant);
}

// Builds the model first, then connects the animator and the pose to it, and applies the skin
// last. `variant` is not checked against kHuskyVariants; it goes straight into the material name,
// for example "Husky3". No clothes are added here: a caller that wants them passes the result to
// wardrobe().
pf::GameObject& showHusky(pf::Scene& scene, std::string name, int variant, pf::GameObject* parent) {
    pf::GameObject& pet = scene.create(std::move(name), parent);
    pet.transform().setLocalRotation(pf::math::euler(0, 180, 0));
    auto asset = pf::ModelAsset::load("Husky");
    // The name given to the model root has to stay "player_skin", because wardrobe() searches for
    // it and the pose uses it as its modelRoot.
    pf::BuiltModel model = pf::buildModel(*asset, pet, "player_skin");
    auto& animator = pet.add<pf::Animator>();
    // A pet on show only sits and jumps in: no controller of its own takes animation events.
    animator.setController(pf::AnimatorController::loadResource("PetShow"));
    auto& pose = pet.add<pf::ModelPose>();
    // A model that names no body has no clips to load, so the pose keeps its default.
    if (!asset->body.empty()) pose.clips = pf::ModelClips::load(asset->body);
    pose.animator = animator;
    pose.face = model.face;
    pose.modelRoot = "player_skin";
    pet::applySkinMaterial(*model.root, "Husky" + std::to_string(variant));
    return pet;
}

// Turns the clothes table into the Swapper's systems, one for each category in table order. The
// pet's model has to be built before this call, since the pieces are hung on its parts. Without a
// "player_skin" child every piece that has a model is logged and skipped, and just the "none"
// choices remain.
pet::Swapper& wardrobe(pf::Scene& scene, pf::GameObject& pet, std::string savePath, bool outdoor) {
    pf::World& world = scene.world();
    pf::GameObject* skin = descendant(pet, "player_skin");
    auto& swapper = pet.add<pet::Swapper>();
    swapper.IsOutDoor = outdoor;
    swapper.SavePath = std::move(savePath);
    swapper.PlayerAni = pet.get<pf::Animator>();
    for (const Category& c : huskyWardrobe()) {
        pet::ClothSystem system;
        system.name = c.name;
        system.defaultShow = c.defaultShow;
        system.hideCloth = c.hideCloth;
        system.showCloth = c.showCloth;
        for (const Piece& p : c.pieces) {
            pet::ClothItem item;
            if (!p.model) {
                // Wearing it shows nothing of the category.
                for (const Variant& v : p.variants) item.clothInfos.push_back({nullptr, v.clothName, v.price});
                // Counts colour variants rather than pieces: a fully loaded Hat system has 1 + 3 +
                // 2 = 6. The three branches that add an item keep this total in step with the
                // list.
                system.allNum += static_cast<int32_t>(item.clothInfos.size());
                system.clothItems.push_back(std::move(item));
                continue;
            }
            pf::GameObject* at = skin ? descendant(*skin, p.attach) : nullptr;
            if (!at) {
                pf::log::error("wardrobe {}: the model has no part \"{}\" for {}", pet.name, p.attach, p.model);
                // A piece without its body part adds neither an item nor its variants to the
                // system.
                continue;
            }
            auto asset = pf::ModelAsset::load(std::string("clothes/") + p.model);
            if (asset->placeholder) {
                // The stand-in body would sit on the pet's head. The items keep their numbers, so
                // a saved outfit still means the same items once the file is whole again.
                pf::log::error("wardrobe {}: the clothes \"{}\" could not be read; their items show nothing", pet.name,
                               p.model);
                for (const Variant& v : p.variants) item.clothInfos.push_back({nullptr, v.clothName, v.price});
                system.allNum += static_cast<int32_t>(item.clothInfos.size());
                system.clothItems.push_back(std::move(item));
                continue;
            }
            // Built as a child of the body part, so the piece follows the head or body when the
            // animation moves it. The offsets set below are therefore in that part's frame.
            pf::BuiltModel built = pf::buildModel(*asset, *at, p.model);
            pf::GameObject& piece = *built.root;
            piece.transform().setLocalPosition(p.at);
            piece.transform().setLocalRotation(pf::math::euler(p.euler.x, p.euler.y, p.euler.z));
            // Clothes cast no shadow of their own on the floor.
            if (auto* shadow = piece.get<pf::BlobShadow>()) world.destroyImmediate(*shadow);
            // Every piece starts off, since they all hang on the pet at once; what is worn is
            // switched on later through `item.obj`.
            piece.setActive(false);
            item.obj = piece;
            item.renderer = piece.getInChildren<pf::MeshRenderer>(true);
            item.materialsId = 0;
            // All colours of a piece share one object and differ in material alone. The name joins
            // model and colour, so the Beanie's second variant loads "Beanie_Blue". The order
            // matters: materialsId 0 above refers to the first entry.
            for (const Variant& v : p.variants)
                item.clothInfos.push_back(
                    {pf::Material::load(std::string(p.model) + "_" + v.colour), v.clothName, v.price});
            system.allNum += static_cast<int32_t>(item.clothInfos.size());
            system.clothItems.push_back(std::move(item));
        }
        // Added even when some of its pieces were skipped, so the positions used by hideCloth and
        // showCloth still point at the right category.
        swapper.Cloths.push_back(std::move(system));
    }
    return swapper;
}

void registerBackgrounds() {
    // A template makes its object tree where the loader asks; the room builder takes a scene.
    pf::Resources::addTemplate("GameBG/Scene0", [](pf::World& world, pf::GameObject* parent) -> pf::GameObject& {
        // A short-lived wrapper around the caller's world, needed just for the call to
        // livingRoom(). It ends with the lambda, while the room is returned by reference and stays
        // in the world.
        pf::Scene scene(world, "GameBG", -1, world.buildScene());
        pf::GameObject& room = livingRoom(scene);
        // The room is built without a parent and moved afterwards; with a null `parent` it stays
        // at the top level. The other two builders take the parent directly, so they can be
        // registered as they are.
        if (parent) room.transform().setParent(&parent->transform(), false);
        return room;
    });
    pf::Resources::addTemplate("GameBG/Scene1", garden);
    pf::Resources::addTemplate("GameBG/Scene2", beach);
}

void homeSurroundings(pf::Scene& scene) {
    scene.create("Environment");
    auto& bg = scene.create("UISelectBG").add<pet::UISelectBG>();
    bg.loadObj = true;
    // Gives prices of 0, 300 and 500, indexed by background number.
    for (const Background& b : kBackgroundSet) bg.prices.push_back(b.price);
}

// Reads the saved variant and sets up the loader and the wardrobe for it. The loader is made for
// any stored number, with the husky as its type.
void chosenPet(pf::Scene& scene, const PetParts& pet) {
    const int variant = pf::prefs().getInt(pet::keys::CurrentDog, pet::keys::CurrentDogDefault);
    auto& loader = scene.create("LoadDogs").add<pet::LoadDogs>();
    loader.CurrentPlayerType = pet::LoadDogs::PlayerType::Husky;
    // The stored number may come from outside this build's range. With four variants, 0…3 get a
    // wardrobe, while -1 or 4 get none, so no outfit is read or saved under a prefix such as
    // "Dog4".
    if (variant >= 0 && variant < kHuskyVariants) wardrobe(scene, *pet.root, wardrobePath(variant), true);
}

// Dresses the pet, builds the background panel and its dialogs, then adds two buttons to the menu.
// `menu` has to come from a finished homeMenu(), because its main panel is looked up here.
void homeCollection(pf::Scene& scene, pf::GameObject& canvas, const PetParts& pet, const HomeMenuParts& menu) {
    chosenPet(scene, pet);

    pet::UISelectBG* bg = scene.world().findObjectOfType<pet::UISelectBG>();
    // The pet is already set up at this point; leaving here skips the panel, the dialogs and both
    // menu buttons, which all need `bg`.
    if (!bg) {
        pf::log::error("homeCollection: no UISelectBG; call homeSurroundings first");
        return;
    }

    // The background panel along the bottom: the carousel, the price, buy or select.
    // Above a banner at the foot of the screen.
    pf::GameObject& panel = w::rect(scene, canvas, "BGPanel", {0.5f, 0}, {0, 640}, {1040, 760});
    panel.add<pf::ui::Image>().sprite = "panel";
    // Labels do not take touches, so they cannot block a button or a drag beneath them.
    w::label(scene, panel, "Title", {0.5f, 1}, {0, -70}, {800, 100}, "Backgrounds", 56).raycastTarget = false;
    bg->coinsLbl = &w::label(scene, panel, "Coins", {0, 1}, {170, -70}, {260, 80}, "", 44);
    bg->coinsLbl->raycastTarget = false;
    w::withCoin(scene, *bg->coinsLbl.get());
    w::button(scene, panel, "HideBGPanel", {1, 1}, {-70, -70}, {110, 110}, "X").onClick.bind(*bg, "HideBGPanel");
    // As wide as two steps and a tile, so no third tile shows under a step button.
    pf::GameObject& row = w::rect(scene, panel, "Carousel", {0.5f, 0.5f}, {0, 40}, {820, 360});
    auto& wheel = row.add<pf::kits::WheelList>();
    wheel.horizontal = true;
    // A side tile's outer edge lies 290 + 120 = 410 from the centre. The panel's half width is 520
    // and a step button's inner edge is 105 in from the side, at 415, which leaves a gap of 5.
    // Larger tiles or spacing would run under the buttons.
    wheel.itemSpacing = 290;  // the side tiles end short of the step buttons
    auto& carousel = row.add<pf::kits::Carousel>();
    bg->uiCenter = carousel;
    for (int i = 0; i < kBackgrounds; ++i) {
        const Background& b = kBackgroundSet[i];
        // Named by its number, "0" to "2", in the order of kBackgroundSet.
        pf::GameObject& item = w::rect(scene, row, std::to_string(i), {0.5f, 0.5f}, {0, 0}, {240, 240});
        item.add<pf::kits::WheelItem>();
        // A preview of the scenery; its colour stands in where the picture is missing.
        auto& thumb = item.add<pf::ui::Image>();
        thumb.sprite = "scenery_" + std::string(b.caption);
        // White leaves the picture's own colours unchanged, since this colour tints the image.
        thumb.color = pf::ui::spriteExists(thumb.sprite) ? pf::Color{1, 1, 1, 1} : b.thumb;
        auto& caption = w::label(scene, item, "Caption", {0.5f, 0}, {0, 36}, {230, 64}, b.caption, 40);
        caption.raycastTarget = false;
        caption.color = kCaptionInk;
        caption.outlineColor = kCaptionRim;
        caption.outlineWidth = 3;
        pf::GameObject& lock = w::rect(scene, item, "Lock", {0.5f, 0.5f}, {0, 30}, {190, 86});
        auto& lockImage = lock.add<pf::ui::Image>();
        lockImage.sprite = "button";
        lockImage.color = {0.15f, 0.12f, 0.1f, 0.8f};
        lockImage.raycastTarget = false;
        w::label(scene, lock, "Label", {0.5f, 0.5f}, {0, 0}, {200, 90}, "Locked", 38).color = {1, 1, 1, 1};
        // One lock per background, pushed in loop order so that its index matches the price list.
        bg->lockObj.push_back(lock);
    }
    auto& centre = row.add<pet::CenterEnter>();
    // Set before listening starts, so that a carousel event finds its target in place.
    centre.selectBg = bg;
    centre.listenTo(carousel);
    bg->centerEnter = centre;
    w::button(scene, panel, "step -1", {0, 0.5f}, {60, 40}, {90, 160}, "<").onClick.bind(carousel, "step", -1);
    w::button(scene, panel, "step 1", {1, 0.5f}, {-60, 40}, {90, 160}, ">").onClick.bind(carousel, "step", 1);

    bg->pricelbl = &w::label(scene, panel, "Price", {0.5f, 0}, {-230, 110}, {360, 100}, "", 48);
    bg->pricelbl->raycastTarget = false;
    w::withCoin(scene, *bg->pricelbl.get());
    // Select and Buy share one position and size, so they are meant to be shown one at a time. Buy
    // is switched off below, which leaves Select as the starting state.
    auto& select = w::button(scene, panel, "SelectBtnClick", {0.5f, 0}, {220, 110}, {380, 130}, "Select");
    select.onClick.bind(*bg, "SelectBtnClick");
    bg->SelectBtn = select.gameObject();
    auto& buy = w::button(scene, panel, "BuyButtonClick", {0.5f, 0}, {220, 110}, {380, 130}, "Buy");
    buy.onClick.bind(*bg, "BuyButtonClick");
    bg->BuyBtn = buy.gameObject();
    buy.gameObject().setActive(false);
    // Hidden once its contents are built; the menu's "ShowBGPanel" button below is the way in.
    panel.setActive(false);
    bg->bgPanel = panel;

    pf::GameObject& video = modal(scene, canvas, "BGVideoPanel", "Watch a video for 50 coins?");
    // Relies on the modal having a child called "Box": the result of find() is used without a null
    // check. The dialogs are children of the canvas, not of the background panel, so hiding that
    // panel does not hide them.
    pf::GameObject& videoBox = video.transform().find("Box")->gameObject();
    // Handlers are bound by method name as text, so renaming one in UISelectBG means changing the
    // string here too.
    w::button(scene, videoBox, "ShowVideo", {0.5f, 0}, {-200, 110}, {340, 130}, "Watch").onClick.bind(*bg, "ShowVideo");
    w::button(scene, videoBox, "HideVideoPanel", {0.5f, 0}, {200, 110}, {340, 130}, "No")
        .onClick.bind(*bg, "HideVideoPanel");
    bg->VideoPanel = video;
    pf::GameObject& noCoins = modal(scene, canvas, "BGNoCoinPanel", "Not enough coins");
    w::button(scene, noCoins.transform().find("Box")->gameObject(), "HideNoCoinPanel", {0.5f, 0}, {0, 110}, {340, 130},
              "OK")
        .onClick.bind(*bg, "HideNoCoinPanel");
    bg->NoEnoughCoinPanel = noCoins;

    // The menu's ways to the dress-up screen and to the background panel: at the top, either
    // side of the centre, where the menu's columns leave room on every screen.
    if (pf::GameObject* kit = menu.kitRoot)
        if (pf::Transform* main = kit->transform().find("MainPanel")) {
            // Distances in kit units. A 48-unit button centred 34 below the top edge leaves 10
            // units above it, and centres at ±110 leave 172 units free between the two buttons.
            constexpr float kEdge = 34, kApart = 110;
            pf::GameObject& top = scene.create("CollectionRow", &main->gameObject());
            // Has to be set before the buttons are made, because kitButton() copies the layer of
            // its parent.
            top.layer = main->gameObject().layer;
            auto& place = top.add<pet::UIPosition>();
            place.ContainerWidget = top;
            place.anchored = true;
            place.anchor = {0.5f, 1};
            place.bannerAdapt = true;
            // The scene-changing component is reused with another target: its sceneName is the
            // dress-up screen.
            auto& dress = scene.create("GoDressScene", &top).add<pet::BackToMainMenu>();
            dress.sceneName = pet::sceneNames::DressScene;
            kitButton(scene, top, "OnButtonClick", {-kApart, -kEdge}, {48, 48}, "Dress", "StoreScene")
                .onClick.bind(dress, "OnButtonClick");
            kitButton(scene, top, "ShowBGPanel", {kApart, -kEdge}, {48, 48}, "Scenery", "OutDoorScene")
                .onClick.bind(*bg, "ShowBGPanel");
        }
}

}  // namespace scenes::prefabs
