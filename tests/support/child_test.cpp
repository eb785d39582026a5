/*
 * Forks real children to check that ChildGuard leaves none behind and that exitCode keeps exits
 * and signals apart.
 */
#include "tests/support/child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

TEST(ChildGuardTest, AChildLeftRunningIsKilledAndReaped) {
    pid_t pid = -1;
    {
        testing_support::ChildGuard child(fork());
        pid = child.pid();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }  // as when an assertion returns early
    errno = 0;
    // A zombie would still return its pid here; ECHILD shows the guard's destructor has already
    // reaped it.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildGuardTest, ExitCodesTellARefusalFromACrash) {
    for (int code : {0, 1, 2}) {
        testing_support::ChildGuard child(fork());
        ASSERT_GE(child.pid(), 0);
        // _exit ends the forked copy at once, without running the test program's own exit
        // handlers.
        if (child.pid() == 0) _exit(code);
        EXPECT_EQ(testing_support::exitCode(child.wait()), code);
    }
    testing_support::ChildGuard child(fork());
    ASSERT_GE(child.pid(), 0);
    if (child.pid() == 0) std::abort();  // not SIGSEGV: the sanitizers turn that into an exit
    EXPECT_EQ(testing_support::exitCode(child.wait()), 1000 + SIGABRT);
}

}  // namespace
