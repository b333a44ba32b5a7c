// AES against FIPS 197 and NIST SP 800-38A; the ECB pad count against the
// OpenSSL command line.
#include "algorithms/aes.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks AES single blocks, CBC, CFB128 and padded ECB against known vectors, and checks what each
// call leaves untouched when it refuses its input. The parameterized suites derive from AesPaths,
// which selects one of two implementations before each test and sets the selection back
// afterwards, because it is shared by the whole process. One plain test switches between the
// implementations itself to mix them. Vectors are kept as hex text and turned into bytes by
// from_hex(), and bits() gives the key length the key setup calls expect.
typedef std::vector<uint8_t> bytes;

// The key setup takes bits, not bytes: 16, 24 and 32 bytes give 128, 192 and 256.
int bits(const bytes &key)
{
    return static_cast<int>(key.size()) * 8;
}

// Each test runs once on the portable table code and once on the AES
// instructions (skipped where the processor lacks them).
class AesPaths : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running.
        if (GetParam() && !aes_ni_supported())
            GTEST_SKIP() << "no AES instructions on this processor";
        // The call must report the path that was asked for. A fatal failure here stops the body,
        // so a result is never credited to the wrong path.
        ASSERT_EQ(GetParam(), aes_ni_select(GetParam()));
    }
    // Runs after skipped and failed tests as well, so the portable path does not carry over into
    // the next test.
    void TearDown() override { aes_ni_select(1); }
};

// Names the two instances in test output, as in Paths/Aes.Fips197Blocks/portable for parameter 0.
// The names must differ within a suite.
std::string aes_path_name(const ::testing::TestParamInfo<int> &info)
{
    return info.param ? "aes_instructions" : "portable";
}

// Each fixture needs its own instantiation; without it, its TEST_P bodies would not run.
#define BOTH_AES_PATHS(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Paths, suite, ::testing::Values(0, 1), aes_path_name)

class Aes : public AesPaths {};
BOTH_AES_PATHS(Aes);
class AesCbc : public AesPaths {};
BOTH_AES_PATHS(AesCbc);
class AesCfb128 : public AesPaths {};
BOTH_AES_PATHS(AesCfb128);

// Makes a fresh schedule for the direction and runs one block; in must hold at least 16 bytes.
bytes crypt_block(const bytes &key, int mode, const bytes &in)
{
    aes_context ctx;
    int rc = mode == AES_ENCRYPT ? aes_set_enc_key(&ctx, key.data(), bits(key))
                                 : aes_set_dec_key(&ctx, key.data(), bits(key));
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(rc, 0);
    bytes out(16);
    aes_crypt_block(&ctx, mode, in.data(), out.data());
    return out;
}

TEST_P(Aes, Fips197Blocks)
{
    struct Case {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case &c : cases) {
        bytes key = from_hex(c.key);
        // Each vector is checked in both directions, and the key is printed to tell which one
        // failed.
        EXPECT_EQ(crypt_block(key, AES_ENCRYPT, from_hex(c.plain)), from_hex(c.cipher)) << c.key;
        EXPECT_EQ(crypt_block(key, AES_DECRYPT, from_hex(c.cipher)), from_hex(c.plain)) << c.key;
    }
}

