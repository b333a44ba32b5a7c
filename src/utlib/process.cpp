// Local time text, the banner, case change, bounded copy and allocation.
#include "utlib/process.h"

#include "varnok_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Wraps C library calls so that callers need fewer checks of their own. The text functions accept
// NULL, and the allocators exit rather than hand back a null pointer. Buffers belong to the
// caller: format_local_time is given no size and needs 64 writable bytes.
int format_local_time(std::time_t t, char *buf)
{
    constexpr std::size_t size = 64;
    if (buf == nullptr)
        return -1;
    // Cleared before the conversion, so a failing localtime_r leaves an empty string.
    std::memset(buf, 0, size);
    std::tm local;
    if (localtime_r(&t, &local) == nullptr)
        return -1;
    std::snprintf(buf, size, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return 0;
}

void print_server_banner()
{
    static const char banner[] = "Brastow 3.3 (dev)\n"
                                 "Built on Oct 24 2013\n" VARNOK_SETTING_RIGHTS_NOTICE "\n";
    std::fwrite(banner, 1, sizeof banner - 1, stderr);
    std::exit(0);
}

char *str_to_lower(char *s)
{
    for (char *c = s; c != nullptr && *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    }
    return s;
}

char *str_to_upper(char *s)
{
    for (char *c = s; c != nullptr && *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
    return s;
}

char *copy_bounded(char *dst, const char *src, int size)
{
    if (dst == nullptr || size <= 0)
        return dst;
    // One byte stays free for the terminator: size 4 and "abcdef" give length 3, so dst holds
    // "abc".
    const std::size_t length =
        src == nullptr ? 0 : strnlen(src, static_cast<std::size_t>(size) - 1);
    // memcpy needs a valid pointer even for zero bytes, hence the empty literal.
    std::memcpy(dst, src == nullptr ? "" : src, length);
    dst[length] = '\0';
    return dst;
}

void *xmalloc_or_exit(std::size_t size)
{
    void *p = std::malloc(size);
    if (p == nullptr)
        std::exit(-1);
    return p;
}

void *xcalloc_or_exit(std::size_t count, std::size_t size)
{
    void *p = std::calloc(count, size);
    if (p == nullptr)
        std::exit(-1);
    return p;
}
