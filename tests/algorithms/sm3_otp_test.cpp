// The SM3 one-time password and sm3_totp. Expected values come from a
// Python reimplementation of the construction over OpenSSL's SM3 (hashlib),
// a second opinion rather than published vectors.
#include "algorithms/sm3_otp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t key[] = "12345678901234567890";
constexpr uint32_t key_len = 20;

std::string code_text(const uint64_t *t, const uint32_t *c, const char *q, uint32_t digits = 6,
                      const uint8_t *k = key, uint32_t k_len = key_len)
{
    char out[12];
    std::memset(out, 'x', sizeof out);
    uint32_t q_len = q != nullptr ? static_cast<uint32_t>(std::strlen(q)) : 0;
    uint32_t code =
        sm3_otp(k, k_len, t, c, reinterpret_cast<const uint8_t *>(q), q_len, digits, out);
    EXPECT_EQ(code, std::stoul(out));
    return out;
}

TEST(Sm3Otp, FieldsAndPadding)
{
    const uint64_t t1 = 1, t5 = 5;
    const uint32_t c2 = 2, c7 = 7, c0 = 0;
    const uint64_t t0 = 0;
    std::vector<uint8_t> long_key(200);
    for (size_t i = 0; i < long_key.size(); i++)
        long_key[i] = static_cast<uint8_t>(i);

    // T, C and the question, no padding (the fields fill 16 bytes).
    EXPECT_EQ(code_text(&t1, &c2, "1234"), "414956");
    EXPECT_EQ(code_text(&t1, &c2, "1234", 10), "3935414956");
    // T and a 2-byte question: 6 zero bytes of padding.
    EXPECT_EQ(code_text(&t1, nullptr, "12"), "156846");
    // A question of 20 bytes alone: no padding.
    EXPECT_EQ(code_text(nullptr, nullptr, "ABCDEFGHIJKLMNOPQRST"), "654826");
    // C and 12 question bytes: exactly 16.
    EXPECT_EQ(code_text(nullptr, &c7, "abcdefghijkl"), "398708");
    // The key is taken whole and never counts towards the 16 bytes.
    EXPECT_EQ(code_text(&t5, nullptr, nullptr, 8, long_key.data(), 200), "17744142");

    // T = 0, C = 0 and no field at all hash the key and 16 zero bytes.
    EXPECT_EQ(code_text(&t0, nullptr, nullptr), "496664");
    EXPECT_EQ(code_text(nullptr, &c0, nullptr), "496664");
    EXPECT_EQ(code_text(nullptr, nullptr, nullptr), "496664");
    // From tests/support/tools/vendor_algorithms_check.py (independent): a question
    // alone, 15 bytes (one zero byte of padding), the widest T and C.
    const uint64_t t_wide = 0xFFFFFFFFFFFFull;
    const uint32_t c_wide = 0xFFFFFFFFu;
    EXPECT_EQ(code_text(nullptr, nullptr, "1234", 10), "2990217346");
    EXPECT_EQ(code_text(nullptr, nullptr, "xxxxxxxxxxxxxxx"), "549671");
    EXPECT_EQ(code_text(&t_wide, &c_wide, "ab", 10), "2915266976");
    EXPECT_EQ(code_text(&t_wide, &c_wide, "ab", 4), "6976");
    EXPECT_EQ(code_text(nullptr, nullptr, nullptr, 10), "3576496664");

    // An empty question is absent.
    EXPECT_EQ(code_text(nullptr, nullptr, ""), "496664");
}

TEST(Sm3Otp, ValueFunctions)
{
    const char *by_t[] = {"496664", "872914", "441652", "115971", "287300"};
    const char *by_c[] = {"496664", "771974", "303499", "386226", "675098"};
    for (uint32_t i = 0; i < 5; i++) {
        char out[12];
        // The hash id is not used.
        for (uint32_t id : {0u, 66u, 12345u}) {
            sm3_otp_t(key, key_len, i, id, 6, out);
            EXPECT_STREQ(out, by_t[i]) << i;
            sm3_otp_c(key, key_len, i, id, 6, out);
            EXPECT_STREQ(out, by_c[i]) << i;
        }
        sm3_otp_counter(key, key_len, i, 6, out);
        EXPECT_STREQ(out, by_c[i]);
        sm3_otp_at(key, key_len, 1000 + 60 * i + 59, 1000, 0, 6, out);
        EXPECT_STREQ(out, by_t[i]);
    }
    // Only the low 32 bits of the counter count.
    char out[12];
    sm3_otp_c(key, key_len, 0x100000004ull, 0, 6, out);
    EXPECT_STREQ(out, by_c[4]);
    EXPECT_EQ(sm3_otp_t(key, key_len, 2, 0, 6, nullptr), 441652u);
}

TEST(Sm3Otp, Sm3Totp)
{
    const char *codes[] = {"673477", "346097", "429902", "785329"};
    for (uint64_t t = 0; t < 4; t++) {
        char out[12];
        sm3_totp(key, key_len, 30 * t + 29, 0, 30, 6, out);
        EXPECT_STREQ(out, codes[t]) << t;
    }
    char out[12];
    sm3_totp(key, key_len, 1111111109, 0, 30, 8, out);
    EXPECT_STREQ(out, "55055956");

    // Keys longer than 128 bytes are cut.
    std::vector<uint8_t> long_key(129, 0x5a);
    char cut[12];
    sm3_totp(long_key.data(), 128, 100, 0, 0, 8, cut);
    sm3_totp(long_key.data(), 129, 100, 0, 0, 8, out);
    EXPECT_STREQ(cut, out);
}

} // namespace
