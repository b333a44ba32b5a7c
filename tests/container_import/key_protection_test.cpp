// Opening protected key containers: pre-shared key files, PBKDF2 keys, CBC
// values with their padding, RSA private keys, value MACs, and the RFC 6030
// examples end to end.
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/key_protection.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"

#include "hex_text.h"
#include "kc_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(PreSharedKey, ReadsTheKeyLengthOfTheCipher)
{
    ScratchDir dir;
    std::string forty;
    for (int i = 0; i < 40; i++)
        forty += static_cast<char>(i + 1);
    const std::string long_file = dir.write("long.bin", forty);
    const std::string short_file = dir.write("short.bin", forty.substr(0, 10));
    struct Case {
        int cipher;
        std::string path;
        int rc;
        std::size_t key_len;
    };
    const Case cases[] = {
        {CIPHER_AES128_CBC, long_file, KC_OK, 16},
        {CIPHER_AES192_CBC, long_file, KC_OK, 24},
        {CIPHER_AES256_CBC, long_file, KC_OK, 32},
        {CIPHER_TRIPLEDES_CBC, long_file, KC_OK, 24},
        {CIPHER_AES128_CBC, short_file, KC_KEY_FILE_SHORT, 0},
        {CIPHER_AES128_CBC, dir.path("missing.bin"), KC_KEY_FILE_OPEN, 0},
        {CIPHER_AES128_CBC, "", KC_KEY_FILE_UNNAMED, 0},
        {CIPHER_RSA_1_5, long_file, KC_CIPHER_UNSUITED, 0},
        {0, long_file, KC_CIPHER_UNSUITED, 0},
    };
    for (const Case &c : cases) {
        Protection p;
        EXPECT_EQ(kc_read_psk_file(c.path.c_str(), c.cipher, "named", p.get()), c.rc) << c.path;
        if (c.rc == KC_CIPHER_UNSUITED || c.rc == KC_KEY_FILE_UNNAMED) {
            EXPECT_EQ(p->mode, 0);
            continue;
        }
        EXPECT_EQ(p->mode, PROTECT_PSK);
        EXPECT_EQ(p->cipher, c.cipher);
        if (c.rc == KC_OK) {
            EXPECT_EQ(to_hex(p->key, c.key_len), to_hex(bytes_of(forty.substr(0, c.key_len))));
            ASSERT_NE(p->key_name, nullptr);
            EXPECT_STREQ(p->key_name, "named");
        } else {
            EXPECT_EQ(p->key_name, nullptr);
            EXPECT_EQ(to_hex(p->key, 16), std::string(32, '0'));
        }
    }
    EXPECT_EQ(kc_read_psk_file(long_file.c_str(), CIPHER_AES128_CBC, nullptr, nullptr),
              KC_NO_PROTECTION);
    EXPECT_EQ(kc_read_psk_file(nullptr, CIPHER_AES128_CBC, nullptr, nullptr), KC_KEY_FILE_UNNAMED);
    // Without a name the record keeps the one it has.
    Protection p;
    p->key_name = strdup("from document");
    ASSERT_EQ(kc_read_psk_file(long_file.c_str(), CIPHER_AES128_CBC, nullptr, p.get()), KC_OK);
    EXPECT_STREQ(p->key_name, "from document");
}

