#include "engine/copy_text_field.h"

#include <cstring>

void copy_text_field(char *dst, std::size_t cap, const char *src)
{
    if (cap == 0)
        return;
    std::size_t n = 0;
    if (src != nullptr)
        while (n + 1 < cap && src[n] != '\0')
            n++;
    if (n > 0)
        std::memcpy(dst, src, n);
    // The whole field is cleared so no old text lingers behind the NUL.
    std::memset(dst + n, 0, cap - n);
}
