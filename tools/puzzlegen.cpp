// Makes the puzzle's pictures as PNG files, drawn from signed distance functions: an animal's
// face in a landscape per picture, and the menu's volume icons. Deterministic; run by
// scripts/make-puzzles. Writes PuzzleTexture/<name>.png for the names the puzzle menu offers
// ("Panda", "1" … "5", "9", "12"), sprites/{MusicOn,MusicOff,SoundOn,SoundOff}.png and the
// hub's game buttons sprites/{GameMemory,RoadCrossing}.png.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Colour channels run 0…1. Canvas::fill blends in this range, and save turns them into bytes.
struct Rgba {
    float r, g, b, a;
};

// Coordinates: 0…1 across, 0…1 down.
using Sdf = std::function<float(float, float)>;

// A row-major image that starts fully clear. Shapes are painted straight into it, so a later fill
// covers an earlier one and the order of calls is the order of layers.
struct Canvas {
    int w, h;
    std::vector<Rgba> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), {0, 0, 0, 0}) {}

    void fill(const Sdf& shape, Rgba c) {
        // One pixel's width in the 0…1 coordinates, about 0.0021 on a 480-pixel canvas. It comes
        // from the width alone, which also fits the height because the canvases here are square.
        float aa = 1.0f / static_cast<float>(w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples at the pixel's centre, so a shape mirrored about 0.5 comes out the same
                // on both halves.
                float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                // Turns distance into coverage: half a pixel or more inside gives 1, exactly on
                // the edge 0.5, half a pixel outside 0. This one-pixel ramp is the anti-aliasing.
                float a = std::clamp(0.5f - shape(u, v) / aa, 0.0f, 1.0f) * c.a;
                if (a <= 0) continue;
                Rgba& p = px[static_cast<size_t>(y * w + x)];
                p = {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a, p.a + (1 - p.a) * a};
            }
    }
    // Overwrites every pixel with an opaque colour instead of blending, so it must come before any
    // fill. The height has to be at least 2, because h - 1 is the divisor.
    void gradient(Rgba top, Rgba bottom) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float t = static_cast<float>(y) / static_cast<float>(h - 1);
                px[static_cast<size_t>(y * w + x)] = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                                                      top.b + (bottom.b - top.b) * t, 1};
            }
    }
    bool save(const std::string& file) const {
        std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < px.size(); ++i) {
            // Clamping comes first so that the cast to a byte cannot wrap. Rounding is to nearest:
            // 0.5 becomes 127.5 and then 128.
            out[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(px[i].r, 0.0f, 1.0f) * 255));
            out[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(px[i].g, 0.0f, 1.0f) * 255));
            out[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(px[i].b, 0.0f, 1.0f) * 255));
            out[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(px[i].a, 0.0f, 1.0f) * 255));
        }
        // The last argument is the row stride in bytes, four per pixel with no padding. The writer
        // returns 0 on failure.
        return stbi_write_png(file.c_str(), w, h, 4, out.data(), w * 4) != 0;
    }
};

// Distance is negative inside, zero on the edge and positive outside. The other shapes follow the
// same sign rule, which fill, std::min and std::max depend on.
Sdf circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// An approximate distance, good near the edge. Along an axis it is exact: with rx 0.2 and a point
// 0.3 from the centre, k0 is 1.5, k1 is 7.5, and 1.5 * 0.5 / 7.5 gives 0.1.
Sdf ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        float qx = (x - cx) / rx, qy = (y - cy) / ry;
        float k0 = std::hypot(qx, qy), k1 = std::hypot(qx / rx, qy / ry);
        // At the exact centre k1 is 0, so the division is replaced by the depth to the nearer
        // side.
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
    };
}
// A triangle by its three corners (sign by the winding of the corners).
Sdf triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    // Each edge gives a signed distance to its line, and the largest of the three decides. The
    // corners must run clockwise on screen, as in (0.22, 0.45), (0.28, 0.2), (0.42, 0.36); in that
    // order all three values are negative inside. Two equal corners would make the length l zero.
    return [=](float x, float y) {
        auto edge = [&](float px0, float py0, float px1, float py1) {
            float ex = px1 - px0, ey = py1 - py0, l = std::hypot(ex, ey);
            return ((x - px0) * ey - (y - py0) * ex) / l;
        };
        float d = std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
        return d;
    };
}
// Adds the reflection about the vertical line x = 0.5, so one ear at 0.3 also appears at 0.7. The
// minimum of the two distances is their union.
Sdf mirrored(Sdf s) {
    return [=](float x, float y) { return std::min(s(x, y), s(1 - x, y)); };
}

