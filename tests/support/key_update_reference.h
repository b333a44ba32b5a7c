// Reference values for the key-update and PUK tests, computed with OpenSSL
// alone: digests, HOTP over binary keys, and OCRA (RFC 6287) responses of
// the suites "OCRA-1:HOTP-SHA1-<d>:QN<q>", which name neither counter nor
// time.
#ifndef VARNOK_TESTS_KEY_UPDATE_REFERENCE_H
#define VARNOK_TESTS_KEY_UPDATE_REFERENCE_H

#include "varnok.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Byte strings travel as std::string.
inline std::string digest_of(const EVP_MD *md, const std::string &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
    return std::string(reinterpret_cast<char *>(out), len);
}

inline std::string sha1_of(const std::string &data)
{
    return digest_of(EVP_sha1(), data);
}

// RFC 4226 truncation of an HMAC-SHA1 over msg, as digits decimal digits.
inline std::string truncated_hmac(const std::string &key, const std::string &msg, int digits)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(msg.data()), msg.size(), mac, &len);
    unsigned off = mac[len - 1] & 0x0f;
    uint64_t value =
        (mac[off] & 0x7fu) << 24 | mac[off + 1] << 16 | mac[off + 2] << 8 | mac[off + 3];
    uint64_t modulus = 1;
    for (int i = 0; i < digits; i++)
        modulus *= 10;
    char text[16];
    std::snprintf(text, sizeof text, "%0*llu", digits,
                  static_cast<unsigned long long>(value % modulus));
    return text;
}

inline std::string hotp_of(const std::string &key, uint64_t counter, int digits = 6)
{
    std::string msg(8, '\0');
    for (int i = 7; i >= 0; i--) {
        msg[i] = static_cast<char>(counter);
        counter >>= 8;
    }
    return truncated_hmac(key, msg, digits);
}

// The suite, a zero byte, then the decimal question as a hexadecimal number
// without leading zero, padded with '0' on the right to 128 bytes; with a
// minute step ("-T1M") the step count follows as 8 bytes big-endian.
inline std::string ocra_of(const std::string &key, int digits, int q_max,
                           const std::string &question, const uint64_t *minutes = nullptr)
{
    char suite[48];
    std::snprintf(suite, sizeof suite, "OCRA-1:HOTP-SHA1-%d:QN%02d%s", digits, q_max,
                  minutes != nullptr ? "-T1M" : "");
    BIGNUM *n = nullptr;
    BN_dec2bn(&n, question.c_str());
    char *hex = BN_bn2hex(n);
    std::string q = hex;
    OPENSSL_free(hex);
    BN_free(n);
    if (q.size() > 1 && q[0] == '0')
        q.erase(0, 1);
    q.resize(256, '0');
    std::string msg = std::string(suite) + '\0';
    for (size_t i = 0; i < q.size(); i += 2)
        msg += static_cast<char>(std::stoi(q.substr(i, 2), nullptr, 16));
    for (int i = 7; minutes != nullptr && i >= 0; i--)
        msg += static_cast<char>(*minutes >> (8 * i));
    return truncated_hmac(key, msg, digits);
}

// The Luhn check digit that makes text followed by it pass.
inline char luhn_digit_of(const std::string &text)
{
    int sum = 0;
    bool twice = true;
    for (size_t i = text.size(); i-- > 0; twice = !twice) {
        int d = text[i] - '0';
        if (twice)
            d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

inline std::string key_of(const pdata &r)
{
    return std::string(reinterpret_cast<const char *>(r.key), r.key_len);
}

inline std::string k2_of(const pdata &r)
{
    return std::string(reinterpret_cast<const char *>(r.k2), r.k2_len);
}

#endif
