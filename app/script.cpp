/*
 * Turns the text of a session script into a list of commands, refusing the whole script at its
 * first bad line. For each line, parseScript has commentStart cut the comment, wordSpans find the
 * words as offsets, and restFrom keep free text in one piece; check then tests the words against
 * the shape its verb needs. An empty string from check means the line is good, other text is the
 * message. Numbers are only tested here and stay strings in Command::args, so whoever runs a
 * command converts them again.
 */
#include "app/script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "platform/ads/ads.h"
#include "platform/core/file.h"

namespace petapp {
namespace {

// Offsets rather than copies, so that restFrom can cut a stretch of several words out of the line
// with its inner spacing untouched.
struct Word {
    size_t begin, end;  // offsets in the line
};

// Splits at blanks without copying text. '\r' counts as a blank, so a script with CRLF line ends
// leaves no stray character on its last word. A line of blanks gives an empty list.
std::vector<Word> wordSpans(const std::string& line) {
    std::vector<Word> out;
    for (size_t at = 0;;) {
        size_t b = line.find_first_not_of(" \t\r\v\f", at);
        if (b == std::string::npos) break;
        // find_first_of gives npos when the word runs to the end of the line; min turns that into
        // the line's length.
        size_t e = std::min(line.find_first_of(" \t\r\v\f", b), line.size());
        out.push_back({b, e});
        at = e;
    }
    return out;
}

// The rest of the line from word `from` on, inner spacing kept.
std::string restFrom(const std::string& line, const std::vector<Word>& w, size_t from) {
    if (from >= w.size()) return {};
    // Ends at the last word and not at the line's end, so blanks after the text, or before a cut
    // comment, are dropped.
    return line.substr(w[from].begin, w.back().end - w[from].begin);
}

// The whole string must be used up: "12px" stops strtod at 'p' and is refused. The isfinite test
// also refuses "inf" and "nan", which strtod accepts, and "1e999", which overflows to infinity.
std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool isNumber(const std::string& s) {
    return number(s).has_value();
}

// A whole decimal number in [lo, hi]; a sign is allowed, a fraction or exponent is not.
std::optional<int64_t> wholeNumber(const std::string& s, int64_t lo, int64_t hi) {
    std::string_view t(s);
    // from_chars takes a minus but no plus, so one leading plus is removed by hand; a second one
    // is refused below.
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty() || t[0] == '+') return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Three refusals in one: no digits or a value beyond int64_t (ec), characters left over such
    // as the ".5" of "2.5", and a value outside the caller's range.
    if (ec != std::errc() || end != t.data() + t.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// Each verb's shape: how many numeric words, or a check of its own.
std::string check(const Command& c) {
    // Demands exactly n words, all numeric. Once it returns empty, the caller may index those n
    // words and dereference number() on them.
    auto nums = [&](size_t n) -> std::string {
        if (c.args.size() != n) return fmt::format("{} takes {} number(s)", c.verb, n);
        for (auto& a : c.args)
            if (!isNumber(a)) return fmt::format("{}: \"{}\" is not a number", c.verb, a);
        return {};
    };
    // Dereferences number() unchecked, so the word must have passed isNumber or nums first; an
    // empty optional here would be undefined behaviour. Both ends of the range are allowed.
    auto seconds = [&](const std::string& word, double most) -> std::string {
        double s = *number(word);
        if (s < 0 || s > most) return fmt::format("{}: {} seconds is out of range (0 to {})", c.verb, word, most);
        return {};
    };
    const std::string& v = c.verb;
    // Has to come before the numeric form of wait below, which would refuse "web" as not a number.
    if (v == "wait" && c.args.size() == 1 && c.args[0] == "web") return {};
    if (v == "chat" || v == "speech") return c.args.empty() ? v + " needs a text" : "";
    if (v == "recog") return c.args.size() == 1 ? "" : "recog takes one FILE.wav";
    if (v == "wait" || v == "pause") {
        if (auto e = nums(1); !e.empty()) return e;
        return seconds(c.args[0], kMaxScriptSeconds);
    }
    if (v == "frames") {
        if (c.args.size() != 1 || !wholeNumber(c.args[0], 0, kMaxScriptFrames))
            return fmt::format("frames takes a whole number from 0 to {}", kMaxScriptFrames);
        return {};
    }
    // Comes before the plain tap, which would read "object" as a coordinate. The name is one word
    // here: with a second word in it, that word lands in the INDEX place and is refused unless it
    // is a number.
    if (v == "tap" && !c.args.empty() && c.args[0] == "object") {
        if (c.args.size() == 2) return {};
        // The floor comparison tests the value and not the spelling, so "3", "3.0" and "3e0" all
        // pass while "1.5" does not. Indexes above 100000 are refused.
        if (c.args.size() == 3 && isNumber(c.args[2]) && *number(c.args[2]) >= 0 && *number(c.args[2]) <= 100000 &&
            std::floor(*number(c.args[2])) == *number(c.args[2]))
            return {};
        return "tap object takes NAME [INDEX] (INDEX a whole number from 0)";
    }
    if (v == "press" || v == "move" || v == "release" || v == "tap") return nums(2);
    if (v == "swipe") {
        if (auto e = nums(5); !e.empty()) return e;
        return seconds(c.args[4], kMaxSwipeSeconds);
    }
    if (v == "tapworld") return nums(3);
    if (v == "drag") {
        // drag SECONDS POINT POINT …, a point being X Y in pixels, ui:NAME or object:NAME.
        constexpr const char* kUsage = "drag takes SECONDS and two or more points (X Y, ui:NAME or object:NAME)";
        if (c.args.size() < 3 || !isNumber(c.args[0])) return kUsage;
        if (auto e = seconds(c.args[0], kMaxSwipeSeconds); !e.empty()) return e;
        size_t points = 0;
        // Points differ in width, so the body moves i by one word for a name and two for a pair,
        // while the loop header counts one point either way. For "drag 1.5 ui:Play 100 200", i
        // goes 1, 2, 4 and points ends at 2, which is enough; "drag 1.5 100 200" ends at 1 and
        // gets the usage text.
        for (size_t i = 1; i < c.args.size(); ++points) {
            const std::string& a = c.args[i];
            // The length tests demand at least one character after the prefix, so a bare "ui:" or
            // "object:" is no point.
            if ((a.starts_with("ui:") && a.size() > 3) || (a.starts_with("object:") && a.size() > 7)) {
                ++i;
            } else if (isNumber(a) && i + 1 < c.args.size() && isNumber(c.args[i + 1])) {
                // A number with no numeric partner fails the test above, so an odd count of
                // coordinates is reported here instead of reading past the last word.
                i += 2;
            } else {
                return fmt::format("drag: \"{}\" is not a point (X Y, ui:NAME or object:NAME)", a);
            }
        }
        return points >= 2 ? "" : kUsage;
    }
    if (v == "quit") return c.args.empty() ? "" : "quit takes nothing";
    if (v == "click" || v == "touch") return c.args.empty() ? v + " needs a name" : "";
    if (v == "type") return c.args.empty() ? "type needs a text" : "";
    if (v == "hold") {
        if (c.args.size() != 2 || !isNumber(c.args[1])) return "hold takes NAME SECONDS";
        return seconds(c.args[1], kMaxSwipeSeconds);
    }
    if (v == "stick") {
        // stick X Y SECONDS: X turn and Y forward, each −1…1.
        if (auto e = nums(3); !e.empty()) return e;
        for (size_t i = 0; i < 2; ++i)
            if (std::abs(*number(c.args[i])) > 1)
                return fmt::format("stick: {} is off the stick (X and Y are each from -1 to 1)", c.args[i]);
        return seconds(c.args[2], kMaxSwipeSeconds);
    }
    if (v == "button") {
        if (c.args.empty() || c.args.size() > 2 || (c.args.size() == 2 && !isNumber(c.args[1])))
            return "button takes NAME [SECONDS]";
        return c.args.size() == 2 ? seconds(c.args[1], kMaxSwipeSeconds) : "";
    }
    if (v == "key") {
        static const char* kKeys[] = {"back", "f9", "up", "down", "left", "right", "return", "enter", "space"};
        if (c.args.size() == 1 && std::find(std::begin(kKeys), std::end(kKeys), c.args[0]) != std::end(kKeys))
            return {};
        return "key takes back, f9, up, down, left, right, return, enter or space";
    }
    if (v == "clock") {
        // The plus sign is required and then cut off before the number is read: "+30" is checked
        // as 30. "+-5" gets through this test as -5, but the range check below refuses it, so a
        // script cannot turn the clock back.
        if (c.args.size() != 1 || c.args[0].size() < 2 || c.args[0][0] != '+' || !isNumber(c.args[0].substr(1)))
            return "clock takes +SECONDS";
        return seconds(c.args[0].substr(1), kMaxScriptSeconds);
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
        // Like nums, but skips the signal's kind in args[0]: "mic tone" with three numbers has
        // four args.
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
        // Four args are the least: set, KEY, the type and a value. parseScript has already joined
        // a text value into the fourth, so text needs no further check.
        if (c.args.size() >= 4 && c.args[0] == "set" &&
            (c.args[2] == "int" || c.args[2] == "float" || c.args[2] == "text")) {
            if (c.args[2] == "text") return {};
            // Tested ahead of the int range so that "abc" is called not a number, while "1.5" gets
            // the message about whole numbers.
            if (c.args.size() != 4 || !isNumber(c.args[3])) return "prefs set: the value is not a number";
            if (c.args[2] == "int" &&
                !wholeNumber(c.args[3], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
                return fmt::format("prefs set: {} is not a whole number from {} to {}", c.args[3],
                                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            // number() works in double, where 1e39 is finite, but a float ends near 3.4e38; the
            // value is refused here before it has to fit one.
            if (c.args[2] == "float" && std::abs(*number(c.args[3])) > std::numeric_limits<float>::max())
                return fmt::format("prefs set: {} is out of a float's range", c.args[3]);
            return {};
        }
        return "prefs takes: set KEY int|float|text VALUE";
    }
    if (v == "ads") {
        // ads fill on|off [KIND] · ads latency S · ads user complete|skip|close|fail [KIND]
        constexpr const char* kKinds = "banner, interstitial, rewarded, video or rewardedVideo";
        // Checks the optional KIND at index `at`: absent is fine, one word must be a known kind,
        // more is an error. The caller must already have made sure that args holds at least `at`
        // words, or the lookup would read past the end.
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
        // More than four characters, so that ".png" alone, with no name before it, is refused.
        if (c.args.size() == 1 && c.args[0].size() > 4 && c.args[0].ends_with(".png")) return {};
        return "screenshot takes one FILE.png";
    }
    if (v == "dump") {
        if (c.args.size() == 1 &&
            (c.args[0] == "prefs" || c.args[0] == "scene" || c.args[0] == "ui" || c.args[0] == "time"))
            return {};
        return "dump takes prefs, scene, ui or time";
    }
    // Reached only by a verb that matched no branch, since each branch above returns. A new verb
    // therefore needs its own branch here before parseScript lets it through.
    return fmt::format("unknown command \"{}\"", v);
}

// A comment is a '#' that starts the line or a word and is not followed by a digit, so that
// a button's second binding ("SelectDog #2") is a name and not the start of a comment.
size_t commentStart(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '#') continue;
        // In "click SelectDog #2 # again" the first '#' is passed over for its digit and the
        // second starts the comment. A '#' inside a word, as in "a#b", stays text. The casts
        // matter because isspace and isdigit are undefined for negative char values, which UTF-8
        // bytes can be.
        const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
        const bool number = i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]));
        if (wordStart && !number) return i;
    }
    return std::string::npos;
}

}  // namespace

