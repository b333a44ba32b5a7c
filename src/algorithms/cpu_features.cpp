/*
 * Turns CPUID answers into the CPU_* mask once per process, and cpu_has tests requests against
 * that stored mask. Off x86 the mask is 0.
 */
#include "algorithms/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

unsigned detect_features()
{
    unsigned f = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    if (c & (1u << 9))
        f |= CPU_SSSE3;
    if (c & (1u << 19))
        f |= CPU_SSE41;
    if (c & (1u << 1))
        f |= CPU_PCLMUL;
    if (c & (1u << 25))
        f |= CPU_AES;
    // OSXSAVE, and XCR0 saving the SSE and AVX state.
    int ymm_state = 0;
    // xgetbv faults unless OSXSAVE is set, so this bit is tested first.
    if (c & (1u << 27)) {
        unsigned lo, hi;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymm_state = (lo & 6u) == 6u;
    }
    // Overwrites a to d, so the leaf 1 bits must be read before this call.
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        if (b & (1u << 29))
            f |= CPU_SHA;
        if ((b & (1u << 5)) && ymm_state)
            f |= CPU_AVX2;
    }
#endif
    return f;
}

} // namespace

unsigned cpu_features(void)
{
    static const unsigned features = detect_features();
    return features;
}

int cpu_has(unsigned need)
{
    // Every requested bit must be present; a need of 0 answers 1.
    return (cpu_features() & need) == need;
}
