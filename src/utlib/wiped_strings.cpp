#include "utlib/wiped_strings.h"

#include <string.h>

#include <algorithm>

void wipe_string(std::string &text)
{
    // Growing to the capacity never reallocates and makes every byte of the
    // buffer part of the string, so all of it may be written.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void append_wiping(std::string &text, std::string_view more)
{
    const std::size_t needed = text.size() + more.size();
    if (needed > text.capacity()) {
        // more is copied before the old buffer is wiped: it may lie in it.
        std::string bigger;
        bigger.reserve(std::max(needed, 2 * text.capacity()));
        bigger.append(text).append(more);
        wipe_string(text);
        text.swap(bigger);
        return;
    }
    text.append(more);
}
