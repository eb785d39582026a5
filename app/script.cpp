#include "app/script.h"

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/ads/ads.h"

namespace petapp {
namespace {

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Each verb's shape: how many numeric words, or a check of its own.
std::string check(const Command& c) {
    auto nums = [&](size_t n) -> std::string {
        if (c.args.size() != n) return fmt::format("{} takes {} number(s)", c.verb, n);
        for (auto& a : c.args)
            if (!isNumber(a)) return fmt::format("{}: \"{}\" is not a number", c.verb, a);
        return {};
    };
    const std::string& v = c.verb;
    if (v == "wait") return nums(1);
    if (v == "frames") return nums(1);
    if (v == "press" || v == "move" || v == "release" || v == "tap") return nums(2);
    if (v == "swipe") return nums(5);
    if (v == "pause") return nums(1);
    if (v == "quit") return c.args.empty() ? "" : "quit takes nothing";
    if (v == "click" || v == "touch") return c.args.empty() ? v + " needs a name" : "";
    if (v == "key") {
        if (c.args.size() == 1 && (c.args[0] == "back" || c.args[0] == "f9")) return {};
        return "key takes back or f9";
    }
    if (v == "clock") {
        if (c.args.size() == 1 && c.args[0].size() > 1 && c.args[0][0] == '+' && isNumber(c.args[0].substr(1)))
            return {};
        return "clock takes +SECONDS";
    }
    if (v == "permission") {
        static const char* kAnswers[] = {"granted", "denied", "ask-grant", "ask-deny"};
        if (c.args.size() == 2 && c.args[0] == "microphone")
            for (const char* a : kAnswers)
                if (c.args[1] == a) return {};
        return "permission takes: microphone granted|denied|ask-grant|ask-deny";
    }
    if (v == "mic") {
        if (c.args.empty()) return "mic needs a signal";
        const std::string& kind = c.args[0];
        auto rest = [&](size_t n) -> std::string {
            if (c.args.size() != n + 1) return fmt::format("mic {} takes {} number(s)", kind, n);
            for (size_t i = 1; i < c.args.size(); ++i)
                if (!isNumber(c.args[i])) return fmt::format("mic {}: \"{}\" is not a number", kind, c.args[i]);
            return {};
        };
        if (kind == "silence") return rest(1);
        if (kind == "tone") return rest(3);
        if (kind == "noise") return rest(2);
        if (kind == "wav") return c.args.size() == 2 ? "" : "mic wav takes a file";
        return "mic takes silence, tone, noise or wav";
    }
    if (v == "prefs") {
        if (c.args.size() >= 4 && c.args[0] == "set" &&
            (c.args[2] == "int" || c.args[2] == "float" || c.args[2] == "text")) {
            if (c.args[2] != "text" && (c.args.size() != 4 || !isNumber(c.args[3])))
                return "prefs set: the value is not a number";
            return {};
        }
        return "prefs takes: set KEY int|float|text VALUE";
    }
    if (v == "ads") {
        // ads fill on|off [KIND] · ads latency S · ads user complete|skip|close|fail [KIND]
        constexpr const char* kKinds = "banner, interstitial, rewarded, video or rewardedVideo";
        auto kindOk = [&](size_t at) -> std::string {
            if (c.args.size() == at) return {};
            if (c.args.size() > at + 1) return fmt::format("ads {}: too many words", c.args[0]);
            if (!pf::ads::adKindFromName(c.args[at]))
                return fmt::format("ads {}: unknown kind \"{}\" (use {})", c.args[0], c.args[at], kKinds);
            return {};
        };
        if (c.args.empty()) return "ads takes fill, latency or user";
        const std::string& what = c.args[0];
        if (what == "fill") {
            if (c.args.size() < 2 || (c.args[1] != "on" && c.args[1] != "off")) return "ads fill takes on|off [KIND]";
            return kindOk(2);
        }
        if (what == "latency") {
            if (c.args.size() != 2 || !isNumber(c.args[1]) || std::strtod(c.args[1].c_str(), nullptr) < 0)
                return "ads latency takes SECONDS (0 or more)";
            return {};
        }
        if (what == "user") {
            if (c.args.size() < 2 || !pf::ads::userActionFromName(c.args[1]))
                return "ads user takes complete|skip|close|fail [KIND]";
            return kindOk(2);
        }
        return fmt::format("ads: unknown setting \"{}\" (use fill, latency or user)", what);
    }
    if (v == "screenshot") {
        if (c.args.size() == 1 && c.args[0].size() > 4 && c.args[0].ends_with(".png")) return {};
        return "screenshot takes one FILE.png";
    }
    if (v == "dump") {
        if (c.args.size() == 1 && (c.args[0] == "prefs" || c.args[0] == "scene" || c.args[0] == "ui")) return {};
        return "dump takes prefs, scene or ui";
    }
    return fmt::format("unknown command \"{}\"", v);
}

}  // namespace

ParseResult parseScript(const std::string& text) {
    ParseResult r;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        std::string line = raw.substr(0, raw.find('#'));
        auto w = words(line);
        if (w.empty()) continue;
        Command c;
        c.line = n;
        c.verb = w[0];
        if (c.verb == "click" || c.verb == "touch") {
            // Names may hold spaces ("AnimalAniSet 13"): keep the rest of the line.
            size_t at = line.find(c.verb) + c.verb.size();
            std::string rest = line.substr(at);
            size_t b = rest.find_first_not_of(" \t");
            size_t e = rest.find_last_not_of(" \t\r");
            if (b != std::string::npos) c.args.push_back(rest.substr(b, e - b + 1));
        } else if (c.verb == "prefs" && w.size() >= 5 && w[3] == "text") {
            // A text value keeps its inner spaces: everything after the type word.
            c.args = {w[1], w[2], w[3]};
            size_t typeAt = line.find(" text", line.find(w[2]) + w[2].size());
            std::string rest = line.substr(typeAt + 5);
            size_t b = rest.find_first_not_of(" \t");
            size_t e = rest.find_last_not_of(" \t\r");
            c.args.push_back(b == std::string::npos ? "" : rest.substr(b, e - b + 1));
        } else {
            c.args.assign(w.begin() + 1, w.end());
        }
        std::string err = check(c);
        if (!err.empty()) {
            r.error = fmt::format("line {}: {}", n, err);
            r.commands.clear();
            return r;
        }
        r.commands.push_back(std::move(c));
    }
    return r;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace petapp
