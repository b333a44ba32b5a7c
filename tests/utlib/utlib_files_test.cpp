// File and directory utilities, text files and private files, each test in
// its own temporary directory.
#include "utlib/files.h"
#include "utlib/private_file.h"
#include "utlib/strings.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/utlib_files.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string make_file(const std::string &name, const std::string &content,
                          mode_t mode = 0644) const
    {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        chmod(p.c_str(), mode);
        return p;
    }

    static std::string content_of(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static mode_t mode_of(const std::string &p)
    {
        struct stat info {};
        return stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    std::string dir_;
};

// Bytes of every value, longer than one read chunk.
std::string binary_content()
{
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7);
    return bytes;
}

TEST(Paths, BaseAndDirName)
{
    struct Case {
        const char *path, *base, *dir;
    } const cases[] = {
        {"a/b/c.txt", "c.txt", "a/b"},
        {"c.txt", "c.txt", ""},
        {"a/b/", "a/b/", "a/b"},
        {"a\\b", "b", "a"},
        {"a/b\\c", "b\\c", "a"},
        {"a\\b\\", "a\\b\\", "a\\b"},
        {"/c", "c", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
        EXPECT_EQ(dir_name(c.path), c.dir) << c.path;
    }
}

TEST_F(FilesTest, KindsOfPaths)
{
    const std::string file = make_file("f", "x");
    const std::string link = path("link");
    const std::string dangling = path("dangling");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(path("missing").c_str(), dangling.c_str()), 0);

    struct Case {
        std::string path;
        bool exists, directory, regular;
    } const cases[] = {
        {file, true, false, true},
        {link, true, false, true},
        {dir_, true, true, false},
        {dangling, false, false, false},
        {path("missing"), false, false, false},
        {"", false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(file_exists(c.path), c.exists) << c.path;
        EXPECT_EQ(is_directory(c.path), c.directory) << c.path;
        EXPECT_EQ(is_regular_file(c.path), c.regular) << c.path;
    }
}

TEST_F(FilesTest, SizesAndTimes)
{
    const std::string file = make_file("f", "12345");
    const timeval times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    EXPECT_EQ(file_size(file), 5);
    EXPECT_EQ(file_mtime(file), 1234567890);
    EXPECT_EQ(file_size(make_file("empty", "")), 0);
    for (const std::string &p : {dir_, path("missing"), std::string()}) {
        EXPECT_EQ(file_size(p), -1) << p;
        EXPECT_EQ(file_mtime(p), -1) << p;
    }
}

TEST_F(FilesTest, RenameAndRemove)
{
    EXPECT_FALSE(rename_file(path("missing"), path("other")));
    const std::string from = make_file("from", "data");
    EXPECT_TRUE(rename_file(from, path("to")));
    EXPECT_FALSE(file_exists(from));
    EXPECT_EQ(content_of(path("to")), "data");

    EXPECT_FALSE(remove_file(path("missing")));
    EXPECT_FALSE(remove_file(""));
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    EXPECT_FALSE(remove_file(path("sub")));
    EXPECT_TRUE(is_directory(path("sub")));
    EXPECT_TRUE(remove_file(path("to")));
    EXPECT_FALSE(file_exists(path("to")));
}

TEST_F(FilesTest, WorkingDirectory)
{
    const std::string report = run_in_child([this] {
        std::string r = change_dir("") ? "empty changed;" : "";
        r += change_dir(path("missing")) ? "missing changed;" : "";
        r += change_dir(dir_) ? "" : "change failed;";
        return r + current_dir();
    });
    EXPECT_EQ(report, std::filesystem::canonical(dir_).string());
}

TEST_F(FilesTest, MakeDirs)
{
    const std::string top = path("x/y/z");
    EXPECT_TRUE(make_dirs(top, 0700));
    for (const char *name : {"x", "x/y", "x/y/z"}) {
        EXPECT_TRUE(is_directory(path(name))) << name;
        EXPECT_EQ(mode_of(path(name)), 0700u) << name;
    }
    EXPECT_TRUE(make_dirs(top, 0755));
    EXPECT_EQ(mode_of(top), 0700u);
    EXPECT_TRUE(make_dirs(path("p//q/"), 0755));
    EXPECT_TRUE(is_directory(path("p/q")));
    EXPECT_FALSE(make_dirs("", 0755));

    make_file("x/file", "");
    EXPECT_FALSE(make_dirs(path("x/file/deeper"), 0755));
    EXPECT_FALSE(file_exists(path("x/file/deeper")));
}

TEST_F(FilesTest, ListDir)
{
    make_file("a.txt", "");
    make_file(".hidden", "");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    Strings names = list_dir(dir_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{".hidden", "a.txt", "sub/"}));
    EXPECT_EQ(list_dir(path("sub")), Strings{});
    EXPECT_EQ(list_dir(path("a.txt")), Strings{});
    EXPECT_EQ(list_dir(path("missing")), Strings{});
    EXPECT_EQ(list_dir(""), Strings{});
}

