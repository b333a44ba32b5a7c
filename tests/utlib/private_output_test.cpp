// Whole files written through a temporary file and a rename: exact
// permission bits, nothing left behind, and the old file kept on failure.
#include "utlib/files.h"
#include "utlib/private_file.h"

#include "child_process.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Fixture whose scratch directory is new for each test, because GoogleTest builds a fresh object
// every time, and is removed with that object. The helpers forward to ScratchDir to keep the tests
// short.
class PrivateOutputTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. With an empty directory name, path("key") would be
    // "/key", in the root directory.
    void SetUp() override { ASSERT_TRUE(scratch_.ok()); }

    std::string path(const std::string &name) const { return scratch_.path(name); }
    std::string make_file(const std::string &name, const std::string &content, mode_t mode) const
    {
        return scratch_.make_file(name, content, mode);
    }
    static std::string content_of(const std::string &p) { return ScratchDir::content_of(p); }
    static mode_t mode_of(const std::string &p) { return ScratchDir::mode_of(p); }
    Strings names() const { return scratch_.names(); }

    ScratchDir scratch_{"private_output"};
    // Bound to the string inside scratch_, so it must stay declared after it: members are
    // initialised in declaration order.
    const std::string &dir_ = scratch_.dir();
};

// Four digits at least, as modes are usually written: 022 gives "0022" and 0 gives "0000". Used
// for file names and failure messages.
std::string octal(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

TEST_F(PrivateOutputTest, BitsAreTheModeWhateverTheUmask)
{
    const mode_t modes[] = {0600, 0400, 0640, 0644, 0666, 0700};
    // Passing the mode to open alone would not be enough: under 022 a mode of 0666 comes out as
    // 0644, and under 077 a 0640 comes out as 0600.
    for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        // The umask belongs to the whole process, so it is changed in the child. Failures are
        // gathered as text there and compared here; reading the mask back takes another umask
        // call, harmless at the end of the child.
        const std::string report = run_in_child([&] {
            umask(mask);
            std::string r;
            for (const mode_t mode : modes) {
                const std::string p = path("m" + octal(mask) + "_" + octal(mode));
                if (!write_private_file(p, "secret", mode))
                    r += "failed " + octal(mode) + ";";
                else if (mode_of(p) != mode || content_of(p) != "secret")
                    r += octal(mode) + " gave " + octal(mode_of(p)) + ";";
            }
            // The umask of the caller is left alone.
            if (umask(0) != mask)
                r += "umask changed;";
            return r.empty() ? "ok" : r;
        });
        EXPECT_EQ(report, "ok") << "umask " << octal(mask);
    }
}

TEST_F(PrivateOutputTest, ReplacesContentAndBitsAndLeavesNothingBehind)
{
    // The old text is longer so that overwriting in place without truncation would leave a visible
    // tail. Its 0644 differs from the 0600 expected below, so the bits cannot simply have been
    // carried over.
    const std::string p = make_file("key", "old content, longer than the new", 0644);
    ASSERT_TRUE(write_private_file(p, "new"));
    EXPECT_EQ(content_of(p), "new");
    EXPECT_EQ(mode_of(p), 0600u);
    // Empty content must still replace the file, giving one of length zero instead of leaving
    // "new" in place.
    ASSERT_TRUE(write_private_file(p, std::string_view(), 0640, true));
    EXPECT_EQ(content_of(p), "");
    EXPECT_EQ(mode_of(p), 0640u);

    // Every byte value, NUL included, and more than one write's worth.
    std::string bytes;
    // 131 is odd, so any 256 consecutive values of i give all 256 byte values. The largest
    // product, 299999 * 131, still fits an int.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 131);
    ASSERT_TRUE(write_private_file(path("binary"), bytes, 0600, true));
    EXPECT_EQ(content_of(path("binary")), bytes);
    EXPECT_EQ(names(), (Strings{"binary", "key"}));
}

TEST_F(PrivateOutputTest, NameInTheWorkingDirectory)
{
    // The working directory is also shared by the whole process, hence the child. Reading back
    // through the full path shows that the bare name landed in dir_.
    const std::string report = run_in_child([&] {
        if (chdir(dir_.c_str()) != 0)
            return std::string("chdir failed");
        if (!write_private_file("plain", "x", 0600))
            return std::string("write failed");
        return content_of(dir_ + "/plain");
    });
    EXPECT_EQ(report, "x");
    EXPECT_EQ(names(), (Strings{"plain"}));
}

