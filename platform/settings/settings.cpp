/*
 * Stores named values with a secret flag and keeps reading apart from showing: get returns the raw
 * text even of a secret, so anything meant for a log must go through describe or dumpJson.
 */
#include "platform/settings/settings.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace pf {

void Settings::set(std::string name, std::string value, bool secret) {
    // Setting a name again replaces the flag too, so a secret must be marked secret each time.
    entries_[std::move(name)] = Entry{std::move(value), secret};
}

bool Settings::has(std::string_view name) const {
    return entries_.find(name) != entries_.end();
}

std::string Settings::get(std::string_view name, std::string_view fallback) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? std::string(fallback) : it->second.value;
}

bool Settings::isSecret(std::string_view name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.secret;
}

std::string Settings::describe(std::string_view name) const {
    auto it = entries_.find(name);
    // An empty value reads as not set here, although has is true for it and get returns the empty
    // text.
    if (it == entries_.end() || it->second.value.empty()) return "not set";
    return it->second.secret ? "set" : it->second.value;
}

std::string Settings::dumpJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [name, entry] : entries_) j[name] = describe(name);
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Settings& settings() {
    return World::current().serviceOr<Settings>([] { return std::make_unique<Settings>(); },
                                                "Settings: no settings are registered with the world; none is set");
}

}  // namespace pf
