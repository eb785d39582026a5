// The puzzle game: the board with the chosen picture, attempts and time left, the pause,
// peek, failed and solved panels; the solved panel offers the picture's app.
#include "minigames/puzzle/AudioManager.h"
#include "minigames/puzzle/UIPuzzleGame.h"
#include "platform/audio/audio.h"
#include "platform/kits/picture_puzzle.h"
#include "platform/render/render.h"
#include "scenes/BuildList.h"
#include "scenes/prefabs/GameParts.h"
#include "scenes/prefabs/Widgets.h"

namespace scenes {

// Builds the objects first and joins them by reference and by name: the UIPuzzleGame component is
// created before the canvas because the buttons bind to it, and the panels are handed to it as
// they are made. The strings given to bind name operations of that component, so renaming one
// there means changing it here too.
void buildPuzzleGame(pf::Scene& scene) {
    namespace w = widgets;
    namespace p = prefabs;

    prefabs::screenCamera(scene, {0.99f, 0.9f, 0.7f, 1});

    pf::GameObject& audioObj = scene.create("AudioManager");
    auto& music = audioObj.add<pf::AudioSource>();
    music.loop = true;
    auto& sfx = scene.create("SFX").add<pf::AudioSource>();
    auto& audio = audioObj.add<pet::AudioManager>();
    audio.musicSource = music;
    audio.sfxSource = sfx;

    auto& ui = scene.create("UIPuzzleGame").add<pet::UIPuzzleGame>();
    ui.MusicSource = music;
    ui.SoundSource = sfx;
    ui.victoryClip = p::blip("Victory", 523, 0.6f, 520);
    for (int i = 0; i < pet::kPromotedApps; ++i) ui.GameIcons.push_back(p::cardFace(i));

    pf::GameObject& canvas = w::canvas(scene, "Canvas");
    pf::GameObject& area = w::area(scene, canvas);
    auto& attempts = p::statusValue(scene, area, "Attempts", {0.5f, 1}, {-250, -170}, "Moves");
    auto& timeLeft = p::statusValue(scene, area, "TimeLeft", {0.5f, 1}, {250, -170}, "Time");

    // Loaded once and shared by the board and the peek panel, so both show the same picture.
    std::shared_ptr<pf::Texture> picture = pet::loadPuzzlePicture();
    pf::GameObject& boardObj = w::rect(scene, area, "PuzzleBoard", {0.5f, 0.5f}, {0, 40}, {960, 960});
    auto& back = boardObj.add<pf::ui::Image>();
    back.sprite = "panel";
    back.color = {0.35f, 0.3f, 0.25f, 1};
    back.raycastTarget = false;
    auto& board = boardObj.add<pf::kits::PicturePuzzle>();
    board.picture = picture;
    // Three rows by three columns cut the picture into nine cells; the 180 seconds below give the
    // player three minutes.
    board.TotalRows = board.TotalCols = 3;
    board.TimeToFinishInSeconds = 180;
    board.attemptsText = attempts;
    board.timeText = timeLeft;
    // The board's callbacks keep references that they look up when called and test for null, so an
    // event that comes after the component has gone does nothing.
    pf::Ref<pet::AudioManager> audioRef(audio);
    auto moveClip = p::blip("PieceMoved", 700, 0.07f);
    auto timeUpClip = p::blip("TimeUp", 260, 0.5f, -100);
    board.pieceMoved.add([audioRef, moveClip] {
        if (auto* a = audioRef.get()) a->PlaySFXSound(moveClip);
    });
    pf::Ref<pet::UIPuzzleGame> uiRef(ui);
    board.solved.add([uiRef] {
        if (auto* u = uiRef.get()) u->GameFinished();
    });
    // Running out of time does two things, the sound first and then the failed state. The two null
    // tests are separate, so the loss of one object doesn't stop the other step.
    board.timeUp.add([uiRef, audioRef, timeUpClip] {
        if (auto* a = audioRef.get()) a->PlaySFXSound(timeUpClip);
        if (auto* u = uiRef.get()) u->GameFailed();
    });

    w::button(scene, area, "PauseGame", {0, 0}, {250, 200}, {380, 140}, "Pause").onClick.bind(ui, "PauseGame");
    w::button(scene, area, "ShowPeek", {1, 0}, {-250, 200}, {380, 140}, "Peek").onClick.bind(ui, "ShowPeek");

    // gameModal gives back two objects: the panel goes to ui, while the buttons are made children
    // of the box.
    p::GameModal pause = p::gameModal(scene, canvas, "PausePanel", {800, 900}, "Paused");
    ui.PausePanel = *pause.panel;
    w::button(scene, *pause.box, "ResumeGame", {0.5f, 0.5f}, {0, 150}, {560, 130}, "Resume")
        .onClick.bind(ui, "ResumeGame");
    w::button(scene, *pause.box, "ResetGame", {0.5f, 0.5f}, {0, -10}, {560, 130}, "Start again")
        .onClick.bind(ui, "ResetGame");
    w::button(scene, *pause.box, "ExitGame", {0.5f, 0.5f}, {0, -170}, {560, 130}, "Pictures")
        .onClick.bind(ui, "ExitGame");

    // A tap anywhere it shows closes it: clear of a notch and the banner.
    pf::GameObject& peek = w::area(scene, canvas, "PeekPanel");
    auto& peekDim = peek.add<pf::ui::Image>();
    peekDim.sprite = "dim";
    peekDim.color = {0, 0, 0, 0.7f};
    peek.add<pf::ui::Button>().onClick.bind(ui, "HidePeek");
    // Anchor, offset and size repeat those of PuzzleBoard, so the whole picture appears where the
    // pieces lie; move or resize the two together.
    pf::GameObject& whole = w::rect(scene, peek, "PeekImage", {0.5f, 0.5f}, {0, 40}, {960, 960});
    auto& wholeImg = whole.add<pf::ui::RawImage>();
    wholeImg.texture = picture;
    // Lets a tap on the picture reach the panel's own button, which closes the peek.
    wholeImg.raycastTarget = false;
    // Made without gameModal, so it is switched off here; otherwise the scene would open with the
    // whole picture showing.
    peek.setActive(false);
    ui.PeekPanel = peek;

    p::GameModal failed = p::gameModal(scene, canvas, "FailedPanel", {800, 700}, "Time is up!");
    ui.FailedPanel = *failed.panel;
    w::button(scene, *failed.box, "ResetGame", {0.5f, 0.5f}, {0, 40}, {560, 130}, "Try again")
        .onClick.bind(ui, "ResetGame");
    w::button(scene, *failed.box, "ExitGame", {0.5f, 0.5f}, {0, -130}, {560, 130}, "Pictures")
        .onClick.bind(ui, "ExitGame");

    p::GameModal success = p::gameModal(scene, canvas, "SuccessPanel", {900, 1100}, "Well done!");
    ui.SuccessPanel = *success.panel;
    pf::GameObject& icon = w::rect(scene, *success.box, "GameIcon", {0.5f, 0.5f}, {0, 190}, {260, 260});
    auto& iconImg = icon.add<pf::ui::RawImage>();
    iconImg.raycastTarget = false;
    // The image has no texture yet and the name below is empty; ui gets references to both so that
    // it can fill them for the app on offer.
    ui.GameIconImage = iconImg;
    ui.GameNameText = w::label(scene, *success.box, "GameName", {0.5f, 0.5f}, {0, 10}, {800, 80}, "", 48);
    ui.GameNameText->raycastTarget = false;
    w::button(scene, *success.box, "DownLoad", {0.5f, 0.5f}, {0, -140}, {560, 130}, "Get the app")
        .onClick.bind(ui, "DownLoad");
    w::button(scene, *success.box, "ExitGame", {0.5f, 0.5f}, {0, -300}, {560, 130}, "Pictures")
        .onClick.bind(ui, "ExitGame");

    pf::GameObject& fireworks = scene.create("FireWorks");
    fireworks.transform().setPosition({0, 1, 5});
    auto& fx = fireworks.add<pf::ParticleSystem>();
    fx.loop = true;
    // Looping particles go on for as long as the object is active, so it starts switched off and
    // ui holds the reference to turn it on.
    fireworks.setActive(false);
    ui.FireWorks = fireworks;
}

}  // namespace scenes
