/*
 * Reads the service address and key from the settings on each call, keeping nothing in between.
 */
#include "companion/ServiceSettings.h"

#include "platform/settings/settings.h"

namespace pet::ServiceSettings {

bool isWebUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

std::string baseUrl() {
    std::string url = pf::settings().get(UrlSetting);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return isWebUrl(url) ? url : std::string();
}

std::string apiKey() {
    return pf::settings().get(KeySetting);
}

std::string join(std::string_view base, std::string_view pathAndQuery) {
    if (!isWebUrl(base)) return {};
    return std::string(base) + std::string(pathAndQuery);
}

}  // namespace pet::ServiceSettings
