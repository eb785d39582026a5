// The memory cards game: cards dealt on a green table seen by an orthographic camera, the
// score line and tries bar above, and the continue offer and result panels.
#include "minigames/memory/GameMemeoyController.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/GameParts.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

// The controller is made first with its card art and sounds. The interface built after it is then
// handed over piece by piece through its fields, while the buttons call back into it by method
// name, so a method renamed there must be renamed in the bindings too.
void buildGameMemory(pf::Scene& scene) {
    namespace w = widgets;
    namespace p = prefabs;

    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().setPosition({0, 0.1f, -10});
    auto& cam = camera.add<pf::Camera>();
    // Without perspective a card keeps its size wherever it lies on the table.
    cam.orthographic = true;
    cam.orthographicSize = 5;
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = {0.16f, 0.5f, 0.32f, 1};

    // The deck is fitted to the table's width.
    scene.create("Table").transform().setLocalScale({4, 4, 1});

    pf::GameObject& controllerObj = scene.create("GameController");
    controllerObj.tag = "GameController";
    // Added ahead of the controller, so the object already has its audio source when the
    // controller arrives.
    controllerObj.add<pf::AudioSource>();
    auto& game = controllerObj.add<pet::GameMemeoyController>();
    // Backs and faces are appended in index order, so the order of these loops decides which
    // picture an index in the controller's lists stands for.
    for (int i = 0; i < 2; ++i) game.spriteCardsBack.push_back(p::cardBack(i));
    for (int i = 0; i < p::kCardFaces; ++i) game.spriteCardsFront.push_back(p::cardFace(i));
    game.spriteCardShadow = p::cardShadow();
    game.soundDealCard = p::blip("DealCard", 660, 0.05f);
    game.soundButtonClick = p::blip("ButtonClick", 880, 0.06f);
    game.soundUncoverCard = p::blip("UncoverCard", 520, 0.08f, 200);
    game.soundFoundPair = p::blip("FoundPair", 780, 0.25f, 400);
    game.soundNoPair = p::blip("NoPair", 300, 0.25f, -120);

    pf::GameObject& canvas = w::canvas(scene, "Canvas");

    pf::GameObject& main = w::area(scene, canvas, "GameMain");
    game.gamemain = main;
    game.label_socre = p::statusValue(scene, main, "Score", {0.5f, 1}, {-330, -150}, "Score");
    game.label_bestscore = p::statusValue(scene, main, "BestScore", {0.5f, 1}, {0, -150}, "Best");
    game.label_coin = p::statusValue(scene, main, "Coin", {0.5f, 1}, {330, -150}, "Coins");
    // The row is 960 wide. The title takes 0 to 220, the bar, centred at 480 + 40, takes 240 to
    // 800, and the count takes 820 to 960, which leaves gaps of 20. Widening one part means moving
    // the others.
    pf::GameObject& steps = w::rect(scene, main, "Steps", {0.5f, 1}, {0, -300}, {960, 90});
    auto& stepsText = w::label(scene, steps, "StepsTitle", {0, 0.5f}, {110, 0}, {220, 80}, "Tries", 40);
    stepsText.raycastTarget = false;
    pf::GameObject& barBack = w::rect(scene, steps, "StepBar", {0.5f, 0.5f}, {40, 0}, {560, 40});
    auto& barImg = barBack.add<pf::ui::Image>();
    barImg.sprite = "bar_back";
    barImg.raycastTarget = false;
    pf::GameObject& fill = w::rect(scene, barBack, "StepBarFill", {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The rectangle is created with no size; stretching it makes it follow the bar's background.
    fill.get<pf::ui::UIRect>()->stretch();
    auto& fillImg = fill.add<pf::ui::Image>();
    fillImg.sprite = "bar_fill";
    fillImg.type = pf::ui::Image::Type::Filled;
    fillImg.raycastTarget = false;
    auto& bar = barBack.add<pf::ui::ProgressBar>();
    // The listener keeps a reference instead of a bare pointer, so a change reported after the
    // image is gone finds null and does nothing.
    pf::Ref<pf::ui::Image> fillRef(fillImg);
    // Passes the bar's value on to the picture. The bar is given no other link to the fill here,
    // so without this listener the drawn fill would not follow it.
    bar.onChange.add([fillRef](float v) {
        if (auto* img = fillRef.get()) img->fillAmount = v;
    });
    game.slider_step = bar;
    game.label_step = w::label(scene, steps, "Step", {1, 0.5f}, {-70, 0}, {140, 80}, "0", 48);
    game.label_step->raycastTarget = false;

    w::button(scene, main, "BackTOSelectGameScene", {0, 0}, {230, 200}, {340, 130}, "Back")
        .onClick.bind(game, "BackTOSelectGameScene");
    w::button(scene, main, "RestartGame", {1, 0}, {-230, 200}, {340, 130}, "Restart").onClick.bind(game, "RestartGame");

    // A modal comes in two parts: the controller gets the whole panel, while the text and buttons
    // go into the box within it.
    p::GameModal offer = p::gameModal(scene, canvas, "GameAds", {900, 800}, "Out of tries!");
    game.gameads = *offer.panel;
    w::label(scene, *offer.box, "OfferText", {0.5f, 0.5f}, {0, 120}, {800, 160}, "Watch a video to keep playing?", 44)
        .raycastTarget = false;
    w::button(scene, *offer.box, "ShowRewardedAd", {0.5f, 0.5f}, {0, -60}, {600, 140}, "Watch video")
        .onClick.bind(game, "ShowRewardedAd");
    w::button(scene, *offer.box, "CloseGameAds", {0.5f, 0.5f}, {0, -240}, {600, 140}, "No, thanks")
        .onClick.bind(game, "CloseGameAds");

    // Built like the offer, with the controller again holding the panel. Its two buttons call the
    // same methods as those on the main screen, so a change to RestartGame or
    // BackTOSelectGameScene affects both places.
    p::GameModal result = p::gameModal(scene, canvas, "GameOver", {900, 900}, "Game over");
    game.gameover = *result.panel;
    game.label_youscore = p::statusValue(scene, *result.box, "YouScore", {0.5f, 0.5f}, {-170, 130}, "Score");
    game.label_youcoin = p::statusValue(scene, *result.box, "YouCoin", {0.5f, 0.5f}, {170, 130}, "Coins");
    w::button(scene, *result.box, "RestartGame", {0.5f, 0.5f}, {0, -90}, {600, 140}, "Play again")
        .onClick.bind(game, "RestartGame");
    w::button(scene, *result.box, "BackTOSelectGameScene", {0.5f, 0.5f}, {0, -270}, {600, 140}, "Games")
        .onClick.bind(game, "BackTOSelectGameScene");
}

}  // namespace scenes
