/*
 * Keeps the program's layer names and tag list, and answers lookups on them. Both tables are
 * created on first use with the built-in entries, are shared by all worlds, and grow by
 * registration until a reset. Layers form a one-to-one table of fixed size in which an empty
 * string marks a free number; tags are an open list without numbers.
 */
#include <algorithm>
#include <array>
#include <deque>
#include <string>

#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace pf {
namespace {

struct BuiltInLayer {
    int layer;
    std::string_view name;
};
constexpr BuiltInLayer kBuiltInLayers[] = {{Layers::kDefault, "Default"},
                                           {Layers::kTransparentFX, "TransparentFX"},
                                           {Layers::kIgnoreRaycast, "Ignore Raycast"},
                                           {Layers::kWater, "Water"},
                                           {Layers::kUI, "UI"}};

constexpr std::string_view kBuiltInTags[] = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                             "MainCamera", "Player",  "GameController"};

// A function-local static, so the table is filled before its first reader sees it, even one
// running during static initialization.
std::array<std::string, kLayerCount>& layerNames() {
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        for (const BuiltInLayer& b : kBuiltInLayers) n[static_cast<size_t>(b.layer)] = b.name;
        return n;
    }();
    return names;
}

// The deque keeps each name where it is, so the views handed out by all() stay valid.
struct TagTable {
    std::deque<std::string> names;
    std::vector<std::string_view> views;

    TagTable() { reset(); }
    void reset() {
        names.assign(std::begin(kBuiltInTags), std::end(kBuiltInTags));
        // The views must be rebuilt together with the names, since assigning the strings
        // invalidates the old ones. Views copied out before a reset must not be used after it.
        views.assign(names.begin(), names.end());
    }
    bool has(std::string_view tag) const { return std::find(views.begin(), views.end(), tag) != views.end(); }
    void add(std::string_view tag) {
        names.emplace_back(tag);
        // Views the stored copy, not the argument, whose characters may not outlive the call.
        views.push_back(names.back());
    }
};

TagTable& tagTable() {
    static TagTable table;
    return table;
}

}  // namespace

namespace Layers {

bool registerLayer(int layer, std::string_view name) {
    if (layer < 0 || layer >= kLayerCount || name.empty()) {
        log::error("physics: cannot register layer {} as \"{}\": layers are 0 to {} and have a name", layer, name,
                   kLayerCount - 1);
        return false;
    }
    auto& names = layerNames();
    const std::string& current = names[static_cast<size_t>(layer)];
    // Tested before the refusals so that repeating a registration succeeds: (4, "Water") returns
    // true, while (4, "Lava") fails below because the number is taken.
    if (current == name) return true;
    if (!current.empty()) {
        log::error("physics: layer {} is \"{}\" already; refusing \"{}\"", layer, current, name);
        return false;
    }
    // The number is free; now the name must be too. (8, "Water") is refused because 4 already has
    // it, which keeps nameToLayer unambiguous.
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) {
            log::error("physics: layer \"{}\" is {} already; refusing {}", name, i, layer);
            return false;
        }
    names[static_cast<size_t>(layer)] = name;
    return true;
}

void resetToBuiltIns() {
    auto& names = layerNames();
    for (std::string& n : names) n.clear();
    for (const BuiltInLayer& b : kBuiltInLayers) names[static_cast<size_t>(b.layer)] = b.name;
}

int nameToLayer(std::string_view name) {
    // Free slots hold empty strings, so without this test an empty name would match the first
    // unnamed layer.
    if (!name.empty()) {
        const auto& names = layerNames();
        for (int i = 0; i < kLayerCount; ++i)
            if (names[static_cast<size_t>(i)] == name) return i;
    }
    log::warning("physics: unknown layer \"{}\"", name);
    return -1;
}

std::string_view layerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    // The view points into the table, so it does not survive a reset or a new name for that slot.
    return layerNames()[static_cast<size_t>(layer)];
}

int mask(std::initializer_list<std::string_view> names) {
    int m = 0;
    // An unknown name gives -1, which bit() turns into 0, so it adds nothing to the mask. "Water"
    // and "UI" give 16 | 32 = 48.
    for (std::string_view n : names) m |= bit(nameToLayer(n));
    return m;
}

}  // namespace Layers

namespace Tags {

bool registerTags(std::span<const std::string_view> tags) {
    bool ok = true;
    TagTable& table = tagTable();
    for (std::string_view t : tags) {
        if (t.empty()) {
            log::error("physics: cannot register an empty tag");
            ok = false;
        } else if (!table.has(t)) {
            // Added at once, so a tag repeated later in the same list is found and skipped. An
            // empty tag does not stop the rest from being registered.
            table.add(t);
        }
    }
    return ok;
}

bool registerTags(std::initializer_list<std::string_view> tags) {
    // The explicit span selects the other overload; passing the list itself would call this one
    // again.
    return registerTags(std::span<const std::string_view>(tags.begin(), tags.size()));
}

void resetToBuiltIns() {
    tagTable().reset();
}

const std::vector<std::string_view>& all() {
    return tagTable().views;
}

bool isKnown(std::string_view tag) {
    return tagTable().has(tag);
}

}  // namespace Tags
}  // namespace pf
