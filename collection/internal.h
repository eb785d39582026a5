#pragma once
// What the collection's components share inside the folder.
#include <cstdint>
#include <string>

namespace pet {

// A decimal number as buttons carry it ("3", "-1"); false (nothing written) for anything else.
bool parseNumber(const std::string& text, int32_t& out);

}  // namespace pet
