// Output files whose permission bits are in force before the first byte is
// written, whatever the process umask. Every failure of the open, a write or
// the close is reported.
//
// write_private_file is the one-step form for files that hold secrets: the
// content goes into a new temporary file beside path, created for the owner
// alone and given exactly mode before any byte is written, which then
// replaces path by rename. Nobody else can read the content at any moment,
// and a reader of path sees either the old file or the whole new one.
#ifndef VARNOK_UTLIB_PRIVATE_FILE_H
#define VARNOK_UTLIB_PRIVATE_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

class PrivateFile {
public:
    PrivateFile() = default;
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;
    // Closes a file still open; call close() to learn whether that worked.
    ~PrivateFile();

    // open (path, O_WRONLY | O_CLOEXEC | flags, mode), where flags adds
    // O_CREAT, O_TRUNC, O_APPEND or O_EXCL as wanted; a regular file then
    // gets exactly mode with fchmod. Devices and pipes keep their own bits.
    // False (errno set, nothing open) when either step fails.
    bool open(const std::string &path, int flags, mode_t mode);

    // Writes all of data; false (and every later close() false) on failure.
    bool write(const void *data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    // False when the file was never opened, a write failed or the close
    // failed.
    bool close();

    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool failed_ = false;
};

// Replaces path by a regular file holding content with exactly the
// permission bits mode (umask ignored and never changed). A symbolic link at
// path is replaced itself; what it pointed to is untouched. With sync the
// data reach the disk before the rename, and the directory is flushed after
// it (that last flush can no longer undo the replacement, so its failure is
// not reported). False (errno from the failed step) when any open, fchmod,
// write, fsync, close or rename fails: the temporary file is then removed
// and whatever was at path is left as it was.
bool write_private_file(const std::string &path, std::string_view content, mode_t mode = 0600,
                        bool sync = false);

// A name in path's directory that nobody can guess, of the kind
// write_private_file gives its temporary file; nothing is created there. For
// a file written whole under that name (write_private_file replaces nothing
// but that name) and renamed over path later, so that several files can be
// put in place one right after the other.
std::string private_temporary_name(const std::string &path);

// A second hard link to what lies at path (a symbolic link itself, never
// what it names) under a new name in path's directory that nobody can guess,
// given in aside; so that path can be replaced and what was there put back
// by renaming aside over it. False (errno set) when nothing lies at path or
// the link cannot be made.
bool link_aside(const std::string &path, std::string &aside);

#endif