// The two paths share the schedule layout: a schedule made on either path
// gives the published blocks on the other.
TEST(AesPathsAgree, ScheduleFromOnePathServesTheOther)
{
    if (!aes_ni_supported())
        GTEST_SKIP() << "no AES instructions on this processor";
    const char *keys[] = {"000102030405060708090a0b0c0d0e0f",
                          "000102030405060708090a0b0c0d0e0f1011121314151617",
                          "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"};
    // Paired with keys[] by index; all three belong to the same plain block.
    const char *ciphers[] = {"69c4e0d86a7b0430d8cdb78070b4c55a", "dda97ca4864cdfe06eaf70a0ec0d7191",
                             "8ea2b7ca516745bfeafc49904b496089"};
    const bytes plain = from_hex("00112233445566778899aabbccddeeff");
    // With made_on 0, both schedules are made by the portable code, and !made_on then selects the
    // instructions for the blocks. With 1 it is the other way round.
    for (int made_on : {0, 1}) {
        for (int k = 0; k < 3; k++) {
            bytes key = from_hex(keys[k]);
            aes_context enc, dec;
            aes_ni_select(made_on);
            aes_set_enc_key(&enc, key.data(), bits(key));
            aes_set_dec_key(&dec, key.data(), bits(key));
            aes_ni_select(!made_on);
            bytes out(16), back(16);
            aes_crypt_block(&enc, AES_ENCRYPT, plain.data(), out.data());
            aes_crypt_block(&dec, AES_DECRYPT, out.data(), back.data());
            EXPECT_EQ(out, from_hex(ciphers[k])) << made_on << " " << keys[k];
            EXPECT_EQ(back, plain) << made_on << " " << keys[k];
        }
    }
    // This test has no fixture to set the path back, so it does so itself.
    aes_ni_select(1);
}

TEST_P(Aes, UnsupportedKeySizeLeavesTheContext)
{
    const uint8_t key[32] = {0};
    // Includes the neighbours of 128 and its negative, so neither rounding nor dropping the sign
    // may make a size acceptable.
    for (int keybits : {0, 100, 127, 129, 512, -128}) {
        aes_context ctx, before;
        // A nonzero fill makes even a context that was merely cleared show up in the comparison of
        // all its bytes.
        std::memset(&ctx, 0xa5, sizeof ctx);
        before = ctx;
        EXPECT_EQ(aes_set_enc_key(&ctx, key, keybits), -1);
        EXPECT_EQ(aes_set_dec_key(&ctx, key, keybits), -1);
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << keybits;
    }
}

// NIST SP 800-38A, F.2 and F.3.13 onwards: four blocks, IV 000102..0f.
const char *const sp800_plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char *const sp800_iv = "000102030405060708090a0b0c0d0e0f";

// The cbc and cfb texts both come from the same plain text and IV under this key.
struct ModeCase {
    const char *key, *cbc, *cfb;
};
const ModeCase sp800[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7",
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd",
     "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
     "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
     "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
     "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
};

TEST_P(AesCbc, Sp800_38a)
{
    for (const ModeCase &c : sp800) {
        bytes key = from_hex(c.key), plain = from_hex(sp800_plain), cipher = from_hex(c.cbc);
        aes_context enc, dec;
        ASSERT_EQ(aes_set_enc_key(&enc, key.data(), bits(key)), 0);
        ASSERT_EQ(aes_set_dec_key(&dec, key.data(), bits(key)), 0);

        // Two calls continue one stream through iv.
        bytes iv = from_hex(sp800_iv), out(64);
        // The first call must leave its cipher block in iv, since the 48 bytes that follow are
        // chained to it.
        EXPECT_EQ(aes_cbc_crypt(&enc, AES_ENCRYPT, 16, iv.data(), plain.data(), out.data()), 0);
        EXPECT_EQ(
            aes_cbc_crypt(&enc, AES_ENCRYPT, 48, iv.data(), plain.data() + 16, out.data() + 16), 0);
        EXPECT_EQ(out, cipher) << c.key;
        // After the last call iv holds the last cipher block, ready for more data.
        EXPECT_EQ(iv, bytes(cipher.end() - 16, cipher.end()));

        // In place.
        iv = from_hex(sp800_iv);
        bytes buf = cipher;
        // CBC decryption needs each cipher block again for the block after it, so writing over the
        // input works only if that block is saved first. The IV was reset above because encryption
        // had changed it.
        EXPECT_EQ(aes_cbc_crypt(&dec, AES_DECRYPT, 64, iv.data(), buf.data(), buf.data()), 0);
        EXPECT_EQ(buf, plain) << c.key;
    }
}

