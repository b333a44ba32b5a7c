// Activation codes of the mobile types: layouts of every profile row, the
// transposition, expiry and counter fields, the enciphered form and the
// refusals. Expected codes were computed by an independent Python script.
#include "engine/activation_code.h"
#include "varnok.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr varnok_time_t NOW = 1700000000; // its filler is 91303

struct Profile {
    uint32_t type, otp_len, x;
    const char *cr, *sig, *ha;
};

const Profile profiles[8] = {
    {7, 6, 0, "", "", ""},
    {7, 8, 0, "", "", ""},
    {8, 6, 60, "", "", ""},
    {8, 8, 60, "", "", ""},
    {8, 6, 30, "", "", ""},
    {8, 8, 30, "", "", ""},
    {9, 6, 60, "OCRA-1:HOTP-SHA1-6:QN06-T1M", "OCRA-1:HOTP-SHA1-6:QN64-T1M",
     "OCRA-1:HOTP-SHA1-6:QN06"},
    {9, 8, 60, "OCRA-1:HOTP-SHA1-8:QN08-T1M", "OCRA-1:HOTP-SHA1-8:QN64-T1M",
     "OCRA-1:HOTP-SHA1-8:QN08"},
};

pdata mobile_record(int row)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    const Profile &p = profiles[row];
    rec.type = p.type;
    rec.otp_len = p.otp_len;
    rec.x = p.x;
    std::strcpy(rec.cr_suite, p.cr);
    std::strcpy(rec.sig_suite, p.sig);
    std::strcpy(rec.ha_suite, p.ha);
    rec.key_len = 10;
    std::memcpy(rec.key, "ABCDEFGHIJ", 10);
    std::strcpy(rec.sn, "SN0001");
    return rec;
}

std::string code_of(const pdata &rec, const char *extra, const char *text, varnok_time_t now = NOW)
{
    char out[ACTIVATION_CODE_SIZE];
    int r = make_activation_code(&rec, extra, text, now, out);
    return r == 0 ? std::string(out) : "answer " + std::to_string(r);
}

TEST(ActivationCode, EveryProfileRowWithAndWithoutExtraText)
{
    // Text "K" is one column: the code as laid out, untransposed.
    struct Case {
        int row;
        const char *plain, *empty_extra, *extra_x9;
    };
    const Case cases[] = {
        {0, "00ABCDEFGHIJ9999000000071", "50ABCDEFGHIJ9999000000061", "50ABCDEFGHIJ9999000000028"},
        {1, "01ABCDEFGHIJ9999000000061", "51ABCDEFGHIJ9999000000051", "51ABCDEFGHIJ9999000000000"},
        {2, "02ABCDEFGHIJ9999913030031", "52ABCDEFGHIJ9999913030021", "52ABCDEFGHIJ9999913030019"},
        {3, "03ABCDEFGHIJ9999913030021", "53ABCDEFGHIJ9999913030011", "53ABCDEFGHIJ9999913030090"},
        {4, "04ABCDEFGHIJ9999913030011", "54ABCDEFGHIJ9999913030001", "54ABCDEFGHIJ9999913030072"},
        {5, "05ABCDEFGHIJ9999913030001", "55ABCDEFGHIJ9999913030091", "55ABCDEFGHIJ9999913030046"},
        {6, "06ABCDEFGHIJ9999913030091", "56ABCDEFGHIJ9999913030081", "56ABCDEFGHIJ9999913030028"},
        {7, "07ABCDEFGHIJ9999913030081", "57ABCDEFGHIJ9999913030071", "57ABCDEFGHIJ9999913030000"},
    };
    for (const Case &c : cases) {
        pdata rec = mobile_record(c.row);
        EXPECT_EQ(code_of(rec, nullptr, "K"), c.plain) << c.row;
        EXPECT_EQ(code_of(rec, "", "K"), c.empty_extra) << c.row;
        EXPECT_EQ(code_of(rec, "X9", "K"), c.extra_x9) << c.row;
    }
}

