// Pictures in and out: textures decoded from PNG or JPEG and PNG encoding, both by stb
// (Debian's libstb-dev); this is the one file that holds stb's implementation.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/file.h"
#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/scene/resources.h"

namespace pf {
namespace {

// stb counts in int; a larger picture is refused before anything is allocated.
constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;

// Clamping first keeps the cast within 0 to 255, and rounding to nearest rather than truncating
// makes 0.5 (127.5 after scaling) come out as 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// The counter is atomic, so textures created on different threads still get different numbers. It
// starts at 1, which leaves 0 free of any texture.
uint64_t Texture::nextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Gives null, with a logged error, on any failure. The size test comes first because stb takes the
// length as an int, and the cast below must not overflow.
std::shared_ptr<Texture> Texture::decode(std::span<const uint8_t> bytes, std::string name) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        log::error("texture {}: no picture to decode ({} bytes)", name, bytes.size());
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    int len = static_cast<int>(bytes.size());
    // Only the header is read here, so an oversized picture is refused before its pixels are
    // unpacked. The product is taken in 64 bits because two large int sides would overflow; 8192 x
    // 8192 is exactly the limit and still passes.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels) || w <= 0 || h <= 0 ||
        int64_t{w} * h > kMaxPixels) {
        log::error("texture {}: not a PNG or JPEG picture of a usable size ({})", name,
                   stbi_failure_reason() ? stbi_failure_reason() : "too large");
        return nullptr;
    }
    // Rows arrive top-down; ours run bottom-up like GL's.
    stbi_set_flip_vertically_on_load_thread(1);
    // The final 4 makes stb expand every picture to RGBA, so the buffer holds w * h * 4 bytes
    // whatever the file stores; `channels` reports the file's own count and must not be used to
    // size the copy.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!data) {
        log::error("texture {}: cannot decode ({})", name, stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    t->rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The pixels were copied into the texture, so stb's buffer has to be released here, with stb's
    // own function.
    stbi_image_free(data);
    return t;
}

// A path starting with '/' is used as it is; any other, the empty one included, is resolved
// through Resources. The texture is named by the path as given, not by the resolved one.
std::shared_ptr<Texture> Texture::load(const std::string& path) {
    std::string full = !path.empty() && path.front() == '/' ? path : Resources::path(path);
    constexpr uint64_t kMaxPictureBytes = 64u << 20;
    std::string why;
    auto data = readWholeFile(full, kMaxPictureBytes, why);
    if (!data) {
        log::error("texture {}: cannot read {}: {}", path, full, why);
        return nullptr;
    }
    std::vector<uint8_t> bytes(data->begin(), data->end());
    return decode(bytes, path);
}

// A single RGBA pixel; components outside 0 to 1 are clamped.
std::shared_ptr<Texture> Texture::solid(Color color, std::string name) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = 1;
    t->height = 1;
    t->rgba = {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    return t;
}

std::vector<uint8_t> encodePng(std::span<const uint8_t> pixels, int width, int height, int channels) {
    // The signs are tested before the casts to size_t, where a negative side would turn huge. The
    // byte count must match exactly, so rows can have no padding. Failure gives an empty vector.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || int64_t{width} * height > kMaxPixels ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
        log::error("png: cannot encode {} bytes as {} x {} with {} channels", pixels.size(), width, height, channels);
        return {};
    }
    std::vector<uint8_t> out;
    // A captureless lambda converts to the plain function pointer stb expects, so the output
    // vector travels through `context`. Each call adds to the end, keeping the bytes in order.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), bytes,
                                                            bytes + size);
    };
    // Our rows run bottom-up; PNG's top-down: start at the last row with a negative stride.
    int stride = width * channels;
    // For 2 x 3 pixels of 3 channels the stride is 6, so writing starts at byte 12 and steps back
    // to 6 and then 0.
    const uint8_t* top = pixels.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    if (!stbi_write_png_to_func(append, &out, width, height, channels, top, -stride)) {
        log::error("png: stb could not encode {} x {}", width, height);
        return {};
    }
    return out;
}

}  // namespace pf
