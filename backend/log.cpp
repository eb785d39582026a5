/*
 * Passes each message through one mutex to the installed sink or, without one, to standard error,
 * so messages from different threads come out one at a time and a sink is not replaced while it
 * runs.
 */
#include "backend/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace petbackend::log {

namespace {

// Request handlers log from the server's worker threads.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

void emit(Level level, std::string_view text) {
    std::lock_guard lock(sinkMutex());
    if (auto& sink = currentSink()) {
        // Runs with the lock held, so a sink must not log or call setSink itself.
        sink(level, text);
        return;
    }
    const char* name = level == Level::Info ? "info" : level == Level::Warning ? "warning" : "error";
    std::fprintf(stderr, "[petbackend] [%s] %.*s\n", name, static_cast<int>(text.size()), text.data());
}

}  // namespace

Sink setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

void info(std::string_view text) {
    emit(Level::Info, text);
}
void warning(std::string_view text) {
    emit(Level::Warning, text);
}
void error(std::string_view text) {
    emit(Level::Error, text);
}

}  // namespace petbackend::log
