#pragma once
// A loopback TCP server that answers every connection with bytes of the test's choosing: as they
// are, a byte at a time, or not at all. It makes the faults an HTTP library will not (a hung
// answer, a trickle, a body cut short, a redirect elsewhere). Bounded: it takes a fixed number of
// connections, holds none longer than kMaxHoldSeconds, and stop() joins every thread it started.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ScriptedServer {
public:
    static constexpr int kMaxHoldSeconds = 30;

    struct Reply {
        std::string bytes;  // written as they are: status line, headers, body
        int trickleMs = 0;  // a pause before each byte
        bool hang = false;  // read the request, then say nothing until stop()
    };
    // "HTTP/1.1 <status>" with a Content-Length (or `extraHeaders` in its place when they name
    // the framing), "Connection: close" and the body.
    static Reply http(int status, const std::string& body, const std::string& extraHeaders = "");

    // `address` must be a loopback address (127.x.y.z).
    explicit ScriptedServer(std::string address = "127.0.0.1", int maxConnections = 16);
    ~ScriptedServer() { stop(); }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool start();
    void stop();
    // The reply to every request, or to those whose path (without the query) is `path`.
    void setReply(Reply reply);
    void setReply(const std::string& path, Reply reply);
    std::string url() const { return "http://" + address_ + ":" + std::to_string(port_); }
    int port() const { return port_; }
    // Connections accepted so far, and each request as read (head and body).
    int connections() const { return accepted_; }
    std::vector<std::string> requests() const;

private:
    void acceptLoop();
    void serve(int fd);
    bool stopping() const { return stopping_; }

    std::string address_;
    int maxConnections_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    Reply reply_;
    std::map<std::string, Reply> byPath_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
};

}  // namespace testing_support
