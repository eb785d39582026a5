/*
 * Checks the sky kit by its numbers, without taking pictures. The look functions clearSkyAt and
 * withWeather are tested on their own, from an hour or a preset to colours and light. SkyWeather
 * and DayNightSwitch run in a small world whose clock the tests push forward frame by frame, so
 * game time is exact and nothing waits. Components are set up before the first frame, because that
 * frame runs their start. Events are collected through callbacks and compared with the expected
 * list afterwards.
 */
#include "platform/kits/sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

using namespace pf;
using namespace pf::kits;

namespace {

float luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

TEST(SkyLookTest, SunAndColoursThroughTheDay) {
    // One hour with the range each value must fall in; ranges leave room to retune the colours
    // without rewriting the test.
    struct Case {
        const char* name;
        float hour;
        float minElevation, maxElevation;
        bool warmSky;  // red above blue: dawn and evening
        float minIntensity, maxIntensity;
        float minSkyLuminance, maxSkyLuminance;
    };
    // The odd 0.01 is slack for float rounding where the elevation sits at a limit: 60 at the top,
    // -50 at the bottom, 0 at dawn.
    const Case cases[] = {
        {"morning", 8, 5, 35, false, 0.8f, 1.0f, 0.5f, 0.9f},
        {"midday", 12.75f, 55, 60.01f, false, 1.0f, 1.2f, 0.5f, 0.7f},
        {"evening", 18, 5, 25, true, 0.5f, 0.9f, 0.35f, 0.7f},
        {"night", 23, -50.01f, -10, false, 0, 0.3f, 0, 0.06f},
        {"dawn", 6, -0.01f, 0.01f, true, 0.5f, 0.6f, 0.6f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkyLook l = clearSkyAt(c.hour);
        EXPECT_GE(l.elevation, c.minElevation);
        EXPECT_LE(l.elevation, c.maxElevation);
        // Compared for equality, so a cool hour with a red sky fails just as a warm hour with a
        // blue one does.
        EXPECT_EQ(l.sky.r > l.sky.b, c.warmSky) << l.sky.r << " " << l.sky.b;
        EXPECT_GE(l.lightIntensity, c.minIntensity);
        EXPECT_LE(l.lightIntensity, c.maxIntensity);
        EXPECT_GE(luminance(l.sky), c.minSkyLuminance);
        EXPECT_LE(luminance(l.sky), c.maxSkyLuminance);
        EXPECT_NEAR(glm::length(l.toLight), 1, 1e-4);
        // The light always comes from above: the sun by day, the moon by night.
        EXPECT_GE(l.toLight.y, -1e-4);
    }
    // The sun rises in the east and sets in the west.
    EXPECT_GT(clearSkyAt(7).toLight.x, 0.5f);
    EXPECT_LT(clearSkyAt(18).toLight.x, -0.5f);
    // A whole day later, and a negative hour, read as the same hour.
    EXPECT_FLOAT_EQ(clearSkyAt(31).elevation, clearSkyAt(7).elevation);
    // 31 - 24 = 7 and -17 + 24 = 7. The negative case needs its own check, as a plain fmod would
    // leave it at -17.
    EXPECT_FLOAT_EQ(clearSkyAt(-17).elevation, clearSkyAt(7).elevation);
}

TEST(SkyLookTest, CloudsDimTheSunAndGreyTheSky) {
    const SkyLook clear = clearSkyAt(12);
    WeatherPreset storm{"Stormy", 1, 0.03f, WeatherPreset::Precipitation::Rain, 100};
    const SkyLook dark = withWeather(clear, storm);
    EXPECT_LT(dark.lightIntensity, clear.lightIntensity * 0.5f);
    // Blue minus red measures how far the sky is from grey; full cover must take away more than
    // half of it.
    EXPECT_LT(dark.sky.b - dark.sky.r, (clear.sky.b - clear.sky.r) * 0.5f);
    EXPECT_FLOAT_EQ(dark.fogDensity, 0.03f);
    // Nonsense cover reads as none.
    WeatherPreset bad{"Bad", NAN, -1, WeatherPreset::Precipitation::None, 0};
    // NaN is false in every ordered comparison, so it can slip through a simple range check. The
    // negative fog must come out as 0 too.
    const SkyLook same = withWeather(clear, bad);
    EXPECT_FLOAT_EQ(same.lightIntensity, clear.lightIntensity);
    EXPECT_EQ(same.fogDensity, 0);
}

// A world with a sun, a main camera and a sky, stepped by hand.
class SkyWorldTest : public ::testing::Test {
protected:
    SkyWorldTest() {
        GameObject& cam = world.create("Main Camera");
        cam.tag = "MainCamera";
        camera = &cam.add<Camera>();
        sun = &world.create("Sun").add<Light>();
        skyObject = &world.create("Sky");
    }
    // Sets the fields before the first frame, when the start hour is taken over. A dayLength of 0
    // holds the hour still.
    SkyWeather& makeSky(float startHour, float dayLength) {
        SkyWeather& s = skyObject->add<SkyWeather>();
        s.startHour = startHour;
        s.dayLengthSeconds = dayLength;
        return s;
    }
    // The clock goes first so that updates see this step, and starts run before updates. Destroyed
    // objects go last, so something destroyed before a frame is gone once it returns.
    void frame(double dt = 0.1) {
        world.clock().beginFrame(dt, dt);
        world.runStarts();
        world.update();
        world.lateUpdate();
        world.flushDestroyed();
    }
    // Rounded, not cut off: 0.3 / 0.1 is slightly under 3 in floating point and would otherwise
    // lose a frame.
    void seconds(double s, double dt = 0.1) {
        for (int n = static_cast<int>(std::lround(s / dt)); n > 0; --n) frame(dt);
    }

    // Owns the objects that the pointers below refer to; skyObject is no longer valid once a test
    // has destroyed it and run a frame.
    World world;
    Camera* camera = nullptr;
    Light* sun = nullptr;
    GameObject* skyObject = nullptr;
};

TEST_F(SkyWorldTest, TheHourFollowsTheGameClockAndPlacesTheSun) {
    SkyWeather& sky = makeSky(5.5f, 240);  // ten game seconds an hour
    std::vector<int> hours;
    int nights = 0, days = 0;
    sky.hourPassed.add([&](int h) { hours.push_back(h); });
    sky.nightStarted.add([&] { ++nights; });
    sky.dayStarted.add([&] { ++days; });
    frame();
    // The first frame both starts the sky and advances it: 0.1 s at ten seconds an hour is 0.01 h,
    // so 5.5 becomes 5.51.
    EXPECT_NEAR(sky.hour(), 5.51f, 1e-3);
    EXPECT_TRUE(sky.isNight());

    seconds(30);
    EXPECT_NEAR(sky.hour(), 8.51f, 1e-3);
    // Thirty seconds are three hours, from 5.51 to 8.51, which crosses 6, 7 and 8. The hour it
    // started in is not reported.
    EXPECT_EQ(hours, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(days, 1);
    EXPECT_FALSE(sky.isNight());
    // The sun light points down from the morning sun, and the camera's sky is the look's.
    EXPECT_LT(sun->transform().forward().y, -0.2f);
    // A light's forward is the way its rays travel, so it is negated to compare with the direction
    // towards the sun. The dot product of two equal unit vectors is 1.
    EXPECT_NEAR(glm::dot(-sun->transform().forward(), sky.look().toLight), 1, 1e-3);
    EXPECT_EQ(camera->backgroundColor.b, sky.look().sky.b);

    // Time scale 0 stops the sky with the game.
    world.clock().setTimeScale(0);
    // Frames still run with the same step here, so the sky must go by scaled game time to stand
    // still.
    seconds(5);
    EXPECT_NEAR(sky.hour(), 8.51f, 1e-3);
    world.clock().setTimeScale(1);

    // Across midnight the hour wraps and the night begins once.
    sky.setHour(23.95f);
    // No frame has run since setHour, so the night is announced from within that call.
    EXPECT_EQ(nights, 1);
    hours.clear();
    seconds(1);
    // One second adds 0.1 h: 23.95 becomes 24.05 and wraps to 0.05. The hour is reported as 0, not
    // 24.
    EXPECT_NEAR(sky.hour(), 0.05f, 1e-3);
    EXPECT_EQ(hours, (std::vector<int>{0}));
}

TEST_F(SkyWorldTest, AFixedHourStaysAndBadHoursAreRefused) {
    SkyWeather& sky = makeSky(14, 0);
    frame();
    seconds(60);
    EXPECT_FLOAT_EQ(sky.hour(), 14);

    // Must exist before the call whose message it is to catch.
    log::Capture log;
    sky.setHour(NAN);
    EXPECT_FLOAT_EQ(sky.hour(), 14);
    EXPECT_TRUE(log.contains("SkyWeather: hour nan is not a number"));
    sky.setHour(26.5f);
    EXPECT_FLOAT_EQ(sky.hour(), 2.5f);
    EXPECT_TRUE(sky.isNight());
    // The sun is already dimmed though no frame has passed since setHour.
    EXPECT_LT(sun->intensity, 0.3f);

    // An hour set before start wins over the start hour.
    GameObject& other = world.create("Sky2");
    SkyWeather& early = other.add<SkyWeather>();
    early.dayLengthSeconds = 0;
    // Called before the frame that starts this sky, so its start must not put startHour in place
    // of the 20.
    early.setHour(20);
    frame();
    EXPECT_FLOAT_EQ(early.hour(), 20);
}

// The preset changes of automatic weather over `seconds` for a seed: (game second, preset).
std::vector<std::pair<int, int>> weatherRun(uint32_t seed, double seconds) {
    World world;
    GameObject& go = world.create("Sky");
    auto& sky = go.add<SkyWeather>();
    sky.weatherSeed = seed;
    sky.minWeatherSeconds = 30;
    sky.maxWeatherSeconds = 90;
    sky.setAutomaticWeather(true);
    std::vector<std::pair<int, int>> changes;
    double now = 0;
    // Reads now by reference at the moment of the change. It is raised after update(), so a change
    // carries the time at which its frame began, and the start preset gets 0.
    sky.weatherChanged.add([&](int p) { changes.emplace_back(static_cast<int>(now), p); });
    for (int n = static_cast<int>(seconds * 10); n > 0; --n) {
        world.clock().beginFrame(0.1, 0.1);
        world.runStarts();
        world.update();
        now += 0.1;
    }
    return changes;
}

TEST(AutomaticWeatherTest, TheSameSeedGivesTheSameWeather) {
    const auto a = weatherRun(7, 1200), b = weatherRun(7, 1200), c = weatherRun(8, 1200);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The first change is the start preset; after it, a new preset each 30…90 s, never the same twice.
    ASSERT_GE(a.size(), 1200u / 90);
    EXPECT_EQ(a.front(), (std::pair<int, int>{0, 0}));
    // Starts at 1 because each change is compared with the one before it.
    for (size_t i = 1; i < a.size(); ++i) {
        EXPECT_NE(a[i].second, a[i - 1].second);
        EXPECT_GE(a[i].second, 0);
        EXPECT_LE(a[i].second, 8);
        // The wait from the start preset to the first random one is left out; the spacing is
        // checked from there on.
        if (i >= 2) {
            // Times are cut to whole seconds and a change waits for the next frame, so a gap can
            // look a second off. From 39.9 to 130.0 is stored as 39 and 130, which makes 91.
            EXPECT_GE(a[i].first - a[i - 1].first, 29);
            EXPECT_LE(a[i].first - a[i - 1].first, 91);
        }
    }
}

TEST_F(SkyWorldTest, AutomaticWeatherOffKeepsTheChosenPreset) {
    SkyWeather& sky = makeSky(12, 0);
    // Equal limits take the chance out of the wait, so the next line of checks can expect 10 s.
    sky.minWeatherSeconds = sky.maxWeatherSeconds = 10;
    sky.setAutomaticWeather(true);
    frame();
    EXPECT_NEAR(sky.secondsToNextWeather(), 10, 0.2);
    sky.setAutomaticWeather(false);
    sky.overrideWeather(3);
    // Six times the wait, so weather still running by itself would have changed by now.
    seconds(60);
    EXPECT_EQ(sky.currentPreset(), 3);
    // A negative time means that no change is planned.
    EXPECT_LT(sky.secondsToNextWeather(), 0);
}

TEST_F(SkyWorldTest, PrecipitationFallsOnlyInItsPresets) {
    SkyWeather& sky = makeSky(12, 0);
    std::vector<int> changed;
    sky.weatherChanged.add([&](int p) { changed.push_back(p); });
    frame();
    ASSERT_TRUE(sky.precipitation);
    ParticleSystem& fall = *sky.precipitation;
    for (int i = 0; i < static_cast<int>(sky.presets.size()); ++i) {
        const WeatherPreset& p = sky.presets[static_cast<size_t>(i)];
        SCOPED_TRACE(p.name);
        sky.overrideWeather(i);
        EXPECT_EQ(sky.currentPreset(), i);
        EXPECT_EQ(sky.currentWeather()->name, p.name);
        // Long enough for new drops to fill the air and for those of the preset before to die,
        // which the empty check on dry presets needs.
        seconds(2);
        const bool rainy = p.name.find("Rain") != std::string::npos || p.name.find("Stormy") != std::string::npos;
        EXPECT_EQ(rainy, p.precipitation == WeatherPreset::Precipitation::Rain);
        const auto drops = fall.particles();
        // Tested against None and not against rainy, so any kind of precipitation has to play, not
        // just rain.
        EXPECT_EQ(fall.isPlaying(), p.precipitation != WeatherPreset::Precipitation::None);
        EXPECT_EQ(!drops.empty(), p.precipitation != WeatherPreset::Precipitation::None);
        if (rainy) {
            // Streaks falling fast around the camera.
            EXPECT_GT(fall.lengthScale, 0);
            EXPECT_LT(drops.front().velocity.y, -10);
            EXPECT_NEAR(drops.front().position.x, camera->transform().position().x, 14);
        }
    }
    // Preset 0 was reported when the sky started, so choosing it again in the loop adds nothing
    // and it appears once.
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    log::Capture log;
    // With nine presets the last index is 8, so 9 is the first one past the end. Both bad calls
    // must leave 8 in place.
    sky.overrideWeather(9);
    sky.overrideWeather(-1);
    EXPECT_EQ(sky.currentPreset(), 8);
    EXPECT_TRUE(log.contains("SkyWeather: no weather preset 9 (there are 9); the weather stays"));
    // The same preset again is no change.
    sky.overrideWeather(8);
    EXPECT_EQ(changed.size(), 9u);

    // The precipitation it made goes with the sky.
    EXPECT_NE(world.find("Precipitation"), nullptr);
    // The objects go when the next frame flushes them; sky and fall must not be used after that.
    world.destroy(*skyObject);
    frame();
    EXPECT_EQ(world.find("Precipitation"), nullptr);
    EXPECT_EQ(SkyWeather::of(world), nullptr);
}

TEST_F(SkyWorldTest, RainChosenBeforeStartFallsOnceItStarts) {
    SkyWeather& sky = makeSky(12, 0);
    // The choice comes before the sky has started, so its start has to take it up and set the rain
    // going.
    sky.overrideWeather(6);
    seconds(1);
    EXPECT_EQ(sky.currentPreset(), 6);
    ASSERT_TRUE(sky.precipitation);
    EXPECT_TRUE(sky.precipitation->isPlaying());
    EXPECT_FALSE(sky.precipitation->particles().empty());
}

TEST_F(SkyWorldTest, ANightLightSwitchesWithTheHourAndSaysSo) {
    SkyWeather& sky = makeSky(22, 0);
    GameObject& lamp = world.create("Lamp");
    GameObject& bulb = world.create("Bulb");
    auto& glow = bulb.add<MeshRenderer>();
    auto& light = lamp.add<DayNightSwitch>();
    // A target is a component that gets enabled or disabled, while an entry in objects is a whole
    // object made active or inactive.
    light.targets = {&glow};
    GameObject& beam = world.create("Beam");
    light.objects = {&beam};
    std::vector<bool> events;
    light.switched.add([&](bool on) { events.push_back(on); });
    frame();
    EXPECT_TRUE(light.isOn());
    EXPECT_TRUE(glow.enabled());
    EXPECT_TRUE(beam.activeSelf());
    EXPECT_TRUE(events.empty());  // the start state is set, not announced

    struct Step {
        float hour;
        bool on;
    };
    // The default hours run over midnight. Both ends are exact: 19 is still off and 19.01 on, 6 is
    // still on and 6.01 off.
    const Step steps[] = {{12, false}, {19, false}, {19.01f, true}, {3, true}, {6, true}, {6.01f, false}};
    std::vector<bool> want;
    // Matches the state at 22 h, so want collects changes and not steps: off, on, off from the six
    // hours.
    bool was = true;
    for (const Step& s : steps) {
        sky.setHour(s.hour);
        frame();
        EXPECT_EQ(light.isOn(), s.on) << s.hour;
        EXPECT_EQ(glow.enabled(), s.on) << s.hour;
        EXPECT_EQ(beam.activeSelf(), s.on) << s.hour;
        if (s.on != was) want.push_back(s.on);
        was = s.on;
    }
    EXPECT_EQ(events, want);
}

TEST_F(SkyWorldTest, ALightCanFollowTheSunOrHoursWithinADay) {
    SkyWeather& sky = makeSky(12, 0);
    auto& bySun = world.create("BySun").add<DayNightSwitch>();
    bySun.rule = DayNightSwitch::Rule::SunDown;
    auto& evening = world.create("Evening").add<DayNightSwitch>();
    // Here the window lies within one day, 17 to 21, so on comes before off, unlike the default
    // hours.
    evening.onAfterHour = 17;
    evening.offAtHour = 21;
    frame();
    EXPECT_FALSE(bySun.isOn());
    EXPECT_FALSE(evening.isOn());
    sky.setHour(19);  // the sun is still up
    frame();
    EXPECT_FALSE(bySun.isOn());
    EXPECT_TRUE(evening.isOn());
    sky.setHour(22);
    frame();
    // At 22 the two rules swap: the sun has set, but the evening window has closed.
    EXPECT_TRUE(bySun.isOn());
    EXPECT_FALSE(evening.isOn());
}

TEST(DayNightSwitchTest, WithoutASkyItStaysOffAndSaysWhy) {
    World world;
    // In place before the start and update below, so the message is caught whichever of them
    // writes it.
    log::Capture log;
    auto& light = world.create("Lamp").add<DayNightSwitch>();
    world.clock().beginFrame(0.1, 0.1);
    world.runStarts();
    world.update();
    EXPECT_FALSE(light.isOn());
    EXPECT_TRUE(log.contains("DayNightSwitch Lamp: no sky in this world; it stays off"));
}

}  // namespace
