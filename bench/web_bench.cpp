// 100 requests at once against a loopback server: on the desktop the pump never waits, so the
// longest frame shows what the transfers cost the frame loop; headless, the one pump that waits
// for all of them shows how well they overlap (about one server delay, not a hundred).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/log/log.h"
#include "platform/web/web.h"

namespace {

constexpr int kRequests = 100;
constexpr int kServerDelayMs = 20;

struct LoopbackServer {
    LoopbackServer() {
        // One worker per request, so that all 100 handlers can sleep their 20 ms side by side.
        // With fewer workers requests would queue in the server, and the timing would show its
        // limit instead of the client's.
        server.new_task_queue = [] { return new httplib::ThreadPool(kRequests); };
        server.Get("/api/whichlang", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kServerDelayMs));
            r.set_content("en-US", "text/plain");
        });
        // The system picks a free port here, before the thread starts, so url() has its final
        // value once the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop(), hence the thread of its own; the constructor
        // then polls until the server runs, so that no request goes out too early.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // stop() makes listen_after_bind() return, and only then can join() finish. A std::thread
        // destroyed while still joinable would end the program.
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/api/whichlang?text=hello"; }
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

void runBatch(benchmark::State& state, bool headless) {
    pf::log::setEcho(false);
    LoopbackServer server;
    pf::WebSettings settings;
    settings.headless = headless;
    pf::Web web(settings);
    using Clock = std::chrono::steady_clock;
    double longestFrame = 0, frames = 0, batches = 0;
    for (auto _ : state) {
        int done = 0;
        // The callbacks hold `done` by reference, so the loop below has to drain every request
        // before the iteration ends.
        for (int i = 0; i < kRequests; ++i)
            web.send(pf::WebRequest::get(server.url()), [&](pf::WebRequest& r) {
                if (r.result() == pf::WebResult::Success)
                    ++done;
                else
                    fprintf(stderr, "%s\n", r.errorLine().c_str());
            });
        while (web.outstanding() > 0) {
            // Only the pump is timed, not the sleep after it, and the maximum runs over all
            // batches.
            auto t0 = Clock::now();
            web.pump();
            longestFrame = std::max(longestFrame, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++frames;
            // A frame at 60 fps.
            if (!headless && web.outstanding() > 0) std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        if (done != kRequests) state.SkipWithError("a request failed");
        ++batches;
    }
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["frames_per_batch"] = frames / batches;
}

void BM_Web100ConcurrentDesktopPump(benchmark::State& state) {
    runBatch(state, false);
}
BENCHMARK(BM_Web100ConcurrentDesktopPump)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Web100ConcurrentHeadlessPump(benchmark::State& state) {
    runBatch(state, true);
}
BENCHMARK(BM_Web100ConcurrentHeadlessPump)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
