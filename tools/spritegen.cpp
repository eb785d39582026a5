// Makes the UI's sprites as RGBA PNG files, drawn from signed distance functions: each shape
// is a function giving the distance to its edge, so edges are anti-aliased from the distance,
// outlines are grown shapes and shadows are blurred ones. Deterministic; run by
// scripts/make-sprites. Writes, by the names the UI asks for:
//   widgets      button, panel, dim, bubble, wheel, bar_back, bar_fill, start_bg, loading_bg,
//                bubble_me, bubble_pet, field, panel_inner, SwitchOn, SwitchOff, coin
//   ads          ad_banner, ad_card, ad_close
//   touch        stick_base, stick_knob, touch_button, touch_button_pressed (the on-screen controls)
//   scenery      scenery_Room, scenery_Garden, scenery_Beach (the background panel's tiles)
//   chat         voice, question, action (a bubble's replay, ask and do-it buttons)
//   needs        bowl, bed, ball
//   home menu    Voice, Rate, More, Exit, Stance0, Stance1, Stance2, SmallGames, StoreScene,
//                PuzzleGameScene, FlyGameScene, OutDoorScene, Photo
//   actions      Action1 (sit), Action2 (paw), Action3 (howl), Action4 (roll), Action5 (dance),
//                Action13 (eat), Action14 (sleep)
//   toys         Action11 (ball), Action12 (frisbee), Action15 (trampoline), Drag, BallOffer, VideoMark, Hand
//   voices       VoiceCommon, VoiceRobot, VoiceZombie, VoiceChild, VoiceDeep, VoiceGiant,
//                VoiceEcho, VoiceGhost, VoiceCave, VoiceChipmunk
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

// Paints each sprite by filling shapes onto a canvas, one over another, and saves the result. A
// shape is a function from a point to a distance that is negative inside, and the combining
// functions wrap shapes in new ones without drawing anything. Filling asks the shape at every
// pixel centre, turns the distance into coverage and lays the paint over what is there, so the
// order of calls decides what hides what. Icons go through sticker or badge, which add shadow and
// outline around a list of parts, while larger pictures fill directly. Coordinates are pixels of
// the size main passes for that name, so the two must be changed together.
constexpr float kPi = 3.14159265358979f;

// ---- Geometry

