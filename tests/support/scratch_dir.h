// A fresh temporary directory for one test, removed with everything in it
// at the end, and small helpers to look at the files in it.
#ifndef VARNOK_TESTS_SCRATCH_DIR_H
#define VARNOK_TESTS_SCRATCH_DIR_H

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ScratchDir {
public:
    explicit ScratchDir(const char *tag)
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    ~ScratchDir()
    {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    bool ok() const { return !dir_.empty(); }
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string make_file(const std::string &name, const std::string &content, mode_t mode) const
    {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        chmod(p.c_str(), mode);
        return p;
    }

    // The names in the directory, sorted, so that a leftover file shows.
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (const auto &entry : std::filesystem::directory_iterator(dir_))
            list.push_back(entry.path().filename().string());
        std::sort(list.begin(), list.end());
        return list;
    }

    static std::string content_of(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Permission bits of the name itself (a link is not followed).
    static mode_t mode_of(const std::string &p)
    {
        struct stat info {};
        return lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

private:
    std::string dir_;
};

#endif
