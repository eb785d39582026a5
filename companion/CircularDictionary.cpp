/*
 * Answers repeated chat questions from memory and mirrors the pairs to the preferences. A new pair
 * goes through insert, which finds it a slot, and then save, which rewrites the stored list.
 * slotOf_, queue_, freeSlots_ and count_ describe the same slots and must change together. Looking
 * a question up does not renew its age.
 */
#include "companion/CircularDictionary.h"

#include <nlohmann/json.hpp>

#include "platform/kits/fuzzy.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "progress/PrefsKeys.h"

namespace pet {

void CircularDictionary::load() {
    if (loaded_) return;
    loaded_ = true;
    pf::Prefs& prefs = pf::prefs();
    // Saved once at the end, not after each pair: that made loading quadratic in the size.
    bool any = false;
    // With isSaveCache off, insert is not called and the stored pairs stay unread.
    for (int32_t n = 0; n < Capacity; ++n)
        if (prefs.hasKey(keys::ChatKey(n)))
            any |= isSaveCache && insert(prefs.getString(keys::ChatKey(n)), prefs.getString(keys::ChatValue(n)));
    if (any) save();
}

void CircularDictionary::Add(const std::string& key, const std::string& value) {
    if (!isSaveCache) return;
    if (insert(key, value)) save();
}

bool CircularDictionary::insert(const std::string& key, const std::string& value) {
    if (slotOf_.contains(key)) {
        pf::log::info("Already has Key == " + key);
        return false;
    }
    if (Capacity <= 0) return false;
    if (count_ >= Capacity && !queue_.empty()) {
        std::string oldest = std::move(queue_.front());
        queue_.pop_front();
        if (auto it = slotOf_.find(oldest); it != slotOf_.end()) {
            slots_[it->second].reset();
            freeSlots_.push_back(it->second);
            slotOf_.erase(it);
            --count_;
        }
    }
    // After an eviction this is the slot just freed: with Capacity 50, the 51st pair takes the
    // place of the oldest and slots_ stays at 50 entries.
    size_t slot = slots_.size();
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[slot] = Pair{key, value};
    } else {
        slots_.push_back(Pair{key, value});
    }
    slotOf_[key] = slot;
    ++count_;
    queue_.push_back(key);
    return true;
}

// Empty slots are skipped without using up a number, so the stored pairs run from 0 without gaps,
// whichever slots they occupy.
void CircularDictionary::save() {
    pf::Prefs& prefs = pf::prefs();
    int n = 0;
    for (const auto& slot : slots_) {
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
    // loaded_ stays true, so a later load() does not fill the cache again.
    for (int32_t n = 0; n < Capacity; ++n) {
        if (prefs.hasKey(keys::ChatKey(n))) prefs.deleteKey(keys::ChatKey(n));
        if (prefs.hasKey(keys::ChatValue(n))) prefs.deleteKey(keys::ChatValue(n));
    }
    slots_.clear();
    slotOf_.clear();
    freeSlots_.clear();
    queue_.clear();
    count_ = 0;
}

void CircularDictionary::ToggleCache(bool value) {
    // Switching off also erases the stored pairs; switching on again starts from an empty cache.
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
