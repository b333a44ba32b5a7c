// PBKDF2 against RFC 6070, and over another PRF against OpenSSL.
#include "algorithms/pbkdf2.h"
#include "algorithms/sha256.h"
#include "hex_text.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// The length of the hex key also sets how many bytes are requested: 40 digits ask for 20 bytes,
// one full SHA-1 block, while the 50-digit row asks for 25 and so needs a second block cut short.
struct Rfc6070 {
    // Held as std::string because one row has embedded NULs: "pass\0word" is built with an
    // explicit length of 9, where a plain literal would stop after "pass".
    std::string password, salt;
    int iterations;
    const char *key;
};
// The 16,777,216-iteration case is in pbkdf2_slow_test.cpp.
const Rfc6070 rfc6070[] = {
    {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
    {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
    {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
     "56fa6aa75548099dcc37d7f03425e0c3"},
};

int len(const std::string &s)
{
    return static_cast<int>(s.size());
}

// The pointer borrows the string's storage, so the string must outlive the call and stay
// unmodified while it is in use.
const uint8_t *ptr(const std::string &s)
{
    return reinterpret_cast<const uint8_t *>(s.data());
}

TEST(Pbkdf2HmacSha1, Rfc6070)
{
    for (const Rfc6070 &c : rfc6070) {
        // Decoded just for its size; the comparison below is made on hex text, which reads better
        // when a row fails.
        bytes want = from_hex(c.key);
        bytes out(want.size());
        EXPECT_EQ(pbkdf2_hmac_sha1(ptr(c.password), len(c.password), ptr(c.salt), len(c.salt),
                                   c.iterations, out.data(), static_cast<int>(out.size())),
                  0);
        EXPECT_EQ(to_hex(out), c.key) << c.iterations;
    }
}

TEST(Pbkdf2Derive, Rfc6070ThroughHmacSha1Prf)
{
    for (const Rfc6070 &c : rfc6070) {
        bytes want = from_hex(c.key);
        bytes out(want.size());
        // The scratch size depends on both the PRF output length and the salt length, so it is
        // worked out anew for each row.
        bytes scratch(pbkdf2_scratch_len(PBKDF2_SHA1_LEN, len(c.salt)));
        EXPECT_EQ(pbkdf2_derive(hmac_sha1_prf, PBKDF2_SHA1_LEN, ptr(c.password), len(c.password),
                                ptr(c.salt), len(c.salt), c.iterations, out.data(),
                                static_cast<uint32_t>(out.size()), scratch.data()),
                  0);
        EXPECT_EQ(to_hex(out), c.key) << c.iterations;
        // Scratch carries intermediate values derived from the password, so the whole buffer has
        // to be zero again once the call succeeds.
        EXPECT_EQ(scratch, bytes(scratch.size(), 0)) << "scratch not wiped";
    }
}

// Fits hmac_sha256 to the five-argument PRF signature by passing null for its extra last
// parameter. It writes 32 bytes, which must agree with the PRF length given to pbkdf2_derive.
void hmac_sha256_prf(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out)
{
    hmac_sha256(key, key_len, msg, msg_len, out, nullptr);
}

TEST(Pbkdf2Derive, AnyPrfMatchesOpenSsl)
{
    const std::string password = "correct horse battery staple";
    const std::string salt(200, 's'); // no cut here: only pbkdf2_hmac_sha1 cuts
    // The lengths sit around the 32-byte block: 1 and 31 cut the first block, 32 fills it, 33
    // takes one byte of a second, and 100 needs three blocks plus 4 bytes of a fourth.
    for (uint32_t out_len : {1u, 31u, 32u, 33u, 100u}) {
        bytes out(out_len), want(out_len);
        bytes scratch(pbkdf2_scratch_len(32, len(salt)));
        ASSERT_EQ(pbkdf2_derive(hmac_sha256_prf, 32, ptr(password), len(password), ptr(salt),
                                len(salt), 3, out.data(), out_len, scratch.data()),
                  0);
        // OpenSSL reports success as 1, whereas pbkdf2_derive reports it as 0.
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), len(password), ptr(salt), len(salt), 3,
                                    EVP_sha256(), static_cast<int>(out_len), want.data()),
                  1);
        EXPECT_EQ(out, want) << out_len;
    }
}

