// Makes the pet's sound clips: short barks, yips and whines built from a few harmonics,
// a pitch glide, a breath of noise and an envelope. Deterministic; run by scripts/make-sounds.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/math/math.h"

namespace {

// Samples per second for every clip. Times in seconds are multiplied by this to get sample
// positions.
constexpr int kRate = 22050;

// Filled by position in main, so the field order matters. Calls that stop after noise get the
// default attack, release and no vibrato.
struct Voice {
    float startHz, endHz;  // pitch glide
    float seconds;
    float noise;  // breathiness 0…1
    float attack = 0.01f, release = 0.08f;
    float vibratoHz = 0, vibratoDepth = 0;
};

// Adds one call into the clip, starting at the given second. Samples are summed, so overlapping
// calls mix, and the clip only ever grows to fit. The start must not be negative, as it becomes an
// index.
void addCall(std::vector<float>& out, float at, const Voice& v, pf::Random& rng) {
    int start = static_cast<int>(at * kRate);
    int n = static_cast<int>(v.seconds * kRate);
    if (static_cast<int>(out.size()) < start + n) out.resize(static_cast<size_t>(start + n), 0.0f);
    // The phase is accumulated sample by sample instead of being computed as hz * t, so the wave
    // stays continuous while the pitch glides and wobbles.
    double phase = 0;
    float lp = 0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float u = t / v.seconds;
        // A straight glide: a call from 520 to 330 Hz passes 425 Hz halfway.
        float hz = v.startHz + (v.endHz - v.startHz) * u;
        hz *= 1 + v.vibratoDepth * std::sin(2 * pf::math::kPi * v.vibratoHz * t);
        phase += 2 * pf::math::kPi * hz / kRate;
        float tone = 0.6f * std::sin(static_cast<float>(phase)) + 0.25f * std::sin(2 * static_cast<float>(phase)) +
                     0.12f * std::sin(3 * static_cast<float>(phase)) + 0.05f * std::sin(5 * static_cast<float>(phase));
        // A low-pass filter that moves a fifth of the way to a new random value each sample,
        // turning hiss into breath. A number is drawn even when noise is low, so a call's length
        // decides how far the shared generator advances.
        lp += 0.2f * (rng.range(-1.0f, 1.0f) - lp);
        // Rises over attack and falls over release, which avoids clicks at both ends. Both must be
        // above zero, as they are divisors.
        float env = std::min(1.0f, t / v.attack) * std::min(1.0f, (v.seconds - t) / v.release);
        // The filter cuts the noise to about a third of its level, and the factor 3 restores it.
        out[static_cast<size_t>(start + i)] += 0.7f * env * ((1 - v.noise) * tone + v.noise * lp * 3);
    }
}

bool save(const std::string& dir, const std::string& name, std::vector<float> s) {
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    // Only loud clips are scaled, so quiet ones keep their level. A peak of 1.2 is multiplied by
    // 0.75 and becomes 0.9.
    if (peak > 0.9f)
        for (float& x : s) x *= 0.9f / peak;
    s.resize(s.size() + kRate / 20, 0.0f);  // a short tail of silence
    return pf::saveWav(s.data(), static_cast<int64_t>(s.size()), 1, kRate, dir + "/" + name + ".wav");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "assets/audio";
    // One generator with a fixed seed serves all the clips. Adding, removing, lengthening or
    // reordering a call therefore changes the noise in every clip after it.
    pf::Random rng(2024);
    bool ok = true;
    auto make = [&](const std::string& name, std::initializer_list<std::pair<float, Voice>> calls) {
        std::vector<float> s;
        for (auto& [at, v] : calls) addCall(s, at, v, rng);
        // save runs for every clip even after a failure, and ok stays false once any of them
        // fails.
        ok &= save(dir, name, std::move(s));
    };
    Voice bark{520, 330, 0.16f, 0.35f};
    Voice yip{900, 1300, 0.12f, 0.15f};
    // Here the vibrato swings the pitch by 3 percent either way, six times a second.
    Voice whine{700, 950, 0.6f, 0.05f, 0.05f, 0.2f, 6, 0.03f};
    Voice growl{140, 120, 0.7f, 0.55f, 0.05f, 0.2f, 18, 0.08f};
    // Actions 1–5.
    make("action1", {{0.0f, bark}, {0.28f, bark}});
    // The second bark starts at 0.22 s and the first ends at 0.16 s, leaving a short gap between
    // them.
    make("action2", {{0.0f, bark}, {0.22f, bark}, {0.44f, Voice{560, 300, 0.22f, 0.35f}}});
    make("action3", {{0.0f, whine}, {0.7f, yip}});
    make("action4", {{0.0f, growl}, {0.75f, Voice{480, 300, 0.2f, 0.4f}}});
    make("action5", {{0.0f, Voice{400, 800, 0.5f, 0.2f, 0.05f, 0.15f, 5, 0.04f}}, {0.55f, yip}, {0.75f, yip}});
    // Touches 1–8; index 6 (touch 7) is also the greeting.
    make("touch_head", {{0.0f, yip}, {0.18f, Voice{1000, 1400, 0.1f, 0.15f}}});
    make("touch_belly", {{0.0f, Voice{600, 900, 0.4f, 0.25f, 0.03f, 0.15f, 7, 0.05f}}});
    make("touch_left_foot", {{0.0f, Voice{800, 1100, 0.14f, 0.2f}}});
    make("touch_right_foot", {{0.0f, Voice{850, 1150, 0.14f, 0.2f}}});
    make("turn_left", {{0.0f, Voice{500, 700, 0.3f, 0.3f}}});
    make("turn_right", {{0.0f, Voice{700, 500, 0.3f, 0.3f}}});
    make("greeting", {{0.0f, bark}, {0.25f, Voice{600, 900, 0.35f, 0.2f}}});
    make("touch_belly2", {{0.0f, Voice{650, 950, 0.35f, 0.25f, 0.03f, 0.15f, 8, 0.05f}}});
    make("click_head", {{0.0f, Voice{1100, 1500, 0.09f, 0.1f}}});
    // Toys: the ball's bounce, the throw's whoosh, the trampoline's spring and the fall to the floor.
    make("bounce", {{0.0f, Voice{320, 140, 0.08f, 0.6f, 0.002f, 0.06f}}});
    // With noise at 0.95 this is nearly all breath, and the pitch glide is barely heard.
    make("whoosh", {{0.0f, Voice{300, 900, 0.35f, 0.95f, 0.08f, 0.2f}}});
    make("spring", {{0.0f, Voice{260, 1200, 0.25f, 0.2f, 0.005f, 0.1f, 14, 0.08f}}});
    make("thud", {{0.0f, Voice{110, 70, 0.18f, 0.8f, 0.002f, 0.12f}}});
    std::printf("%s\n", ok ? "sounds written" : "some sounds failed");
    return ok ? 0 : 1;
}