constexpr Rgba kBlack{0.12f, 0.1f, 0.1f, 1};
constexpr Rgba kWhite{0.98f, 0.97f, 0.95f, 1};
constexpr Rgba kPink{0.95f, 0.6f, 0.65f, 1};

enum class Ears { Round, Pointy, Long, None };

// main fills this by position, so reordering the fields would silently swap colours. The patch
// colour is read only when patches is set, and the ear colour only when ears is not None.
struct Animal {
    Rgba sky, ground, face, ear, muzzle, patch;
    Ears ears;
    bool patches;  // dark patches round the eyes (panda, husky mask)
    float hill;    // where the ground starts, 0…1 down
};

// Paints from back to front: sky, sun, clouds, far hills, near ground, flowers. The seed moves
// only the clouds and flowers; the rest follows from the animal's colours and hill.
void landscape(Canvas& c, const Animal& a, int seed) {
    // The sky grows paler towards the bottom. Each channel is capped at 1 after its increase.
    c.gradient(a.sky,
               {std::min(1.0f, a.sky.r + 0.25f), std::min(1.0f, a.sky.g + 0.2f), std::min(1.0f, a.sky.b + 0.1f), 1});
    c.fill(circle(0.82f, 0.16f, 0.08f), {1, 0.92f, 0.45f, 1});
    for (int i = 0; i < 3; ++i) {
        // Steps of 0.37 wrapped at 1 spread the clouds. Seed 0 puts them at 0.15, 0.52 and 0.89;
        // seed 1 at 0.52, 0.89 and 0.26.
        float cx = std::fmod(0.15f + 0.37f * static_cast<float>(i + seed), 1.0f);
        c.fill(ellipse(cx, 0.12f + 0.05f * static_cast<float>(i % 2), 0.09f, 0.035f), {1, 1, 1, 0.9f});
        c.fill(ellipse(cx + 0.06f, 0.1f + 0.05f * static_cast<float>(i % 2), 0.06f, 0.03f), {1, 1, 1, 0.9f});
    }
    // The distant hills are the ground colour darkened, so they stand out from the nearer ground.
    Rgba far{a.ground.r * 0.8f, a.ground.g * 0.85f, a.ground.b * 0.8f, 1};
    // These are huge circles centred low down, so only their tops show. With a hill of 0.62 the
    // tops lie at 0.57 here and 0.60 for the next one.
    c.fill(circle(0.2f, a.hill + 0.55f, 0.6f), far);
    c.fill(circle(0.95f, a.hill + 0.6f, 0.62f), far);
    // A half-plane instead of a closed shape: the distance turns negative below hill + 0.12, so
    // the near ground fills everything from there to the bottom edge.
    c.fill([=](float, float y) { return a.hill + 0.12f - y; }, a.ground);
    for (int i = 0; i < 9; ++i) {
        // The + 3 keeps seed 0 from multiplying every step to zero, which would stack the flowers
        // in one column. With seed 0 the first three lie at 0.07, 0.409 and 0.748.
        float fx = std::fmod(0.07f + 0.113f * static_cast<float>(i * (seed + 3)), 0.96f);
        // Three rows 0.07 apart. With the largest hill used, 0.66, the lowest row lies at 0.97,
        // still on the canvas.
        float fy = a.hill + 0.17f + 0.07f * static_cast<float>(i % 3);
        c.fill(circle(fx, fy, 0.012f), i % 2 ? Rgba{1, 0.85f, 0.3f, 1} : Rgba{0.98f, 0.5f, 0.6f, 1});
    }
}

