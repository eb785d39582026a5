// The share-sheet stand-in: every share is logged; on desktop the last one is also left in
// the data directory for a person to read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/device/device.h"
#include "platform/log/log.h"
#include "tests/support/headless.h"

namespace fs = std::filesystem;

TEST(DeviceShareTest, LogsAlwaysAndWritesTheFileOnlyOnDesktop) {
    const fs::path root = testing_support::makeTempDir("device-share");
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "headless");
        pf::DeviceSettings s;
        s.desktop = desktop;
        s.dataDir = root / (desktop ? "desktop" : "headless");
        pf::Device device(s);
        pf::log::Capture log;
        device.share("Hi", "two\nlines ", "Pick one");
        EXPECT_EQ(log.count("share subject \"Hi\" text \"two\\x0alines \" chooser \"Pick one\""), 1);

        if (!desktop) {
            EXPECT_FALSE(device.exists(pf::Device::shareFileName));
            continue;
        }
        auto file = device.readAll(pf::Device::shareFileName);
        ASSERT_TRUE(file.has_value());
        auto j = nlohmann::json::parse(*file);
        EXPECT_EQ(j["subject"], "Hi");
        EXPECT_EQ(j["text"], "two\nlines ");
        EXPECT_EQ(j["chooserTitle"], "Pick one");

        device.share("Second", "text", "Again");  // the file holds the last share
        EXPECT_EQ(nlohmann::json::parse(*device.readAll(pf::Device::shareFileName))["subject"], "Second");
    }
    fs::remove_all(root);
}
