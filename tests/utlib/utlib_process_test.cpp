// Process utilities. Whatever changes the process (user ids, sessions,
// limits, the time zone) runs in a forked child.
#include "utlib/process.h"

#include "varnok_settings.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// The exit-on-exhaustion tests need allocations that fail instead of aborting.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

TEST(LocalTime, Formats)
{
    const std::string report = run_in_child([] {
        std::string r;
        for (const char *zone : {"UTC0", "XYZ-2"}) {
            setenv("TZ", zone, 1);
            tzset();
            char buf[64];
            std::memset(buf, 'x', sizeof buf);
            r += std::to_string(format_local_time(1234567890, buf)) + " " + buf;
            r += std::all_of(buf + std::strlen(buf), buf + sizeof buf,
                             [](char c) { return c == '\0'; })
                     ? ";"
                     : " not cleared;";
        }
        return r;
    });
    // 1234567890 is 2009-02-13 23:31:30 UTC.
    EXPECT_EQ(report, "0 2009-02-13 23:31:30;0 2009-02-14 01:31:30;");

    char buf[64];
    EXPECT_EQ(format_local_time(0, nullptr), -1);
    // A year beyond what struct tm can hold.
    EXPECT_EQ(format_local_time(static_cast<std::time_t>(LLONG_MAX), buf), -1);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Banner, WrittenToStandardErrorThenExits)
{
    const std::string report = run_in_child([] {
        int fds[2];
        if (pipe(fds) != 0)
            return std::string("pipe failed");
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 2);
            print_server_banner();
        }
        close(fds[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n" + text;
    });
    EXPECT_EQ(report, std::string("exit 0\nBrastow 3.3 (dev)\nBuilt on Oct 24 2013\n") +
                          VARNOK_SETTING_RIGHTS_NOTICE + "\n");
}

TEST(Allocation, ExitsWhenMemoryRunsOut)
{
    void *p = xmalloc_or_exit(16);
    std::memset(p, 1, 16);
    std::free(p);
    auto *zeros = static_cast<unsigned char *>(xcalloc_or_exit(4, 4));
    EXPECT_TRUE(std::all_of(zeros, zeros + 16, [](unsigned char b) { return b == 0; }));
    std::free(zeros);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(xmalloc_or_exit(SIZE_MAX), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(xcalloc_or_exit(SIZE_MAX, 2), ::testing::ExitedWithCode(255), "");
}

TEST(DropPrivileges, RefusesBadNames)
{
    const std::string report = run_in_child([] {
        std::string r;
        for (const char *user : {static_cast<const char *>(nullptr), "", "no-such-user-varnok"})
            r += std::to_string(drop_privileges(user)) + ";";
        return r + std::to_string(getuid());
    });
    EXPECT_EQ(report, "-1;-1;-1;" + std::to_string(getuid()));
}

TEST(DropPrivileges, SwitchesUserAndAllGroups)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "drop_privileges can only succeed as root; tests run as uid " << geteuid();
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "no user named nobody on this system";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    const std::string report = run_in_child([] {
        // Root's own groups, which must not survive the switch.
        const gid_t root_groups[] = {0, 1, 2};
        if (setgroups(3, root_groups) != 0)
            return std::string("setgroups failed");
        std::string r = std::to_string(drop_privileges("nobody"));
        r += " uid " + std::to_string(getuid()) + "/" + std::to_string(geteuid());
        r += " gid " + std::to_string(getgid()) + "/" + std::to_string(getegid());
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
        getgroups(static_cast<int>(groups.size()), groups.data());
        for (const gid_t g : groups)
            r += g <= 2 ? " kept group " + std::to_string(g) : "";
        r += setuid(0) == 0 ? " root regained" : "";
        return r;
    });
    EXPECT_EQ(report, "0 uid " + std::to_string(uid) + "/" + std::to_string(uid) + " gid " +
                          std::to_string(gid) + "/" + std::to_string(gid));
}

// Device and inode of what fd refers to, "closed" for a closed descriptor.
std::string identity_of_fd(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return "closed";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::string identity_of_path(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)
                                  : "missing";
}

// What a detached process sees, reported from the process that daemonize
// returned in.
std::string describe_daemon(int result)
{
    char cwd[4096] = "?";
    if (getcwd(cwd, sizeof cwd) == nullptr)
        std::strcpy(cwd, "?");
    std::string r = "result " + std::to_string(result) + " cwd " + cwd;
    r += getsid(0) == getpid() ? " session leader" : "";
    for (int fd = 0; fd <= 2; ++fd)
        r += " " + identity_of_fd(fd);
    return r;
}

TEST(Daemonize, DetachesAndRedirects)
{
    const pid_t own_session = getsid(0);
    const std::string null_device = identity_of_path("/dev/null");
    const std::string report = run_in_child([own_session] {
        const int result = daemonize(0, 0);
        std::string r = describe_daemon(result);
        return r + (getsid(0) == own_session ? " same session" : "");
    });
    EXPECT_EQ(report, "result 0 cwd / " + null_device + " " + null_device + " " + null_device);
}

TEST(Daemonize, KeepsDirectoryAndDescriptors)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string expected = std::string("result 0 cwd ") + cwd;
    for (int fd = 0; fd <= 2; ++fd)
        expected += " " + identity_of_fd(fd);
    EXPECT_EQ(run_in_child([] { return describe_daemon(daemonize(1, 1)); }), expected);
}

TEST(Daemonize, FailsWhenDevNullCannotBeOpened)
{
    const std::string report = run_in_child([] {
        // Every descriptor below the limit is in use, so the open must fail.
        const int lowest_free = dup(0);
        if (lowest_free < 0)
            return std::string("dup failed");
        close(lowest_free);
        const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("setrlimit failed");
        return "result " + std::to_string(daemonize(1, 0));
    });
    EXPECT_EQ(report, "result -1");
}

} // namespace
