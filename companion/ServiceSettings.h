#pragma once
// Where the speech-and-language service and the chat completions are reached: the run's
// settings (pf::settings()), which the program fills from --service, PET_SERVICE_URL and
// PET_SERVICE_KEY, or with the address of the service it starts in-process. The key is a
// secret setting: logs and dumps show only whether it is set.
#include <string>
#include <string_view>

namespace pet::ServiceSettings {

inline constexpr std::string_view UrlSetting = "service.url";
inline constexpr std::string_view KeySetting = "service.key";

inline constexpr std::string_view ChatCompletionsPath = "/v1/chat/completions";

// The base address without a trailing slash; "" when none is set or it is not http(s), so that
// no request built on it can turn into a local file read.
std::string baseUrl();
std::string apiKey();
// An http:// or https:// address.
bool isWebUrl(std::string_view url);
// `base` + `pathAndQuery` when `base` is a web address, else "" (a request that fails at once).
std::string join(std::string_view base, std::string_view pathAndQuery);

}  // namespace pet::ServiceSettings
