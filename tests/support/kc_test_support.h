// Fixtures shared by the key-protection tests of import and output: a
// scratch directory, whole-file helpers, a protection record that releases
// itself, a random source that fails, and OpenSSL's own CBC, base64 and RSA
// as independent references.
#ifndef VARNOK_TESTS_KC_TEST_SUPPORT_H
#define VARNOK_TESTS_KC_TEST_SUPPORT_H

#include "container_import/kc_model.h"

#include "hex_text.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline std::string fixture(const std::string &name)
{
    return std::string(VARNOK_TESTDATA_DIR) + "/" + name;
}

inline std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Bytes file_bytes(const std::string &path)
{
    const std::string text = file_text(path);
    return Bytes(text.begin(), text.end());
}

inline mode_t mode_of(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class ScratchDir {
public:
    ScratchDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kc_test.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ~ScratchDir()
    {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string write(const std::string &name, const std::string &content) const
    {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::size_t entries() const
    {
        std::size_t n = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
            (void)entry;
            n++;
        }
        return n;
    }

private:
    std::string dir_;
};

// A zeroed protection record that releases what it holds.
struct Protection {
    kc_protection p{};
    Protection() = default;
    Protection(const Protection &) = delete;
    Protection &operator=(const Protection &) = delete;
    ~Protection() { clear_kc_protection(&p); }
    kc_protection *operator->() { return &p; }
    kc_protection *get() { return &p; }
};

// A heap result of the code under test, released with free.
template <typename T>
struct Freed {
    T *p = nullptr;
    Freed() = default;
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    ~Freed() { std::free(p); }
    T **out() { return &p; }
};

// A generator for kc_set_random_source that never delivers.
inline int failing_source(unsigned char *, int)
{
    return 0;
}

inline const EVP_CIPHER *reference_cipher(int cipher_kind)
{
    switch (cipher_kind) {
    case 1: return EVP_des_ede3_cbc();
    case 2: return EVP_aes_128_cbc();
    case 3: return EVP_aes_192_cbc();
    case 4: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

// OpenSSL's CBC with its own PKCS#7 padding on or off; empty on failure.
inline Bytes reference_cbc(int cipher_kind, const Bytes &key, const Bytes &iv, const Bytes &in,
                           bool encrypt, bool pad)
{
    const EVP_CIPHER *cipher = reference_cipher(cipher_kind);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    Bytes out(in.size() + 32);
    int n = 0, last = 0;
    bool ok = cipher != nullptr &&
              EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) &&
              EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0) &&
              EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) &&
              EVP_CipherFinal_ex(ctx, out.data() + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

// OpenSSL's base64 of bytes, on one line.
inline std::string reference_base64(const Bytes &bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// OpenSSL's base64 decoding of a text on one line; empty on failure.
inline Bytes reference_unbase64(const std::string &text)
{
    std::string flat;
    for (char c : text)
        if (c != '\n')
            flat += c;
    Bytes out(flat.size());
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(flat.data()),
                                  static_cast<int>(flat.size()));
    if (n < 0)
        return {};
    std::size_t pad = 0;
    while (pad < 2 && pad < flat.size() && flat[flat.size() - 1 - pad] == '=')
        pad++;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

inline EVP_PKEY *read_pem_private_key(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return nullptr;
    EVP_PKEY *key = PEM_read_PrivateKey(f, nullptr, nullptr, const_cast<char *>(""));
    std::fclose(f);
    return key;
}

inline EVP_PKEY *read_certificate_key(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return nullptr;
    X509 *cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    EVP_PKEY *key = cert != nullptr ? X509_get_pubkey(cert) : nullptr;
    X509_free(cert);
    return key;
}

// OpenSSL's RSA PKCS#1 v1.5 in either direction; empty on failure.
inline Bytes reference_rsa(EVP_PKEY *key, const Bytes &in, bool encrypt)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::size_t n = 0;
    bool ok = ctx != nullptr &&
              (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              (encrypt ? EVP_PKEY_encrypt(ctx, nullptr, &n, in.data(), in.size())
                       : EVP_PKEY_decrypt(ctx, nullptr, &n, in.data(), in.size())) == 1;
    Bytes out(n);
    if (ok)
        ok = (encrypt ? EVP_PKEY_encrypt(ctx, out.data(), &n, in.data(), in.size())
                      : EVP_PKEY_decrypt(ctx, out.data(), &n, in.data(), in.size())) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return {};
    out.resize(n);
    return out;
}

#endif
