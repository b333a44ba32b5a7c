// Texts pinned for good: a golden copy under tests/data compared byte for
// byte, its first differing line shown on a failure, and the SHA-256 that
// ties a text to an independent script.
#ifndef VARNOK_TESTS_GOLDEN_TEXT_H
#define VARNOK_TESTS_GOLDEN_TEXT_H

#include <openssl/evp.h>

#include <string>
#include <string_view>

inline std::string sha256_hex(std::string_view text)
{
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < len; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

#endif
