/*
 * Stands between the game and the host system: it settles microphone permission, opens links,
 * shares text and pictures, and keeps files under one data directory. The constructor fixes
 * language, kind and directory, and the file methods then pass their names through resolve().
 * Permission requests are only queued when made; tick() answers them, parks those that need a
 * person's answer until answerQuestion() supplies one, and collects finished child processes, so
 * it has to be called regularly. On a device that is not a desktop, links and shares are only
 * logged. device() finds the current world's instance or a fallback.
 */
#include "platform/device/device.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/log/log.h"

// POSIX leaves this declaration to the program; spawn() passes it on so that the child gets our
// environment.
extern char** environ;

namespace pf {
namespace {

namespace fs = std::filesystem;

// The data directory's name when no application identifier was given.
constexpr std::string_view kUnnamedDataDir = "unnamed-app";

// An empty env means the real process environment; a caller can pass its own function to replace
// it. Null means the variable is not set.
const char* lookup(const Device::EnvLookup& env, const char* name) {
    return env ? env(name) : std::getenv(name);
}

// Folds ASCII letters only, so the C locale has no influence and the bytes of multi-byte UTF-8
// characters pass through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != prefix[i]) return false;
    return true;
}

// Only links a browser or store app handles; file:, javascript: and the like could make
// the desktop opener run or reveal local things.
bool openableLink(std::string_view url) {
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://") && !startsWithNoCase(url, "market://"))
        return false;
    // Control characters are refused anywhere in the link, not just at its start. The cast matters
    // where char is signed: a UTF-8 byte such as 0xc3 would otherwise be negative and count as
    // below 0x20.
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// A link comes from content; a line break in it must not forge further log lines.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // A newline becomes the four characters \x0a. Backslashes already in the text are not
        // doubled, so the result is for reading and cannot be turned back reliably.
        if (u < 0x20 || u == 0x7f)
            out += fmt::format("\\x{:02x}", u);
        else
            out += c;
    }
    return out;
}

}  // namespace

// Needs at least two labels separated by dots, each starting with an ASCII letter and continuing
// with letters, digits, '_' or '-', 255 bytes at most in all. The constructor uses an accepted
// name as a directory name, and these rules leave no room for a slash or "..".
bool isReverseDomainName(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int labels = 0;
    // The <= lets a trailing dot be seen as an empty last label: for "a." the second round starts
    // at 2, equal to the size, and fails. For "a.b" the last end is 3, so at becomes 4 and the
    // loop stops with two labels.
    for (size_t at = 0; at <= id.size();) {
        size_t end = std::min(id.find('.', at), id.size());
        std::string_view label = id.substr(at, end - at);
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (label.empty() || !letter(label[0])) return false;
        for (char c : label)
            if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
        ++labels;
        at = end + 1;
    }
    return labels >= 2;
}

// permissionModeFromName() compares against these strings, so changing one also changes what it
// accepts.
std::string_view permissionModeName(PermissionMode mode) {
    switch (mode) {
        case PermissionMode::Granted:
            return "granted";
        case PermissionMode::Denied:
            return "denied";
        case PermissionMode::AskGrant:
            return "ask-grant";
        case PermissionMode::AskDeny:
            return "ask-deny";
        case PermissionMode::Ask:
            return "ask";
    }
    return "?";
}

// Tries each mode in the list, so a new mode must be added here as well as to the switch above.
// The match is exact, case included; an unknown name gives nullopt.
std::optional<PermissionMode> permissionModeFromName(std::string_view name) {
    for (PermissionMode m : {PermissionMode::Granted, PermissionMode::Denied, PermissionMode::AskGrant,
                             PermissionMode::AskDeny, PermissionMode::Ask})
        if (permissionModeName(m) == name) return m;
    return std::nullopt;
}

