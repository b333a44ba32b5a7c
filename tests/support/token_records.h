// Token records for the operation tests, and reference OTPs computed with
// OpenSSL's HMAC, independently of the library.
#ifndef VARNOK_TESTS_TOKEN_RECORDS_H
#define VARNOK_TESTS_TOKEN_RECORDS_H

#include "varnok.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// RFC 4226 Appendix D and the SHA-1 key of RFC 6238 Appendix B.
constexpr char RFC_KEY_SHA1[] = "12345678901234567890";
constexpr char RFC_KEY_SHA256[] = "12345678901234567890123456789012";
constexpr char RFC_KEY_SHA512[] =
    "1234567890123456789012345678901234567890123456789012345678901234";

// Assigned and enabled, as an imported record once set up: max_repeat 10,
// locks that never expire, no PIN.
inline pdata make_token(uint32_t type, const char *key = RFC_KEY_SHA1, uint32_t otp_len = 6,
                        uint32_t algid = 0)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = type;
    rec.otp_len = otp_len;
    rec.algid = algid;
    rec.key_len = static_cast<uint32_t>(std::strlen(key));
    std::memcpy(rec.key, key, rec.key_len);
    rec.max_repeat = 10;
    rec.lock_interval = 0xffffffffu;
    set_user_login(&rec, "alice");
    enable_token(&rec);
    return rec;
}

// HOTP (RFC 4226) of the counter with dynamic truncation, under any digest.
inline std::string reference_hotp(const char *key, uint64_t counter, int digits = 6,
                                  const EVP_MD *md = EVP_sha1())
{
    unsigned char msg[8];
    for (int i = 7; i >= 0; i--) {
        msg[i] = static_cast<unsigned char>(counter);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(md, key, static_cast<int>(std::strlen(key)), msg, sizeof msg, mac, &len);
    unsigned off = mac[len - 1] & 0x0f;
    uint32_t value =
        (mac[off] & 0x7fu) << 24 | mac[off + 1] << 16 | mac[off + 2] << 8 | mac[off + 3];
    uint32_t modulus = 1;
    for (int i = 0; i < digits; i++)
        modulus *= 10;
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, value % modulus);
    return text;
}

#endif