TEST(PasswordKey, Pbkdf2Derivations)
{
    ScratchDir dir;
    const std::string qwerty = dir.write("pw", "qwerty");
    const std::string qwerty_nl = dir.write("pw-nl", "qwerty\n");
    const std::string long_pw = dir.write("pw-long", std::string(40, 'p'));
    const std::string nul_pw = dir.write("pw-nul", std::string("qw\0erty", 7));
    const std::string empty = dir.write("pw-empty", "");
    // Keys from RFC 6030 Figure 7 and from Python's hashlib.pbkdf2_hmac.
    struct Case {
        std::string path;
        int cipher;
        uint32_t iterations;
        const char *salt;
        int rc;
        const char *key_hex;
    };
    const Case cases[] = {
        {qwerty, CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_OK,
         "651e63cd57008476af1ff6422cd02e41"},
        // none given: 1000
        {qwerty, CIPHER_AES128_CBC, 0, "Ej7/PEpyEpw=", KC_OK, "651e63cd57008476af1ff6422cd02e41"},
        // the cipher's key length, whatever KeyLength said
        // the salt text as a document may cut it
        {qwerty, CIPHER_AES128_CBC, 1000, " Ej7/PEpy\n   Epw=\n", KC_OK,
         "651e63cd57008476af1ff6422cd02e41"},
        {qwerty, CIPHER_AES256_CBC, 1000, "Ej7/PEpyEpw=", KC_OK,
         "651e63cd57008476af1ff6422cd02e41a13be8f92db69ec992d99fd1b5ca05f0"},
        // a line break in the file is part of the password
        {qwerty_nl, CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_OK,
         "fe2dee9326d8be64badc134b2bfbeaf3"},
        // and so is a NUL
        {nul_pw, CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_OK,
         "ff37842adbbc7fff8421fb5348e10578"},
        {qwerty, CIPHER_AES128_CBC, KC_MAX_ITERATIONS + 1, "Ej7/PEpyEpw=", KC_NEST_ENCRYPTION_KEY,
         ""},
        {qwerty, CIPHER_AES128_CBC, 0x80000000u, "Ej7/PEpyEpw=", KC_NEST_ENCRYPTION_KEY, ""},
        {qwerty, CIPHER_AES128_CBC, 1000, "", KC_NEST_ENCRYPTION_KEY, ""},
        {qwerty, CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw", KC_NEST_ENCRYPTION_KEY, ""},
        {qwerty, CIPHER_AES128_CBC, 1000, "Ej7/PEpy!pw=", KC_NEST_ENCRYPTION_KEY, ""},
        {empty, CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_KEY_FILE_SHORT, ""},
        {dir.path("none"), CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_KEY_FILE_OPEN, ""},
        {"", CIPHER_AES128_CBC, 1000, "Ej7/PEpyEpw=", KC_KEY_FILE_UNNAMED, ""},
        {qwerty, CIPHER_RSA_1_5, 1000, "Ej7/PEpyEpw=", KC_CIPHER_UNSUITED, ""},
    };
    for (const Case &c : cases) {
        Protection p;
        p->iterations = c.iterations;
        EXPECT_EQ(kc_protect_pbkdf2(c.path.c_str(), c.cipher, nullptr, c.salt, p.get()), c.rc)
            << c.path << " " << c.salt;
        if (c.rc != KC_OK) {
            EXPECT_EQ(p->password, nullptr);
            continue;
        }
        EXPECT_EQ(p->mode, PROTECT_PASSWORD);
        EXPECT_EQ(p->iterations, 1000u);
        ASSERT_NE(p->salt, nullptr);
        EXPECT_STREQ(p->salt, c.salt);
        EXPECT_EQ(to_hex(p->key, std::strlen(c.key_hex) / 2), c.key_hex);
    }
    // At most 32 bytes of the file are the password.
    Protection p;
    ASSERT_EQ(kc_protect_pbkdf2(long_pw.c_str(), CIPHER_AES128_CBC, "My Password 1",
                                "Ej7/PEpyEpw=", p.get()),
              KC_OK);
    EXPECT_EQ(std::string(p->password), std::string(32, 'p'));
    EXPECT_STREQ(p->key_name, "My Password 1");

    // The record keeps the password as text, up to a NUL in it (its release
    // wipes by the text's length); the key above came from all 7 bytes.
    Protection q;
    ASSERT_EQ(
        kc_protect_pbkdf2(nul_pw.c_str(), CIPHER_AES128_CBC, nullptr, "Ej7/PEpyEpw=", q.get()),
        KC_OK);
    EXPECT_STREQ(q->password, "qw");
}

TEST(PasswordKey, RandomSaltWhenTheDocumentHasNone)
{
    ScratchDir dir;
    const std::string pw = dir.write("pw", "qwerty");
    Protection p;
    ASSERT_EQ(kc_protect_pbkdf2(pw.c_str(), CIPHER_AES128_CBC, nullptr, nullptr, p.get()), KC_OK);
    ASSERT_NE(p->salt, nullptr);
    uint32_t n = 0;
    Freed<unsigned char> salt;
    salt.p = base64_decode_text(p->salt, static_cast<int>(std::strlen(p->salt)), &n);
    ASSERT_NE(salt.p, nullptr);
    EXPECT_EQ(n, 64u);

    const kc_random_fn previous = kc_set_random_source(failing_source);
    Protection q;
    EXPECT_EQ(kc_protect_pbkdf2(pw.c_str(), CIPHER_AES128_CBC, nullptr, nullptr, q.get()),
              KC_RANDOM_FAILED);
    EXPECT_EQ(q->salt, nullptr);
    kc_set_random_source(previous);
}

// A value as the generators write it: base64 of the vector and the CBC
// cipher text of plain, padded by the caller.
std::string cbc_value(int cipher, const Bytes &key, const Bytes &iv, const Bytes &padded)
{
    Bytes raw = iv;
    const Bytes body = reference_cbc(cipher, key, iv, padded, true, false);
    raw.insert(raw.end(), body.begin(), body.end());
    return reference_base64(raw);
}

Bytes patterned(std::size_t n, unsigned seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; i++)
        b[i] = static_cast<unsigned char>(seed + i * 29);
    return b;
}