std::string_view deviceKindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Phone:
            return "phone";
        case DeviceKind::Tablet:
            return "tablet";
        case DeviceKind::Console:
            return "console";
        case DeviceKind::Computer:
            return "computer";
    }
    return "?";
}

// The microphone mode and kind are read from settings_, which therefore has to be declared before
// them in the class. An explicit language, kind or data directory wins over the derived one. A
// directory that cannot be created is logged and construction goes on.
Device::Device(DeviceSettings settings)
    : settings_(std::move(settings)),
      microphone_(settings_.microphone),
      kind_(settings_.kind.value_or(settings_.desktop ? DeviceKind::Computer : DeviceKind::Phone)) {
    if (!settings_.language.empty())
        language_ = settings_.language;
    else
        language_ = settings_.desktop ? languageFromEnvironment() : "en";

    fs::path dir = settings_.dataDir;
    if (dir.empty()) {
        // Without an identity the data would land loose in the user's data directory.
        const std::string& id = applicationIdentifier();
        // An empty identifier is left out here because applicationIdentifier() has just reported
        // it.
        if (!id.empty() && !isReverseDomainName(id))
            log::error("Device: the application identifier \"{}\" is not a reverse-domain name; app data goes to {}",
                       printable(id), kUnnamedDataDir);
        dir = defaultDataDir(isReverseDomainName(id) ? std::string_view(id) : kUnnamedDataDir);
    }
    std::error_code ec;
    dir = fs::absolute(dir, ec).lexically_normal();
    // Normalising "/data/app/" keeps the trailing slash, which leaves the path without a file
    // name; its parent is "/data/app". The root itself is excluded and stays "/".
    if (!dir.has_filename() && dir.has_parent_path() && dir != dir.root_path()) dir = dir.parent_path();
    dataDir_ = dir;
    fs::create_directories(dataDir_, ec);
    if (ec || !fs::is_directory(dataDir_, ec))
        log::error("Device: cannot create the data directory {}: {}", dataDir_.string(),
                   ec ? ec.message() : "not a directory");
}

// Collects children that have already ended; those still running are neither waited for nor
// stopped.
Device::~Device() {
    reapChildren();
}

// Returns the empty string when none was set, and logs that once per device, however often it is
// called.
const std::string& Device::applicationIdentifier() const {
    if (settings_.applicationIdentifier.empty() && !reportedNoIdentifier_) {
        reportedNoIdentifier_ = true;
        log::error("Device: no application identifier was set; the game gives it in the engine's configuration");
    }
    return settings_.applicationIdentifier;
}

const std::string& Device::productName() const {
    if (settings_.productName.empty() && !reportedNoProductName_) {
        reportedNoProductName_ = true;
        log::error("Device: no product name was set; the game gives it in the engine's configuration");
    }
    return settings_.productName;
}

// Has a value as long as requests are waiting, so the question stays open after answerQuestion()
// until the next tick() applies the answer.
std::optional<std::string> Device::openQuestion() const {
    if (waiting_.empty()) return std::nullopt;
    if (!settings_.microphoneQuestion.empty()) return settings_.microphoneQuestion;
    return "Allow " + settings_.productName + " to record audio?";
}

// Only records the answer. Without a waiting request it is dropped, so it cannot settle a later
// one; a second answer before the next tick() replaces the first.
void Device::answerQuestion(bool granted) {
    if (waiting_.empty()) return;
    answered_ = granted;
}

