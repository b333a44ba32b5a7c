/*
 * Exercises the two wiping types the way callers use them: scoped_wipe across both return paths of
 * a lambda, wiped_buffer through indexing, memcpy and pointer conversion.
 */
#include "algorithms/secure_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(ScopedWipe, ClearsTheBytesOnEveryWayOut)
{
    char secret[8] = "1234567";
    auto leave_early = [&](bool early) {
        scoped_wipe guard(secret, sizeof secret);
        if (early)
            return 1;
        return 0;
    };
    for (bool early : {true, false}) {
        // Refilled each round, because zeros left by the previous guard would hide a missing wipe.
        std::memcpy(secret, "1234567", sizeof secret);
        leave_early(early);
        const char zeros[sizeof secret] = {};
        EXPECT_EQ(0, std::memcmp(secret, zeros, sizeof secret)) << early;
    }
}

TEST(WipedBuffer, StartsZeroAndReadsAsAnArray)
{
    wiped_buffer<uint8_t, 16> b;
    static_assert(decltype(b)::size() == 16, "size in elements");
    for (std::size_t i = 0; i < b.size(); i++)
        EXPECT_EQ(0, b[i]);
    std::memcpy(b, "key material....", 16);
    const uint8_t *p = b;
    EXPECT_EQ('k', p[0]);
    EXPECT_EQ('m', *(b + 4));
}
