// File and directory utilities on paths given as byte strings. Failures are
// reported only through the result; errno stays as the system call left it.
#ifndef VARNOK_UTLIB_FILES_H
#define VARNOK_UTLIB_FILES_H

#include <sys/types.h>

#include <string>
#include <vector>

// Tests; the kind of a path is that of what a symbolic link points to.
bool file_exists(const std::string &path);
bool is_directory(const std::string &path);
bool is_regular_file(const std::string &path);

// Modification time and size of a regular file; -1 for anything else.
long file_mtime(const std::string &path);
long file_size(const std::string &path);

bool rename_file(const std::string &from, const std::string &to);
// Removes a regular file; never a directory or any other kind of file.
bool remove_file(const std::string &path);

// The working directory of the whole process.
bool change_dir(const std::string &path);
std::string current_dir();

// File-name and directory parts: split at the last '/', or at the last '\'
// when there is no '/'. A path ending in its separator is all file name.
std::string base_name(const std::string &path);
std::string dir_name(const std::string &path);

// Copies the bytes of the regular file src to dst, which gets the
// permission bits of src. An existing dst is replaced only when overwrite
// is 1, and never when it is src itself. False on any failure.
bool copy_file(const std::string &src, const std::string &dst, int overwrite);

// Creates every missing directory along path ('/'-separated) with mode.
bool make_dirs(const std::string &path, mode_t mode);

// The names in a directory in the order the system gives them, without
// "." and "..", directories with a trailing '/'; empty on failure.
std::vector<std::string> list_dir(const std::string &path);

#endif
