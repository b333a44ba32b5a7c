#include "utlib/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

PrivateFile::~PrivateFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PrivateFile::open(const std::string &path, int flags, mode_t mode)
{
    if (fd_ >= 0)
        close();
    failed_ = true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, mode);
    if (fd < 0)
        return false;
    // The umask may have narrowed a new file, and an existing one keeps its
    // old bits: set them before any data goes in. Changing the bits of a
    // device such as /dev/null would harm the whole system.
    struct stat info;
    if (fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && fchmod(fd, mode) != 0)) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    fd_ = fd;
    failed_ = false;
    return true;
}

bool PrivateFile::write(const void *data, std::size_t size)
{
    if (fd_ < 0 || failed_)
        return false;
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failed_ = true;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PrivateFile::close()
{
    if (fd_ < 0)
        return false;
    // Linux releases the descriptor even when close fails: never retry.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed && !failed_;
}
