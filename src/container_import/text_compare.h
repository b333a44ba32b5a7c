// Tests of C texts that the container code shares. Each comparison has its
// own rule for an absent (NULL) text, and its name says which.
#ifndef VARNOK_CONTAINER_IMPORT_TEXT_COMPARE_H
#define VARNOK_CONTAINER_IMPORT_TEXT_COMPARE_H

#include <cstddef>
#include <cstring>

// Whether text holds at least one character; NULL counts as empty.
inline bool present(const char *text)
{
    return text != nullptr && text[0] != '\0';
}

// Equal bytes, where NULL equals NULL and nothing else.
inline bool same_text_or_both_null(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Equal bytes of two texts that are both there: NULL equals nothing, not
// even NULL.
inline bool same_non_null_text(const char *a, const char *b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Equal texts in two fixed fields of size bytes (neither NULL), each ending
// at its NUL or at the field's end.
inline bool same_field_text(const char *a, const char *b, std::size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

#endif
