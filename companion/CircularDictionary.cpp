/*
 * Keeps recent question-and-answer pairs in memory and mirrors them to the preferences on each
 * successful add. Loading replays the stored pairs through Add, so they obey the same duplicate
 * and capacity rules as new ones. Slots hold the pairs, while a separate queue of keys decides
 * which pair leaves first.
 */
#include "companion/CircularDictionary.h"

#include <nlohmann/json.hpp>

#include "platform/kits/fuzzy.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"

namespace pet {

void CircularDictionary::load() {
    // Set before the loop, so a second call returns at once and pairs already in memory are not
    // read again.
    if (loaded_) return;
    loaded_ = true;
    pf::Prefs& prefs = pf::prefs();
    for (int32_t n = 0; n < Capacity; ++n)
        if (prefs.hasKey(keys::ChatKey(n))) Add(prefs.getString(keys::ChatKey(n)), prefs.getString(keys::ChatValue(n)));
}

void CircularDictionary::Add(const std::string& key, const std::string& value) {
    if (!isSaveCache) return;
    // A key already held keeps its first answer and its place in the eviction queue.
    for (const auto& slot : slots_)
        if (slot && slot->key == key) {
            pf::log::info("Already has Key == " + key);
            return;
        }
    if (Capacity <= 0) return;
    // With Capacity 50, the 51st key drops the front of the queue, frees that slot and takes it
    // over below, so the count goes 50, 49, 50.
    if (count_ >= Capacity && !queue_.empty()) {
        std::string oldest = std::move(queue_.front());
        queue_.pop_front();
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] && slots_[i]->key == oldest) {
                slots_[i].reset();
                freeSlots_.push_back(i);
                --count_;
                break;
            }
    }
    if (!freeSlots_.empty()) {
        slots_[freeSlots_.back()] = Pair{key, value};
        freeSlots_.pop_back();
    } else {
        slots_.push_back(Pair{key, value});
    }
    ++count_;
    queue_.push_back(key);
    save();
}

void CircularDictionary::save() {
    pf::Prefs& prefs = pf::prefs();
    int n = 0;
    for (const auto& slot : slots_) {
        // Freed slots are skipped without using up a number, so the stored pairs run 0, 1, 2 with
        // no gap.
        if (!slot) continue;
        prefs.setString(keys::ChatKey(n), slot->key);
        prefs.setString(keys::ChatValue(n), slot->value);
        ++n;
    }
}

std::string CircularDictionary::HasFuzzyString(const std::string& msg) const {
    pf::fuzzy::Matcher matcher(msg);
    for (const auto& slot : slots_)
        if (slot && matcher.ratio(slot->key) >= kMatchThreshold) return slot->value;
    return {};
}

void CircularDictionary::CleanCache() {
    pf::Prefs& prefs = pf::prefs();
    for (int32_t n = 0; n < Capacity; ++n) {
        if (prefs.hasKey(keys::ChatKey(n))) prefs.deleteKey(keys::ChatKey(n));
        if (prefs.hasKey(keys::ChatValue(n))) prefs.deleteKey(keys::ChatValue(n));
    }
    slots_.clear();
    freeSlots_.clear();
    queue_.clear();
    count_ = 0;
}

void CircularDictionary::ToggleCache(bool value) {
    // Cleared while switching off, so no earlier answer is found afterwards.
    if (!value) CleanCache();
    isSaveCache = value;
}

std::string CircularDictionary::dumpState() const {
    nlohmann::json j;
    j["Count"] = count_;
    j["Capacity"] = Capacity;
    j["isSaveCache"] = isSaveCache;
    return j.dump();
}

}  // namespace pet