// All or nothing: after an error the result holds the message and no commands, so half a script is
// not run. A text with only blanks and comments is valid and gives an empty list.
ParseResult parseScript(const std::string& text) {
    ParseResult r;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in Command::line and
        // in errors matches the line in an editor.
        ++n;
        // The comment goes before the words are split, so a free '#' ends the text of chat or type
        // as well. With no comment, commentStart gives npos and substr keeps the whole line.
        std::string line = raw.substr(0, commentStart(raw));
        auto w = wordSpans(line);
        if (w.empty()) continue;
        auto word = [&](size_t i) { return line.substr(w[i].begin, w[i].end - w[i].begin); };
        Command c;
        c.line = n;
        c.verb = word(0);
        // These verbs get one argument or none: "click" alone leaves args empty, which check then
        // refuses. A new verb that takes free text must be added to this list, or its text arrives
        // split into words.
        if (c.verb == "click" || c.verb == "touch" || c.verb == "chat" || c.verb == "speech" || c.verb == "type") {
            // Names and texts may hold spaces ("AnimalAniSet 13"): keep the rest of the line.
            if (w.size() > 1) c.args.push_back(restFrom(line, w, 1));
        } else if (c.verb == "prefs" && w.size() >= 5 && word(3) == "text") {
            // A text value keeps its inner spacing: everything after the type word.
            c.args = {word(1), word(2), word(3), restFrom(line, w, 4)};
        } else {
            for (size_t i = 1; i < w.size(); ++i) c.args.push_back(word(i));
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

std::optional<std::string> readFile(const std::string& path, std::string* why) {
    std::string reason;
    auto text = pf::readWholeFile(path, kMaxScriptBytes, reason);
    // The reason goes to a local first because `why` may be null; on success `why` is left as it
    // was.
    if (!text && why) *why = reason;
    return text;
}

}  // namespace petapp
