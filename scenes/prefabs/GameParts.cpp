/*
 * Makes the mini-games' card pictures and sounds from formulas at run time, along with a camera, a
 * modal and a status label. The card functions pass drawnTexture() a function that it calls for
 * every texel; that function measures signed distances to shapes (negative inside), turns them
 * into coverage with smooth() and stacks colours with over(), bottom layer first. Face, back and
 * shadow all take their outline from cardEdge(), so they line up when laid on each other.
 */
#include "scenes/prefabs/GameParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scenes/prefabs/Widgets.h"

namespace scenes::prefabs {
namespace w = widgets;

namespace {

constexpr float kPi = 3.14159265f;

// Coverage from a signed distance: 1 inside, 0 outside, with a ramp `px` wide centred on the edge.
// With px = 1, d = -0.5 gives 1, d = 0 gives 0.5 and d = 0.25 gives 0.25. `px` must not be zero.
float smooth(float d, float px) {
    return std::clamp(0.5f - d / px, 0.0f, 1.0f);
}

float roundedBox(float x, float y, float hw, float hh, float r) {
    float qx = std::abs(x) - hw + r, qy = std::abs(y) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Alpha takes the larger of the two values, so a later layer with little coverage can't make an
// already opaque card transparent.
pf::Color over(pf::Color under, pf::Color top, float a) {
    a *= top.a;
    return {under.r + (top.r - under.r) * a, under.g + (top.g - under.g) * a, under.b + (top.b - under.b) * a,
            std::max(under.a, a)};
}

// Distance to the face's shape, in card-width units around the centre (x right, y up).
float faceShape(int index, float x, float y) {
    switch (index % kCardFaces) {
        case 0:
            return std::hypot(x, y) - 0.3f;  // disc
        case 1:
            return roundedBox(x, y, 0.26f, 0.26f, 0.05f);  // square
        case 2: {                                          // triangle
            float k = std::sqrt(3.0f);
            // abs(x) folds the left half onto the right, so only one slanted side needs handling;
            // the step below reflects points beyond it.
            float px = std::abs(x) - 0.3f, py = -(y + 0.08f) + 0.3f / k;
            if (px + k * py > 0) {
                float nx = (px - k * py) / 2, ny = (-k * px - py) / 2;
                px = nx;
                py = ny;
            }
            px -= std::clamp(px, -0.6f, 0.0f);
            return -std::hypot(px, py) * (py < 0 ? -1.0f : 1.0f);
        }
        case 3: {  // star
            float a = std::atan2(y, x) + kPi / 2, r = std::hypot(x, y);
            // Folds the angle into five equal sectors. k is 1 along a point, giving radius 0.34,
            // and about 0.81 between points, giving about 0.27. The result is the gap along the
            // ray, not the exact distance.
            float k = std::cos(std::fmod(std::abs(a) + kPi, 2 * kPi / 5) - kPi / 5);
            return r - 0.34f * (0.55f + 0.45f * k * k * k);
        }
        case 4: {  // heart
            float hx = std::abs(x) / 0.34f, hy = (y + 0.12f) / 0.34f;
            float d = std::hypot(hx - 0.45f, hy - 0.55f) - 0.5f;
            float tip = (std::abs(hx) + hy * 0.9f - 0.95f) * 0.7f;
            return std::min(d, std::max(tip, -hy - 0.45f)) * 0.34f;
        }
        case 5:
            return (std::abs(x) + std::abs(y)) / std::sqrt(2.0f) - 0.24f;  // diamond
        case 6:
            // A band 0.08 to each side of radius 0.24, so from 0.16 to 0.32.
            return std::abs(std::hypot(x, y) - 0.24f) - 0.08f;  // ring
        default:
            // The smaller of two distances joins the shapes, here a horizontal and a vertical bar.
            return std::min(roundedBox(x, y, 0.3f, 0.09f, 0.03f), roundedBox(x, y, 0.09f, 0.3f, 0.03f));  // cross
    }
}

// In the order of faceShape()'s cases, so entry 0 colours the disc and entry 7 the cross.
const pf::Color kFaceColours[kCardFaces] = {
    {0.93f, 0.3f, 0.3f, 1}, {0.25f, 0.55f, 0.95f, 1}, {0.3f, 0.75f, 0.35f, 1}, {0.98f, 0.78f, 0.15f, 1},
    {0.92f, 0.4f, 0.7f, 1}, {0.55f, 0.35f, 0.85f, 1}, {0.98f, 0.55f, 0.2f, 1}, {0.2f, 0.7f, 0.75f, 1}};

constexpr int kCardW = 100, kCardH = 140;

}  // namespace

pf::Camera& screenCamera(pf::Scene& scene, pf::Color background) {
    pf::GameObject& camera = scene.create("Main Camera");
    camera.tag = "MainCamera";
    auto& cam = camera.add<pf::Camera>();
    cam.clearFlags = pf::Camera::ClearFlags::SolidColor;
    cam.backgroundColor = background;
    return cam;
}

GameModal gameModal(pf::Scene& scene, pf::GameObject& canvas, std::string name, pf::Vec2 boxSize, std::string title) {
    return widgets::modal(scene, canvas, std::move(name), boxSize, std::move(title), {64, 80, 110});
}

std::shared_ptr<pf::Texture> drawnTexture(std::string name, int wd, int ht,
                                          const std::function<pf::Color(float x, float y)>& paint) {
    auto t = std::make_shared<pf::Texture>();
    t->name = std::move(name);
    t->width = wd;
    t->height = ht;
    t->rgba.resize(static_cast<size_t>(wd * ht * 4));
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < wd; ++x) {
            // Samples texel centres: across 100 texels the values run from 0.005 to 0.995, which
            // keeps the picture symmetrical. `paint` is used only during this call, so it may
            // capture locals by reference.
            pf::Color c = paint((static_cast<float>(x) + 0.5f) / static_cast<float>(wd),
                                (static_cast<float>(y) + 0.5f) / static_cast<float>(ht));
            uint8_t* p = &t->rgba[static_cast<size_t>((y * wd + x) * 4)];
            // Clamped before the conversion, since a value above 1 would wrap round in a byte.
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
        }
    return t;
}

namespace {
// The card's outline in texels from its centre: a rounded card with a thin rim. The face is
// drawn 1.15 times the back's size, so its card is inset by as much and both show alike.
float cardEdge(float u, float v, float inset = 1) {
    float x = (u - 0.5f) * kCardW * inset, y = (v - 0.5f) * kCardH * inset;
    return roundedBox(x, y, kCardW / 2.0f - 1, kCardH / 2.0f - 1, 12) / inset;
}
constexpr float kFaceInset = 1.15f;
}  // namespace

std::shared_ptr<pf::Texture> cardFace(int index) {
    // The double remainder keeps the table index in 0…7 for negative input too: -1 gives 7.
    pf::Color ink = kFaceColours[((index % kCardFaces) + kCardFaces) % kCardFaces];
    return drawnTexture("CardFront" + std::to_string(index), kCardW, kCardH, [&](float u, float v) {
        float edge = cardEdge(u, v, kFaceInset);
        pf::Color c{0, 0, 0, 0};
        c = over(c, {0.55f, 0.5f, 0.45f, 1}, smooth(edge, 1));
        // Starts 4 texels further in than the layer before it, leaving that much of the darker rim
        // showing.
        c = over(c, {0.99f, 0.97f, 0.92f, 1}, smooth(edge + 4, 1));
        float x = (u - 0.5f) * kFaceInset, y = (v - 0.5f) * kCardH / kCardW * kFaceInset;
        // Back from card widths to texels, so the outline and the soft edge below have the same
        // thickness on every shape. The disc's 0.3 becomes a radius of about 26 texels.
        float d = faceShape(index, x, y) * kCardW / kFaceInset;
        // The darker outline reaches 2.5 texels past the shape and must be laid before the ink,
        // which covers its middle.
        c = over(c, {ink.r * 0.6f, ink.g * 0.6f, ink.b * 0.6f, 1}, smooth(d - 2.5f, 1));
        c = over(c, ink, smooth(d, 1));
        return c;
    });
}

std::shared_ptr<pf::Texture> cardBack(int variant) {
    pf::Color a = variant % 2 ? pf::Color{0.2f, 0.35f, 0.75f, 1} : pf::Color{0.78f, 0.22f, 0.25f, 1};
    pf::Color b = variant % 2 ? pf::Color{0.35f, 0.52f, 0.9f, 1} : pf::Color{0.92f, 0.4f, 0.38f, 1};
    return drawnTexture("CardBack" + std::to_string(variant), kCardW, kCardH, [&](float u, float v) {
        float edge = cardEdge(u, v);
        pf::Color c{0, 0, 0, 0};
        c = over(c, {0.98f, 0.97f, 0.95f, 1}, smooth(edge, 1));
        // A diamond lattice inside a white frame.
        float x = u * kCardW, y = v * kCardH;
        // The parity of two diagonal stripe numbers picks the colour: at (50, 70) they are 8 and
        // -2, an even sum, so `b`. floor is needed because x - y can be negative, and plain
        // truncation would make the stripe around zero twice as wide.
        bool check = (static_cast<int>(std::floor((x + y) / 14)) + static_cast<int>(std::floor((x - y) / 14))) % 2;
        c = over(c, check ? a : b, smooth(edge + 7, 1));
        return c;
    });
}

std::shared_ptr<pf::Texture> cardShadow() {
    return drawnTexture("CardShadow", kCardW, kCardH, [](float u, float v) {
        float edge = cardEdge(u, v);
        // Fades over 4 texels, from full strength 2 inside the edge to nothing 2 outside; on the
        // edge itself alpha is 0.175.
        return pf::Color{0, 0, 0, 0.35f * std::clamp(0.5f - edge / 4, 0.0f, 1.0f)};
    });
}

std::shared_ptr<pf::AudioClip> blip(std::string name, float hz, float seconds, float glide) {
    constexpr int kRate = 22050;
    // At least one sample, even for a zero or negative length; 0.1 seconds gives 2205.
    int n = std::max(1, static_cast<int>(seconds * kRate));
    std::vector<float> s(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        // Adding up the phase keeps the wave continuous while the pitch slides from `hz` towards
        // hz + glide.
        phase += 2 * kPi * (hz + glide * t) / kRate;
        // Rises to full within the first fortieth of the tone and then falls off as a square, so
        // both ends are near silence and don't click. Halfway through, the level is a quarter.
        float env = std::min(1.0f, t * 40) * (1 - t) * (1 - t);
        s[static_cast<size_t>(i)] = 0.35f * env * static_cast<float>(std::sin(phase));
    }
    return pf::AudioClip::fromSamples(std::move(name), std::move(s), 1, kRate);
}

pf::ui::Text& statusValue(pf::Scene& scene, pf::GameObject& parent, std::string name, pf::Vec2 anchor, pf::Vec2 pos,
                          std::string title) {
    // `name` is still needed for the box and the title, so it is moved only into the last label.
    // That label shows "0" until the caller writes to the returned reference.
    pf::GameObject& box = w::rect(scene, parent, name + "Box", anchor, pos, {300, 150});
    auto& bg = box.add<pf::ui::Image>();
    bg.sprite = "panel";
    bg.raycastTarget = false;
    w::label(scene, box, name + "Title", {0.5f, 1}, {0, -35}, {280, 50}, std::move(title), 34).raycastTarget = false;
    auto& value = w::label(scene, box, std::move(name), {0.5f, 0}, {0, 50}, {280, 70}, "0", 54);
    value.raycastTarget = false;
    return value;
}

}  // namespace scenes::prefabs
