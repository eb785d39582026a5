// The composed pets as a camera close to them draws them: where two round parts of different
// colours meet, the line between them is smooth, not the saw-tooth of coarse facets crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/render/render.h"
#include "tests/support/headless.h"

namespace {

using namespace pf;

constexpr int kSize = 600;

// How far the line strays from its own local average (pixels): a smooth curve stays within a
// pixel or two of it, facets crossing leave teeth.
float jaggedness(const std::vector<float>& ys) {
    constexpr int kHalf = 20;
    float worst = 0;
    for (int i = kHalf; i + kHalf < static_cast<int>(ys.size()); ++i) {
        float sum = 0;
        for (int k = -kHalf; k <= kHalf; ++k) sum += ys[static_cast<size_t>(i + k)];
        worst = std::max(worst, std::abs(ys[static_cast<size_t>(i)] - sum / (2 * kHalf + 1)));
    }
    return worst;
}

}  // namespace

TEST(ModelPictureTest, TheHuskysChestMeetsItsBodyInASmoothLine) {
    testing_support::HeadlessOptions o;
    o.scene = "GameScene";
    testing_support::Headless h(o);
    h.seconds(3.5f);  // past the entrance walk: the pet sits at its spot facing the camera
    GameObject* husky = h.world().find("Husky");
    ASSERT_NE(husky, nullptr);
    GameObject& eye = h.world().create("CloseCamera");
    auto& camera = eye.add<Camera>();
    camera.fieldOfView = 12;
    camera.depth = 100;
    eye.transform().setPosition(husky->transform().position() + Vec3{0, 0.6f, -3.2f});
    eye.transform().setRotation(math::euler(4, 0, 0));
    const std::vector<uint8_t> rgb = renderer().renderCameraRgb(h.world(), camera, kSize, kSize);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kSize * kSize * 3)) << "no picture: is there an off-screen context?";
    auto bright = [&](int x, int yFromTop) {
        const size_t i = (static_cast<size_t>(kSize - 1 - yFromTop) * kSize + static_cast<size_t>(x)) * 3;
        return (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3;
    };
    // Down each column from the white chest to where the grey body begins: the chest's lower line.
    std::vector<float> xs, ys;
    for (int x = kSize * 35 / 100; x <= kSize * 65 / 100; ++x) {
        int y = kSize * 30 / 100;
        if (bright(x, y) < 190) continue;  // not on the chest here
        while (y < kSize * 80 / 100 && bright(x, y) >= 165) ++y;
        xs.push_back(static_cast<float>(x - kSize / 2) / kSize);
        ys.push_back(static_cast<float>(y));
    }
    ASSERT_GT(xs.size(), static_cast<size_t>(kSize / 5)) << "the chest is not where the camera looks";
    EXPECT_LT(jaggedness(ys), 4.0f) << "the chest's lower line zigzags (pixels off a smooth curve)";
}
