// The home scene as a child sees it, in pictures: the pet is drawn where the camera shows it,
// its eyes close on the eye blend shape, and the same run gives the same picture. No golden
// images: each check compares the scene with itself changed in one way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "pethome/PlayerAniController.h"
#include "platform/render/render.h"
#include "tests/support/headless.h"

using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Renders the running home scene to RGB bytes and compares pictures by their mean colour
// difference in small squares. home() starts a headless run at a fixed size, cameraPicture() draws
// the main camera's view, and difference() measures one spot. Two tests change one thing between
// two pictures with no frame in between, so a difference comes from that change; the third
// compares whole frames of two separate runs.
constexpr int kW = 270, kH = 480;

std::unique_ptr<Headless> home() {
    HeadlessOptions o;
    o.scene = "GameScene";
    o.screenWidth = kW;
    o.screenHeight = kH;
    auto h = std::make_unique<Headless>(o);
    h->seconds(2);
    return h;
}

std::vector<uint8_t> cameraPicture(Headless& h) {
    pf::Camera* cam = pf::Camera::main();
    // ASSERT_NE cannot be used in a function that returns a value, so a missing camera gives an
    // empty picture, which the callers catch by its size.
    EXPECT_NE(cam, nullptr);
    return cam ? pf::renderer().renderCameraRgb(h.world(), *cam, kW, kH) : std::vector<uint8_t>{};
}

// How much a square of pixels around a screen point differs between two pictures (0…255).
float difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, pf::Vec2 at, int half) {
    float sum = 0;
    int n = 0;
    // The square has 2 * half + 1 pixels a side: half 2 gives 25 pixels and 75 colour values.
    for (int y = static_cast<int>(at.y) - half; y <= static_cast<int>(at.y) + half; ++y)
        for (int x = static_cast<int>(at.x) - half; x <= static_cast<int>(at.x) + half; ++x) {
            // Pixels off the picture are left out of the mean as well as the sum; a square wholly
            // outside gives 0.
            if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
            // Rows are packed at three bytes a pixel: (10, 470) starts at (470 * 270 + 10) * 3 =
            // 380730. Both pictures must be kW by kH, as nothing here checks their length.
            const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 3;
            // The bytes are promoted to int before subtracting, so a negative difference does not
            // wrap.
            for (int c = 0; c < 3; ++c) sum += static_cast<float>(std::abs(a[i + c] - b[i + c]));
            n += 3;
        }
    return n ? sum / static_cast<float>(n) : 0;
}

}  // namespace

TEST(HomePictureTest, ThePetIsDrawnWhereTheCameraShowsIt) {
    auto h = home();
    const auto withPet = cameraPicture(*h);
    ASSERT_EQ(withPet.size(), static_cast<size_t>(kW * kH * 3)) << "no picture: is there an off-screen context?";
    pf::GameObject* model = h->world().find("Husky/player_skin");
    ASSERT_NE(model, nullptr);
    model->setActive(false);
    const auto withoutPet = cameraPicture(*h);
    ASSERT_EQ(withoutPet.size(), withPet.size());
    struct Case {
        const char* zone;
        float atLeast;
    };
    for (const Case c : {Case{"Head", 20}, Case{"Belly", 20}, Case{"LeftFeet", 10}, Case{"RightFeet", 10}}) {
        SCOPED_TRACE(c.zone);
        EXPECT_GT(difference(withPet, withoutPet, h->screenPointOf(c.zone), 2), c.atLeast)
            << "the pet's colour is not where the camera puts its " << c.zone;
    }
    // Well away from the pet nothing changes.
    EXPECT_LT(difference(withPet, withoutPet, {10, kH - 10}, 3), 1);
}

TEST(HomePictureTest, TheEyeBlendShapeClosesTheEyesInThePicture) {
    auto h = home();
    auto* pet = h->find<pet::PlayerAniController>();
    ASSERT_NE(pet, nullptr);
    pf::SkinnedMeshRenderer* face = pet->BlendShapes.get();
    ASSERT_NE(face, nullptr);
    // Sets the open state explicitly, as the run so far may have left another weight on this
    // shape.
    face->setBlendShapeWeight(4, 0);
    const auto open = cameraPicture(*h);
    face->setBlendShapeWeight(4, 100);
    const auto closed = cameraPicture(*h);
    ASSERT_EQ(open.size(), closed.size());
    ASSERT_FALSE(open.empty());
    const pf::Vec2 head = h->screenPointOf("Head");
    // The mean is over 25 by 25 pixels, most of which need not change, so a small threshold is
    // enough.
    EXPECT_GT(difference(open, closed, head, 12), 1) << "closing the eyes changes nothing around the head";
    EXPECT_LT(difference(open, closed, {10, 10}, 3), 0.5f) << "and nothing far from it";
}

TEST(HomePictureTest, TheSameRunGivesTheSamePicture) {
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run) {
        // A new Headless for each run, so the second does not carry on from the first.
        auto h = home();
        h->seconds(1.5f);
        int w = 0, hgt = 0;
        // The screenshot comes first, and frameRgb then fills in the size along with the pixels.
        ASSERT_TRUE(h->engine().screenshot((h->dataDir() / "shot.png").string()));
        auto frame = pf::renderer().frameRgb(w, hgt);
        ASSERT_EQ(w, kW);
        ASSERT_EQ(hgt, kH);
        if (run == 0)
            first = frame;
        else
            EXPECT_TRUE(frame == first) << "two identical runs drew different pictures";
    }
}
