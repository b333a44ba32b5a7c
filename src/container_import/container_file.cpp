#include "container_import/container_file.h"

#include "container_import/result_codes.h"
#include "container_import/wiped_memory.h"

namespace {

constexpr std::size_t chunk_size = 8192;

// The chunk buffer: wiped when it grows and at the end, for documents
// carry secrets.
struct chunk_buffer {
    char *data = nullptr;
    std::size_t size = 0;

    chunk_buffer() = default;
    chunk_buffer(const chunk_buffer &) = delete;
    chunk_buffer &operator=(const chunk_buffer &) = delete;
    ~chunk_buffer() { wiped_free(data); }

    // Its bytes are dead between chunks: nothing is kept when it grows.
    void reserve(std::size_t n)
    {
        if (n <= size)
            return;
        wiped_free(data);
        data = static_cast<char *>(wiped_malloc(n));
        size = n;
    }
};

// The next chunk: small while Expat holds no long token, else as long as
// the token so far. Expat reads a pending token again from its start at
// every chunk, so fixed chunks would make one long start tag cost time
// quadratic in its length; chunks at least as long as the pending bytes
// keep the total linear, and memory within a small factor of what Expat
// holds anyway. A byte past the document cap is still read, so that a
// longer document fails as too large.
std::size_t next_chunk(const xml_reader *xml, std::size_t fed)
{
    const std::size_t pending = xml_reader_pending(xml);
    const std::size_t want =
        pending <= chunk_size ? chunk_size : (pending + chunk_size - 1) / chunk_size * chunk_size;
    const std::size_t room = fed < XML_MAX_DOCUMENT ? XML_MAX_DOCUMENT - fed + 1 : 1;
    return want < room ? want : room;
}

std::size_t read_file(void *source, char *buf, std::size_t want, bool *failed)
{
    std::FILE *file = static_cast<std::FILE *>(source);
    const std::size_t n = std::fread(buf, 1, want, file);
    if (n < want)
        *failed = std::ferror(file) != 0;
    return n;
}

} // namespace

int feed_container(container_read_fn read_chunk, void *source, xml_reader *xml,
                   const int32_t &error)
{
    chunk_buffer chunk;
    bool read_failed = false;
    std::size_t fed = 0;
    while (xml_reader_ok(xml)) {
        const std::size_t want = next_chunk(xml, fed);
        chunk.reserve(want);
        const std::size_t n = read_chunk(source, chunk.data, want, &read_failed);
        fed += n;
        if (n > 0)
            xml_reader_feed(xml, chunk.data, n);
        if (n < want)
            break;
    }
    if (!read_failed && xml_reader_ok(xml))
        xml_reader_feed(xml, "", 0);

    if (read_failed && xml_reader_ok(xml))
        return KC_FILE_READ;
    if (!xml_reader_ok(xml) && error == KC_OK)
        return KC_NOT_OF_KIND;
    return error;
}

int feed_container_file(std::FILE *file, xml_reader *xml, const int32_t &error)
{
    // Unbuffered, so that no copy of the text stays in the stream's buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return feed_container(read_file, file, xml, error);
}
