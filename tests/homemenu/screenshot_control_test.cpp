// The pet photo in the home scene: its size and file name, the panel and the pause, save,
// share and close, the banner around it, and a photo that cannot be taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ads/MobileAdsManager.h"
#include "homemenu/ScreenShotControl.h"
#include "homemenu/UIOutDoor.h"
#include "pethome/PlayerAniController.h"
#include "platform/device/device.h"
#include "platform/render/material.h"
#include "tests/support/headless.h"

using pet::ScreenShotControl;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

class ScreenShotTest : public ::testing::Test {
protected:
    // Each side is changed on its own: 1080 becomes 270 and 1920 becomes 480, which keeps the
    // proportions, and other values pass through. A test that asks for 480 by 270 gets exactly
    // that. The scene name is always replaced.
    void boot(HeadlessOptions o = {}) {
        o.scene = "GameScene";
        o.screenWidth = o.screenWidth == 1080 ? 270 : o.screenWidth;  // small pictures keep the test quick
        o.screenHeight = o.screenHeight == 1920 ? 480 : o.screenHeight;
        h.reset();
        h = std::make_unique<Headless>(o);
        h->seconds(1);
    }
    // Looked up anew on each call, so it follows the current boot and no test holds on to a
    // control of an earlier one.
    ScreenShotControl& photo() {
        ScreenShotControl* p = h->find<ScreenShotControl>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    bool panelShown() { return h->world().find("ScreenShotPanel") != nullptr; }
    float timeScale() { return h->world().clock().timeScale(); }

    std::unique_ptr<Headless> h;
};

// Read in binary mode so that no byte is changed on the way. The empty braces are the
// end-of-stream iterator; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(ScreenShotTest, PhotoIsTheCameraSizeTimesTheMultiplierAndShowsInThePausedPanel) {
    for (float multiplier : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(multiplier);
        boot();
        // Set after the boot and before the click, since the picture's size is worked out when the
        // photo is taken.
        photo().renderSizeMultiplier = multiplier;
        h->clickUi("CaptureRenderTexture");
        ASSERT_TRUE(photo().hasPhoto());
        EXPECT_TRUE(panelShown());
        // The flag must be down again once the photo is there.
        EXPECT_FALSE(photo().IsTakeShot);
        EXPECT_EQ(timeScale(), 0) << "the game waits while the photo is on screen";
        // For 0.5 this gives 135 by 240, for 2 it gives 540 by 960. The same numbers have to
        // appear in the picture, in the panel's texture and in the file name.
        const int w = static_cast<int>(270 * multiplier), hgt = static_cast<int>(480 * multiplier);
        auto picture = pf::Texture::decode(photo().photoBytes(), "photo");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, w);
        EXPECT_EQ(picture->height, hgt);
        ASSERT_TRUE(photo().TextureShot);
        EXPECT_EQ(photo().TextureShot->texture->width, w) << "the panel shows the decoded photo";
        const std::string name = std::filesystem::path(photo().photoPath()).filename().string();
        // Only the end of the name is compared, from the camera's name on; what stands before it
        // is left open. The time in it is the same for all three multipliers, which holds only
        // while each boot starts the headless clock at the same moment.
        EXPECT_TRUE(name.find("_Main Camera_2026-12-23-09-00-01_" + std::to_string(w) + "x" + std::to_string(hgt) +
                              ".png") != std::string::npos)
            << name;
    }
}

TEST_F(ScreenShotTest, SaveWritesADecodablePngCloseDropsThePhoto) {
    boot();
    h->clickUi("CaptureRenderTexture");
    ASSERT_TRUE(photo().hasPhoto());
    // Taken before saving, so that the file is looked for where the photo said it would go,
    // whatever the control keeps afterwards.
    const std::filesystem::path path = photo().photoPath();
    h->clickUi("SaveScreenShot");
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(timeScale(), 1);
    ASSERT_TRUE(std::filesystem::exists(path));
    // Decoding the file shows that a whole picture was written, which its existence alone would
    // not.
    auto saved = pf::Texture::decode(readFile(path), path.string());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 270);

    h->clickUi("CaptureRenderTexture");
    ASSERT_TRUE(panelShown());
    h->clickUi("CloseScreenShot");
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(photo().hasPhoto()) << "closing drops the photo";
    EXPECT_EQ(timeScale(), 1);
    h->log().clear();
    // Called directly, because the panel with the save button is closed by now. With the log
    // emptied just before, the message can only come from this call.
    photo().SaveScreenShot();
    EXPECT_TRUE(h->log().contains("there is no photo to save"));
}

TEST_F(ScreenShotTest, BackKeyClosesThePhotoAndShareKeepsItOpen) {
    boot();
    h->clickUi("CaptureRenderTexture");
    h->clickUi("ShareTexture");
    EXPECT_TRUE(panelShown()) << "sharing leaves the panel open";
    // Sharing ends the pause although the panel stays, so an open photo panel does not always mean
    // a time scale of 0.
    EXPECT_EQ(timeScale(), 1);
    EXPECT_TRUE(h->log().contains("Share to Friends"));
    // The key closes the photo and drops it, as the close button does.
    h->key(pf::Key::Back);
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(photo().hasPhoto());
}

TEST_F(ScreenShotTest, BannerGoesAndComesBackOnlyInLandscape) {
    struct Case {
        bool landscape;
        bool hiddenWhileShown;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.landscape ? "landscape" : "portrait");
        HeadlessOptions o;
        o.screenWidth = c.landscape ? 480 : 270;
        o.screenHeight = c.landscape ? 270 : 480;
        boot(o);
        auto& ads = h->world().create("AdsManager").add<pet::MobileAdsManager>();
        // The manager was added after the boot, when the menu had already started without one, so
        // the banner has to be asked for here.
        pet::UIOutDoor::instance->ShowBannerAds();
        h->seconds(0.5f);
        ASSERT_TRUE(ads.showBannerDown);
        h->clickUi("CaptureRenderTexture");
        ASSERT_TRUE(panelShown());
        // In portrait the banner stays up beside the photo. The log is not emptied before the next
        // check, so there no hiding at all may have been logged up to this point.
        EXPECT_EQ(!ads.showBannerDown, c.hiddenWhileShown);
        EXPECT_EQ(h->log().contains("=====HideBannerAds========"), c.hiddenWhileShown);
        h->clickUi("CloseScreenShot");
        // In landscape the banner has to be shown again by closing; in portrait it never went.
        EXPECT_TRUE(ads.showBannerDown) << "the menu's banner is back";
    }
}

TEST_F(ScreenShotTest, APhotoThatCannotBeTakenLeavesTheGameRunning) {
    boot();
    // Switched off only after the boot, so that the scene starts as usual and just the photo
    // fails.
    h->world().find("Main Camera")->setActive(false);  // no camera to photograph
    h->clickUi("CaptureRenderTexture");
    EXPECT_FALSE(photo().hasPhoto());
    EXPECT_FALSE(panelShown());
    // A flag left up after the failure would leave the control in the middle of a shot that never
    // ends.
    EXPECT_FALSE(photo().IsTakeShot);
    // With no panel to close, a pause left behind here would have no button to end it.
    EXPECT_EQ(timeScale(), 1);
    EXPECT_TRUE(h->log().contains("the photo could not be taken"));
}
