// The vendor time OTP in its SM3 and SHA-1 forms.
#include "algorithms/hmac_by_id.h"
#include "algorithms/vx_time_otp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t key[] = "12345678901234567890";
constexpr uint32_t key_len = 20;

// Cross-checks computed with Python (hashlib SHA-1 and OpenSSL's SM3) from
// the construction, not published vectors: T = 0 .. 9, six digits.
const char *const sm3_codes[] = {"836087", "956732", "643403", "848402", "988952",
                                 "294572", "734198", "458913", "335939", "646713"};
const char *const sha1_codes[] = {"358351", "325351", "792262", "949754", "590754",
                                  "348872", "959752", "569045", "477045", "716954"};

TEST(VxTimeOtp, IndependentValues)
{
    for (uint64_t t = 0; t < 10; t++) {
        char out[12];
        uint32_t code = vx_time_otp_sm3(key, key_len, t, 6, out);
        EXPECT_STREQ(out, sm3_codes[t]) << t;
        EXPECT_EQ(code, std::stoul(sm3_codes[t]));
        vx_time_otp_sha1(key, key_len, t, 6, out);
        EXPECT_STREQ(out, sha1_codes[t]) << t;
    }
    // Python again: eight digits at the RFC 6238 time 1111111109, step 30.
    char out[12];
    vx_time_otp_sm3_at(key, key_len, 1111111109, 0, 30, 8, out);
    EXPECT_STREQ(out, "92990030");
}

TEST(VxTimeOtp, DigitsAndLateBlocks)
{
    // From tests/support/tools/vendor_algorithms_check.py (independent): ten and
    // four digits, the last word of an SM3 block, a time beyond 32 bits.
    struct Case {
        uint32_t hash_id, digits;
        uint64_t t;
        const char *code;
    };
    const Case cases[] = {
        {66, 10, 0, "0844836087"},
        {66, 10, 23, "0249459500"},
        {66, 10, 0xFFFFFFFFFFull, "0898437149"},
        {66, 4, 23, "9500"},
        {0, 10, 0, "0937358351"},
        {0, 10, 23, "0060549405"},
        {0, 10, 0xFFFFFFFFFFull, "0457445277"},
        {0, 4, 0xFFFFFFFFFFull, "5277"},
    };
    for (const Case &c : cases) {
        char out[12];
        vx_time_otp(key, key_len, c.t, c.hash_id, c.digits, out);
        EXPECT_STREQ(out, c.code) << c.hash_id << " " << c.t;
    }
}

TEST(VxTimeOtp, DispatchByHashId)
{
    for (uint32_t id : {0u, 1u, 2u, 64u, 65u, 67u, 66u}) {
        char out[12];
        vx_time_otp(key, key_len, 5, id, 6, out);
        EXPECT_STREQ(out, id == HASH_ID_SM3 ? sm3_codes[5] : sha1_codes[5]) << id;
    }
}

TEST(VxTimeOtp, BlocksShareOneDigest)
{
    // The steps of a block (8 under SM3, 4 under SHA-1) read its words in
    // turn; the block forms write all of them at an 11-byte stride.
    for (uint64_t t : {16ull, 23ull, 24ull, 0xFFFFFFFFFFFFFFFFull}) {
        char block[8 * VX_BLOCK_STRIDE];
        vx_time_otp_sm3_block(key, key_len, t, 7, block);
        for (uint64_t i = 0; i < 8; i++) {
            char out[12];
            vx_time_otp_sm3(key, key_len, (t & ~7ull) + i, 7, out);
            EXPECT_STREQ(block + VX_BLOCK_STRIDE * i, out) << t << " word " << i;
        }
        vx_time_otp_sha1_block(key, key_len, t, 10, block);
        for (uint64_t i = 0; i < 4; i++) {
            char out[12];
            vx_time_otp_sha1(key, key_len, (t & ~3ull) + i, 10, out);
            EXPECT_STREQ(block + VX_BLOCK_STRIDE * i, out) << t << " word " << i;
        }
    }
    // The block of 8..15 is not the block of 0..7.
    char out[12];
    vx_time_otp_sm3(key, key_len, 8, 6, out);
    EXPECT_STREQ(out, sm3_codes[8]);
    vx_time_otp_sm3_block(key, key_len, 0, 6, nullptr);
}

TEST(VxTimeOtp, TimeForms)
{
    // (now - t0) / step, unsigned, step 0 meaning 60.
    char a[12], b[12];
    vx_time_otp_sha1_at(key, key_len, 3000 + 7 * 60 + 59, 3000, 0, 8, a);
    vx_time_otp_sha1(key, key_len, 7, 8, b);
    EXPECT_STREQ(a, b);
    vx_time_otp_sm3_at(key, key_len, 10, 40, 30, 8, a);
    vx_time_otp_sm3(key, key_len, (10ull - 40) / 30, 8, b);
    EXPECT_STREQ(a, b);

    char block_a[8 * VX_BLOCK_STRIDE] = {}, block_b[8 * VX_BLOCK_STRIDE] = {};
    vx_time_otp_sm3_block_at(key, key_len, 1000, 100, 30, 6, block_a);
    vx_time_otp_sm3_block(key, key_len, 30, 6, block_b);
    EXPECT_EQ(0, std::memcmp(block_a, block_b, sizeof block_a));
    std::memset(block_a, 0, sizeof block_a);
    std::memset(block_b, 0, sizeof block_b);
    vx_time_otp_sha1_block_at(key, key_len, 1000, 100, 0, 6, block_a);
    vx_time_otp_sha1_block(key, key_len, 15, 6, block_b);
    EXPECT_EQ(0, std::memcmp(block_a, block_b, 4 * VX_BLOCK_STRIDE));
}

TEST(VxTimeOtp, KeyCutTo128Bytes)
{
    std::vector<uint8_t> long_key(300);
    for (size_t i = 0; i < long_key.size(); i++)
        long_key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (uint32_t id : {0u, 66u}) {
        char cut[12], full[12], shorter[12];
        vx_time_otp(long_key.data(), 128, 77, id, 8, cut);
        vx_time_otp(long_key.data(), 300, 77, id, 8, full);
        vx_time_otp(long_key.data(), 127, 77, id, 8, shorter);
        EXPECT_STREQ(cut, full);
        EXPECT_STRNE(cut, shorter);
        vx_time_otp(long_key.data(), 129, 77, id, 8, full);
        EXPECT_STREQ(cut, full);
    }
}

} // namespace
