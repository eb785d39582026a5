#pragma once
// Three levels plus engine trace lines. Output goes to standard output as
// "[info] …", "[warning] …", "[error] …", "[trace] …"; tests capture lines instead.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace pf::log {

enum class Level { Info, Warning, Error, Trace };

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
    info(std::string_view(fmt::format(f, std::forward<A>(a)...)));
}
template <class... A>
void warning(fmt::format_string<A...> f, A&&... a) {
    warning(std::string_view(fmt::format(f, std::forward<A>(a)...)));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
    error(std::string_view(fmt::format(f, std::forward<A>(a)...)));
}

// Engine events for following a session from outside; written only when tracing is on.
bool tracing();
void setTracing(bool on);
void trace(std::string_view text);
template <class... A>
void trace(fmt::format_string<A...> f, A&&... a) {
    if (tracing()) trace(std::string_view(fmt::format(f, std::forward<A>(a)...)));
}

// Whether lines also go to standard output (on by default).
void setEcho(bool on);

struct Line {
    Level level;
    std::string text;
};

// Collects every line while alive; nests (the innermost capture sees the lines too).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void emit(Level, std::string_view);
    std::vector<Line> lines_;
    Capture* outer_ = nullptr;
};

void emit(Level level, std::string_view text);

}  // namespace pf::log
