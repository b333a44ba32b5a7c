// The x86 instruction-set extensions the algorithm library can use, and the
// one way a primitive chooses between them and its portable code.
#ifndef VARNOK_ALGORITHMS_CPU_FEATURES_H
#define VARNOK_ALGORITHMS_CPU_FEATURES_H

#include <atomic>

enum {
    CPU_SSSE3 = 1 << 0,
    CPU_SSE41 = 1 << 1,
    CPU_PCLMUL = 1 << 2,
    CPU_SHA = 1 << 3,
    CPU_AES = 1 << 4,
    CPU_AVX2 = 1 << 5, // with the operating system keeping the YMM registers
};

// The CPU_* bits this processor has, read by CPUID on first use; 0 off x86.
unsigned cpu_features(void);

// 1 when the processor has every one of the CPU_* bits in need, else 0.
int cpu_has(unsigned need);

// The run-time choice of one primitive between its portable code and the
// code that needs the CPU_* bits in need. Define one per primitive as
//     cpu_choice g_choice = CPU_CHOICE(CPU_SSE41 | ...);
struct cpu_choice {
    unsigned need;
    // -1 until the first use decides; then 0 (portable) or 1 (extensions).
    // Racing first uses store the same value.
    std::atomic<int> use;
};

#define CPU_CHOICE(need)                                                                           \
    {                                                                                              \
        (need),                                                                                    \
        {                                                                                          \
            -1                                                                                     \
        }                                                                                          \
    }

// 1 when the processor has what the choice needs, else 0.
inline int cpu_choice_supported(const cpu_choice *c)
{
    return cpu_has(c->need);
}

// 1 when the extension code is in force: decided by CPUID on first use,
// later calls read the stored choice.
inline int cpu_choice_active(cpu_choice *c)
{
    int use = c->use.load(std::memory_order_relaxed);
    if (use < 0) {
        use = cpu_choice_supported(c);
        c->use.store(use, std::memory_order_relaxed);
    }
    return use;
}

// For tests and benchmarks: 0 forces the portable code, any other value the
// extension code where supported. Answers the choice now in force. Not to be
// called while other threads use the primitive.
inline int cpu_choice_select(cpu_choice *c, int use)
{
    int v = use != 0 && cpu_choice_supported(c);
    c->use.store(v, std::memory_order_relaxed);
    return v;
}

#endif
