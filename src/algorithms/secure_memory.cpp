#include "algorithms/secure_memory.h"

#include <cstring>

void secure_wipe(void *p, std::size_t n)
{
    if (p == nullptr || n == 0)
        return;
    std::memset(p, 0, n);
    // The barrier makes the stores observable, so they are not elided.
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

int ct_equal(const void *a, const void *b, std::size_t n)
{
    const volatile unsigned char *x = static_cast<const volatile unsigned char *>(a);
    const volatile unsigned char *y = static_cast<const volatile unsigned char *>(b);
    unsigned char diff = 0;
    for (std::size_t i = 0; i < n; i++)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

int ct_streq(const char *a, const char *b)
{
    std::size_t la = std::strlen(a);
    std::size_t lb = std::strlen(b);
    std::size_t n = la > lb ? la : lb;
    unsigned char diff = static_cast<unsigned char>(la != lb);
    // Reads stop at each text's NUL; the shorter one is compared as zeros.
    for (std::size_t i = 0; i < n; i++) {
        unsigned char ca = i < la ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char cb = i < lb ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(ca ^ cb);
    }
    return diff == 0;
}