TEST_P(AesCbc, PartialBlocksAreRefused)
{
    const uint8_t key[16] = {0};
    aes_context ctx;
    aes_set_enc_key(&ctx, key, 128);
    // -16 is a multiple of 16, so a test of the remainder alone would let it through.
    for (int len : {1, 15, 17, 33, -16}) {
        uint8_t iv[16] = {0}, in[48] = {0}, out[48];
        // The marker shows that a refused call did not start writing; iv is checked for the same
        // reason.
        std::memset(out, 0xee, sizeof out);
        EXPECT_EQ(aes_cbc_crypt(&ctx, AES_ENCRYPT, len, iv, in, out), -1) << len;
        EXPECT_EQ(out[0], 0xee) << len;
        EXPECT_EQ(iv[0], 0) << len;
    }
}

TEST_P(AesCfb128, Sp800_38a)
{
    for (const ModeCase &c : sp800) {
        bytes key = from_hex(c.key), plain = from_hex(sp800_plain), cipher = from_hex(c.cfb);
        aes_context ctx;
        // One encryption schedule serves both directions, because CFB runs the forward cipher for
        // decryption too.
        ASSERT_EQ(aes_set_enc_key(&ctx, key.data(), bits(key)), 0);

        // Lengths off the block boundary carry the offset across calls.
        bytes iv = from_hex(sp800_iv), out(64);
        int off = 0, pos = 0;
        // The running offsets are 5, 0, 4, 4 and 0, at positions 5, 16, 36, 36 and 64. The empty
        // call in between must leave the offset alone.
        for (int len : {5, 11, 20, 0, 28}) {
            EXPECT_EQ(aes_cfb128_crypt(&ctx, AES_ENCRYPT, len, &off, iv.data(), plain.data() + pos,
                                       out.data() + pos),
                      0);
            pos += len;
            EXPECT_EQ(off, pos % 16);
        }
        EXPECT_EQ(out, cipher) << c.key;

        iv = from_hex(sp800_iv);
        // The offset belongs to the stream as iv does, so both start over before decrypting.
        off = 0;
        bytes buf = cipher;
        EXPECT_EQ(aes_cfb128_crypt(&ctx, AES_DECRYPT, 64, &off, iv.data(), buf.data(), buf.data()),
                  0);
        EXPECT_EQ(buf, plain) << c.key;
    }
}

TEST_P(AesCfb128, OffsetOutsideTheBlockIsRefused)
{
    const uint8_t key[16] = {0};
    aes_context ctx;
    aes_set_enc_key(&ctx, key, 128);
    // Valid offsets are 0 to 15; 16 is the first one past the block. A refused call changes
    // neither the offset nor the output.
    for (int bad : {-1, 16, 1000}) {
        uint8_t iv[16] = {0}, in[4] = {0}, out[4] = {0xee, 0xee, 0xee, 0xee};
        int off = bad;
        EXPECT_EQ(aes_cfb128_crypt(&ctx, AES_ENCRYPT, 4, &off, iv, in, out), -1);
        EXPECT_EQ(off, bad);
        EXPECT_EQ(out[0], 0xee);
    }
}

// Adds a pair of schedules for one 24-byte key, made anew for each test on the path under test.
class AesEcbPadded : public AesPaths {
protected:
    void SetUp() override
    {
        // Must come first, as it selects the path on which the schedules below are made.
        AesPaths::SetUp();
        // The skip in the base class returns only from its own SetUp(), so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        bytes key = from_hex("000102030405060708090a0b0c0d0e0f1011121314151617");
        aes_set_enc_key(&enc, key.data(), 192);
        aes_set_dec_key(&dec, key.data(), 192);
    }
    aes_context enc, dec;
};
BOTH_AES_PATHS(AesEcbPadded);

