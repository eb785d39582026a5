#pragma once
// Which speech-and-language service the run talks to: the one started in-process on loopback
// (the default, so the child's voice never leaves the machine), none (no network at all), or a
// remote address a parent set. The key comes from the environment only, so it never shows in a
// process list; logs say only whether it is set.
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/engine.h"

namespace petbackend {
class Server;
}
namespace pf {
class SceneManager;
}

namespace petapp {

struct ServiceChoice {
    enum class Kind { Embedded, None, Remote };
    Kind kind = Kind::Embedded;
    std::string url;  // Remote
};

// `option`: the --service value ("" when not given); `envUrl`: PET_SERVICE_URL. The option wins,
// then the environment, then the embedded service. nullopt (and `why`) for a value that is
// neither "embedded", "none" nor an http(s) address.
std::optional<ServiceChoice> chooseService(const std::string& option, const std::string& envUrl, std::string& why);

// Starts what the choice needs and writes the settings and web switches into `config`.
class ServiceRuntime {
public:
    ServiceRuntime();
    ~ServiceRuntime();
    ServiceRuntime(const ServiceRuntime&) = delete;
    ServiceRuntime& operator=(const ServiceRuntime&) = delete;

    // False when the embedded service cannot start (logged; requests then fail as connection errors).
    bool apply(const ServiceChoice& choice, const std::string& key, pf::EngineConfig& config);
    const std::string& baseUrl() const { return baseUrl_; }
    // The embedded service loads its recognition model (a moment's work and tens of megabytes)
    // when the chat room opens, on a thread of its own, not on the child's first question nor
    // in runs that never chat. `scenes` must not outlive this.
    void prepareRecognitionFor(pf::SceneManager& scenes);

private:
    std::unique_ptr<petbackend::Server> server_;
    std::string baseUrl_;
};

}  // namespace petapp
