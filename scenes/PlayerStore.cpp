// The pet store: the selected husky variant on a stage, and a scrolling list of every variant
// with its price, lock, buy and choose buttons.
#include <string>

#include "collection/DogStore.h"
#include "platform/kits/carousel.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/AgePanel.h"
#include "scenes/prefabs/Collection.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {
namespace {

namespace w = widgets;

// Gives both store dialogs the same size and colour. Only the panel is returned, so callers reach
// the inside by looking up its child named "Box", and that name must stay as it is.
pf::GameObject& storeModal(pf::Scene& scene, pf::GameObject& canvas, std::string name, std::string title) {
    return *w::modal(scene, canvas, std::move(name), {880, 560}, std::move(title), {52, 100, 150}).panel;
}

// "Name", "Name #2", … for the entries' buttons, so that each has a name of its own.
std::string entryName(const char* operation, int i) {
    // The index counts from zero but the suffix from one: index 2 gives "UnlockDog #3", and index
    // 0 keeps the plain name.
    return i == 0 ? std::string(operation) : std::string(operation) + " #" + std::to_string(i + 1);
}

}  // namespace

// One DogStore holds what the whole screen shares: the dogs, the coin label, the sounds and the
// dialogs. Each list entry has a DogStoreItem of its own. The variant index ties them together, as
// it picks the model, the dogId and the caption, so all three must keep the same order.
void buildPlayerStore(pf::Scene& scene) {
    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().setPosition({0, 0.7f, -4.2f});
    // Aims from the position set just above, so it has to come after it. Looking at a point below
    // the podium's top moves the dogs up the screen, clear of the list.
    camera.transform().lookAt({0, -0.1f, 0});
    auto& cam = camera.add<pf::Camera>();
    cam.fieldOfView = 40;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = {1, 0.9f, 0.78f, 1};
    pf::GameObject& sun = scene.create("Sun");
    sun.transform().setRotation(pf::math::euler(45, -25, 0));
    sun.add<pf::Light>().intensity = 0.85f;

    pf::GameObject& storeObj = scene.create("DogStore");
    auto& store = storeObj.add<pet::DogStore>();
    store.AudioSet = storeObj.add<pf::AudioSource>();
    store.buttonChip = prefabs::uiTone("click", 880, 0.08f);
    store.dogChip = prefabs::uiTone("woof", 330, 0.25f);

    // The variants stand on a podium above the list.
    pf::GameObject& stand = scene.create("Dogs");
    auto& podium = scene.create("Podium").add<pf::MeshRenderer>();
    podium.mesh = pf::Mesh::cylinder(0.6f, 0.06f, 48);
    podium.material()->setColor("_Color", {1, 0.8f, 0.45f, 1});
    // Half of the 0.06 height, so that the podium's top lies at y = 0.
    podium.transform().setPosition({0, -0.03f, 0});
    // Appending in index order puts variant i at store.dogs[i], the number its list entry carries
    // as dogId.
    for (int i = 0; i < prefabs::kHuskyVariants; ++i)
        store.dogs.push_back(prefabs::showHusky(scene, "Dog" + std::to_string(i), i, &stand));

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& area = w::area(scene, canvas);
    pf::GameObject& top = w::rect(scene, area, "TopBar", {0.5f, 1}, {0, -110}, {1040, 160});
    store.coinsLbl = w::label(scene, top, "Coins", {0, 0.5f}, {170, 0}, {300, 100}, "", 56);
    store.coinsLbl->raycastTarget = false;
    w::withCoin(scene, *store.coinsLbl.get());
    // Opens the question first; the video itself is asked for by the dialog's Watch button.
    auto& more = w::button(scene, top, "ShowVideoPanel", {0, 0.5f}, {420, 0}, {180, 110}, "+50");
    more.onClick.bind(store, "ShowVideoPanel");
    store.addCoinButton = more.gameObject();
    w::button(scene, top, "Back", {1, 0.5f}, {-110, 0}, {200, 120}, "Home").onClick.bind(store, "Back");

    // The list: a scroll view clipped to its viewport, one entry per variant.
    pf::GameObject& view = w::rect(scene, area, "DogList", {0.5f, 0}, {0, 430}, {1000, 760});
    auto& viewImage = view.add<pf::ui::Image>();
    viewImage.sprite = "panel";
    auto& scroll = view.add<pf::ui::ScrollRect>();
    // Leaves the list to scroll up and down only.
    scroll.horizontal = false;
    pf::GameObject& content = w::rect(scene, view, "Content", {0.5f, 1}, {0, 0}, {960, 100});
    scroll.content = content.get<pf::ui::UIRect>();
    // The entries below are all created at the same offset, so spreading them out is left to this
    // component. Four entries of 210 with gaps of 16 come to 888, more than the view's 760, hence
    // the scrolling.
    view.add<pf::kits::ScrollList>().spacing = 16;
    // Indexed by variant up to kHuskyVariants, so a new variant needs a name here as well.
    const char* names[] = {"Grey husky", "Copper husky", "Black husky", "Snow husky"};
    for (int i = 0; i < prefabs::kHuskyVariants; ++i) {
        pf::GameObject& entry = w::rect(scene, content, "Item" + std::to_string(i), {0.5f, 1}, {0, 0}, {940, 210});
        entry.add<pf::ui::Image>().sprite = "button";
        auto& item = entry.add<pet::DogStoreItem>();
        item.dogId = i;
        item.dogCoins = prefabs::kHuskyVariantPrice;
        w::label(scene, entry, "Name", {0, 0.5f}, {230, 0}, {420, 100}, names[i], 48).raycastTarget = false;
        // The caption is made from item.dogCoins, which must therefore be set first; the price
        // shown then matches the one the item holds.
        auto& unlock = w::button(scene, entry, entryName("UnlockDog", i), {1, 0.5f}, {-190, 0}, {320, 150},
                                 std::to_string(item.dogCoins));
        unlock.onClick.bind(item, "UnlockDog");
        if (auto* caption = unlock.gameObject().transform().find("Label")) {
            // Narrows the caption within the 320 wide button to leave room for the coin.
            caption->gameObject().get<pf::ui::UIRect>()->sizeDelta.x = 170;
            w::withCoin(scene, *caption->gameObject().get<pf::ui::Text>());
        }
        item.UnlockBtn = unlock.gameObject();
        // The buy button, this one and the "Selected" label share one place and size, so they
        // would cover each other if shown together. The item holds each separately so that they
        // can be switched one by one.
        auto& select = w::button(scene, entry, entryName("SelectDog", i), {1, 0.5f}, {-190, 0}, {320, 150}, "Choose");
        select.onClick.bind(item, "SelectDog");
        item.SelectBtn = select.gameObject();
        auto& chosen = w::label(scene, entry, "Selected", {1, 0.5f}, {-190, 0}, {320, 150}, "Selected", 48);
        chosen.color = {0.1f, 0.55f, 0.2f, 1};
        chosen.raycastTarget = false;
        item.SelectSprite = chosen.gameObject();
        // Fits between its neighbours: the name ends at 440, the lock takes 455 to 585, and the
        // buttons begin at 590.
        pf::GameObject& lock = w::rect(scene, entry, "Lock", {0, 0.5f}, {520, 0}, {130, 70});
        auto& lockImage = lock.add<pf::ui::Image>();
        lockImage.color = {0.15f, 0.12f, 0.1f, 0.85f};
        lockImage.raycastTarget = false;
        w::label(scene, lock, "Label", {0.5f, 0.5f}, {0, 0}, {130, 70}, "Locked", 30).color = {1, 1, 1, 1};
        item.lockSprite = lock;
    }

    pf::GameObject& video = storeModal(scene, canvas, "VideoPanel", "Watch a video for 50 coins?");
    pf::GameObject& videoBox = video.transform().find("Box")->gameObject();
    // The two buttons, 340 wide and centred 200 to either side, leave 60 between them.
    w::button(scene, videoBox, "ShowVideo", {0.5f, 0}, {-200, 110}, {340, 130}, "Watch")
        .onClick.bind(store, "ShowVideo");
    w::button(scene, videoBox, "HideVideoPanel", {0.5f, 0}, {200, 110}, {340, 130}, "Close")
        .onClick.bind(store, "HideVideoPanel");
    store.VideoPanel = video;
    // Nothing to choose here, so a single centred button closes it.
    pf::GameObject& noCoins = storeModal(scene, canvas, "NoEnoughCoinPanel", "Not enough coins");
    w::button(scene, noCoins.transform().find("Box")->gameObject(), "HideNoCoinPanel", {0.5f, 0}, {0, 110}, {340, 130},
              "OK")
        .onClick.bind(store, "HideNoCoinPanel");
    store.NoEnoughCoinPanel = noCoins;
}

}  // namespace scenes