// Layers matter here: the ears go first so the head hides their lower ends, and the patches go
// under the eyes. Positions are fixed fractions of the canvas, so every animal shares one face
// layout.
void face(Canvas& c, const Animal& a) {
    const float cx = 0.5f, cy = 0.55f;
    switch (a.ears) {
        case Ears::Round:
            c.fill(mirrored(circle(0.3f, 0.33f, 0.1f)), a.ear);
            break;
        case Ears::Pointy:
            c.fill(mirrored(triangle(0.22f, 0.45f, 0.28f, 0.2f, 0.42f, 0.36f)), a.ear);
            // The pink inner ear is a smaller triangle within the outer one, leaving a border of
            // the ear colour.
            c.fill(mirrored(triangle(0.26f, 0.41f, 0.29f, 0.26f, 0.37f, 0.35f)), kPink);
            break;
        case Ears::Long:
            c.fill(mirrored(ellipse(0.38f, 0.22f, 0.055f, 0.17f)), a.ear);
            c.fill(mirrored(ellipse(0.38f, 0.23f, 0.028f, 0.12f)), kPink);
            break;
        case Ears::None:
            break;
    }
    c.fill(ellipse(cx, cy, 0.26f, 0.23f), a.face);
    if (a.patches) c.fill(mirrored(ellipse(0.41f, 0.52f, 0.065f, 0.08f)), a.patch);
    // Each eye is three stacked circles: white, a dark pupil set slightly towards the nose, and a
    // small glint on top.
    c.fill(mirrored(circle(0.41f, 0.52f, 0.035f)), kWhite);
    c.fill(mirrored(circle(0.415f, 0.525f, 0.022f)), kBlack);
    c.fill(mirrored(circle(0.405f, 0.512f, 0.008f)), kWhite);
    c.fill(ellipse(cx, 0.65f, 0.11f, 0.075f), a.muzzle);
    c.fill(ellipse(cx, 0.615f, 0.035f, 0.024f), kBlack);
    c.fill(
        [=](float x, float y) {
            // A ring of radius 0.045 and half width 0.006 forms the mouth. Adding 1 above y = 0.66
            // pushes that part far outside the shape, so only the lower arc remains.
            return std::abs(std::hypot(x - cx, y - 0.64f) - 0.045f) - 0.006f + (y < 0.66f ? 1.0f : 0.0f);
        },
        kBlack);
    // An alpha of 0.55 lets the face colour show through the cheeks.
    c.fill(mirrored(circle(0.33f, 0.64f, 0.03f)), {0.98f, 0.55f, 0.6f, 0.55f});
}

// A failed write is reported and clears ok, but the run goes on to the other pictures. ok is never
// set back to true, so one failure decides the exit code. The PuzzleTexture folder must already
// exist, since the PNG writer creates no folders.
void picture(const std::string& dir, const std::string& name, const Animal& a, int seed, bool& ok) {
    Canvas c(480, 480);
    landscape(c, a, seed);
    face(c, a);
    if (!c.save(dir + "/PuzzleTexture/" + name + ".png")) {
        std::fprintf(stderr, "puzzlegen: could not write %s/PuzzleTexture/%s.png\n", dir.c_str(), name.c_str());
        ok = false;
    }
}

