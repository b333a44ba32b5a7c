// Digests against published vectors and, for the padding boundaries and
// streaming, against OpenSSL's EVP digests as the oracle. Every case runs
// on both SHA-1/SHA-256 compression paths.
#include "algorithms/hash_fn.h"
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

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Feeds msg to a streaming context in pieces whose sizes cycle through
// sizes (0 included: an empty update must change nothing).
template <class Ctx, class Init, class Update, class Final>
bytes stream(size_t out_len, Init init, Update update, Final final, const bytes &msg,
             const std::vector<int> &sizes)
{
    Ctx ctx;
    init(&ctx);
    size_t pos = 0;
    for (size_t i = 0; pos < msg.size(); i++) {
        size_t n = std::min(msg.size() - pos, (size_t)sizes[i % sizes.size()]);
        update(&ctx, msg.data() + pos, (int)n);
        pos += n;
    }
    bytes out(out_len);
    final(&ctx, out.data());
    return out;
}

struct Digest {
    const char *name;
    size_t len;
    void (*raw)(const uint8_t *data, int len, uint8_t *out); // the one-shot form

    bytes (*pieces)(const bytes &msg, const std::vector<int> &sizes);
    const EVP_MD *(*oracle)(); // nullptr where OpenSSL's default provider has none
};

template <hash_fn H>
void raw_of(const uint8_t *data, int len, uint8_t *out)
{
    H(data, len, out, nullptr);
}

const Digest digests[] = {
    {"md4", 16, raw_of<md4>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<md4_context>(16, md4_init, md4_update, md4_final, m, s);
     },
     nullptr},
    {"md5", 16, raw_of<md5>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<md5_context>(16, md5_init, md5_update, md5_final, m, s);
     },
     EVP_md5},
    {"sha1", 20, raw_of<sha1>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sha1_context>(20, sha1_init, sha1_update, sha1_final, m, s);
     },
     EVP_sha1},
    {"sha224", 28, [](const uint8_t *p, int n, uint8_t *out) { sha256_ex(p, n, out, 1); },
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sha256_context>(
             28, [](sha256_context *c) { sha256_init(c, 7); }, sha256_update, sha256_final, m, s);
     },
     EVP_sha224},
    {"sha256", 32, raw_of<sha256>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sha256_context>(
             32, [](sha256_context *c) { sha256_init(c, 0); }, sha256_update, sha256_final, m, s);
     },
     EVP_sha256},
    {"sha384", 48, [](const uint8_t *p, int n, uint8_t *out) { sha512_ex(p, n, out, -1); },
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sha512_context>(
             48, [](sha512_context *c) { sha512_init(c, 1); }, sha512_update, sha512_final, m, s);
     },
     EVP_sha384},
    {"sha512", 64, raw_of<sha512>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sha512_context>(
             64, [](sha512_context *c) { sha512_init(c, 0); }, sha512_update, sha512_final, m, s);
     },
     EVP_sha512},
    {"sm3", 32, raw_of<sm3>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sm3_context>(
             32, [](sm3_context *c) { sm3_init(c, 66); }, sm3_update, sm3_final, m, s);
     },
     EVP_sm3},
    {"sm3_20", 20, raw_of<sm3_20>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sm3_context>(
             20, [](sm3_context *c) { sm3_init(c, 64); }, sm3_update, sm3_final, m, s);
     },
     nullptr},
    {"sm3_24", 24, raw_of<sm3_24>,
     [](const bytes &m, const std::vector<int> &s) {
         return stream<sm3_context>(
             24, [](sm3_context *c) { sm3_init(c, 65); }, sm3_update, sm3_final, m, s);
     },
     nullptr},
};

const Digest &digest_named(const std::string &name)
{
    for (const Digest &d : digests)
        if (name == d.name)
            return d;
    throw std::invalid_argument(name);
}

bytes oneshot(const Digest &d, const bytes &msg)
{
    bytes out(d.len);
    d.raw(msg.data(), (int)msg.size(), out.data());
    return out;
}

bytes evp_digest(const EVP_MD *md, const bytes &msg)
{
    bytes out(EVP_MD_get_size(md));
    unsigned n = 0;
    EXPECT_EQ(1, EVP_Digest(msg.data(), msg.size(), out.data(), &n, md, nullptr));
    return out;
}

