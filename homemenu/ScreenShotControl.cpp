/*
 * Takes a photo of the scene, shows it in a panel and lets the player save, share or close it.
 * CaptureRenderTexture pauses the game, may hide the banner, and leaves the PNG bytes and the
 * target path in tempBytes and tempPath. The other operations work on that state and set the time
 * scale back to 1. Saving and closing also hide the panel and may bring the banner back, while
 * sharing leaves both as they are.
 */
#include "homemenu/ScreenShotControl.h"

#include <fmt/format.h>

#include <cmath>

#include "ads/MobileAdsManager.h"
#include "homemenu/UIOutDoor.h"
#include "homemenu/registration_internal.h"
#include "pethome/PlayerAniController.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/log/log.h"
#include "platform/time/time.h"
#include "progress/PlayerPrefsKey.h"

namespace pet {

void registerScreenShotControlOperations() {
    static const pf::Methods<ScreenShotControl> kMethods{
        "ScreenShotControl",
        {{"CaptureRenderTexture", &ScreenShotControl::CaptureRenderTexture},
         {"SaveScreenShot", &ScreenShotControl::SaveScreenShot},
         {"ShareTexture", &ScreenShotControl::ShareTexture},
         {"CloseScreenShot", &ScreenShotControl::CloseScreenShot}}};
}

namespace {

constexpr int32_t kBannerTop = 1;
constexpr int32_t kBannerBottom = 7;

bool landscape() {
    const pf::Screen& s = pf::screen();
    // The size test also catches landscape when the reported orientation is something other than
    // LandscapeLeft.
    return s.orientation == pf::ScreenOrientation::LandscapeLeft || s.width > s.height;
}

void setShown(const pf::Ref<pf::GameObject>& go, bool on) {
    if (auto* g = go.get()) g->setActive(on);
}

}  // namespace

PlayerAniController* ScreenShotControl::pet() {
    // Looked up on first use and kept; while the reference is empty, each call searches the world
    // again.
    if (!PlayerSet) PlayerSet = world().findObjectOfType<PlayerAniController>();
    return PlayerSet.get();
}

// The cases in which the photo takes the banner away, and closing it brings it back.
bool ScreenShotControl::hidesBanner() {
    PlayerAniController* p = pet();
    return (p && p->CurrentPlayerType == PlayerAniController::PlayerType::Rabbits) || landscape();
}

void ScreenShotControl::CaptureRenderTexture() {
    // A tap that lands on the screen UI must not also take a photo.
    if (PlayerPrefsKey::IsPointerOverScreenUI()) return;
    pet();
    pf::log::info("Screen.orientation = {}", pf::orientationName(pf::screen().orientation));
    if (hidesBanner()) {
        pf::log::info("=====HideBannerAds========");
        if (auto* ads = MobileAdsManager::Instance) ads->HideBannerAds();
    }
    pf::Camera* camera = CurrentCamera.get();
    if (!camera) camera = pf::Camera::main();
    IsTakeShot = true;
    // The game stands still from here until the photo is saved, shared or closed, so each way out,
    // including the failure below, has to set the scale back to 1.
    pf::Time::setTimeScale(0);

    // The product is cut to whole pixels: 1080 wide at a multiplier of 0.5 gives 540. Without a
    // camera both sizes are 0 and nothing is rendered.
    const int w = camera ? static_cast<int>(static_cast<float>(camera->pixelWidth()) * renderSizeMultiplier) : 0;
    const int h = camera ? static_cast<int>(static_cast<float>(camera->pixelHeight()) * renderSizeMultiplier) : 0;
    // The photos live in the app's own storage; the directory exists before the name is made.
    pf::device().createDirectories(".");
    // The name is fixed now, so a date in it is the time of the shot and not of saving; the file
    // itself is written only by SaveScreenShot.
    const std::string path = (pf::device().dataDir() / fileName(camera, w, h)).string();

    std::vector<uint8_t> rgb;
    // Each stage passes an empty result on to the next, so the one check of `picture` covers a
    // missing camera and a failed render, encoding or decoding. The preview is decoded from the
    // PNG itself and so shows the very bytes that are saved or shared.
    if (camera) rgb = pf::renderer().renderCameraRgb(world(), *camera, w, h);
    std::vector<uint8_t> png = rgb.empty() ? std::vector<uint8_t>{} : pf::encodePng(rgb, w, h, 3);
    std::shared_ptr<pf::Texture> picture = png.empty() ? nullptr : pf::Texture::decode(png, "ScreenShot");
    if (!picture) {
        // Nothing to show: the game must not stay paused behind a panel that never opens.
        pf::log::error("ScreenShotControl: the photo could not be taken ({})", camera ? "no picture" : "no camera");
        IsTakeShot = false;
        pf::Time::setTimeScale(1);
        restoreBanner();
        return;
    }
    tempPath = path;
    tempBytes = std::move(png);
    if (auto* shot = TextureShot.get()) shot->texture = picture;
    setShown(ScreenShotPanel, true);
    tempTexture = picture;
    IsTakeShot = false;
}

// Joins the parts that are switched on, in the order name, camera, date, size. With customName
// "pet", a camera object "Main", no date and a 540x960 render texture the result is
// "pet_Main_540x960.png".
std::string ScreenShotControl::fileName(const pf::Camera* camera, int width, int height) const {
    std::string name = customName;
    if (name.empty()) {
        // The second-to-last part of the data path split at "/".
        const std::string data = pf::device().dataPath();
        // "/data/app/pet/base.apk" splits into "", "data", "app", "pet" and "base.apk", which
        // gives "pet". A path without a slash has a single part and leaves the name empty.
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t at; (at = data.find('/', start)) != std::string::npos; start = at + 1)
            parts.push_back(data.substr(start, at - start));
        parts.push_back(data.substr(start));
        if (parts.size() >= 2) name = parts[parts.size() - 2];
    }
    if (includeCamName) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "_" + a temporary.
        name += '_';
        name += camera ? std::string_view(camera->gameObject().name) : std::string_view("CameraName");
    }
    if (includeDate) {
        const pf::DateTime t = pf::Time::now();
        name += fmt::format("_{:04}-{:02}-{:02}-{:02}-{:02}-{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    if (includeResolution) {
        if (!camera) {
            name += "_-x-";
        } else if (captureMethod == CaptureMethod::RenderTexture) {
            name += fmt::format("_{}x{}", width, height);
        } else {
            name += fmt::format("_{}x{}", camera->pixelWidth() * captureSizeMultiplier,
                                camera->pixelHeight() * captureSizeMultiplier);
        }
    }
    name += fileType == FileType::PNG ? ".png" : ".jpg";
    return name;
}

