#include <cstdint>
#include <span>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/material.h"

// Static, so that another unit of ours may carry its own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace pf {
namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encodePng(std::span<const uint8_t> pixels, int width, int height, int channels) {
    constexpr int kMaxSide = 16384;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || (channels != 3 && channels != 4) ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
        log::error("png: cannot encode a {}x{} picture of {} channels from {} bytes", width, height, channels,
                   pixels.size());
        return {};
    }
    // PNG rows run top-down; ours bottom-up: start at the last row and step backwards.
    const int stride = width * channels;
    const uint8_t* last = pixels.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(append, &out, width, height, channels, last, -stride)) {
        log::error("png: encoding a {}x{} picture failed", width, height);
        return {};
    }
    return out;
}

}  // namespace pf