// The volume icons: a note or a speaker, struck through when muted.
void volumeIcon(const std::string& dir, const std::string& name, bool music, bool muted, bool& ok) {
    Canvas c(128, 128);
    c.fill(circle(0.5f, 0.5f, 0.47f), {0.3f, 0.6f, 0.9f, 1});
    Rgba ink = kWhite;
    if (music) {
        c.fill(ellipse(0.4f, 0.68f, 0.11f, 0.085f), ink);
        // The maximum of several limits is their intersection. Here it leaves an upright bar from
        // x 0.465 to 0.515 and y 0.22 to 0.68.
        c.fill([](float x, float y) { return std::max({std::abs(x - 0.49f) - 0.025f, 0.22f - y, y - 0.68f}); }, ink);
        c.fill(triangle(0.49f, 0.22f, 0.49f, 0.38f, 0.68f, 0.34f), ink);
    } else {
        c.fill([](float x, float y) { return std::max(std::abs(x - 0.3f) - 0.08f, std::abs(y - 0.5f) - 0.1f); }, ink);
        c.fill(triangle(0.3f, 0.5f, 0.55f, 0.22f, 0.55f, 0.78f), ink);
        // A sound wave: a ring between radii 0.17 and 0.23, cut down to the part right of x = 0.6.
        c.fill([](float x,
                  float y) { return std::max(std::abs(std::hypot(x - 0.5f, y - 0.5f) - 0.2f) - 0.03f, 0.6f - x); },
               ink);
    }
    if (muted)
        c.fill(
            [](float x, float y) {
                // The first term is the distance from the diagonal x = y, giving a bar of half
                // width 0.04. The added 1 ends it 0.38 from the centre, inside the disc of radius
                // 0.47.
                return std::abs((x - y) / std::sqrt(2.0f)) - 0.04f +
                       (std::hypot(x - 0.5f, y - 0.5f) > 0.38f ? 1.0f : 0.0f);
            },
            {0.9f, 0.2f, 0.2f, 1});
    if (!c.save(dir + "/sprites/" + name + ".png")) {
        std::fprintf(stderr, "puzzlegen: could not write %s/sprites/%s.png\n", dir.c_str(), name.c_str());
        ok = false;
    }
}

// hw and hh are the outer half sizes with the rounding included, so a larger r does not enlarge
// the box. r should not exceed either of them. With hw 0.2 and r 0.05, a point 0.2 to the side has
// qx 0.05, and the result is 0.
Sdf box(float cx, float cy, float hw, float hh, float r) {
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}

