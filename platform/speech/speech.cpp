/*
 * Turns text into a WAV file by running an external speech program, and queues what happened for a
 * listener. A start writes the text to a file, spawns the program and keeps it as the single
 * running child; a stop kills and reaps it. The pump polls that child and hands its exit status to
 * finish, which publishes the file, retries with the default voice or queues an error; then the
 * pump delivers the queued reports. Nothing reaches the listener outside the pump, and a start
 * spawns nothing until initialisation has succeeded.
 */
#include "platform/speech/speech.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

extern char** environ;

namespace pf {
namespace {

// Stored as int in pending_ and turned into listener calls by report. InitResult is the one kind
// that survives a stop.
enum Report { InitResult, SynthesisBegin, SynthesizeStart, SynthesizeDone, SynthesizeError };

// The access check alone would accept a directory, so the file type is tested too. The error_code
// overload makes a missing path give false instead of throwing.
bool executable(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// The program as posix_spawn will find it; "" when it is not there.
std::string locate(const std::string& program) {
    if (program.empty()) return {};
    // A name holding a slash is a path of its own and skips the PATH search, as it does in
    // posix_spawnp.
    if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // The last entry has no colon, so end becomes the size and at moves one past it, which ends
    // the loop: for "/usr/bin:/bin" at goes 0, 9, 14.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / program;
        if (end > at && executable(candidate)) return candidate.string();
        at = end + 1;
    }
    return {};
}

// What the speech program gets of the game's environment: where programs and its voice data
// are, and the locale it reads the text in. Nothing else: the environment also holds secrets,
// such as the service's key.
std::vector<std::string> childEnvironment() {
    static constexpr std::string_view kPassed[] = {"PATH", "HOME", "LANG", "LC_ALL", "LC_CTYPE", "ESPEAK_DATA_PATH"};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        // The whole name must match: "PATH=/bin" is passed on, "PATHEXT=x" is not.
        if (std::find(std::begin(kPassed), std::end(kPassed), entry.substr(0, eq)) != std::end(kPassed))
            env.emplace_back(entry);
    }
    return env;
}

}  // namespace

// One run of the program and its files. The program writes partFile, which finish renames to
// finalFile only after exit status 0, so a killed or failed run leaves an earlier finalFile alone.
struct SpeechEngine::Child {
    pid_t pid = -1;
    std::filesystem::path textFile, partFile, finalFile;
    std::chrono::steady_clock::time_point started;
    std::string voice;

    void removeTemporaries() const {
        std::error_code ec;
        std::filesystem::remove(textFile, ec);
        std::filesystem::remove(partFile, ec);
    }
};

SpeechEngine::SpeechEngine(SpeechSettings settings) : settings_(std::move(settings)) {}

SpeechEngine::~SpeechEngine() {
    stopTextToSpeech();
}

// The listener is kept as a plain pointer and guarded only by the owner's reference, so it must
// live as long as its owner or be cleared first.
void SpeechEngine::setListener(Component& owner, SpeechListener& listener) {
    owner_ = owner;
    listener_ = &listener;
}

void SpeechEngine::clearListener() {
    owner_.reset();
    listener_ = nullptr;
}

bool SpeechEngine::synthesising() const {
    return child_ != nullptr;
}

// The result holds only letters and digits, so the program cannot read it as an option. "fr-FR"
// gives "fr"; a tag that begins with a separator gives "", which callers replace with the default
// voice.
std::string SpeechEngine::voiceFor(std::string_view language) {
    if (language.empty() || language.size() > 16) return {};
    for (char c : language)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return {};
    std::string primary(language.substr(0, language.find_first_of("-_")));
    for (char& c : primary) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return primary;
}

void SpeechEngine::initTextToSpeech() {
    if (settings_.inert) {
        initMessage_ = "Error: no speech engine service";
    } else if (locate(settings_.program).empty()) {
        initMessage_ = "Error: the speech program " + settings_.program + " is not installed";
    } else {
        initMessage_ = "Success";
    }
    // This changes at once while the report waits for the pump, so a start in the same frame is
    // already accepted.
    init_ = initMessage_ == "Success";
    pending_.emplace_back(InitResult, initMessage_);
}