TEST(ValueDecryption, BlockPadding)
{
    struct Case {
        const char *what;
        int cipher;
        Bytes plain; // what is encrypted, padding included
        int rc;
        std::size_t kept;
    };
    auto with_tail = [](Bytes b, std::initializer_list<unsigned char> tail) {
        b.insert(b.end(), tail);
        return b;
    };
    Bytes full_aes = patterned(16, 3);
    Bytes full_aes_pad =
        with_tail(full_aes, {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16});
    const Case cases[] = {
        {"aes pad 1", CIPHER_AES128_CBC, with_tail(patterned(15, 1), {1}), KC_OK, 15},
        {"aes pad 4", CIPHER_AES128_CBC, with_tail(patterned(12, 1), {4, 4, 4, 4}), KC_OK, 12},
        {"aes whole pad block", CIPHER_AES128_CBC, full_aes_pad, KC_OK, 16},
        {"aes pad 0", CIPHER_AES128_CBC, with_tail(patterned(15, 1), {0}), KC_BAD_PLAIN_VALUE, 0},
        {"aes pad 17", CIPHER_AES128_CBC, with_tail(patterned(31, 1), {17}), KC_BAD_PLAIN_VALUE, 0},
        {"aes bad inner byte", CIPHER_AES128_CBC, with_tail(patterned(12, 1), {4, 3, 4, 4}),
         KC_BAD_PLAIN_VALUE, 0},
        {"aes byte before the padding is data", CIPHER_AES128_CBC,
         with_tail(patterned(12, 1), {5, 3, 3, 3}), KC_OK, 13},
        {"aes pad covers everything", CIPHER_AES128_CBC, Bytes(16, 16), KC_BAD_PLAIN_VALUE, 0},
        {"tdes pad 8", CIPHER_TRIPLEDES_CBC, with_tail(patterned(8, 5), {8, 8, 8, 8, 8, 8, 8, 8}),
         KC_OK, 8},
        {"tdes pad 2", CIPHER_TRIPLEDES_CBC, with_tail(patterned(14, 5), {2, 2}), KC_OK, 14},
        {"tdes pad 9", CIPHER_TRIPLEDES_CBC, with_tail(patterned(15, 5), {9}), KC_BAD_PLAIN_VALUE,
         0},
        {"tdes bad inner byte", CIPHER_TRIPLEDES_CBC, with_tail(patterned(13, 5), {3, 2, 3}),
         KC_BAD_PLAIN_VALUE, 0},
        {"aes256 pad 2", CIPHER_AES256_CBC, with_tail(patterned(30, 7), {2, 2}), KC_OK, 30},
        {"aes192 pad 3", CIPHER_AES192_CBC, with_tail(patterned(13, 7), {3, 3, 3}), KC_OK, 13},
    };
    for (const Case &c : cases) {
        Protection p;
        p->mode = PROTECT_PSK;
        p->cipher = c.cipher;
        const Bytes key = patterned(static_cast<std::size_t>(cipher_key_length(c.cipher)), 0x40);
        std::memcpy(p->key, key.data(), key.size());
        const Bytes iv = patterned(c.cipher == CIPHER_TRIPLEDES_CBC ? 8 : 16, 0x90);
        const std::string text = cbc_value(c.cipher, key, iv, c.plain);
        Freed<unsigned char> out;
        uint32_t out_len = 0;
        EXPECT_EQ(kc_decrypt_value(p.get(), text.c_str(), static_cast<unsigned>(text.size()),
                                   out.out(), &out_len),
                  c.rc)
            << c.what;
        if (c.rc == KC_OK) {
            ASSERT_EQ(out_len, c.kept) << c.what;
            EXPECT_EQ(Bytes(out.p, out.p + out_len),
                      Bytes(c.plain.begin(), c.plain.begin() + c.kept))
                << c.what;
        } else {
            EXPECT_EQ(out.p, nullptr) << c.what;
        }
    }
}

