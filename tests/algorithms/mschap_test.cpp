// DES and MS-CHAP v1: the examples of RFC 2433 and RFC 2759, widely
// published LM and NT hashes, and OpenSSL's triple DES with three equal
// keys (which is single DES) as the oracle for the block cipher.
#include "algorithms/des.h"
#include "algorithms/md4.h"
#include "algorithms/mschap.h"
#include "hex_text.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

std::string upper_hex(const uint8_t *p, size_t n)
{
    std::string s = to_hex(p, n);
    for (char &c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

bytes oracle_des(const bytes &key8, const bytes &clear)
{
    bytes key3;
    for (int i = 0; i < 3; i++)
        key3.insert(key3.end(), key8.begin(), key8.end());
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    bytes out(16);
    int n = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, key3.data(), nullptr));
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx, out.data(), &n, clear.data(), 8));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(8);
    return out;
}

TEST(Des, PublishedBlocks)
{
    const struct {
        const char *key, *clear, *cipher;
    } cases[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const auto &c : cases) {
        const bytes key = from_hex(c.key), clear = from_hex(c.clear);
        uint8_t out[8];
        des_encrypt_block(clear.data(), key.data(), out);
        EXPECT_EQ(c.cipher, upper_hex(out, 8));
    }
}

TEST(Des, MatchesOracleWhateverTheParityBits)
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (uint8_t)(seed >> 16);
    };
    for (int round = 0; round < 64; round++) {
        bytes key7(7), clear(8);
        for (auto &b : key7)
            b = next();
        for (auto &b : clear)
            b = next();
        // The same 56 key bits with parity bits all clear, all set and odd.
        bytes spread(8);
        uint64_t bits = 0;
        for (uint8_t b : key7)
            bits = bits << 8 | b;
        for (int i = 0; i < 8; i++)
            spread[i] = (uint8_t)(((bits >> (49 - 7 * i)) & 0x7f) << 1);
        uint8_t out7[8];
        des_encrypt_block7(clear.data(), key7.data(), out7);
        const bytes expected = oracle_des(spread, clear);
        EXPECT_EQ(to_hex(expected), to_hex(out7, 8));
        for (uint8_t parity_mask : {0x00, 0x01}) {
            bytes key8 = spread;
            for (auto &b : key8)
                b = (uint8_t)(b | (parity_mask & next()));
            uint8_t out8[8];
            des_encrypt_block(clear.data(), key8.data(), out8);
            EXPECT_EQ(to_hex(expected), to_hex(out8, 8));
        }
    }
}

// One permuted block under several keys, and the short form of a key whose
// last five bytes are zero, against the one-block forms.
TEST(Des, PermutedBlockUnderSevenAndTwoByteKeys)
{
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (uint8_t)(seed >> 16);
    };
    for (int round = 0; round < 32; round++) {
        bytes clear(8), key7(7), key2(2);
        for (auto &b : clear)
            b = next();
        for (auto &b : key7)
            b = next();
        for (auto &b : key2)
            b = next();
        des_permuted_block block;
        des_permute_block(clear.data(), &block);
        uint8_t out7[8], out2[8], expected2[8];
        des_encrypt_permuted7(&block, key7.data(), out7);
        des_encrypt_permuted2(&block, key2.data(), out2);
        uint8_t via_block7[8];
        des_encrypt_block7(clear.data(), key7.data(), via_block7);
        EXPECT_EQ(to_hex(via_block7, 8), to_hex(out7, 8));
        const uint8_t padded[7] = {key2[0], key2[1], 0, 0, 0, 0, 0};
        des_encrypt_block7(clear.data(), padded, expected2);
        EXPECT_EQ(to_hex(expected2, 8), to_hex(out2, 8));
    }
}

// The three blocks of a response, side by side (AVX2, where the processor
// has it) and one after the other, against the one-block form and the
// published responses.
TEST(MsChap, ThreeBlocksOnBothPaths)
{
    const bool lanes = des_lanes_select(1) != 0;
    for (int use : {0, 1}) {
        if (use == 1 && !lanes)
            continue;
        ASSERT_EQ(use, des_lanes_select(use));
        uint32_t seed = 4242;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (uint8_t)(seed >> 16);
        };
        for (int round = 0; round < 64; round++) {
            uint8_t challenge[8], hash[16], out[24], expected[24];
            for (auto &b : challenge)
                b = next();
            for (auto &b : hash)
                b = next();
            uint8_t keys[21] = {};
            std::memcpy(keys, hash, 16);
            for (int k = 0; k < 3; k++)
                des_encrypt_block7(challenge, keys + 7 * k, expected + 8 * k);
            mschap_challenge_response(challenge, hash, out);
            EXPECT_EQ(to_hex(expected, 24), to_hex(out, 24)) << "path " << use;
        }
        const bytes nt = from_hex("FC156AF7EDCD6C0EDDE3337D427F4EAC");
        const bytes challenge = from_hex("102DB5DF085D3041");
        uint8_t response[24];
        mschap_challenge_response(challenge.data(), nt.data(), response);
        EXPECT_EQ("4E9D3C8F9CFD385D5BF4D3246791956CA4C351AB409A3D61", upper_hex(response, 24));
    }
    des_lanes_select(1);
}

