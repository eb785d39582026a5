#pragma once
// A persona of the chat: the plain pet chat (isDefault) or an expert with its own instruction.
#include <string>

namespace pet {

struct Experts {
    std::string ExpertName;
    std::string Description;
    std::string Icon;    // sprite name
    std::string prompt;  // the persona's instruction, put before the message
    bool isDefault = true;
};

}  // namespace pet