// The order matters: a recorded answer settles the mode first, so the requests it releases are
// answered in this same tick and do not go back to waiting.
void Device::tick() {
    reapChildren();
    if (answered_) {
        microphone_ = *answered_ ? PermissionMode::Granted : PermissionMode::Denied;
        answered_.reset();
        // The waiting requests are answered like any other, now that the mode is settled.
        for (Pending& p : waiting_) pending_.push_back(std::move(p));
        waiting_.clear();
    }
    if (pending_.empty()) return;
    // Requests made from inside a callback wait for the next tick.
    std::vector<Pending> batch;
    // Swapping also keeps the loop valid: a callback that calls requestUserPermission() appends to
    // pending_, which could move the elements if the loop ran over it.
    batch.swap(pending_);
    for (Pending& p : batch) {
        // With no prompt function, a desktop has to ask through openQuestion(). The mode stays Ask
        // meanwhile, so further microphone requests in the batch join the wait.
        if (p.permission == kRecordAudioPermission && microphone_ == PermissionMode::Ask && !prompt_ &&
            settings_.desktop) {
            waiting_.push_back(std::move(p));
            continue;
        }
        // Done before the callback check because answering can change the mode even when nobody
        // listens for the result.
        bool granted = answer(p.permission);
        if (!p.callback) continue;
        // A throwing handler is logged and the rest of the batch still gets its answers.
        try {
            p.callback(granted);
        } catch (const std::exception& e) {
            log::error("Device: the answer handler for {} failed: {}", p.permission, e.what());
        } catch (...) {
            log::error("Device: the answer handler for {} failed", p.permission);
        }
    }
}

// The modes that still have to ask count as not granted until a request has been answered.
bool Device::hasUserAuthorizedPermission(std::string_view permission) const {
    if (permission == kRecordAudioPermission) return microphone_ == PermissionMode::Granted;
    log::warning("Device: unknown permission \"{}\"; treated as not granted", permission);
    return false;
}

// The callback runs from a later tick(), never inside this call, and may be empty. Unknown
// permissions are queued too, so their callers still hear a refusal.
void Device::requestUserPermission(std::string_view permission, PermissionCallback callback) {
    log::trace("device permission request {}", permission);
    if (permission != kRecordAudioPermission)
        log::warning("Device: unknown permission \"{}\" requested; it will be refused", permission);
    pending_.push_back({std::string(permission), std::move(callback)});
}

// The asking modes settle into Granted or Denied on first use, so one decision holds for later
// requests: with two in a batch, the prompt runs for the first and the second reads the settled
// mode.
bool Device::answer(const std::string& permission) {
    if (permission != kRecordAudioPermission) return false;
    switch (microphone_) {
        case PermissionMode::Granted:
            return true;
        case PermissionMode::Denied:
            return false;
        case PermissionMode::AskGrant:
            microphone_ = PermissionMode::Granted;
            return true;
        case PermissionMode::AskDeny:
            microphone_ = PermissionMode::Denied;
            return false;
        case PermissionMode::Ask: {
            // Stands when no prompt is set. tick() parks such requests on a desktop, so this
            // grants them on a device that is not one.
            bool granted = true;
            if (prompt_) {
                try {
                    granted = prompt_(permission);
                } catch (...) {
                    log::error("Device: the permission prompt for {} failed; not granted", permission);
                    granted = false;
                }
            }
            microphone_ = granted ? PermissionMode::Granted : PermissionMode::Denied;
            return granted;
        }
    }
    return false;
}

void Device::setKeepScreenAwake(bool on) {
    keepAwake_ = on;
    log::trace("device keep awake {}", on ? "on" : "off");
}

// True means the opener was started, or the launcher said so, not that the link was shown. An
// acceptable link still gives false off the desktop.
bool Device::openURL(std::string_view url) {
    log::info("open URL {}", printable(url));
    if (!openableLink(url)) {
        log::warning("Device: refused to open \"{}\": only http, https and market links are opened", printable(url));
        return false;
    }
    if (!settings_.desktop) return false;
    // The link is an argument of its own and spawn() uses no shell, so characters such as '&' or
    // spaces in it are not interpreted.
    std::vector<std::string> argv{settings_.urlOpener, std::string(url)};
    return launcher_ ? launcher_(argv) : spawn(argv);
}