TEST(Pbkdf2HmacSha1, SaltIsCutTo128Bytes)
{
    std::string salt(140, '\0');
    for (size_t i = 0; i < salt.size(); i++)
        salt[i] = static_cast<char>(i * 7);
    const std::string pw = "password";
    // Forty bytes span two SHA-1 blocks, so the cut salt has to be used for the second block as
    // well as the first.
    bytes whole(40), cut(40), want(40);
    ASSERT_EQ(pbkdf2_hmac_sha1(ptr(pw), len(pw), ptr(salt), 140, 5, whole.data(), 40), 0);
    ASSERT_EQ(pbkdf2_hmac_sha1(ptr(pw), len(pw), ptr(salt), 128, 5, cut.data(), 40), 0);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(pw.data(), len(pw), ptr(salt), 128, 5, EVP_sha1(), 40, want.data()),
              1);
    // Equality with the 128-byte call shows that the last 12 salt bytes have no effect; equality
    // with OpenSSL shows that the first 128 are used unchanged, not hashed down first.
    EXPECT_EQ(whole, cut);
    EXPECT_EQ(whole, want);
}

TEST(Pbkdf2HmacSha1, RefusalsWriteNothing)
{
    // Both arrays include a terminator, so the rows pass 2 and 4 explicitly instead of using
    // sizeof.
    const uint8_t pw[] = "pw", salt[] = "salt";
    struct Case {
        const char *what;
        const uint8_t *pw;
        int pw_len;
        const uint8_t *salt;
        int salt_len, iterations, out_len;
        // The output buffer is created afresh for each row, so the row carries a flag and not a
        // pointer.
        bool null_out;
    };
    const Case cases[] = {
        {"NULL password", nullptr, 2, salt, 4, 1, 8, false},
        {"NULL salt", pw, 2, nullptr, 4, 1, 8, false},
        {"NULL out", pw, 2, salt, 4, 1, 8, true},
        {"empty password", pw, 0, salt, 4, 1, 8, false},
        {"negative password", pw, -1, salt, 4, 1, 8, false},
        {"empty salt", pw, 2, salt, 0, 1, 8, false},
        {"negative salt", pw, 2, salt, -4, 1, 8, false},
        {"no iterations", pw, 2, salt, 4, 0, 8, false},
        {"negative iterations", pw, 2, salt, 4, -1, 8, false},
        {"empty output", pw, 2, salt, 4, 1, 0, false},
        {"negative output", pw, 2, salt, 4, 1, -8, false},
    };
    for (const Case &c : cases) {
        // The 0xee fill makes a stray write visible, which a zeroed buffer could hide.
        bytes out(8, 0xee);
        EXPECT_EQ(pbkdf2_hmac_sha1(c.pw, c.pw_len, c.salt, c.salt_len, c.iterations,
                                   c.null_out ? nullptr : out.data(), c.out_len),
                  -1)
            << c.what;
        EXPECT_EQ(out, bytes(8, 0xee)) << c.what;

        // Sized from the valid salt length 4, not from the row, so the bad salt lengths never
        // reach the size calculation.
        bytes scratch(pbkdf2_scratch_len(20, 4), 0xcc);
        // The generic function takes an unsigned output length. A plain cast would turn -8 into
        // 4294967288, so negative rows are mapped to 0 and repeat the empty-output refusal.
        uint32_t out_len = c.out_len < 0 ? 0 : static_cast<uint32_t>(c.out_len);
        EXPECT_EQ(pbkdf2_derive(hmac_sha1_prf, 20, c.pw, c.pw_len, c.salt, c.salt_len, c.iterations,
                                c.null_out ? nullptr : out.data(), out_len, scratch.data()),
                  -1)
            << c.what;
        EXPECT_EQ(out, bytes(8, 0xee)) << c.what;
    }
    // These arguments exist just in the generic function: the PRF, its output length and the
    // scratch. Each call spoils one of them and keeps the rest valid, so the refusal can be pinned
    // on that one.
    bytes out(8, 0xee), scratch(64);
    EXPECT_EQ(pbkdf2_derive(nullptr, 20, pw, 2, salt, 4, 1, out.data(), 8, scratch.data()), -1);
    EXPECT_EQ(pbkdf2_derive(hmac_sha1_prf, 0, pw, 2, salt, 4, 1, out.data(), 8, scratch.data()),
              -1);
    EXPECT_EQ(pbkdf2_derive(hmac_sha1_prf, 20, pw, 2, salt, 4, 1, out.data(), 8, nullptr), -1);
    EXPECT_EQ(out, bytes(8, 0xee));
}

} // namespace
