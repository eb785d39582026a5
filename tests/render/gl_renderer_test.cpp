// Pictures from the GL renderer, off-screen on the surfaceless EGL context: what must show
// where the camera projects it, without golden images that a Mesa update would break.
#include "platform/render/gl_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/core/gameobject.h"
#include "platform/core/transform.h"
#include "platform/host/backends.h"
#include "tests/support/headless.h"

using namespace pf;
using testing_support::Headless;
using testing_support::HeadlessOptions;

namespace {

// Builds small scenes in a headless engine, renders them and judges single pixels by closeness to
// a colour or by a dominant channel. The fixture sets up a camera, a light and a temporary
// directory. Its draw() copies the finished frame into a shared buffer that at() and atWorld()
// read, so a probe speaks of the last frame copied. Other tests call the renderer directly for
// overlays and for camera pictures of a chosen size, or count visibility changes without looking
// at a pixel. Two tests run without the fixture to cover a missing graphics context and a file
// that cannot be written.
constexpr int kWidth = 180, kHeight = 320;

// Holds channel values from 0 to 255 as ints, so that they print as numbers in failure messages; a
// uint8_t would print as a character.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Clamps first so that colours out of range saturate, then rounds to the nearest byte: 0.2 becomes
// 51, and 0.5, at 127.5, becomes 128.
int toByte(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Compares channel by channel and ignores alpha, since frames are read back as RGB. The default
// tolerance leaves room for rounding on the way through the GPU formats.
bool near(Rgb a, Color b, int tolerance = 2) {
    return std::abs(a.r - toByte(b.r)) <= tolerance && std::abs(a.g - toByte(b.g)) <= tolerance &&
           std::abs(a.b - toByte(b.b)) <= tolerance;
}

// Mostly one primary: the channel stands clearly above the other two.
bool dominant(Rgb c, int channel) {
    // With (230, 26, 26) channel 0 passes, because 230 is at least 26 + 60. The fixture's
    // background, (51, 77, 102), passes for no channel: blue would need 137. So bare background
    // cannot be taken for a coloured box.
    int v[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (i != channel && v[channel] < v[i] + 60) return false;
    return true;
}

HeadlessOptions smallScreen() {
    HeadlessOptions o;
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    return o;
}

// A camera 5 m in front of the origin looking along +Z, a grey-blue background and a sun.
class PictureTest : public ::testing::Test {
public:
    // The camera's height of 1 puts the world point (0, 1, 0) on the view axis, so a box placed
    // there lands in the centre of the picture.
    PictureTest() : h_(smallScreen()), dir_(testing_support::makeTempDir("render-test")) {
        GameObject& camObject = world().create("Main Camera");
        camObject.tag = "MainCamera";
        camObject.transform().setPosition({0, 1, -5});
        camera = &camObject.add<Camera>();
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->backgroundColor = kBackground;
        GameObject& sun = world().create("Sun");
        sun.transform().setEulerAngles({30, 20, 0});
        sun.add<Light>();
    }
    ~PictureTest() override {
        std::error_code ec;
        // The error_code form reports a failure instead of throwing; an exception leaving a
        // destructor would end the whole test program.
        std::filesystem::remove_all(dir_, ec);
    }

    World& world() { return h_.world(); }
    Renderer& renderer() { return h_.engine().renderer(); }

    // Puts the size into the mesh and leaves the transform's scale alone. The renderer is returned
    // so that a test can go on to its material, transform or object.
    MeshRenderer& box(const std::string& name, Vec3 at, Color color, Vec3 size = Vec3{1}) {
        GameObject& go = world().create(name);
        go.transform().setPosition(at);
        auto& mr = go.add<MeshRenderer>();
        mr.mesh = Mesh::box(size);
        mr.material()->setColor("_Color", color);
        return mr;
    }

    // Draws the current state through the engine's screenshot and reads the frame back.
    void draw() {
        // A fatal assertion in a helper leaves only the helper. After a failure here the calling
        // test goes on, and pixels_ still holds the frame before.
        ASSERT_TRUE(h_.engine().screenshot((dir_ / "shot.png").string()));
        int w = 0, h = 0;
        pixels_ = renderer().frameRgb(w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }
    Rgb at(int x, int y) const {
        // Three bytes a pixel, bottom row first, no padding between rows: (2, 2) starts at byte (2
        // * 180 + 2) * 3 = 1086. Callers keep x within 0 to 179 and y within 0 to 319.
        size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    Rgb atWorld(Vec3 p) const {
        // Screen points count from the bottom left, as the frame's rows do, so nothing is flipped.
        // The casts drop the fraction to get the pixel that holds the point, which has to project
        // inside the frame.
        Vec3 s = camera->worldToScreenPoint(p);
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    static constexpr Color kBackground{0.2f, 0.3f, 0.4f, 1};
    Headless h_;
    std::filesystem::path dir_;
    Camera* camera = nullptr;
    // Empty until the first draw(), or until a test fills it from frameRgb itself.
    std::vector<uint8_t> pixels_;
};

}  // namespace

TEST_F(PictureTest, TheSceneShowsWhatTheCameraSees) {
    struct Case {
        const char* name;
        std::function<void(PictureTest&)> setUp;
        // The pixel where the red box at the origin projects: red, or the background.
        bool boxShows;
    };
    const Case cases[] = {
        {"a box in view", [](PictureTest&) {}, true},
        {"a box on a layer the camera leaves out",
         [](PictureTest& t) {
             t.world().find("Box")->layer = 9;
             // All bits but bit 9 stay set, so only the box's layer is left out. The next case is
             // the reverse, with bit 9 alone.
             t.camera->cullingMask = ~(1 << 9);
         },
         false},
        {"a box on a layer the camera keeps",
         [](PictureTest& t) {
             t.world().find("Box")->layer = 9;
             t.camera->cullingMask = 1 << 9;
         },
         true},
        {"a disabled renderer", [](PictureTest& t) { t.world().find("Box")->get<MeshRenderer>()->setEnabled(false); },
         false},
        // Single-sided: the renderer culls the side turned away, and only that side.
        {"a quad facing the camera",
         [](PictureTest& t) {
             t.world().find("Box")->get<MeshRenderer>()->mesh = Mesh::quad({2, 2});
         },
         true},
        {"a quad turned away",
         [](PictureTest& t) {
             GameObject* b = t.world().find("Box");
             b->get<MeshRenderer>()->mesh = Mesh::quad({2, 2});
             b->transform().setEulerAngles({0, 180, 0});
         },
         false},
        {"a box behind the camera",
         [](PictureTest& t) {
             // The camera stands at z = -5, so this is 5 m behind it. The probe still looks at (0,
             // 1, 0), which the box has left.
             t.world().find("Box")->transform().setPosition({0, 1, -10});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case may have moved, turned or disabled its box, so each one starts with a new
        // box. The old one has to go at once: it would still be drawn, and setUp could find it by
        // name instead of the new one.
        if (GameObject* old = world().find("Box")) world().destroyImmediate(*old);
        // Undoes the mask a layer case may have left; -1 has every bit set.
        camera->cullingMask = -1;
        box("Box", {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
        c.setUp(*this);
        draw();
        Rgb centre = atWorld({0, 1, 0});
        if (c.boxShows)
            EXPECT_TRUE(dominant(centre, 0)) << centre;
        else
            EXPECT_TRUE(near(centre, kBackground)) << centre;
        // Where nothing is, the clear colour.
        EXPECT_TRUE(near(at(2, 2), kBackground)) << at(2, 2);
        EXPECT_TRUE(near(at(kWidth - 3, kHeight - 3), kBackground)) << at(kWidth - 3, kHeight - 3);
    }
}

TEST_F(PictureTest, MaterialsTexturesAndLight) {
    auto& mr = box("Box", {0, 1, 0}, {1, 1, 1, 1});
    auto bad = std::make_shared<Texture>();
    bad->name = "truncated";
    // 4 x 4 pixels of RGBA take 64 bytes, but the buffer gets 10, so size and data disagree.
    bad->width = bad->height = 4;
    bad->rgba.resize(10);
    struct Case {
        const char* name;
        std::function<void(Material&)> setUp;
        std::function<bool(Rgb)> expect;
        const char* logged;
    };
    const Case cases[] = {
        {"a solid texture tints the box",
         [](Material& m) {
             m.setTexture("_MainTex", Texture::solid({0, 1, 0, 1}));
         },
         [](Rgb c) { return dominant(c, 1); }, nullptr},
        {"texture offset moves the picture",
         [](Material& m) {
             // Left half red, right half blue; an offset of half the width swaps them at the clamp-free centre.
             auto t = std::make_shared<Texture>();
             t->width = 2;
             t->height = 1;
             t->rgba = {255, 0, 0, 255, 0, 0, 255, 255};
             m.setTexture("_MainTex", t);
             // The tiny scale squeezes a face's 0 to 1 range into about 0.75 to 0.76 across the
             // texture. That is next to the centre of the right-hand texel, so the probe sees blue
             // wherever on the face it lands.
             m.setTextureScale("_MainTex", {0.01f, 0.01f});
             m.setTextureOffset("_MainTex", {0.75f, 0.5f});
         },
         [](Rgb c) { return dominant(c, 2); }, nullptr},
        {"a picture that does not decode draws the plain colour",
         [](Material& m) {
             // These bytes carry no image signature, so decoding fails. The box must then show
             // _Color and the log must name the file. Blue here and red in the next case keep the
             // two fallbacks apart.
             const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
             m.setTexture("_MainTex", Texture::decode(junk, "junk.png"));
             m.setColor("_Color", {0.1f, 0.1f, 0.9f, 1});
         },
         [](Rgb c) { return dominant(c, 2); }, "texture junk.png"},
        {"pixels that do not fit the size draw the plain colour",
         [&](Material& m) {
             m.setTexture("_MainTex", bad);
             m.setColor("_Color", {0.9f, 0.1f, 0.1f, 1});
         },
         [](Rgb c) { return dominant(c, 0); }, "texture truncated"},
        {"emission shows in the dark",
         [&](Material& m) {
             // A black surface reflects no light, so the green that shows can only be emission.
             m.setColor("_Color", {0, 0, 0, 1});
             m.enableKeyword("_EMISSION");
             m.setColor("_EmissionColor", {0, 0.8f, 0, 1});
         },
         [](Rgb c) { return dominant(c, 1); }, nullptr},
        {"emission off leaves a black box black",
         [&](Material& m) {
             m.setColor("_Color", {0, 0, 0, 1});
             // The colour is set but the keyword is not enabled, so it must not count. The check
             // for black is exact: the light may add nothing either.
             m.setColor("_EmissionColor", {0, 0.8f, 0, 1});
         },
         [](Rgb c) {
             return c == Rgb{0, 0, 0};
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a message from an earlier case could satisfy the check below.
        h_.log().clear();
        // A new material for each case keeps textures, colours and keywords from carrying over to
        // the next.
        auto m = std::make_shared<Material>("case");
        c.setUp(*m);
        mr.setMaterial(m);
        draw();
        Rgb centre = atWorld({0, 1, 0});
        EXPECT_TRUE(c.expect(centre)) << centre;
        // Null means that the case makes no claim about the log.
        if (c.logged) {
            EXPECT_TRUE(h_.log().contains(c.logged));
        }
    }
}

TEST_F(PictureTest, SeeThroughMaterialsBlendOverWhatIsBehind) {
    // Seen from z = -5, this box at z = 2 is hidden behind the front one at z = 0, so its red
    // reaches the centre pixel only by blending.
    box("Back", {0, 1, 2}, {0.9f, 0.1f, 0.1f, 1});
    auto& front = box("Front", {0, 1, 0}, {0.1f, 0.1f, 0.9f, 0.5f});
    // The front box's own red is 0.1, about 26 of 255 and under the threshold of 60, so more red
    // than that has to come from behind. With Alpha, half of the back box's 230 adds about 115
    // before lighting. Opaque has to disregard the front colour's alpha of 0.5.
    const struct {
        Material::Blend blend;
        bool redShows, blueShows;
    } cases[] = {{Material::Blend::Opaque, false, true},
                 {Material::Blend::Alpha, true, true},
                 {Material::Blend::Additive, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blend));
        front.material()->blend = c.blend;
        draw();
        Rgb centre = atWorld({0, 1, 0});
        EXPECT_EQ(centre.r > 60, c.redShows) << centre;
        EXPECT_EQ(centre.b > 60, c.blueShows) << centre;
    }
}

TEST_F(PictureTest, TheSkyIsAGradientOfTheBackground) {
    camera->clearFlags = Camera::ClearFlags::Skybox;
    draw();
    // Rows count from the bottom, so kHeight - 2 is next to the top edge and 1 is next to the
    // bottom one.
    Rgb top = at(kWidth / 2, kHeight - 2), bottom = at(kWidth / 2, 1);
    EXPECT_GT(top.b, bottom.b);
    EXPECT_GT(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b);

    // A night sky stays dark to the top.
    camera->backgroundColor = {0.02f, 0.03f, 0.09f, 1};
    draw();
    top = at(kWidth / 2, kHeight - 2);
    // The limit of 120 is an average of 40 a channel. The background itself adds up to about 36 (5
    // + 8 + 23), so the gradient may lighten a dark colour only moderately.
    EXPECT_LT(top.r + top.g + top.b, 3 * 40) << top;
}

TEST_F(PictureTest, ABlendShapeWeightMovesThePixels) {
    GameObject& go = world().create("Face");
    auto& face = go.add<SkinnedMeshRenderer>();
    face.mesh = Mesh::box(Vec3{1});
    face.material()->setColor("_Color", {0.9f, 0.1f, 0.1f, 1});
    // "Tall": the top vertices rise by one metre at weight 100.
    BlendShape tall{"Tall", {}, {}};
    // Deltas run parallel to the positions, one for each vertex, so the vertices that stay put get
    // an explicit zero.
    for (const Vec3& p : face.mesh->positions) tall.deltaPositions.push_back(p.y > 0 ? Vec3{0, 1, 0} : Vec3{0});
    face.mesh->blendShapes.push_back(tall);
    // Index 0 in this list has to match shape 0 of the mesh, because the weight is set by index
    // below.
    face.blendShapeNames = {"Tall"};
    go.transform().setPosition({0, 1, 0});
    // The box reaches from y = 0.5 to 1.5, so this point is above it at weight 0. Weight 100 lifts
    // the top to 2.5 and weight 60 to 2.1, and both cover 1.9.
    const Vec3 above{0, 1.9f, 0};
    const struct {
        float weight;
        bool shows;
    } cases[] = {{0, false}, {100, true}, {0, false}, {60, true}};
    // The return to 0 between the two raised cases shows that a weight applies to the mesh's own
    // positions and does not pile up on the last frame's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        face.setBlendShapeWeight(0, c.weight);
        draw();
        EXPECT_EQ(dominant(atWorld(above), 0), c.shows) << atWorld(above);
        // The original middle of the box stays covered at every weight, so the shape stretches the
        // box and does not carry it away.
        EXPECT_TRUE(dominant(atWorld({0, 1, 0}), 0));
    }
}

TEST_F(PictureTest, TheOverlayDrawsQuadsInOrderClippedAndBatched) {
    // The draw-call count is read from the GL renderer itself. A cast to a reference throws
    // std::bad_cast if the engine runs another kind.
    GlRenderer& gl = dynamic_cast<GlRenderer&>(renderer());
    // Quads carry raw texture pointers, so these owners have to live until the last render call
    // below.
    auto red = Texture::solid({1, 0, 0, 1}), green = Texture::solid({0, 1, 0, 1});
    struct Probe {
        int x, y;
        Color expect;  // the background where nothing covers the pixel
    };
    struct Case {
        const char* name;
        std::vector<DrawQuad> quads;
        std::vector<Probe> probes;
        int drawCalls;  // the overlay's share of the frame
    };
    const Color bg = kBackground;
    // Rects are x, y, width and height from the bottom left: {20, 30, 40, 50} covers x 20 to 60
    // and y 30 to 80, so (58, 78) is inside and (25, 82) outside. The clip {40, 40, 60, 80} ends
    // at x = 100 and y = 120. White at half alpha over the background's red of 0.2 gives (1 + 0.2)
    // / 2 = 0.6. Neighbouring quads with the same texture and clip share a draw call, so two red
    // quads and a green one take two.
    const Case cases[] = {
        {"a coloured quad covers its rect and nothing else",
         {{{20, 30, 40, 50}, {0, 0, 1, 1}, {1, 1, 0, 1}}},
         {{25, 35, {1, 1, 0, 1}}, {58, 78, {1, 1, 0, 1}}, {18, 35, bg}, {25, 82, bg}},
         1},
        {"a later quad is drawn over an earlier one",
         {{{0, 0, 100, 100}, {0, 0, 1, 1}, {1, 0, 0, 1}}, {{50, 50, 20, 20}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
         {{55, 55, {0, 0, 1, 1}}, {10, 10, {1, 0, 0, 1}}},
         1},
        {"a clipped quad stays inside its clip",
         {{{0, 0, 180, 320}, {0, 0, 1, 1}, {0, 1, 0, 1}, nullptr, true, {40, 40, 60, 80}}},
         {{45, 45, {0, 1, 0, 1}}, {95, 115, {0, 1, 0, 1}}, {38, 45, bg}, {45, 122, bg}, {102, 60, bg}},
         1},
        {"half alpha blends with the picture below",
         {{{0, 0, 100, 100}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}}},
         {{10, 10, {(1 + bg.r) / 2, (1 + bg.g) / 2, (1 + bg.b) / 2, 1}}},
         1},
        {"a texture multiplies the colour; a new texture is a new batch",
         {{{0, 0, 50, 50}, {0, 0, 1, 1}, {1, 1, 1, 1}, red.get()},
          {{50, 0, 50, 50}, {0, 0, 1, 1}, {1, 1, 1, 1}, red.get()},
          {{100, 0, 50, 50}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, green.get()}},
         {{10, 10, {1, 0, 0, 1}}, {60, 10, {1, 0, 0, 1}}, {110, 10, {0, 0.5f, 0, 1}}},
         2},
        {"a new clip is a new batch",
         {{{0, 0, 50, 50}, {0, 0, 1, 1}, {1, 0, 0, 1}, nullptr, true, {0, 0, 50, 50}},
          {{50, 0, 50, 50}, {0, 0, 1, 1}, {1, 0, 0, 1}, nullptr, true, {50, 0, 50, 50}}},
         {{10, 10, {1, 0, 0, 1}}, {60, 10, {1, 0, 0, 1}}},
         2},
        {"empty and broken quads are skipped",
         {{{0, 0, 0, 50}, {0, 0, 1, 1}, {1, 0, 0, 1}}, {{0, 0, NAN, 50}, {0, 0, 1, 1}, {1, 0, 0, 1}}},
         {{10, 10, bg}},
         0},
    };
    // Without an overlay the frame is the camera's clear alone.
    DrawList2D none;
    renderer().render(world(), none);
    // The baseline comes from a frame with an empty list, so the subtraction below leaves only the
    // calls made for the quads.
    const int sceneCalls = gl.drawCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList2D list;
        // The order of adding is the order of painting, which the overlap case depends on.
        for (const DrawQuad& q : c.quads) list.add(q);
        renderer().render(world(), list);
        int w = 0, h = 0;
        pixels_ = renderer().frameRgb(w, h);
        // The buffer has to be tightly packed RGB before at() works out offsets into it.
        ASSERT_EQ(w * h * 3, static_cast<int>(pixels_.size()));
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(at(p.x, p.y), p.expect)) << p.x << "," << p.y << " " << at(p.x, p.y);
        EXPECT_EQ(gl.drawCalls() - sceneCalls, c.drawCalls);
    }
}

TEST_F(PictureTest, CameraPicturesHaveTheirSizeAndRefuseAbsurdOnes) {
    box("Box", {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    // Sides of zero or less are refused, and so are huge pictures. 8193 x 10 is only 81,930
    // pixels, so its long side alone must rule it out. 8192 x 4097 keeps both sides below 8193 and
    // is refused all the same.
    const struct {
        int width, height;
        bool accepted;
    } cases[] = {{64, 48, true},    {1, 1, true},        {0, 10, false},     {10, -1, false},
                 {8193, 10, false}, {8192, 4097, false}, {8192, 8192, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Each refusal has to log its own message, so the earlier ones are cleared.
        h_.log().clear();
        std::vector<uint8_t> rgb = renderer().renderCameraRgb(world(), *camera, c.width, c.height);
        if (c.accepted) {
            EXPECT_EQ(rgb.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 3);
        } else {
            EXPECT_TRUE(rgb.empty());
            EXPECT_TRUE(h_.log().contains("refused"));
        }
    }
    // The picture is the camera's view at its own aspect: the box sits in the middle.
    std::vector<uint8_t> rgb = renderer().renderCameraRgb(world(), *camera, 64, 48);
    // Pixel (32, 24) is the middle of 64 x 48; it starts at byte (1536 + 32) * 3 = 4704.
    size_t mid = (24 * 64 + 32) * 3;
    EXPECT_TRUE(dominant({rgb[mid], rgb[mid + 1], rgb[mid + 2]}, 0));
}

TEST_F(PictureTest, TheSameSceneGivesTheSamePixelsAndAScreenshotDecodes) {
    box("Box", {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    GameObject& ball = world().create("Ball");
    ball.transform().setPosition({1, 0.5f, 1});
    ball.add<MeshRenderer>().mesh = Mesh::sphere();
    ball.add<BlobShadow>();
    draw();
    // This has to be a copy, because the next draw() refills pixels_.
    std::vector<uint8_t> first = pixels_;
    draw();
    EXPECT_EQ(first, pixels_);
    // Each draw() overwrites the same file, so this is the second frame read back from disk.
    auto decoded = Texture::load((dir_ / "shot.png").string());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width, kWidth);
    EXPECT_EQ(decoded->height, kHeight);
    // Rows bottom first on both sides: the corner pixel is the same one.
    EXPECT_EQ(decoded->rgba[0], first[0]);
    // Decoded pixels take four bytes and frame pixels three. The blue of the last pixel is
    // therefore at 57599 * 4 + 2 on one side and is the very last byte on the other.
    EXPECT_EQ(decoded->rgba[static_cast<size_t>((kWidth * kHeight - 1) * 4 + 2)], first[first.size() - 1]);
}

TEST_F(PictureTest, ABlobShadowDarkensTheGroundUnderItsObject) {
    GameObject& ground = world().create("Ground");
    auto& g = ground.add<MeshRenderer>();
    g.mesh = Mesh::plane();
    g.material()->setColor("_Color", {0.8f, 0.8f, 0.8f, 1});
    GameObject& pet = world().create("Pet");
    pet.transform().setPosition({0, 0, 0});
    draw();
    // Read before the shadow exists. The pet has no mesh, so the shadow is all that changes
    // between the two draws.
    Rgb lit = atWorld({0, 0, 0});
    pet.add<BlobShadow>().strength = 0.6f;
    draw();
    Rgb shaded = atWorld({0, 0, 0});
    // Under the pet the red must fall by more than 40 levels. The check further out allows at most
    // 40, so an even darkening of the whole ground could not pass both.
    EXPECT_LT(shaded.r + 40, lit.r) << lit << " " << shaded;
    // Beyond its radius the ground is as before.
    EXPECT_TRUE(near(atWorld({1.5f, 0, 0}), {lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f, 1}, 40));
}

namespace {

// Counts changes of visibility, not visible frames. The overrides can be private because the calls
// come through the base class.
class VisibilityProbe : public Component {
public:
    int seen = 0, lost = 0;

private:
    void onBecameVisible() override { ++seen; }
    void onBecameInvisible() override { ++lost; }
};

}  // namespace

TEST_F(PictureTest, VisibilityCallbacksFollowTheFrustumWithoutDrawing) {
    auto& mr = box("Box", {0, 1, 0}, {0.9f, 0.1f, 0.1f, 1});
    auto& probe = mr.gameObject().add<VisibilityProbe>();
    GameObject& spriteObject = world().create("Sprite");
    auto& sprite = spriteObject.add<SpriteRenderer>();
    auto& spriteProbe = spriteObject.add<VisibilityProbe>();
    // The counters are running totals. The third step goes from the side to behind the camera,
    // hidden before and after, so neither callback may fire. The fourth then brings seen to 2
    // while lost stays at 1.
    const struct {
        const char* name;
        Vec3 at;
        bool visible;
        int seen, lost;
    } steps[] = {
        {"in view", {0, 1, 0}, true, 1, 0},
        {"far to the side", {50, 1, 0}, false, 1, 1},
        {"still away", {0, 1, -20}, false, 1, 1},
        {"back in view", {0.5f, 1, 3}, true, 2, 1},
        {"past the far plane", {0, 1, 2000}, false, 2, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        mr.transform().setPosition(s.at);
        spriteObject.transform().setPosition(s.at);
        // Running a frame is enough to update visibility; no picture is asked for in this test.
        h_.frames(1);
        EXPECT_EQ(mr.isVisible(), s.visible);
        EXPECT_EQ(sprite.isVisible(), s.visible);
        EXPECT_EQ(probe.seen, s.seen);
        EXPECT_EQ(probe.lost, s.lost);
        EXPECT_EQ(spriteProbe.seen, s.seen);
        EXPECT_EQ(spriteProbe.lost, s.lost);
    }
    // Leaving the camera's culling mask, or the camera going away, hides it too.
    mr.transform().setPosition({0, 1, 0});
    h_.frames(1);
    ASSERT_TRUE(mr.isVisible());
    // A mask of 0 keeps no layer, so the box is hidden although it stands in view. The mask is
    // restored and the box seen again before the camera is disabled, so each cause is tested
    // alone.
    camera->cullingMask = 0;
    h_.frames(1);
    EXPECT_FALSE(mr.isVisible());
    camera->cullingMask = -1;
    h_.frames(1);
    EXPECT_TRUE(mr.isVisible());
    camera->setEnabled(false);
    h_.frames(1);
    EXPECT_FALSE(mr.isVisible());
}

namespace {

// A host that can give no graphics context, as a machine without EGL would.
class NoContextHost final : public Host {
public:
    bool hasWindow() const override { return false; }
    bool isOpen() const override { return true; }
    void pumpEvents() override {}
    float beginFrame(float t) override { return t; }
    void endFrame(float) override {}
    // Null says that no context could be made. The counter shows how often the renderer tried.
    std::unique_ptr<GraphicsContext> createGraphicsContext() override {
        ++asked;
        return nullptr;
    }
    int asked = 0;
};

}  // namespace

TEST(GlRendererTest, WithoutAContextTheRunGoesOnAndSaysSoOnce) {
    log::Capture log;
    World world;
    Camera& cam = world.create("Camera").add<Camera>();
    NoContextHost host;
    GlRenderer renderer(host, true);
    EXPECT_EQ(host.asked, 0);  // lazy: nothing is made until a picture is asked for
    // Availability is assumed until an attempt fails, so it is still true before the first render.
    EXPECT_TRUE(renderer.available());
    DrawList2D overlay;
    // The first call asks the host and fails. The renderer has to remember that: the other two
    // calls may neither ask again nor log again.
    for (int i = 0; i < 3; ++i) renderer.render(world, overlay);
    EXPECT_EQ(host.asked, 1);
    EXPECT_FALSE(renderer.available());
    EXPECT_EQ(log.count("render: no graphics context"), 1);
    EXPECT_FALSE(renderer.saveScreenshot("/tmp/never-written.png"));
    EXPECT_TRUE(log.contains("screenshot: no frame has been drawn"));
    EXPECT_TRUE(renderer.renderCameraRgb(world, cam, 16, 16).empty());
    // Starting from 1 shows that frameRgb sets the width to 0 itself when there is no frame.
    int w = 1, h = 1;
    EXPECT_TRUE(renderer.frameRgb(w, h).empty());
    EXPECT_EQ(w, 0);
}

TEST(GlRendererTest, AHeadlessScreenshotThatCannotBeWrittenFails) {
    Headless h(smallScreen());
    // The failed write has to reach the caller as false, and the log must blame the path, not a
    // missing frame.
    EXPECT_FALSE(h.engine().screenshot("/nonexistent-dir/x.png"));
    EXPECT_TRUE(h.log().contains("screenshot: cannot write /nonexistent-dir/x.png"));
}

// A box turned about the view axis: its slanted edges cross pixels part way. Multisampled,
// such a pixel takes a colour between the box's and the background's; drawn with one sample a
// pixel, every pixel is one or the other and the edge is a staircase.
TEST_F(PictureTest, SlantedEdgesAreSmoothedByMultisampling) {
    MeshRenderer& mr = box("Tilted", {0, 1, 0}, {0.9f, 0.2f, 0.1f, 1}, Vec3{2});
    mr.transform().setEulerAngles({0, 0, 30});
    constexpr int kSide = 160;
    // Rows where the left edge shows: per row, whether the first pixel off the background is
    // neither background nor the face three pixels further in.
    auto smoothedRows = [&](const std::vector<uint8_t>& rgb, int& rows) {
        auto px = [&](int x, int y) {
            size_t i = (static_cast<size_t>(y) * kSide + static_cast<size_t>(x)) * 3;
            return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
        };
        // Adds up the differences of the three channels. A total of up to 12 counts as the same
        // colour, which leaves room for small rounding differences.
        auto far = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12; };
        // The corner is clear of the box, so it serves as the background colour for the whole
        // picture.
        const Rgb bg = px(0, 0);
        int smoothed = 0;
        rows = 0;
        // Rows 60 to 99, the middle quarter of the picture, 40 rows in all.
        for (int y = kSide * 3 / 8; y < kSide * 5 / 8; ++y)
            for (int x = 0; x + 3 < kSide; ++x) {
                if (!far(px(x, y), bg)) continue;
                ++rows;
                // A pixel the box covers completely matches the face three pixels further in and
                // is not counted. One covered in part is a mix of face and background and differs
                // from both.
                if (far(px(x, y), px(x + 3, y))) ++smoothed;
                // Only the first hit in a row counts, which is the left edge.
                break;
            }
        return smoothed;
    };
    std::vector<uint8_t> smooth = renderer().renderCameraRgb(world(), *camera, kSide, kSide);
    // px() computes offsets from kSide, so an empty or short picture has to stop the test here.
    ASSERT_EQ(smooth.size(), size_t{kSide * kSide * 3});
    int rows = 0;
    // Four samples leave a row's edge pixel all in or all out now and then (30 to 31 of 40 rows
    // are in between, by compiler); one sample a pixel leaves none in between.
    EXPECT_GT(smoothedRows(smooth, rows), rows / 2) << "of " << rows << " rows crossing the edge";
    // 160 / 4 - 1 = 39, so nearly all of the 40 rows must meet the box, or there would be no edge
    // to judge.
    EXPECT_GE(rows, kSide / 4 - 1);

    // The same picture with one sample a pixel has the staircase this guards against.
    HeadlessHost host;
    // A second renderer draws the same world through its own host; the last argument is the number
    // of samples a pixel. The host is declared first so that it outlives the renderer that refers
    // to it.
    GlRenderer plain(host, true, 1);
    std::vector<uint8_t> stairs = plain.renderCameraRgb(world(), *camera, kSide, kSide);
    ASSERT_EQ(stairs.size(), size_t{kSide * kSide * 3});
    EXPECT_LT(smoothedRows(stairs, rows), rows / 10) << "of " << rows << " rows crossing the edge";
}
