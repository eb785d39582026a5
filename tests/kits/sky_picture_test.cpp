// Pictures of a small outdoor test scene (ground, a box, a lamp post) under the sky kit at four
// hours and in rain: what a child would see differ must differ. PET_SKY_PICTURES=DIR keeps the
// pictures there for a look; otherwise they go to a temporary directory that is removed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/kits/sky.h"
#include "platform/render/render.h"
#include "tests/support/headless.h"

using namespace pf;
using namespace pf::kits;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

constexpr int kWidth = 360, kHeight = 640;

struct Rgb {
    int r = 0, g = 0, b = 0;
    // The weights sum to 10000, so the result stays in 0…255 like the channels. {100, 150, 200}
    // gives 1429800 / 10000 = 142, the fraction dropped.
    int luminance() const { return (2126 * r + 7152 * g + 722 * b) / 10000; }
};

// The screen has to match kWidth and kHeight, because at() and the pixel counts below work out
// byte offsets from them.
HeadlessOptions screen() {
    HeadlessOptions o;
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    return o;
}

class SkyPictureTest : public ::testing::Test {
protected:
    SkyPictureTest() : h_(screen()) {
        const char* keep = std::getenv("PET_SKY_PICTURES");
        // A variable that is set but empty counts as not set, so the pictures then go to the
        // temporary directory.
        keep_ = keep && *keep;
        dir_ = keep_ ? std::filesystem::path(keep) : testing_support::makeTempDir("sky-pictures");
        std::filesystem::create_directories(dir_);

        GameObject& cam = world().create("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().setPosition({0, 2.2f, -7});
        cam.transform().lookAt({0, 1.6f, 0});
        camera_ = &cam.add<Camera>();
        camera_->farClipPlane = 300;
        world().create("Sun").add<Light>();

        MeshRenderer& ground = renderer("Ground", Mesh::plane({80, 80}), {0.36f, 0.62f, 0.3f, 1});
        ground.transform().setPosition({0, 0, 20});
        renderer("Box", Mesh::box({1.2f, 1.2f, 1.2f}), {0.8f, 0.45f, 0.25f, 1})
            .transform()
            .setPosition({1.6f, 0.6f, 0});
        renderer("Pole", Mesh::cylinder(0.07f, 3), {0.25f, 0.25f, 0.28f, 1}).transform().setPosition({-1.6f, 1.5f, 0});
        renderer("Head", Mesh::sphere(0.32f), {0.35f, 0.35f, 0.32f, 1}).transform().setPosition({-1.6f, 3.1f, 0});
        MeshRenderer& glow = renderer("Glow", Mesh::sphere(0.36f), {1, 0.9f, 0.6f, 1});
        glow.transform().setPosition({-1.6f, 3.1f, 0});
        glow.material()->enableKeyword("_EMISSION");
        glow.material()->setColor("_EmissionColor", {1, 0.85f, 0.45f, 1});

        // A hydrant whose water arcs towards the camera, running only for its own picture.
        renderer("Hydrant", Mesh::cylinder(0.15f, 0.6f), {0.8f, 0.12f, 0.1f, 1})
            .transform()
            .setPosition({0.2f, 0.3f, 0});
        GameObject& spout = world().create("Water");
        spout.transform().setPosition({0.2f, 0.55f, -0.1f});
        water_ = &spout.add<ParticleSystem>();
        // Stopped here so that the shots before play() hold no water; the midday picture is the
        // zero that the water count is compared with.
        water_->stop();
        water_->shape = ParticleSystem::Shape::Cone;
        water_->coneAngle = 6;
        water_->startVelocity = {-1.4f, 3.2f, -1.6f};
        water_->speedSpread = 0.1f;
        water_->gravityModifier = 1;
        water_->rateOverTime = 600;
        water_->startLifetime = 0.9f;
        water_->startSize = 0.08f;
        water_->lengthScale = 0.03f;
        water_->startColor = {0.75f, 0.88f, 1, 0.85f};
        water_->blend = Material::Blend::Alpha;

        sky_ = &world().create("Sky").add<SkyWeather>();
        // A day length of 0 holds the clock, so the hour that shoot() sets is still the hour when
        // the picture is taken.
        sky_->dayLengthSeconds = 0;
        auto& lamp = world().create("Lamp").add<DayNightSwitch>();
        // The glow sphere (radius 0.36) encloses the head (0.32). With the glow switched off by
        // day, the dull head shows at the same spot.
        lamp.objects = {&glow.gameObject()};
        h_.frames(2);
    }
    ~SkyPictureTest() override {
        if (keep_) return;
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(dir_, ec);
    }

    World& world() { return h_.world(); }

    MeshRenderer& renderer(const std::string& name, std::shared_ptr<Mesh> mesh, Color color) {
        auto& mr = world().create(name).add<MeshRenderer>();
        mr.mesh = std::move(mesh);
        mr.material()->setColor("_Color", color);
        return mr;
    }

    // The ASSERT macros need a function returning void, so the picture is left in pixels_ for at()
    // and atWorld(). Each call replaces the one before.
    void shoot(const std::string& name, float hour, int preset) {
        sky_->setHour(hour);
        sky_->overrideWeather(preset);
        h_.frames(30);  // a second: the rain fills its fall
        ASSERT_TRUE(h_.engine().screenshot((dir_ / (name + ".png")).string()));
        int w = 0, h = 0;
        pixels_ = h_.engine().renderer().frameRgb(w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }
    // Rows are kWidth pixels of three bytes, and y counts up from the bottom of the picture. (180,
    // 620) starts at byte (620 * 360 + 180) * 3 = 670140. There is no range check, so the point
    // must lie inside the picture.
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The point must be in the camera's view, since its screen position is used as a pixel index
    // with just the fraction cut off.
    Rgb atWorld(Vec3 p) const {
        const Vec3 s = camera_->worldToScreenPoint(p);
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    Headless h_;
    bool keep_ = false;
    std::filesystem::path dir_;
    Camera* camera_ = nullptr;
    SkyWeather* sky_ = nullptr;
    ParticleSystem* water_ = nullptr;
    std::vector<uint8_t> pixels_;
};

TEST_F(SkyPictureTest, MorningMiddayEveningNightAndRainLookApart) {
    struct Shot {
        Rgb sky, ground, glow;
        // A copy of its own, because the next shot overwrites pixels_ and the streak and water
        // counts come after all five.
        std::vector<uint8_t> pixels;
    };
    auto take = [&](const std::string& name, float hour, int preset) {
        shoot(name, hour, preset);
        // The sky is read 20 rows below the top edge. The line of sight to the ground point passes
        // z = 0 at height 0.66, just over the 0.6 hydrant. The last point is the front of the glow
        // sphere, 0.36 before its centre.
        return Shot{at(kWidth / 2, kHeight - 20), atWorld({0, 0, 3}), atWorld({-1.6f, 3.1f, -0.36f}), pixels_};
    };
    // Rain shares midday's hour, so any difference between those two comes from the weather and
    // not from the sun.
    const Shot morning = take("morning", 8, 0), midday = take("midday", 12.75f, 0), evening = take("evening", 18, 0),
               night = take("night", 22, 0), rain = take("rain", 12.75f, 6);

    // Midday: a blue sky, the brightest ground. Evening: a warm sky. Night: dark, the lamp lit.
    EXPECT_GT(midday.sky.b, midday.sky.r + 40);
    EXPECT_GT(evening.sky.r, evening.sky.b + 40);
    EXPECT_LT(night.sky.luminance(), 30);
    EXPECT_GT(morning.sky.luminance(), night.sky.luminance() + 100);
    EXPECT_GT(midday.ground.luminance(), evening.ground.luminance());
    EXPECT_GT(evening.ground.luminance(), night.ground.luminance() + 30);
    // Same pixel, same limit: by night it shows the lit glow sphere, by day the grey head behind
    // it.
    EXPECT_GT(night.glow.r, 200);
    EXPECT_LT(midday.glow.r, 200);

    // Rain: a greyer, darker sky and streaks over the scene, which no clear midday shows.
    EXPECT_LT(rain.sky.b - rain.sky.r, (midday.sky.b - midday.sky.r) / 2);
    EXPECT_LT(rain.ground.luminance(), midday.ground.luminance());
    // Thin streaks: pixels brighter than both side neighbours by a clear step.
    auto streaks = [](const std::vector<uint8_t>& rgb) {
        int n = 0;
        auto lum = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
            return (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3;
        };
        // x stops one short of both edges so that each pixel has two neighbours. Values 100, 110,
        // 102 count once; 100, 110, 110, 102 count nothing, so a plain edge between two surfaces
        // is no streak.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x)
                if (lum(x, y) > lum(x - 1, y) + 6 && lum(x, y) > lum(x + 1, y) + 6) ++n;
        return n;
    };
    EXPECT_GT(streaks(rain.pixels), 200);
    EXPECT_LT(streaks(midday.pixels), 20);

    // The hydrant's water: pale blue over the green ground, where a clear midday has none.
    water_->play();
    const Shot water = take("water", 12.75f, 0);
    auto watery = [](const std::vector<uint8_t>& rgb) {
        int n = 0;
        // Covers the lower half of the picture, rows 0 to 319, which keeps the blue sky out of the
        // count. The grass fails the last condition, being greener than it is blue.
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * (kHeight / 2) * 3; i += 3)
            if (rgb[i + 2] > 150 && rgb[i + 2] > rgb[i] + 20 && rgb[i + 2] > rgb[i + 1]) ++n;
        return n;
    };
    EXPECT_GT(watery(water.pixels), 300);
    EXPECT_EQ(watery(midday.pixels), 0);
}

}  // namespace
