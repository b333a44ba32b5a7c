/*
 * Loads an RSA private key from a PEM or PKCS#12 file into a protection record and decrypts base64
 * texts with it. The file is read once into memory, its first bytes choose the parser, and the key
 * must be RSA and match the record's certificate, if there is one, before the record takes
 * ownership. Decryption needs a key loaded that way. Buffers that held key file bytes or scratch
 * plain text are wiped before they are released.
 */
#include "container_import/key_protection.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"
#include "utlib/files.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Hands the caller's pass phrase to the PEM reader, or fails: without this
// callback an encrypted key would be asked for on the terminal.
int pass_phrase_callback(char *buf, int size, int, void *user)
{
    const char *pass = static_cast<const char *>(user);
    if (pass == nullptr)
        return -1;
    const std::size_t len = std::strlen(pass);
    // A phrase that does not fit is refused, not cut short. One of exactly size bytes is accepted,
    // because the length is returned and no terminator is written.
    if (len > static_cast<std::size_t>(size))
        return -1;
    std::memcpy(buf, pass, len);
    return static_cast<int>(len);
}

EVP_PKEY *read_pem_key(BIO *bio, const char *pass_phrase)
{
    // The cast only satisfies the library's void pointer parameter; the callback reads the phrase
    // and does not change it.
    return PEM_read_bio_PrivateKey(bio, nullptr, pass_phrase_callback,
                                   const_cast<char *>(pass_phrase));
}

EVP_PKEY *read_pkcs12_key(BIO *bio, const char *pass_phrase)
{
    PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
    if (p12 == nullptr)
        return nullptr;
    const char *pass = pass_phrase != nullptr ? pass_phrase : "";
    // An empty pass phrase may have been applied as no password at all.
    bool mac_ok = PKCS12_verify_mac(p12, pass, -1) == 1;
    // In PKCS#12 an empty password and no password give different MAC keys, so both forms are
    // tried before the file is given up.
    if (!mac_ok && pass[0] == '\0')
        mac_ok = PKCS12_verify_mac(p12, nullptr, 0) == 1;
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    // When neither form verifies, parsing is skipped and key stays null, which kc_load_private_key
    // reports as KC_BAD_PRIVATE_KEY.
    if (mac_ok && PKCS12_parse(p12, pass, &key, &cert, nullptr) != 1)
        key = nullptr;
    X509_free(cert);
    PKCS12_free(p12);
    return key;
}

// KC_OK when key belongs to the certificate given as base64 DER text.
int check_against_certificate(const char *certificate, EVP_PKEY *key)
{
    const std::size_t text_len = std::strlen(certificate);
    uint32_t der_len = 0;
    unsigned char *der = text_len <= INT_MAX
                             ? base64_decode_text(certificate, static_cast<int>(text_len), &der_len)
                             : nullptr;
    if (der == nullptr) {
        std::free(der);
        return KC_BAD_CERTIFICATE;
    }
    // d2i_X509 moves the pointer it is given past the bytes it has read. The separate cursor keeps
    // der at the start of the buffer for the free below.
    const unsigned char *cursor = der;
    X509 *cert = d2i_X509(nullptr, &cursor, static_cast<long>(der_len));
    std::free(der);
    if (cert == nullptr)
        return KC_BAD_CERTIFICATE;
    const int rc = X509_check_private_key(cert, key) == 1 ? KC_OK : KC_KEY_NOT_CERTIFIED;
    X509_free(cert);
    return rc;
}

} // namespace

int kc_read_rsa_file(const char *path, int cipher_kind, kc_protection *p,
                     std::vector<unsigned char> &bytes, bool *pem)
{
    if (path == nullptr || path[0] == '\0')
        return KC_KEY_FILE_UNNAMED;
    if (file_size(path) <= 0)
        return KC_KEY_FILE_UNUSABLE;
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (cipher_kind != CIPHER_RSA_1_5)
        return KC_CIPHER_UNSUITED;
    // Mode and cipher are set before the file is read, so they stay set when the read fails. The
    // earlier checks leave the record unchanged.
    p->mode = PROTECT_PUBLIC_KEY;
    p->cipher = CIPHER_RSA_1_5;
    const int rc = kc_read_whole_file(path, KC_KEY_FILE_MAX, bytes);
    if (rc != KC_OK)
        return rc;
    // A file shorter than 64 bytes is judged on what it has: 40 bytes give a head of 40.
    const int head = bytes.size() < 64 ? static_cast<int>(bytes.size()) : 64;
    *pem = is_printable_text(reinterpret_cast<const char *>(bytes.data()), head) == 1;
    return KC_OK;
}

