#include "platform/log/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/text/utf8.h"

namespace pf::log {
namespace {

bool gTracing = false;
bool gEcho = true;
Capture* gCapture = nullptr;

spdlog::logger& out() {
    // One plain logger; the level word is part of the pattern we write ourselves.
    static auto logger = [] {
        auto l = std::make_shared<spdlog::logger>("pf", std::make_shared<spdlog::sinks::stdout_sink_st>());
        l->set_pattern("%v");
        l->set_level(spdlog::level::trace);
        l->flush_on(spdlog::level::trace);
        return l;
    }();
    return *logger;
}

const char* prefix(Level level) {
    switch (level) {
        case Level::Info:
            return "[info] ";
        case Level::Warning:
            return "[warning] ";
        case Level::Error:
            return "[error] ";
        case Level::Trace:
            return "[trace] ";
    }
    return "";
}

// Keys, file names and script text reach log lines from outside; a line feed or a terminal
// control in them must not start a line of its own or rewrite what is shown.
std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 0x20 && c != 0x7f) || c == '\t') {
            out.push_back(ch);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += fmt::format("\\x{:02x}", c);
        }
    }
    return out;
}

}  // namespace

void emit(Level level, std::string_view text) {
    // Log files and terminals expect UTF-8: bytes that are not show as U+FFFD.
    std::string line = toValidUtf8(escapeControls(text));
    for (Capture* c = gCapture; c; c = c->outer_) c->lines_.push_back({level, line});
    if (gEcho) out().info("{}{}", prefix(level), line);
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

bool tracing() {
    return gTracing;
}
void setTracing(bool on) {
    gTracing = on;
}
void trace(std::string_view text) {
    if (gTracing) emit(Level::Trace, text);
}
void setEcho(bool on) {
    gEcho = on;
}

Capture::Capture() : outer_(gCapture) {
    gCapture = this;
}
Capture::~Capture() {
    // Captures are scoped, so the innermost is always the one going away.
    gCapture = outer_;
}

bool Capture::contains(std::string_view fragment) const {
    return count(fragment) > 0;
}

int Capture::count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace pf::log
