#pragma once
// Child processes of tests: reaped on every path, so a failed assertion never leaves one running.
#include <sys/types.h>

#include <string>

namespace testing_support {

// Owns a forked child: the destructor kills (SIGKILL) and waits for it unless wait() already
// reaped it.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid = -1) : pid_(pid) {}
    ~ChildGuard();
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the child; its wait status, or -1 when there is none or the wait failed.
    int wait();

private:
    pid_t pid_;
};

// A wait status as one number that tells a refusal from a crash: the exit code (0–255), or
// 1000 + the signal that ended the process, or -1 for anything else.
int exitCode(int waitStatus);

}  // namespace testing_support
