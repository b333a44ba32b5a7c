// Helpers of the PSKC reader tests: the fixture directory, a key container
// that frees itself, and a scratch directory for documents written by a test.
#ifndef VARNOK_TESTS_PSKC_TEST_FILES_H
#define VARNOK_TESTS_PSKC_TEST_FILES_H

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "container_import/kc_model.h"

inline std::string pskc_data(const std::string &name)
{
    return std::string(VARNOK_TESTDATA_DIR) + "/pskc/" + name;
}

struct Container {
    key_container *kc = nullptr;
    Container() { new_key_container(&kc); }
    ~Container() { free_key_container(&kc); }
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    std::size_t device_count() const { return kc->devices->size(); }
    pskc_device *device(std::size_t i) const { return kc->devices->at(i); }
    pskc_key *key(std::size_t device_index, std::size_t key_index = 0) const
    {
        return device(device_index)->keys->at(key_index);
    }
};

// A directory of its own under /tmp, removed with the files written into it.
class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/varnok-pskc-XXXXXX";
        const char *made = mkdtemp(pattern);
        dir_ = made != nullptr ? made : "";
    }
    ~ScratchDir()
    {
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..")
                    std::remove((dir_ + "/" + name).c_str());
            }
            closedir(d);
        }
        rmdir(dir_.c_str());
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string write(const std::string &name, const std::string &content) const
    {
        std::string path = dir_ + "/" + name;
        if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return path;
    }
    const std::string &path() const { return dir_; }

private:
    std::string dir_;
};

#endif
