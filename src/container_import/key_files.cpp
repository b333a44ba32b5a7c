/*
 * Locates the files that hold keys and passwords and reads them so that their bytes end up only in
 * the buffer handed back. A name found in a document first passes kc_document_key_file, which
 * builds its place with kc_key_file_place; the two readers then take a finished path. Both readers
 * share read_up_to and wipe what they had read when it fails. A buffer filled by a successful call
 * is the caller's to wipe.
 */
#include "container_import/key_files.h"

#include "algorithms/secure_memory.h"
#include "container_import/result_codes.h"
#include "utlib/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Reads into buf until cap bytes or the end of the file; -1 on a read error.
long read_up_to(int fd, unsigned char *buf, std::size_t cap)
{
    std::size_t got = 0;
    while (got < cap) {
        const ssize_t n = ::read(fd, buf + got, cap - got);
        // A signal may interrupt the call before a byte arrives, so it is repeated. A read may
        // also return fewer bytes than asked for, hence the loop until cap or the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

} // namespace

std::string kc_key_file_place(const char *container_path, const char *name)
{
    const std::string path = container_path != nullptr ? container_path : "";
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    // With "in/box.xml" and "k.bin", cut is 2, the first three characters "in/" are kept and the
    // result is "in/k.bin".
    std::string place = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (name != nullptr)
        place += name;
    return place;
}

int kc_document_key_file(const char *container_path, const char *key_name, std::string *path)
{
    // The document chooses this name, so it must not be able to lead out of the container's
    // directory.
    if (key_name == nullptr || key_name[0] == '\0' || std::strcmp(key_name, ".") == 0 ||
        std::strcmp(key_name, "..") == 0 || std::strpbrk(key_name, "/\\") != nullptr)
        return KC_KEY_FILE_UNNAMED;
    std::string place = kc_key_file_place(container_path, key_name);
    if (!is_regular_file(place))
        return KC_KEY_FILE_UNNAMED;
    if (path != nullptr)
        *path = std::move(place);
    return KC_OK;
}

int kc_read_file_head(const char *path, unsigned char *buf, std::size_t cap, std::size_t *got)
{
    *got = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KC_KEY_FILE_OPEN;
    const long n = read_up_to(fd, buf, cap);
    ::close(fd);
    if (n < 0) {
        secure_wipe(buf, cap);
        return KC_KEY_FILE_OPEN;
    }
    *got = static_cast<std::size_t>(n);
    return KC_OK;
}

int kc_read_whole_file(const char *path, std::size_t max, std::vector<unsigned char> &out)
{
    kc_wipe_bytes(out);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KC_KEY_FILE_OPEN;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        ::close(fd);
        return KC_KEY_FILE_OPEN;
    }
    // One buffer of the final size: growing it would leave copies behind. A
    // byte more than the limit tells a file that is too long.
    std::size_t room = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // With max 100, a file of 40 bytes gets room for 41, and one of 500 gets 101, whose 101 bytes
    // read then exceed max.
    room = (room < max ? room : max) + 1;
    out.resize(room);
    const long n = read_up_to(fd, out.data(), room);
    ::close(fd);
    if (n < 0) {
        kc_wipe_bytes(out);
        return KC_KEY_FILE_OPEN;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    if (got == 0 || got > max) {
        kc_wipe_bytes(out);
        return KC_KEY_FILE_UNUSABLE;
    }
    // Shrinking a vector keeps its storage, so no second copy of the bytes arises here.
    out.resize(got);
    return KC_OK;
}

void kc_wipe_bytes(std::vector<unsigned char> &bytes)
{
    // The wipe goes by size(), so it has to come before clear() sets that to 0.
    secure_wipe(bytes.data(), bytes.size());
    bytes.clear();
}

int is_printable_text(const char *bytes, int len)
{
    if (bytes == nullptr)
        return 0;
    for (int i = 0; i < len; i++) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < ' ' || c > '~') && c != '\r' && c != '\n' && c != '\t')
            return 0;
    }
    return 1;
}
