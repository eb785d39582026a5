// libFuzzer target: a chat-completion reply body, and the texts taken from it (trimming, the
// emotion label, the language prefix).
#include <cstddef>
#include <cstdint>
#include <string>

#include "companion/BackendApi.h"
#include "companion/GetOpenAIChat.h"
#include "companion/Replies.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pf::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    pet::DialogueReply reply = pet::parseDialogueResponse(body);
    static pet::GetOpenAIChat chat;
    std::string text = reply.hasMessage ? reply.content : body;
    std::string trimmed = chat.GetTrimText(text);
    // Trimming may only cut from the end: for the text "abc" a result of "ab" passes, while "bc"
    // or "abcd" traps.
    if (trimmed.size() > text.size() || text.compare(0, trimmed.size(), trimmed) != 0) __builtin_trap();
    (void)pet::BackendApi::emotionLabel(body);
    // The result must be an exact byte prefix of the body, so a cut that replaced or re-encoded a
    // malformed byte would trap below. A body of fewer than 10 units may come back whole.
    std::string prefix = pet::BackendApi::firstUtf16Units(body, 10);
    if (body.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
    (void)pet::DialogueRequestJson(body);
    return 0;
}
