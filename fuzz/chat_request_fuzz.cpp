// libFuzzer target: a chat-completions request body as the service's offline responder reads
// it. Every answer is JSON: the reply on 200, an error object on 400.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/chat.h"
#include "backend/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    petbackend::log::setSink([](petbackend::log::Level, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = petbackend::offlineChat(std::string(reinterpret_cast<const char*>(data), size));
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) __builtin_trap();
    if (answer.status == 200) {
        if (!body["choices"][0]["message"]["content"].is_string()) __builtin_trap();
    } else if (answer.status != 400 || !body.contains("error")) {
        __builtin_trap();
    }
    return 0;
}
