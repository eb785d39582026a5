#pragma once
// The JSON the clients write and read: the chat-completion request, its reply, and the
// transcription. Readers ignore members they do not know and never throw.
#include <optional>
#include <string>
#include <string_view>

namespace pet {

// The chat-completion request for one message, members in their fixed order.
std::string DialogueRequestJson(std::string_view message);

struct DialogueReply {
    bool ok = false;          // the body is a JSON object
    std::string error;        // why not
    bool hasMessage = false;  // choices[0].message.content is there
    std::string content;
};
DialogueReply parseDialogueResponse(std::string_view body);

// The member "text" of a JSON object; nullopt and `why` otherwise.
std::optional<std::string> parseTranscription(std::string_view body, std::string& why);

}  // namespace pet
