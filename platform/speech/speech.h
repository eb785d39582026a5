#pragma once
// The device's text-to-speech engine as the game's speech bridge expects it: initialise,
// synthesise a text to "speech.wav" in a directory, stop, and reports (init result, synthesis
// begin, start, done, error) handed to the main loop in the engine's pump, last in the frame.
//
// The engine is Debian's espeak-ng program run as a child process (argv array, no shell; the
// text in a temporary file read with -f; of the environment only PATH, HOME, the locale and
// ESPEAK_DATA_PATH, never the run's secrets), which writes the WAV that is read back afterwards:
// the "file written by another agent" that the bridge is. The in-process speech service uses
// libespeak-ng, whose state is process-global, so the library is not called here as well.
//
// When a report is seen. On the desktop the pump never waits: the done or error report comes
// at the first pump after the program ended. Headless, a pump waits for a running program
// (within the time limit, then it is killed and reported as an error), so synthesis started in
// frame N is reported at the end of frame N whatever the machine's speed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace pf {

class Component;

struct SpeechSettings {
    bool headless = true;
    std::string program = "espeak-ng";  // looked up on PATH unless it holds a '/'
    std::string defaultVoice = "en";
    int wordsPerMinute = 150;
    double timeLimitSeconds = 20;  // a synthesis running longer is killed and reported as an error
    bool inert = false;            // the fallback service: initialising fails, naming the missing service
};

// What the engine reports to; the reports go only to a listener whose owner still lives.
class SpeechListener {
public:
    virtual ~SpeechListener() = default;
    virtual void onInitResult(const std::string& message) = 0;
    virtual void onSynthesisBegin(const std::string& message) = 0;
    virtual void onSynthesizeStart(const std::string& message) = 0;
    virtual void onSynthesizeDone(const std::string& message) = 0;
    virtual void onSynthesizeError(const std::string& message) = 0;
};

class SpeechEngine {
public:
    static constexpr std::string_view kFileName = "speech.wav";

    explicit SpeechEngine(SpeechSettings settings = {});
    ~SpeechEngine();  // kills a running synthesis
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // `owner` is the component the listener belongs to: once it is destroyed nothing is reported.
    void setListener(Component& owner, SpeechListener& listener);
    void clearListener();

    // "InitTextToSpeech": reports "Success" when the program is there, else an error text.
    void initTextToSpeech();
    // "StartSynthesizeToFile": `language` ("fr-FR", "de", or "" for the default voice) picks
    // the voice by its plain name; when the program cannot speak with that voice (it has none
    // of the language) the default voice says it, so a text is never dropped for its language.
    // A synthesis still running is stopped first.
    void startSynthesizeToFile(const std::string& text, const std::string& directory, const std::string& language = "");
    // "StopTextToSpeech": kills a running synthesis; no report follows for it.
    void stopTextToSpeech();

    bool initialised() const { return init_; }
    bool synthesising() const;
    const SpeechSettings& settings() const { return settings_; }

    // The engine calls this once per frame, last.
    void pump();
    // Real seconds the headless pumps have spent waiting for the program, summed over the run
    // (a desktop pump never waits).
    double blockedSeconds() const { return blockedSeconds_; }

    // The voice for a language tag: its primary subtag in lower case, or "" when the tag is not
    // a plain name (letters, digits, '-' or '_', at most 16 characters).
    static std::string voiceFor(std::string_view language);

private:
    struct Child;
    void report(int which, const std::string& message);
    void finish(int status, bool timedOut);
    // Starts the program on the child's text file with `voice`; the error text, or "".
    std::string spawn(Child& child, const std::string& voice);
    std::string defaultVoice() const;

    SpeechSettings settings_;
    Ref<Component> owner_;
    SpeechListener* listener_ = nullptr;
    bool init_ = false;
    bool initPending_ = false;
    std::string initMessage_;
    std::unique_ptr<Child> child_;
    uint64_t stops_ = 0;
    double blockedSeconds_ = 0;
    std::vector<std::pair<int, std::string>> pending_;  // reports queued for the next pump
};

// The current world's speech engine (the runtime registers it with world.setService).
// Fallback (World::serviceOr): one that never initialises and so never speaks.
SpeechEngine& speechEngine();

}  // namespace pf