TEST(ValueDecryption, CipherTextLengths)
{
    struct Case {
        const char *what;
        int cipher;
        std::size_t decoded;
        int rc;
    };
    const Case cases[] = {
        {"aes vector only", CIPHER_AES128_CBC, 16, KC_BAD_CIPHER_TEXT},
        {"aes part block", CIPHER_AES128_CBC, 17, KC_BAD_CIPHER_TEXT},
        {"aes 40", CIPHER_AES128_CBC, 40, KC_BAD_CIPHER_TEXT},
        {"aes 1", CIPHER_AES256_CBC, 1, KC_BAD_CIPHER_TEXT},
        {"tdes vector only", CIPHER_TRIPLEDES_CBC, 8, KC_BAD_CIPHER_TEXT},
        {"tdes 12", CIPHER_TRIPLEDES_CBC, 12, KC_BAD_CIPHER_TEXT},
        {"tdes 20", CIPHER_TRIPLEDES_CBC, 20, KC_BAD_CIPHER_TEXT},
        {"rsa cipher", CIPHER_RSA_1_5, 32, KC_CIPHER_UNSUITED},
        {"no cipher", 0, 32, KC_CIPHER_UNSUITED},
    };
    for (const Case &c : cases) {
        Protection p;
        p->mode = PROTECT_PSK;
        p->cipher = c.cipher;
        const std::string text = reference_base64(patterned(c.decoded, 1));
        Freed<unsigned char> out;
        EXPECT_EQ(kc_decrypt_value(p.get(), text.c_str(), static_cast<unsigned>(text.size()),
                                   out.out(), nullptr),
                  c.rc)
            << c.what;
    }
    Protection p;
    p->cipher = CIPHER_AES128_CBC;
    Freed<unsigned char> out;
    const char *text = "AAECAwQFBgcICQoLDA0ODwABAgMEBQYHCAkKCwwNDg8=";
    EXPECT_EQ(kc_decrypt_value(nullptr, text, 44, out.out(), nullptr), KC_NO_PROTECTION);
    EXPECT_EQ(kc_decrypt_value(p.get(), nullptr, 44, out.out(), nullptr), KC_NO_DATA);
    EXPECT_EQ(kc_decrypt_value(p.get(), "", 1, out.out(), nullptr), KC_NO_DATA);
    EXPECT_EQ(kc_decrypt_value(p.get(), text, 0, out.out(), nullptr), KC_NO_DATA);
    EXPECT_EQ(kc_decrypt_value(p.get(), text, 44, nullptr, nullptr), KC_NO_DECRYPT_OUTPUT);
    EXPECT_EQ(kc_decrypt_value(p.get(), "AAEC*wQF", 8, out.out(), nullptr), KC_BAD_CIPHER_TEXT);

    unsigned char block[48] = {};
    unsigned char plain[32];
    EXPECT_EQ(kc_cbc_decrypt(CIPHER_RSA_1_5, p->key, block, 48, plain), KC_CIPHER_UNSUITED);
    EXPECT_EQ(kc_cbc_decrypt(0, p->key, block, 48, plain), KC_CIPHER_UNSUITED);
    EXPECT_EQ(aes_cbc_decrypt_iv(p->key, 160, block, 48, plain), KC_CIPHER_UNSUITED);
    EXPECT_EQ(aes_cbc_decrypt_iv(p->key, 128, block, 40, plain), KC_BAD_CIPHER_TEXT);
    EXPECT_EQ(aes_cbc_decrypt_iv(p->key, 128, block, 16, plain), KC_BAD_CIPHER_TEXT);
    EXPECT_EQ(aes_cbc_decrypt_iv(p->key, 256, block, 48, plain), KC_OK);
}

