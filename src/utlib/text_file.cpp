// Whole-file text input and output.
#include "utlib/input_file.h"
#include "utlib/private_file.h"
#include "utlib/strings.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The open flags with which an fstream opens for the given mode (out
// added); -1 for the combinations an fstream refuses.
int open_flags(std::ios_base::openmode mode)
{
    using std::ios_base;
    const ios_base::openmode kind =
        (mode | ios_base::out) & (ios_base::in | ios_base::trunc | ios_base::app);
    if (kind == ios_base::openmode() || kind == ios_base::trunc)
        return O_CREAT | O_TRUNC;
    if (kind == ios_base::app)
        return O_CREAT | O_APPEND;
    if (kind == ios_base::in)
        return 0; // update in place: the file must exist
    if (kind == (ios_base::in | ios_base::trunc))
        return O_CREAT | O_TRUNC;
    if (kind == (ios_base::in | ios_base::app))
        return O_CREAT | O_APPEND;
    return -1;
}

} // namespace

bool write_text_file(const std::string &text, const std::string &path,
                     std::ios_base::openmode flags, mode_t perms)
{
    const int open_mode = open_flags(flags);
    PrivateFile file;
    if (open_mode < 0 || !file.open(path, open_mode, perms))
        return false;
    if ((flags & std::ios_base::ate) && lseek(file.descriptor(), 0, SEEK_END) < 0)
        return false;
    file.write(text);
    return file.close();
}

bool read_text_file(std::string &s, const std::string &path)
{
    InputFile file(path);
    std::string text;
    const bool read = file.read_all([&text](const char *data, std::size_t size) {
        text.append(data, size);
        return true;
    });
    if (!file.close() || !read)
        return false;
    s.swap(text);
    return true;
}