void SpeechEngine::startSynthesizeToFile(const std::string& text, const std::string& directory,
                                         const std::string& language) {
    // Comes before anything is queued, because it erases pending synthesis reports and would take
    // the errors below with it. It also ends a program that may still be using the same file
    // names.
    stopTextToSpeech();
    if (!init_) {
        pending_.emplace_back(SynthesizeError, "the speech engine is not initialised");
        return;
    }
    auto child = std::make_unique<Child>();
    std::filesystem::path dir(directory);
    child->finalFile = dir / std::string(kFileName);
    child->partFile = dir / "speech.wav.part";
    child->textFile = dir / "speech.txt";
    // A failure to create the directory is not reported here; it shows as the failed write below.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    {
        // The text never passes through a command line or a shell: espeak-ng reads this file.
        std::ofstream f(child->textFile, std::ios::binary | std::ios::trunc);
        // The enclosing block closes the stream, and so flushes it, before the program is spawned
        // to read the file.
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!f) {
            pending_.emplace_back(SynthesizeError, "cannot write " + child->textFile.string());
            return;
        }
    }
    std::string voice = voiceFor(language);
    if (voice.empty()) voice = defaultVoice();
    if (std::string error = spawn(*child, voice); !error.empty()) {
        child->removeTemporaries();
        pending_.emplace_back(SynthesizeError, error);
        return;
    }
    // Only a started child is stored, so after each early return above synthesising() is false.
    child_ = std::move(child);
    pending_.emplace_back(SynthesisBegin, "");
    pending_.emplace_back(SynthesizeStart, "");
}

std::string SpeechEngine::defaultVoice() const {
    std::string voice = voiceFor(settings_.defaultVoice);
    return voice.empty() ? "en" : voice;
}

std::string SpeechEngine::spawn(Child& child, const std::string& voice) {
    std::vector<std::string> argv{settings_.program,
                                  "-v",
                                  voice,
                                  "-s",
                                  std::to_string(settings_.wordsPerMinute),
                                  "-w",
                                  child.partFile.string(),
                                  "-f",
                                  child.textFile.string()};
    std::vector<char*> args;
    // These pointers refer into the strings of argv, which must not change or go away until the
    // spawn call returns.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A child inherits the signal mask of the calling thread, so it is given an empty one. The
    // mask takes effect only with the flag set below.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The program is looked up on the game's own PATH.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) return std::string("cannot start ") + settings_.program + ": " + std::strerror(rc);
    // Set only on success. The new start time gives a retry its own full time limit.
    child.pid = pid;
    child.voice = voice;
    child.started = std::chrono::steady_clock::now();
    return {};
}

