// Text helpers of the container readers: the growable buffer an XML reader
// collects element text in, and the trimming, copying and decimal tests
// that element and attribute texts go through.
#ifndef VARNOK_CONTAINER_IMPORT_TEXT_BUFFER_H
#define VARNOK_CONTAINER_IMPORT_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>

enum {
    XML_TEXT_BUFFER_DEFAULT = 512, // capacity of text_buffer_new_default
};

// A limit far above any real key container: text collected for one element
// (bytes, without the NUL).
inline constexpr std::size_t XML_MAX_ELEMENT_TEXT = std::size_t(1) << 20;

// A growable NUL-terminated byte buffer. used counts the NUL (1 when empty).
// Growth is bounded by limit (bytes including the NUL).
struct text_buffer {
    char *data;
    std::size_t used;
    std::size_t capacity;
    std::size_t limit;
    std::size_t touched; // bytes written since the last reset, wiped by it
};

// A buffer of the given capacity (at least 1), limited to
// XML_MAX_ELEMENT_TEXT + 1. Exhausted memory here and in growth ends the
// process.
text_buffer *text_buffer_new(std::size_t capacity);
text_buffer *text_buffer_new_default();

// Makes room for need bytes (NUL included): nothing when the capacity is
// enough, else capacity (need with the low 9 bits cleared) + 512. KC_OK, or
// KC_TEXT_TOO_LONG when need passes the limit (the buffer then stays as it
// was).
int text_buffer_grow(text_buffer *buffer, std::size_t need);

// Append and keep the data NUL-terminated; KC_OK or the code of
// text_buffer_grow (nothing appended).
int text_buffer_append(text_buffer *buffer, const char *bytes, std::size_t len);
int text_buffer_append_str(text_buffer *buffer, const char *text);
// Every text of the NULL-terminated list, after one growth to the total.
int text_buffer_append_list(text_buffer *buffer, const char *text, ...) __attribute__((sentinel));

// Empties the buffer, zeroing what it held.
void text_buffer_reset(text_buffer *buffer);
// Wipes and releases the buffer; accepts NULL.
void text_buffer_free(text_buffer *buffer);
// used = length of the NUL-terminated data + 1.
void text_buffer_sync_length(text_buffer *buffer);

// Whether c is one of the blanks " \t\n\r\v\f" (the space and 0x09 to
// 0x0D) that texts are trimmed of.
inline bool is_text_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A text trimmed of " \t\n\r\v\f" at both ends, as a view into the
// original; begin[len] is the NUL or a trimmed blank.
struct trimmed {
    const char *begin;
    std::size_t len;
};

// The view of text; {"", 0} for NULL.
trimmed trim_view(const char *text);

// NUL-terminated copy of the first len bytes of src; NULL when src is NULL,
// len is 0 or src is empty.
char *dup_bytes(const char *src, std::size_t len);

// 1 when text is non-empty and only the digits 0-9, else 0 (NULL too).
int is_decimal_text(const char *text);

// The digits 0-9 of text (nothing else, at least one) as a number of at
// most max in *out; false otherwise, *out untouched.
bool parse_decimal(trimmed text, uint64_t max, uint64_t *out);

// An optional sign, then digits as for parse_decimal: a number from
// -(max + 1) to max, or from 0 to max when negatives are refused, in *out.
bool parse_signed_decimal(trimmed text, int64_t max, bool negatives, int64_t *out);

#endif
