#pragma once
// The persisted question-and-answer cache of the chat: at most Capacity pairs kept in storage
// slots, the oldest evicted first, saved under "ChatKey_" + n and "ChatValue_" + n, and looked up
// by fuzzy match so a question asked again is answered without a request.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"

namespace pet {

class CircularDictionary : public pf::Component {
public:
    static constexpr int kMatchThreshold = 86;

    int32_t Capacity = 50;
    bool isSaveCache = true;

    void Add(const std::string& key, const std::string& value);
    // The answer of the first question, in slot order, that scores at least 86 against msg; "".
    std::string HasFuzzyString(const std::string& msg) const;
    void CleanCache();
    void ToggleCache(bool value);
    int32_t Count() const { return count_; }

    // Loads the stored pairs once (at start, or earlier by a caller that needs them at once).
    void load();
    std::string dumpState() const override;

private:
    void start() override { load(); }
    void save();
    // Takes the pair into a slot, evicting the oldest when full; false for a key held already.
    bool insert(const std::string& key, const std::string& value);

    struct Pair {
        std::string key, value;
    };
    std::vector<std::optional<Pair>> slots_;  // storage slots; empty ones were freed
    std::vector<size_t> freeSlots_;           // the last freed is taken first
    std::deque<std::string> queue_;           // keys in eviction order
    std::unordered_map<std::string, size_t> slotOf_;
    int32_t count_ = 0;
    bool loaded_ = false;
};

}  // namespace pet
