#pragma once
// The sky kit: a clock of the day that follows game time, the sun light and the sky colour it
// gives, weather presets (cloud, fog, rain or snow) changed by hand or on a seeded schedule, and
// lights that switch with day and night.
//
//   auto& sky = skyObject.add<pf::kits::SkyWeather>();   // one per world
//   sky.sun = sunLight;                                  // else the first light found
//   sky.dayLengthSeconds = 600;                          // 0: the hour stands where it is set
//   sky.weatherChanged.add([](int preset) { ... });
//   lampHead.add<pf::kits::DayNightSwitch>().targets = {beam};
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/render/render.h"

namespace pf::kits {

// The sun and sky of one moment. Elevation is the sun's angle above the horizon in degrees
// (negative at night, when the light is the moon's, from the opposite side).
struct SkyLook {
    float elevation = 0;
    Vec3 toLight{0, 1, 0};  // unit vector towards the light in use (sun by day, moon by night)
    Color lightColor{1, 1, 1, 1};
    float lightIntensity = 1;
    Color sky{0.5f, 0.7f, 0.9f, 1};
    Color ambient{0.45f, 0.47f, 0.52f, 1};
    float fogDensity = 0;
    Color fogColor{0.7f, 0.72f, 0.75f, 1};
};

// When the sun rises and sets and how high it climbs; hours are 0…24.
struct DayShape {
    float sunriseHour = 6;
    float sunsetHour = 19.5f;
    float noonElevation = 60;  // degrees at the middle of the day
    float nightDepth = 50;     // degrees below the horizon at the middle of the night
    float azimuthOffset = 0;   // degrees the sun's path is turned about the vertical
};

// The clear sky at `hour` (wrapped into 0…24): the sun's place from `shape`, the colours from a
// table of the day (night, dawn, morning, midday, afternoon, sunset, dusk).
SkyLook clearSkyAt(float hour, const DayShape& shape = {});

struct WeatherPreset {
    enum class Precipitation { None, Rain, Snow };

    std::string name;
    float cloudCover = 0;  // 0…1: dims the sun and greys the sky
    float fogDensity = 0;  // as Camera::fogDensity
    Precipitation precipitation = Precipitation::None;
    float precipitationRate = 0;  // particles a second
};

// Nine presets, numbered 0–8: clear, partly cloudy, cloudy, overcast, foggy, light rain, rain,
// stormy, snow. The rainy ones have "Rain" or "Stormy" in their names.
std::vector<WeatherPreset> defaultWeatherPresets();

// The clear look under a preset's clouds and fog.
SkyLook withWeather(const SkyLook& clear, const WeatherPreset& preset);

// The sky of a world: one per world (current() finds it). Its hour follows the game clock, it
// places the sun light and sets the camera's sky and fog each frame, and it keeps the weather.
class SkyWeather : public Component {
public:
    Ref<Light> sun;      // the light it places; the first light of the world when unset
    Ref<Camera> camera;  // whose sky and fog it sets; the main camera when unset
    // Rain and snow fall from it; made at start above the camera when unset. Stopped in
    // presets without precipitation.
    Ref<ParticleSystem> precipitation;

    float startHour = 12;
    // Game seconds a whole day takes; 0 or less stops the clock at the hour set.
    float dayLengthSeconds = 1440;
    DayShape dayShape;

    std::vector<WeatherPreset> presets = defaultWeatherPresets();
    int startPreset = 0;
    // Automatic weather: a new preset, never the same one again, after a pause of
    // minWeatherSeconds…maxWeatherSeconds game seconds; pauses and picks come from weatherSeed.
    uint32_t weatherSeed = 1;
    float minWeatherSeconds = 90;
    float maxWeatherSeconds = 240;

    Event<int> weatherChanged{"weatherChanged"};  // the new preset's number
    Event<> nightStarted{"nightStarted"};         // the sun went below the horizon
    Event<> dayStarted{"dayStarted"};             // the sun came above it
    Event<int> hourPassed{"hourPassed"};          // the whole hour just begun, 0…23

    // The world's sky, or null when it has none.
    static SkyWeather* current();
    static SkyWeather* of(const World& world);

    float hour() const { return static_cast<float>(hour_); }
    // Wrapped into 0…24; not finite: refused with a warning. Crossing the horizon fires the
    // night or day event; hourPassed fires only as the clock runs.
    void setHour(float hour);
    bool isNight() const { return night_; }

    bool automaticWeather() const { return automatic_; }
    // Turning it on starts a new pause from now.
    void setAutomaticWeather(bool on);
    // Switches to preset `index` at once (a number out of range: refused with a warning).
    void overrideWeather(int index);
    int currentPreset() const { return preset_; }
    // Null before start or when there are no presets.
    const WeatherPreset* currentWeather() const;
    // Game seconds until the automatic weather changes next (negative while it is off).
    double secondsToNextWeather() const;

    // The look of this moment: the clear sky at the hour under the current preset.
    SkyLook look() const;

    std::string dumpState() const override;

private:
    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    void advance(double seconds);
    void setPreset(int index);
    void applyPrecipitation();
    void scheduleNext();
    double nextRandom();
    void apply();
    void updateNight(bool fire);

    double hour_ = 12;
    double elapsed_ = 0;  // game seconds since start
    int preset_ = -1;
    bool started_ = false;
    bool hourSet_ = false;    // set before start: start keeps it
    bool presetSet_ = false;  // likewise
    bool madePrecipitation_ = false;
    bool night_ = false;
    bool automatic_ = false;
    double nextChange_ = -1;
    uint64_t random_ = 0;
};

// Switches things on at night and off by day: the components in `targets` are enabled and the
// objects in `objects` shown while it is on. On between the hours (after onAfterHour, up to
// and including offAtHour, across midnight when needed), or while the sun is below the horizon.
class DayNightSwitch : public Component {
public:
    enum class Rule { Hours, SunDown };

    Ref<SkyWeather> sky;  // the world's when unset
    Rule rule = Rule::Hours;
    float onAfterHour = 19;
    float offAtHour = 6;
    std::vector<Ref<Component>> targets;
    std::vector<Ref<GameObject>> objects;

    Event<bool> switched{"switched"};  // true: just came on

    bool isOn() const { return on_; }
    // Whether the rule says on at `hour` with the sun at `elevation` degrees.
    bool onAt(float hour, float elevation) const;

    std::string dumpState() const override;

private:
    void start() override;
    void update() override;
    void set(bool on, bool fire);

    bool on_ = false;
    bool started_ = false;
};

}  // namespace pf::kits
