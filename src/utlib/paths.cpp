// File-name and directory parts of a path.
#include "utlib/files.h"

namespace {

std::size_t last_separator(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // A backslash counts only without any '/': "a/b\c" splits into "a" and "b\c".
    return slash != std::string::npos ? slash : path.rfind('\\');
}

} // namespace

std::string base_name(const std::string &path)
{
    const std::size_t sep = last_separator(path);
    if (sep == std::string::npos || sep + 1 == path.size())
        return path;
    return path.substr(sep + 1);
}

std::string dir_name(const std::string &path)
{
    const std::size_t sep = last_separator(path);
    // "/etc" gives an empty string, just as "etc" does; "a/b/" gives "a/b".
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}
