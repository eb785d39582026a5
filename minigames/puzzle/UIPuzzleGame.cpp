/*
 * Handles the puzzle screen around the board: pause, peek, result panels, the way out, and the app
 * promoted with each picture. The free functions turn the stored picture name into a texture file
 * and into an entry of the app table. start() calls GetLinkID() to settle icon, title and store
 * link, which GameFinished() and DownLoad() use later. Pausing works through the global time
 * scale, so the methods that leave the pause set it back to 1.
 */
#include "minigames/puzzle/UIPuzzleGame.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/MobileAdsManager.h"
#include "frame/GameContent.h"
#include "minigames/puzzle/registration_internal.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/kits/picture_puzzle.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"
#include "progress/PrefsKeys.h"
#include "progress/SceneNames.h"

namespace pet {

void registerUIPuzzleGameOperations() {
    static const pf::Methods<UIPuzzleGame> kMethods{"UIPuzzleGame",
                                                    {{"GetLinkID", &UIPuzzleGame::GetLinkID},
                                                     {"PauseGame", &UIPuzzleGame::PauseGame},
                                                     {"ResumeGame", &UIPuzzleGame::ResumeGame},
                                                     {"ResetGame", &UIPuzzleGame::ResetGame},
                                                     {"ShowPeek", &UIPuzzleGame::ShowPeek},
                                                     {"HidePeek", &UIPuzzleGame::HidePeek},
                                                     {"GameFailed", &UIPuzzleGame::GameFailed},
                                                     {"GameFinished", &UIPuzzleGame::GameFinished},
                                                     {"DownLoad", &UIPuzzleGame::DownLoad},
                                                     {"ExitGame", &UIPuzzleGame::ExitGame}}};
}

namespace {

constexpr const char* kStoreLink = "market://details?id=";

// The order matters: promotedAppForPicture() returns positions in this table, and UIPuzzleGame
// uses the same number to index GameIcons. Entry 0 is this app itself and also the fallback.
const PromotedApp kApps[kPromotedApps] = {
    {ApplicationIdentifier, ProductName},
    {"com.littlepaws.kittencare", "Kitten Care"},
    {"com.littlepaws.puppyrun", "Puppy Run"},
    {"com.littlepaws.bunnygarden", "Bunny Garden"},
    {"com.littlepaws.pandabakery", "Panda Bakery"},
    {"com.littlepaws.foxforest", "Fox Forest"},
    {"com.littlepaws.penguinslide", "Penguin Slide"},
    {"com.littlepaws.horsefarm", "Horse Farm"},
    {"com.littlepaws.koalanap", "Koala Nap"},
    {"com.littlepaws.tigertales", "Tiger Tales"},
    {"com.littlepaws.bearpicnic", "Bear Picnic"},
    {"com.littlepaws.lionking", "Lion Pride"},
    {"com.littlepaws.deermeadow", "Deer Meadow"},
    {"com.littlepaws.goatclimb", "Goat Climb"},
    {"com.littlepaws.eaglesky", "Eagle Sky"},
    {"com.littlepaws.raccoonnight", "Raccoon Night"},
    {"com.littlepaws.squirrelnuts", "Squirrel Nuts"},
    {"com.littlepaws.elephantbath", "Elephant Bath"},
    {"com.littlepaws.bullrodeo", "Bull Rodeo"},
    {"com.littlepaws.catcafe", "Cat Cafe"},
    {"com.littlepaws.dogshow", "Dog Show"},
    {"com.littlepaws.petdoctor", "Pet Doctor"},
};

}  // namespace

const PromotedApp& promotedApp(int32_t number) {
    // A number outside the table, such as -1, gives entry 0 instead of reading past the array.
    return kApps[number >= 0 && number < kPromotedApps ? number : 0];
}

int32_t promotedAppForPicture(std::string_view picture) {
    int n = 0;
    // from_chars reports an error for empty text and for numbers too large for an int, so both end
    // in -1 below.
    auto [end, ec] = std::from_chars(picture.data(), picture.data() + picture.size(), n);
    // Only the plain numbers "1" … "45": no sign, no leading zero, nothing after.
    if (ec != std::errc() || end != picture.data() + picture.size() || picture.empty() || picture[0] == '0' || n < 1 ||
        n > 45)
        return -1;
    if (n <= 2) return 0;
    if (n <= 4) return 1;
    if (n <= 6) return 2;
    if (n <= 9) return 3;
    // From 10 on, two pictures share an app: 10 and 11 give 4, 12 and 13 give 5, and 45 gives 4 +
    // 17 = 21, the last entry.
    return 4 + (n - 10) / 2;
}

std::string puzzlePictureName() {
    std::string name = pf::prefs().getString(keys::PuzzleTextureName, keys::PuzzleTextureNameBoardDefault);
    // The name becomes part of a file path, so dots and slashes are refused and it cannot lead out
    // of the picture folder. The empty test is needed because all_of accepts an empty text; the
    // cast is needed because isalnum is undefined for negative values.
    bool plain = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain) {
        pf::log::warning("Puzzle: \"{}\" is not a picture name; showing {}", name, keys::PuzzleTextureNameBoardDefault);
        return keys::PuzzleTextureNameBoardDefault;
    }
    return name;
}

