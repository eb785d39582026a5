#pragma once
// A loopback HTTP server of our own inside the test (cpp-httplib on its own threads): set the
// handlers, start it, point the client at url().
#include <httplib.h>

#include <string>
#include <thread>

namespace testing_support {

class FakeServer {
public:
    FakeServer() = default;
    ~FakeServer() { stop(); }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    httplib::Server& http() { return server_; }
    // Binds 127.0.0.1 on a port the system picks and serves until stop().
    bool start();
    void stop();
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A port nothing listens on (bound once, then closed): connections are refused.
    static int closedPort();

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace testing_support
