#pragma once
// Boots the collection's scenes headless with a given store, and reaches their components.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ads/MobileAdsManager.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "tests/support/headless.h"

namespace collection_test {

class CollectionTest : public ::testing::Test {
protected:
    // A run in `scene` whose store holds `ints` before the scene loads, on a fresh data
    // directory or (`restart`) on the one of the run before.
    void boot(const std::string& scene, const std::map<std::string, int32_t>& ints = {}, bool restart = false) {
        h.reset();
        testing_support::HeadlessOptions o;
        if (!restart && !dataDir.empty()) std::filesystem::remove_all(dataDir);
        if (!restart || dataDir.empty()) dataDir = testing_support::makeTempDir("collection");
        o.dataDir = dataDir;
        h = std::make_unique<testing_support::Headless>(o);
        for (const auto& [k, v] : ints) pf::prefs().setInt(k, v);
        if (!scene.empty()) load(scene);
    }
    void load(const std::string& scene) {
        pf::sceneManager().loadScene(scene);
        h->frames(3);
    }
    // The ad manager, with one ad of every kind loaded.
    pet::MobileAdsManager& ads() {
        auto& m = h->world().create("AdsManager").add<pet::MobileAdsManager>();
        h->seconds(1);
        return m;
    }
    pf::ads::AdNetwork& net() { return h->engine().adNetwork(); }
    int32_t pref(const std::string& key, int32_t fallback = -999) { return pf::prefs().getInt(key, fallback); }
    int32_t coins() { return pref("GameCoins", 200); }
    bool shown(const std::string& name) { return h->world().find(name) != nullptr; }
    template <class T>
    T& find() {
        T* t = h->find<T>();
        EXPECT_NE(t, nullptr);
        return *t;
    }

    void TearDown() override {
        h.reset();
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir);
    }

    std::filesystem::path dataDir;
    std::unique_ptr<testing_support::Headless> h;
};

}  // namespace collection_test
