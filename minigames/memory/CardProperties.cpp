/*
 * Reports a card's pair number and state as JSON, solved taking precedence over selected.
 */
#include "minigames/memory/CardProperties.h"

#include <nlohmann/json.hpp>

namespace pet {

std::string CardProperties::dumpState() const {
    nlohmann::json j;
    j["pair"] = pair;
    j["state"] = solved ? "solved" : selected ? "up" : "down";
    return j.dump();
}

}  // namespace pet