TEST(ValueDecryption, TripleDesUsesThreeKeysInOrder)
{
    // Two-key triple DES is the three-key form with K3 = K1.
    const Bytes k1 = from_hex("0123456789abcdef"), k2 = from_hex("23456789abcdef01");
    Bytes key = k1;
    key.insert(key.end(), k2.begin(), k2.end());
    key.insert(key.end(), k1.begin(), k1.end());
    const Bytes iv = from_hex("1234567890abcdef");
    const Bytes plain = bytes_of("Now is the time for all ");
    const Bytes cipher = reference_cbc(CIPHER_TRIPLEDES_CBC, key, iv, plain, true, false);
    Bytes in = iv;
    in.insert(in.end(), cipher.begin(), cipher.end());
    unsigned char out[24];
    ASSERT_EQ(kc_cbc_decrypt(CIPHER_TRIPLEDES_CBC, key.data(), in.data(),
                             static_cast<unsigned>(in.size()), out),
              KC_OK);
    EXPECT_EQ(Bytes(out, out + 24), plain);
}

TEST(ValueMac, HmacSha1Texts)
{
    // RFC 2202 test cases 1 and 2, in base64.
    struct Case {
        Bytes key;
        std::string data;
        const char *mac;
    };
    const Case cases[] = {
        {Bytes(20, 0x0b), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {bytes_of("Jefe"), "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
    };
    for (const Case &c : cases) {
        const auto *data = reinterpret_cast<const unsigned char *>(c.data.data());
        const int key_len = static_cast<int>(c.key.size());
        const int data_len = static_cast<int>(c.data.size());
        char *out = strdup("earlier");
        ASSERT_EQ(value_mac_compute(MAC_HMAC_SHA1, c.key.data(), key_len, data, data_len, &out),
                  KC_OK);
        EXPECT_STREQ(out, c.mac);
        std::free(out);
        EXPECT_EQ(value_mac_verify(MAC_HMAC_SHA1, c.key.data(), key_len, data, data_len, c.mac),
                  KC_OK);
        // as a document may carry it: around blanks, cut in lines
        const std::string spaced = std::string("  ") + std::string(c.mac).substr(0, 12) + "\n    " +
                                   std::string(c.mac).substr(12) + "\n  ";
        EXPECT_EQ(
            value_mac_verify(MAC_HMAC_SHA1, c.key.data(), key_len, data, data_len, spaced.c_str()),
            KC_OK);
        std::string flipped = c.mac;
        flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
        const std::string short_mac = reference_base64(Bytes(19, 0));
        const char *wrong[] = {flipped.c_str(), short_mac.c_str(), "", "not base64!", nullptr};
        for (const char *w : wrong)
            EXPECT_EQ(value_mac_verify(MAC_HMAC_SHA1, c.key.data(), key_len, data, data_len, w),
                      KC_MAC_MISMATCH)
                << (w ? w : "NULL");
    }
    const unsigned char key[4] = {1, 2, 3, 4}, data[4] = {5, 6, 7, 8};
    char *out = nullptr;
    struct Fault {
        int algorithm;
        const unsigned char *key;
        int key_len;
        const unsigned char *data;
        int data_len;
        int rc;
    };
    const Fault faults[] = {
        {MAC_NONE, key, 4, data, 4, KC_BAD_MAC_ALGORITHM},
        {2, key, 4, data, 4, KC_BAD_MAC_ALGORITHM},
        {MAC_HMAC_SHA1, nullptr, 4, data, 4, KC_NO_PROTECTION},
        {MAC_HMAC_SHA1, key, 0, data, 4, KC_NO_PROTECTION},
        {MAC_HMAC_SHA1, key, 4, nullptr, 4, KC_NO_DATA},
        {MAC_HMAC_SHA1, key, 4, data, 0, KC_NO_DATA},
        {MAC_NONE, nullptr, 0, nullptr, 0, KC_BAD_MAC_ALGORITHM},
    };
    for (const Fault &f : faults) {
        EXPECT_EQ(value_mac_compute(f.algorithm, f.key, f.key_len, f.data, f.data_len, &out), f.rc);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(value_mac_verify(f.algorithm, f.key, f.key_len, f.data, f.data_len,
                                   "thcxhlUFcmTii8C2+zeMjvFGvgA="),
                  f.rc);
    }
    EXPECT_EQ(value_mac_compute(MAC_HMAC_SHA1, key, 4, data, 4, nullptr), KC_NO_MAC_OUTPUT);
}

// The text of the n-th (from 0) CipherValue or ValueMAC element of a
// document, as it stands between the tags.
std::string element_text(const std::string &doc, const std::string &tag, int n)
{
    std::size_t at = 0;
    for (int i = 0; i <= n; i++) {
        at = doc.find("<" + tag + ">", at);
        if (at == std::string::npos)
            return "";
        at += tag.size() + 2;
    }
    return doc.substr(at, doc.find("</", at) - at);
}

// RFC 6030 Figures 6 and 7 with the key and password files they name: the
// container key opens the MAC key and the secret, and the ValueMAC (over
// vector and cipher text) verifies.
TEST(Rfc6030, KnownAnswers)
{
    struct Case {
        const char *figure, *key_name, *prefix;
        bool password;
        const char *key_hex, *mac_key_hex;
    };
    const Case cases[] = {
        {"figure6", "Pre-shared-key", "", false, "12345678901234567890123456789012",
         "1122334455667788990011223344556677889900"},
        {"figure7", "My Password 1", "pskc:", true, "651e63cd57008476af1ff6422cd02e41",
         "bdaab8d648e850d25a3289364f7d7eaaf53ce581"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figure);
        const std::string container = fixture(std::string("pskc/rfc6030/") + c.figure + ".pskcxml");
        const std::string doc = file_text(container);
        std::string key_path;
        ASSERT_EQ(kc_document_key_file(container.c_str(), c.key_name, &key_path), KC_OK);
        key_container kc{};
        std::string mac_key_text = element_text(doc, "xenc:CipherValue", 0);
        kc.mac_key_cipher_text = mac_key_text.data();
        if (c.password) {
            kc.protection.iterations = 1000;
            ASSERT_EQ(kc_protect_pbkdf2(key_path.c_str(), CIPHER_AES128_CBC, nullptr,
                                        element_text(doc, "Specified", 0).c_str(), &kc.protection),
                      KC_OK);
            EXPECT_STREQ(kc.protection.password, "qwerty");
        } else {
            ASSERT_EQ(
                kc_read_psk_file(key_path.c_str(), CIPHER_AES128_CBC, nullptr, &kc.protection),
                KC_OK);
        }
        EXPECT_EQ(to_hex(kc.protection.key, 16), c.key_hex);
        ASSERT_EQ(load_mac_key(&kc), KC_OK);
        EXPECT_EQ(to_hex(kc.protection.mac_key, kc.protection.mac_key_len), c.mac_key_hex);

        const std::string secret = element_text(doc, "xenc:CipherValue", 1);
        Freed<unsigned char> plain;
        uint32_t plain_len = 0;
        ASSERT_EQ(kc_decrypt_value(&kc.protection, secret.c_str(),
                                   static_cast<unsigned>(secret.size()), plain.out(), &plain_len),
                  KC_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(plain.p), plain_len),
                  "12345678901234567890");

        uint32_t n = 0;
        Freed<unsigned char> cipher;
        cipher.p = base64_decode_text(secret.c_str(), static_cast<int>(secret.size()), &n);
        ASSERT_NE(cipher.p, nullptr);
        const std::string mac = element_text(doc, std::string(c.prefix) + "ValueMAC", 0);
        const int mac_key_len = static_cast<int>(kc.protection.mac_key_len);
        EXPECT_EQ(value_mac_verify(MAC_HMAC_SHA1, kc.protection.mac_key, mac_key_len, cipher.p,
                                   static_cast<int>(n), mac.c_str()),
                  KC_OK);
        cipher.p[20] ^= 1;
        EXPECT_EQ(value_mac_verify(MAC_HMAC_SHA1, kc.protection.mac_key, mac_key_len, cipher.p,
                                   static_cast<int>(n), mac.c_str()),
                  KC_MAC_MISMATCH);
        kc.mac_key_cipher_text = nullptr;
        clear_kc_protection(&kc.protection);
    }
}

TEST(MacKey, ModesAndFaults)
{
    key_container kc{};
    kc.protection.mode = PROTECT_PSK;
    kc.protection.cipher = CIPHER_AES256_CBC;
    for (int i = 0; i < 32; i++)
        kc.protection.key[i] = static_cast<unsigned char>(i);
    // no MAC key in the container: the container key itself
    ASSERT_EQ(load_mac_key(&kc), KC_OK);
    EXPECT_EQ(kc.protection.mac_key_len, 32u);
    EXPECT_EQ(to_hex(kc.protection.mac_key, 32), to_hex(kc.protection.key, 32));
    std::string garbage = "AAAA";
    kc.mac_key_cipher_text = garbage.data();
    EXPECT_EQ(load_mac_key(&kc), KC_MAC_MISMATCH);
    kc.mac_key_cipher_text = nullptr;
    kc.protection.mode = PROTECT_PUBLIC_KEY;
    EXPECT_EQ(load_mac_key(&kc), KC_MAC_MISMATCH);
    kc.protection.mode = PROTECT_NONE;
    EXPECT_EQ(load_mac_key(&kc), KC_MAC_MISMATCH);
    EXPECT_EQ(load_mac_key(nullptr), KC_MAC_MISMATCH);
}

const char *const fixture_pass = "fixture-pass";

std::string certificate_text(const std::string &der_file)
{
    return reference_base64(file_bytes(fixture(der_file)));
}

TEST(PrivateKey, LoadingAndMatching)
{
    ScratchDir dir;
    const std::string empty = dir.write("empty.pem", "");
    const std::string cert = certificate_text("keys/rsa-cert.der");
    struct Case {
        const char *what;
        std::string path;
        const char *pass;
        std::string certificate; // empty: the container has none
        int cipher;
        int rc;
    };
    const Case cases[] = {
        {"pem", fixture("keys/rsa-key.pem"), nullptr, "", 5, KC_OK},
        {"pem, certificate", fixture("keys/rsa-key.pem"), nullptr, cert, 5, KC_OK},
        {"pem, pass phrase not needed", fixture("keys/rsa-key.pem"), "anything", cert, 5, KC_OK},
        {"encrypted pem", fixture("keys/rsa-key-encrypted.pem"), fixture_pass, cert, 5, KC_OK},
        {"encrypted pem, wrong pass", fixture("keys/rsa-key-encrypted.pem"), "wrong", cert, 5,
         KC_BAD_PRIVATE_KEY},
        {"encrypted pem, no pass", fixture("keys/rsa-key-encrypted.pem"), nullptr, cert, 5,
         KC_BAD_PRIVATE_KEY},
        {"encrypted pem, empty pass", fixture("keys/rsa-key-encrypted.pem"), "", cert, 5,
         KC_BAD_PRIVATE_KEY},
        {"pkcs12", fixture("keys/rsa-key.p12"), fixture_pass, cert, 5, KC_OK},
        {"pkcs12, wrong pass", fixture("keys/rsa-key.p12"), "wrong", cert, 5, KC_BAD_PRIVATE_KEY},
        {"pkcs12, no pass", fixture("keys/rsa-key.p12"), nullptr, cert, 5, KC_BAD_PRIVATE_KEY},
        {"certificate and key in one pem", fixture("keys/rsa-cert-and-key.pem"), nullptr, cert, 5,
         KC_OK},
        {"another key", fixture("keys/other-rsa-key.pem"), nullptr, cert, 5, KC_KEY_NOT_CERTIFIED},
        {"another key, no certificate", fixture("keys/other-rsa-key.pem"), nullptr, "", 5, KC_OK},
        {"ec key", fixture("keys/ec-key.pem"), nullptr, "", 5, KC_KEY_FILE_UNNAMED},
        {"certificate not base64", fixture("keys/rsa-key.pem"), nullptr, "MIIB*", 5,
         KC_BAD_CERTIFICATE},
        {"certificate not der", fixture("keys/rsa-key.pem"), nullptr, "AAECAwQF", 5,
         KC_BAD_CERTIFICATE},
        {"a certificate is no key", fixture("keys/rsa-cert.pem"), nullptr, "", 5,
         KC_BAD_PRIVATE_KEY},
        {"der certificate is no pkcs12", fixture("keys/rsa-cert.der"), nullptr, "", 5,
         KC_BAD_PRIVATE_KEY},
        {"missing", dir.path("missing.pem"), nullptr, "", 5, KC_KEY_FILE_UNNAMED},
        {"empty", empty, nullptr, "", 5, KC_KEY_FILE_UNNAMED},
        {"a directory", dir.path(""), nullptr, "", 5, KC_KEY_FILE_UNNAMED},
        {"no path", "", nullptr, "", 5, KC_KEY_FILE_UNNAMED},
        {"aes cipher", fixture("keys/rsa-key.pem"), nullptr, "", CIPHER_AES128_CBC,
         KC_CIPHER_UNSUITED},
    };
    for (const Case &c : cases) {
        Protection p;
        if (!c.certificate.empty())
            p->certificate = strdup(c.certificate.c_str());
        EXPECT_EQ(kc_load_private_key(c.path.c_str(), c.cipher, p.get(), c.pass), c.rc) << c.what;
        EXPECT_EQ(p->rsa_key != nullptr, c.rc == KC_OK) << c.what;
        if (c.rc == KC_OK) {
            EXPECT_EQ(p->mode, PROTECT_PUBLIC_KEY);
            EXPECT_EQ(p->cipher, CIPHER_RSA_1_5);
        }
    }
    EXPECT_EQ(kc_load_private_key(fixture("keys/rsa-key.pem").c_str(), 5, nullptr, nullptr),
              KC_NO_PROTECTION);
    EXPECT_EQ(kc_load_private_key(nullptr, 5, nullptr, nullptr), KC_KEY_FILE_UNNAMED);
}

TEST(PrivateKey, PemWithBinaryTail)
{
    // Printable first 64 bytes decide PEM, whatever follows the key.
    ScratchDir dir;
    std::string text = file_text(fixture("keys/rsa-key.pem"));
    text += std::string("\x00\x01\x02\xff", 4);
    const std::string path = dir.write("tail.pem", text);
    Protection p;
    EXPECT_EQ(kc_load_private_key(path.c_str(), 5, p.get(), nullptr), KC_OK);
}

TEST(RsaDecryption, PkcsOneBlocks)
{
    EVP_PKEY *public_key = read_certificate_key(fixture("keys/rsa-cert.pem"));
    ASSERT_NE(public_key, nullptr);
    Protection p;
    ASSERT_EQ(kc_load_private_key(fixture("keys/rsa-key.p12").c_str(), 5, p.get(), fixture_pass),
              KC_OK);
    const Bytes secret = bytes_of("12345678901234567890");
    const Bytes block = reference_rsa(public_key, secret, true);
    ASSERT_EQ(block.size(), 256u);
    EVP_PKEY_free(public_key);

    const std::string text = reference_base64(block);
    Freed<unsigned char> out;
    uint32_t out_len = 0;
    ASSERT_EQ(kc_rsa_decrypt(p.get(), text.c_str(), static_cast<unsigned>(text.size()), out.out(),
                             &out_len),
              KC_OK);
    EXPECT_EQ(Bytes(out.p, out.p + out_len), secret);

    struct Case {
        const char *what;
        std::string text;
        int rc;
    };
    Bytes tampered = block;
    tampered[0] ^= 0x40;
    Bytes longer = block;
    longer.push_back(0);
    const Case cases[] = {
        {"one byte short", reference_base64(Bytes(block.begin() + 1, block.end())), KC_RSA_DECRYPT},
        {"one byte long", reference_base64(longer), KC_RSA_DECRYPT},
        {"tampered", reference_base64(tampered), KC_RSA_DECRYPT},
        {"a few bytes", reference_base64(Bytes(8, 1)), KC_RSA_DECRYPT},
        {"not base64", "AAAA*AAA", KC_BAD_CIPHER_TEXT},
        {"blank", "  \n ", KC_BAD_CIPHER_TEXT},
    };
    for (const Case &c : cases) {
        Freed<unsigned char> o;
        uint32_t n = 0;
        EXPECT_EQ(kc_rsa_decrypt(p.get(), c.text.c_str(), static_cast<unsigned>(c.text.size()),
                                 o.out(), &n),
                  c.rc)
            << c.what;
        EXPECT_EQ(o.p, nullptr) << c.what;
    }
    Protection none;
    EXPECT_EQ(kc_rsa_decrypt(none.get(), text.c_str(), 4, out.out(), &out_len), KC_NO_PROTECTION);
    EXPECT_EQ(kc_rsa_decrypt(nullptr, text.c_str(), 4, out.out(), &out_len), KC_NO_PROTECTION);
    EXPECT_EQ(kc_rsa_decrypt(p.get(), "", 4, out.out(), &out_len), KC_NO_DATA);
    EXPECT_EQ(kc_rsa_decrypt(p.get(), text.c_str(), 0, out.out(), &out_len), KC_NO_DATA);
    EXPECT_EQ(kc_rsa_decrypt(p.get(), text.c_str(), 4, nullptr, &out_len), KC_NO_DECRYPT_OUTPUT);
    EXPECT_EQ(kc_rsa_decrypt(p.get(), text.c_str(), 4, out.out(), nullptr), KC_NO_DECRYPT_OUTPUT);
}

} // namespace
