#pragma once
// The chat-completions route: forwarded to an upstream service when one is configured, answered
// by the offline responder otherwise.
#include <cstddef>
#include <optional>
#include <string>

namespace petbackend {

struct ChatAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

// The offline answer to a chat-completions request body, in the service's response shape:
// {"id", "object": "chat.completion", "created", "model", "choices": [{"index", "message":
// {"role": "assistant", "content"}, "finish_reason"}], "usage"}. The reply answers the last
// "user" message. A body that is not such a request gets a 400 with an error object.
ChatAnswer offlineChat(const std::string& requestBody);

// Where upstream requests go, from the configured address.
struct UpstreamAddress {
    std::string schemeHostPort;  // "https://api.example.com" or "http://127.0.0.1:8080"
    std::string path;            // "/v1/chat/completions" when the address gave none
};
// nullopt when the address is not an http(s) URL, or carries credentials (the key has its own
// setting, so that it never sits in an address that gets logged).
std::optional<UpstreamAddress> parseUpstream(const std::string& url);

struct UpstreamSettings {
    UpstreamAddress address;
    std::string key;  // bearer token; never logged
    std::size_t maxAnswerBytes = 0;
    int connectSeconds = 10;
    int answerSeconds = 60;
};

// Forwards a chat-completions request body and returns the upstream's status and body as they
// came. An upstream that cannot be reached, times out or answers too much gives a 502 (504 for
// a time-out) with an error object that says so.
ChatAnswer forwardChat(const UpstreamSettings& upstream, const std::string& requestBody);

}  // namespace petbackend
