#pragma once
// The headless session script: one command a line, '#' starts a comment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace petapp {

struct Command {
    int line = 0;
    std::string verb;               // "wait", "press", "mic", "dump", …
    std::vector<std::string> args;  // the words after the verb (click/touch keep the rest of the line as one)
};

struct ParseResult {
    std::vector<Command> commands;
    std::string error;  // "line N: …" when the script is invalid
    bool ok() const { return error.empty(); }
};

// Limits of what a script may ask for: beyond them a run would never end or a value would wrap.
constexpr double kMaxScriptSeconds = 1e9;  // about 31 years, for wait, pause and clock
constexpr double kMaxSwipeSeconds = 3600;
constexpr int64_t kMaxScriptFrames = 2'147'483'647;
constexpr uint64_t kMaxScriptBytes = 16u << 20;

ParseResult parseScript(const std::string& text);
// A script file: a regular file of at most kMaxScriptBytes; otherwise nullopt and `why`.
std::optional<std::string> readFile(const std::string& path, std::string* why = nullptr);

}  // namespace petapp