// A missing photo or a failed write is only logged; the game resumes and the panel closes either
// way. The bytes stay in memory afterwards.
void ScreenShotControl::SaveScreenShot() {
    pf::Time::setTimeScale(1);
    if (PlayerAniController* p = pet()) p->EnterScreen();
    if (tempBytes.empty())
        pf::log::error("ScreenShotControl: there is no photo to save");
    else if (!pf::device().writeAll(tempPath, std::span<const uint8_t>(tempBytes)))
        pf::log::error("ScreenShotControl: cannot write the photo to {}", tempPath);
    setShown(ScreenShotPanel, false);
    restoreBanner();
}

void ScreenShotControl::ShareTexture() {
    pf::Time::setTimeScale(1);
    const std::string text =
        "I find a cool Talking Game, the link is market://details?id=" + pf::device().applicationIdentifier() +
        " . Wish play with you.Come join me! ";
    pf::device().share("Share to Friends", text, "Share via...", tempBytes);
}

void ScreenShotControl::CloseScreenShot() {
    pf::Time::setTimeScale(1);
    pet();
    // Drops the photo, so a later save finds nothing to write and logs that instead.
    tempBytes.clear();
    setShown(ScreenShotPanel, false);
    restoreBanner();
}

// Asks hidesBanner again, so a banner that the photo had no reason to hide is not requested a
// second time. The menu must also want a banner, and its isBannerTop picks the edge.
void ScreenShotControl::restoreBanner() {
    if (!hidesBanner()) return;
    auto* ads = MobileAdsManager::Instance;
    UIOutDoor* menu = UIOutDoor::instance.get();
    if (!ads || !menu || !menu->isShowBanner) return;
    ads->ShowBannerAds(menu->isBannerTop ? kBannerTop : kBannerBottom);
}

}  // namespace pet
