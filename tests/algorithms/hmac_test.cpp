// HMAC of every family: RFC 2202 and RFC 4231 vectors, OpenSSL's HMAC as
// the oracle for key lengths around the block size, and HMAC-MD4 and the
// folded SM3 HMACs against RFC 2104 spelled out over the one-shot digests.
#include "algorithms/md4.h"
#include "algorithms/md5.h"
#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sha_ext.h"
#include "compression_paths.h"
#include "algorithms/sm3.h"
#include "hex_text.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// One row per HMAC variant, so that the tests can loop over the table or pick a row with
// mac_named. The function pointers write exactly len bytes to out and do not check its size, so
// callers must provide that much.
struct Mac {
    const char *name;
    // Size of the MAC in bytes, and also of the plain digest, which rfc2104 relies on when it
    // hashes a long key or the inner text.
    size_t len;
    // Block size of the hash in bytes. Keys are zero-padded to it, and only keys longer than it
    // are hashed first.
    size_t block;
    // One-shot HMAC; answers what it wrote to the length pointer.
    uint32_t (*oneshot)(const bytes &key, const bytes &msg, uint8_t *out);
    // The same through init, updates of the given piece size and final.
    void (*streamed)(const bytes &key, const bytes &msg, size_t piece, uint8_t *out);
    // The plain digest, for the RFC 2104 construction in the test.
    void (*digest)(const uint8_t *data, int len, uint8_t *out);
    // Null for md4, sm3_20 and sm3_24, which are then checked against rfc2104 alone.
    const EVP_MD *(*oracle)();
};

// Runs one HMAC through a context in pieces. Ctx appears in no parameter, so it cannot be deduced
// and each caller names it, while the three function types follow from the arguments.
template <class Ctx, class Init, class Update, class Final>
void stream_mac(Init init, Update update, Final final, const bytes &key, const bytes &msg,
                size_t piece, uint8_t *out)
{
    Ctx ctx;
    init(&ctx, key.data(), (int)key.size());
    // The last piece is whatever remains: 50 bytes in pieces of 13 go in as 13, 13, 13 and 11. An
    // empty message skips update and goes from init straight to final. A piece of 0 would never
    // advance, so it must be at least 1.
    for (size_t pos = 0; pos < msg.size(); pos += piece)
        update(&ctx, msg.data() + pos, (int)std::min(piece, msg.size() - pos));
    final(&ctx, out);
}

// Wraps a one-shot function of the common six-argument shape in a lambda. The lambda captures
// nothing, which is what lets it convert to the plain function pointer in Mac. n starts at 0, so a
// function that never stores its length fails the check in run.
#define ONESHOT(call)                                                                              \
    [](const bytes &k, const bytes &m, uint8_t *out) {                                             \
        uint32_t n = 0;                                                                            \
        call(k.data(), (int)k.size(), m.data(), (int)m.size(), out, &n);                           \
        return n;                                                                                  \
    }

