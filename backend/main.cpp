// petbackend: the local speech-and-language service on the loopback interface.
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

#include "backend/server.h"

int main(int argc, char** argv) {
    CLI::App app{"petbackend: the local speech-and-language service"};
    petbackend::ServerOptions options;
    app.add_option("--port", options.port, "port on 127.0.0.1 (0 or none: one the system picks)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--upstream", options.upstreamChatUrl,
                   "chat-completions endpoint to forward chat to (none: the offline responder answers); "
                   "its key comes from PET_UPSTREAM_KEY");
    CLI11_PARSE(app, argc, argv);
    if (const char* key = std::getenv("PET_UPSTREAM_KEY")) options.upstreamChatKey = key;

    // A client that hangs up mid-answer must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    // Blocked here so that only the waiting loop below sees them, not the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    petbackend::Server server(options);
    if (!server.start()) return 1;
    std::cout << "listening on " << server.baseUrl() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "petbackend: stopping on signal " << received << std::endl;
    // Requests still being read are dropped at once; an answer being worked out (a long
    // recognition cannot be interrupted, an upstream may be slow) gets a moment, then the
    // process ends without it.
    std::promise<void> stopped;
    auto done = stopped.get_future();
    std::thread stopper([&] {
        server.stop();
        stopped.set_value();
    });
    if (done.wait_for(std::chrono::milliseconds(1500)) == std::future_status::timeout) {
        std::cerr << "petbackend: dropped the requests still being answered" << std::endl;
        std::_Exit(0);
    }
    stopper.join();
    return 0;
}