TEST(ActivationCode, TranspositionByText)
{
    pdata rec = mobile_record(0);
    rec.death = 1700000000;
    rec.auth_base = 123;
    struct Case {
        const char *text, *code;
    };
    const Case cases[] = {
        {"BA", "0BDFHJ0501005ACEGI5600300"}, // columns 2, 1
        {"AB", "5ACEGI56003000BDFHJ050100"},
        {"BAAB", "0DH000AEI6005CG5034BFJ515"}, // equal characters keep their order
        {"b\xe9"
         "a",
         "0CFI0010ADGJ60355BEH55001"}, // bytes above 0x7f sort first
        {"ZZZZZZZZZZZZZZZZZZZZZZZZZ", "50ABCDEFGHIJ5065000130000"},
        {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "50ABCDEFGHIJ5065000130054"},
        {"transposition-key-longer-than-25", "009A500GI60B53EJ1D01CF5H0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(code_of(rec, "X9", c.text), c.code) << c.text;
}

TEST(ActivationCode, SeedBytesOutsideTheAlphabetCountZero)
{
    pdata rec = mobile_record(0);
    std::memcpy(rec.key,
                "\x81"
                "bcdefghi\xff",
                10);
    EXPECT_EQ(code_of(rec, nullptr, "K"), "00\x81"
                                          "bcdefghi\xff"
                                          "9999000000081");
}

TEST(ActivationCode, ExpiryDaysFrom2010)
{
    const struct {
        uint32_t death;
        const char *days;
    } cases[] = {
        {0, "9999"},          {1262390400, "0001"}, {1700000000, "5065"},
        {2126217599, "9998"}, {2126217600, "9999"}, {0xffffffff, "9999"},
    };
    for (const auto &c : cases) {
        pdata rec = mobile_record(0);
        rec.death = c.death;
        EXPECT_EQ(code_of(rec, nullptr, "K").substr(12, 4), c.days) << c.death;
    }
}

TEST(ActivationCode, EventCounterInTensRoundedUp)
{
    const struct {
        uint64_t auth_base;
        const char *field;
    } cases[] = {{0, "00000"},
                 {10, "00001"},
                 {11, "00002"},
                 {999990, "99999"},
                 {0x100000005ull, "00001"}}; // only the low 32 bits count
    for (const auto &c : cases) {
        pdata rec = mobile_record(1);
        rec.auth_base = c.auth_base;
        EXPECT_EQ(code_of(rec, nullptr, "K").substr(16, 5), c.field) << c.auth_base;
    }
}

TEST(ActivationCode, FillerIsTheCLibrarySequenceWithoutTouchingIt)
{
    std::srand(77);
    int first = std::rand();
    for (varnok_time_t seed :
         {varnok_time_t{0}, varnok_time_t{1}, NOW, varnok_time_t{0x1234567890}}) {
        std::srand(static_cast<unsigned>(seed));
        EXPECT_EQ(activation_filler(seed), static_cast<uint32_t>(std::rand()) % 100000) << seed;
    }
    std::srand(77);
    pdata rec = mobile_record(2);
    EXPECT_EQ(code_of(rec, nullptr, "K").substr(16, 5), "91303");
    EXPECT_EQ(std::rand(), first);
}

TEST(ActivationCode, Refusals)
{
    const struct {
        const char *what;
        int row;
        void (*change)(pdata *);
        int answer;
    } cases[] = {
        {"no serial number", 0, [](pdata *r) { r->sn[0] = '\0'; }, VARNOK_E_RECORD},
        {"key of 9 bytes", 0, [](pdata *r) { r->key_len = 9; }, VARNOK_E_KEY},
        {"key of 11 bytes", 0, [](pdata *r) { r->key_len = 11; }, VARNOK_E_KEY},
        {"first key byte 0", 0, [](pdata *r) { r->key[0] = 0; }, VARNOK_E_KEY},
        {"key byte 0 inside", 0, [](pdata *r) { r->key[6] = 0; }, VARNOK_E_KEY},
        {"expiry on 2010-01-01", 0, [](pdata *r) { r->death = 1262390399; }, VARNOK_E_VALIDITY},
        {"a lifetime as expiry", 0, [](pdata *r) { r->death = 86400; }, VARNOK_E_VALIDITY},
        {"counter too large", 0, [](pdata *r) { r->auth_base = 999991; }, VARNOK_E_CARD},
        {"otp_len 0", 0, [](pdata *r) { r->otp_len = 0; }, VARNOK_E_RECORD},
        {"mbhotp algid 1", 0, [](pdata *r) { r->algid = 1; }, VARNOK_E_RECORD},
        {"mbtotp x 0", 2, [](pdata *r) { r->x = 0; }, VARNOK_E_RECORD},
        {"mbtotp t0 set", 2, [](pdata *r) { r->t0 = 1; }, VARNOK_E_RECORD},
        {"mbrv5 other suite", 6, [](pdata *r) { r->ha_suite[0] = '\0'; }, VARNOK_E_RECORD},
        {"sn checked first", 0,
         [](pdata *r) {
             r->sn[0] = '\0';
             r->key_len = 0;
         },
         VARNOK_E_RECORD},
        {"key before expiry", 0,
         [](pdata *r) {
             r->key_len = 0;
             r->death = 1;
         },
         VARNOK_E_KEY},
        {"expiry before profile", 2,
         [](pdata *r) {
             r->death = 1;
             r->x = 0;
         },
         VARNOK_E_VALIDITY},
    };
    for (const auto &c : cases) {
        pdata rec = mobile_record(c.row);
        c.change(&rec);
        char out[ACTIVATION_CODE_SIZE] = "untouched";
        EXPECT_EQ(make_activation_code(&rec, nullptr, "K", NOW, out), c.answer) << c.what;
        EXPECT_STREQ(out, "untouched") << c.what;
    }
}

TEST(ActivationCode, Mbrv5RowsIgnoreTheNumbers)
{
    pdata rec = mobile_record(7);
    rec.otp_len = 0;
    rec.x = 0;
    rec.algid = 2;
    EXPECT_EQ(code_of(rec, nullptr, "K"), "07ABCDEFGHIJ9999913030081");
}

// AES-192-ECB decryption under PBKDF2-HMAC-SHA1 (text, salt, 10, 24) and
// removal of the one-byte pad count, by OpenSSL.
std::string decipher(const char *b64, const char *text, const char *salt)
{
    unsigned char blocks[48];
    int n = EVP_DecodeBlock(blocks, reinterpret_cast<const unsigned char *>(b64),
                            static_cast<int>(std::strlen(b64)));
    EXPECT_EQ(n, 33); // 32 bytes and the padding character's zero
    unsigned char key[24];
    PKCS5_PBKDF2_HMAC_SHA1(text, static_cast<int>(std::strlen(text)),
                           reinterpret_cast<const unsigned char *>(salt),
                           static_cast<int>(std::strlen(salt)), 10, sizeof key, key);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_192_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    unsigned char plain[48];
    int len = 0, tail = 0;
    EVP_DecryptUpdate(ctx, plain, &len, blocks, 32);
    EVP_DecryptFinal_ex(ctx, plain + len, &tail);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(len + tail, 32);
    EXPECT_EQ(plain[31], 7);
    return std::string(reinterpret_cast<char *>(plain), 32 - plain[31]);
}

TEST(ActivationCodeCipher, DeciphersToThePlainCode)
{
    const struct {
        int row;
        const char *extra, *text, *salt, *b64;
    } cases[] = {
        {0, "X9", "BA", "pepper", "d7USS3A1eks9y8HXlwg0Pxmk06XlsWyE2uqEEAUbXt0="},
        {2, nullptr, "K3y", "salt", "pNqAmAVkSg8u5Xh0M3Fc2rqNhrRISj0onViFsJFJDQ8="},
    };
    for (const auto &c : cases) {
        pdata rec = mobile_record(c.row);
        if (c.row == 0) {
            rec.death = 1700000000;
            rec.auth_base = 123;
        }
        char out[ACTIVATION_CIPHER_SIZE];
        ASSERT_EQ(make_activation_code_cipher(&rec, c.extra, c.text, c.salt, NOW, out), 0);
        EXPECT_STREQ(out, c.b64);
        EXPECT_EQ(decipher(out, c.text, c.salt), code_of(rec, c.extra, c.text));
    }
}

TEST(ActivationCodeCipher, RefusesAsThePlainCode)
{
    pdata rec = mobile_record(0);
    rec.key[3] = 0;
    char out[ACTIVATION_CIPHER_SIZE] = "untouched";
    EXPECT_EQ(make_activation_code_cipher(&rec, nullptr, "K", "salt", NOW, out), VARNOK_E_KEY);
    EXPECT_STREQ(out, "untouched");
}

TEST(ActivationOperations, MissingTextsAndOutput)
{
    pdata rec = mobile_record(0);
    char out[ACTIVATION_CIPHER_SIZE];
    EXPECT_EQ(gen_ac_op(nullptr, &rec, nullptr, nullptr, out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_op(nullptr, &rec, nullptr, "", out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_op(nullptr, &rec, nullptr, "K", nullptr), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_cipher_op(nullptr, &rec, nullptr, "K", nullptr, out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_cipher_op(nullptr, &rec, nullptr, "K", "", out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_cipher_op(nullptr, &rec, nullptr, "", "salt", out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_cipher_op(nullptr, &rec, nullptr, "K", "salt", nullptr), VARNOK_E_OUTPUT);
    // Missing arguments come before anything in the record.
    rec.sn[0] = '\0';
    EXPECT_EQ(gen_ac_op(nullptr, &rec, nullptr, "", out), VARNOK_E_OUTPUT);
    EXPECT_EQ(gen_ac_op(nullptr, &rec, nullptr, "K", out), VARNOK_E_RECORD);
}

} // namespace
