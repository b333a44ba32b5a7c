// Local time text, the banner and allocation.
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
