// What the challenge-response engines do when OpenSSL fails them: a
// random generator that cannot draw makes no question, and a big-number
// conversion that cannot allocate fails the compute instead of leaving a
// zero question. OpenSSL's allocator is replaced before its first
// allocation, so these cases live in a binary of their own.
#include "algorithms/ocra.h"
#include "algorithms/ocra_draft.h"
#include "algorithms/sm3_challenge_suite.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool fail_allocations = false;

void *failing_malloc(size_t n, const char *, int)
{
    return fail_allocations ? nullptr : std::malloc(n);
}

void *failing_realloc(void *p, size_t n, const char *, int)
{
    return fail_allocations ? nullptr : std::realloc(p, n);
}

void plain_free(void *p, const char *, int)
{
    std::free(p);
}

const bool allocator_installed =
    CRYPTO_set_mem_functions(failing_malloc, failing_realloc, plain_free) == 1;

const uint8_t KEY[] = "12345678901234567890";

// Runs f with every OpenSSL allocation failing.
template <class F>
auto without_memory(F f)
{
    fail_allocations = true;
    auto r = f();
    fail_allocations = false;
    return r;
}

TEST(ChallengeFailure, RandomGeneratorFailureMakesNoQuestion)
{
    // A generator type that does not exist: every draw fails until the
    // type is set back (possible because no generator was made yet).
    ASSERT_EQ(RAND_set_DRBG_type(nullptr, "NO-SUCH-DRBG", nullptr, nullptr, nullptr), 1);
    ocra_handle *o = ocra_new("OCRA-1:HOTP-SHA1-6:QA08", KEY, 20);
    ocradft_handle *d = ocradft_new("OCRA-1:HOTP-SHA1-6:QN08", KEY, 20);
    sm3ocra_handle *s = sm3ocra_new("OTP-SM3-6:QN08", KEY, 20);
    ASSERT_EQ(ocra_set_question(o, "ABCDEFGH", 8), 0);
    char before[16], after[16];
    ocra_compute(o, before, nullptr);

    char out[65] = "x";
    uint32_t len = 6;
    EXPECT_EQ(ocra_gen_question(o, out, &len), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ocradft_gen_question(d, out, nullptr), nullptr);
    EXPECT_EQ(sm3ocra_gen_question(s, out, nullptr), nullptr);
    // The handle keeps its question.
    EXPECT_STREQ(ocra_compute(o, after, nullptr), before);

    ASSERT_EQ(RAND_set_DRBG_type(nullptr, "CTR-DRBG", nullptr, "AES-256-CTR", nullptr), 1);
    EXPECT_EQ(ocra_gen_question(o, out, nullptr), out);
    EXPECT_EQ(std::strlen(out), 8u);
    ocra_free(o);
    ocradft_free(d);
    sm3ocra_free(s);
}

TEST(ChallengeFailure, BigNumberFailureIsAComputeFailure)
{
    if (!allocator_installed)
        GTEST_SKIP() << "OpenSSL allocated before the test could replace its allocator";
    for (const char *suite : {"OCRA-1:HOTP-SHA1-6:QN08", "OCRA-1:HOTP-SHA1-6:QH08"}) {
        ocra_handle *h = ocra_new(suite, KEY, 20);
        ASSERT_EQ(ocra_set_question(h, "12345678", 8), 0);
        char good[16];
        ASSERT_NE(ocra_compute(h, good, nullptr), nullptr);

        char out[16] = "x";
        EXPECT_EQ(without_memory([&] { return ocra_compute(h, out, nullptr); }), nullptr) << suite;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(without_memory([&] { return ocra_verify(h, 0, 0, good); }), -1) << suite;
        // With memory back the same response verifies.
        EXPECT_EQ(ocra_verify(h, 0, 0, good), 0);
        ocra_free(h);
    }
}

} // namespace
