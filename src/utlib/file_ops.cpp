// Renaming, removing, the working directory, making and listing directories.
#include "utlib/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

bool rename_file(const std::string &from, const std::string &to)
{
    // The existence check follows symbolic links, so a dangling link is refused. An existing file
    // at the target is replaced.
    return file_exists(from) && rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string &path)
{
    // unlink, unlike remove, never takes away a directory that replaced the
    // file after the check.
    return file_exists(path) && is_regular_file(path) && unlink(path.c_str()) == 0;
}

bool change_dir(const std::string &path)
{
    return !path.empty() && chdir(path.c_str()) == 0;
}

std::string current_dir()
{
    // Given a null buffer and size 0, getcwd allocates one large enough itself, which must be
    // released with free.
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

bool make_dirs(const std::string &path, mode_t mode)
{
    if (path.empty())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Stops at each '/' and at the last character: "a/b" yields the prefixes "a/" and then
        // "a/b", so parents are made before children.
        if (path[i] != '/' && i + 1 != path.size())
            continue;
        const std::string prefix = path.substr(0, i + 1);
        // Covers "/" itself and doubled slashes, whose prefixes already exist.
        if (is_directory(prefix))
            continue;
        // Another process may have made it in the meantime.
        if (mkdir(prefix.c_str(), mode) != 0 && !(errno == EEXIST && is_directory(prefix)))
            return false;
    }
    return true;
}

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

} // namespace

std::vector<std::string> list_dir(const std::string &path)
{
    std::vector<std::string> names;
    if (!is_directory(path))
        return names;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The entry is only a name, so the directory goes in front for the test. A symbolic link
        // to a directory gets the '/' too.
        if (is_directory(path + "/" + name))
            name += '/';
        names.push_back(std::move(name));
    }
    return names;
}