TEST_F(FilesTest, CopyFile)
{
    const std::string content = binary_content();
    const std::string src = make_file("src", content, 0640);
    EXPECT_TRUE(copy_file(src, path("new"), 0));
    EXPECT_EQ(content_of(path("new")), content);

    const std::string old = make_file("old", "old content");
    EXPECT_FALSE(copy_file(src, old, 0));
    EXPECT_FALSE(copy_file(src, old, 2));
    EXPECT_EQ(content_of(old), "old content");
    const std::string small = make_file("small", "tiny");
    EXPECT_TRUE(copy_file(small, old, 1));
    EXPECT_EQ(content_of(old), "tiny");

    EXPECT_FALSE(copy_file(dir_, path("from_dir"), 1));
    EXPECT_FALSE(copy_file(path("missing"), path("from_missing"), 1));
    EXPECT_FALSE(file_exists(path("from_dir")));
    EXPECT_FALSE(copy_file(src, path("missing/dst"), 1));
}

TEST_F(FilesTest, CopyFileOntoItself)
{
    const std::string src = make_file("src", "keep me");
    ASSERT_EQ(link(src.c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(symlink(src.c_str(), path("soft").c_str()), 0);
    for (const std::string &dst : {src, path("hard"), path("soft"), dir_ + "/./src"}) {
        EXPECT_FALSE(copy_file(src, dst, 1)) << dst;
        EXPECT_EQ(content_of(src), "keep me") << dst;
    }
}

// Write errors come from a file-size limit of 3 bytes, set in a child.
std::string with_file_size_limit(const std::function<std::string()> &body)
{
    return run_in_child([&body] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{3, 3};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? body() : "setrlimit failed";
    });
}

TEST_F(FilesTest, CopyFileReportsReadAndWriteErrors)
{
    // Reading /proc/self/mem at offset 0 fails.
    EXPECT_FALSE(copy_file("/proc/self/mem", path("dst"), 1));
    const std::string src = make_file("src", "more than three bytes");
    EXPECT_EQ(
        with_file_size_limit([&] { return copy_file(src, path("dst"), 1) ? "copied" : "failed"; }),
        "failed");
}

TEST_F(FilesTest, CopiedAndWrittenFilesIgnoreTheUmask)
{
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        const std::string report = run_in_child([&] {
            umask(mask);
            std::string r;
            const auto check = [&r](const std::string &p, mode_t expected) {
                char bits[16];
                std::snprintf(bits, sizeof bits, "%o", static_cast<unsigned>(mode_of(p)));
                if (mode_of(p) != expected)
                    r += base_name(p) + " has " + bits + ";";
            };
            const std::string tag = "umask" + std::to_string(mask) + "_";
            for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
                const std::string written = path(tag + "written" + std::to_string(mode));
                const std::string copied = path(tag + "copied" + std::to_string(mode));
                if (!write_text_file("secret", written, std::ios::out, mode) ||
                    !copy_file(written, copied, 0))
                    r += "write or copy failed;";
                check(written, mode);
                check(copied, mode);
            }
            // An existing file takes the new bits before the data goes in.
            const std::string rewritten = make_file(tag + "rewritten", "old", 0666);
            write_text_file("secret", rewritten, std::ios::trunc, 0600);
            check(rewritten, 0600);
            const std::string replaced = make_file(tag + "replaced", "old", 0666);
            copy_file(rewritten, replaced, 1);
            check(replaced, 0600);
            return r;
        });
        EXPECT_EQ(report, "") << "umask " << std::oct << mask;
    }
}