void SpeechEngine::stopTextToSpeech() {
    // Reports of an utterance that was stopped are dropped with it, also those of a pump
    // that is handing them out now.
    ++stops_;
    // The result of initialising belongs to no utterance, so it stays queued.
    std::erase_if(pending_, [](const auto& p) { return p.first != InitResult; });
    if (!child_) return;
    ::kill(child_->pid, SIGKILL);
    // The killed process is reaped so that no zombie remains, again after an interrupted wait. The
    // files go only afterwards, when the program can no longer write them.
    int status = 0;
    while (::waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    child_->removeTemporaries();
    child_.reset();
}

void SpeechEngine::finish(int status, bool timedOut) {
    // Taking the child out first leaves child_ empty on each return except the retry, which puts
    // it back; the pump reads that to see whether to go on. The process must already have been
    // reaped.
    std::unique_ptr<Child> c = std::move(child_);
    std::error_code ec;
    if (timedOut) {
        c->removeTemporaries();
        pending_.emplace_back(SynthesizeError, "the speech program took longer than the time limit");
        return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The program has no voice for some languages (it ends with an error at once): the
        // default voice says the text rather than nothing at all.
        if (c->voice != defaultVoice()) {
            log::warning("speechEngine: the voice \"{}\" could not speak; the default voice \"{}\" does", c->voice,
                         defaultVoice());
            std::error_code ignored;
            // The text file stays, since the second run reads it. That run carries the default
            // voice, so if it fails too, the voice test above is false and the error is reported:
            // "fr", then "en", then the error.
            std::filesystem::remove(c->partFile, ignored);
            if (spawn(*c, defaultVoice()).empty()) {
                child_ = std::move(c);
                return;
            }
        }
        c->removeTemporaries();
        // A program ended by a signal has no exit code and is shown as -1.
        pending_.emplace_back(SynthesizeError, "the speech program failed (status " +
                                                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
        return;
    }
    // The file appears whole or not at all.
    std::filesystem::rename(c->partFile, c->finalFile, ec);
    std::filesystem::remove(c->textFile, ec);
    if (ec) {
        pending_.emplace_back(SynthesizeError, "cannot write " + c->finalFile.string() + ": " + ec.message());
        return;
    }
    pending_.emplace_back(SynthesizeDone, c->finalFile.string());
}

void SpeechEngine::report(int which, const std::string& message) {
    // Looked up for each report, because an earlier one may have destroyed the owner. Without a
    // living owner the report is dropped, not kept.
    SpeechListener* l = owner_.get() ? listener_ : nullptr;
    if (!l) return;
    switch (which) {
        case InitResult:
            l->onInitResult(message);
            break;
        case SynthesisBegin:
            l->onSynthesisBegin(message);
            break;
        case SynthesizeStart:
            l->onSynthesizeStart(message);
            break;
        case SynthesizeDone:
            l->onSynthesizeDone(message);
            break;
        default:
            l->onSynthesizeError(message);
            break;
    }
}

void SpeechEngine::pump() {
    // A finished program may be started again with the default voice; headless, that one is
    // waited for in the same pump.
    for (bool again = child_ != nullptr; again;) {
        again = false;
        // Worked out again for a retry, so with a limit of 20 seconds a headless pump can wait
        // close to 40 in all.
        const auto limit = child_->started + std::chrono::duration<double>(settings_.timeLimitSeconds);
        for (;;) {
            int status = 0;
            pid_t r = ::waitpid(child_->pid, &status, WNOHANG);
            // Zero means still running. If the wait itself fails, 0x100 stands in as the status of
            // a program that exited with code 1, so finish takes its failure path.
            if (r == child_->pid || (r < 0 && errno != EINTR)) {
                finish(r == child_->pid ? status : 0x100, false);
                again = child_ != nullptr;
                break;
            }
            // Tested after the wait, so a program that has already ended is handled normally even
            // past the limit. A timeout is not retried.
            if (std::chrono::steady_clock::now() >= limit) {
                ::kill(child_->pid, SIGKILL);
                while (::waitpid(child_->pid, &status, 0) < 0 && errno == EINTR) {
                }
                finish(status, true);
                break;
            }
            // On the desktop the child stays in place and is polled again at the next pump.
            if (!settings_.headless) break;
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            blockedSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    // A report may start the next synthesis; it is reported at a later pump.
    auto reports = std::move(pending_);
    pending_.clear();
    // A stop or new start made by a listener cannot reach the batch already moved out, so the
    // changed counter marks the rest of it as stale.
    const uint64_t stops = stops_;
    for (auto& [which, message] : reports) {
        if (stops_ != stops && which != InitResult) continue;
        report(which, message);
    }
}

SpeechEngine& speechEngine() {
    return World::current().serviceOr<SpeechEngine>(
        [] {
            SpeechSettings s;
            s.inert = true;
            return std::make_unique<SpeechEngine>(s);
        },
        "speechEngine: no speech engine service in this world; the device speech never initialises");
}

}  // namespace pf
