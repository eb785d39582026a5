// The UI painter: widgets to quads, in drawing order.
#include "platform/ui/paint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/draw2d.h"
#include "platform/render/material.h"
#include "platform/render/render.h"
#include "platform/scene/resources.h"
#include "platform/ui/font.h"
#include "platform/ui/layout_internal.h"
#include "platform/ui/ui.h"

namespace pf::ui {

// ---- Sprites

namespace {

// Walks a world's widgets and appends the textured quads that show them to a DrawList2D, later
// quads lying over earlier ones. paintOverlay runs one pass over the kit roots and then the screen
// canvases. For each object the pass gathers its components into a Parts, works out its rect,
// scale and clip, and lets Painter::object draw from those. Sprites come from a process-wide cache
// and glyphs from the font atlas, and quads are given raw pointers to both, so these must outlive
// the use of the list. If the atlas moves glyphs during a pass, that pass's quads are dropped and
// it runs again.
constexpr int kPanelTexels = 64;
// Half of kPanelTexels, so sliced() gives each side 32 / 64 = 0.5 of the texture and the edge and
// middle strips sample a line of no width through its centre.
constexpr float kPanelBorder = 32;  // quarter circles: the corners are the whole border

// The shape goes into alpha and the rim's shade into the colour channels. With a border of half
// the size, the rounded square is in fact a full disc.
std::shared_ptr<Texture> roundedPanel() {
    auto t = std::make_shared<Texture>();
    t->name = "ui rounded panel";
    t->width = t->height = kPanelTexels;
    t->rgba.resize(static_cast<size_t>(kPanelTexels * kPanelTexels * 4), 255);
    const float r = kPanelBorder;
    for (int y = 0; y < kPanelTexels; ++y)
        for (int x = 0; x < kPanelTexels; ++x) {
            // Distance outside the rounded square, sampled at the texel centre; one texel of
            // soft edge.
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Distance past the inner square on each axis, 0 between its sides. For x = 0, px is
            // 0.5 and dx is 32 - 0.5 = 31.5.
            float dx = std::max({r - px, px - (kPanelTexels - r), 0.0f});
            float dy = std::max({r - py, py - (kPanelTexels - r), 0.0f});
            // Negative inside the shape. Texel (0, 32) has dx 31.5 and dy 0.5, so outside is about
            // 0.004 and alpha about 0.5; texel (0, 0) is 13 texels out and fully clear.
            float outside = std::sqrt(dx * dx + dy * dy) - (r - 0.5f);
            float a = std::clamp(0.5f - outside, 0.0f, 1.0f);
            // A slightly darker rim, so a panel still shows on a panel of its own colour.
            float rim = 1.0f - 0.22f * std::clamp((outside + 4.0f) / 2.5f, 0.0f, 1.0f);
            auto* p = &t->rgba[static_cast<size_t>((y * kPanelTexels + x) * 4)];
            // White (255) up to 4 texels inside the edge, falling to 0.78 × 255, about 199, from
            // 1.5 texels inside it outwards.
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(rim * 255));
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return t;
}

}  // namespace

namespace {

std::string spriteFile(std::string_view name) {
    return Resources::path("sprites/" + std::string(name) + ".png");
}

}  // namespace

// The empty name counts as existing because it stands for the built-in panel. Passing an
// error_code makes a failed file query answer false instead of throwing.
bool spriteExists(std::string_view name) {
    if (name.empty()) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(spriteFile(name), ec);
}

// Yields a drawable sprite for whatever name it gets, falling back to the panel. Failures are
// cached too, so a missing file warns once per name and is not looked for again. The returned
// reference stays good because map nodes do not move when others are added. The cache has no lock,
// so calls must not overlap.
const Sprite& sprite(std::string_view name) {
    // std::less<> lets find() take the string_view directly, without building a std::string on
    // each lookup.
    static std::map<std::string, Sprite, std::less<>> cache;
    // The true marks it as procedural: image() then takes the corner size from its caller instead
    // of from the border.
    static const Sprite panel{roundedPanel(), kPanelBorder, true};
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    if (!name.empty()) {
        std::string file = spriteFile(name);
        if (spriteExists(name)) {
            if (auto tex = Texture::load(file)) {
                // Frames, bars and bubbles keep their rounded ends (and tails) however they are
                // stretched.
                static const std::map<std::string, float, std::less<>> kBorders{
                    {"button", 48},    {"panel", 64},      {"bar_back", 28}, {"bar_fill", 28},    {"wheel", 40},
                    {"bubble_me", 48}, {"bubble_pet", 48}, {"field", 24},    {"panel_inner", 40}, {"ad_banner", 4},
                    {"voice", 60},     {"question", 60},   {"action", 60}};
                // A name not in the table gets border 0, which makes image() stretch the whole
                // picture instead of slicing it.
                auto b = kBorders.find(name);
                return cache.emplace(std::string(name), Sprite{tex, b == kBorders.end() ? 0.0f : b->second, false})
                    .first->second;
            }
            // Texture::load has logged why; the panel stands in.
        } else {
            log::warning("ui: no sprite \"{}\" ({}); drawn as a plain panel", name, file);
        }
    }
    // Reached for the empty name, a missing file and a failed load alike; the entry shares the
    // panel's texture.
    return cache.emplace(std::string(name), panel).first->second;
}

// ---- Painting

namespace {

// Mixes 40% of the colour with 60% of its brightness and cuts alpha to 0.6. The weights add up to
// 1, so greys keep their shade. Opaque red has l = 0.3 and becomes (0.58, 0.18, 0.18, 0.6).
Color greyed(Color c) {
    float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {0.4f * c.r + 0.6f * l, 0.4f * c.g + 0.6f * l, 0.4f * c.b + 0.6f * l, c.a * 0.6f};
}

Color darkened(Color c) {
    return {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
}

// The widget components of an object, the first of each kind as get<T>() finds it. Found
// through a per-class table: a dynamic_cast per kind and component each frame is most of the
// painter's time otherwise.
struct Parts {
    // Null where the object has no such component. Disabled ones are kept here, so drawing code
    // must pass them through on().
    const Image* image = nullptr;
    const RawImage* raw = nullptr;
    const Text* text = nullptr;
    const Button* button = nullptr;
    const Toggle* toggle = nullptr;
    const Slider* slider = nullptr;
    const ProgressBar* bar = nullptr;
    const InputField* field = nullptr;
    const ScrollRect* scroll = nullptr;
    const ClipsContent* clipper = nullptr;
    const KitWidget* kitWidget = nullptr;
    // walk() reads this without on(), since it must tell a disabled canvas, which hides its
    // subtree, from no canvas at all.
    const Canvas* canvas = nullptr;
};

// Turns a missing or disabled component into null, so callers need a single test.
template <class T>
const T* on(const T* c) {
    return c && c->enabled() ? c : nullptr;
}

// One bit per kind, so that a class which passes several of the casts in slotsOf can carry them
// all.
enum Slot : uint16_t {
    kImage = 1 << 0,
    kText = 1 << 1,
    kButton = 1 << 2,
    kToggle = 1 << 3,
    kSlider = 1 << 4,
    kBar = 1 << 5,
    kField = 1 << 6,
    kScroll = 1 << 7,
    kClipper = 1 << 8,
    kKitWidget = 1 << 9,
    kCanvas = 1 << 10,
    kRaw = 1 << 11,
};

// Runs the casts once per concrete class and remembers the result, including 0 for classes the
// painter has no use for.
uint16_t slotsOf(const Component& c) {
    // Keyed by the address of the type_info. Should a class have two such objects, its casts would
    // merely run twice with the same result.
    static std::unordered_map<const std::type_info*, uint16_t> byClass;
    const std::type_info* type = &typeid(c);
    if (auto it = byClass.find(type); it != byClass.end()) return it->second;
    uint16_t s = 0;
    if (dynamic_cast<const Image*>(&c)) s |= kImage;
    if (dynamic_cast<const Text*>(&c)) s |= kText;
    if (dynamic_cast<const Button*>(&c)) s |= kButton;
    if (dynamic_cast<const Toggle*>(&c)) s |= kToggle;
    if (dynamic_cast<const Slider*>(&c)) s |= kSlider;
    if (dynamic_cast<const ProgressBar*>(&c)) s |= kBar;
    if (dynamic_cast<const InputField*>(&c)) s |= kField;
    if (dynamic_cast<const ScrollRect*>(&c)) s |= kScroll;
    if (dynamic_cast<const ClipsContent*>(&c)) s |= kClipper;
    if (dynamic_cast<const KitWidget*>(&c)) s |= kKitWidget;
    if (dynamic_cast<const Canvas*>(&c)) s |= kCanvas;
    if (dynamic_cast<const RawImage*>(&c)) s |= kRaw;
    return byClass.emplace(type, s).first->second;
}

// The static_cast is unchecked: call this only when slotsOf has set the bit for T. A filled slot
// is left alone, which makes the first component win.
template <class T>
void take(const T*& slot, const Component* c) {
    if (!slot) slot = static_cast<const T*>(c);
}

// Destroyed components are passed over, so a later one of the same kind can take the slot. A
// disabled one does take it, and on() then gives null even if an enabled one follows.
Parts partsOf(const GameObject& go) {
    Parts p;
    for (const auto& ptr : go.components()) {
        const Component* c = ptr.get();
        if (c->isDestroyed()) continue;
        uint16_t s = slotsOf(*c);
        if (!s) continue;
        if (s & kImage) take(p.image, c);
        if (s & kText) take(p.text, c);
        if (s & kButton) take(p.button, c);
        if (s & kToggle) take(p.toggle, c);
        if (s & kSlider) take(p.slider, c);
        if (s & kBar) take(p.bar, c);
        if (s & kField) take(p.field, c);
        if (s & kScroll) take(p.scroll, c);
        if (s & kClipper) take(p.clipper, c);
        if (s & kKitWidget) take(p.kitWidget, c);
        if (s & kCanvas) take(p.canvas, c);
        if (s & kRaw) take(p.raw, c);
    }
    return p;
}

struct Painter {
    DrawList2D& out;
    Fonts& fonts;
    // Screen-UI text wraps at its rect; the kit's captions run over their widget instead,
    // since its buttons are narrower than their words.
    bool wrap = true;

    void quad(Rect r, Rect uv, Color c, const Texture* tex, const std::optional<Rect>& clip) {
        // Written as !(x > 0) so that NaN sizes and alphas are dropped along with zero and
        // negative ones.
        if (!(r.width > 0) || !(r.height > 0) || !(c.a > 0)) return;
        // An empty clip hides everything, while no clip at all means unclipped; the two must not
        // be confused.
        if (clip && (clip->width <= 0 || clip->height <= 0)) return;
        DrawQuad q{r, uv, c, tex, clip.has_value(), clip.value_or(Rect{})};
        out.add(q);
    }

    // A sliced sprite: corners of `corner` pixels, edges and middle stretched.
    void sliced(Rect r, const Sprite& s, float corner, Color c, const std::optional<Rect>& clip) {
        const Texture* tex = s.texture.get();
        float tw = static_cast<float>(std::max(1, tex->width)), th = static_cast<float>(std::max(1, tex->height));
        // Capped at half of each side so opposite corners never overlap. A 100 × 20 rect with
        // corner 16 gets k = 10; its middle row then has height 0 and quad() drops it.
        float k = std::min({corner, r.width * 0.5f, r.height * 0.5f});
        if (k <= 0.5f) {
            quad(r, {0.5f, 0.5f, 0, 0}, c, tex, clip);  // too small for corners: the solid middle
            return;
        }
        // The border in texture coordinates: 48 texels of a 192-texel width give 0.25. It does not
        // depend on k, so corners may be drawn larger or smaller than their texels.
        float bu = s.border / tw, bv = s.border / th;
        const float xs[4] = {r.x, r.x + k, r.x + r.width - k, r.x + r.width};
        const float ys[4] = {r.y, r.y + k, r.y + r.height - k, r.y + r.height};
        const float us[4] = {0, bu, 1 - bu, 1};
        const float vs[4] = {0, bv, 1 - bv, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                quad({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                     {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c, tex, clip);
    }

    // With corner 0 this is one plain rect in the solid middle colour; with a corner of at least
    // half a square's side it is a disc.
    void panel(Rect r, Color c, float corner, const std::optional<Rect>& clip) {
        sliced(r, sprite(""), corner, c, clip);
    }

    void image(const Image& img, Rect r, Color c, float corner, const std::optional<Rect>& clip) {
        const Sprite& s = sprite(img.sprite);
        if (img.type == Image::Type::Filled) {
            float f = math::clamp01(img.fillAmount);
            if (f <= 0) return;
            // From the left, as the loading bar fills.
            if (s.procedural) {
                // The panel is sliced anew at the reduced width, so its right end stays round at
                // any fill.
                sliced({r.x, r.y, r.width * f, r.height}, s, corner, c, clip);
            } else {
                // A picture is cut, not squeezed: at f = 0.25 the left quarter of the texture
                // covers the left quarter of the rect.
                quad({r.x, r.y, r.width * f, r.height}, {0, 0, f, 1}, c, s.texture.get(), clip);
            }
            return;
        }
        // A file's corners keep their texel size in pixels until the rect is lower than two
        // borders, then shrink to half its height: border 48 in a rect 60 high gives 48 × 60 / 96
        // = 30.
        if (s.procedural || s.border > 0)
            sliced(r, s, s.procedural ? corner : s.border * std::min(1.0f, r.height / (2 * s.border)), c, clip);
        else
            quad(img.preserveAspect ? fitted(r, *s.texture) : r, {0, 0, 1, 1}, c, s.texture.get(), clip);
    }

    // The largest rect of the texture's shape centred in r.
    static Rect fitted(Rect r, const Texture& t) {
        // Without usable sizes the division below has no meaning, so the rect is returned as it
        // came.
        if (t.width <= 0 || t.height <= 0 || r.width <= 0 || r.height <= 0) return r;
        // The tighter axis decides. A 50 × 50 texture in a 200 × 100 rect gets k = min(4, 2) = 2
        // and is drawn 100 × 100, 50 pixels in from either side.
        float k = std::min(r.width / static_cast<float>(t.width), r.height / static_cast<float>(t.height));
        float w = static_cast<float>(t.width) * k, h = static_cast<float>(t.height) * k;
        return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
    }

    // Lays out and draws text in a rect; returns the caret position after its end.
    Vec2 text(std::string_view str, int fontSize, float lineSpacing, Text::Alignment a, Rect r, float scale, Color c,
              const std::optional<Rect>& clip, Color outline = {0, 0, 0, 0}, float outlineWidth = 0) {
        TextBlock b = fonts.layout(str, {static_cast<float>(fontSize) * scale, lineSpacing, wrap ? r.width : 0});
        // The arithmetic relies on the enumerators' order: three per row, left to right, upper row
        // first. Value 5 gives h = 1 and row 1, the right end of the middle row.
        int ai = static_cast<int>(a);
        float h = static_cast<float>(ai % 3) * 0.5f;
        int row = ai / 3;
        // The block's upper edge, with y pointing up. In a rect from 0 to 100, a block 20 high
        // gets 100, 60 or 20 for the upper, middle and lower row.
        float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + b.height) * 0.5f : r.y + b.height;
        top = std::round(top);
        const Texture* atlas = &fonts.atlas();
        // Each line is aligned by its own width. Rounding the line's start, not each glyph, keeps
        // the spacing the layout chose.
        auto lineX = [&](const PlacedGlyph& g) {
            return std::round(r.x + (r.width - b.lineWidths[static_cast<size_t>(g.line)]) * h);
        };
        // The rim first, under every glyph: each glyph stamped round its place in eight
        // directions, so neighbouring letters' rims never cover a letter.
        float w = outlineWidth * scale;
        if (outline.a > 0 && w > 0) {
            // The rim fades with the text, so half-transparent text does not keep a solid outline.
            outline.a *= c.a;
            // About 1 / √2, which puts the diagonal stamps at the same distance w as the straight
            // ones.
            constexpr float kDiagonal = 0.7071f;
            const Vec2 around[8] = {{1, 0},
                                    {-1, 0},
                                    {0, 1},
                                    {0, -1},
                                    {kDiagonal, kDiagonal},
                                    {-kDiagonal, kDiagonal},
                                    {kDiagonal, -kDiagonal},
                                    {-kDiagonal, -kDiagonal}};
            for (const PlacedGlyph& g : b.glyphs)
                for (Vec2 d : around)
                    quad({lineX(g) + g.rect.x + d.x * w, top + g.rect.y + d.y * w, g.rect.width, g.rect.height}, g.uv,
                         outline, atlas, clip);
        }
        for (const PlacedGlyph& g : b.glyphs)
            quad({lineX(g) + g.rect.x, top + g.rect.y, g.rect.width, g.rect.height}, g.uv,
                 g.colour ? Color{1, 1, 1, c.a} : c, atlas, clip);
        // Empty text may have no lines; the width then counts as 0 and the caret lands where the
        // alignment would start a line.
        size_t last = b.lineWidths.empty() ? 0 : b.lineWidths.size() - 1;
        float lastWidth = b.lineWidths.empty() ? 0 : b.lineWidths[last];
        // The y is one line height below the end point, because the caret's quad grows upwards
        // from it.
        return {std::round(r.x + (r.width - lastWidth) * h) + b.end.x, top + b.end.y - b.lineHeight};
    }

    // What one object draws itself; children come after.
    void object(const Parts& parts, Rect r, Vec2 scale, const std::optional<Rect>& clip) {
        // The smaller scale is used for both axes, so corners stay circular under uneven scaling.
        float corner = 16 * std::min(scale.x, scale.y);
        const Button* button = on(parts.button);
        const Toggle* toggle = on(parts.toggle);
        const Slider* slider = on(parts.slider);
        const InputField* field = on(parts.field);
        // A slider with a picture of its own (a switch that keeps its state in a slider, pressed
        // as a button) is that picture: its track and knob are not drawn, and the button, not
        // the slider, says whether it is greyed.
        const bool sliderDrawn = slider && !on(parts.image);
        // One control that is not interactable greys all that goes through state(), the object's
        // image included.
        bool disabled = (button && !button->interactable) || (toggle && !toggle->interactable) ||
                        (sliderDrawn && !slider->interactable) || (field && !field->interactable);
        // Being disabled wins over being pressed. The progress bar and the object's own Text are
        // drawn in their plain colours, without this.
        auto state = [&](Color c) {
            if (disabled) return greyed(c);
            if (button && button->isPressed()) return darkened(c);
            return c;
        };

        if (const Image* img = on(parts.image)) image(*img, r, state(img->color), corner, clip);
        if (const RawImage* raw = on(parts.raw); raw && raw->texture)
            quad(fitted(r, *raw->texture), {0, 0, 1, 1}, state(raw->color), raw->texture.get(), clip);

        if (toggle && toggle->isOn()) {
            // The mark: a ring around the toggle and a tick badge in its upper right corner.
            Color mark = state({0.25f, 0.7f, 0.3f, 1});
            // Six units thick, but at least 2 pixels so the ring survives small scales.
            float w = std::max(2.0f, 6 * std::min(scale.x, scale.y));
            panel({r.x, r.y + r.height - w, r.width, w}, mark, 0, clip);
            panel({r.x, r.y, r.width, w}, mark, 0, clip);
            panel({r.x, r.y, w, r.height}, mark, 0, clip);
            panel({r.x + r.width - w, r.y, w, r.height}, mark, 0, clip);
            // On a 100 × 100 toggle the badge is 28 across and starts at 100 - 30.8 = 69.2,
            // leaving 2.8 pixels to the right and upper edges. A corner of d makes it round.
            float d = std::min(r.width, r.height) * 0.28f;
            panel({r.x + r.width - d * 1.1f, r.y + r.height - d * 1.1f, d, d}, mark, d, clip);
            // A white dot of 0.4 d, centred in the badge; it takes its alpha from the mark so both
            // fade together when disabled.
            float e = d * 0.4f;
            panel({r.x + r.width - d * 1.1f + (d - e) / 2, r.y + r.height - d * 1.1f + (d - e) / 2, e, e},
                  {1, 1, 1, mark.a}, e, clip);
        }

        if (sliderDrawn) {
            // The filled part and the knob's centre both end at this fraction of the width, so
            // they must use the same value.
            float n = slider->normalizedValue();
            float th = r.height * 0.3f;
            Rect track{r.x, r.y + (r.height - th) / 2, r.width, th};
            panel(track, state({0.35f, 0.35f, 0.4f, 1}), th, clip);
            panel({track.x, track.y, track.width * n, th}, state({0.3f, 0.6f, 0.95f, 1}), th, clip);
            // The handle's size is what sliderReach lets the pointer take beyond the ends.
            float knob = r.height;
            panel({r.x + r.width * n - knob / 2, r.y, knob, knob}, state({1, 1, 1, 1}), knob, clip);
        }

        if (const ProgressBar* bar = on(parts.bar)) {
            // Leaves a frame of 12% of the shorter side around the fill; the max below keeps very
            // small rects from going negative.
            float inset = std::min(r.width, r.height) * 0.12f;
            Rect in{r.x + inset, r.y + inset, std::max(0.0f, r.width - 2 * inset),
                    std::max(0.0f, r.height - 2 * inset)};
            // An image on the same object has already been drawn as the background, so the plain
            // one would cover it.
            if (!on(parts.image)) panel(r, {0.2f, 0.2f, 0.25f, 1}, corner, clip);
            panel({in.x, in.y, in.width * bar->value(), in.height}, {0.35f, 0.8f, 0.4f, 1}, corner, clip);
        }

        // Comes after the image and the controls, so a label on the same object lies over them.
        if (const Text* t = on(parts.text))
            text(t->text, t->fontSize, t->lineSpacing, t->alignment, r, scale.y, t->color, clip, t->outlineColor,
                 t->outlineWidth);

        if (field) {
            // A field without its own text component shows its text (or placeholder) itself.
            const Text* shown = field->textComponent.get();
            Vec2 caret{r.x, r.y + r.height / 2};
            // Stays 0 when the field's text component has no place on screen, and the caret is
            // then not drawn.
            float size = 0;
            if (shown && shown->isActiveAndEnabled()) {
                auto sr = screenRectOf(shown->gameObject());
                auto sl = uidetail::layoutOf(shown->gameObject());
                if (sr && sl) {
                    // Only the end position is needed here; the component's text is painted as its
                    // own object.
                    caret = textEnd(*shown, *sr, sl->scale.y);
                    size = static_cast<float>(shown->fontSize) * sl->scale.y;
                    // The text component shows nothing yet: the placeholder in its place and style.
                    if (shown->text.empty() && !field->placeholder.empty()) {
                        Color c = shown->color;
                        c.a *= 0.5f;
                        text(field->placeholder, shown->fontSize, shown->lineSpacing, shown->alignment, *sr,
                             sl->scale.y, state(c), clip);
                    }
                }
            } else {
                float pad = 10 * scale.x;
                Rect inner{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
                int fs = field->fontSize;
                bool empty = field->text().empty();
                Color c = empty ? Color{0.5f, 0.5f, 0.5f, 1} : Color{0.15f, 0.15f, 0.15f, 1};
                caret = text(empty ? field->placeholder : field->text(), fs, 1, Text::Alignment::MiddleLeft, inner,
                             scale.y, state(c), clip);
                // The returned position lies behind the placeholder, but typing starts at the left
                // edge.
                if (empty) caret.x = inner.x;
                size = static_cast<float>(fs) * scale.y;
            }
            // Sized from the text: 20-pixel text gets a caret 1.6 wide and 22 high. The minimum of
            // 1 pixel keeps it visible for small text.
            if (field->isFocused() && size > 0)
                quad({caret.x, caret.y, std::max(1.0f, size * 0.08f), size * 1.1f}, {0, 0, 1, 1}, {0.1f, 0.1f, 0.1f, 1},
                     nullptr, clip);
        }
    }

    Vec2 textEnd(const Text& t, Rect r, float scale) {
        // Measure only: drawing happens when the walk reaches the text itself.
        DrawList2D scratch;
        // wrap is copied so lines break as they do when drawn. The quads go to the scratch list,
        // but layout still uses the real fonts and may add glyphs to the atlas.
        Painter p{scratch, fonts, wrap};
        return p.text(t.text, t.fontSize, t.lineSpacing, t.alignment, r, scale, t.color, std::nullopt);
    }

    // ---- Screen canvases

    void walk(const GameObject& go, const Parts& parts, const uidetail::Layout& l, std::optional<Rect> clip) {
        // The object goes first so its children are painted over it, and siblings over one another
        // in child order.
        object(parts, l.px, l.scale, clip);
        // The hit test clips by the same rule (uidetail::childClip).
        std::optional<Rect> inner = clip;
        // The object's own clip binds its children, not itself. Intersecting with the inherited
        // clip means a nested clipper can narrow the visible area but not widen it.
        if (auto own = uidetail::childClip(on(parts.scroll), on(parts.clipper), l))
            inner = clip ? uidetail::intersect(*clip, *own) : *own;
        for (Transform* ch : go.transform().children()) {
            const GameObject& c = ch->gameObject();
            // Skipping here leaves out the whole subtree, as the recursion is the only way down.
            if (!c.activeInHierarchy() || c.isDestroyed()) continue;
            Parts childParts = partsOf(c);
            // A disabled nested canvas hides everything below it, not just itself.
            if (childParts.canvas && !childParts.canvas->enabled()) continue;
            walk(c, childParts, uidetail::childLayout(l, c), inner);
        }
    }

    // ---- The widget kit

    void kit(const World& world) {
        for (KitRoot* root : world.findObjectsOfType<KitRoot>()) {
            // A root that is disabled or has no camera draws nothing, as widget rects can only be
            // found through the camera.
            KitCamera* kc = root->enabled() ? root->camera() : nullptr;
            const Camera* cam = kc ? kc->camera() : nullptr;
            if (!cam) continue;
            std::vector<KitWidget*> widgets;
            // The root test leaves widgets under a nested root to that root's own turn, so they
            // are not drawn twice.
            for (KitWidget* w : root->gameObject().getAllInChildren<KitWidget>())
                if (w->enabled() && w->root() == root) widgets.push_back(w);
            // Lower depth is painted first. The sort must be stable: widgets of equal depth keep
            // the order they were found in, and would otherwise flicker over each other.
            std::stable_sort(widgets.begin(), widgets.end(),
                             [](const KitWidget* a, const KitWidget* b) { return a->depth < b->depth; });
            for (KitWidget* w : widgets) {
                auto r = w->screenRect(*cam);
                if (!r) continue;
                // Pixels per widget unit: a widget 200 wide that covers 100 pixels gets 0.5. A
                // size of 0 takes 1 to avoid dividing by it.
                Vec2 scale{w->width != 0 ? r->width / w->width : 1, w->height != 0 ? r->height / w->height : 1};
                // A clipper above the widget clips it to its own rect, as kitRaycast does.
                object(partsOf(w->gameObject()), *r, scale, uidetail::kitClip(*w, *root, *cam));
            }
        }
    }
};

// Kit widgets are painted first and so lie under every screen canvas. wrap has to change between
// the two, since textEnd and text both read it.
void paintOnce(World& world, DrawList2D& out, Fonts& fonts) {
    Painter p{out, fonts};
    p.wrap = false;
    p.kit(world);
    p.wrap = true;
    // Canvases come lowest first, which is the painting order. Each starts without a clip; one
    // with no layout is skipped with its subtree.
    for (Canvas* c : uidetail::canvasesInHitOrder(world))
        if (auto l = uidetail::layoutOf(c->gameObject()))
            p.walk(c->gameObject(), partsOf(c->gameObject()), *l, std::nullopt);
}

}  // namespace

void paintOverlay(World& world, DrawList2D& out) {
    paintOverlay(world, out, Fonts::shared());
}

// Appends to the list and keeps the quads already in it. The fonts may gain glyphs on the way.
void paintOverlay(World& world, DrawList2D& out, Fonts& fonts) {
    // Remembered before painting so that a second pass can remove just this call's quads.
    size_t start = out.quads.size();
    uint64_t generation = fonts.atlasGeneration();
    paintOnce(world, out, fonts);
    // The atlas repacked part way: the text drawn before it points at old places.
    if (fonts.atlasGeneration() != generation) {
        out.quads.resize(start);
        // The first pass has already asked for every glyph this frame needs, so the repeat lays
        // the same text out against the new places. It runs once, not until the generation
        // settles.
        paintOnce(world, out, fonts);
    }
}

}  // namespace pf::ui
