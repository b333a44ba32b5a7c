#include "container_export/output_protection.h"

#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The caller frees the certificate; NULL means the bytes did not parse.
X509 *parse_certificate(const std::vector<unsigned char> &bytes, bool pem)
{
    if (pem) {
        // The BIO reads the vector's memory without copying it, so bytes must outlive it.
        BIO *bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        X509 *cert = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
        return cert;
    }
    // d2i_X509 moves the pointer it is given, hence a local one.
    const unsigned char *cursor = bytes.data();
    return d2i_X509(nullptr, &cursor, static_cast<long>(bytes.size()));
}

// The certificate as the container carries it: its DER encoding in base64
// lines, without a final line break (so a standard PEM file gives the text
// between its marker lines).
char *certificate_text(X509 *cert)
{
    // With a null pointer i2d_X509 allocates the buffer itself, which is why OPENSSL_free releases
    // it.
    unsigned char *der = nullptr;
    const int der_len = i2d_X509(cert, &der);
    char *text = der_len > 0 ? base64_encode_lines(der, der_len) : nullptr;
    OPENSSL_free(der);
    if (text != nullptr) {
        const std::size_t n = std::strlen(text);
        if (n > 0 && text[n - 1] == '\n')
            text[n - 1] = '\0';
    }
    return text;
}

} // namespace

int kc_load_certificate(const char *cert_path, int cipher_kind, kc_protection *p)
{
    std::vector<unsigned char> bytes;
    bool pem = false;
    int rc = kc_read_rsa_file(cert_path, cipher_kind, p, bytes, &pem);
    if (rc != KC_OK)
        return rc;
    X509 *cert = parse_certificate(bytes, pem);
    // The file may hold a private key beside the certificate.
    kc_wipe_bytes(bytes);
    // X509_get_pubkey gives a reference of its own, so the key stays valid after the certificate
    // is freed below.
    EVP_PKEY *key = cert != nullptr ? X509_get_pubkey(cert) : nullptr;
    char *text = nullptr;
    // A certificate that did not parse also lands here, because key is then null.
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        rc = KC_BAD_CERTIFICATE;
    else if ((text = certificate_text(cert)) == nullptr)
        rc = KC_BASE64_ENCODE;
    X509_free(cert);
    ERR_clear_error();
    if (rc != KC_OK) {
        // Only the key needs releasing: the text is made last, so on a failure it is still null.
        EVP_PKEY_free(key);
        return rc;
    }
    // Nothing can fail from here on, so the old key and text are replaced together and always
    // match.
    EVP_PKEY_free(p->rsa_key);
    p->rsa_key = key;
    std::free(p->certificate);
    p->certificate = text;
    return KC_OK;
}

int kc_rsa_encrypt(kc_protection *p, const unsigned char *data, unsigned len, unsigned char *out,
                   int *out_len)
{
    if (p == nullptr || p->rsa_key == nullptr)
        return KC_NO_PROTECTION;
    if (data == nullptr || len == 0)
        return KC_NO_DATA;
    if (out == nullptr || out_len == nullptr)
        return KC_NO_ENCRYPT_OUTPUT;
    // PKCS#1 v1.5 padding takes at least 11 bytes of the block.
    const int key_size = EVP_PKEY_get_size(p->rsa_key);
    // A 2048-bit key has a block of 256 bytes and takes at most 245 bytes of data. The first test
    // keeps the subtraction from going negative before the cast to unsigned.
    if (key_size <= 11 || len > static_cast<unsigned>(key_size - 11) || *out_len < key_size)
        return KC_RSA_ENCRYPT;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(p->rsa_key, nullptr);
    std::size_t room = 0;
    // The chain stops at the first failing call. Its EVP_PKEY_encrypt with a null output only asks
    // for the size needed, which must fit the caller's room before the real call writes.
    bool ok = ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_encrypt(ctx, nullptr, &room, data, len) == 1 &&
              room <= static_cast<std::size_t>(*out_len);
    if (ok)
        ok = EVP_PKEY_encrypt(ctx, out, &room, data, len) == 1 && room > 0;
    EVP_PKEY_CTX_free(ctx);
    ERR_clear_error();
    if (!ok)
        return KC_RSA_ENCRYPT;
    *out_len = static_cast<int>(room);
    return KC_OK;
}

int kc_rsa_encrypt_b64(kc_protection *p, const unsigned char *data, int len, char **out_b64)
{
    if (p == nullptr)
        return KC_NO_PROTECTION;
    if (data == nullptr || len <= 0)
        return KC_NO_DATA;
    if (out_b64 == nullptr)
        return KC_NO_ENCRYPT_OUTPUT;
    *out_b64 = nullptr;
    if (p->cipher != CIPHER_RSA_1_5)
        return KC_CIPHER_UNSUITED;
    if (p->rsa_key == nullptr)
        return KC_NO_KEY;
    // The block is as long as the modulus, whatever the data's length.
    int block_len = EVP_PKEY_get_size(p->rsa_key);
    if (block_len <= 0)
        return KC_RSA_ENCRYPT;
    std::vector<unsigned char> block(static_cast<std::size_t>(block_len));
    const int rc = kc_rsa_encrypt(p, data, static_cast<unsigned>(len), block.data(), &block_len);
    if (rc != KC_OK)
        return rc;
    *out_b64 = base64_encode_lines(block.data(), block_len);
    return *out_b64 != nullptr ? KC_OK : KC_BASE64_ENCODE;
}
