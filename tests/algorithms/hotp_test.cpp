// HOTP, TOTP and the HMAC by hash id: RFC 4226 and RFC 6238 vectors, the
// digits rule and the input limits.
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/sm3_otp.h"
#include "algorithms/vx_time_otp.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> rfc_key = bytes_of("12345678901234567890");

std::vector<uint8_t> counting_key(size_t n, unsigned mul = 1)
{
    std::vector<uint8_t> k(n);
    for (size_t i = 0; i < n; i++)
        k[i] = static_cast<uint8_t>(i * mul);
    return k;
}

std::string hotp_text(const std::vector<uint8_t> &key, uint64_t counter, uint32_t hash_id,
                      uint32_t digits)
{
    char out[16];
    std::memset(out, 'x', sizeof out);
    uint32_t code =
        hotp_generate(key.data(), static_cast<uint32_t>(key.size()), counter, hash_id, digits, out);
    EXPECT_EQ(code, std::stoul(out)) << out;
    return out;
}

TEST(Hotp, Rfc4226AppendixD)
{
    // Six-digit codes and the published 31-bit truncations (ten digits).
    const char *six[] = {"755224", "287082", "359152", "969429", "338314",
                         "254676", "287922", "162583", "399871", "520489"};
    const char *ten[] = {"1284755224", "1094287082", "0137359152", "1726969429", "1640338314",
                         "0868254676", "1918287922", "0082162583", "0673399871", "0645520489"};
    for (uint64_t c = 0; c < 10; c++) {
        EXPECT_EQ(hotp_text(rfc_key, c, HASH_ID_SHA1, 6), six[c]) << c;
        EXPECT_EQ(hotp_text(rfc_key, c, HASH_ID_SHA1, 10), ten[c]) << c;
    }
}

TEST(Hotp, Rfc6238AppendixB)
{
    struct Row {
        uint64_t time;
        const char *sha1, *sha256, *sha512;
    };
    const Row rows[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000ull, "65353130", "77737706", "47863826"},
    };
    // The RFC's reference code uses a seed as long as each digest.
    const auto key32 = bytes_of("12345678901234567890123456789012");
    const auto key64 = bytes_of("1234567890123456789012345678901234567890123456789012345678901234");
    struct Variant {
        const std::vector<uint8_t> &key;
        uint32_t hash_id;
        const char *Row::*code;
    };
    const Variant variants[] = {{rfc_key, HASH_ID_SHA1, &Row::sha1},
                                {key32, HASH_ID_SHA256, &Row::sha256},
                                {key64, HASH_ID_SHA512, &Row::sha512}};
    for (const Row &r : rows) {
        for (const Variant &v : variants) {
            char out[16];
            totp_generate(v.key.data(), static_cast<uint32_t>(v.key.size()), r.time, 0, 30,
                          v.hash_id, 8, out);
            EXPECT_STREQ(out, r.*v.code) << r.time << " hash " << v.hash_id;
        }
    }
}

