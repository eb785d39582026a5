#pragma once
// petbackend: the local speech-and-language service the game talks to over HTTP on the loopback
// interface (which language, translate, emotion, speech, recognise, chat completions).
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace petbackend {

struct ServerOptions {
    int port = 0;                          // 0: the operating system picks one
    std::string upstreamChatUrl;           // empty: the offline responder answers chat
    std::string upstreamChatKey;           // sent upstream as a bearer token; never logged
    std::size_t maxBodyBytes = 32u << 20;  // whatever the framing: 413 above it
    // A request, head and body, must arrive whole within this: a slower client gets a 408 and
    // is dropped, so that a few of them cannot hold every worker.
    std::chrono::milliseconds requestReadTime{5000};
    // Load the recognition model as the service starts; otherwise at prepareRecognizer() (the
    // game's does it when the chat opens) or at the first recognition.
    bool preloadRecognizer = true;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();  // stops and joins
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool start();  // binds 127.0.0.1 only, serves on its own thread; false + log on failure
    void stop();   // drops requests still being read; answers being worked out are finished
    // Loads the recognition model on a thread of its own, once a process, so that the first
    // question does not wait for it; a recognition asked meanwhile waits for the load.
    void prepareRecognizer();
    int port() const;             // the bound port once started
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace petbackend
