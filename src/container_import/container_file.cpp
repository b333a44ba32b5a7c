/*
 * Streams an open file through the XML reader in chunks whose buffer is wiped, then reduces read,
 * parser and handler outcomes to one result code.
 */
#include "container_import/container_file.h"

#include "algorithms/secure_memory.h"
#include "container_import/result_codes.h"

int feed_container_file(std::FILE *file, xml_reader *xml, const int32_t &error)
{
    constexpr std::size_t chunk_size = 8192;
    wiped_buffer<char, chunk_size> chunk;
    bool read_failed = false;
    while (xml_reader_ok(xml)) {
        const std::size_t n = std::fread(chunk, 1, chunk_size, file);
        if (n > 0)
            xml_reader_feed(xml, chunk, n);
        if (n < chunk_size) {
            read_failed = std::ferror(file) != 0;
            break;
        }
    }
    // The zero-length feed marks the end of input; a failed read must not pass for one.
    if (!read_failed && xml_reader_ok(xml))
        xml_reader_feed(xml, chunk, 0);

    if (read_failed && xml_reader_ok(xml))
        return KC_FILE_OPEN;
    if (!xml_reader_ok(xml) && error == KC_OK)
        return KC_NOT_OF_KIND;
    return error;
}
