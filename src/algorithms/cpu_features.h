// The x86 instruction-set extensions the algorithm library can use.
#ifndef VARNOK_ALGORITHMS_CPU_FEATURES_H
#define VARNOK_ALGORITHMS_CPU_FEATURES_H

enum {
    CPU_SSSE3 = 1 << 0,
    CPU_SSE41 = 1 << 1,
    CPU_PCLMUL = 1 << 2,
    CPU_SHA = 1 << 3,
};

// The CPU_* bits this processor has, read by CPUID on first use; 0 off x86.
unsigned cpu_features(void);

// 1 when the processor has every one of the CPU_* bits in need, else 0.
int cpu_has(unsigned need);

#endif