TEST_P(AesEcbPadded, PadCountFollowsTheData)
{
    // 25 bytes 00..18; in[25..30] stay as the caller left them (zeros).
    uint8_t buf[32] = {0};
    for (int i = 0; i < 25; i++)
        buf[i] = static_cast<uint8_t>(i);
    // Copied before the call, because encryption runs in place and overwrites buf.
    const bytes plain(buf, buf + 25);
    uint32_t len = 25;
    // len goes in as the data length and comes out as the padded length: 25 bytes take 7 of
    // padding and become 32. The buffer needs room for the whole padded length.
    EXPECT_EQ(aes_ecb_crypt_padded(&enc, AES_ENCRYPT, &len, buf, buf), 0);
    EXPECT_EQ(len, 32u);
    EXPECT_EQ(bytes(buf, buf + 32),
              from_hex("0060bffe46834bb8da5cf9a61ff220ae5749bd72d5fee8a8f15f3aa363ab8611"));

    uint8_t out[32];
    EXPECT_EQ(aes_ecb_crypt_padded(&dec, AES_DECRYPT, &len, buf, out), 0);
    // The last byte gives the pad count, so 32 - 7 restores 25.
    EXPECT_EQ(len, 25u);
    EXPECT_EQ(out[31], 7);
    EXPECT_EQ(bytes(out, out + 25), plain);
}

TEST_P(AesEcbPadded, WholeBlockGetsAFullPadBlock)
{
    // Only 16 bytes are data; the second half leaves room for the padding.
    uint8_t in[32] = {0}, out[32];
    std::memset(in, 0x41, 16);
    uint32_t len = 16;
    EXPECT_EQ(aes_ecb_crypt_padded(&enc, AES_ENCRYPT, &len, in, out), 0);
    EXPECT_EQ(len, 32u);
    // The pad count is written into the caller's input buffer, even though the output goes
    // elsewhere.
    EXPECT_EQ(in[31], 16);
    uint8_t plain[32];
    EXPECT_EQ(aes_ecb_crypt_padded(&dec, AES_DECRYPT, &len, out, plain), 0);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(plain[31], 16);
    EXPECT_EQ(bytes(plain, plain + 16), bytes(16, 0x41));
}

// An empty input succeeds without a pad block, unlike a whole block, which gains one.
TEST_P(AesEcbPadded, EncryptingNothingWritesNothing)
{
    uint8_t in[16] = {0}, out[16] = {0xee};
    uint32_t len = 0;
    EXPECT_EQ(aes_ecb_crypt_padded(&enc, AES_ENCRYPT, &len, in, out), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(in[15], 0);
    EXPECT_EQ(out[0], 0xee);
}

TEST_P(AesEcbPadded, PadCountOutsideOneToSixteenGivesNoData)
{
    for (uint8_t last : {0, 17, 255}) {
        uint8_t block[16] = {0};
        block[15] = last;
        // Encrypted as a raw block, without padding, so that decryption finds exactly the chosen
        // last byte.
        aes_crypt_block(&enc, AES_ENCRYPT, block, block);
        uint32_t len = 16;
        uint8_t out[16];
        EXPECT_EQ(aes_ecb_crypt_padded(&dec, AES_DECRYPT, &len, block, out), -1);
        // A bad pad count sets the length to 0. The braces convert last to int, so that it prints
        // as a number and not as a character.
        EXPECT_EQ(len, 0u) << int{last};
    }
}

TEST_P(AesEcbPadded, DecryptingPartialBlocksChangesNothing)
{
    // Zero is refused here, although encrypting zero bytes succeeds. In contrast to a bad pad
    // count, the length keeps its value.
    for (uint32_t n : {0u, 15u, 17u}) {
        uint8_t in[32] = {0}, out[32];
        std::memset(out, 0xee, sizeof out);
        uint32_t len = n;
        EXPECT_EQ(aes_ecb_crypt_padded(&dec, AES_DECRYPT, &len, in, out), -1);
        EXPECT_EQ(len, n);
        EXPECT_EQ(out[0], 0xee);
    }
}

} // namespace
