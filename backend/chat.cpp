/*
 * Answers chat-completions requests either locally or by passing them to an upstream service.
 * offlineChat checks the JSON body, hands the last user message to offlineReply and wraps the
 * result in the service's response shape. For the other route, parseUpstream turns the configured
 * address into a host part and a path, which forwardChat takes inside its settings. Failures come
 * back as a ChatAnswer with an HTTP status and a JSON error object, so a caller handles both
 * routes alike.
 */
#include "backend/chat.h"

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "backend/log.h"
#include "backend/responder.h"

namespace petbackend {

namespace {

using nlohmann::json;

std::string errorBody(const std::string& message, const char* type) {
    return json{{"error", {{"message", message}, {"type", type}}}}.dump();
}

ChatAnswer badRequest(const std::string& message) {
    return {400, "application/json", errorBody(message, "invalid_request_error")};
}

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// result depends on the text alone, so equal questions get equal ids.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A rough count in the way the service's usage figures are read: about one per word.
int roughTokens(std::string_view text) {
    int n = 0;
    bool inWord = false;
    for (unsigned char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        // A word is counted at its first character, so runs of blanks add nothing: "hi  there"
        // gives 2. Text without blanks counts as one word, however long.
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

}  // namespace

ChatAnswer offlineChat(const std::string& requestBody) {
    // With false as the third argument a syntax error yields a discarded value instead of an
    // exception.
    const json request = json::parse(requestBody, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return badRequest("the body is not a JSON object");
    const auto messages = request.find("messages");
    if (messages == request.end() || !messages->is_array() || messages->empty())
        return badRequest("\"messages\" must be a non-empty array");
    // Points into `request`, which must stay alive and unchanged while it is used. The loop has no
    // early exit, so the last user message wins and every message has its role checked, even those
    // after it.
    const json* question = nullptr;
    for (const auto& m : *messages) {
        if (!m.is_object() || !m.contains("role") || !m["role"].is_string())
            return badRequest("every message needs a \"role\"");
        if (m["role"] == "user") question = &m;
    }
    if (!question) return badRequest("no message with role \"user\"");
    const auto content = question->find("content");
    if (content == question->end() || !content->is_string())
        return badRequest("the user message has no text \"content\"");
    const std::string text = content->get<std::string>();
    const OfflineReply reply = offlineReply(text);
    // The prefix takes 17 characters, the hash 16 and the terminator 1, so 34 of the 40 bytes are
    // used.
    char id[40];
    std::snprintf(id, sizeof id, "chatcmpl-offline-%016llx", static_cast<unsigned long long>(fnv1a(text)));
    const int promptTokens = roughTokens(text), replyTokens = roughTokens(reply.text);
    // "created" is 0: the same question always gets the same answer, byte for byte.
    const json answer = {
        {"id", id},
        {"object", "chat.completion"},
        {"created", 0},
        {"model", "petbackend-offline"},
        {"choices", json::array({{{"index", 0},
                                  {"message", {{"role", "assistant"}, {"content", reply.text}}},
                                  {"finish_reason", "stop"}}})},
        {"usage",
         {{"prompt_tokens", promptTokens},
          {"completion_tokens", replyTokens},
          {"total_tokens", promptTokens + replyTokens}}},
    };
    return {200, "application/json", answer.dump()};
}

std::optional<UpstreamAddress> parseUpstream(const std::string& url) {
    std::string scheme;
    std::size_t at = 0;
    if (url.starts_with("https://")) {
        scheme = "https", at = 8;
    } else if (url.starts_with("http://")) {
        scheme = "http", at = 7;
    } else {
        return std::nullopt;
    }
    const std::size_t pathAt = url.find_first_of("/?#", at);
    const std::string authority = url.substr(at, pathAt == std::string::npos ? std::string::npos : pathAt - at);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    // The authority and the path end up in the request's header lines, where a blank or line break
    // would split them. Non-ASCII bytes are refused too, so such addresses must be given in
    // encoded form.
    for (unsigned char c : authority)
        if (c <= ' ' || c >= 0x7F) return std::nullopt;
    UpstreamAddress address;
    address.schemeHostPort = scheme + "://" + authority;
    address.path = pathAt == std::string::npos ? "" : url.substr(pathAt);
    if (address.path.starts_with("#")) address.path.clear();
    if (auto hash = address.path.find('#'); hash != std::string::npos) address.path.resize(hash);
    if (address.path.empty() || address.path == "/") address.path = "/v1/chat/completions";
    // The line above has replaced an empty path, so front() has a character to read.
    if (address.path.front() == '?') address.path = "/v1/chat/completions" + address.path;
    for (unsigned char c : address.path)
        if (c <= ' ' || c >= 0x7F) return std::nullopt;
    return address;
}

ChatAnswer forwardChat(const UpstreamSettings& upstream, const std::string& requestBody) {
    // Logged without its query, where some services expect a key.
    const std::string& path = upstream.address.path;
    const std::string where = upstream.address.schemeHostPort + path.substr(0, path.find('?'));
    httplib::Client client(upstream.address.schemeHostPort);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    client.enable_server_certificate_verification(true);
#endif
    client.set_connection_timeout(upstream.connectSeconds, 0);
    client.set_read_timeout(upstream.answerSeconds, 0);
    client.set_write_timeout(upstream.answerSeconds, 0);

    httplib::Request req;
    req.method = "POST";
    req.path = upstream.address.path;
    req.body = requestBody;
    req.set_header("Content-Type", "application/json");
    req.set_header("Accept", "application/json");
    if (!upstream.key.empty()) req.set_header("Authorization", "Bearer " + upstream.key);
    std::string received;
    bool tooLarge = false;
    // Returning false aborts the transfer. The size is checked before appending, so `received`
    // never grows past the limit; an answer of exactly maxAnswerBytes still passes, while a limit
    // left at 0 refuses any content.
    req.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
        if (received.size() + length > upstream.maxAnswerBytes) {
            tooLarge = true;
            return false;
        }
        received.append(data, length);
        return true;
    };

    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client.send(req, res, error);
    // Comes before the check of `sent`, because the aborted transfer also makes send fail and
    // would be reported as an unreachable service.
    if (tooLarge) {
        log::error("chat: the answer from " + where + " is larger than " + std::to_string(upstream.maxAnswerBytes) +
                   " bytes");
        return {502, "application/json",
                errorBody("the upstream chat service answered more than " + std::to_string(upstream.maxAnswerBytes) +
                              " bytes",
                          "upstream_error")};
    }
    if (!sent) {
        // An answer that takes too long shows up as a read error, so read errors are answered with
        // 504, like connection time-outs. Other failures give 502.
        const bool timedOut = error == httplib::Error::ConnectionTimeout || error == httplib::Error::Read;
        log::error("chat: the upstream chat service at " + where + " failed: " + httplib::to_string(error));
        return {timedOut ? 504 : 502, "application/json",
                errorBody("the upstream chat service " + std::string(timedOut ? "did not answer" : "is unreachable") +
                              " (" + httplib::to_string(error) + ")",
                          "upstream_error")};
    }
    // Only logged: the caller still gets the upstream's own status and body.
    if (res.status < 200 || res.status >= 300)
        log::warning("chat: the upstream chat service answered HTTP " + std::to_string(res.status));
    std::string type = res.get_header_value("Content-Type");
    if (type.empty()) type = "application/json";
    return {res.status, type, std::move(received)};
}

}  // namespace petbackend
