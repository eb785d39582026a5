/*
 * Works out the sun's place and the sky's colours for an hour of the day, lays cloud and fog over
 * them, and writes the result to a light, a camera and a particle system. clearSkyAt and
 * withWeather are plain functions of their arguments; SkyWeather holds the changing state: hour,
 * preset, schedule and random sequence. Each update moves the hour, fires what came due, then
 * apply pushes one fresh look outwards. Before start, setters only record their choice, because
 * the light, camera and effect are not yet looked up. DayNightSwitch polls a SkyWeather every
 * frame and passes on only changes.
 */
#include "platform/kits/sky.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

namespace pf::kits {
namespace {

// More whole hours or weather changes than this in one frame are a clock jump, not a day.
constexpr int kMaxFiredPerFrame = 24;

// fmod keeps the sign of its input, so hours before midnight need the added day: -1.5 becomes
// 22.5. NaN or infinity comes out as NaN, which is why setHour, start and clearSkyAt test for it
// first.
double wrapHour(double h) {
    h = std::fmod(h, 24.0);
    return h < 0 ? h + 24 : h;
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Key {
    float hour;
    Color sky, light;
    float intensity;
    Color ambient;
};

// The day for a sunrise at 6 and a sunset at 19.5; other day shapes are mapped onto it.
constexpr Color kNightSky{0.02f, 0.03f, 0.09f, 1}, kMoon{0.55f, 0.62f, 0.9f, 1}, kNightAmbient{0.09f, 0.11f, 0.19f, 1};
constexpr Color kMiddaySky{0.36f, 0.62f, 0.96f, 1}, kMiddaySun{1, 0.98f, 0.93f, 1},
    kMiddayAmbient{0.48f, 0.5f, 0.56f, 1};
// Hours must rise strictly, since clearSkyAt divides by the gap between neighbours. The rows at 0
// and 24 match so that midnight shows no jump, and equal neighbours (11 and 13.5) hold a look
// steady.
const Key kDay[] = {
    {0, kNightSky, kMoon, 0.22f, kNightAmbient},
    {4.5f, kNightSky, kMoon, 0.22f, kNightAmbient},
    {6, {0.93f, 0.62f, 0.55f, 1}, {1, 0.68f, 0.5f, 1}, 0.55f, {0.36f, 0.3f, 0.34f, 1}},  // dawn
    {8, {0.62f, 0.78f, 0.95f, 1}, {1, 0.9f, 0.78f, 1}, 0.9f, {0.42f, 0.44f, 0.5f, 1}},   // morning
    {11, kMiddaySky, kMiddaySun, 1.1f, kMiddayAmbient},
    {13.5f, kMiddaySky, kMiddaySun, 1.1f, kMiddayAmbient},
    {15.5f, {0.8f, 0.62f, 0.45f, 1}, {1, 0.72f, 0.42f, 1}, 0.85f, {0.42f, 0.34f, 0.3f, 1}},   // afternoon
    {18.5f, {0.9f, 0.42f, 0.22f, 1}, {1, 0.48f, 0.22f, 1}, 0.6f, {0.34f, 0.24f, 0.24f, 1}},   // sunset
    {19.75f, {0.3f, 0.2f, 0.38f, 1}, {0.6f, 0.5f, 0.8f, 1}, 0.3f, {0.16f, 0.14f, 0.24f, 1}},  // dusk
    {21, kNightSky, kMoon, 0.22f, kNightAmbient},
    {24, kNightSky, kMoon, 0.22f, kNightAmbient},
};
// The table hours that a shape's own sunrise and sunset land on; they must move together with the
// rows of kDay.
constexpr float kTableRise = 6, kTableSet = 19.5f;

// Keeping the day between 0.5 and 23.5 hours long keeps both divisors in clearSkyAt, the day's
// length and the night's, away from zero.
bool sane(const DayShape& s) {
    return std::isfinite(s.sunriseHour) && std::isfinite(s.sunsetHour) && s.sunriseHour >= 0 && s.sunsetHour <= 24 &&
           s.sunsetHour - s.sunriseHour > 0.5f && s.sunsetHour - s.sunriseHour < 23.5f;
}

float luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

}  // namespace

// A shape that fails the test is replaced whole by the default, not repaired field by field, and
// an hour that is not finite reads as 12.
SkyLook clearSkyAt(float hourIn, const DayShape& shapeIn) {
    const DayShape shape = sane(shapeIn) ? shapeIn : DayShape{};
    const float h = std::isfinite(hourIn) ? static_cast<float>(wrapHour(hourIn)) : 12.0f;
    const float rise = shape.sunriseHour, set = shape.sunsetHour, dayLength = set - rise;
    SkyLook look;

    // Where the sun is: up through the day, down through the night, each half a sine.
    float tableHour;
    float sunTurn;  // 0 at sunrise, π at sunset, on to 2π at the next sunrise
    if (h >= rise && h <= set) {
        // With sunrise at 8 and sunset at 18, hour 13 gives t = 0.5: the sun stands at
        // noonElevation and the colours come from table hour 6 + 0.5 × 13.5 = 12.75.
        const float t = (h - rise) / dayLength;
        look.elevation = shape.noonElevation * std::sin(math::kPi * t);
        tableHour = kTableRise + t * (kTableSet - kTableRise);
        sunTurn = math::kPi * t;
    } else {
        // Wrapping h - set gives the hours since sunset on both sides of midnight. By default,
        // hour 2 gives -17.5, wrapped to 6.5, so t = 6.5 / 10.5 and the table hour is 26, wrapped
        // back to 2.
        const float t = static_cast<float>(wrapHour(h - set)) / (24 - dayLength);
        look.elevation = -shape.nightDepth * std::sin(math::kPi * t);
        tableHour = static_cast<float>(wrapHour(kTableSet + t * (24 - (kTableSet - kTableRise))));
        sunTurn = math::kPi * (1 + t);
    }
    // East (+X) at sunrise, behind a camera looking along +Z at noon, west at sunset.
    const float azimuth = sunTurn + shape.azimuthOffset * math::kDeg2Rad;
    const float e = look.elevation * math::kDeg2Rad;
    const Vec3 toSun{std::cos(e) * std::cos(azimuth), std::sin(e), -std::cos(e) * std::sin(azimuth)};
    // At night the sun's vector points below the horizon; turning it round makes the moon shine
    // from above.
    look.toLight = look.elevation >= 0 ? toSun : -toSun;

    // Starting at 1 keeps kDay[i - 1] valid. Table hour 7 stops at the row for 8, so the rows for
    // 6 and 8 mix with f = 0.5 and the intensity is 0.725.
    size_t i = 1;
    while (i + 1 < std::size(kDay) && kDay[i].hour < tableHour) ++i;
    const Key &a = kDay[i - 1], &b = kDay[i];
    const float f = std::clamp((tableHour - a.hour) / (b.hour - a.hour), 0.0f, 1.0f);
    look.sky = mix(a.sky, b.sky, f);
    look.lightColor = mix(a.light, b.light, f);
    look.lightIntensity = a.intensity + (b.intensity - a.intensity) * f;
    look.ambient = mix(a.ambient, b.ambient, f);
    look.fogColor = look.sky;
    return look;
}

// The position in this list is the number that startPreset, overrideWeather and weatherChanged
// use, so a preset inserted in the middle renumbers those after it.
std::vector<WeatherPreset> defaultWeatherPresets() {
    using P = WeatherPreset::Precipitation;
    return {
        {"Clear", 0, 0, P::None, 0},           {"Partly Cloudy", 0.3f, 0.002f, P::None, 0},
        {"Cloudy", 0.6f, 0.006f, P::None, 0},  {"Overcast", 0.85f, 0.012f, P::None, 0},
        {"Foggy", 0.6f, 0.06f, P::None, 0},    {"Light Rain", 0.75f, 0.015f, P::Rain, 600},
        {"Rain", 0.85f, 0.02f, P::Rain, 1500}, {"Stormy", 1, 0.03f, P::Rain, 2500},
        {"Snow", 0.7f, 0.02f, P::Snow, 500},
    };
}

// Elevation and light direction pass through unchanged; a cover that is not finite counts as none.
SkyLook withWeather(const SkyLook& clear, const WeatherPreset& preset) {
    SkyLook look = clear;
    const float c = std::isfinite(preset.cloudCover) ? std::clamp(preset.cloudCover, 0.0f, 1.0f) : 0.0f;
    // Clouds: the sky towards a grey as bright as it was a little less, the sun behind them.
    const float l = luminance(clear.sky) * 0.85f + 0.03f;
    const Color grey{l, l, l * 1.05f, 1};
    look.sky = mix(clear.sky, grey, c * 0.85f);
    // Full cover leaves a quarter of the light: 1.1 at midday becomes 0.275 under a cover of 1.
    look.lightIntensity = clear.lightIntensity * (1 - 0.75f * c);
    look.lightColor = mix(clear.lightColor, Color{1, 1, 1, 1}, c * 0.5f);
    look.ambient =
        mix(clear.ambient,
            Color{luminance(clear.ambient), luminance(clear.ambient), luminance(clear.ambient) * 1.05f, 1}, c * 0.5f);
    look.fogDensity = std::isfinite(preset.fogDensity) ? std::max(preset.fogDensity, 0.0f) : 0.0f;
    // Set again because the sky has just changed; fog of the clear sky's colour would stand out
    // against the grey.
    look.fogColor = look.sky;
    return look;
}

// ---- SkyWeather

SkyWeather* SkyWeather::current() {
    return of(World::current());
}

SkyWeather* SkyWeather::of(const World& world) {
    for (SkyWeather* s : world.findObjectsOfType<SkyWeather>())
        if (!s->isDestroyed()) return s;
    return nullptr;
}

void SkyWeather::awake() {
    random_ = weatherSeed;
}

void SkyWeather::start() {
    // An hour given through setHour before start wins over startHour.
    if (!hourSet_) hour_ = std::isfinite(startHour) ? wrapHour(startHour) : 12;
    // Seeded again so that a weatherSeed assigned after awake still counts.
    random_ = weatherSeed;
    if (!sun) sun = world().findObjectOfType<Light>();
    if (!camera) camera = Camera::mainOf(world());
    if (!precipitation) {
        GameObject& go = world().create("Precipitation");
        auto& ps = go.add<ParticleSystem>();
        ps.playOnAwake = false;
        ps.stop();
        precipitation = &ps;
        // Marks the effect as this component's own: only then is it shaped, tinted, moved with the
        // camera and destroyed here.
        madePrecipitation_ = true;
    }
    started_ = true;
    // Takes the first state silently, so a world that begins at night does not announce
    // nightStarted.
    updateNight(false);
    if (presetSet_) applyPrecipitation();  // chosen before there was anything to fall from
    // With no presets the index is -1, which equals the initial preset_, so setPreset returns
    // without an event.
    if (!presetSet_) setPreset(presets.empty() ? -1 : std::clamp(startPreset, 0, static_cast<int>(presets.size()) - 1));
    if (automatic_) scheduleNext();
    apply();
}

void SkyWeather::update() {
    advance(world().clock().deltaTimeAsDouble());
}

void SkyWeather::lateUpdate() {
    // The made precipitation falls around the camera wherever it goes, upright whatever its turn.
    if (madePrecipitation_ && precipitation && camera)
        precipitation->transform().setPosition(camera->transform().position() + Vec3{0, 9, 0});
}

void SkyWeather::onDestroy() {
    // What it made goes with it; a scene's own effect stays the scene's.
    if (madePrecipitation_ && precipitation) world().destroy(precipitation->gameObject());
}

void SkyWeather::advance(double seconds) {
    // The negated test also catches NaN. A frame without elapsed time applies nothing, which is
    // why setHour and overrideWeather call apply themselves.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    elapsed_ += seconds;
    if (dayLengthSeconds > 0 && std::isfinite(dayLengthSeconds)) {
        const double before = hour_;
        const double after = before + seconds * 24.0 / dayLengthSeconds;
        // Counts whole hours passed: 6.98 to 7.02 gives 1. The slack is on both ends, so an hour
        // counted slightly early is not counted again next frame.
        const auto crossed = static_cast<int64_t>(std::floor(after + kDueSlack) - std::floor(before + kDueSlack));
        hour_ = wrapHour(after);
        const int fired = static_cast<int>(std::min<int64_t>(crossed, kMaxFiredPerFrame));
        // Oldest first: reaching 9.2 with three hours crossed fires 7, 8, 9. Listeners already see
        // the final hour_, and past the cap the earliest hours are dropped.
        for (int k = fired; k >= 1; --k)
            hourPassed.invoke(static_cast<int>(wrapHour(std::floor(after + kDueSlack) - (k - 1))));
        // Compares only the end points, so a step that jumps over a whole night fires neither
        // event.
        updateNight(true);
    }
    // One long frame can hold several changes; automatic_ is read again on each pass because a
    // weatherChanged listener may turn it off.
    for (int n = 0; automatic_ && nextChange_ >= 0 && elapsed_ + kDueSlack >= nextChange_ && n < kMaxFiredPerFrame;
         ++n) {
        const int count = static_cast<int>(presets.size());
        if (count > 1) {
            // Draws among the other presets: with nine and preset_ at 2, the draw is 0 to 7, and 2
            // or more moves up by one, so 2 cannot come again.
            int pick = static_cast<int>(nextRandom() * (count - 1));
            if (pick >= preset_) ++pick;
            setPreset(std::min(pick, count - 1));
        }
        const double from = nextChange_;
        scheduleNext();
        // A change due at 100 but seen at 100.4 with a pause of 90 is first set to 190.4, then
        // pulled back to 190.
        nextChange_ += from - elapsed_;  // keep to the schedule, not to the frame that saw it
    }
    apply();
}

void SkyWeather::setHour(float hour) {
    if (!std::isfinite(hour)) {
        log::warning("SkyWeather: hour {} is not a number; the clock stays at {:.2f}", hour, hour_);
        return;
    }
    hour_ = wrapHour(hour);
    hourSet_ = true;
    if (!started_) return;
    updateNight(true);
    apply();
}

void SkyWeather::setAutomaticWeather(bool on) {
    if (on == automatic_) return;
    automatic_ = on;
    // -1 means no change is due; a pause left from an earlier schedule must not survive.
    nextChange_ = -1;
    if (on && started_) scheduleNext();
}

void SkyWeather::overrideWeather(int index) {
    if (index < 0 || index >= static_cast<int>(presets.size())) {
        log::warning("SkyWeather: no weather preset {} (there are {}); the weather stays", index, presets.size());
        return;
    }
    // Keeps start from replacing this choice with startPreset.
    presetSet_ = true;
    setPreset(index);
    if (started_) apply();
}

const WeatherPreset* SkyWeather::currentWeather() const {
    if (preset_ < 0 || preset_ >= static_cast<int>(presets.size())) return nullptr;
    // Points into presets, so it must not be kept across a change to that vector.
    return &presets[static_cast<size_t>(preset_)];
}

double SkyWeather::secondsToNextWeather() const {
    return automatic_ && nextChange_ >= 0 ? nextChange_ - elapsed_ : -1;
}

SkyLook SkyWeather::look() const {
    SkyLook clear = clearSkyAt(static_cast<float>(hour_), dayShape);
    const WeatherPreset* w = currentWeather();
    return w ? withWeather(clear, *w) : clear;
}

// Listeners run last, with the preset and precipitation already switched, but before the caller's
// apply has updated light and camera.
void SkyWeather::setPreset(int index) {
    if (index == preset_) return;
    preset_ = index;
    applyPrecipitation();
    const WeatherPreset* w = currentWeather();
    log::info("SkyWeather: weather {} \"{}\"", index, w ? w->name : "");
    weatherChanged.invoke(index);
}

// A scene's own effect gets only its rate and play or stop; its look is left alone.
void SkyWeather::applyPrecipitation() {
    const WeatherPreset* w = currentWeather();
    if (precipitation) {
        ParticleSystem& ps = *precipitation;
        using P = WeatherPreset::Precipitation;
        const bool falls = w && w->precipitation != P::None && w->precipitationRate > 0;
        if (falls && madePrecipitation_) {
            // Rain streaks straight down fast; snow drifts slowly in round flakes.
            const bool rain = w->precipitation == P::Rain;
            ps.shape = ParticleSystem::Shape::Box;
            ps.boxSize = {26, 1, 26};
            ps.startVelocity = {0, rain ? -14.0f : -1.5f, 0};
            ps.speedSpread = rain ? 0.15f : 0.3f;
            // Rain covers 14 × 1.2 = 16.8 units and snow 1.5 × 8 = 12 at starting speed, both more
            // than the 9 units between emitter and camera.
            ps.startLifetime = rain ? 1.2f : 8;
            ps.startSize = rain ? 0.03f : 0.08f;
            ps.lengthScale = rain ? 0.035f : 0;
            ps.blend = Material::Blend::Alpha;
            // Leaves room for the default presets: Stormy keeps about 2500 × 1.2 = 3000 alive,
            // Snow 500 × 8 = 4000.
            ps.maxParticles = 6000;
            ps.loop = true;
        }
        if (falls) {
            ps.rateOverTime = w->precipitationRate;
            ps.play();
        } else {
            ps.stop();
        }
    }
}

// The pause is at least one second, and a maximum below the minimum collapses to the minimum. By
// default a draw of 0.5 gives 90 + 150 × 0.5 = 165 seconds.
void SkyWeather::scheduleNext() {
    const double lo = std::isfinite(minWeatherSeconds) ? std::max(1.0f, minWeatherSeconds) : 90.0;
    const double hi = std::isfinite(maxWeatherSeconds) ? std::max<double>(lo, maxWeatherSeconds) : lo;
    nextChange_ = elapsed_ + lo + (hi - lo) * nextRandom();
}

double SkyWeather::nextRandom() {
    // splitmix64: the same seed gives the same weather on every machine.
    uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the result can be 0 but never 1; the preset pick
    // relies on that.
    return static_cast<double>(z >> 11) / static_cast<double>(uint64_t{1} << 53);
}

// Exactly on the horizon counts as day. night_ is stored before the events, so listeners read the
// new state from isNight.
void SkyWeather::updateNight(bool fire) {
    const bool night = clearSkyAt(static_cast<float>(hour_), dayShape).elevation < 0;
    if (night == night_) return;
    night_ = night;
    if (!fire) return;
    if (night)
        nightStarted.invoke();
    else
        dayStarted.invoke();
}

void SkyWeather::apply() {
    const SkyLook l = look();
    if (Light* light = sun.get()) {
        const Vec3 forward = -l.toLight;
        // A light pointing nearly straight down is almost parallel to the usual up vector, which
        // then fixes no rotation, so Z takes its place.
        light->transform().setRotation(
            math::lookRotation(forward, std::abs(forward.y) > 0.99f ? Vec3{0, 0, 1} : math::kUp));
        light->color = l.lightColor;
        light->intensity = l.lightIntensity;
        light->ambient = l.ambient;
    }
    if (madePrecipitation_ && precipitation) {
        // Drops catch the light there is: pale by day, dim at night.
        const WeatherPreset* w = currentWeather();
        const bool snow = w && w->precipitation == WeatherPreset::Precipitation::Snow;
        const Color base = snow ? Color{1, 1, 1, 0.9f} : Color{0.78f, 0.82f, 0.92f, 0.7f};
        // Midday reaches the cap of 1; snow at night comes to about 0.24, just above the floor
        // that keeps flakes visible.
        const float light = std::clamp(luminance(l.ambient) * 1.2f + l.lightIntensity, 0.2f, 1.0f);
        precipitation->startColor = {base.r * light, base.g * light, base.b * light, base.a};
    }
    if (Camera* cam = camera.get()) {
        cam->backgroundColor = l.sky;
        cam->fogDensity = l.fogDensity;
        cam->fogColor = l.fogColor;
    }
}

std::string SkyWeather::dumpState() const {
    const WeatherPreset* w = currentWeather();
    return fmt::format("hour {:.2f} {} weather {} \"{}\"{}", hour_, night_ ? "night" : "day", preset_, w ? w->name : "",
                       automatic_ ? " auto" : "");
}

// ---- DayNightSwitch

bool DayNightSwitch::onAt(float hour, float elevation) const {
    if (rule == Rule::SunDown) return elevation < 0;
    const float h = static_cast<float>(wrapHour(hour));
    // With 19 and 6, hour 23 and exactly 6 are on while exactly 19 is off. Equal hours fall to the
    // last line and are never on.
    if (onAfterHour > offAtHour) return h > onAfterHour || h <= offAtHour;  // across midnight
    return h > onAfterHour && h <= offAtHour;
}

void DayNightSwitch::start() {
    if (!sky) sky = SkyWeather::of(world());
    if (!sky) {
        log::warning("DayNightSwitch {}: no sky in this world; it stays off", gameObject().name);
        set(false, false);
        // Set after the call, since set must run through once to switch the targets off. A sky
        // assigned later is then picked up by update and announced as a change.
        started_ = true;
    }
}

void DayNightSwitch::update() {
    SkyWeather* s = sky.get();
    if (!s) return;
    // The first look is taken here, once every start of the frame (the sky's too) has run; it
    // sets the state without announcing it.
    set(onAt(s->hour(), clearSkyAt(s->hour(), s->dayShape).elevation), started_);
    started_ = true;
}

void DayNightSwitch::set(bool on, bool fire) {
    // The first call goes through even when the state equals on_, so targets left enabled in the
    // scene are brought into line.
    if (started_ && on == on_) return;
    on_ = on;
    for (const Ref<Component>& c : targets)
        if (Component* t = c.get()) t->setEnabled(on);
    for (const Ref<GameObject>& o : objects)
        if (GameObject* g = o.get()) g->setActive(on);
    // Fired after targets and objects have switched, so listeners find them in the new state.
    if (fire) switched.invoke(on);
}

std::string DayNightSwitch::dumpState() const {
    return on_ ? "on" : "off";
}

}  // namespace pf::kits