std::shared_ptr<pf::Texture> loadPuzzlePicture() {
    std::string name = puzzlePictureName();
    std::error_code ec;
    std::string file = pf::Resources::path("PuzzleTexture/" + name + ".png");
    // The overload with an error code returns false on a file system error instead of throwing, so
    // that case also ends at the default picture.
    if (!std::filesystem::is_regular_file(file, ec)) {
        pf::log::warning("Puzzle: no picture \"{}\"; showing {}", name, keys::PuzzleTextureNameBoardDefault);
        file = pf::Resources::path(std::string("PuzzleTexture/") + keys::PuzzleTextureNameBoardDefault + ".png");
    }
    return pf::Texture::load(file);
}

void UIPuzzleGame::start() {
    GetLinkID();
}

void UIPuzzleGame::update() {
    // The back key puts the whole picture away, else leads back to the puzzle menu (also from
    // the pause and result panels).
    if (!pf::input().getKeyDown(pf::Key::Back)) return;
    if (pf::GameObject* peek = PeekPanel.get(); peek && peek->activeSelf())
        HidePeek();
    else
        ExitGame();
}

void UIPuzzleGame::GetLinkID() {
    std::string picture = pf::prefs().getString(keys::PuzzleTextureName, keys::PuzzleTextureNameDefault);
    // The link first points to this app, so it is usable even when the picture promotes none; icon
    // and title then keep their earlier values.
    LinkUrl = std::string(kStoreLink) + std::string(ApplicationIdentifier);
    int32_t app = promotedAppForPicture(picture);
    if (app < 0) return;
    IconId = app;
    LinkUrl = std::string(kStoreLink) + std::string(promotedApp(app).packageId);
    GameName = std::string(promotedApp(app).title);
}

void UIPuzzleGame::PauseGame() {
    // Scale 0 stops whatever runs on scaled time; the back key is still read in update().
    pf::Time::setTimeScale(0);
    setShown(PausePanel, true);
}

void UIPuzzleGame::ResumeGame() {
    pf::Time::setTimeScale(1);
    setShown(PausePanel, false);
}

void UIPuzzleGame::ResetGame() {
    pf::Time::setTimeScale(1);
    setShown(PausePanel, false);
    setShown(FailedPanel, false);
    // The board deals again with the full time.
    if (auto* board = world().findObjectOfType<pf::kits::PicturePuzzle>()) board->restart();
}

void UIPuzzleGame::ShowPeek() {
    // Peeking ends the pause, so game time runs on while the whole picture is shown, and
    // HidePeek() does not return to the pause panel.
    pf::Time::setTimeScale(1);
    setShown(PausePanel, false);
    setShown(PeekPanel, true);
}

void UIPuzzleGame::HidePeek() {
    setShown(PeekPanel, false);
}

void UIPuzzleGame::GameFailed() {
    setShown(FailedPanel, true);
}

void UIPuzzleGame::GameFinished() {
    setShown(SuccessPanel, true);
    // IconId may lie outside the icon list; the picture set in the scene then stays.
    if (auto* img = GameIconImage.get(); img && IconId >= 0 && static_cast<size_t>(IconId) < GameIcons.size())
        img->texture = GameIcons[static_cast<size_t>(IconId)];
    if (auto* t = GameNameText.get()) t->text = GameName;
    if (auto* s = SoundSource.get(); s && victoryClip) s->playOneShot(victoryClip);
    setShown(FireWorks, true);
}

void UIPuzzleGame::DownLoad() {
    pf::device().openURL(LinkUrl);
}

void UIPuzzleGame::ExitGame() {
    // The time scale does not belong to this component, so leaving from the pause panel without
    // this line would carry the standstill into the next scene.
    pf::Time::setTimeScale(1);
    // With an ads manager the menu scene is passed to it instead of being loaded here.
    if (MobileAdsManager* ads = MobileAdsManager::Instance)
        ads->ShowInterstitialAds(sceneNames::PuzzleMenu);
    else
        pf::sceneManager().loadScene(sceneNames::PuzzleMenu);
}

void UIPuzzleGame::setShown(const pf::Ref<pf::GameObject>& panel, bool on) {
    if (pf::GameObject* go = panel.get()) go->setActive(on);
}

std::string UIPuzzleGame::dumpState() const {
    nlohmann::json j;
    j["IconId"] = IconId;
    j["GameName"] = GameName;
    j["LinkUrl"] = LinkUrl;
    return j.dump();
}

}  // namespace pet
