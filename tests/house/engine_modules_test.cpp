// The engine's folders (platform/<module>) are one library, so the build cannot refuse an
// include between them; this keeps their graph free of cycles instead: a module may build on
// the ones below it, and a widget kit or service above the UI never becomes something the UI
// itself needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// module -> modules it includes, with one file that does it, for the message.
struct ModuleGraph {
    Graph edges;
    std::map<std::pair<std::string, std::string>, std::string> witness;
};

ModuleGraph engineGraph(const fs::path& platform) {
    static const std::regex kInclude(R"(^\s*#\s*include\s+"platform/([a-z_]+)/)");
    ModuleGraph g;
    for (const auto& dir : fs::directory_iterator(platform)) {
        if (!dir.is_directory()) continue;
        const std::string from = dir.path().filename().string();
        g.edges[from];
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, m, kInclude) || m[1] == from) continue;
                g.edges[from].insert(m[1]);
                g.witness.emplace(std::pair{from, std::string(m[1])}, fs::relative(entry.path(), platform).string());
            }
        }
    }
    return g;
}

// A cycle as "a -> b -> … -> a", empty when there is none.
std::vector<std::string> findCycle(const Graph& g) {
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        auto it = g.find(n);
        if (it != g.end())
            for (const auto& next : it->second) {
                if (state[next] == 1) {
                    auto start = std::find(path.begin(), path.end(), next);
                    cycle.assign(start, path.end());
                    cycle.push_back(next);
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        path.pop_back();
        state[n] = 2;
        return false;
    };
    for (const auto& [n, _] : g)
        if (state[n] == 0 && visit(n)) break;
    return cycle;
}

}  // namespace

TEST(HouseTest, EngineModulesFormNoCycle) {
    const ModuleGraph g = engineGraph(fs::path(PET_SOURCE_DIR) / "platform");
    ASSERT_GT(g.edges.size(), 5u) << "no engine modules found under " << PET_SOURCE_DIR;
    const auto cycle = findCycle(g.edges);
    std::string shown;
    for (size_t i = 0; i + 1 < cycle.size(); ++i)
        shown += cycle[i] + " -> " + cycle[i + 1] + " (" + g.witness.at({cycle[i], cycle[i + 1]}) + ")\n";
    EXPECT_TRUE(cycle.empty()) << "engine modules include each other in a circle:\n" << shown;
}

TEST(HouseTest, LowEngineModulesStayBelowTheOnesBuiltOnThem) {
    const ModuleGraph g = engineGraph(fs::path(PET_SOURCE_DIR) / "platform");
    // module, a module it must never include
    const std::vector<std::pair<std::string, std::string>> forbidden = {
        {"core", "runtime"}, {"core", "render"}, {"ui", "kits"},      {"ui", "runtime"},
        {"render", "ui"},    {"render", "kits"}, {"input", "render"}, {"device", "render"},
    };
    for (const auto& [from, to] : forbidden) {
        auto it = g.edges.find(from);
        ASSERT_NE(it, g.edges.end()) << "no engine module " << from;
        EXPECT_FALSE(it->second.count(to))
            << "platform/" << from << " includes platform/" << to << " (" << g.witness.at({from, to}) << ")";
    }
}
