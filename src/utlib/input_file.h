// A file opened for reading through its descriptor, closed at scope end.
// Read errors after the open are reported, unlike with stream input.
#ifndef VARNOK_UTLIB_INPUT_FILE_H
#define VARNOK_UTLIB_INPUT_FILE_H

#include <cstddef>
#include <functional>
#include <string>

class InputFile {
public:
    explicit InputFile(const std::string &path);
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // Hands the content to sink chunk by chunk up to the end of the file;
    // false on a read error or when sink answers false.
    bool read_all(const std::function<bool(const char *, std::size_t)> &sink);

    // False when the file was not open or the close failed.
    bool close();

private:
    int fd_ = -1;
};

#endif
