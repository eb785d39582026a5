// Material assets: what a file may say, and what a bad one or a bad name gives.
#include "platform/render/material.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/resources.h"

namespace {

using pf::Material;

// A rejected text gives a null material and a missing field keeps its default, so a file with only
// a comment is plain white.
TEST(MaterialAssetTest, ParsesColoursTintsAndBlendAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool ok;
        pf::Color color;
    };
    // Hex pairs are divided by 255: 80 is 128, about 0.502. Colour channels may exceed 1, as 1.5
    // does, but 5 is refused, and so is an alpha of 2.
    const Case cases[] = {
        {R"({"color": "#ff8000"})", true, {1, 128.0f / 255, 0, 1}},
        {R"({"color": [1.5, 1, 0.5], "blend": "alpha"})", true, {1.5f, 1, 0.5f, 1}},
        {R"({"comment": "plain"})", true, {1, 1, 1, 1}},
        {R"({"color": [5, 1, 1]})", false, {}},
        {R"({"color": [1, 1, 1, 2]})", false, {}},
        {R"({"color": "#ff80"})", false, {}},
        {R"({"blend": "glow"})", false, {}},
        {R"([1, 2])", false, {}},
        {"not json", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto m = Material::parse(c.text, "M", &error);
        EXPECT_EQ(m != nullptr, c.ok) << c.text << ": " << error;
        // Nothing more to compare for a refused text, and reading the colour would go through a
        // null pointer.
        if (!m) continue;
        EXPECT_EQ(m->name, "M");
        const pf::Color got = m->getColor("_Color");
        EXPECT_NEAR(got.r, c.color.r, 1e-4f) << c.text;
        EXPECT_NEAR(got.g, c.color.g, 1e-4f) << c.text;
        EXPECT_NEAR(got.b, c.color.b, 1e-4f) << c.text;
    }
}

TEST(MaterialAssetTest, LoadsByNameFromTheFolderOnlyAndSharesTheResult) {
    // The root is shared by the whole process, so the old one is kept for the last line to
    // restore.
    const std::string before = pf::Resources::root();
    pf::Resources::setRoot(std::string(PET_SOURCE_DIR) + "/assets");
    pf::log::Capture cap;
    auto a = Material::load("Husky1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Husky1");
    // Compares pointers, not contents: a second load must return the same object.
    EXPECT_EQ(Material::load("Husky1"), a) << "cached";
    // The first four are turned down or fail by their form; the last is a proper name without a
    // file. The two messages checked below keep these cases apart.
    for (const char* bad : {"../models/Husky", "/etc/passwd", "", ".hidden", "NoSuchMaterial"}) {
        EXPECT_EQ(Material::load(bad), nullptr) << bad;
    }
    EXPECT_TRUE(cap.contains("the name is not a material name"));
    EXPECT_TRUE(cap.contains("the file is missing"));
    pf::Resources::setRoot(before);
}

}  // namespace