TEST(MsChap, Rfc2433Example)
{
    const bytes pw = bytes_of("MyPw");
    const bytes challenge = from_hex("102DB5DF085D3041");
    uint8_t nt[16], response[24];
    nt_password_hash(pw.data(), (int)pw.size(), nt);
    EXPECT_EQ("FC156AF7EDCD6C0EDDE3337D427F4EAC", upper_hex(nt, 16));
    mschap_challenge_response(challenge.data(), nt, response);
    EXPECT_EQ("4E9D3C8F9CFD385D5BF4D3246791956CA4C351AB409A3D61", upper_hex(response, 24));
    nt_challenge_response(challenge.data(), pw.data(), (int)pw.size(), response);
    EXPECT_EQ("4E9D3C8F9CFD385D5BF4D3246791956CA4C351AB409A3D61", upper_hex(response, 24));
}

TEST(MsChap, Rfc2759Example)
{
    const bytes pw = bytes_of("clientPass");
    const bytes challenge = from_hex("D02E4386BCE91226");
    uint8_t nt[16], response[24], hash_hash[16];
    nt_password_hash(pw.data(), (int)pw.size(), nt);
    EXPECT_EQ("44EBBA8D5312B8D611474411F56989AE", upper_hex(nt, 16));
    mschap_challenge_response(challenge.data(), nt, response);
    EXPECT_EQ("82309ECD8D708B5EA08FAA3981CD83544233114A3D85D6DF", upper_hex(response, 24));
    hash_nt_password_hash(nt, hash_hash);
    EXPECT_EQ("41C00C584BD2D91C4017A2A12FA59F3F", upper_hex(hash_hash, 16));
}

TEST(MsChap, PublishedPasswordHashes)
{
    const struct {
        password_hash_fn fn;
        const char *password, *expected;
    } cases[] = {
        {lm_password_hash, "", "AAD3B435B51404EEAAD3B435B51404EE"},
        {lm_password_hash, "password", "E52CAC67419A9A224A3B108F3FA6CB6D"},
        {lm_password_hash, "MyPw", "75BA30198E6D1975AAD3B435B51404EE"}, // cross-check
        {nt_password_hash, "", "31D6CFE0D16AE931B73C59D7E0C089C0"},
        {nt_password_hash, "password", "8846F7EAEE8FB117AD06BDD830B7586C"},
    };
    for (const auto &c : cases) {
        const bytes pw = bytes_of(c.password);
        uint8_t out[16];
        c.fn(pw.data(), (int)pw.size(), out);
        EXPECT_EQ(c.expected, upper_hex(out, 16)) << '"' << c.password << '"';
    }
}

bytes password_hash(password_hash_fn fn, const bytes &pw)
{
    bytes out(16);
    fn(pw.data(), (int)pw.size(), out.data());
    return out;
}

TEST(MsChap, LmHashFoldsCaseOfAsciiOnlyAndReadsFourteenBytes)
{
    EXPECT_EQ(password_hash(lm_password_hash, bytes_of("PASSWORD")),
              password_hash(lm_password_hash, bytes_of("pAsSwOrD")));
    EXPECT_EQ(password_hash(lm_password_hash, bytes_of("ABCDEFGHIJKLMN")),
              password_hash(lm_password_hash, bytes_of("abcdefghijklmnopqrstuvwxyz")));
    // Bytes next to the letters and above 0x7f are kept as they are.
    for (const char *pair : {"`@", "{[", "\xe0\xc0", "\xff\xdf"})
        EXPECT_NE(password_hash(lm_password_hash, bytes_of(std::string(1, pair[0]))),
                  password_hash(lm_password_hash, bytes_of(std::string(1, pair[1]))))
            << to_hex((const uint8_t *)pair, 2);
    // The empty password: both halves are the constant under a zero key.
    const bytes empty = password_hash(lm_password_hash, {});
    EXPECT_EQ(bytes(empty.begin(), empty.begin() + 8), bytes(empty.begin() + 8, empty.end()));
}

TEST(MsChap, NtHashWidensBytesAndReadsAtMost256)
{
    bytes long_pw(300);
    for (size_t i = 0; i < long_pw.size(); i++)
        long_pw[i] = (uint8_t)(i * 7 + 1);
    EXPECT_EQ(password_hash(nt_password_hash, long_pw),
              password_hash(nt_password_hash, bytes(long_pw.begin(), long_pw.begin() + 256)));
    EXPECT_NE(password_hash(nt_password_hash, bytes(long_pw.begin(), long_pw.begin() + 256)),
              password_hash(nt_password_hash, bytes(long_pw.begin(), long_pw.begin() + 255)));

    // A byte of 0xe9 is the code unit U+00E9, not part of a UTF-8 sequence.
    const bytes latin1 = {'c', 'a', 'f', 0xe9};
    const bytes units = {'c', 0, 'a', 0, 'f', 0, 0xe9, 0};
    uint8_t md[16];
    md4(units.data(), (int)units.size(), md, nullptr);
    EXPECT_EQ(bytes(md, md + 16), password_hash(nt_password_hash, latin1));

    uint8_t empty_md4[16];
    md4(nullptr, 0, empty_md4, nullptr);
    EXPECT_EQ(bytes(empty_md4, empty_md4 + 16), password_hash(nt_password_hash, {}));
}

TEST(MsChap, LmChallengeResponseUsesTheLmHash)
{
    const bytes pw = bytes_of("MyPw");
    const bytes challenge = from_hex("102DB5DF085D3041");
    uint8_t lm[16], expected[24], out[24];
    lm_password_hash(pw.data(), (int)pw.size(), lm);
    mschap_challenge_response(challenge.data(), lm, expected);
    lm_challenge_response(challenge.data(), pw.data(), (int)pw.size(), out);
    EXPECT_EQ(to_hex(expected, 24), to_hex(out, 24));
}

} // namespace
