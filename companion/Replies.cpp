/*
 * Builds the chat request and reads the two kinds of reply with nlohmann::json. Both readers parse
 * with exceptions off and check a member's type before using it, so an unexpected body comes back
 * as an error or an absent message instead of a throw.
 */
#include "companion/Replies.h"

#include <nlohmann/json.hpp>

namespace pet {

std::string DialogueRequestJson(std::string_view message) {
    // ordered_json writes members in the order they are added; plain json would sort them by name.
    nlohmann::ordered_json j;
    j["model"] = "gpt-3.5-turbo";
    j["max_tokens"] = 256;
    j["temperature"] = 0.7;
    j["top_p"] = 1.0;
    j["presence_penalty"] = 0.0;
    j["frequency_penalty"] = 0.0;
    nlohmann::ordered_json m;
    m["role"] = "user";
    m["content"] = std::string(message);
    j["messages"] = nlohmann::ordered_json::array({m});
    // Invalid UTF-8 in the message is replaced rather than failing the request.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

DialogueReply parseDialogueResponse(std::string_view body) {
    DialogueReply r;
    auto j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.error = body.empty() ? "the reply is empty" : "the reply is not a JSON object";
        return r;
    }
    // An object without a usable choice still counts as ok: {"choices":[]} gives ok true and
    // hasMessage false, so the two flags must be checked separately. Only a message without string
    // content turns ok back to false.
    r.ok = true;
    auto choices = j.find("choices");
    if (choices == j.end() || !choices->is_array() || choices->empty()) return r;
    const auto& first = (*choices)[0];
    if (!first.is_object()) return r;
    auto message = first.find("message");
    if (message == first.end() || !message->is_object()) return r;
    auto content = message->find("content");
    if (content == message->end() || !content->is_string()) {
        r.ok = false;
        r.error = "the reply's message has no text content";
        return r;
    }
    r.hasMessage = true;
    r.content = content->get<std::string>();
    return r;
}

std::optional<std::string> parseTranscription(std::string_view body, std::string& why) {
    auto j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = body.empty() ? "the reply is empty" : "the reply is not a JSON object";
        return std::nullopt;
    }
    auto text = j.find("text");
    if (text == j.end() || !text->is_string()) {
        why = "the reply has no \"text\"";
        return std::nullopt;
    }
    // On success `why` is left untouched, and an empty "text" gives an empty string, not nullopt.
    return text->get<std::string>();
}

}  // namespace pet
