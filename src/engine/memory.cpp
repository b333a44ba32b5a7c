/*
 * Hands out zero-filled memory and text copies, and wipes text before releasing it; running out of
 * memory aborts, so callers need to handle NULL only for empty requests.
 */
#include "engine/memory.h"

#include "algorithms/secure_memory.h"

#include <cstdlib>
#include <cstring>

void *alloc_zeroed(std::size_t size)
{
    if (size == 0)
        return nullptr;
    void *p = std::malloc(size);
    if (p == nullptr)
        std::abort();
    std::memset(p, 0, size);
    return p;
}

char *dup_string(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    // The + 1 takes in the NUL: "abc" gives n = 4.
    std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(alloc_zeroed(n));
    std::memcpy(copy, text, n);
    return copy;
}

void free_wiped_text(char **text)
{
    if (*text == nullptr)
        return;
    secure_wipe(*text, std::strlen(*text));
    std::free(*text);
    *text = nullptr;
}
