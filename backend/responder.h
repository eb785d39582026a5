#pragma once
// The offline chat responder: short, kind, child-safe replies from a curated set of topics, for
// when no upstream chat service is configured.
#include <string>
#include <string_view>
#include <vector>

namespace petbackend {

struct Topic {
    const char* name;
    std::vector<std::string> keywords;  // lower case; English words, or Chinese found as substrings
    std::vector<std::string> replies;
    bool chinese = false;  // keywords and replies are Chinese
};

// Every topic, the gentle defaults last ("default", "default-zh").
const std::vector<Topic>& responderTopics();

struct OfflineReply {
    std::string topic;
    std::string text;
};

// The reply to one message: the topic whose keywords match best (a keyword of five letters or
// more also matches with one letter wrong, and simple endings are ignored), and among its
// replies one picked by a hash of the message, so the same message always gets the same reply.
// Chinese messages get Chinese replies.
OfflineReply offlineReply(std::string_view message);

}  // namespace petbackend
