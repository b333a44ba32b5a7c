// Runs a test step in a forked child, for steps that change the whole
// process (umask, user ids, sessions) and must not touch the test runner.
#ifndef VARNOK_TESTS_CHILD_PROCESS_H
#define VARNOK_TESTS_CHILD_PROCESS_H

#include <sys/wait.h>
#include <unistd.h>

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

#endif
