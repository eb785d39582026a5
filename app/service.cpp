/*
 * Settles which speech-and-language service a run uses and puts that choice into the engine's
 * configuration. chooseService turns the option and environment texts into a ServiceChoice; apply
 * then starts the in-process server if needed and writes the address and key settings. The members
 * server_ and baseUrl_ carry the outcome on: the scene handler from prepareRecognitionFor looks at
 * server_ whenever a scene loads.
 */
#include "app/service.h"

#include "backend/server.h"
#include "companion/ServiceSettings.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace petapp {
namespace {

// scheme://host[:port] only: an address may carry a user and password or a token in its query.
std::string addressForLog(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' is taken, so a password with an '@' of its own is hidden whole:
    // "user:p@ss@host:8443" becomes "***@host:8443".
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority = "***@" + authority.substr(at + 1);
    return url.substr(0, start) + authority;
}

}  // namespace

std::optional<ServiceChoice> chooseService(const std::string& option, const std::string& envUrl, std::string& why) {
    // An empty option counts as not given. With both texts empty the next line picks the embedded
    // service.
    const std::string& value = option.empty() ? envUrl : option;
    if (value.empty() || value == "embedded") return ServiceChoice{ServiceChoice::Kind::Embedded, ""};
    if (value == "none") return ServiceChoice{ServiceChoice::Kind::None, ""};
    if (pet::ServiceSettings::isWebUrl(value)) return ServiceChoice{ServiceChoice::Kind::Remote, value};
    why = "expected embedded, none or an http:// or https:// address, got " + value;
    return std::nullopt;
}

// Both are defined here because the header only forward-declares petbackend::Server, and
// unique_ptr needs the full type to delete it.
ServiceRuntime::ServiceRuntime() = default;
ServiceRuntime::~ServiceRuntime() = default;

// Only the embedded choice can give false; a remote address is stored without being contacted.
bool ServiceRuntime::apply(const ServiceChoice& choice, const std::string& key, pf::EngineConfig& config) {
    const std::string urlSetting(pet::ServiceSettings::UrlSetting), keySetting(pet::ServiceSettings::KeySetting);
    config.settings.set(keySetting, key, true);
    bool ok = true;
    switch (choice.kind) {
        case ServiceChoice::Kind::None:
            config.web.offline = true;
            baseUrl_.clear();
            break;
        case ServiceChoice::Kind::Remote:
            baseUrl_ = choice.url;
            break;
        case ServiceChoice::Kind::Embedded: {
            petbackend::ServerOptions options;
            options.preloadRecognizer = false;  // when the chat room opens
            server_ = std::make_unique<petbackend::Server>(options);
            if (server_->start()) {
                baseUrl_ = server_->baseUrl();
            } else {
                pf::log::error("service: the embedded service could not start; every request fails");
                // Dropping the server keeps server_ null, which the handler in
                // prepareRecognitionFor reads as nothing to prepare.
                server_.reset();
                baseUrl_.clear();
                ok = false;
            }
            break;
        }
    }
    // Written after the switch because the embedded address is known only once the server has
    // started.
    config.settings.set(urlSetting, baseUrl_);
    // The embedded service's port is the system's pick, so it stays out of the log: two runs of
    // one script and seed write the same lines.
    std::string where = choice.kind == ServiceChoice::Kind::None       ? "none (no network)"
                        : choice.kind == ServiceChoice::Kind::Embedded ? "embedded on 127.0.0.1"
                                                                       : "remote at " + addressForLog(baseUrl_);
    if (choice.kind == ServiceChoice::Kind::Embedded && !ok) where = "embedded (not running)";
    pf::log::info("service: {}, key {}", where, config.settings.describe(keySetting));
    return ok;
}

void ServiceRuntime::prepareRecognitionFor(pf::SceneManager& scenes) {
    scenes.sceneLoaded.add([this](const std::string& name) {
        // server_ is tested when the scene loads and not when the handler is added, so this may be
        // called before or after apply.
        if (name == "ChatRoom" && server_) server_->prepareRecognizer();
    });
}

}  // namespace petapp
