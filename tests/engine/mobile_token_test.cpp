// Mobile tokens through the exports: OTPs and responses computed here with
// OpenSSL from PBKDF2-HMAC-SHA1 of the configured mobile password over the
// seed, then HOTP, TOTP or draft OCRA (the question's characters in
// DataInput) under that key.
#include "token_records.h"
#include "varnok.h"
#include "varnok_settings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

enum : uint32_t { MBHOTP = 7, MBTOTP = 8, MBRV5 = 9 };

constexpr varnok_time_t NOW = 1700000000;
const char SEED[] = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa";
const char *const CR_SUITE = "OCRA-1:HOTP-SHA1-6:QN06-T1M";
const char *const SIG_SUITE = "OCRA-1:HOTP-SHA1-6:QN64-T1M";
const char *const HA_SUITE = "OCRA-1:HOTP-SHA1-6:QN06";

using bytes = std::vector<unsigned char>;

bytes derived_key()
{
    static const unsigned char password[128] = VARNOK_SETTING_MOBILE_PASSWORD;
    bytes key(20);
    PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char *>(password), sizeof password,
                           reinterpret_cast<const unsigned char *>(SEED), 10, 10, 20, key.data());
    return key;
}

// RFC 4226 dynamic truncation of HMAC-SHA1 over msg, six digits.
std::string truncated_hmac(const bytes &key, const bytes &msg)
{
    unsigned char mac[20];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), msg.data(), msg.size(), mac, &len);
    unsigned off = mac[19] & 0x0f;
    uint32_t v = (mac[off] & 0x7fu) << 24 | mac[off + 1] << 16 | mac[off + 2] << 8 | mac[off + 3];
    char text[8];
    std::snprintf(text, sizeof text, "%06u", v % 1000000);
    return text;
}

