// Copying a regular file.
#include "utlib/files.h"
#include "utlib/input_file.h"
#include "utlib/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool copy_file(const std::string &src, const std::string &dst, int overwrite)
{
    // Checked before the open, which would wait on a pipe.
    if (!is_regular_file(src))
        return false;
    InputFile in(src);
    struct stat from;
    if (!in.is_open() || fstat(in.descriptor(), &from) != 0 || !S_ISREG(from.st_mode))
        return false;
    const mode_t perms = from.st_mode & 0777;

    // Without overwrite, O_EXCL makes the existence test and the creation one
    // step. With it, the file is truncated only once it is known not to be
    // src itself (through a hard or symbolic link, say).
    struct stat to;
    if (overwrite == 1 && stat(dst.c_str(), &to) == 0 && same_file(from, to))
        return false;
    PrivateFile out;
    if (!out.open(dst, O_CREAT | (overwrite == 1 ? 0 : O_EXCL), perms))
        return false;
    if (fstat(out.descriptor(), &to) != 0 || same_file(from, to) ||
        (S_ISREG(to.st_mode) && ftruncate(out.descriptor(), 0) != 0))
        return false;

    const bool copied =
        in.read_all([&out](const char *data, std::size_t size) { return out.write(data, size); });
    const bool closed_out = out.close();
    return in.close() && closed_out && copied;
}
