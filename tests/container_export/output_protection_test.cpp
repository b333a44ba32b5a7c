// Protecting what the generators write: every cipher read back by the
// import's decryption and by OpenSSL itself, RSA blocks sized by the key,
// certificate texts made from the parsed certificate, and key and password
// files for the owner alone and never half written.
#include "container_export/output_protection.h"
#include "container_import/kc_base64.h"
#include "container_import/key_protection.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"

#include "child_process.h"
#include "kc_test_support.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Puts a failing random source in place for one scope.
struct FailingRandom {
    // The initialiser swaps the source on construction and keeps the old one, which the destructor
    // puts back. The object must therefore live in a scope that ends before real random bytes are
    // needed again.
    kc_random_fn previous = kc_set_random_source(failing_source);
    ~FailingRandom() { kc_set_random_source(previous); }
};

// A symmetric result is one block of vector plus the data padded up to the next full block, where
// data that already fills its last block gains another. For AES, 15 bytes give 16 + 16 = 32, but
// 16 bytes give 16 + 32 = 48. RSA sizes are rounded up to multiples of 1024. An unknown cipher, a
// negative length or one whose result would overflow gives 0.
TEST(PaddedCipherSize, Table)
{
    struct Case {
        int cipher, len, size;
    };
    const Case cases[] = {
        {CIPHER_TRIPLEDES_CBC, 16, 32},
        {CIPHER_TRIPLEDES_CBC, 13, 24},
        {CIPHER_TRIPLEDES_CBC, 1, 16},
        {CIPHER_TRIPLEDES_CBC, 0, 16},
        {CIPHER_AES128_CBC, 16, 48},
        {CIPHER_AES128_CBC, 20, 48},
        {CIPHER_AES192_CBC, 15, 32},
        {CIPHER_AES256_CBC, 32, 64},
        {CIPHER_AES256_CBC, 33, 64},
        {CIPHER_RSA_1_5, 20, 1024},
        {CIPHER_RSA_1_5, 1024, 1024},
        {CIPHER_RSA_1_5, 1025, 2048},
        {0, 16, 0},
        {CIPHER_UNKNOWN, 16, 0},
        {CIPHER_AES128_CBC, -1, 0},
        {CIPHER_AES128_CBC, INT_MAX, 0},
        {CIPHER_RSA_1_5, INT_MAX, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(padded_cipher_size(c.cipher, c.len), c.size) << c.cipher << " " << c.len;
}

// Each value goes through the writer once and is then read back twice, so an error that the
// project's encryption and decryption share would still show up against OpenSSL.
TEST(SymmetricOutput, EveryCipherReadsBack)
{
    const int ciphers[] = {CIPHER_TRIPLEDES_CBC, CIPHER_AES128_CBC, CIPHER_AES192_CBC,
                           CIPHER_AES256_CBC};
    // The lengths lie on and around the 8-byte and 16-byte block borders, where padding grows by a
    // block.
    const int lengths[] = {1, 7, 8, 15, 16, 17, 20, 32, 64, 100};
    for (int cipher : ciphers) {
        const int key_len = cipher_key_length(cipher);
        // The vector is as long as the cipher's block, so this also says where the cipher text
        // starts in the decoded result.
        const int block = cipher == CIPHER_TRIPLEDES_CBC ? 8 : 16;
        Protection p;
        p->mode = PROTECT_PSK;
        p->cipher = cipher;
        // Every key byte differs from the others, so a key cut short or read in the wrong order
        // cannot pass unnoticed.
        for (int i = 0; i < key_len; i++)
            p->key[i] = static_cast<unsigned char>(0x30 + i * 7);
        const Bytes key(p->key, p->key + key_len);
        for (int len : lengths) {
            SCOPED_TRACE(std::to_string(cipher) + " " + std::to_string(len));
            Bytes data(static_cast<std::size_t>(len));
            for (int i = 0; i < len; i++)
                data[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 13 + len);
            Freed<char> text;
            ASSERT_EQ(kc_encrypt_value(p.get(), data.data(), len, text.out()), KC_OK);
            const Bytes raw = reference_unbase64(text.p);
            // This ties the size function to what encryption really yields. For 17 bytes under AES
            // both must say 16 + 32 = 48.
            ASSERT_EQ(static_cast<int>(raw.size()), padded_cipher_size(cipher, len));

            // the import's own decryption
            Freed<unsigned char> plain;
            uint32_t plain_len = 0;
            ASSERT_EQ(kc_decrypt_value(p.get(), text.p, static_cast<unsigned>(std::strlen(text.p)),
                                       plain.out(), &plain_len),
                      KC_OK);
            EXPECT_EQ(Bytes(plain.p, plain.p + plain_len), data);

            // OpenSSL's decryption with its own padding check
            const Bytes iv(raw.begin(), raw.begin() + block);
            const Bytes body(raw.begin() + block, raw.end());
            EXPECT_EQ(reference_cbc(cipher, key, iv, body, false, true), data);
        }
    }
}

// 20 bytes are padded to 32, and with 16 bytes of vector make 48, which is 64 base64 characters
// without "=" and a line feed.
TEST(SymmetricOutput, TwentyBytesUnderAes128)
{
    Protection p;
    p->mode = PROTECT_PSK;
    p->cipher = CIPHER_AES128_CBC;
    const Bytes data(20, 0x5a);
    Freed<char> text;
    ASSERT_EQ(kc_encrypt_value(p.get(), data.data(), 20, text.out()), KC_OK);
    const std::string s = text.p;
    ASSERT_EQ(s.size(), 65u);
    EXPECT_EQ(s.back(), '\n');
    // The first line feed is also the last character, so the base64 text is a single unbroken
    // line.
    EXPECT_EQ(s.find('\n'), 64u);
    // Two values never share a vector.
    Freed<char> again;
    ASSERT_EQ(kc_encrypt_value(p.get(), data.data(), 20, again.out()), KC_OK);
    // 22 base64 characters carry 132 bits and so cover the whole 128-bit vector. Equal data under
    // an equal key must already differ there.
    EXPECT_NE(s.substr(0, 22), std::string(again.p).substr(0, 22));
}

TEST(SymmetricOutput, Faults)
{
    const unsigned char key[32] = {1};
    const unsigned char data[4] = {1, 2, 3, 4};
    struct Case {
        int cipher;
        const unsigned char *key, *data;
        unsigned len;
        int rc;
    };
    // The last row's length is one more than an int can hold and is refused before the four real
    // bytes are read beyond their end. Missing data and a length of 0 share one code.
    const Case cases[] = {
        {CIPHER_AES128_CBC, key, nullptr, 4, KC_NO_DATA},
        {CIPHER_AES128_CBC, key, data, 0, KC_NO_DATA},
        {CIPHER_RSA_1_5, key, data, 4, KC_CIPHER_UNSUITED},
        {0, key, data, 4, KC_CIPHER_UNSUITED},
        {7, key, data, 4, KC_CIPHER_UNSUITED},
        {CIPHER_AES128_CBC, nullptr, data, 4, KC_NO_PROTECTION},
        {CIPHER_AES128_CBC, key, data, 0x80000000u, KC_CIPHER_UNSUITED},
    };
    for (const Case &c : cases) {
        // The pointer starts out as a value that is neither null nor valid, so finding null
        // afterwards proves that the call itself reset it on failure.
        char *out = reinterpret_cast<char *>(1);
        EXPECT_EQ(kc_encrypt_b64(c.cipher, c.key, c.data, c.len, &out), c.rc) << c.cipher;
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(kc_encrypt_b64(CIPHER_AES128_CBC, key, data, 4, nullptr), KC_NO_ENCRYPT_OUTPUT);
    // Protection and output are both null here, and the result shows that the protection is
    // checked first.
    EXPECT_EQ(kc_encrypt_value(nullptr, data, 4, nullptr), KC_NO_PROTECTION);
    {
        // The vector has to come from the random source, so without random bytes there is no
        // cipher text at all. The scope ends before the calls below, which need the real source
        // again.
        FailingRandom failing;
        char *out = nullptr;
        EXPECT_EQ(kc_encrypt_b64(CIPHER_TRIPLEDES_CBC, key, data, 4, &out), KC_RANDOM_FAILED);
        EXPECT_EQ(out, nullptr);
    }
    // This lower layer takes the key size in bits and adds no padding, so 20 bytes, not a multiple
    // of 16, are refused. The output needs 16 bytes more than the input for the vector in front:
    // 48 for 32.
    unsigned char block[32] = {}, out[48];
    EXPECT_EQ(aes_cbc_encrypt_iv(key, 64, block, 32, out), KC_CIPHER_UNSUITED);
    EXPECT_EQ(aes_cbc_encrypt_iv(key, 128, block, 20, out), KC_BAD_CIPHER_TEXT);
    ASSERT_EQ(aes_cbc_encrypt_iv(key, 256, block, 32, out), KC_OK);
    // The last argument is false because nothing was padded. The reference must return exactly the
    // 32 bytes that went in.
    EXPECT_EQ(reference_cbc(CIPHER_AES256_CBC, Bytes(key, key + 32), Bytes(out, out + 16),
                            Bytes(out + 16, out + 48), false, false),
              Bytes(block, block + 32));
}

TEST(SymmetricOutput, MacKeyAndOwnKey)
{
    Protection p;
    p->mode = PROTECT_PASSWORD;
    p->cipher = CIPHER_AES192_CBC;
    for (int i = 0; i < 24; i++)
        p->key[i] = static_cast<unsigned char>(200 - i);
    struct Case {
        uint32_t asked, made;
    };
    // The length is read as a wish and written back as the length made. 1 to 64 are kept as asked;
    // 0 and 65 lie outside that range and both become 64.
    const Case cases[] = {{20, 20}, {1, 1}, {64, 64}, {0, 64}, {65, 64}};
    for (const Case &c : cases) {
        uint32_t len = c.asked;
        Freed<char> text;
        ASSERT_EQ(kc_generate_mac_key(p.get(), p->mac_key, &len, text.out()), KC_OK);
        EXPECT_EQ(len, c.made);
        Freed<unsigned char> plain;
        uint32_t plain_len = 0;
        ASSERT_EQ(kc_decrypt_value(p.get(), text.p, static_cast<unsigned>(std::strlen(text.p)),
                                   plain.out(), &plain_len),
                  KC_OK);
        // The text handed out is the MAC key encrypted under the protection key, so decrypting it
        // must give the same bytes that were stored in the record.
        EXPECT_EQ(Bytes(plain.p, plain.p + plain_len), Bytes(p->mac_key, p->mac_key + len));
    }
    Freed<char> own;
    // The protection key is encrypted under itself. Its plain length is the cipher's key length,
    // 24 bytes for AES-192.
    ASSERT_EQ(kc_encrypt_own_key(p.get(), own.out()), KC_OK);
    Freed<unsigned char> plain;
    uint32_t plain_len = 0;
    ASSERT_EQ(kc_decrypt_value(p.get(), own.p, static_cast<unsigned>(std::strlen(own.p)),
                               plain.out(), &plain_len),
              KC_OK);
    EXPECT_EQ(Bytes(plain.p, plain.p + plain_len), Bytes(p->key, p->key + 24));

    uint32_t len = 20;
    char *text = nullptr;
    {
        FailingRandom failing;
        EXPECT_EQ(kc_generate_mac_key(p.get(), p->mac_key, &len, &text), KC_RANDOM_FAILED);
        EXPECT_EQ(text, nullptr);
    }
    // Both calls work under a symmetric key, which only the pre-shared key and password modes
    // provide. The record still holds a key and a cipher, so the refusal comes from the mode
    // alone.
    const int modes[] = {PROTECT_NONE, PROTECT_PUBLIC_KEY, PROTECT_INVALID};
    for (int mode : modes) {
        p->mode = mode;
        EXPECT_EQ(kc_generate_mac_key(p.get(), p->mac_key, &len, &text), KC_MODE_UNSUPPORTED);
        EXPECT_EQ(kc_encrypt_own_key(p.get(), &text), KC_MODE_UNSUPPORTED);
    }
    EXPECT_EQ(kc_generate_mac_key(nullptr, nullptr, &len, &text), KC_NO_PROTECTION);
    EXPECT_EQ(kc_encrypt_own_key(nullptr, &text), KC_NO_PROTECTION);
}

// The base64 between the marker lines of a PEM certificate.
std::string pem_body(const std::string &pem)
{
    const std::string begin = "-----BEGIN CERTIFICATE-----\n";
    const std::size_t from = pem.find(begin) + begin.size();
    std::string body = pem.substr(from, pem.find("-----END CERTIFICATE-----") - from);
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    return body;
}

TEST(Certificates, TextFromTheParsedCertificate)
{
    ScratchDir dir;
    const std::string empty = dir.write("empty.pem", "");
    const std::string body = pem_body(file_text(fixture("keys/rsa-cert.pem")));
    struct Case {
        const char *what;
        std::string path;
        int cipher;
        int rc;
    };
    // A missing file, an empty one and an empty path share one code, while a readable file without
    // a usable RSA certificate gives another. The last row pairs a good certificate with a
    // symmetric cipher, so the cipher alone is at fault.
    const Case cases[] = {
        {"pem", fixture("keys/rsa-cert.pem"), 5, KC_OK},
        {"der", fixture("keys/rsa-cert.der"), 5, KC_OK},
        {"pem with the private key", fixture("keys/rsa-cert-and-key.pem"), 5, KC_OK},
        {"ec certificate", fixture("keys/ec-cert.pem"), 5, KC_BAD_CERTIFICATE},
        {"a key is no certificate", fixture("keys/rsa-key.pem"), 5, KC_BAD_CERTIFICATE},
        {"pkcs12 is no der certificate", fixture("keys/rsa-key.p12"), 5, KC_BAD_CERTIFICATE},
        {"missing", dir.path("missing.pem"), 5, KC_KEY_FILE_UNNAMED},
        {"empty", empty, 5, KC_KEY_FILE_UNNAMED},
        {"no path", "", 5, KC_KEY_FILE_UNNAMED},
        {"aes cipher", fixture("keys/rsa-cert.pem"), CIPHER_AES128_CBC, KC_CIPHER_UNSUITED},
    };
    for (const Case &c : cases) {
        Protection p;
        EXPECT_EQ(kc_load_certificate(c.path.c_str(), c.cipher, p.get()), c.rc) << c.what;
        // A failed load must leave neither a key nor a certificate text in the record. There is
        // then nothing further to compare, so the row ends here.
        if (c.rc != KC_OK) {
            EXPECT_EQ(p->rsa_key, nullptr) << c.what;
            EXPECT_EQ(p->certificate, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(p->mode, PROTECT_PUBLIC_KEY);
        ASSERT_NE(p->rsa_key, nullptr);
        ASSERT_NE(p->certificate, nullptr);
        // the text of a standard PEM file, and nothing but the certificate
        EXPECT_EQ(std::string(p->certificate), body) << c.what;
        // Whether PEM or DER was read, the decoded text must be the same DER bytes.
        EXPECT_EQ(reference_unbase64(p->certificate), file_bytes(fixture("keys/rsa-cert.der")))
            << c.what;
    }
    EXPECT_EQ(kc_load_certificate(fixture("keys/rsa-cert.pem").c_str(), 5, nullptr),
              KC_NO_PROTECTION);
    // Path and record are both null here, which fixes the order of checks: the path comes first,
    // the record after it.
    EXPECT_EQ(kc_load_certificate(nullptr, 5, nullptr), KC_KEY_FILE_UNNAMED);
}

// The record that encrypts knows just the certificate, and a second one holds the private key, so
// a value passes from one to the other as it would between writer and import.
TEST(RsaOutput, BlocksReadBack)
{
    Protection out;
    ASSERT_EQ(kc_load_certificate(fixture("keys/rsa-cert.der").c_str(), 5, out.get()), KC_OK);
    Protection in;
    // The text is duplicated so that the two records do not hold the same block.
    in->certificate = strdup(out->certificate);
    ASSERT_EQ(kc_load_private_key(fixture("keys/rsa-key.pem").c_str(), 5, in.get(), nullptr),
              KC_OK);
    EVP_PKEY *reference_key = read_pem_private_key(fixture("keys/rsa-key.pem"));
    ASSERT_NE(reference_key, nullptr);

    // A 2048-bit key takes at most 256 - 11 bytes.
    struct Case {
        int len, rc;
    };
    // 245 is the longest value that fits and 246 the first that does not. A value too long is
    // refused as a whole, not split over several blocks.
    const Case cases[] = {
        {1, KC_OK}, {20, KC_OK}, {245, KC_OK}, {246, KC_RSA_ENCRYPT}, {1000, KC_RSA_ENCRYPT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.len);
        Bytes data(static_cast<std::size_t>(c.len));
        for (std::size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<unsigned char>(i * 3 + 1);
        Freed<char> text;
        ASSERT_EQ(kc_rsa_encrypt_b64(out.get(), data.data(), c.len, text.out()), c.rc);
        if (c.rc != KC_OK) {
            EXPECT_EQ(text.p, nullptr);
            continue;
        }
        const Bytes block = reference_unbase64(text.p);
        // The block is as long as the key's modulus, 2048 / 8 = 256 bytes, even for a single byte
        // of data. The 1024 that padded_cipher_size gives for RSA is room to reserve, not the
        // length of the result.
        EXPECT_EQ(block.size(), 256u);
        EXPECT_EQ(reference_rsa(reference_key, block, false), data);
        Freed<unsigned char> plain;
        uint32_t plain_len = 0;
        ASSERT_EQ(kc_rsa_decrypt(in.get(), text.p, static_cast<unsigned>(std::strlen(text.p)),
                                 plain.out(), &plain_len),
                  KC_OK);
        EXPECT_EQ(Bytes(plain.p, plain.p + plain_len), data);
    }
    EVP_PKEY_free(reference_key);

    unsigned char block[256];
    // The last argument carries the room available on entry and the bytes written on return. One
    // byte too few is refused, although the data itself has just 4 bytes.
    int room = 255;
    const unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(kc_rsa_encrypt(out.get(), data, 4, block, &room), KC_RSA_ENCRYPT);
    room = 256;
    EXPECT_EQ(kc_rsa_encrypt(out.get(), data, 4, block, &room), KC_OK);
    EXPECT_EQ(room, 256);
    EXPECT_EQ(kc_rsa_encrypt(out.get(), data, 0, block, &room), KC_NO_DATA);
    EXPECT_EQ(kc_rsa_encrypt(out.get(), data, 4, nullptr, &room), KC_NO_ENCRYPT_OUTPUT);
    EXPECT_EQ(kc_rsa_encrypt(nullptr, data, 4, block, &room), KC_NO_PROTECTION);

    // The pointer starts as null and is checked once, after the last refusal, so none of the calls
    // in between may leave a text in it.
    char *text = nullptr;
    EXPECT_EQ(kc_rsa_encrypt_b64(nullptr, data, 4, &text), KC_NO_PROTECTION);
    EXPECT_EQ(kc_rsa_encrypt_b64(out.get(), nullptr, 4, &text), KC_NO_DATA);
    EXPECT_EQ(kc_rsa_encrypt_b64(out.get(), data, 4, nullptr), KC_NO_ENCRYPT_OUTPUT);
    Protection symmetric;
    symmetric->mode = PROTECT_PSK;
    symmetric->cipher = CIPHER_AES128_CBC;
    EXPECT_EQ(kc_rsa_encrypt_b64(symmetric.get(), data, 4, &text), KC_CIPHER_UNSUITED);
    // The cipher suits, but no RSA key has been loaded, which counts as missing protection and not
    // as a wrong cipher.
    Protection keyless;
    keyless->cipher = CIPHER_RSA_1_5;
    EXPECT_EQ(kc_rsa_encrypt_b64(keyless.get(), data, 4, &text), KC_NO_PROTECTION);
    EXPECT_EQ(text, nullptr);
}

// An empty text passes, so callers must check the length as well. Capital digits fail.
bool all_lower_hex(const std::string &s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The password file and the salt must be enough to rebuild the key. The test derives it with
// OpenSSL and then lets the import derive it from the file, and both must match the generated
// record.
TEST(KeyFilesOutput, PasswordFileOpensWithTheImport)
{
    const int ciphers[] = {CIPHER_TRIPLEDES_CBC, CIPHER_AES128_CBC, CIPHER_AES192_CBC,
                           CIPHER_AES256_CBC};
    for (int cipher : ciphers) {
        SCOPED_TRACE(cipher);
        ScratchDir dir;
        const std::string path = dir.path("tokens_KEY.bin");
        Protection made;
        ASSERT_EQ(kc_generate_pbe("tokens_KEY.bin", cipher, made.get(), path.c_str()), KC_OK);
        EXPECT_EQ(made->mode, PROTECT_PASSWORD);
        EXPECT_EQ(made->iterations, 1000u);
        EXPECT_STREQ(made->key_name, "tokens_KEY.bin");
        const std::string password = file_text(path);
        // The file holds the 32 characters and nothing else. A closing line feed would make it 33.
        EXPECT_EQ(password.size(), 32u);
        EXPECT_TRUE(all_lower_hex(password)) << password;
        EXPECT_EQ(password, made->password);
        EXPECT_EQ(mode_of(path), 0600u);
        ASSERT_NE(made->salt, nullptr);
        // The record keeps the salt as base64 text. The derivation takes the 64 decoded bytes.
        const Bytes salt = reference_unbase64(made->salt);
        EXPECT_EQ(salt.size(), 64u);

        const int key_len = cipher_key_length(cipher);
        Bytes expected(static_cast<std::size_t>(key_len));
        // The password enters as its 32 characters, not as the 16 bytes they spell in hexadecimal.
        // OpenSSL returns 1 on success.
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.data(), 32, salt.data(), 64, 1000, key_len,
                                         expected.data()),
                  1);
        EXPECT_EQ(Bytes(made->key, made->key + key_len), expected);

        Protection read;
        // This call passes no iteration count, so the equal keys below show that the import also
        // arrives at 1000 rounds.
        ASSERT_EQ(kc_protect_pbkdf2(path.c_str(), cipher, nullptr, made->salt, read.get()), KC_OK);
        EXPECT_EQ(Bytes(read->key, read->key + key_len), expected);
    }
    // No path: no file, the same set-up.
    ScratchDir dir;
    Protection p;
    ASSERT_EQ(kc_generate_pbe("k", CIPHER_AES128_CBC, p.get(), ""), KC_OK);
    // With no file written, the record holds the password for the caller to pass on.
    EXPECT_NE(p->password, nullptr);
    EXPECT_EQ(dir.entries(), 0u);
}

TEST(KeyFilesOutput, PreSharedKeyFile)
{
    const int ciphers[] = {CIPHER_TRIPLEDES_CBC, CIPHER_AES128_CBC, CIPHER_AES192_CBC,
                           CIPHER_AES256_CBC};
    for (int cipher : ciphers) {
        ScratchDir dir;
        const std::string path = dir.path("tokens_KEY.bin");
        Protection made;
        ASSERT_EQ(kc_generate_psk_file("tokens_KEY.bin", cipher, made.get(), path.c_str()), KC_OK);
        const int key_len = cipher_key_length(cipher);
        // The file is the raw key with no encoding, name or line end: 16 bytes for AES-128, 24 for
        // AES-192 and triple DES, 32 for AES-256.
        EXPECT_EQ(file_bytes(path), Bytes(made->key, made->key + key_len));
        EXPECT_EQ(made->mode, PROTECT_PSK);
        EXPECT_EQ(made->cipher, cipher);
        Protection read;
        ASSERT_EQ(kc_read_psk_file(path.c_str(), cipher, nullptr, read.get()), KC_OK);
        EXPECT_EQ(Bytes(read->key, read->key + key_len), Bytes(made->key, made->key + key_len));
    }
    ScratchDir dir;
    Protection p;
    ASSERT_EQ(kc_generate_psk_file("k", CIPHER_AES128_CBC, p.get(), nullptr), KC_OK);
    // A null path skips the file but not the key, which must have been filled with something other
    // than zeros.
    EXPECT_NE(Bytes(p->key, p->key + 16), Bytes(16, 0));
    EXPECT_EQ(dir.entries(), 0u);

    // Both generators must answer each of these faults with the same code. The path would be
    // writable, so the empty directory at the end shows that arguments are checked before any file
    // is made.
    struct Case {
        const char *name;
        int cipher;
        bool record;
        int rc;
    };
    const Case cases[] = {
        {nullptr, CIPHER_AES128_CBC, true, KC_NO_KEY_NAME},
        {"", CIPHER_AES128_CBC, true, KC_NO_KEY_NAME},
        {"k", CIPHER_AES128_CBC, false, KC_NO_PROTECTION},
        {"k", CIPHER_RSA_1_5, true, KC_CIPHER_UNSUITED},
        {"k", 0, true, KC_CIPHER_UNSUITED},
    };
    for (const Case &c : cases) {
        Protection q;
        // A false flag passes no record at all.
        kc_protection *record = c.record ? q.get() : nullptr;
        EXPECT_EQ(kc_generate_psk_file(c.name, c.cipher, record, dir.path("x").c_str()), c.rc);
        EXPECT_EQ(kc_generate_pbe(c.name, c.cipher, record, dir.path("x").c_str()), c.rc);
    }
    EXPECT_EQ(dir.entries(), 0u);
}

// Generates both kinds of file under one umask, in a child, so that the
// runner's umask stays as it was; reports the two modes in octal.
std::string modes_under_umask(const std::string &dir, mode_t mask)
{
    return run_in_child([&]() {
        umask(mask);
        Protection a, b;
        const std::string psk = dir + "/psk", pbe = dir + "/pbe";
        // The word returned here can never equal the expected pair of modes, so a failed
        // generation fails the caller's comparison.
        if (kc_generate_psk_file("psk", CIPHER_AES256_CBC, a.get(), psk.c_str()) != KC_OK ||
            kc_generate_pbe("pbe", CIPHER_AES256_CBC, b.get(), pbe.c_str()) != KC_OK)
            return std::string("failed");
        char text[32];
        std::snprintf(text, sizeof text, "%04o %04o", static_cast<unsigned>(mode_of(psk)),
                      static_cast<unsigned>(mode_of(pbe)));
        return std::string(text);
    });
}

TEST(KeyFilesOutput, OwnerOnlyWhateverTheUmask)
{
    // A umask can only take permission bits away. 0000 takes none and so reveals the mode the
    // files were really created with, while 0077 alone would hide one that is too wide.
    const mode_t masks[] = {0000, 0022, 0077};
    for (mode_t mask : masks) {
        ScratchDir dir;
        EXPECT_EQ(modes_under_umask(dir.path(""), mask), "0600 0600") << mask;
    }
}

// Writing through the link would put the key into the other file, which everyone may read. The
// link itself has to give way to a new file.
TEST(KeyFilesOutput, SymlinkAtTheTargetIsReplaced)
{
    ScratchDir dir;
    const std::string victim = dir.write("victim", "keep me");
    // The mode is set explicitly so that the later comparison does not depend on the runner's
    // umask.
    chmod(victim.c_str(), 0644);
    const std::string link = dir.path("tokens_KEY.bin");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    Protection p;
    ASSERT_EQ(kc_generate_psk_file("tokens_KEY.bin", CIPHER_AES128_CBC, p.get(), link.c_str()),
              KC_OK);
    struct stat info {};
    // lstat looks at the name itself. stat would follow a link that was still there and report the
    // regular file behind it.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(file_text(victim), "keep me");
    EXPECT_EQ(mode_of(victim), 0644u);
    EXPECT_EQ(file_bytes(link), Bytes(p->key, p->key + 16));
}

TEST(KeyFilesOutput, FailuresLeaveNoFile)
{
    ScratchDir dir;
    const std::string missing_dir = dir.path("no/such/dir/key.bin");
    struct Case {
        const char *what;
        bool password;
        bool failing_random;
        int rc;
    };
    // Each row has one cause of failure: the rows without a directory keep the working random
    // source, and the rows without random bytes get a path that could be written.
    const Case cases[] = {
        {"psk, no directory", false, false, KC_KEY_FILE_OPEN},
        {"password, no directory", true, false, KC_KEY_FILE_OPEN},
        {"psk, random fails", false, true, KC_RANDOM_FAILED},
        {"password, random fails", true, true, KC_RANDOM_FAILED},
    };
    for (const Case &c : cases) {
        Protection p;
        const std::string path = c.failing_random ? dir.path("key.bin") : missing_dir;
        int rc;
        {
            kc_random_fn previous = nullptr;
            if (c.failing_random)
                previous = kc_set_random_source(failing_source);
            // The failing source is in place for this call alone and is taken out before the
            // checks, so no later row or test inherits it.
            rc = c.password
                     ? kc_generate_pbe("key.bin", CIPHER_AES128_CBC, p.get(), path.c_str())
                     : kc_generate_psk_file("key.bin", CIPHER_AES128_CBC, p.get(), path.c_str());
            if (c.failing_random)
                kc_set_random_source(previous);
        }
        EXPECT_EQ(rc, c.rc) << c.what;
        // A failed call must leave the record as if it had never been used. A key or password left
        // in it could protect a container although no file holds it.
        EXPECT_EQ(p->key_name, nullptr) << c.what;
        EXPECT_EQ(p->password, nullptr) << c.what;
        EXPECT_EQ(p->salt, nullptr) << c.what;
        EXPECT_EQ(Bytes(p->key, p->key + 16), Bytes(16, 0)) << c.what;
        EXPECT_EQ(dir.entries(), 0u) << c.what;
    }

    // A write cut short by the file-size limit: reported, and no file
    // (not even a temporary) stays behind.
    const std::string report = run_in_child([&]() {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error that the generator can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Four bytes fit and the rest of the 32-byte key or the 32-character password does not, so
        // the failure comes in the middle of the content. The limit and the ignored signal would
        // last for the whole process, hence the child.
        struct rlimit limit = {4, 4};
        setrlimit(RLIMIT_FSIZE, &limit);
        Protection a, b;
        const int psk =
            kc_generate_psk_file("k", CIPHER_AES256_CBC, a.get(), dir.path("k").c_str());
        const int pbe = kc_generate_pbe("k", CIPHER_AES256_CBC, b.get(), dir.path("k").c_str());
        // A failed expectation inside the child would not reach the runner, so the child sends
        // back both codes and the number of directory entries as text for the parent to compare.
        return std::to_string(psk) + " " + std::to_string(pbe) + " " +
               std::to_string(dir.entries());
    });
    EXPECT_EQ(report,
              std::to_string(KC_KEY_FILE_SHORT) + " " + std::to_string(KC_KEY_FILE_SHORT) + " 0");
}

} // namespace