void append_be64(bytes *msg, uint64_t v)
{
    for (int i = 7; i >= 0; i--)
        msg->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::string mobile_otp(uint64_t moving_factor)
{
    bytes msg;
    append_be64(&msg, moving_factor);
    return truncated_hmac(derived_key(), msg);
}

// Draft OCRA: suite, 0x00, the question's characters in 128 bytes, and the
// time step when the suite names one.
std::string mobile_response(const char *suite, const char *question, bool timed)
{
    bytes msg(suite, suite + std::strlen(suite));
    msg.push_back(0);
    bytes q(128, 0);
    std::memcpy(q.data(), question, std::strlen(question));
    msg.insert(msg.end(), q.begin(), q.end());
    if (timed)
        append_be64(&msg, static_cast<uint64_t>(NOW) / 60);
    return truncated_hmac(derived_key(), msg);
}

pdata mobile(uint32_t type, uint32_t x = 60)
{
    pdata rec = make_token(type, SEED);
    rec.x = type == MBHOTP ? 0 : x;
    if (type == MBRV5) {
        std::strcpy(rec.cr_suite, CR_SUITE);
        std::strcpy(rec.sig_suite, SIG_SUITE);
        std::strcpy(rec.ha_suite, HA_SUITE);
    }
    std::strcpy(rec.sn, "MB0001");
    return rec;
}

TEST(MobileOtp, EventTokenUnderTheDerivedKey)
{
    pdata rec = mobile(MBHOTP);
    char out[16];
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    EXPECT_EQ(out, mobile_otp(0));
    // The seed itself is not the OTP key.
    EXPECT_EQ(check_password(NOW, &rec, reference_hotp(SEED, 0).c_str(), ""), 4);
    EXPECT_EQ(check_password(NOW, &rec, mobile_otp(5).c_str(), ""), 0);
    EXPECT_EQ(rec.auth_base, 6u);
    EXPECT_EQ(resynch_token(NOW, &rec, mobile_otp(20).c_str()), 400);
    EXPECT_EQ(resynch_token(NOW, &rec, mobile_otp(21).c_str()), 0);
    EXPECT_EQ(resynch2_token(NOW, &rec, mobile_otp(40).c_str(), mobile_otp(41).c_str()), 0);
    EXPECT_EQ(rec.auth_base, 42u);
}

TEST(MobileOtp, TimeTokenUnderTheDerivedKey)
{
    pdata rec = mobile(MBTOTP, 30);
    char out[16];
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    EXPECT_EQ(out, mobile_otp(NOW / 30));
    EXPECT_EQ(check_password(NOW, &rec, mobile_otp(NOW / 30).c_str(), ""), 0);
    EXPECT_EQ(rec.auth_base, static_cast<uint64_t>(NOW / 30));
    EXPECT_EQ(resynch2_token(NOW + 300, &rec, mobile_otp((NOW + 300) / 30 - 1).c_str(),
                             mobile_otp((NOW + 300) / 30).c_str()),
              0);
}

TEST(MobileOtp, TimeStepDefaultIsWrittenBackByGeneration)
{
    pdata rec = mobile(MBTOTP, 0);
    char out[16];
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    EXPECT_EQ(rec.x, 60u);
    EXPECT_EQ(out, mobile_otp(NOW / 60));
}

TEST(MobileResponse, ChallengeSignatureAndHaCodes)
{
    pdata rec = mobile(MBRV5);
    char out[16];
    const std::string chpass = mobile_response(CR_SUITE, "123456", true);
    ASSERT_EQ(gen_chpass(NOW, &rec, out, "123456"), 0);
    EXPECT_EQ(out, chpass);
    EXPECT_EQ(check_chpass(NOW, &rec, chpass.c_str(), "", "123456"), 0);

    const std::string sigpass = mobile_response(SIG_SUITE, "1234567890", true);
    ASSERT_EQ(gen_sigpass(NOW, &rec, out, "1234567890"), 0);
    EXPECT_EQ(out, sigpass);
    rec.cr_tmbase = 0; // the step is the one just used by the challenge
    EXPECT_EQ(check_sigpass(NOW, &rec, sigpass.c_str(), "", "1234567890"), 0);

    ASSERT_EQ(gen_hacode(&rec, "654321", out), 0);
    EXPECT_EQ(out, mobile_response(HA_SUITE, "654321", false));

    // The OTP side is the time OTP under the same key.
    rec.auth_base = 0;
    rec.cr_tmbase = 0;
    EXPECT_EQ(check_password(NOW, &rec, mobile_otp(NOW / 60).c_str(), ""), 0);
}

TEST(MobileResponse, EmptySuiteAndWrongResponse)
{
    pdata rec = mobile(MBRV5);
    char out[16];
    rec.ha_suite[0] = '\0';
    EXPECT_EQ(gen_hacode(&rec, "654321", out), 10);
    std::string wrong = mobile_response(CR_SUITE, "123457", true);
    EXPECT_EQ(check_chpass(NOW, &rec, wrong.c_str(), "", "123456"), 4);
    EXPECT_EQ(rec.login_err, 1u);
}

TEST(MobileKey, SeedLengthOutsideOneToSixtyFour)
{
    for (uint32_t type : {MBHOTP, MBTOTP, MBRV5}) {
        for (uint32_t len : {0u, 65u}) {
            pdata rec = mobile(type);
            rec.key_len = len;
            char out[16] = "";
            EXPECT_EQ(genotp(NOW, &rec, out), 14) << type;
            EXPECT_EQ(check_password(NOW, &rec, "123456", ""), 14) << type;
            EXPECT_EQ(resynch_token(NOW, &rec, "123456"), 14) << type;
            if (type == MBRV5) {
                EXPECT_EQ(gen_chpass(NOW, &rec, out, "123456"), 14);
                EXPECT_EQ(check_chpass(NOW, &rec, "123456", "", "123456"), 14);
            }
            EXPECT_STREQ(out, "");
        }
    }
}

// ---- Activation codes through the exports ---------------------------------

pdata activation_record(uint32_t type)
{
    pdata rec = mobile(type);
    std::memcpy(rec.key, "ABCDEFGHIJ", 10);
    return rec;
}

TEST(ActivationExports, OnlyTheMobileTypesMakeCodes)
{
    char out[64];
    for (uint32_t type = 0; type < 23; type++) {
        pdata rec = activation_record(type);
        pdata before = rec;
        bool mobile_type = type == MBHOTP || type == MBTOTP || type == MBRV5;
        EXPECT_EQ(gen_ac(&rec, nullptr, "K", out), mobile_type ? 0 : 10) << type;
        EXPECT_EQ(gen_ac_cipher(&rec, nullptr, "K", "salt", out), mobile_type ? 0 : 10) << type;
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << type;
    }
    EXPECT_EQ(gen_ac(nullptr, nullptr, "K", out), 1);
    EXPECT_EQ(gen_ac_cipher(nullptr, nullptr, "K", "salt", out), 1);
}

TEST(ActivationExports, StateOfTheTokenIsNotLookedAt)
{
    pdata rec = activation_record(MBHOTP);
    rec.st1 = 0;
    rec.st2 = 2;
    rec.birth = 0xfffffff0;
    rec.otp_len = 6;
    char out[26] = {};
    EXPECT_EQ(gen_ac(&rec, nullptr, "K", out), 0);
    EXPECT_STREQ(out, "00ABCDEFGHIJ9999000000079");
}

TEST(ActivationExports, TimeStepZeroFitsAfterGenotpWritesSixty)
{
    pdata rec = activation_record(MBTOTP);
    rec.x = 0;
    char out[64];
    EXPECT_EQ(gen_ac(&rec, nullptr, "K", out), 1);
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    EXPECT_EQ(gen_ac(&rec, nullptr, "K", out), 0);
    EXPECT_EQ(std::string(out).substr(0, 2), "02");
}

TEST(ActivationExports, SameSecondSameFiller)
{
    pdata rec = activation_record(MBTOTP);
    for (int attempt = 0; attempt < 3; attempt++) {
        char a[64], b[64];
        std::time_t before = std::time(nullptr);
        ASSERT_EQ(gen_ac(&rec, nullptr, "K", a), 0);
        ASSERT_EQ(gen_ac(&rec, nullptr, "K", b), 0);
        if (std::time(nullptr) != before)
            continue; // a second boundary fell between the calls
        EXPECT_STREQ(a, b);
        return;
    }
    FAIL() << "no two calls within one second";
}

} // namespace