bool Device::spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // These pointers borrow from argv, which must outlive the posix_spawnp call. The cast only
    // satisfies its signature; the strings are not modified.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Our standard output carries the log; the opener's chatter goes elsewhere. Its own
    // process group keeps a terminal's Ctrl-C from reaching the browser it starts.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    // A child inherits the signal mask of the calling thread; an empty one keeps signals blocked
    // here from staying blocked in the opener.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly instead of setting
    // errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log::error("Device: cannot start {}: {}", argv[0], std::strerror(rc));
        return false;
    }
    // Remembered so that reapChildren() can collect the exit status; otherwise the ended child
    // would stay a zombie while we run.
    children_.push_back(pid);
    return true;
}

// WNOHANG keeps this from blocking the frame. A result of 0 means still running, so the pid stays;
// an ended child or a waitpid error removes it. Only a non-zero exit status is logged.
void Device::reapChildren() {
    std::erase_if(children_, [&](int pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return false;
        if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            log::warning("Device: {} exited with status {}", settings_.urlOpener, WEXITSTATUS(status));
        return true;
    });
}

void Device::share(std::string_view subject, std::string_view text, std::string_view chooserTitle) {
    log::info("share subject \"{}\" text \"{}\" chooser \"{}\"", printable(subject), printable(text),
              printable(chooserTitle));
    if (!settings_.desktop) return;
    // Invalid UTF-8 is replaced rather than thrown: the text may come from content.
    nlohmann::json j{
        {"subject", std::string(subject)}, {"text", std::string(text)}, {"chooserTitle", std::string(chooserTitle)}};
    writeAll(shareFileName, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void Device::share(std::string_view subject, std::string_view text, std::string_view chooserTitle,
                   std::span<const uint8_t> picture) {
    log::info("share subject \"{}\" text \"{}\" chooser \"{}\" picture {} bytes", printable(subject), printable(text),
              printable(chooserTitle), picture.size());
    if (!settings_.desktop) return;
    nlohmann::json j{{"subject", std::string(subject)},
                     {"text", std::string(text)},
                     {"chooserTitle", std::string(chooserTitle)},
                     {"picture", picture.empty() ? std::string() : std::string(sharePictureName)}};
    // Written before the JSON that names it, so a reader that sees the new JSON does not arrive
    // ahead of the picture. With an empty picture the "picture" entry is an empty string.
    if (!picture.empty()) writeAll(sharePictureName, picture);
    writeAll(shareFileName, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

// Only sets a flag; nothing is shut down here.
void Device::quit() {
    quitRequested_ = true;
    log::trace("device quit requested");
}

// Turns a name into a path, or an empty path when refused, which callers must check. Absolute
// names are returned unchanged. The work is on the path's text alone, so the file need not exist
// yet.
fs::path Device::resolve(std::string_view name) const {
    // The C file functions stop at a NUL, so they would open a different name from the one given
    // here.
    if (name.find('\0') != std::string_view::npos) {
        log::error("Device: refused file name with a NUL byte");
        return {};
    }
    fs::path p{std::string(name)};
    if (p.is_absolute()) return p;
    fs::path full = (dataDir_ / p).lexically_normal();
    fs::path rel = full.lexically_relative(dataDir_);
    // With the data directory "/d/app", "a/../b" becomes "/d/app/b" and passes, while "a/../../b"
    // becomes "/d/b", whose relative path "../b" starts with ".." and is refused.
    if (rel.empty() || *rel.begin() == "..") {
        log::error("Device: refused file name \"{}\": it leaves the data directory", name);
        return {};
    }
    return full;
}

bool Device::exists(std::string_view name) const {
    fs::path p = resolve(name);
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

// An empty file gives an empty string; nullopt means refused, unopenable or failed partway, so
// partial contents are never returned. A missing file logs a warning, which exists() can avoid.
std::optional<std::string> Device::readAll(std::string_view name) const {
    fs::path p = resolve(name);
    if (p.empty()) return std::nullopt;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) {
        log::warning("Device: cannot read {}: {}", p.string(), std::strerror(errno));
        return std::nullopt;
    }
    std::string out;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // Has to be read before fclose, after which the stream may no longer be used.
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        log::warning("Device: cannot read {}: read error", p.string());
        return std::nullopt;
    }
    return out;
}

// Writes beside the target and renames over it, so a failed write leaves the old contents in
// place. Missing parent directories are not made; createDirectories() does that.
bool Device::writeAll(std::string_view name, std::string_view bytes) const {
    fs::path p = resolve(name);
    if (p.empty()) return false;
    fs::path tmp = p;
    // Appended to the whole name, so "a.json" uses "a.json.part". Being in the same directory
    // keeps the rename within one file system.
    tmp += ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        log::error("Device: cannot write {}: {}", p.string(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a failed write. It also flushes the
    // buffer, so a full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, p, ec);
    if (!ok || ec) {
        log::error("Device: cannot write {}: {}", p.string(), ec ? ec.message() : "write error");
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool Device::writeAll(std::string_view name, std::span<const uint8_t> bytes) const {
    return writeAll(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A directory that already exists counts as success.
bool Device::createDirectories(std::string_view name) const {
    fs::path p = resolve(name);
    if (p.empty()) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p, ec)) {
        log::error("Device: cannot create directory {}: {}", p.string(), ec ? ec.message() : "not a directory");
        return false;
    }
    return true;
}

// A file that was not there gives false without an error in the log.
bool Device::removeFile(std::string_view name) const {
    fs::path p = resolve(name);
    if (p.empty()) return false;
    std::error_code ec;
    bool removed = fs::remove(p, ec);
    if (ec) log::error("Device: cannot delete {}: {}", p.string(), ec.message());
    return removed;
}

// Tries XDG_DATA_HOME, then HOME, then the user's password entry, then the temporary directory.
// With HOME=/home/u and "org.example.app" the result is /home/u/.local/share/org.example.app.
// Nothing is created here.
fs::path Device::defaultDataDir(std::string_view applicationIdentifier, const EnvLookup& env) {
    const char* xdg = lookup(env, "XDG_DATA_HOME");
    // Relative values are to be ignored, as the XDG rules say.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / applicationIdentifier;
    const char* home = lookup(env, "HOME");
    if (!home || !*home) {
        // The entry lives in storage that a later getpwuid call may overwrite; the directory is
        // copied into a path before this function returns.
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : nullptr;
    }
    if (home) return fs::path(home) / ".local" / "share" / applicationIdentifier;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    log::warning("Device: no home directory; app data goes under {}", tmp.string());
    return tmp / applicationIdentifier;
}

// The first variable that is set and not empty decides, even if it names no two-letter language:
// LC_ALL=C gives "en" although LANG may say fr_FR.
std::string Device::languageFromEnvironment(const EnvLookup& env) {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = lookup(env, var);
        if (!v || !*v) continue;
        // "fr_FR.UTF-8", "de@euro", "pt-BR": the part before the territory, codeset or modifier.
        std::string_view locale(v);
        std::string_view lang = locale.substr(0, locale.find_first_of("_.@-"));
        if (lang.size() == 2 && std::all_of(lang.begin(), lang.end(),
                                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
            return {lower(lang[0]), lower(lang[1])};
        return "en";  // "C", "POSIX" or a code we cannot shorten
    }
    return "en";
}

// Needs a current world. The fallback refuses the microphone and is given a temporary data
// directory explicitly, so the constructor does not derive one from the missing identifier.
Device& device() {
    return World::current().serviceOr<Device>(
        [] {
            DeviceSettings s;
            s.microphone = PermissionMode::Denied;
            std::error_code ec;
            s.dataDir = fs::temp_directory_path(ec) / kUnnamedDataDir;
            return std::make_unique<Device>(s);
        },
        "Device: no device is registered with the world; using a headless stand-in");
}

}  // namespace pf