// The hub's buttons for the memory cards and the road crossing.
void hubIcons(const std::string& dir, bool& ok) {
    Canvas memory(128, 128);
    // Each card is two boxes, the second 0.02 smaller on every side, which leaves a brown rim. The
    // right-hand card is painted later and so overlaps the left one.
    memory.fill(box(0.4f, 0.52f, 0.2f, 0.28f, 0.05f), {0.45f, 0.4f, 0.35f, 1});
    memory.fill(box(0.4f, 0.52f, 0.18f, 0.26f, 0.04f), {0.78f, 0.22f, 0.25f, 1});
    memory.fill(box(0.6f, 0.46f, 0.2f, 0.28f, 0.05f), {0.45f, 0.4f, 0.35f, 1});
    memory.fill(box(0.6f, 0.46f, 0.18f, 0.26f, 0.04f), kWhite);
    memory.fill(circle(0.6f, 0.46f, 0.1f), {0.25f, 0.55f, 0.95f, 1});
    Canvas road(128, 128);
    road.fill(circle(0.5f, 0.5f, 0.46f), {0.5f, 0.78f, 0.35f, 1});
    // The road is a band from y 0.28 to 0.56, intersected with the green disc so that it ends at
    // the disc's edge.
    road.fill(
        [](float x, float y) { return std::max(std::abs(y - 0.42f) - 0.14f, std::hypot(x - 0.5f, y - 0.5f) - 0.46f); },
        {0.35f, 0.35f, 0.4f, 1});
    road.fill(
        [](float x, float y) {
            // fmod splits the width into six equal cells with a dash in the middle of each.
            // Dividing by 6 returns to canvas units, so a dash is 0.08 long in a cell of about
            // 0.167.
            return std::max(std::abs(y - 0.42f) - 0.012f, std::abs(std::fmod(x * 6, 1.0f) - 0.5f) / 6 - 0.04f);
        },
        kWhite);
    road.fill(box(0.5f, 0.7f, 0.1f, 0.09f, 0.02f), {1, 0.85f, 0.2f, 1});
    road.fill(box(0.5f, 0.6f, 0.07f, 0.06f, 0.02f), {1, 0.85f, 0.2f, 1});
    road.fill(box(0.5f, 0.555f, 0.025f, 0.02f, 0.005f), {0.98f, 0.55f, 0.15f, 1});
    // The list holds pointers so that the canvases themselves are not copied.
    for (auto& [canvas, name] : {std::pair{&memory, "GameMemory"}, std::pair{&road, "RoadCrossing"}})
        if (!canvas->save(dir + "/sprites/" + name + ".png")) {
            std::fprintf(stderr, "puzzlegen: could not write %s/sprites/%s.png\n", dir.c_str(), name);
            ok = false;
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "assets";
    // A global of stb_image_write, so it is set before the first save. It affects file size and
    // writing time, not the pixels.
    stbi_write_png_compression_level = 9;
    bool ok = true;
    const Rgba grass{0.45f, 0.75f, 0.35f, 1}, snow{0.92f, 0.95f, 0.98f, 1}, sand{0.93f, 0.82f, 0.55f, 1};
    const Rgba grey{0.55f, 0.58f, 0.62f, 1}, orange{0.95f, 0.55f, 0.2f, 1}, brown{0.55f, 0.36f, 0.22f, 1};
    // Every picture gets its own seed, 0 to 7, so cloud and flower positions differ between them.
    // Changing a seed changes only that picture, because no random state is shared.
    picture(dir, "Panda", {{0.5f, 0.75f, 0.95f, 1}, grass, kWhite, kBlack, kWhite, kBlack, Ears::Round, true, 0.62f}, 0,
            ok);
    picture(dir, "1", {{0.45f, 0.65f, 0.95f, 1}, snow, grey, grey, kWhite, kWhite, Ears::Pointy, true, 0.6f}, 1, ok);
    picture(dir, "2", {{0.98f, 0.7f, 0.55f, 1}, grass, orange, orange, kWhite, kWhite, Ears::Pointy, false, 0.64f}, 2,
            ok);
    picture(dir, "3",
            {{0.6f, 0.8f, 0.98f, 1}, grass, brown, brown, {0.8f, 0.65f, 0.5f, 1}, brown, Ears::Round, false, 0.6f}, 3,
            ok);
    picture(dir, "4", {{0.7f, 0.85f, 0.98f, 1}, grass, kWhite, kWhite, kWhite, kWhite, Ears::Long, false, 0.66f}, 4,
            ok);
    picture(dir, "5",
            {{0.55f, 0.6f, 0.9f, 1},
             sand,
             {0.9f, 0.45f, 0.15f, 1},
             {0.9f, 0.45f, 0.15f, 1},
             kWhite,
             kWhite,
             Ears::Pointy,
             false,
             0.62f},
            5, ok);
    picture(dir, "9",
            {{0.4f, 0.7f, 0.9f, 1}, snow, {0.2f, 0.22f, 0.28f, 1}, kBlack, kWhite, kBlack, Ears::None, false, 0.58f}, 6,
            ok);
    picture(dir, "12",
            {{0.65f, 0.85f, 0.75f, 1},
             grass,
             {0.65f, 0.65f, 0.7f, 1},
             {0.65f, 0.65f, 0.7f, 1},
             {0.85f, 0.85f, 0.88f, 1},
             kBlack,
             Ears::Round,
             false,
             0.63f},
            7, ok);
    // The two flags are music and muted, in that order.
    volumeIcon(dir, "MusicOn", true, false, ok);
    volumeIcon(dir, "MusicOff", true, true, ok);
    volumeIcon(dir, "SoundOn", false, false, ok);
    volumeIcon(dir, "SoundOff", false, true, ok);
    hubIcons(dir, ok);
    // A non-zero exit code tells the calling script that at least one file was not written.
    return ok ? 0 : 1;
}
