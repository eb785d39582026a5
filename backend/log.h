#pragma once
// The service's log. Lines go to standard error as "[petbackend] …" unless a sink is installed
// (the game installs one that forwards to its own log when it runs the service in-process).
#include <functional>
#include <string_view>

namespace petbackend::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;
// Replaces the sink (an empty one restores standard error); returns the previous one.
Sink setSink(Sink sink);

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

}  // namespace petbackend::log
