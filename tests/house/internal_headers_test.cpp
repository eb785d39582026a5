// A header named "internal.h" or "*_internal.h" belongs to its own folder: nothing outside
// that folder may include it (the build enforces the directions between folders; this
// enforces the line between a service's public header and its insides).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isInternal(const std::string& header) {
    const std::string name = fs::path(header).filename().string();
    return name == "internal.h" || name.ends_with("_internal.h");
}

struct Include {
    std::string file;  // relative to the source root
    std::string header;
};

std::vector<Include> includesUnder(const fs::path& root) {
    static const std::regex kInclude(R"(^\s*#\s*include\s+"([^"]+)\")");
    std::vector<Include> out;
    for (const char* top : {"platform", "progress", "ads", "frame", "pethome", "homemenu", "companion", "collection",
                            "outdoor", "minigames", "scenes", "app", "tests", "bench", "tools"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line))
                if (std::regex_search(line, m, kInclude))
                    out.push_back({fs::relative(entry.path(), root).generic_string(), m[1]});
        }
    }
    return out;
}

}  // namespace

TEST(HouseTest, InternalHeadersAreIncludedOnlyFromTheirOwnFolder) {
    const auto includes = includesUnder(PET_SOURCE_DIR);
    ASSERT_FALSE(includes.empty()) << "no sources found under " << PET_SOURCE_DIR;
    int internal = 0;
    for (const auto& inc : includes) {
        if (!isInternal(inc.header)) continue;
        ++internal;
        const std::string folder = fs::path(inc.header).parent_path().generic_string();
        const std::string from = fs::path(inc.file).parent_path().generic_string();
        EXPECT_EQ(from, folder) << inc.file << " includes " << inc.header << ", which is internal to " << folder;
    }
    EXPECT_GT(internal, 0) << "the check found no internal header at all; did the naming change?";
}