struct V2 {
    float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float len(V2 a) {
    return std::sqrt(dot(a, a));
}
// Angles are in degrees, counter-clockwise on screen (90 is up), because y grows downwards.
V2 dir(float deg) {
    // The sine is negated, so dir(90) is about {0, -1}, a step up the picture.
    return {std::cos(deg * kPi / 180), -std::sin(deg * kPi / 180)};
}

using Sdf = std::function<float(V2)>;

Sdf everywhere() {
    // So far inside that any edge is out of reach, which covers the whole canvas. Cutting a shape
    // from it gives that shape's outside.
    return [](V2) { return -1e9f; };
}

Sdf circle(V2 c, float r) {
    // Centre and radius are captured by value because the returned function outlives this call.
    // With a radius of 54, a point 60 away gives 6 and a point 50 away gives -4.
    return [=](V2 p) { return len(p - c) - r; };
}

// An approximation that stays close to the true distance near the edge, which is all the
// anti-aliasing needs.
Sdf ellipse(V2 c, V2 r) {
    return [=](V2 p) {
        V2 q = p - c;
        // k0 is 1 on the edge, and dividing by k1 turns the excess back into pixels. With radii
        // {20, 10} and a point 30 to the right, k0 is 1.5 and k1 is 0.075, so the result is 1.5 *
        // 0.5 / 0.075 = 10.
        float k0 = len({q.x / r.x, q.y / r.y});
        float k1 = len({q.x / (r.x * r.x), q.y / (r.y * r.y)});
        // At the exact centre k1 is 0, so the division is skipped and the smaller radius gives the
        // depth.
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(r.x, r.y);
    };
}

Sdf box(V2 c, V2 half, float radius) {
    return [=](V2 p) {
        // The half size includes the rounded corners: the radius is taken off here and given back
        // at the end. It should not exceed the smaller half size. With half {58, 24} and radius
        // 24, a point 58 to the right gives q = {24, 0} and a distance of 24 - 24 = 0.
        V2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
        V2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        // The first term measures points beyond the inner box, the second gives a negative depth
        // within it; at least one of them is 0.
        return len(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

Sdf capsule(V2 a, V2 b, float r) {
    return [=](V2 p) {
        V2 pa = p - a, ba = b - a;
        // The position along the segment is held to 0..1, which makes the ends round. The small
        // floor on the divisor lets a and b be the same point, and the shape is then a circle.
        float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.0f, 1.0f);
        return len(pa - ba * h) - r;
    };
}

Sdf polygon(std::vector<V2> v) {
    return [v = std::move(v)](V2 p) {
        // Distances stay squared until the return, which saves a root per edge. The list must not
        // be empty, and neighbouring points must differ because an edge's squared length is a
        // divisor below.
        float d = dot(p - v[0], p - v[0]);
        float s = 1;
        // j trails i and starts at the last point, so the closing edge is included.
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            V2 e = v[j] - v[i], w = p - v[i];
            V2 b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
            d = std::min(d, dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            // The sign flips for each edge that a horizontal ray from the point crosses, and an
            // odd number of crossings leaves it negative, meaning inside. The points may therefore
            // run either way round, and hollow outlines such as a star work.
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

// A band of half width hw along a circle, from one angle counter-clockwise to another, with
// round ends.
Sdf arc(V2 c, float radius, float fromDeg, float toDeg, float hw) {
    V2 e0 = c + dir(fromDeg) * radius, e1 = c + dir(toDeg) * radius;
    float span = toDeg - fromDeg;
    return [=](V2 p) {
        V2 q = p - c;
        float a = std::atan2(-q.y, q.x) * 180 / kPi;
        // Adding 720 keeps the value positive before the remainder is taken. For an arc from -50
        // to 50 and a point at 40 degrees, 40 + 50 + 720 = 810 leaves 90, which is within the span
        // of 100.
        float rel = std::fmod(a - fromDeg + 720, 360.0f);
        // Inside the span the distance is to the circle, past it to the nearer end point, which
        // rounds the ends. A span of 360 takes in every angle and gives a whole ring.
        float d = rel <= span ? std::fabs(len(q) - radius) : std::min(len(p - e0), len(p - e1));
        return d - hw;
    };
}

Sdf unite(std::vector<Sdf> parts) {
    return [parts = std::move(parts)](V2 p) {
        // Starts far outside, so an empty list is a shape that covers nothing.
        float d = 1e9f;
        for (const Sdf& s : parts) d = std::min(d, s(p));
        return d;
    };
}

// Blends the joins over a width k, for clouds and soft bodies.
Sdf blend(std::vector<Sdf> parts, float k) {
    return [parts = std::move(parts), k](V2 p) {
        // Begins with the first shape, so the list must hold at least one. The rest are folded in
        // one after another.
        float d = parts[0](p);
        for (size_t i = 1; i < parts.size(); ++i) {
            float b = parts[i](p);
            float h = std::clamp(0.5f + 0.5f * (b - d) / k, 0.0f, 1.0f);
            // The last term fills the join and is largest where both distances are equal. With k =
            // 8 and two distances of 0, h is 0.5 and the result is -2, so the joined edge swells
            // by 2 pixels.
            d = b + (d - b) * h - k * h * (1 - h);
        }
        return d;
    };
}

// Inside a and outside b: negating b swaps its inside and outside, and the larger distance wins.
Sdf cut(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf both(Sdf a, Sdf b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}
Sdf grow(Sdf a, float by) {
    // A positive amount moves the edge outwards, a negative one inwards. Borders and rims are made
    // by filling a shape and then a shrunken copy of it.
    return [=](V2 p) { return a(p) - by; };
}
Sdf shift(Sdf a, V2 by) {
    // The point is moved back instead of the shape being moved on, hence the minus.
    return [=](V2 p) { return a(p - by); };
}
Sdf turn(Sdf a, V2 c, float deg) {
    // The sample point is turned the opposite way to the shape. A positive angle turns the shape
    // clockwise on screen, against the sense of dir: at 90, what was right of c ends up below it.
    V2 d = dir(-deg);
    return [=](V2 p) {
        V2 q = p - c;
        return a(c + V2{q.x * d.x + q.y * d.y, -q.x * d.y + q.y * d.x});
    };
}

Sdf polyline(const std::vector<V2>& pts, float r) {
    std::vector<Sdf> segs;
    // One capsule per pair of neighbours; their round ends close the corners. Fewer than two
    // points give an empty shape.
    for (size_t i = 1; i < pts.size(); ++i) segs.push_back(capsule(pts[i - 1], pts[i], r));
    return unite(std::move(segs));
}

Sdf star(V2 c, float outer, float inner, int points, float round = 0) {
    std::vector<V2> v;
    // Points alternate between the two radii, starting at the top. Five points give ten corners 36
    // degrees apart. The rounding is taken off both radii here and grown back at the end.
    for (int i = 0; i < points * 2; ++i) {
        float r = (i % 2 == 0 ? outer : inner) - round;
        v.push_back(c + dir(90 + 180.0f * static_cast<float>(i) / static_cast<float>(points)) * r);
    }
    return grow(polygon(std::move(v)), round);
}

// A triangle pointing along deg from its tip, rounded.
Sdf arrowHead(V2 tip, float deg, float length, float halfWidth, float round = 2) {
    V2 d = dir(deg), n{-d.y, d.x};
    V2 base = tip - d * length;
    // The tip is pulled back by the rounding, so that growing the triangle brings it out to the
    // asked point again. With the tip at x = 116, pointing right with a rounding of 3, the corner
    // is at 113 and the shape ends at 116.
    return grow(polygon({tip - d * round, base + n * (halfWidth - round), base - n * (halfWidth - round)}), round);
}

Sdf paw(V2 c, float s) {
    // One pad and four toes, with offsets and radii all scaled by s. The outer toes reach 0.81 of
    // s to each side, so s = 40 is about 65 pixels wide.
    return unite({ellipse(c + V2{0, 0.3f} * s, V2{0.48f, 0.38f} * s),
                  ellipse(c + V2{-0.62f, -0.22f} * s, V2{0.19f, 0.24f} * s),
                  ellipse(c + V2{-0.24f, -0.58f} * s, V2{0.19f, 0.25f} * s),
                  ellipse(c + V2{0.24f, -0.58f} * s, V2{0.19f, 0.25f} * s),
                  ellipse(c + V2{0.62f, -0.22f} * s, V2{0.19f, 0.24f} * s)});
}

Sdf letterZ(V2 topLeft, float size, float r) {
    float w = size * 0.8f;
    return polyline({topLeft, topLeft + V2{w, 0}, topLeft + V2{0, size}, topLeft + V2{w, size}}, r);
}

Sdf crescent(V2 c, float r, V2 bite) {
    // bite is the offset of the circle that is cut away, so the moon's body lies on the opposite
    // side: {14, -10} cuts at the upper right and leaves the lower left.
    return cut(circle(c, r), circle(c + bite, r * 0.82f));
}

// ---- Colour and canvas

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};
Rgba hex(uint32_t rgb, float a = 1) {
    // Channels are scaled from 0..255 to 0..1. Alpha is passed apart because the number holds
    // colour alone.
    return {static_cast<float>((rgb >> 16) & 255) / 255, static_cast<float>((rgb >> 8) & 255) / 255,
            static_cast<float>(rgb & 255) / 255, a};
}
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgba alpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}
const Rgba kWhite = hex(0xffffff);
const Rgba kInk = hex(0x2b2d52);
const Rgba kShadow = hex(0x1c2a4a, 0.3f);
const Rgba kEdge = hex(0xc3d2e3);
Rgba lighter(Rgba c, float t) {
    // White is given the colour's own alpha first, so a see-through colour stays as see-through as
    // it was.
    return mix(c, alpha(kWhite, c.a), t);
}
Rgba darker(Rgba c, float t) {
    return mix(c, alpha(hex(0x201838), c.a), t);
}

// A gradient across the painted shape's own extent, downwards or, with across, rightwards.
struct Paint {
    Rgba top, bottom;
    bool across = false;
};
Paint solid(Rgba c) {
    return {c, c};
}
Paint grad(Rgba top, Rgba bottom) {
    return {top, bottom};
}

float smoothstep(float e0, float e1, float x) {
    // Needs e0 and e1 to differ. Canvas meets that by calling it just for a softness above 0.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A picture held as premultiplied colours from 0 to 1, with the top row first. It starts fully
// clear, so whatever no fill reaches stays transparent in the PNG.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0}) {}

    // soft > 0 fades the edge over ±soft pixels instead of one, for shadows and glows.
    void fill(const Sdf& shape, Paint paint, float soft = 0) {
        // Coverage is worked out for all pixels first, because the gradient needs the covered
        // extent before any colour can be placed.
        std::vector<float> cover(px_.size());
        // The bounds start inside out, so a shape that covers nothing leaves the painting loops
        // with no pass to make.
        int x0 = w_, x1 = -1, y0 = h_, y1 = -1;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Sampled at the pixel's centre, hence the half.
                float d = shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
                // A hard edge runs from full at half a pixel inside to nothing at half a pixel
                // outside, with 0.5 on the edge itself. A softness of 4 spreads the same change
                // from -4 to 4.
                float c = soft > 0 ? 1 - smoothstep(-soft, soft, d) : std::clamp(0.5f - d, 0.0f, 1.0f);
                cover[index(x, y)] = c;
                // The extent counts covered pixels on the canvas and nothing beyond it. A shape
                // that runs off the picture therefore has its gradient stretched over the part
                // that shows.
                if (c > 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float c = cover[index(x, y)];
                if (c <= 0) continue;
                // A shape one pixel wide or high has no extent to divide by and takes the first
                // colour.
                float t = paint.across ? (x1 > x0 ? static_cast<float>(x - x0) / static_cast<float>(x1 - x0) : 0)
                                       : (y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0);
                over(index(x, y), mix(paint.top, paint.bottom, t), c);
            }
    }

    // Straight alpha; a fully clear pixel keeps white so filtering at an outline's edge does
    // not darken it.
    bool save(const std::string& path) const {
        std::vector<uint8_t> out(px_.size() * 4);
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (size_t i = 0; i < px_.size(); ++i) {
            const Rgba& p = px_[i];
            uint8_t a = byte(p.a);
            // Colours are stored multiplied by alpha and are divided back here. The test is on the
            // rounded byte, so an alpha too small to write is not used as a divisor.
            out[i * 4 + 0] = a ? byte(p.r / p.a) : 255;
            out[i * 4 + 1] = a ? byte(p.g / p.a) : 255;
            out[i * 4 + 2] = a ? byte(p.b / p.a) : 255;
            out[i * 4 + 3] = a;
        }
        // The writer returns 0 on failure; the last argument is the length of a row in bytes.
        return stbi_write_png(path.c_str(), w_, h_, 4, out.data(), w_ * 4) != 0;
    }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y * w_ + x); }

    // Premultiplied "over".
    void over(size_t i, Rgba c, float cover) {
        float a = c.a * cover;
        Rgba& d = px_[i];
        // The canvas colour already carries its alpha, so it is scaled by what the new colour lets
        // through and nothing else. White at half coverage on a clear pixel gives 0.5 in all four
        // channels.
        d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
    }

    int w_, h_;
    std::vector<Rgba> px_;
};

// ---- Stickers: parts drawn together inside one white outline, over one soft shadow

struct Part {
    Sdf shape;
    Paint paint;
    float rim = 0;  // a darker edge inside the shape, so parts stay apart on the white outline
    Rgba rimColor{};
};

// A body part: lit from above, with a darker rim.
Part part(Sdf s, Rgba c, float rim = 3) {
    return {std::move(s), grad(lighter(c, 0.3f), c), rim, darker(c, 0.3f)};
}
// A detail: one colour, no rim.
Part flat(Sdf s, Rgba c) {
    // The rim is left at 0, so draw makes a single fill and the parts around it keep their own
    // edges.
    return {std::move(s), solid(c)};
}

void draw(Canvas& cv, const Part& p) {
    if (p.rim > 0) {
        // The whole shape takes the rim colour and a smaller copy goes on top. The rim thus lies
        // inside the shape and does not widen the outline that sticker works out.
        cv.fill(p.shape, solid(p.rimColor));
        cv.fill(grow(p.shape, -p.rim), p.paint);
    } else {
        cv.fill(p.shape, p.paint);
    }
}

void dropShadow(Canvas& cv, const Sdf& shape, float drop = 4, float soft = 3.5f) {
    // Has to be called before the shape it belongs to. With the default values it reaches 4 + 3.5
    // = 7.5 pixels below the shape, which the canvas needs room for.
    cv.fill(shift(shape, {0, drop}), solid(kShadow), soft);
}

void sticker(Canvas& cv, const std::vector<Part>& parts, float outline = 7) {
    std::vector<Sdf> shapes;
    for (const Part& p : parts) shapes.push_back(p.shape);
    // The parts are joined before growing, so the outline runs round the whole figure and not
    // round each part.
    Sdf silhouette = grow(unite(std::move(shapes)), outline);
    dropShadow(cv, silhouette);
    cv.fill(grow(silhouette, 1.5f), solid(kEdge));  // keeps the white outline visible on white
    cv.fill(silhouette, solid(kWhite));
    // Parts are painted in list order, so later ones cover earlier ones.
    for (const Part& p : parts) draw(cv, p);
}

// Placed so that a badge fits an icon of 128 pixels: outline and edge add 8.5 round the disc, and
// the outline's shadow ends 14.5 below it, at 61 + 49 + 14.5 = 124.5.
const V2 kBadgeCentre{64, 61};
constexpr float kBadgeRadius = 49;

// A round coloured badge with a glossy top and a symbol lifted off it by a small shadow.
void badge(Canvas& cv, Rgba colour, const std::vector<Part>& symbol) {
    Sdf disc = circle(kBadgeCentre, kBadgeRadius);
    sticker(cv, {part(disc, colour, 3.5f)});
    // The gloss is clipped to the disc less 5 pixels, which keeps it off the rim. It goes on
    // before the symbol, so the symbol is not washed out.
    cv.fill(both(ellipse(kBadgeCentre + V2{0, -26}, {34, 16}), grow(disc, -5)),
            grad(alpha(kWhite, 0.35f), alpha(kWhite, 0.05f)));
    std::vector<Sdf> shapes;
    for (const Part& p : symbol) shapes.push_back(p.shape);
    // The shadow is one shape for the whole symbol. Filling it part by part would darken the
    // places where parts overlap, because its colour is see-through.
    cv.fill(shift(unite(std::move(shapes)), {0, 2.5f}), solid(alpha(darker(colour, 0.45f), 0.45f)), 1.2f);
    for (const Part& p : symbol) draw(cv, p);
}

// ---- Palette

const Rgba kRed = hex(0xff5e5b);
const Rgba kOrange = hex(0xff9f1c);
const Rgba kYellow = hex(0xffd23f);
const Rgba kGreen = hex(0x5bd16a);
const Rgba kTeal = hex(0x2ec4b6);
const Rgba kBlue = hex(0x3fa9f5);
const Rgba kNavy = hex(0x3d4d9e);
const Rgba kPurple = hex(0x9b6bdf);
const Rgba kPink = hex(0xff7eb6);
const Rgba kBrown = hex(0xb7794a);
const Rgba kGrey = hex(0x9aa8ba);

// ---- Widgets

void button(Canvas& cv) {
    Sdf face = box({64, 60}, {56, 50}, 34);
    // The edge ends at 118 and the face at 110, so 8 pixels show below the face as the button's
    // thickness. At the top the edge starts lower than the face and stays hidden.
    Sdf edge = box({64, 66}, {56, 52}, 34);
    dropShadow(cv, edge, 3, 3);
    cv.fill(edge, grad(hex(0xf7b84b), hex(0xe59a2a)));
    cv.fill(face, grad(hex(0xfffdf4), hex(0xffe9a6)));
    cv.fill(both(box({64, 36}, {44, 18}, 16), face), solid(alpha(kWhite, 0.45f)));
}

void panel(Canvas& cv) {
    Sdf outer = box({128, 126}, {118, 118}, 46);
    dropShadow(cv, outer, 5, 5);
    cv.fill(outer, solid(hex(0xbfdaf2)));
    cv.fill(grow(outer, -6), grad(kWhite, hex(0xf4f9ff)));
}

void dim(Canvas& cv) {
    // A flat picture with no edge to keep, so a few pixels are enough at any stretch.
    cv.fill(everywhere(), solid(kWhite));
}

void bubble(Canvas& cv) {
    // Even bumps round an oval make the thought-cloud edge.
    V2 c{140, 112};
    std::vector<Sdf> lobes{ellipse(c, {84, 62})};
    for (int i = 0; i < 10; ++i) {
        // Ten bumps, 36 degrees apart, on an oval slightly smaller than the central one.
        V2 d = dir(36.0f * static_cast<float>(i) + 18);
        lobes.push_back(circle(c + V2{d.x * 82, d.y * 60}, 30));
    }
    // The bumps are melted together over 8 pixels, while the two trailing circles are merely added
    // and stay separate dots.
    Sdf shape = unite({blend(std::move(lobes), 8), circle({56, 204}, 17), circle({30, 234}, 10)});
    dropShadow(cv, shape, 4, 4);
    cv.fill(shape, solid(kEdge));
    cv.fill(grow(shape, -4), grad(kWhite, hex(0xf2f7fd)));
}

void wheel(Canvas& cv) {
    Sdf strip = box({64, 128}, {54, 122}, 36);
    dropShadow(cv, strip, 3, 3);
    cv.fill(strip, solid(kEdge));
    // Serves as the clip for everything below, so shades and chosen row keep clear of the border.
    Sdf inner = grow(strip, -4);
    cv.fill(inner, solid(kWhite));
    // The drum turns away at its ends.
    cv.fill(both(inner, box({64, 40}, {60, 40}, 0)), grad(alpha(hex(0x8fa5c2), 0.55f), alpha(hex(0x8fa5c2), 0)));
    // The lower shade mirrors the upper one, from clear to tinted. The two end at 80 and 176,
    // short of the chosen row.
    cv.fill(both(inner, box({64, 216}, {60, 40}, 0)), grad(alpha(hex(0x8fa5c2), 0), alpha(hex(0x8fa5c2), 0.55f)));
    // The chosen row.
    cv.fill(both(inner, box({64, 128}, {60, 24}, 0)), solid(hex(0xe3f1ff)));
    // The lines follow the edges of the chosen row at 128 - 24 and 128 + 24, so a change of its
    // height has to move both.
    cv.fill(capsule({18, 104}, {110, 104}, 1.5f), solid(hex(0x9cc7ee)));
    cv.fill(capsule({18, 152}, {110, 152}, 1.5f), solid(hex(0x9cc7ee)));
}

void barBack(Canvas& cv) {
    Sdf track = box({64, 32}, {58, 24}, 24);
    cv.fill(track, grad(hex(0x253150), hex(0x3e4c72)));
    // The lighter inside is the overlap of the inset track and the track moved down by 5. The dark
    // edge is therefore 5 pixels deep at the top and 3 elsewhere, which makes the track look
    // sunken.
    cv.fill(both(grow(track, -3), shift(track, {0, 5})), grad(hex(0x344267), hex(0x46557d)));
}

void barFill(Canvas& cv) {
    // The same box as the empty bar's track, so the filling covers it exactly when both are drawn
    // at the same size.
    Sdf bar = box({64, 32}, {58, 24}, 24);
    cv.fill(bar, Paint{hex(0x33b04a), hex(0xe3b100), true});
    cv.fill(grow(bar, -3), Paint{hex(0x5bd16a), hex(0xffd23f), true});
    cv.fill(both(grow(bar, -7), box({64, 20}, {60, 8}, 6)), solid(alpha(kWhite, 0.4f)));
}

// A speech bubble: a rounded body and a tail at the speaker's lower corner (right for the
// child, left for the pet), inside the nine-slice corner so it keeps its shape when stretched.
void speechBubble(Canvas& cv, bool right, Rgba edge, Rgba top, Rgba bottom) {
    // tx is the tail's tip and bx the middle of its base, mirrored about x = 64. The base spans bx
    // - 14 to bx + 14 at y = 94, inside the body that ends at 104, so no gap opens between them.
    float tx = right ? 124 : 4, bx = right ? 92 : 36;
    Sdf body = unite({box({64, 56}, {54, 48}, 30), grow(polygon({{bx - 14, 94}, {bx + 14, 94}, {tx, 124}}), 2)});
    dropShadow(cv, body, 3, 3);
    cv.fill(body, solid(edge));
    cv.fill(grow(body, -4), grad(top, bottom));
}

void bubbleMe(Canvas& cv) {
    speechBubble(cv, true, hex(0x5aa9e6), hex(0xd8efff), hex(0xb9e0ff));
}

void bubblePet(Canvas& cv) {
    speechBubble(cv, false, hex(0xf2b33d), hex(0xfffdf4), hex(0xfff0c2));
}

// A text field: a white well, sunk by an inner shadow along its top.
void field(Canvas& cv) {
    Sdf well = box({64, 32}, {60, 28}, 18);
    cv.fill(well, solid(hex(0x9fb6cf)));
    Sdf inside = grow(well, -3);
    cv.fill(inside, solid(kWhite));
    // The region outside the well is moved down by 4, and what then overlaps the well is a strip
    // along its top. That strip, softened, is the inner shadow.
    cv.fill(both(inside, shift(cut(everywhere(), inside), {0, 4})), solid(alpha(hex(0x7d93ad), 0.35f)), 1.5f);
}

// A panel inside a panel: a pale tinted well with a soft border, lower than its frame.
void panelInner(Canvas& cv) {
    Sdf well = box({64, 64}, {60, 60}, 28);
    cv.fill(well, solid(hex(0xcfe0f1)));
    cv.fill(grow(well, -3), grad(hex(0xeaf3fc), hex(0xf6faff)));
}

// The banner's plate: a neutral strip with a line along each long side, stretched to the screen.
void adBanner(Canvas& cv) {
    cv.fill(everywhere(), grad(hex(0xf4f4f6), hex(0xe2e3e8)));
    // The lines are wider than the picture, 40 to each side of the middle of 64, so their ends
    // fall outside and no gap shows at the sides when stretched.
    cv.fill(box({32, 1}, {40, 1.5f}, 0), solid(hex(0xb5b8c2)));
    cv.fill(box({32, 31}, {40, 1.5f}, 0), solid(hex(0xb5b8c2)));
}

// An on/off switch on a plate: the track and its knob in the right part, the caption's room
// on the left. On: a green track, the knob right; off: grey, the knob left.
void switchPlate(Canvas& cv, bool on) {
    Sdf plate = box({128, 60}, {122, 54}, 40);
    dropShadow(cv, plate, 3, 3);
    cv.fill(plate, solid(hex(0xc3d2e3)));
    cv.fill(grow(plate, -4), grad(kWhite, hex(0xeef4fb)));
    Sdf track = box({190, 60}, {46, 26}, 26);
    Rgba colour = on ? kGreen : hex(0xa7b1bf);
    cv.fill(track, solid(darker(colour, 0.25f)));
    cv.fill(grow(track, -3), grad(darker(colour, 0.1f), lighter(colour, 0.15f)));
    // The knob sits 22 pixels either side of the track's middle at 190.
    V2 knob{on ? 212.0f : 168.0f, 60};
    cv.fill(shift(circle(knob, 21), {0, 2}), solid(kShadow), 2);
    cv.fill(circle(knob, 21), grad(kWhite, hex(0xe6ecf3)));
    // Each mark goes where the knob is not: the tick at 158 to 180 when the knob is right, the
    // ring round 224 when it is left.
    if (on)
        cv.fill(polyline({{158, 60}, {166, 68}, {180, 52}}, 3.5f), solid(kWhite));
    else
        cv.fill(arc({224, 60}, 8, 0, 360, 2.5f), solid(kWhite));
}

// A chat bubble's small buttons: a pill in its own colour with a symbol at the left end, where
// the caption leaves room.
void pill(Canvas& cv, Rgba colour, const std::vector<Part>& symbol) {
    Sdf body = box({128, 64}, {120, 52}, 52);
    dropShadow(cv, body, 3, 3);
    cv.fill(body, solid(darker(colour, 0.25f)));
    cv.fill(grow(body, -4), grad(lighter(colour, 0.25f), colour));
    // The gloss is held 6 pixels inside the pill. The symbol follows it and gets no outline or
    // shadow of its own.
    cv.fill(both(box({128, 36}, {100, 16}, 16), grow(body, -6)), solid(alpha(kWhite, 0.3f)));
    for (const Part& p : symbol) draw(cv, p);
}

void voiceButton(Canvas& cv) {
    // A small box and a cone that widens to the right; they overlap, so the union reads as one
    // speaker with its sound arcs beside it.
    Sdf speaker = unite({box({36, 64}, {8, 12}, 2), grow(polygon({{40, 56}, {58, 42}, {58, 86}, {40, 72}}), 1.5f)});
    pill(cv, kBlue,
         {flat(speaker, kWhite), flat(arc({58, 64}, 12, -50, 50, 3), kWhite),
          flat(arc({58, 64}, 22, -50, 50, 3), kWhite)});
}

void questionButton(Canvas& cv) {
    // The hook runs from the bottom through right and top to the left, 270 degrees. It ends at 52
    // + 13 = 65, exactly where the stem begins, and the dot stands apart below.
    Sdf mark = unite({arc({48, 52}, 13, -90, 180, 5), capsule({48, 65}, {48, 72}, 5), circle({48, 88}, 5.5f)});
    pill(cv, kPurple, {flat(mark, kWhite)});
}

void actionButton(Canvas& cv) {
    pill(cv, kOrange, {flat(paw({48, 66}, 22), kWhite)});
}

// The full-screen ad card, tinted by its image colour: a soft light from the top.
void adCard(Canvas& cv) {
    cv.fill(everywhere(), grad(kWhite, hex(0xb8bcc8)));
}

// The card's close button: a disc with a ring, under the cross its label draws.
void adClose(Canvas& cv) {
    Sdf disc = circle({32, 32}, 28);
    cv.fill(shift(disc, {0, 2}), solid(kShadow), 2);
    cv.fill(disc, solid(hex(0x8d93a3)));
    cv.fill(grow(disc, -3), grad(kWhite, hex(0xe4e7ee)));
}

// A gold coin with its rim and a paw stamped on it, for prices.
void coin(Canvas& cv) {
    Sdf disc = circle({64, 64}, 54);
    cv.fill(shift(disc, {0, 4}), solid(kShadow), 3);
    cv.fill(disc, solid(hex(0xc98a00)));
    cv.fill(grow(disc, -5), grad(hex(0xffe26b), hex(0xf5b700)));
    // A full turn, so this is a closed ring between radius 37 and 43.
    cv.fill(arc({64, 64}, 40, 0, 360, 3), solid(alpha(hex(0xb87800), 0.55f)));
    cv.fill(paw({64, 66}, 26), solid(hex(0xd99a00)));
    cv.fill(turn(ellipse({44, 36}, {12, 6}), {44, 36}, 35), solid(alpha(kWhite, 0.7f)));
}

// The stick's base: a see-through disc with a ring and an arrow toward each way it steers, so
// the scene shows through it.
void stickBase(Canvas& cv) {
    Sdf disc = circle({128, 128}, 120);
    cv.fill(disc, solid(alpha(kInk, 0.28f)));
    cv.fill(arc({128, 128}, 114, 0, 360, 5), solid(alpha(kWhite, 0.65f)));
    for (float deg : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // The tips lie at radius 100 and the bases 22 further in, so the arrows stay clear of the
        // ring, whose inner edge is at 109.
        V2 tip = V2{128, 128} + dir(deg) * 100;
        cv.fill(arrowHead(tip, deg, 22, 18), solid(alpha(kWhite, 0.7f)));
    }
}

// The knob the finger drags: a raised disc with a highlight.
void stickKnob(Canvas& cv) {
    Sdf disc = circle({64, 64}, 54);
    cv.fill(shift(disc, {0, 4}), solid(kShadow), 3);
    cv.fill(disc, solid(hex(0xd8dee9)));
    cv.fill(grow(disc, -5), grad(kWhite, hex(0xc7cfdd)));
    cv.fill(turn(ellipse({46, 38}, {16, 8}), {46, 38}, 35), solid(alpha(kWhite, 0.8f)));
}

// An action button, round and see-through; pressed, it sinks and darkens.
void touchButton(Canvas& cv, bool pressed) {
    // Pressing moves the disc down by 4, the same distance the shadow drops, and leaves the shadow
    // out. The ring below uses the same centre and must move with it.
    Sdf disc = circle({64, pressed ? 66.0f : 62.0f}, 54);
    if (!pressed) cv.fill(shift(disc, {0, 4}), solid(kShadow), 3);
    cv.fill(disc, solid(alpha(pressed ? darker(kBlue, 0.35f) : kBlue, 0.8f)));
    cv.fill(arc({64, pressed ? 66.0f : 62.0f}, 48, 0, 360, 3), solid(alpha(kWhite, pressed ? 0.4f : 0.75f)));
}

// A deterministic stream of numbers for scattering stars and flowers.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : s_(seed) {}
    float next(float lo, float hi) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same numbers on every
        // machine.
        s_ = s_ * 1664525u + 1013904223u;
        // The upper 24 bits are used because the low bits of such a generator repeat quickly, and
        // 24 bits fit a float exactly. The fraction runs from 0 to just under 1.
        return lo + (hi - lo) * static_cast<float>(s_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t s_;
};

Sdf cloud(V2 c, float s) {
    // The offsets, the radii and the blend width all scale with s, so a cloud keeps its form at
    // any size.
    return blend(
        {circle(c + V2{-0.55f, 0.1f} * s, 0.38f * s), circle(c + V2{0, -0.18f} * s, 0.55f * s),
         circle(c + V2{0.55f, 0.08f} * s, 0.4f * s), box(c + V2{0, 0.22f} * s, V2{0.9f, 0.22f} * s, 0.22f * s)},
        0.12f * s);
}

void drawCloud(Canvas& cv, V2 c, float s) {
    Sdf shape = cloud(c, s);
    cv.fill(shift(shape, {0, 3}), solid(hex(0x5c8fc4, 0.18f)), 3);
    cv.fill(shape, grad(kWhite, hex(0xe4f1fc)));
}

void hills(Canvas& cv, Rgba back, Rgba front) {
    // Both centres lie below the 480 pixel picture, so just the tops show, at 620 - 270 = 350 and
    // 670 - 300 = 370. The nearer hill is painted second and covers part of the farther one.
    Sdf far = circle({40, 620}, 270);
    Sdf near = circle({250, 670}, 300);
    // A soft white copy raised by 3 pixels goes underneath and leaves a light line along the
    // crest.
    cv.fill(shift(far, {0, -3}), solid(alpha(kWhite, 0.5f)), 2);
    cv.fill(far, grad(lighter(back, 0.15f), back));
    cv.fill(shift(near, {0, -3}), solid(alpha(kWhite, 0.5f)), 2);
    cv.fill(near, grad(lighter(front, 0.1f), darker(front, 0.15f)));
}

void startBg(Canvas& cv) {
    cv.fill(everywhere(), grad(hex(0x5dbdf2), hex(0xd9f3ff)));
    cv.fill(circle({214, 76}, 60), solid(hex(0xfff6b0, 0.35f)), 22);
    cv.fill(circle({214, 76}, 30), grad(hex(0xfff3a0), hex(0xffd23f)));
    drawCloud(cv, {70, 92}, 42);
    drawCloud(cv, {196, 178}, 34);
    drawCloud(cv, {64, 262}, 28);
    hills(cv, hex(0x8fdc7a), hex(0x5cc25e));
    Scatter rng(7);
    const Rgba petals[] = {kWhite, kYellow, kPink};
    for (int i = 0; i < 9; ++i) {
        // Values in braces are evaluated from left to right, so x is drawn before y. Any added or
        // reordered draw shifts every flower after it.
        V2 c{rng.next(20, 250), rng.next(430, 470)};
        Rgba petal = petals[i % 3];
        // Five petals, 72 degrees apart, 4 pixels from the middle. The centre dot comes afterwards
        // and covers where they meet.
        for (int k = 0; k < 5; ++k)
            cv.fill(circle(c + dir(90.0f + 72.0f * static_cast<float>(k)) * 4, 3), solid(petal));
        cv.fill(circle(c, 2.5f), solid(kOrange));
    }
}

void loadingBg(Canvas& cv) {
    cv.fill(everywhere(), grad(hex(0x6a5acd), hex(0xffc2d6)));
    // A seed of its own fixes the sky's pattern. Each star takes three numbers in turn: x, y and
    // radius.
    Scatter rng(11);
    for (int i = 0; i < 22; ++i) {
        V2 c{rng.next(10, 260), rng.next(10, 300)};
        float r = rng.next(3, 7);
        // The glow fades over the star's own radius, so larger stars also glow wider, and it is
        // laid down before the star.
        cv.fill(circle(c, r * 1.6f), solid(hex(0xfff6c8, 0.25f)), r);
        cv.fill(star(c, r, r * 0.45f, 5, 0.6f), solid(hex(0xfff6c8)));
    }
    cv.fill(circle({206, 84}, 50), solid(hex(0xfff6c8, 0.25f)), 20);
    cv.fill(crescent({206, 84}, 30, {14, -10}), grad(hex(0xfffbe0), hex(0xffe37a)));
    drawCloud(cv, {60, 210}, 30);
    hills(cv, hex(0x7fcf9a), hex(0x4fb27a));
    const V2 steps[] = {{34, 460}, {70, 436}, {112, 450}, {150, 424}, {192, 436}, {232, 408}};
    for (size_t i = 0; i < std::size(steps); ++i)
        cv.fill(turn(paw(steps[i], 11), steps[i], -25), solid(alpha(kWhite, 0.55f)));
}

// ---- Needs

void bowl(Canvas& cv) {
    // Each entry is centre x, centre y and radius.
    const float kibble[][3] = {{38, 56, 9}, {52, 50, 10}, {68, 46, 10}, {84, 50, 9}, {92, 58, 8},
                               {60, 58, 9}, {76, 58, 9},  {46, 60, 8},  {60, 38, 8}, {76, 38, 8}};
    std::vector<Part> parts;
    for (size_t i = 0; i < std::size(kibble); ++i) {
        // The index picks one of three browns in turn, so the order of the table decides which
        // pieces match in colour.
        Rgba c = i % 3 == 0 ? hex(0xc98a4b) : i % 3 == 1 ? hex(0xa8683a) : hex(0xd9a066);
        parts.push_back(part(circle({kibble[i][0], kibble[i][1]}, kibble[i][2]), c, 2));
    }
    // Comes after the food so that the bowl hides the lower parts of the pieces, and its rim
    // covers the seam.
    parts.push_back(part(grow(polygon({{20, 64}, {108, 64}, {94, 102}, {34, 102}}), 4), kRed));
    parts.push_back(part(box({64, 65}, {50, 8}, 8), lighter(kRed, 0.15f)));
    Sdf bone = unite({capsule({54, 86}, {74, 86}, 4.5f), circle({52, 82}, 5), circle({52, 90}, 5), circle({76, 82}, 5),
                      circle({76, 90}, 5)});
    parts.push_back(flat(bone, kWhite));
    sticker(cv, parts);
}

void bed(Canvas& cv) {
    sticker(cv, {part(box({64, 66}, {50, 26}, 24), kPurple), part(ellipse({64, 76}, {38, 14}), hex(0xfff1c9)),
                 part(box({64, 94}, {54, 14}, 14), lighter(kPurple, 0.15f)),
                 flat(paw({64, 94}, 10), alpha(kWhite, 0.85f))});
}

void ball(Canvas& cv) {
    Sdf b = circle({64, 62}, 46);
    Sdf inside = grow(b, -3);
    // The ball alone gets the outline; the stripes below are painted straight on the canvas and
    // clipped 3 pixels in, which leaves the rim visible.
    sticker(cv, {part(b, kRed, 3)});
    // Bands round a far centre read as stripes curving over the ball.
    V2 far{-40, 150};
    // The white band is 15 to each side and the coloured one 11, so 4 pixels of white remain along
    // both edges.
    cv.fill(both(inside, arc(far, 136, 0, 360, 15)), solid(kWhite));
    cv.fill(both(inside, arc(far, 136, 0, 360, 11)), grad(hex(0xffe680), kYellow));
    cv.fill(both(inside, arc(far, 180, 0, 360, 10)), solid(kWhite));
    cv.fill(both(inside, arc(far, 180, 0, 360, 7)), grad(hex(0x8fd0ff), kBlue));
    // The ball less a circle set up and to the left leaves a crescent at the lower right, which is
    // the shaded side.
    cv.fill(both(inside, cut(b, circle({56, 52}, 48))), solid(alpha(darker(kRed, 0.6f), 0.25f)));
    cv.fill(turn(ellipse({46, 36}, {12, 7}), {46, 36}, 35), solid(alpha(kWhite, 0.7f)));
}

// ---- Home menu

void voice(Canvas& cv) {
    Sdf head = capsule({64, 38}, {64, 56}, 21);
    sticker(cv, {part(arc({64, 56}, 30, 190, 350, 5), kGrey, 2), part(capsule({64, 86}, {64, 100}, 5), kGrey, 2),
                 part(capsule({46, 104}, {82, 104}, 6), kGrey, 2), part(head, kPink)});
    // The grille lines span the whole picture and are cut to the head less 6 pixels, so they
    // follow its curve without ends of their own.
    for (float y : {36.0f, 48.0f, 60.0f})
        cv.fill(both(grow(head, -6), capsule({0, y}, {128, y}, 2)), solid(alpha(darker(kPink, 0.3f), 0.6f)));
    cv.fill(turn(ellipse({54, 30}, {5, 9}), {54, 30}, -15), solid(alpha(kWhite, 0.6f)));
}

void rate(Canvas& cv) {
    sticker(cv, {part(star({64, 66}, 54, 25, 5, 6), kYellow, 3.5f)});
    cv.fill(turn(ellipse({52, 46}, {7, 4}), {52, 46}, 30), solid(alpha(kWhite, 0.7f)));
}

void more(Canvas& cv) {
    sticker(cv, {part(box({42, 42}, {19, 19}, 8), kRed), part(box({86, 42}, {19, 19}, 8), kBlue),
                 part(box({42, 86}, {19, 19}, 8), kGreen), part(box({86, 86}, {19, 19}, 8), kYellow)});
}

void exitIcon(Canvas& cv) {
    Sdf frame = box({52, 64}, {32, 46}, 8);
    // The left side runs from 22 to 108 and the right from 32 to 104. The shorter far side makes
    // the door look swung open, and the dark opening shows beside it.
    Sdf door = polygon({{28, 22}, {64, 32}, {64, 104}, {28, 108}});
    Sdf arrow = unite({capsule({72, 64}, {100, 64}, 7), arrowHead({116, 64}, 0, 24, 20, 3)});
    sticker(cv, {part(frame, hex(0x6b4a8c)), flat(grow(frame, -7), hex(0x2b2145)), part(grow(door, 2), kBrown),
                 flat(circle({56, 70}, 4), kYellow), part(arrow, kGreen)});
}

void stance(Canvas& cv, Rgba colour, int dots) {
    std::vector<Part> parts{part(paw({64, 54}, 40), colour)};
    // Starts half the row's width to the left, so any number of dots is centred: three stand at
    // 46, 64 and 82, two at 55 and 73.
    float x = 64 - 9.0f * static_cast<float>(dots - 1);
    for (int i = 0; i < dots; ++i, x += 18) parts.push_back(part(circle({x, 104}, 6.5f), colour, 2));
    sticker(cv, parts);
}

void smallGames(Canvas& cv) {
    // The body and the two grips melt into one shape, so a single rim goes round all three.
    Sdf body = blend({box({64, 62}, {46, 22}, 20), circle({32, 80}, 19), circle({96, 80}, 19)}, 8);
    Sdf cross = unite({box({36, 66}, {13, 5}, 2.5f), box({36, 66}, {5, 13}, 2.5f)});
    sticker(cv, {part(body, kPurple), flat(cross, kWhite), part(circle({84, 72}, 7), kRed, 2),
                 part(circle({98, 58}, 7), kYellow, 2)});
}

void storeScene(Canvas& cv) {
    Sdf handle = arc({64, 44}, 20, 0, 180, 5);
    Sdf bag = grow(polygon({{30, 44}, {98, 44}, {104, 106}, {24, 106}}), 4);
    // The handle comes first so that the bag covers its lower ends. The two dark dots sit at x =
    // 44 and 84, right under those ends.
    sticker(cv, {part(handle, darker(kPink, 0.2f), 2), part(bag, kPink),
                 flat(both(grow(bag, -3), box({64, 44}, {60, 6}, 0)), lighter(kPink, 0.35f)),
                 flat(circle({44, 52}, 3), darker(kPink, 0.4f)), flat(circle({84, 52}, 3), darker(kPink, 0.4f)),
                 flat(paw({64, 82}, 17), kWhite)});
}

void puzzle(Canvas& cv) {
    // Knobs are joined to the top and right sides, and circles of the same radius are cut from the
    // left and bottom. The cut comes last, so the blending does not soften the sockets.
    Sdf piece = cut(blend({box({58, 68}, {32, 32}, 7), circle({58, 28}, 12), circle({98, 68}, 12)}, 4),
                    unite({circle({22, 68}, 12), circle({58, 108}, 12)}));
    sticker(cv, {part(piece, kGreen, 3.5f)});
    cv.fill(turn(ellipse({44, 52}, {8, 4}), {44, 52}, 30), solid(alpha(kWhite, 0.6f)));
}

void flyGame(Canvas& cv) {
    V2 nose{112, 22}, wing{16, 58}, fold{54, 74}, tail{62, 106};
    std::vector<Part> parts{part(grow(polygon({nose, wing, fold}), 2), hex(0xdff0ff), 2.5f),
                            part(grow(polygon({nose, fold, tail}), 2), kBlue, 2.5f),
                            part(grow(polygon({nose, fold, {44, 92}}), 1), darker(kBlue, 0.2f), 2)};
    for (int i = 0; i < 3; ++i) {
        // Three dashes start 22 degrees apart and are 9 long, which leaves gaps of 13 and reads as
        // a trail behind the plane.
        float a = 200.0f + 22.0f * static_cast<float>(i);
        parts.push_back(flat(arc({60, 44}, 52, a, a + 9, 3), hex(0x8fc8f5)));
    }
    sticker(cv, parts);
}

void outDoor(Canvas& cv) {
    Sdf crown = blend({circle({64, 42}, 26), circle({40, 58}, 21), circle({88, 58}, 21), circle({64, 68}, 22)}, 6);
    // The trunk is first in the list, so the crown covers its top and the apples lie over the
    // crown.
    sticker(cv, {part(box({64, 92}, {9, 18}, 4), kBrown), part(crown, kGreen, 3.5f),
                 part(circle({48, 50}, 5.5f), kRed, 1.5f), part(circle({78, 40}, 5.5f), kRed, 1.5f),
                 part(circle({82, 68}, 5.5f), kRed, 1.5f), part(circle({56, 72}, 5.5f), kRed, 1.5f)});
}

void photo(Canvas& cv) {
    Sdf body = box({64, 72}, {50, 32}, 12);
    sticker(cv, {part(box({44, 40}, {14, 8}, 4), darker(kBlue, 0.25f), 2), part(body, kBlue),
                 part(circle({64, 72}, 25), kWhite, 3), part(circle({64, 72}, 17), kInk, 0),
                 flat(circle({70, 66}, 5), alpha(kWhite, 0.8f)), part(box({96, 52}, {7, 4}, 2), kYellow, 1.5f)});
}

// ---- Actions

void actionSit(Canvas& cv) {
    Sdf dog =
        blend({circle({72, 82}, 16), capsule({68, 78}, {58, 52}, 12), circle({56, 42}, 12),
               capsule({52, 46}, {40, 49}, 6.5f), capsule({56, 62}, {54, 88}, 5.5f), capsule({62, 92}, {84, 92}, 5.5f)},
              4);
    // The ears are left out of the blend, which would round their points away.
    Sdf ears =
        unite({grow(polygon({{48, 36}, {51, 22}, {58, 32}}), 2), grow(polygon({{56, 32}, {64, 21}, {66, 36}}), 2)});
    // 430 is 70 degrees one turn later. Writing it this way keeps the span positive, and the tail
    // runs from below through the right to the top.
    Sdf tail = arc({92, 72}, 11, 270, 430, 4.5f);
    badge(
        cv, kOrange,
        {flat(unite({dog, ears, tail}), kWhite), flat(circle({55, 41}, 2.6f), kInk), flat(circle({38, 48}, 3), kInk)});
}

void actionPaw(Canvas& cv) {
    std::vector<Part> symbol{flat(turn(paw({58, 66}, 30), {58, 66}, -15), kWhite)};
    // Both arcs share a centre in the paw and differ in radius alone, so they read as motion
    // lines.
    for (float r : {31.0f, 41.0f}) symbol.push_back(flat(arc({54, 68}, r, 25, 65, 3.5f), kWhite));
    badge(cv, kGreen, symbol);
}

void actionHowl(Canvas& cv) {
    badge(cv, kNavy,
          {part(crescent({64, 60}, 30, {14, -10}), kYellow, 2), flat(star({92, 38}, 7, 3, 5, 1), kWhite),
           flat(star({38, 86}, 5, 2.2f, 5, 0.8f), kWhite), flat(star({94, 84}, 5, 2.2f, 5, 0.8f), kWhite)});
}

void actionRoll(Canvas& cv) {
    V2 c = kBadgeCentre;
    float r = 27;
    // Each head points along the circle: its direction is its place plus 90 degrees, 170 + 90 =
    // 260 and 350 + 90 = 440, which is 80. The tips lie 20 degrees past the ends of the arcs.
    Sdf arrows = unite({arc(c, r, 20, 150, 6), arc(c, r, 200, 330, 6), arrowHead(c + dir(170) * r, 260, 20, 14),
                        arrowHead(c + dir(350) * r, 80, 20, 14)});
    badge(cv, kTeal, {flat(arrows, kWhite)});
}

void actionDance(Canvas& cv) {
    Sdf notes = unite({turn(ellipse({46, 84}, {11, 8}), {46, 84}, 20), turn(ellipse({84, 76}, {11, 8}), {84, 76}, 20),
                       capsule({55, 82}, {55, 40}, 3.5f), capsule({93, 74}, {93, 32}, 3.5f),
                       grow(polygon({{55, 36}, {93, 28}, {93, 40}, {55, 48}}), 1.5f)});
    badge(cv, kPink, {flat(notes, kWhite)});
}

void actionEat(Canvas& cv) {
    // Built lying level, then turned as a whole by 30 degrees about the badge's centre, which
    // keeps its own coordinates simple.
    Sdf bone = turn(unite({capsule({42, 61}, {86, 61}, 9), circle({38, 52}, 11), circle({38, 70}, 11),
                           circle({90, 52}, 11), circle({90, 70}, 11)}),
                    kBadgeCentre, 30);
    badge(cv, kRed, {part(bone, hex(0xfff4dc), 2.5f)});
}

void actionSleep(Canvas& cv) {
    badge(cv, kPurple,
          {part(crescent({50, 70}, 24, {12, -8}), kYellow, 2), flat(letterZ({72, 30}, 22, 3.5f), kWhite),
           flat(letterZ({94, 58}, 13, 3), kWhite)});
}

// ---- Toys

void toyBall(Canvas& cv) {
    badge(
        cv, kBlue,
        {part(circle({64, 62}, 24), kRed, 2), flat(both(circle({64, 62}, 22), arc({30, 100}, 58, 0, 360, 5)), kYellow),
         flat(turn(ellipse({56, 52}, {6, 3.5f}), {56, 52}, 35), alpha(kWhite, 0.7f))});
}

void toyFrisbee(Canvas& cv) {
    Sdf disc = turn(ellipse({64, 64}, {30, 13}), {64, 64}, -15);
    badge(cv, kGreen,
          {part(disc, kYellow, 2.5f), flat(turn(ellipse({64, 62}, {14, 5}), {64, 62}, -15), hex(0xfff2b0)),
           flat(arc({64, 64}, 40, 120, 160, 3), alpha(kWhite, 0.8f)),
           flat(arc({64, 64}, 33, 125, 155, 3), alpha(kWhite, 0.6f))});
}

void toyDrag(Canvas& cv) {
    Sdf arrows =
        unite({capsule({30, 64}, {98, 64}, 3.5f), capsule({64, 30}, {64, 98}, 3.5f), arrowHead({26, 64}, 180, 14, 10),
               arrowHead({102, 64}, 0, 14, 10), arrowHead({64, 26}, 90, 14, 10), arrowHead({64, 102}, 270, 14, 10)});
    // The arrows are slightly see-through and come first, so the paw covers the place where they
    // cross.
    badge(cv, kOrange, {flat(arrows, alpha(kWhite, 0.85f)), part(paw({64, 66}, 17), kWhite, 2)});
}

void toyOffer(Canvas& cv) {
    Sdf box1 = box({64, 74}, {26, 20}, 4);
    Sdf lid = box({64, 50}, {30, 7}, 3);
    badge(cv, kPurple,
          {part(box1, kRed, 2), part(lid, lighter(kRed, 0.15f), 2), flat(box({64, 70}, {5, 26}, 1), kYellow),
           flat(unite({circle({55, 38}, 8), circle({73, 38}, 8)}), kYellow)});
}

void toyTrampoline(Canvas& cv) {
    Sdf mat = ellipse({64, 84}, {34, 9});
    Sdf legs = unite({capsule({38, 88}, {34, 104}, 3.5f), capsule({90, 88}, {94, 104}, 3.5f)});
    // The legs come before the mat, which hides their upper ends.
    badge(cv, kTeal,
          {part(legs, hex(0x5a5a66), 1.5f), part(mat, hex(0x3a3a48), 2), part(circle({64, 46}, 13), kRed, 2),
           flat(arc({64, 70}, 22, 200, 340, 3), alpha(kWhite, 0.8f))});
}

void videoMark(Canvas& cv) {
    sticker(cv, {part(circle({64, 64}, 50), kRed, 3), flat(grow(polygon({{52, 40}, {92, 64}, {52, 88}}), 3), kWhite)});
}

void hand(Canvas& cv) {
    Sdf finger = capsule({60, 20}, {60, 64}, 11);
    Sdf palm = box({70, 84}, {26, 26}, 14);
    Sdf knuckles = unite({capsule({80, 60}, {80, 70}, 9), capsule({96, 66}, {96, 76}, 8)});
    Sdf thumb = capsule({46, 84}, {38, 70}, 9);
    // Finger, palm, knuckles and thumb are blended into one part, so the rim follows the whole
    // hand instead of crossing it between the fingers.
    sticker(cv, {part(blend({finger, palm, knuckles, thumb}, 3), hex(0xffd9b8), 3)});
}

// ---- Voice effects

void voiceCommon(Canvas& cv) {
    Sdf talk = unite({box({64, 56}, {32, 22}, 14), grow(polygon({{44, 70}, {60, 74}, {40, 92}}), 2)});
    badge(cv, kTeal,
          {flat(talk, kWhite), flat(circle({50, 56}, 5), kInk), flat(circle({64, 56}, 5), kInk),
           flat(circle({78, 56}, 5), kInk)});
}

void voiceRobot(Canvas& cv) {
    badge(cv, kBlue,
          {part(capsule({64, 36}, {64, 26}, 2.5f), kGrey, 0), part(circle({64, 24}, 5), kRed, 1.5f),
           part(box({64, 64}, {30, 26}, 8), hex(0xe6edf5), 2.5f), part(box({64, 56}, {22, 9}, 9), kInk, 0),
           flat(circle({54, 56}, 4.5f), kYellow), flat(circle({74, 56}, 4.5f), kYellow),
           flat(box({64, 78}, {13, 4}, 2), kGrey), flat(box({31, 64}, {4, 8}, 2), kGrey),
           flat(box({97, 64}, {4, 8}, 2), kGrey)});
}

void voiceZombie(Canvas& cv) {
    Sdf hand = blend({box({64, 70}, {17, 16}, 7), capsule({51, 58}, {48, 34}, 5), capsule({60, 56}, {60, 28}, 5),
                      capsule({69, 56}, {71, 30}, 5), capsule({77, 60}, {82, 40}, 4.5f),
                      capsule({78, 74}, {92, 62}, 4.5f), box({64, 92}, {13, 14}, 3)},
                     3);
    // The top of a large circle, starting at 98 and trimmed to 3 pixels inside the badge. It is
    // drawn after the hand, so the wrist disappears into it.
    Sdf ground = both(circle({64, 150}, 52), circle(kBadgeCentre, kBadgeRadius - 3));
    badge(cv, kPurple, {part(hand, hex(0x8ed46b), 2.5f), flat(ground, hex(0x7a5236))});
}

void voiceChild(Canvas& cv) {
    badge(cv, kPink,
          {part(capsule({64, 26}, {64, 34}, 7), hex(0xffc873), 2), part(box({64, 40}, {18, 5}, 3), kBlue, 1.5f),
           part(box({64, 70}, {17, 26}, 12), hex(0xf6fbff), 2.5f), flat(box({64, 80}, {12, 12}, 7), hex(0xfffbe8)),
           flat(box({56, 58}, {6, 1.6f}, 1.6f), kBlue), flat(box({56, 66}, {4, 1.6f}, 1.6f), kBlue),
           flat(box({56, 74}, {6, 1.6f}, 1.6f), kBlue)});
}

Sdf wave(float x0, float x1, float y, float amp, float periods, float r) {
    std::vector<V2> pts;
    // 41 points make 40 short capsules, close enough together to look like a curve.
    for (int i = 0; i <= 40; ++i) {
        float t = static_cast<float>(i) / 40;
        // The sine is subtracted because y grows downwards, so a positive amplitude starts with a
        // crest. From 28 to 86 at y = 54 with amplitude 14 and one period, the crest is at {42.5,
        // 40}.
        pts.push_back({x0 + (x1 - x0) * t, y - amp * std::sin(t * periods * 2 * kPi)});
    }
    return polyline(pts, r);
}

void voiceDeep(Canvas& cv) {
    badge(cv, kNavy,
          {flat(wave(28, 86, 54, 14, 1, 5), kWhite), flat(capsule({98, 36}, {98, 74}, 4.5f), kYellow),
           flat(arrowHead({98, 90}, 270, 18, 13), kYellow)});
}

void voiceGiant(Canvas& cv) {
    Sdf foot = blend({ellipse({62, 74}, {20, 26}), ellipse({60, 96}, {15, 11})}, 6);
    badge(cv, kOrange,
          {flat(foot, kWhite), flat(circle({48, 40}, 8.5f), kWhite), flat(circle({64, 35}, 6.5f), kWhite),
           flat(circle({77, 38}, 5.5f), kWhite), flat(circle({86, 45}, 4.5f), kWhite),
           flat(circle({91, 54}, 4), kWhite)});
}

void voiceEcho(Canvas& cv) {
    V2 c{40, 61};
    badge(
        cv, kBlue,
        {flat(circle(c, 9), kWhite), flat(arc(c, 22, -45, 45, 4.5f), kWhite),
         flat(arc(c, 36, -45, 45, 4.5f), alpha(kWhite, 0.8f)), flat(arc(c, 50, -40, 40, 4.5f), alpha(kWhite, 0.55f))});
}

void voiceGhost(Canvas& cv) {
    Sdf body = unite({capsule({64, 46}, {64, 72}, 26), box({64, 78}, {26, 14}, 0)});
    Sdf hem = unite({circle({47, 96}, 9), circle({81, 96}, 9)});
    // Rounded tips are added below the body first and the two circles are cut out afterwards, so
    // the bites go through both and leave a wavy hem.
    Sdf ghost = cut(unite({body, circle({38, 90}, 5), circle({64, 92}, 7.5f), circle({90, 90}, 5)}), hem);
    badge(cv, hex(0x7b68c8),
          {flat(ghost, kWhite), flat(ellipse({54, 52}, {5, 7}), kInk), flat(ellipse({74, 52}, {5, 7}), kInk),
           flat(ellipse({64, 70}, {5, 6}), kInk)});
}

void voiceCave(Canvas& cv) {
    Sdf rock =
        both(blend({circle({64, 76}, 30), circle({44, 84}, 15), circle({84, 84}, 15)}, 8), box({64, 70}, {60, 24}, 0));
    // The capsule runs far below the picture and is cut by a box ending at 77 + 17 = 94. The rock
    // is cut at the same height, so both stand on one level line.
    Sdf mouth = both(capsule({64, 78}, {64, 200}, 13), box({64, 77}, {20, 17}, 0));
    Sdf ground = both(circle({64, 150}, 58), circle(kBadgeCentre, kBadgeRadius - 3));
    // Filled in the rock's colour over the dark mouth, so they look like part of its roof.
    Sdf drips = unite(
        {grow(polygon({{56, 68}, {61, 68}, {58.5f, 75}}), 1), grow(polygon({{67, 68}, {72, 68}, {69.5f, 75}}), 1)});
    badge(cv, kTeal,
          {flat(ground, hex(0x6f9a63)), part(rock, hex(0xb5a294), 2.5f), flat(mouth, hex(0x2d2440)),
           flat(drips, hex(0xb5a294))});
}

void voiceChipmunk(Canvas& cv) {
    Sdf nut = ellipse({64, 74}, {22, 25});
    // The box ends at 64 and cuts the ellipse there, which gives the cap a flat lower edge. The
    // nut reaches up behind it, so no gap shows.
    Sdf cap = both(ellipse({64, 52}, {29, 16}), box({64, 48}, {34, 16}, 0));
    badge(cv, kGreen,
          {part(nut, hex(0xe0a15c), 2.5f), part(cap, hex(0x8a5a34), 2.5f),
           part(capsule({64, 38}, {68, 28}, 3.5f), hex(0x8a5a34), 0),
           flat(turn(ellipse({54, 76}, {4, 9}), {54, 76}, 15), alpha(kWhite, 0.5f))});
}

// ---- Scenery previews: each background as the panel's tile shows it, in a rounded frame

Sdf previewFrame() {
    return box({128, 128}, {120, 120}, 34);
}

// Paints `scene` clipped to the tile, then the frame over its edge.
void preview(Canvas& cv, void (*scene)(Canvas&, const Sdf&)) {
    Sdf tile = previewFrame();
    dropShadow(cv, tile, 4, 4);
    // The scene is given the tile less 6 pixels and has to clip itself to that. The white frame
    // fills the remaining ring afterwards and covers the join.
    scene(cv, grow(tile, -6));
    cv.fill(cut(tile, grow(tile, -6)), solid(kWhite));
    cv.fill(cut(grow(tile, 1.5f), tile), solid(kEdge));
}

void roomScene(Canvas& cv, const Sdf& in) {
    cv.fill(in, grad(hex(0xf6dcc0), hex(0xeac39c)));
    // Floor and skirting are wider than the tile, so the clip alone shapes their ends.
    cv.fill(both(in, box({128, 226}, {140, 50}, 0)), grad(hex(0xd39a68), hex(0xb77c4d)));  // the floor
    cv.fill(both(in, box({128, 176}, {140, 3}, 0)), solid(kWhite));                        // the skirting
    Sdf window = box({150, 88}, {52, 44}, 4);
    cv.fill(window, solid(kWhite));
    cv.fill(grow(window, -6), grad(hex(0x8cc4ef), hex(0xc6e4fa)));
    cv.fill(box({150, 88}, {3, 40}, 0), solid(kWhite));
    // A cloud takes no clip, so its place has to lie wholly inside, here within the window pane.
    drawCloud(cv, {132, 84}, 18);
    Sdf sofa = unite({box({62, 170}, {42, 18}, 8), box({62, 146}, {38, 16}, 8)});
    cv.fill(both(in, sofa), grad(hex(0xe2746c), hex(0xc65a52)));
    cv.fill(both(in, ellipse({128, 218}, {70, 18})), solid(hex(0x8fbfe6)));  // the rug
    cv.fill(both(in, grow(polygon({{196, 196}, {222, 196}, {216, 222}, {202, 222}}), 2)), solid(hex(0xc97a45)));
    cv.fill(both(in, circle({209, 178}, 22)), grad(hex(0x7fd07a), hex(0x3f9f4f)));  // a plant
}

void gardenScene(Canvas& cv, const Sdf& in) {
    cv.fill(in, grad(hex(0x7cc3f2), hex(0xd4efff)));
    drawCloud(cv, {70, 60}, 26);
    drawCloud(cv, {186, 46}, 18);
    cv.fill(both(in, circle({60, 300}, 150)), grad(hex(0x8fdc7a), hex(0x5db64c)));
    cv.fill(both(in, circle({220, 320}, 160)), grad(hex(0x79cf66), hex(0x4aa03d)));
    cv.fill(both(in, capsule({180, 200}, {180, 140}, 7)), solid(hex(0x8a5a34)));
    // The crown follows the trunk and hides its upper end.
    cv.fill(both(in, blend({circle({180, 116}, 34), circle({156, 134}, 24), circle({204, 134}, 24)}, 8)),
            grad(hex(0x6fcf6a), hex(0x2f8f3f)));
    Scatter flowers(7);
    for (int i = 0; i < 9; ++i) {
        // Flowers fall between x = 24 and 150, to the left of the trunk at 180. x is drawn before
        // y, which keeps the pattern the same from run to run.
        V2 at{flowers.next(24, 150), flowers.next(196, 236)};
        Rgba c = i % 3 == 0 ? kPink : i % 3 == 1 ? kYellow : kWhite;
        cv.fill(both(in, circle(at, 6)), solid(c));
        cv.fill(both(in, circle(at, 2.5f)), solid(kOrange));
    }
}

void beachScene(Canvas& cv, const Sdf& in) {
    cv.fill(in, grad(hex(0x5fb4f0), hex(0xbfe6ff)));
    cv.fill(both(in, circle({196, 62}, 26)), grad(hex(0xfff3a0), hex(0xffd23f)));
    drawCloud(cv, {74, 58}, 20);
    // The sea reaches down to 218, but the sand painted after it begins at 470 - 290 = 180 in the
    // middle and covers the rest with a curved shore.
    cv.fill(both(in, box({128, 170}, {140, 48}, 0)), grad(hex(0x2e9ed8), hex(0x1f7fc0)));  // the sea
    cv.fill(both(in, wave(0, 256, 146, 3, 5, 2)), solid(alpha(kWhite, 0.7f)));
    cv.fill(both(in, circle({128, 470}, 290)), grad(hex(0xf6dfa8), hex(0xe8c47e)));  // the sand
    cv.fill(both(in, capsule({64, 236}, {78, 176}, 4)), solid(hex(0x9a6a40)));       // a parasol
    // The box starts at the circle's middle, y = 176, and removes the lower half, which leaves a
    // dome. Its gradient runs sideways from red to white.
    cv.fill(both(in, cut(circle({78, 176}, 40), box({78, 206}, {60, 30}, 0))), Paint{kRed, kWhite, true});
    cv.fill(both(in, circle({178, 218}, 13)), solid(kRed));  // a ball
    cv.fill(both(in, arc({178, 218}, 13, 200, 340, 3.5f)), solid(kWhite));
}

}  // namespace

int main(int argc, char** argv) {
    // The folder is expected to exist; nothing here creates it, and without it each save fails.
    std::string dir = argc > 1 ? argv[1] : "assets/sprites";
    // A global setting of the PNG writer, so it has to be set before the first save. It affects
    // the file's size and not the pixels.
    stbi_write_png_compression_level = 9;
    bool ok = true;
    auto make = [&](const std::string& name, int w, int h, void (*paint)(Canvas&)) {
        Canvas cv(w, h);
        paint(cv);
        // A failed file is reported and the run goes on, so one run names every file that could
        // not be written. The flag then decides the exit code.
        if (!cv.save(dir + "/" + name + ".png")) {
            std::fprintf(stderr, "spritegen: could not write %s/%s.png\n", dir.c_str(), name.c_str());
            ok = false;
        }
    };
    // Painters passed through here must draw for a square of 128 pixels.
    auto icon = [&](const std::string& name, void (*paint)(Canvas&)) { make(name, 128, 128, paint); };

    make("button", 128, 128, button);
    make("panel", 256, 256, panel);
    make("dim", 4, 4, dim);
    make("bubble", 256, 256, bubble);
    make("wheel", 128, 256, wheel);
    make("bar_back", 128, 64, barBack);
    make("bar_fill", 128, 64, barFill);
    make("start_bg", 270, 480, startBg);
    make("loading_bg", 270, 480, loadingBg);
    make("bubble_me", 128, 128, bubbleMe);
    make("bubble_pet", 128, 128, bubblePet);
    make("field", 128, 64, field);
    make("panel_inner", 128, 128, panelInner);
    make("ad_banner", 64, 32, adBanner);
    make("ad_card", 4, 64, adCard);
    make("ad_close", 64, 64, adClose);
    // make takes a plain function pointer. A lambda that captures nothing converts to one, and
    // that is how a painter with an extra argument gets its value fixed.
    make("SwitchOn", 256, 120, [](Canvas& cv) { switchPlate(cv, true); });
    make("SwitchOff", 256, 120, [](Canvas& cv) { switchPlate(cv, false); });
    make("voice", 256, 128, voiceButton);
    make("question", 256, 128, questionButton);
    make("action", 256, 128, actionButton);
    icon("coin", coin);
    make("stick_base", 256, 256, stickBase);
    icon("stick_knob", stickKnob);
    icon("touch_button", [](Canvas& cv) { touchButton(cv, false); });
    icon("touch_button_pressed", [](Canvas& cv) { touchButton(cv, true); });
    // Each scene is handed to preview, which adds the same shadow and frame, so the scene
    // functions do not fit make directly.
    make("scenery_Room", 256, 256, [](Canvas& cv) { preview(cv, roomScene); });
    make("scenery_Garden", 256, 256, [](Canvas& cv) { preview(cv, gardenScene); });
    make("scenery_Beach", 256, 256, [](Canvas& cv) { preview(cv, beachScene); });

    icon("bowl", bowl);
    icon("bed", bed);
    icon("ball", ball);

    icon("Voice", voice);
    icon("Rate", rate);
    icon("More", more);
    icon("Exit", exitIcon);
    // The last argument is the number of dots, one more than the number in the name.
    icon("Stance0", [](Canvas& cv) { stance(cv, kOrange, 1); });
    icon("Stance1", [](Canvas& cv) { stance(cv, kBlue, 2); });
    icon("Stance2", [](Canvas& cv) { stance(cv, kPink, 3); });
    icon("SmallGames", smallGames);
    icon("StoreScene", storeScene);
    icon("PuzzleGameScene", puzzle);
    icon("FlyGameScene", flyGame);
    icon("OutDoorScene", outDoor);
    icon("Photo", photo);

    icon("Action1", actionSit);
    icon("Action2", actionPaw);
    icon("Action3", actionHowl);
    icon("Action4", actionRoll);
    icon("Action5", actionDance);
    icon("Action13", actionEat);
    icon("Action14", actionSleep);

    icon("Action11", toyBall);
    icon("Action12", toyFrisbee);
    icon("Action15", toyTrampoline);
    icon("Drag", toyDrag);
    icon("BallOffer", toyOffer);
    icon("VideoMark", videoMark);
    icon("Hand", hand);

    // In the order of the mixer's names.
    icon("VoiceCommon", voiceCommon);
    icon("VoiceRobot", voiceRobot);
    icon("VoiceZombie", voiceZombie);
    icon("VoiceChild", voiceChild);
    icon("VoiceDeep", voiceDeep);
    icon("VoiceGiant", voiceGiant);
    icon("VoiceEcho", voiceEcho);
    icon("VoiceGhost", voiceGhost);
    icon("VoiceCave", voiceCave);
    icon("VoiceChipmunk", voiceChipmunk);

    std::printf("%s\n", ok ? "sprites written" : "some sprites failed");
    // Any single failure gives exit code 1, so a script that runs this can stop.
    return ok ? 0 : 1;
}
