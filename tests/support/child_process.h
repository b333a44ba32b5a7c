// Runs a test step in a forked child, for steps that change the whole
// process (umask, user ids, sessions) and must not touch the test runner,
// or that are to be cut short by a kill.
#ifndef VARNOK_TESTS_CHILD_PROCESS_H
#define VARNOK_TESTS_CHILD_PROCESS_H

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <functional>
#include <string>

// The text that body returns, sent back through a pipe; "child failed" when
// the fork did not work or the child died. Whichever process returns from
// body reports (after daemonize that is the detached grandchild), then ends
// with _exit so that no test-framework code runs twice.
inline std::string run_in_child(const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "child failed: pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string report = body();
        std::size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[256];
    ssize_t n;
    while (pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            report.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return "child failed";
    return report;
}

// Runs body in a forked child and ends the child with SIGKILL once delay_ns
// nanoseconds have passed, unless it ended by itself first (it then ends
// with _exit (0) after body). True when the kill ended it, false when it
// had ended by itself; either way it is gone on return.
inline bool killed_in_child(const std::function<void()> &body, long long delay_ns)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    if (pid < 0)
        return false;
    struct timespec delay {
        static_cast<time_t>(delay_ns / 1000000000), static_cast<long>(delay_ns % 1000000000)
    };
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

#endif
