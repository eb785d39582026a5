#pragma once
// The device and application as the game sees them: identity, language, the app data
// directory with a few file helpers, runtime permissions, keep-awake, opening links, the
// share sheet and quitting. Screen metrics live with the render service's Screen.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

inline constexpr std::string_view kRecordAudioPermission = "android.permission.RECORD_AUDIO";

// How the microphone permission stands at start and how a request is answered.
enum class PermissionMode {
    Granted,   // already granted; a request answers granted
    Denied,    // refused for good; a request answers not granted
    AskGrant,  // not yet granted; a request is answered granted (scripted)
    AskDeny,   // not yet granted; a request is answered not granted (scripted)
    Ask,       // not yet granted; a request asks the runtime's prompt (grants without one)
};
std::string_view permissionModeName(PermissionMode mode);
std::optional<PermissionMode> permissionModeFromName(std::string_view name);  // "granted", "ask-deny", …

// The kind of device the game runs on, for what differs between them (a start screen's "tap"
// or "click"). The desktop is a computer; a headless run is the phone whose screen it simulates.
enum class DeviceKind { Phone, Tablet, Console, Computer };
std::string_view deviceKindName(DeviceKind kind);  // "phone", "tablet", "console", "computer"

// A plain reverse-domain name ("com.example.pet"): two or more labels joined by dots, each of
// ASCII letters, digits, '_' and '-' and starting with a letter; at most 255 characters. Only
// such a name may become a folder under the app data root.
bool isReverseDomainName(std::string_view identifier);

struct DeviceSettings {
    bool desktop = false;  // headless never starts a program
    // The app's identity is the game's to give; the engine has none of its own. Left empty,
    // the device reports an error when asked for it (and names the data directory neutrally).
    std::string applicationIdentifier;
    std::string productName;
    std::string language;           // two-letter code; empty: "en" headless, the locale on desktop
    std::filesystem::path dataDir;  // empty: defaultDataDir(applicationIdentifier)
    PermissionMode microphone = PermissionMode::AskGrant;
    // Empty: a computer on the desktop, a phone headless.
    std::optional<DeviceKind> kind;
    // What the desktop asks a person when the microphone is requested in Ask mode without a
    // prompt function; empty: "Allow <product name> to record audio?".
    std::string microphoneQuestion;
    std::string urlOpener = "xdg-open";  // desktop program that gets the link as its only argument
};

class Device {
public:
    using PermissionCallback = std::function<void(bool granted)>;
    // Answers an interactive request (PermissionMode::Ask) with the permission's name.
    using PermissionPrompt = std::function<bool(std::string_view permission)>;
    // Starts a program from an argv array; true when it was started. Tests replace it.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    explicit Device(DeviceSettings settings = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Once per frame, at the start of the frame: answers the permission requests made since
    // the previous tick and reaps finished link openers.
    void tick();

    bool desktop() const { return settings_.desktop; }
    DeviceKind kind() const { return kind_; }
    // Tests play the game as another kind of device.
    void setKind(DeviceKind kind) { kind_ = kind; }
    // A phone or a tablet.
    bool isHandheld() const { return kind_ == DeviceKind::Phone || kind_ == DeviceKind::Tablet; }
    // "" (with one error per device) when nobody set it.
    const std::string& applicationIdentifier() const;
    const std::string& productName() const;
    const std::string& systemLanguage() const { return language_; }

    // Permissions. Only the microphone is known; other names are logged and refused.
    bool hasUserAuthorizedPermission(std::string_view permission) const;
    // The callback runs on the next tick, never inside this call.
    void requestUserPermission(std::string_view permission, PermissionCallback callback);
    PermissionMode microphonePermission() const { return microphone_; }
    void setMicrophonePermission(PermissionMode mode) { microphone_ = mode; }
    void setPermissionPrompt(PermissionPrompt prompt) { prompt_ = std::move(prompt); }
    // On desktop, a request in Ask mode with no prompt function waits for a person: the game
    // draws the question (an open question stops at nothing else; frames go on) and a click
    // answers it. Callbacks still run on the tick after the answer.
    std::optional<std::string> openQuestion() const;
    void answerQuestion(bool granted);

    void setKeepScreenAwake(bool on);
    bool keepScreenAwake() const { return keepAwake_; }

    // Always logged. On desktop http://, https:// and market:// links go to the opener;
    // anything else is refused. True when a program was started.
    bool openURL(std::string_view url);
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
    size_t runningLaunches() const { return children_.size(); }

    // The system share sheet with a chooser. There is none here: the share is logged, and on
    // desktop the last one is also written to shareFileName in the data directory (JSON with
    // "subject", "text" and "chooserTitle") so that a person can see what would be sent.
    static constexpr std::string_view shareFileName = "share.json";
    void share(std::string_view subject, std::string_view text, std::string_view chooserTitle);
    // The same with a picture (PNG bytes); on desktop it lands beside the text as sharePictureName.
    static constexpr std::string_view sharePictureName = "share.png";
    void share(std::string_view subject, std::string_view text, std::string_view chooserTitle,
               std::span<const uint8_t> picture);

    void quit();
    bool quitRequested() const { return quitRequested_; }

    // App data directory, created at start. A relative name is resolved inside it and may
    // not climb out of it; an absolute path is taken as it is.
    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::string dataPath() const { return dataDir_.string(); }
    std::filesystem::path resolve(std::string_view name) const;  // empty when refused
    bool exists(std::string_view name) const;
    std::optional<std::string> readAll(std::string_view name) const;
    // Whole-file write through a temporary beside the target, so readers never see half a file.
    bool writeAll(std::string_view name, std::string_view bytes) const;
    bool writeAll(std::string_view name, std::span<const uint8_t> bytes) const;
    bool createDirectories(std::string_view name) const;
    bool removeFile(std::string_view name) const;

    // $XDG_DATA_HOME/<id> when that is an absolute path, else $HOME/.local/share/<id>.
    using EnvLookup = std::function<const char*(const char*)>;
    static std::filesystem::path defaultDataDir(std::string_view applicationIdentifier, const EnvLookup& env = {});
    // Two-letter language of LC_ALL, LC_MESSAGES or LANG (first one set); "en" otherwise.
    static std::string languageFromEnvironment(const EnvLookup& env = {});

private:
    struct Pending {
        std::string permission;
        PermissionCallback callback;
    };

    bool answer(const std::string& permission);
    bool spawn(const std::vector<std::string>& argv);
    void reapChildren();

    DeviceSettings settings_;
    std::string language_;
    std::filesystem::path dataDir_;
    PermissionMode microphone_;
    DeviceKind kind_;
    PermissionPrompt prompt_;
    Launcher launcher_;
    std::vector<Pending> pending_;
    std::vector<Pending> waiting_;  // asked, not answered yet
    std::optional<bool> answered_;  // a person's answer, applied on the next tick
    std::vector<int> children_;     // pids of started openers, reaped in tick()
    bool keepAwake_ = false;
    bool quitRequested_ = false;
    mutable bool reportedNoIdentifier_ = false;
    mutable bool reportedNoProductName_ = false;
};

// The current world's device (the runtime registers it with world.setService).
// Fallback (World::serviceOr): a headless stand-in owned by the world, microphone denied, data in the temp dir.
Device& device();

}  // namespace pf
