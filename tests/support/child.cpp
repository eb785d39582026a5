/*
 * Reaps a forked child and folds its wait status into one number.
 */
#include "tests/support/child.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace testing_support {

ChildGuard::~ChildGuard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    wait();
}

int ChildGuard::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    // Forgetting the pid makes a second wait() return -1 and keeps the destructor from signalling
    // a number the system may have reused.
    pid_ = -1;
    return r < 0 ? -1 : status;
}

int exitCode(int waitStatus) {
    if (waitStatus == -1) return -1;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 1000 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace testing_support
