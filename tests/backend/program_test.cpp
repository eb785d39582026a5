// The petbackend program: its first line names the address, and it stops cleanly on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "tests/backend/backend_support.h"
#include "tests/support/child.h"

namespace {

// Runs the real program once per signal. The child's standard output goes into a pipe, and the
// port is taken from the first line, since "--port 0" leaves the choice to the system.
TEST(BackendProgramTest, PrintsItsAddressFirstAndStopsOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        testing_support::ChildGuard child(fork());
        const pid_t pid = child.pid();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(PETBACKEND_PATH, PETBACKEND_PATH, "--port", "0", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // The parent gives up its write end, so fgets sees end of file if the child dies before
        // printing; with it open, the read would block for good.
        close(out[1]);
        std::unique_ptr<FILE, int (*)(FILE*)> readerOwner(fdopen(out[0], "r"), fclose);
        FILE* reader = readerOwner.get();
        char line[256] = {};
        ASSERT_NE(fgets(line, sizeof line, reader), nullptr);
        std::smatch m;
        const std::string first = line;
        ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)\n)"))) << first;
        httplib::Client client("127.0.0.1", std::stoi(m[1]));
        auto res = client.Get("/api/whichlang?text=hello");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "en-US");
        kill(pid, signal);
        EXPECT_EQ(testing_support::exitCode(child.wait()), 0) << signal;
    }
}

// 70000 is above 65535, the highest port. 2>&1 puts the error message into the pipe that popen
// reads.
TEST(BackendProgramTest, RefusesAPortOutOfRange) {
    const std::string command = std::string(PETBACKEND_PATH) + " --port 70000 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[512] = {};
    const auto n = fread(buffer, 1, sizeof buffer - 1, p);
    const int status = pclose(p);
    // CLI11's code for a value its check refused.
    EXPECT_EQ(testing_support::exitCode(status), 105);
    EXPECT_NE(std::string(buffer, n).find("port"), std::string::npos) << buffer;
}

}  // namespace