bytes pattern(size_t n)
{
    bytes m(n);
    for (size_t i = 0; i < n; i++)
        m[i] = (uint8_t)(i * 131 + 7);
    return m;
}

VARNOK_BOTH_COMPRESSION_PATHS(DigestPaths);

struct Vector {
    const char *digest;
    const char *text;
    size_t repeat;
    const char *expected;
};

const char *const alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char *const fips448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char *const fips896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                            "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

const Vector published[] = {
    // RFC 1320 A.5
    {"md4", "", 1, "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"md4", "a", 1, "bde52cb31de33e46245e05fbdbd6fb24"},
    {"md4", "abc", 1, "a448017aaf21d8525fc10ae87aa6729d"},
    {"md4", "message digest", 1, "d9130a8164549fe818874806e1c7014b"},
    {"md4", "abcdefghijklmnopqrstuvwxyz", 1, "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"md4", alnum, 1, "043f8582f241db351ce627e153e7f0e4"},
    {"md4", "1234567890", 8, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    // RFC 1321 A.5
    {"md5", "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {"md5", "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {"md5", "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {"md5", "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {"md5", "abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {"md5", alnum, 1, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"md5", "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    // FIPS 180 examples
    {"sha1", "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"sha1", "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha1", fips448, 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha1", "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"sha224", "abc", 1, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {"sha224", fips448, 1, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {"sha256", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"sha256", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256", fips448, 1, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha384", "abc", 1,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5a7"},
    {"sha384", fips896, 1,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746"
     "039"},
    {"sha512", "", 1,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {"sha512", "abc", 1,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha512", fips896, 1,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    // GB/T 32905 appendix A
    {"sm3", "abc", 1, "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
    {"sm3", "abcd", 16, "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"},
    // Empty SM3 message as OpenSSL computes it (the standard gives none).
    {"sm3", "", 1, "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b"},
    // The folds' own worked values for RFC 1321's "message digest".
    {"sm3", "message digest", 1,
     "c522a942e89bd80d97dd666e7a5531b36188c9817149e9b258dfe51ece98ed77"},
    {"sm3_20", "message digest", 1, "4c31b8ce0e0f57d1cf028370b4cddcc4228ad4ad"},
    {"sm3_24", "message digest", 1, "4c31b8ce99d231bfcf028370b4cddcc4e6948fdc228ad4ad"},
};

TEST_P(DigestPaths, PublishedVectorsWholeAndInPieces)
{
    for (const Vector &v : published) {
        std::string text;
        for (size_t i = 0; i < v.repeat; i++)
            text += v.text;
        const bytes msg = bytes_of(text);
        const Digest &d = digest_named(v.digest);
        SCOPED_TRACE(std::string(v.digest) + " of " + std::to_string(msg.size()) + " bytes");
        EXPECT_EQ(v.expected, to_hex(oneshot(d, msg)));
        EXPECT_EQ(v.expected, to_hex(d.pieces(msg, {1})));
        EXPECT_EQ(v.expected, to_hex(d.pieces(msg, {3, 0, 64, 61, 200})));
    }
}

// Lengths around the padding boundaries of both block sizes, and long
// messages that the compression functions take several blocks at a time.
const size_t lengths[] = {0,   1,   55,  56,  57,  63,  64,  65,  111,  112,
                          113, 119, 120, 127, 128, 129, 191, 192, 1000, 4099};

TEST_P(DigestPaths, PaddingBoundariesMatchOracle)
{
    for (const Digest &d : digests) {
        for (size_t n : lengths) {
            SCOPED_TRACE(std::string(d.name) + " of " + std::to_string(n) + " bytes");
            const bytes msg = pattern(n);
            const bytes whole = oneshot(d, msg);
            ASSERT_EQ(d.len, whole.size());
            if (d.oracle) {
                EXPECT_EQ(to_hex(evp_digest(d.oracle(), msg)), to_hex(whole));
            }
            EXPECT_EQ(to_hex(whole), to_hex(d.pieces(msg, {7, 64, 1, 130})));
            EXPECT_EQ(to_hex(whole), to_hex(d.pieces(msg, {129})));
        }
    }
}

TEST_P(DigestPaths, ZeroOrNegativeLengthIsEmptyMessage)
{
    const uint8_t data[4] = {1, 2, 3, 4};
    for (const Digest &d : digests) {
        SCOPED_TRACE(d.name);
        const bytes empty = oneshot(d, {});
        EXPECT_NE(empty, oneshot(d, bytes(data, data + 4)));
        for (int len : {0, -1, -100}) {
            bytes out(d.len);
            d.raw(data, len, out.data());
            EXPECT_EQ(to_hex(empty), to_hex(out)) << "len " << len;
        }
        bytes out(d.len);
        d.raw(nullptr, 0, out.data());
        EXPECT_EQ(to_hex(empty), to_hex(out)) << "no data";
    }
}

TEST(HashFn, OneShotsReportTheirLength)
{
    const struct {
        hash_fn fn;
        uint32_t len;
    } cases[] = {{md4, 16},    {md5, 16}, {sha1, 20},   {sha256, 32},
                 {sha512, 64}, {sm3, 32}, {sm3_20, 20}, {sm3_24, 24}};
    const uint8_t msg[] = "abc";
    for (const auto &c : cases) {
        uint8_t out[64];
        uint32_t len = 0;
        c.fn(msg, 3, out, &len);
        EXPECT_EQ(c.len, len);
        uint8_t again[64];
        c.fn(msg, 3, again, nullptr);
        EXPECT_EQ(0, std::memcmp(out, again, c.len));
    }
}

TEST(Sm3, HashIdSelectsFold)
{
    const bytes msg = bytes_of("message digest");
    uint8_t plain[32], fold20[20], fold24[24];
    sm3(msg.data(), (int)msg.size(), plain, nullptr);
    sm3_20(msg.data(), (int)msg.size(), fold20, nullptr);
    sm3_24(msg.data(), (int)msg.size(), fold24, nullptr);
    const struct {
        uint32_t hash_id;
        uint32_t len;
        const uint8_t *expected;
    } cases[] = {{0, 32, plain},   {1, 32, plain},   {66, 32, plain},        {67, 32, plain},
                 {64, 20, fold20}, {65, 24, fold24}, {0xffffffff, 32, plain}};
    for (const auto &c : cases) {
        uint8_t out[32];
        uint32_t len = 0;
        sm3_ex(msg.data(), (int)msg.size(), c.hash_id, out, &len);
        EXPECT_EQ(c.len, len) << "hash_id " << c.hash_id;
        EXPECT_EQ(to_hex(c.expected, c.len), to_hex(out, len)) << "hash_id " << c.hash_id;

        sm3_context ctx;
        sm3_init(&ctx, c.hash_id);
        EXPECT_EQ(c.len, ctx.digest_len);
        EXPECT_EQ(c.len == 32 ? 66u : c.hash_id, ctx.hash_id);
    }
}

TEST_P(DigestPaths, CompressBlockIsOneRawCompression)
{
    // The padded single block of "abc" compressed from the initial values
    // is SHA-1("abc").
    uint8_t block[64] = {'a', 'b', 'c', 0x80};
    block[63] = 24;
    uint8_t out[20];
    sha1_compress_block(block, out);
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", to_hex(out, 20));

    // No padding is added: an all-zero block is not SHA-1 of 64 zero bytes.
    const uint8_t zeros[64] = {};
    uint8_t digest[20];
    sha1_compress_block(zeros, out);
    sha1(zeros, 64, digest, nullptr);
    EXPECT_NE(to_hex(digest, 20), to_hex(out, 20));
}

TEST(ShaExtensions, SelectionCanBeForced)
{
    EXPECT_EQ(0, sha_ext_select(0));
    EXPECT_EQ(0, sha_ext_active());
    EXPECT_EQ(sha_ext_supported(), sha_ext_select(1));
    EXPECT_EQ(sha_ext_supported(), sha_ext_active());
}

TEST(ByteCount, LowWordWrapCarriesIntoHighWord)
{
    sha1_context ctx;
    sha1_init(&ctx);
    ctx.total[0] = 0xffffffc0u;
    const bytes msg = pattern(100);
    sha1_update(&ctx, msg.data(), (int)msg.size());
    EXPECT_EQ(36u, ctx.total[0]);
    EXPECT_EQ(1u, ctx.total[1]);
}

} // namespace
