// F9 writes the screen to the first free "screenshot<n>.png" of the data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/material.h"
#include "tests/support/headless.h"

// Runs the game scene headless on a small screen, presses F9 twice and decodes the file each press
// leaves in the data directory. The presses build on each other: the first takes number 1, and the
// second finds 1 and the planted 2 in use and moves on to 3.
TEST(TakeScreenshotTest, F9WritesTheScreenToTheFirstFreeNumber) {
    testing_support::HeadlessOptions o;
    o.scene = "GameScene";
    o.screenWidth = 270;
    o.screenHeight = 480;
    testing_support::Headless h(o);
    h.seconds(1);
    const auto dir = h.dataDir();
    // Plain text instead of a picture, so that an overwrite would show in the comparison at the
    // end.
    std::ofstream(dir / "screenshot2.png") << "taken before";

    struct Case {
        const char* written;
    };
    for (const Case c : {Case{"screenshot1.png"}, Case{"screenshot3.png"}}) {
        SCOPED_TRACE(c.written);
        h.key(pf::Key::F9);
        h.frames(1);
        ASSERT_TRUE(std::filesystem::exists(dir / c.written));
        std::ifstream in(dir / c.written, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto picture = pf::Texture::decode(bytes, c.written);
        ASSERT_TRUE(picture) << "not a picture";
        EXPECT_EQ(picture->width, 270);
        EXPECT_EQ(picture->height, 480);
    }
    std::ifstream kept(dir / "screenshot2.png");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "taken before") << "an existing file is never overwritten";
}
