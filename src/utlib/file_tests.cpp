// Tests, times and sizes of paths.
#include "utlib/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat of a path that exists; false for the empty path and a failed stat.
bool stat_path(const std::string &path, struct stat &info)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0 && stat(path.c_str(), &info) == 0;
}

} // namespace

bool file_exists(const std::string &path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool is_directory(const std::string &path)
{
    struct stat info;
    return stat_path(path, info) && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string &path)
{
    struct stat info;
    return stat_path(path, info) && S_ISREG(info.st_mode);
}

long file_mtime(const std::string &path)
{
    struct stat info;
    return stat_path(path, info) && S_ISREG(info.st_mode) ? static_cast<long>(info.st_mtime) : -1;
}

long file_size(const std::string &path)
{
    struct stat info;
    return stat_path(path, info) && S_ISREG(info.st_mode) ? static_cast<long>(info.st_size) : -1;
}
