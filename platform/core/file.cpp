/*
 * Reads a regular file into a string chunk by chunk, checking its type before opening and its size
 * after each chunk.
 */
#include "platform/core/file.h"

#include <fmt/format.h>

#include <exception>
#include <fstream>

namespace pf {

std::optional<std::string> readWholeFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& why) {
    try {
        std::error_code ec;
        auto status = std::filesystem::status(path, ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
        if (!std::filesystem::is_regular_file(status)) {
            why = std::filesystem::is_directory(status) ? "is a directory" : "is not a regular file";
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "cannot be opened";
            return std::nullopt;
        }
        // Read in chunks up to one byte past the cap: the file may grow while we read it.
        std::string out;
        char chunk[64 * 1024];
        while (in) {
            in.read(chunk, sizeof chunk);
            // The last read usually comes up short and sets failbit; gcount still tells how many
            // bytes arrived, so the tail is kept.
            out.append(chunk, static_cast<size_t>(in.gcount()));
            // Tested after the append: a file of exactly maxBytes passes.
            if (out.size() > maxBytes) {
                why = fmt::format("is larger than {} bytes", maxBytes);
                return std::nullopt;
            }
        }
        // Reaching the end also fails the stream, so only badbit marks a real read error.
        if (in.bad()) {
            why = "read error";
            return std::nullopt;
        }
        return out;
    } catch (const std::exception& e) {
        why = e.what();
        return std::nullopt;
    }
}

}  // namespace pf
