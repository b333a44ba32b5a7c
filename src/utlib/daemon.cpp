// Dropping privileges and detaching from the terminal.
#include "utlib/process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

int drop_privileges(const char *user)
{
    if (user == nullptr || *user == '\0')
        return -1;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry;
    passwd *found = nullptr;
    if (getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return -1;
    // The groups go first, while the process may still change them: else
    // root's supplementary groups would survive the switch.
    if (initgroups(user, entry.pw_gid) != 0 || setgid(entry.pw_gid) != 0 ||
        setuid(entry.pw_uid) != 0)
        return -1;
    return 0;
}

namespace {

// Forks; the parent ends at once. -1 when the fork fails.
int continue_in_child()
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid > 0)
        _exit(0);
    return 0;
}

} // namespace

int daemonize(int keep_dir, int keep_fds)
{
    if (continue_in_child() != 0 || setsid() < 0 || continue_in_child() != 0)
        return -1;
    if (keep_dir == 0 && chdir("/") != 0)
        return -1;
    if (keep_fds != 0)
        return 0;
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0)
        return -1;
    bool ok = true;
    for (int fd = 0; fd <= 2; ++fd)
        ok = ok && dup2(null_fd, fd) == fd;
    if (null_fd > 2)
        close(null_fd);
    return ok ? 0 : -1;
}