// A name for a file that is renamed over path later: in path's directory
// (a rename cannot leave its file system), new on every call, and nothing
// made there until a file is written under it.
TEST_F(PrivateOutputTest, TemporaryNameBesideThePath)
{
    const struct {
        std::string path;
        std::string directory; // the start of the name
    } cases[] = {
        {path("key.bin"), dir_ + "/"},
        {"key.bin", ""},
        {"a/b/", "a/b/"},
    };
    for (const auto &c : cases) {
        const std::string first = private_temporary_name(c.path);
        const std::string second = private_temporary_name(c.path);
        EXPECT_NE(first, second) << c.path;
        for (const std::string &name : {first, second}) {
            // rfind with position 0 tests for a prefix. For "key.bin" the prefix is empty and
            // matches anything, so the next check carries that case: no slash may follow the
            // directory part.
            EXPECT_EQ(name.rfind(c.directory, 0), 0u) << name;
            EXPECT_EQ(name.find('/', c.directory.size()), std::string::npos) << name;
        }
    }
    const std::string staged = private_temporary_name(path("key.bin"));
    // Several names inside the directory have been asked for by now, and none of them may have
    // created a file.
    EXPECT_TRUE(names().empty());
    ASSERT_TRUE(write_private_file(staged, "secret", 0600));
    ASSERT_EQ(rename(staged.c_str(), path("key.bin").c_str()), 0);
    EXPECT_EQ(names(), Strings{"key.bin"});
    EXPECT_EQ(content_of(path("key.bin")), "secret");
}

TEST_F(PrivateOutputTest, MissingDirectoryCreatesNothing)
{
    // One and two missing levels: the write must fail, not create the parents.
    EXPECT_FALSE(write_private_file(path("missing/key"), "secret"));
    EXPECT_FALSE(write_private_file(path("missing/deeper/key"), "secret"));
    EXPECT_FALSE(file_exists(path("missing")));
    EXPECT_TRUE(names().empty());
}

TEST_F(PrivateOutputTest, SymlinkIsReplacedAndItsTargetUntouched)
{
    const std::string target = make_file("target", "target content", 0644);
    ASSERT_EQ(symlink(target.c_str(), path("link").c_str()), 0);
    ASSERT_TRUE(write_private_file(path("link"), "secret", 0600));

    struct stat info {};
    // lstat describes the name itself. stat would follow a surviving link and report its regular
    // target, hiding that the link was never replaced.
    ASSERT_EQ(lstat(path("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(content_of(path("link")), "secret");
    EXPECT_EQ(mode_of(path("link")), 0600u);
    EXPECT_EQ(content_of(target), "target content");
    EXPECT_EQ(mode_of(target), 0644u);

    // A dangling link is replaced the same way and creates no target.
    ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    // Opening the link for writing with O_CREAT would create "nowhere"; replacing the link does
    // not.
    ASSERT_TRUE(write_private_file(path("dangling"), "secret"));
    EXPECT_FALSE(file_exists(path("nowhere")));
    EXPECT_EQ(content_of(path("dangling")), "secret");
    EXPECT_EQ(names(), (Strings{"dangling", "link", "target"}));
}

TEST_F(PrivateOutputTest, FailedWriteKeepsTheOldFile)
{
    const std::string p = make_file("key", "old", 0640);
    // Writes beyond 3 bytes fail in a child with a file-size limit.
    const std::string report = run_in_child([&] {
        // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Once
        // ignored, the write fails with an error that write_private_file can report.
        signal(SIGXFSZ, SIG_IGN);
        // The text has 14 bytes, so a write can store 3 before it fails. That leaves a partial
        // temporary file to be removed, which the listing at the end checks. The limit stays in
        // the child.
        const rlimit limit{3, 3};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("setrlimit failed");
        // Covers an existing target and a new one: the first must keep its content and bits, the
        // second must not appear.
        return std::string(write_private_file(p, "new and longer", 0600) ? "written" : "failed") +
               (write_private_file(path("fresh"), "new and longer") ? " written" : " failed");
    });
    EXPECT_EQ(report, "failed failed");
    EXPECT_EQ(content_of(p), "old");
    EXPECT_EQ(mode_of(p), 0640u);
    EXPECT_EQ(names(), (Strings{"key"}));
}

TEST_F(PrivateOutputTest, FailedRenameKeepsWhatIsThere)
{
    // A directory cannot be replaced by a file; nor can a name under a file.
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    const std::string inner = make_file("dir/inner", "kept", 0644);
    EXPECT_FALSE(write_private_file(path("dir"), "secret"));
    // With the trailing slash the directory part is "dir/" itself, so a leftover temporary file
    // would lie beside inner; the listing of dir below would show it.
    EXPECT_FALSE(write_private_file(path("dir") + "/", "secret"));
    EXPECT_EQ(content_of(inner), "kept");
    EXPECT_EQ(list_dir(path("dir")), Strings{"inner"});
    const std::string file = make_file("file", "kept", 0644);
    // Here a regular file stands where a directory is needed, so nothing can be created below it.
    EXPECT_FALSE(write_private_file(file + "/below", "secret"));
    EXPECT_EQ(content_of(file), "kept");
    EXPECT_EQ(names(), (Strings{"dir", "file"}));
}

} // namespace
