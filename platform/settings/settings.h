#pragma once
// Named settings of the run (service addresses, keys), given to the engine by the program
// from its command line and environment. A secret setting is never shown: its description and
// dump read "set" or "not set", so a log line or a dump cannot carry it.
#include <map>
#include <string>
#include <string_view>

namespace pf {

class Settings {
public:
    void set(std::string name, std::string value, bool secret = false);
    bool has(std::string_view name) const;
    // The value, or `fallback` when it is not set.
    std::string get(std::string_view name, std::string_view fallback = "") const;
    bool isSecret(std::string_view name) const;
    // What a log may show: the value, or "set" / "not set" for a secret (and for a missing one).
    std::string describe(std::string_view name) const;
    // Every setting as a JSON object of descriptions.
    std::string dumpJson() const;

private:
    struct Entry {
        std::string value;
        bool secret = false;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

// The current world's settings (the runtime registers the engine configuration's).
// Fallback (World::serviceOr): an empty set owned by the world; every read gives its fallback.
Settings& settings();

}  // namespace pf