int kc_load_private_key(const char *path, int cipher_kind, kc_protection *p,
                        const char *pass_phrase)
{
    std::vector<unsigned char> bytes;
    bool pem = false;
    int rc = kc_read_rsa_file(path, cipher_kind, p, bytes, &pem);
    if (rc != KC_OK)
        return rc;
    // The bytes are read once; the key is parsed from memory.
    BIO *bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    if (bio == nullptr) {
        kc_wipe_bytes(bytes);
        return KC_KEY_FILE_UNUSABLE;
    }
    EVP_PKEY *key = pem ? read_pem_key(bio, pass_phrase) : read_pkcs12_key(bio, pass_phrase);
    // The BIO reads straight from bytes without a copy, so it has to be freed before the vector is
    // wiped.
    BIO_free(bio);
    kc_wipe_bytes(bytes);

    // rc is still KC_OK from the read, so an RSA key passes unchanged when the record has no
    // certificate. The type test comes before the certificate test.
    if (key == nullptr)
        rc = KC_BAD_PRIVATE_KEY;
    else if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        rc = KC_KEY_NOT_RSA;
    else if (p->certificate != nullptr)
        rc = check_against_certificate(p->certificate, key);
    ERR_clear_error();
    if (rc != KC_OK) {
        EVP_PKEY_free(key);
        return rc;
    }
    // The old key is released only now that the new one has passed, so a failed load keeps the
    // earlier key in the record.
    EVP_PKEY_free(p->rsa_key);
    p->rsa_key = key;
    return KC_OK;
}

int kc_rsa_decrypt(kc_protection *p, const char *text, unsigned text_len, unsigned char **out,
                   uint32_t *out_len)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (p->rsa_key == nullptr)
        return KC_NO_KEY;
    if (text == nullptr || text[0] == '\0' || text_len == 0)
        return KC_NO_DATA;
    if (out == nullptr || out_len == nullptr)
        return KC_NO_DECRYPT_OUTPUT;
    unsigned char *cipher = nullptr;
    uint32_t n = 0;
    if (kc_decode_cipher_text(text, text_len, &cipher, &n) != KC_OK)
        return KC_BAD_CIPHER_TEXT;
    // A PKCS#1 block is exactly as long as the modulus.
    const int key_size = EVP_PKEY_get_size(p->rsa_key);
    EVP_PKEY_CTX *ctx = nullptr;
    std::size_t room = 0;
    // The last call has no output buffer and only asks for the room needed. With a 2048-bit key, n
    // must be 256; PKCS#1 v1.5 padding takes at least 11 bytes, leaving at most 245 of plain text.
    bool ok = key_size > 0 && n == static_cast<uint32_t>(key_size) &&
              (ctx = EVP_PKEY_CTX_new(p->rsa_key, nullptr)) != nullptr &&
              EVP_PKEY_decrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_decrypt(ctx, nullptr, &room, cipher, n) == 1 && room > 0;
    unsigned char *plain = nullptr;
    // plain_len goes into the second call as the buffer's capacity and comes back as the actual
    // count. A count of 0 is treated as a failure.
    std::size_t plain_len = room;
    if (ok) {
        plain = static_cast<unsigned char *>(alloc_zeroed(room));
        ok = EVP_PKEY_decrypt(ctx, plain, &plain_len, cipher, n) == 1 && plain_len > 0 &&
             plain_len <= room;
    }
    EVP_PKEY_CTX_free(ctx);
    std::free(cipher);
    ERR_clear_error();
    if (!ok) {
        // The wipe covers the whole room, not plain_len, since a failed call may have changed that
        // count.
        if (plain != nullptr) {
            secure_wipe(plain, room);
            std::free(plain);
        }
        return KC_RSA_DECRYPT;
    }
    // The caller gets a buffer of the exact length, and the larger scratch buffer is wiped in
    // full.
    unsigned char *result = static_cast<unsigned char *>(alloc_zeroed(plain_len));
    std::memcpy(result, plain, plain_len);
    secure_wipe(plain, room);
    std::free(plain);
    *out = result;
    *out_len = static_cast<uint32_t>(plain_len);
    return KC_OK;
}
