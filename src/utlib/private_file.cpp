#include "utlib/private_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

bool write_all(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The directory part of path with its final '/', or empty for a name in
// the working directory.
std::string directory_prefix(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name nobody can guess in advance, so that another user cannot plant a
// file there first; O_EXCL refuses one that exists anyway.
std::string temporary_name(const std::string &prefix)
{
    static constexpr char hex[] = "0123456789abcdef";
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bits ^= static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                static_cast<uint64_t>(now.tv_sec) ^ (static_cast<uint64_t>(getpid()) << 40);
    }
    std::string name = prefix + ".tmp-";
    for (int i = 0; i < 16; ++i, bits >>= 4)
        name += hex[bits & 0xF];
    return name;
}

int create_temporary(const std::string &prefix, std::string &name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = temporary_name(prefix);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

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
    if (!write_all(fd_, static_cast<const char *>(data), size)) {
        failed_ = true;
        return false;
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

bool write_private_file(const std::string &path, std::string_view content, mode_t mode, bool sync)
{
    std::string temporary;
    const int fd = create_temporary(directory_prefix(path), temporary);
    if (fd < 0)
        return false;
    // Created 0600 whatever the umask; the wanted bits go on while the file
    // is still empty.
    bool ok = fchmod(fd, mode & 07777) == 0 && write_all(fd, content.data(), content.size()) &&
              (!sync || fsync(fd) == 0);
    int saved = errno;
    // Linux releases the descriptor even when close fails: never retry.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    if (sync) {
        const std::string dir = directory_prefix(path);
        const int dir_fd =
            ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            fsync(dir_fd);
            ::close(dir_fd);
        }
    }
    return true;
}

std::string private_temporary_name(const std::string &path)
{
    return temporary_name(directory_prefix(path));
}

bool link_aside(const std::string &path, std::string &aside)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = private_temporary_name(path);
        if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
            aside = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}
