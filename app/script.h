#pragma once
// The headless session script: one command a line, '#' starts a comment.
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

ParseResult parseScript(const std::string& text);
std::optional<std::string> readFile(const std::string& path);

}  // namespace petapp