TEST_F(FilesTest, WriteTextFileModes)
{
    const std::string p = path("t");
    struct Step {
        std::ios_base::openmode flags;
        const char *text;
        bool ok;
        const char *content;
    } const steps[] = {
        {std::ios::out, "first", true, "first"},
        {std::ios::app, "+more", true, "first+more"},
        {std::ios::in | std::ios::binary, "F", true, "First+more"},
        {std::ios::trunc, "new", true, "new"},
        {std::ios::in | std::ios::app, "!", true, "new!"},
        {std::ios::trunc | std::ios::app, "bad", false, "new!"},
        {std::ios::in | std::ios::ate, "?", true, "new!?"},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(write_text_file(s.text, p, s.flags, 0600), s.ok) << s.text;
        EXPECT_EQ(content_of(p), s.content) << s.text;
    }
    // Updating in place needs an existing file.
    EXPECT_FALSE(write_text_file("x", path("absent"), std::ios::in, 0600));
    EXPECT_FALSE(file_exists(path("absent")));
    EXPECT_FALSE(write_text_file("x", path("missing/t"), std::ios::out, 0600));
    EXPECT_EQ(with_file_size_limit([&] {
                  return write_text_file("four", path("limited"), std::ios::out, 0600) ? "written"
                                                                                       : "failed";
              }),
              "failed");
}

TEST_F(FilesTest, WriteTextFileKeepsTheBitsOfAPipe)
{
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_text_file("through", fifo, std::ios::out, 0600));
    EXPECT_EQ(mode_of(fifo), 0644u);
    char buffer[16] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "through");
    close(reader);
}

TEST_F(FilesTest, ReadTextFile)
{
    const std::string content = binary_content();
    std::string text;
    ASSERT_TRUE(read_text_file(text, make_file("bin", content)));
    EXPECT_EQ(text, content);
    ASSERT_TRUE(read_text_file(text, make_file("empty", "")));
    EXPECT_EQ(text, "");

    text = "untouched";
    EXPECT_FALSE(read_text_file(text, path("missing")));
    EXPECT_FALSE(read_text_file(text, dir_));
    EXPECT_FALSE(read_text_file(text, "/proc/self/mem"));
    EXPECT_EQ(text, "untouched");
}

TEST_F(FilesTest, PrivateFileInBlocks)
{
    PrivateFile file;
    ASSERT_TRUE(file.open(path("p"), O_CREAT | O_EXCL, 0600));
    EXPECT_TRUE(file.write("block 1, "));
    EXPECT_TRUE(file.write("block 2", 5));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(content_of(path("p")), "block 1, block");
    EXPECT_FALSE(file.close());

    PrivateFile again;
    EXPECT_FALSE(again.open(path("p"), O_CREAT | O_EXCL, 0600));
    EXPECT_FALSE(again.write("x"));
    EXPECT_FALSE(again.close());

    EXPECT_EQ(with_file_size_limit([&] {
                  PrivateFile limited;
                  if (!limited.open(path("limited"), O_CREAT, 0600))
                      return "open failed";
                  const bool first = limited.write("abcd");
                  const bool second = limited.write("e");
                  return !first && !second && !limited.close() ? "all failed"
                                                               : "something succeeded";
              }),
              "all failed");
}

} // namespace