TEST(Hotp, DigitsRule)
{
    // RFC 4226 counter 0 truncates to 1284755224.
    struct Case {
        uint32_t digits;
        const char *text;
    };
    const Case cases[] = {
        {0, "755224"},    {1, "4"},
        {2, "24"},        {5, "55224"},
        {6, "755224"},    {8, "84755224"},
        {9, "284755224"}, {10, "1284755224"},
        {11, "755224"},   {0xFFFFFFFFu, "755224"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hotp_text(rfc_key, 0, HASH_ID_SHA1, c.digits), c.text) << c.digits;

    // Leading zeros are kept at every width.
    char out[12];
    otp_write_digits(1234, 0, out);
    EXPECT_STREQ(out, "001234");
    otp_write_digits(0, 10, out);
    EXPECT_STREQ(out, "0000000000");
    otp_write_digits(4294967294u, 10, out);
    EXPECT_STREQ(out, "4294967294");
    EXPECT_EQ(otp_modulus(10), 4294967295u);
    EXPECT_EQ(otp_finish(4294967295u, 10, nullptr), 0u);
}

TEST(Hotp, HashSelection)
{
    struct Case {
        uint32_t id, digest, block, length;
    };
    // length is digest_length, which has no SHA-1 fallback.
    const Case cases[] = {{0, 20, 64, 20},  {1, 32, 64, 32},  {2, 64, 128, 64},
                          {64, 20, 64, 20}, {65, 24, 64, 24}, {66, 32, 64, 32},
                          {3, 20, 64, 0},   {67, 20, 64, 0},  {0xFFFFFFFFu, 20, 64, 0}};
    for (const Case &c : cases) {
        hash_selection sel;
        hash_select(c.id, &sel);
        EXPECT_EQ(sel.digest_len, c.digest) << c.id;
        EXPECT_EQ(sel.block_len, c.block) << c.id;
        EXPECT_EQ(digest_length(c.id), c.length) << c.id;
    }
}

TEST(Hotp, HmacByIdMatchesPublishedHmacs)
{
    struct Case {
        uint32_t hash_id;
        std::vector<uint8_t> key;
        std::string msg, hmac;
    };
    const std::vector<uint8_t> aa80(80, 0xaa), aa131(131, 0xaa);
    const Case cases[] = {
        // RFC 2202 cases 2 and 6 (a key longer than the block is hashed first).
        {0, bytes_of("Jefe"), "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {0, aa80, "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        // RFC 4231 cases 2 and 6.
        {1, bytes_of("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {2, aa131, "Test Using Larger Than Block-Size Key - Hash Key First",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        // HMAC-SM3 by OpenSSL; the folded forms by an independent script.
        {66, bytes_of("Jefe"), "what do ya want for nothing?",
         "2e87f1d16862e6d964b50a5200bf2b10b764faa9680a296a2405f24bec39f882"},
        {64, bytes_of("Jefe"), "what do ya want for nothing?",
         "6e9300d663d7efaee00057e0d90bd8bda252ecbb"},
        {65, bytes_of("Jefe"), "what do ya want for nothing?",
         "b94954922b319f999d460d243f435a43bf8229ee4f5eb582"},
    };
    for (const Case &c : cases) {
        uint8_t out[64];
        uint32_t len = 0;
        hmac_by_id(c.key.data(), static_cast<uint32_t>(c.key.size()),
                   reinterpret_cast<const uint8_t *>(c.msg.data()),
                   static_cast<uint32_t>(c.msg.size()), c.hash_id, out, &len);
        EXPECT_EQ(to_hex(out, len), c.hmac) << c.hash_id;
    }
}

TEST(Hotp, KeysAtTheBlockSize)
{
    // Values from Python's hmac module: a key as long as the block is used
    // as it is, one byte more is hashed first.
    struct Case {
        uint32_t hash_id;
        size_t key_len;
        const char *code;
    };
    const Case cases[] = {
        {0, 64, "60056793"}, {0, 65, "97060404"}, {2, 128, "93476076"}, {2, 129, "42190078"}};
    for (const Case &c : cases)
        EXPECT_EQ(hotp_text(counting_key(c.key_len), 7, c.hash_id, 8), c.code) << c.key_len;
}

TEST(Hotp, SmHashIds)
{
    // Counter 0, six digits: an independent reimplementation of HMAC over
    // SM3 and its folds (a cross-check, not a published vector).
    EXPECT_EQ(hotp_text(rfc_key, 0, HASH_ID_SM3_20, 6), "098097");
    EXPECT_EQ(hotp_text(rfc_key, 0, HASH_ID_SM3_24, 6), "134525");
    EXPECT_EQ(hotp_text(rfc_key, 0, HASH_ID_SM3, 6), "945255");
    // An unknown id means SHA-1.
    EXPECT_EQ(hotp_text(rfc_key, 0, 3, 6), "755224");
}

TEST(Hotp, InputLimits)
{
    const auto big = counting_key(4097, 7);
    const auto msg = counting_key(4097, 13);
    char out[16];

    // 4096 bytes of key and message are accepted (value from Python).
    EXPECT_EQ(hotp_value(big.data(), 4096, msg.data(), 4096, HASH_ID_SHA256, 10, out), 1984510835u);
    EXPECT_STREQ(out, "1984510835");

    struct Refused {
        const uint8_t *key;
        uint32_t key_len;
        const uint8_t *msg;
        uint32_t msg_len;
    };
    const Refused refused[] = {
        {big.data(), 4097, msg.data(), 8}, {big.data(), 0, msg.data(), 8},
        {nullptr, 20, msg.data(), 8},      {big.data(), 20, msg.data(), 4097},
        {big.data(), 20, msg.data(), 0},   {big.data(), 20, nullptr, 8},
    };
    for (const Refused &r : refused) {
        // Nothing is written: neither the digest nor its length.
        uint8_t digest[64];
        std::memset(digest, 0xA5, sizeof digest);
        uint32_t len = 77;
        hmac_by_id(r.key, r.key_len, r.msg, r.msg_len, HASH_ID_SHA1, digest, &len);
        EXPECT_EQ(len, 77u);
        EXPECT_EQ(digest[0], 0xA5);

        // No code comes out: the empty text and a value no digits can give.
        for (uint32_t digits : {6u, 10u}) {
            std::strcpy(out, "123456");
            EXPECT_EQ(hotp_value(r.key, r.key_len, r.msg, r.msg_len, HASH_ID_SHA1, digits, out),
                      OTP_REFUSED);
            EXPECT_STREQ(out, "");
        }
        EXPECT_EQ(hotp_value(r.key, r.key_len, r.msg, r.msg_len, HASH_ID_SHA1, 6, nullptr),
                  OTP_REFUSED);
    }
    hmac_by_id(big.data(), 20, msg.data(), 8, HASH_ID_SHA1, nullptr, nullptr);
    EXPECT_EQ(hotp_generate(nullptr, 0, 0, HASH_ID_SHA1, 6, out), OTP_REFUSED);
}

TEST(Hotp, ValueFunctionsShareOneShape)
{
    // The token engine holds these by pointer; first codes of each family.
    struct Case {
        otp_value_fn fn;
        uint64_t factor;
        uint32_t hash_id;
        const char *code;
    };
    const Case cases[] = {{hotp_generate, 1, HASH_ID_SHA1, "287082"},
                          {vx_time_otp, 0, HASH_ID_SM3, "836087"},
                          {sm3_otp_t, 1, 0, "872914"},
                          {sm3_otp_c, 1, 0, "771974"}};
    for (const Case &c : cases) {
        char out[8];
        c.fn(rfc_key.data(), 20, c.factor, c.hash_id, 6, out);
        EXPECT_STREQ(out, c.code);
    }
}

TEST(Totp, StepsAndParams)
{
    char a[16], b[16];
    // Step 0 means 60; now before t0 wraps round in unsigned arithmetic.
    totp_generate(rfc_key.data(), 20, 3600, 0, 0, HASH_ID_SHA1, 6, a);
    EXPECT_EQ(a, hotp_text(rfc_key, 60, HASH_ID_SHA1, 6));
    totp_generate(rfc_key.data(), 20, 100, 130, 1, HASH_ID_SHA1, 6, a);
    EXPECT_EQ(a, hotp_text(rfc_key, ~0ull - 29, HASH_ID_SHA1, 6));

    const hotp_params hp = {5, HASH_ID_SHA256, 8};
    hotp_generate_with_params(rfc_key.data(), 20, &hp, a);
    EXPECT_EQ(a, hotp_text(rfc_key, 5, HASH_ID_SHA256, 8));

    const totp_params tp = {1000, 30, HASH_ID_SHA512, 7};
    totp_generate_with_params(rfc_key.data(), 20, 1095, &tp, a);
    totp_generate(rfc_key.data(), 20, 1095, 1000, 30, HASH_ID_SHA512, 7, b);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(std::string(a), hotp_text(rfc_key, 3, HASH_ID_SHA512, 7));

    EXPECT_EQ(totp_generate_with_params(rfc_key.data(), 20, 0, nullptr, a), OTP_REFUSED);
    EXPECT_STREQ(otp_library_version(), "1.0.4-alpha(Oct 24 2013)");
}

} // namespace
