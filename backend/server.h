#pragma once
// petbackend: the local speech-and-language service the game talks to over HTTP on the loopback
// interface (which language, translate, emotion, speech, recognise, chat completions).
#include <cstddef>
#include <memory>
#include <string>

namespace petbackend {

struct ServerOptions {
    int port = 0;                 // 0: the operating system picks one
    std::string upstreamChatUrl;  // empty: the offline responder answers chat
    std::string upstreamChatKey;  // sent upstream as a bearer token; never logged
    std::size_t maxBodyBytes = 32u << 20;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();  // stops and joins
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool start();  // binds 127.0.0.1 only, serves on its own thread; false + log on failure
    void stop();
    int port() const;             // the bound port once started
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace petbackend