// The shape of each row follows its API. Functions that take an extra variant argument are wrapped
// in a lambda that fixes it, so that one-shot, streamed and digest entries all share the
// signatures in Mac. Within a row these must select the same variant, or the comparisons between
// them fail.
const Mac macs[] = {
    {"md4", 16, 64, ONESHOT(hmac_md4),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<md4_context>(md4_hmac_init, md4_hmac_update, md4_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { md4(d, n, out, nullptr); }, nullptr},
    {"md5", 16, 64, ONESHOT(hmac_md5),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<md5_context>(md5_hmac_init, md5_hmac_update, md5_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { md5(d, n, out, nullptr); }, EVP_md5},
    {"sha1", 20, 64, ONESHOT(hmac_sha1),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sha1_context>(sha1_hmac_init, sha1_hmac_update, sha1_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sha1(d, n, out, nullptr); }, EVP_sha1},
    {"sha224", 28, 64,
     [](const bytes &k, const bytes &m, uint8_t *out) {
         uint32_t n = 0;
         // The final 1 selects the 28-byte SHA-224 output. The sha256 row passes 0 to the same
         // init function for the full 32 bytes.
         sha256_hmac_ex(k.data(), (int)k.size(), m.data(), (int)m.size(), out, &n, 1);
         return n;
     },
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sha256_context>(
             [](sha256_context *c, const uint8_t *key, int n) { sha256_hmac_init(c, key, n, 1); },
             sha256_hmac_update, sha256_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sha256_ex(d, n, out, 1); }, EVP_sha224},
    {"sha256", 32, 64, ONESHOT(hmac_sha256),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sha256_context>(
             [](sha256_context *c, const uint8_t *key, int n) { sha256_hmac_init(c, key, n, 0); },
             sha256_hmac_update, sha256_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sha256(d, n, out, nullptr); }, EVP_sha256},
    {"sha384", 48, 128,
     [](const bytes &k, const bytes &m, uint8_t *out) {
         uint32_t n = 0;
         // Here 1 selects SHA-384. Its output is 48 bytes, but the block is still the 128 bytes of
         // SHA-512, so the key handling matches the sha512 row.
         sha512_hmac_ex(k.data(), (int)k.size(), m.data(), (int)m.size(), out, &n, 1);
         return n;
     },
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sha512_context>(
             [](sha512_context *c, const uint8_t *key, int n) { sha512_hmac_init(c, key, n, 1); },
             sha512_hmac_update, sha512_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sha512_ex(d, n, out, 1); }, EVP_sha384},
    {"sha512", 64, 128, ONESHOT(hmac_sha512),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sha512_context>(
             [](sha512_context *c, const uint8_t *key, int n) { sha512_hmac_init(c, key, n, 0); },
             sha512_hmac_update, sha512_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sha512(d, n, out, nullptr); }, EVP_sha512},
    {"sm3", 32, 64, ONESHOT(hmac_sm3),
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         // The number given to sm3_hmac_init sets the output size: 66 goes with the whole 32-byte
         // digest, while 64 and 65 in the next two rows go with the 20-byte and 24-byte folds.
         stream_mac<sm3_context>(
             [](sm3_context *c, const uint8_t *key, int n) { sm3_hmac_init(c, key, n, 66); },
             sm3_hmac_update, sm3_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sm3(d, n, out, nullptr); }, EVP_sm3},
    {"sm3_20", 20, 64,
     [](const bytes &k, const bytes &m, uint8_t *out) {
         uint32_t n = 0;
         sm3_hmac_ex(k.data(), (int)k.size(), m.data(), (int)m.size(), out, &n, 64);
         return n;
     },
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sm3_context>(
             [](sm3_context *c, const uint8_t *key, int n) { sm3_hmac_init(c, key, n, 64); },
             sm3_hmac_update, sm3_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sm3_20(d, n, out, nullptr); }, nullptr},
    {"sm3_24", 24, 64,
     [](const bytes &k, const bytes &m, uint8_t *out) {
         uint32_t n = 0;
         sm3_hmac_ex(k.data(), (int)k.size(), m.data(), (int)m.size(), out, &n, 65);
         return n;
     },
     [](const bytes &k, const bytes &m, size_t p, uint8_t *out) {
         stream_mac<sm3_context>(
             [](sm3_context *c, const uint8_t *key, int n) { sm3_hmac_init(c, key, n, 65); },
             sm3_hmac_update, sm3_hmac_final, k, m, p, out);
     },
     [](const uint8_t *d, int n, uint8_t *out) { sm3_24(d, n, out, nullptr); }, nullptr},
};

#undef ONESHOT

// Finds a row by its exact name. The reference points into the constant table, so it stays valid
// for the whole run.
const Mac &mac_named(const std::string &name)
{
    for (const Mac &m : macs)
        if (name == m.name)
            return m;
    // An unknown name is a mistake in a test's own table. Throwing makes that test fail with the
    // name, where a default row would compare against the wrong hash.
    throw std::invalid_argument(name);
}

// Computes the one-shot MAC and checks on the way that the reported length equals the row's len.
// EXPECT_EQ does not stop the function, so the bytes are returned even after a mismatch.
bytes run(const Mac &m, const bytes &key, const bytes &msg)
{
    bytes out(m.len);
    EXPECT_EQ(m.len, m.oneshot(key, msg, out.data()));
    return out;
}

bytes repeat(uint8_t b, size_t n)
{
    // Parentheses select the count-and-value constructor. Braces would be taken as a list of
    // elements, so repeat(0xdd, 50) would no longer mean fifty equal bytes.
    return bytes(n, b);
}

// Repeatable test bytes: pattern(3, 11) is 11, 40, 69. The sum is cut to eight bits, and because
// 29 is odd no value recurs within 256 bytes, so swapped or skipped input changes the data.
bytes pattern(size_t n, uint8_t seed)
{
    bytes m(n);
    for (size_t i = 0; i < n; i++)
        m[i] = (uint8_t)(i * 29 + seed);
    return m;
}

// The TEST_P cases below belong to this fixture. The plain TEST(Hmac, ...) cases do not use it.
VARNOK_BOTH_COMPRESSION_PATHS(MacPaths);

// A known answer for one row of macs.
struct Vector {
    // Must match a name in macs exactly, since it is looked up with mac_named.
    const char *mac;
    // Only labels failures, together with mac.
    const char *source;
    bytes key;
    bytes msg;
    // Compared as text with the result of to_hex, so its letters must have the same case as that
    // output.
    const char *expected;
};

// Builds the table of known answers anew on each call, with the inputs that several rows share
// held in locals. The RFC 4231 rows go from 4 to 6 because the published output of case 5 is
// truncated, while run returns the whole MAC.
std::vector<Vector> published()
{
    // The 25 bytes 0x01 to 0x19. RFC 2202 case 4 uses the same key, so the MD5 and SHA-1 rows
    // share it.
    const bytes rfc4231_case4_key = from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819");
    const bytes jefe = bytes_of("Jefe");
    const bytes jefe_msg = bytes_of("what do ya want for nothing?");
    // Goes with keys longer than the block: 80 bytes for MD5 and SHA-1, and 131 bytes for the
    // SHA-2 rows, which exceeds the 128-byte block of SHA-384 and SHA-512 as well.
    const bytes large_key_first =
        bytes_of("Test Using Larger Than Block-Size Key - Hash Key First");
    const bytes rfc2202_case7 =
        bytes_of("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data");
    const bytes rfc4231_case7 = bytes_of(
        "This is a test using a larger than block-size key and a larger than block-size data. "
        "The key needs to be hashed before being used by the HMAC algorithm.");
    return {
        {"md5", "RFC 2202 1", repeat(0x0b, 16), bytes_of("Hi There"),
         "9294727a3638bb1c13f48ef8158bfc9d"},
        {"md5", "RFC 2202 2", jefe, jefe_msg, "750c783e6ab0b503eaa86e310a5db738"},
        {"md5", "RFC 2202 3", repeat(0xaa, 16), repeat(0xdd, 50),
         "56be34521d144c88dbb8c733f0e8b3f6"},
        {"md5", "RFC 2202 4", rfc4231_case4_key, repeat(0xcd, 50),
         "697eaf0aca3a3aea3a75164746ffaa79"},
        {"md5", "RFC 2202 5", repeat(0x0c, 16), bytes_of("Test With Truncation"),
         "56461ef2342edc00f9bab995690efd4c"},
        {"md5", "RFC 2202 6", repeat(0xaa, 80), large_key_first,
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"md5", "RFC 2202 7", repeat(0xaa, 80), rfc2202_case7, "6f630fad67cda0ee1fb1f562db3aa53e"},
        {"sha1", "RFC 2202 1", repeat(0x0b, 20), bytes_of("Hi There"),
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"sha1", "RFC 2202 2", jefe, jefe_msg, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"sha1", "RFC 2202 3", repeat(0xaa, 20), repeat(0xdd, 50),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"sha1", "RFC 2202 4", rfc4231_case4_key, repeat(0xcd, 50),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"sha1", "RFC 2202 5", repeat(0x0c, 20), bytes_of("Test With Truncation"),
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {"sha1", "RFC 2202 6", repeat(0xaa, 80), large_key_first,
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"sha1", "RFC 2202 7", repeat(0xaa, 80), rfc2202_case7,
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        {"sha224", "RFC 4231 1", repeat(0x0b, 20), bytes_of("Hi There"),
         "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
        {"sha224", "RFC 4231 2", jefe, jefe_msg,
         "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
        {"sha224", "RFC 4231 3", repeat(0xaa, 20), repeat(0xdd, 50),
         "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea"},
        {"sha224", "RFC 4231 4", rfc4231_case4_key, repeat(0xcd, 50),
         "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a"},
        {"sha224", "RFC 4231 6", repeat(0xaa, 131), large_key_first,
         "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
        {"sha224", "RFC 4231 7", repeat(0xaa, 131), rfc4231_case7,
         "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1"},
        {"sha256", "RFC 4231 1", repeat(0x0b, 20), bytes_of("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"sha256", "RFC 4231 2", jefe, jefe_msg,
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"sha256", "RFC 4231 3", repeat(0xaa, 20), repeat(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"sha256", "RFC 4231 4", rfc4231_case4_key, repeat(0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"sha256", "RFC 4231 6", repeat(0xaa, 131), large_key_first,
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"sha256", "RFC 4231 7", repeat(0xaa, 131), rfc4231_case7,
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"sha384", "RFC 4231 1", repeat(0x0b, 20), bytes_of("Hi There"),
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59c"
         "faea9ea9076ede7f4af152e8b2fa9cb6"},
        {"sha384", "RFC 4231 2", jefe, jefe_msg,
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e"
         "8e2240ca5e69e2c78b3239ecfab21649"},
        {"sha384", "RFC 4231 3", repeat(0xaa, 20), repeat(0xdd, 50),
         "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b"
         "2a5ab39dc13814b94e3ab6e101a34f27"},
        {"sha384", "RFC 4231 4", rfc4231_case4_key, repeat(0xcd, 50),
         "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e"
         "6801dd23c4a7d679ccf8a386c674cffb"},
        {"sha384", "RFC 4231 6", repeat(0xaa, 131), large_key_first,
         "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c6"
         "0c2ef6ab4030fe8296248df163f44952"},
        {"sha384", "RFC 4231 7", repeat(0xaa, 131), rfc4231_case7,
         "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5"
         "a678cc31e799176d3860e6110c46523e"},
        {"sha512", "RFC 4231 1", repeat(0x0b, 20), bytes_of("Hi There"),
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"sha512", "RFC 4231 2", jefe, jefe_msg,
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"sha512", "RFC 4231 3", repeat(0xaa, 20), repeat(0xdd, 50),
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
         "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {"sha512", "RFC 4231 4", rfc4231_case4_key, repeat(0xcd, 50),
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
         "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
        {"sha512", "RFC 4231 6", repeat(0xaa, 131), large_key_first,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"sha512", "RFC 4231 7", repeat(0xaa, 131), rfc4231_case7,
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
         "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
        // No published SM3 HMACs: OpenSSL's HMAC-SM3, and an independent
        // script for HMAC over the folds.
        {"sm3", "OpenSSL", jefe, jefe_msg,
         "2e87f1d16862e6d964b50a5200bf2b10b764faa9680a296a2405f24bec39f882"},
        {"sm3_20", "script", jefe, jefe_msg, "6e9300d663d7efaee00057e0d90bd8bda252ecbb"},
        {"sm3_24", "script", jefe, jefe_msg, "b94954922b319f999d460d243f435a43bf8229ee4f5eb582"},
    };
}

// Each vector is checked against the one-shot call and then against three ways of cutting the same
// message, so an error in buffering shows up apart from an error in the hash.
TEST_P(MacPaths, PublishedVectorsOneShotAndStreamed)
{
    for (const Vector &v : published()) {
        // Adds a label such as "md5 RFC 2202 1" to every failure inside the loop body, including
        // the length check made in run.
        SCOPED_TRACE(std::string(v.mac) + " " + v.source);
        const Mac &m = mac_named(v.mac);
        EXPECT_EQ(v.expected, to_hex(run(m, v.key, v.msg)));
        // Pieces of 1 fill the block byte by byte. Pieces of 13 divide neither block size, so on a
        // long message they straddle block ends. Pieces of 64 are a whole block for most rows and
        // half a block for SHA-384 and SHA-512.
        for (size_t piece : {1, 13, 64}) {
            bytes out(m.len);
            m.streamed(v.key, v.msg, piece, out.data());
            EXPECT_EQ(v.expected, to_hex(out)) << "pieces of " << piece;
        }
    }
}

// RFC 2104 spelled out: H((K' ^ opad) || H((K' ^ ipad) || msg)), with K'
// the key, or its digest when it is longer than the block.
bytes rfc2104(const Mac &m, bytes key, const bytes &msg)
{
    // A key of exactly one block is used as it is: with a 64-byte block, 64 bytes stay and 65
    // bytes are replaced by their digest. key is a by-value parameter, so the caller's copy does
    // not change.
    if (key.size() > m.block) {
        bytes sum(m.len);
        m.digest(key.data(), (int)key.size(), sum.data());
        key = sum;
    }
    // Pads with zeros on the right. At this point the key is never longer than the block, because
    // every row's len is below its block, so resize cannot cut anything off.
    key.resize(m.block, 0);
    bytes inner_in(m.block), outer_in(m.block);
    for (size_t i = 0; i < m.block; i++) {
        inner_in[i] = key[i] ^ 0x36;
        outer_in[i] = key[i] ^ 0x5c;
    }
    // The inner text is one full block of masked key followed by the message, which means the
    // message itself begins on a block boundary.
    inner_in.insert(inner_in.end(), msg.begin(), msg.end());
    bytes inner(m.len);
    // For the folded SM3 rows this digest is already folded, so the outer hash takes in 20 or 24
    // bytes of it and not the full 32.
    m.digest(inner_in.data(), (int)inner_in.size(), inner.data());
    outer_in.insert(outer_in.end(), inner.begin(), inner.end());
    bytes out(m.len);
    m.digest(outer_in.data(), (int)outer_in.size(), out.data());
    return out;
}

// The reference MAC from OpenSSL. The buffer is sized for the largest digest OpenSSL has and is
// cut afterwards to the length that HMAC reports.
bytes evp_hmac(const EVP_MD *md, const bytes &key, const bytes &msg)
{
    bytes out(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    // data() of an empty vector may be null. An empty key is therefore passed as a pointer to a
    // real byte with length 0, so the result does not depend on how a null key is treated.
    static const uint8_t none = 0;
    HMAC(md, key.empty() ? &none : key.data(), (int)key.size(), msg.data(), msg.size(), out.data(),
         &n);
    out.resize(n);
    return out;
}

// Checks every row against up to two independent results: OpenSSL where the row names an oracle,
// and the construction in rfc2104 in all cases.
TEST_P(MacPaths, KeyLengthsAroundTheBlock)
{
    for (const Mac &m : macs) {
        // For a 64-byte block this gives keys of 0, 1, 63, 64, 65 and 200 bytes, and for a
        // 128-byte block 0, 1, 127, 128, 129 and 200. The step from block to block + 1 is where
        // the key starts being hashed, and 200 lies beyond both sizes.
        for (size_t key_len :
             {size_t(0), size_t(1), m.block - 1, m.block, m.block + 1, size_t(200)}) {
            // With 64-byte blocks, 55 is the longest tail whose padding still fits, as 55 + 1
            // marker byte + 8 length bytes = 64. At 56 the padding spills into another block. The
            // masked key fills a block of its own, so these limits apply to the message length
            // directly.
            for (size_t msg_len : {0, 8, 55, 56, 64, 300}) {
                SCOPED_TRACE(std::string(m.name) + " key " + std::to_string(key_len) + " msg " +
                             std::to_string(msg_len));
                // Different seeds keep the key and the message distinct even when their lengths
                // are equal, so mixing them up changes the MAC.
                const bytes key = pattern(key_len, 3), msg = pattern(msg_len, 11);
                const bytes mac = run(m, key, msg);
                if (m.oracle) {
                    EXPECT_EQ(to_hex(evp_hmac(m.oracle(), key, msg)), to_hex(mac));
                }
                EXPECT_EQ(to_hex(rfc2104(m, key, msg)), to_hex(mac));
            }
        }
    }
}

// A negative length has to act like 0, whatever the pointer refers to. The results with real
// pointers and lengths of -4 and -1 must equal those with null pointers and 0, and both must agree
// with OpenSSL's MAC of an empty message under an empty key.
TEST(Hmac, NegativeLengthsAreEmpty)
{
    const uint8_t key[4] = {1, 2, 3, 4}, msg[4] = {5, 6, 7, 8};
    uint8_t empty[20], out[20];
    hmac_sha1(nullptr, 0, nullptr, 0, empty, nullptr);
    hmac_sha1(key, -4, msg, -1, out, nullptr);
    EXPECT_EQ(to_hex(empty, 20), to_hex(out, 20));
    EXPECT_EQ(to_hex(evp_hmac(EVP_sha1(), {}, {})), to_hex(out, 20));
}

// The context holds state derived from the key, so final has to leave nothing of it behind.
// Callers in turn cannot go on using a context after final without a new init.
TEST(Hmac, FinalWipesTheContext)
{
    const bytes key = pattern(40, 1);
    sha1_context ctx;
    sha1_hmac_init(&ctx, key.data(), (int)key.size());
    uint8_t out[20];
    // Calling final directly after init is valid and gives the MAC of the empty message. The value
    // is not checked here, only the context.
    sha1_hmac_final(&ctx, out);
    const sha1_context zero = {};
    // Compares the whole struct, so a single non-zero byte left in any field fails the test.
    EXPECT_EQ(0, std::memcmp(&zero, &ctx, sizeof ctx));
}

// A prepared key can be used in two ways, in one call or as a stream, and both must equal
// hmac_sha1 with the raw key.
TEST_P(MacPaths, PreparedSha1KeyMatchesPlainHmac)
{
    // 64 is the longest key used directly and 65 the shortest one that is hashed first. 0 covers
    // the empty key.
    for (size_t key_len : {0, 20, 64, 65, 200}) {
        const bytes key = pattern(key_len, 5);
        sha1_hmac_key prepared;
        // Prepared once and used for all message lengths below, so neither path may alter it: a
        // change would show up as a wrong MAC for the next message.
        sha1_hmac_key_init(&prepared, key.data(), (int)key.size());
        for (size_t msg_len : {0, 8, 55, 56, 64, 100}) {
            SCOPED_TRACE("key " + std::to_string(key_len) + " msg " + std::to_string(msg_len));
            const bytes msg = pattern(msg_len, 9);
            uint8_t expected[20], keyed[20], streamed[20];
            hmac_sha1(key.data(), (int)key.size(), msg.data(), (int)msg.size(), expected, nullptr);
            hmac_sha1_keyed(&prepared, msg.data(), (int)msg.size(), keyed);
            EXPECT_EQ(to_hex(expected, 20), to_hex(keyed, 20));

            sha1_context ctx;
            // Takes the place of sha1_hmac_init and starts the context from the prepared key. The
            // stream must then end with sha1_hmac_key_final, which is given the prepared key
            // again, so that key has to stay intact until then.
            sha1_hmac_resume(&ctx, &prepared);
            // 64 is not a multiple of 7, so the tenth piece, bytes 63 to 69, crosses the block
            // end. The explicit size_t in std::min is needed because 7 is an int and the two
            // argument types would not match.
            for (size_t pos = 0; pos < msg.size(); pos += 7)
                sha1_hmac_update(&ctx, msg.data() + pos,
                                 (int)std::min<size_t>(7, msg.size() - pos));
            sha1_hmac_key_final(&ctx, &prepared, streamed);
            EXPECT_EQ(to_hex(expected, 20), to_hex(streamed, 20));
        }
    }
}

// Keyed once, copied per message: every copy gives the one-shot HMAC.
template <class Ctx, class Init, class Update, class Final>
void check_copies(const char *name, Init init, Update update, Final final)
{
    // name has to denote the same variant that init sets up, since run computes the expected value
    // from this row.
    const Mac &m = mac_named(name);
    // 70 bytes is longer than a 64-byte block, so most contexts hash the key first, while SHA-512
    // with its 128-byte block only pads it.
    const bytes key = pattern(70, 2);
    Ctx keyed;
    init(&keyed, key.data(), (int)key.size());
    for (size_t msg_len : {0, 8, 100}) {
        const bytes msg = pattern(msg_len, 4);
        // Plain struct assignment. It works as long as the context holds its state by value, so a
        // pointer into itself or to separately owned memory would break this use. Final is given
        // the copy, which leaves keyed ready for the next message.
        Ctx copy = keyed;
        // For length 0 this calls update with an empty vector's data, which may be null.
        // stream_mac never does that, because it makes no update call for an empty message.
        update(&copy, msg.data(), (int)msg.size());
        bytes out(m.len);
        final(&copy, out.data());
        EXPECT_EQ(to_hex(run(m, key, msg)), to_hex(out)) << name << " msg " << msg_len;
    }
}

TEST(Hmac, KeyedContextsCanBeCopied)
{
    // The variant argument in each lambda must fit the name beside it: 1 for "sha224", 0 for
    // "sha512" and 65 for "sm3_24".
    check_copies<md5_context>("md5", md5_hmac_init, md5_hmac_update, md5_hmac_final);
    check_copies<sha1_context>("sha1", sha1_hmac_init, sha1_hmac_update, sha1_hmac_final);
    check_copies<sha256_context>(
        "sha224", [](sha256_context *c, const uint8_t *k, int n) { sha256_hmac_init(c, k, n, 1); },
        sha256_hmac_update, sha256_hmac_final);
    check_copies<sha512_context>(
        "sha512", [](sha512_context *c, const uint8_t *k, int n) { sha512_hmac_init(c, k, n, 0); },
        sha512_hmac_update, sha512_hmac_final);
    check_copies<sm3_context>(
        "sm3_24", [](sm3_context *c, const uint8_t *k, int n) { sm3_hmac_init(c, k, n, 65); },
        sm3_hmac_update, sm3_hmac_final);
}

// Callers that know the MAC size may pass null for the length. The MAC must then be the same as
// the one run gets with a real length pointer.
TEST(Hmac, NullLengthPointerIsAccepted)
{
    const bytes key = bytes_of("key"), msg = bytes_of("msg");
    // The lambdas below have the length 3 written into them, so key and msg must both stay three
    // bytes long.
    const struct {
        const char *mac;
        void (*call)(const uint8_t *k, const uint8_t *m, uint8_t *out);
    } cases[] = {
        {"md4",
         [](const uint8_t *k, const uint8_t *m, uint8_t *o) { hmac_md4(k, 3, m, 3, o, nullptr); }},
        {"md5",
         [](const uint8_t *k, const uint8_t *m, uint8_t *o) { hmac_md5(k, 3, m, 3, o, nullptr); }},
        {"sha1",
         [](const uint8_t *k, const uint8_t *m, uint8_t *o) { hmac_sha1(k, 3, m, 3, o, nullptr); }},
        {"sha224", [](const uint8_t *k, const uint8_t *m,
                      uint8_t *o) { sha256_hmac_ex(k, 3, m, 3, o, nullptr, 1); }},
        {"sha256", [](const uint8_t *k, const uint8_t *m,
                      uint8_t *o) { hmac_sha256(k, 3, m, 3, o, nullptr); }},
        {"sha384", [](const uint8_t *k, const uint8_t *m,
                      uint8_t *o) { sha512_hmac_ex(k, 3, m, 3, o, nullptr, 1); }},
        {"sha512", [](const uint8_t *k, const uint8_t *m,
                      uint8_t *o) { hmac_sha512(k, 3, m, 3, o, nullptr); }},
        {"sm3",
         [](const uint8_t *k, const uint8_t *m, uint8_t *o) { hmac_sm3(k, 3, m, 3, o, nullptr); }},
        {"sm3_20", [](const uint8_t *k, const uint8_t *m,
                      uint8_t *o) { sm3_hmac_ex(k, 3, m, 3, o, nullptr, 64); }},
    };
    for (const auto &c : cases) {
        const Mac &m = mac_named(c.mac);
        // Sized from the row with the same name, so the entry in cases must call the variant that
        // the name stands for, or it would write a different number of bytes.
        bytes out(m.len);
        c.call(key.data(), msg.data(), out.data());
        EXPECT_EQ(to_hex(run(m, key, msg)), to_hex(out)) << c.mac;
    }
}

} // namespace
