#pragma once
// Whole-file reads of outside files, with a size cap: a directory, a device or an endless
// stream is refused instead of aborting the program or filling memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pf {

// The bytes of a regular file of at most `maxBytes`; otherwise nullopt and the reason in `why`.
// Never throws.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& why);

}  // namespace pf
