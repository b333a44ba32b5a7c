/*
 * Reads a file through a raw descriptor, with fd_ at -1 after a failed open or a close, so the
 * destructor never closes it twice.
 */
#include "utlib/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

InputFile::InputFile(const std::string &path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::read_all(const std::function<bool(const char *, std::size_t)> &sink)
{
    if (fd_ < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got == 0)
            return true;
        // A signal interrupted the read before any data arrived; try again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !sink(buffer, static_cast<std::size_t>(got)))
            return false;
    }
}

bool InputFile::close()
{
    if (fd_ < 0)
        return false;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
}
