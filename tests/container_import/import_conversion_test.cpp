// From import records to token records: the kind table, the PUK and
// key-update words, the card fields and the limits of the fixed fields.
#include "container_import/import_conversion.h"
#include "container_import/kc_model.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 00 01 .. 0F as the record-cipher key, so that check values are known.
const unsigned char record_key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class ImportConversion : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(set_key(record_key), 0); }
};

char hotp_secret[] = "3132333435363738393031323334353637383930"; // "12345678901234567890"
char serial[] = "SN-1";
char cr_suite[] = "OCRA-1:HOTP-SHA1-6:QN08";
char hmac_suite[] = "HMAC-SHA256"; // the Suite of an RFC 6030 HOTP or TOTP key
char sig_suite[] = "OCRA-1:HOTP-SHA1-8:QA40";
char ha_suite[] = "OCRA-1:HOTP-SHA1-6:QN06";

// Every parameter group set to a value of its own, so that each kind shows
// which groups it takes.
pskc_record base_record(uint32_t kind, uint32_t mobile = 0)
{
    pskc_record r{};
    r.algorithm_kind = kind;
    r.mobile = mobile;
    r.serial = serial;
    r.secret = hotp_secret;
    r.birth = 1382603400;
    r.death = 1500000000;
    r.otp_len = 6;
    r.counter = 0x100000005ULL;
    r.max_counter = 0x100000020ULL;
    r.time = 1000;
    r.time_interval = 30;
    r.time_drift = -2;
    r.update_mode = 3;
    r.update_limit = 1;
    r.upresp_len = 7;
    r.puk_mode = 1;
    r.puk_len = 6;
    r.puk_interval = 3600;
    r.puk2_mode = 2;
    r.puk2_len = 8;
    r.number = 50;
    r.rcounter = 8;
    r.ccounter = 10;
    r.row_start = 'A';
    r.col_start = '1';
    r.ha_len = 6;
    r.cr_suite = kind == ALG_HOTP || kind == ALG_TOTP ? hmac_suite : cr_suite;
    r.sig_suite = sig_suite;
    r.ha_suite = ha_suite;
    return r;
}

struct kind_case {
    uint32_t kind;
    uint32_t mobile;
    uint32_t type;
    uint32_t algid;
    uint32_t t0;
    uint32_t x;
    int32_t drift;
    uint64_t auth_base;
    uint32_t puk_itv;
    uint32_t puk2_itv;
    uint32_t st_new;
    uint32_t upresp_len;
    uint32_t cr_auth_wnd;
    bool suites;
};

// Time fields: t0 1000, x 30, drift -2. Challenge-response fields: PUK words
// 0x163C (time, 6 digits, 60 minutes) and 0x2800 (challenge, 8 digits),
// server-1 one-time update 0x38 with response length 7, counter window 32
// (the low word of MaxCounter). Cards: x = 50 codes, first index = the low
// word of the counter, 5; matrix 10 columns x 8 rows, first labels 'A' '1'.
// HOTP and TOTP take their hash from the suite: SHA-256.
const kind_case kind_cases[] = {
    {1, 0, 0, 1, 0, 0, 0, 0x100000005ULL, 0, 0, 0, 0, 0, false},
    {1, 1, 7, 1, 0, 0, 0, 0x100000005ULL, 0, 0, 0, 0, 0, false},
    {2, 0, 1, 1, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {2, 1, 8, 1, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {64, 0, 2, 0, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {64, 1, 9, 0, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {65, 0, 6, 66, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {66, 0, 19, 0, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {67, 0, 5, 66, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {68, 0, 17, 66, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {69, 0, 18, 0, 1000, 30, -2, 0, 0, 0, 0, 0, 0, false},
    {70, 0, 20, 0, 5, 50, 0, 5, 0, 0, 0, 0, 0, false},
    {70, 1, 20, 0, 5, 50, 0, 5, 0, 0, 0, 0, 0, false},
    {71, 0, 21, 0, 5, 50, 0, 5, 0x0A08, 0x4131, 0, 0, 0, false},
    {72, 0, 22, 0, 5, 50, 0, 5, 0, 0, 0, 6, 0, false},
    {73, 0, 10, 0, 0, 0, 0, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {74, 0, 11, 66, 0, 0, 0, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {75, 0, 12, 0, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {76, 0, 13, 66, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
    {77, 0, 14, 66, 1000, 30, -2, 0, 0x163C, 0x2800, 0x38, 7, 32, true},
};

TEST_F(ImportConversion, EveryKindTakesItsOwnFields)
{
    for (const kind_case &c : kind_cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " mobile " + std::to_string(c.mobile));
        pskc_record r = base_record(c.kind, c.mobile);
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0);
        EXPECT_EQ(rec.type, c.type);
        EXPECT_EQ(rec.algid, c.algid);
        EXPECT_EQ(rec.t0, c.t0);
        EXPECT_EQ(rec.x, c.x);
        EXPECT_EQ(rec.drift, c.drift);
        EXPECT_EQ(rec.auth_base, c.auth_base);
        EXPECT_EQ(rec.puk_itv, c.puk_itv);
        EXPECT_EQ(rec.puk2_itv, c.puk2_itv);
        EXPECT_EQ(rec.st_new, c.st_new);
        EXPECT_EQ(rec.upresp_len, c.upresp_len);
        EXPECT_EQ(rec.cr_auth_wnd, c.cr_auth_wnd);
        EXPECT_STREQ(rec.cr_suite, c.suites ? cr_suite : "");
        EXPECT_STREQ(rec.sig_suite, c.suites ? sig_suite : "");
        EXPECT_STREQ(rec.ha_suite, c.suites ? ha_suite : "");

        // What every kind gets: dates, length, lock-out defaults, key, serial.
        EXPECT_EQ(rec.birth, 1382603400u);
        EXPECT_EQ(rec.death, 1500000000u);
        EXPECT_EQ(rec.otp_len, 6u);
        EXPECT_EQ(rec.max_repeat, 10u);
        EXPECT_EQ(rec.lock_interval, 0xFFFFFFFFu);
        ASSERT_EQ(rec.key_len, 20u);
        EXPECT_EQ(std::memcmp(rec.key, "12345678901234567890", 20), 0);
        // CRC-16/XMODEM of 00..0F and the key, computed independently.
        EXPECT_EQ(rec.key_chk[0], 0x99);
        EXPECT_EQ(rec.key_chk[1], 0xDD);
        EXPECT_STREQ(rec.sn, "SN-1");
        EXPECT_EQ(rec.st1, 0u);
        EXPECT_EQ(rec.st2, 0u);

        // The stored text gives back the same fixed part.
        pdata back;
        std::memset(&back, 0, sizeof back);
        std::memcpy(back.text_area, rec.text_area, sizeof back.text_area);
        ASSERT_EQ(decode_pdata(&back), 0);
        EXPECT_EQ(std::memcmp(&back, &rec, offsetof(pdata, text_area)), 0);
    }
}

struct puk_case {
    int32_t mode, len, interval, otp_len;
    uint32_t word;
};

// Bits 12-15 the kind (1 time, 2 challenge), 8-11 the digits, 0-7 minutes.
const puk_case puk_cases[] = {
    {1, 6, 3600, 6, 0x163C},
    {0, 0, 120, 8, 0x1802}, // no mode but an interval: time-based, OTP length
    {0, 7, 120, 8, 0x1702},
    {2, 8, 3600, 6, 0x2800}, // a challenge PUK has no interval
    {0, 6, 0, 6, 0},
    {3, 6, 0, 6, 0},
    {1, 6, 59, 6, 0x1600},        // under a minute rounds down to 0
    {1, 18, 60 * 300, 6, 0x122C}, // digits and minutes keep their low bits
    {0, 6, -60, 6, 0x16FF},       // signed division, then the low byte
};

TEST_F(ImportConversion, PukWordsFromModeLengthAndInterval)
{
    for (const puk_case &c : puk_cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.len) + "/" +
                     std::to_string(c.interval));
        pskc_record r = base_record(ALG_RV5);
        r.otp_len = c.otp_len;
        r.puk_mode = r.puk2_mode = c.mode;
        r.puk_len = r.puk2_len = c.len;
        r.puk_interval = r.puk2_interval = c.interval;
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0);
        EXPECT_EQ(rec.puk_itv, c.word);
        EXPECT_EQ(rec.puk2_itv, c.word);
    }
}

struct update_case {
    int32_t mode, limit;
    uint32_t st_new, upresp_len;
};

const update_case update_cases[] = {
    {1, 0, 0x10, 7}, // mutual-1
    {2, 1, 0x28, 0}, // token-1, one-time: no response length
    {2, 0, 0x20, 0}, // token-1
    {3, 1, 0x38, 7}, // server-1, one-time
    {4, 0, 0x40, 7}, // server-2
    {5, 1, 0x58, 7}, // token-2, one-time
    {5, 2, 0x50, 7}, // only a limit of 1 is one-time
    {0, 1, 0, 0},    // no update
    {6, 0, 0, 0},    // no such method
};

TEST_F(ImportConversion, KeyUpdateWordFromModeAndLimit)
{
    for (const update_case &c : update_cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.limit));
        pskc_record r = base_record(ALG_RV5SM3);
        r.update_mode = c.mode;
        r.update_limit = c.limit;
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0);
        EXPECT_EQ(rec.st_new, c.st_new);
        EXPECT_EQ(rec.upresp_len, c.upresp_len);
    }
}

TEST_F(ImportConversion, CountersAndCards)
{
    struct counter_case {
        uint32_t kind;
        uint64_t counter;
        uint32_t t0;
        uint64_t auth_base;
    } cases[] = {
        {ALG_HOTP, 1000, 0, 1000}, // the counter is carried over
        {ALG_HOTP, 0xFFFFFFFFFFFFFFFFULL, 0, 0xFFFFFFFFFFFFFFFFULL},
        {ALG_TOTP, 1000, 1000, 0},             // time kinds start from their origin
        {ALG_NORMALCARD, 4294967297ULL, 1, 1}, // a card keeps the low word
        {ALG_HACARD, 7, 7, 7},
    };
    for (const counter_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.counter));
        pskc_record r = base_record(c.kind);
        r.counter = c.counter;
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0);
        EXPECT_EQ(rec.t0, c.t0);
        EXPECT_EQ(rec.auth_base, c.auth_base);
    }
}

// The card the maker's generator profile describes (10 columns, 8 rows,
// RowStart 'A', ColStart '1') is the engine's default card: columns A to J,
// rows 1 to 8.
TEST_F(ImportConversion, MatrixCardGeometry)
{
    pskc_record r = base_record(ALG_MATRIXCARD);
    r.rcounter = 0x108; // only the low bytes count
    r.ccounter = 0x20A;
    r.row_start = 0xC1; // and 7 bits of each label
    r.col_start = 0xB1;
    pdata rec;
    ASSERT_EQ(convert_import_record(&r, &rec), 0);
    EXPECT_EQ(rec.puk_itv, 0x0A08u);
    EXPECT_EQ(rec.puk2_itv, 0x4131u);
    EXPECT_EQ(rec.cr_suite[0], '\0');
}

TEST_F(ImportConversion, TextsAndKeysAtTheirLimits)
{
    const std::string serial32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const std::string suite70(70, 'Q');
    std::string key64, key65;
    for (int i = 0; i < 65; i++) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", i);
        (i < 64 ? key64 : key65) += hex;
    }
    key65 = key64 + key65;

    pskc_record r = base_record(ALG_RV5);
    r.serial = const_cast<char *>(serial32.c_str());
    r.cr_suite = const_cast<char *>(suite70.c_str());
    r.secret = const_cast<char *>(key64.c_str());
    pdata rec;
    ASSERT_EQ(convert_import_record(&r, &rec), 0);
    EXPECT_EQ(std::string(rec.sn), serial32);
    EXPECT_EQ(std::string(rec.cr_suite), suite70.substr(0, 64));
    ASSERT_EQ(rec.key_len, 64u);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(rec.key[i], i);
    EXPECT_EQ(rec.key_chk[0], 0xA0);
    EXPECT_EQ(rec.key_chk[1], 0xD1);

    // Cutting a longer secret would give another HMAC key: refused.
    r.secret = const_cast<char *>(key65.c_str());
    std::memset(&rec, 0x5A, sizeof rec);
    EXPECT_EQ(convert_import_record(&r, &rec), VARNOK_E_UNSUPPORTED);
    const pdata zero{};
    EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);

    // No secret: no key, and the record still stores.
    r.secret = nullptr;
    ASSERT_EQ(convert_import_record(&r, &rec), 0);
    EXPECT_EQ(rec.key_len, 0u);
    EXPECT_EQ(rec.key_chk[0] | rec.key_chk[1], 0);
    EXPECT_NE(rec.text_area[0], '\0');
}

// What each case is refused for, the record it leaves: all zero.
void expect_refused(const pskc_record &r, const std::string &what)
{
    const pdata zero{};
    pdata rec;
    std::memset(&rec, 0x5A, sizeof rec);
    EXPECT_EQ(convert_import_record(&r, &rec), VARNOK_E_UNSUPPORTED) << what;
    EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0) << what;
}

// A serial cut to the 32 bytes of sn could name another token of the same
// container, or end inside a UTF-8 character.
TEST_F(ImportConversion, SerialsLongerThanTheRecordKeeps)
{
    struct serial_case {
        std::string serial;
        bool fits;
    } cases[] = {
        {std::string(32, 'S'), true},
        {std::string(31, 'S') + "\xC3\xA9", false}, // e-acute across the cut
        {std::string(33, 'S'), false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", false},
    };
    for (const serial_case &c : cases) {
        pskc_record r = base_record(ALG_TOTP);
        r.serial = const_cast<char *>(c.serial.c_str());
        if (!c.fits) {
            expect_refused(r, c.serial);
            continue;
        }
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0);
        EXPECT_EQ(std::string(rec.sn), c.serial);
    }
}

// RFC 6030's HOTP and TOTP profiles name the HMAC in the Suite; the other
// kinds' suites are challenge-response suites and leave their hash alone.
TEST_F(ImportConversion, SuiteNamesTheHashOfHotpAndTotp)
{
    struct suite_case {
        uint32_t kind;
        const char *suite;
        int answer;
        uint32_t algid;
    } cases[] = {
        {ALG_HOTP, nullptr, 0, 0},
        {ALG_HOTP, "", 0, 0},
        {ALG_HOTP, "HMAC-SHA1", 0, 0},
        {ALG_HOTP, "HMAC-SHA256", 0, 1},
        {ALG_HOTP, "hmac-sha512", 0, 2},
        {ALG_TOTP, "Hmac-Sha256", 0, 1},
        {ALG_TOTP, "HMAC-SHA512", 0, 2},
        {ALG_HOTP, "HMAC-SHA384", VARNOK_E_UNSUPPORTED, 0},
        {ALG_HOTP, "HMAC-SHA-256", VARNOK_E_UNSUPPORTED, 0},
        {ALG_TOTP, "SHA256", VARNOK_E_UNSUPPORTED, 0},
        {ALG_TOTP, "HMAC-SHA1 HMAC-SHA256", VARNOK_E_UNSUPPORTED, 0},
        {ALG_TOTP, "OCRA-1:HOTP-SHA1-6:QN08", VARNOK_E_UNSUPPORTED, 0},
        {ALG_RV5, "HMAC-SHA256", 0, 0},
        {ALG_TOTP_SM3, "HMAC-SHA256", 0, 66},
        {ALG_SMSOTP, "HMAC-MD5", 0, 0},
    };
    for (const suite_case &c : cases) {
        const std::string what =
            std::to_string(c.kind) + " " + (c.suite != nullptr ? c.suite : "(none)");
        pskc_record r = base_record(c.kind);
        r.cr_suite = const_cast<char *>(c.suite);
        if (c.answer != 0) {
            expect_refused(r, what);
            continue;
        }
        pdata rec;
        ASSERT_EQ(convert_import_record(&r, &rec), 0) << what;
        EXPECT_EQ(rec.algid, c.algid) << what;
    }
}

// Every kind makes decimal codes; a container that says otherwise describes
// a token whose codes the engine never makes.
TEST_F(ImportConversion, OnlyDecimalResponses)
{
    for (uint32_t kind : {ALG_HOTP, ALG_TOTP, ALG_RV5, ALG_SMSOTP, ALG_MATRIXCARD, ALG_HACARD}) {
        for (uint32_t encoding :
             {ENC_DECIMAL, ENC_HEXADECIMAL, ENC_ALPHANUMERIC, ENC_BASE64, ENC_BINARY, ENC_ALPHA}) {
            const std::string what = std::to_string(kind) + " " + std::to_string(encoding);
            pskc_record r = base_record(kind);
            r.response_encoding = encoding;
            if (encoding != ENC_DECIMAL) {
                expect_refused(r, what);
                continue;
            }
            pdata rec;
            EXPECT_EQ(convert_import_record(&r, &rec), 0) << what;
        }
    }
}

// The import takes a length exactly when the engine verifies the codes it
// makes for it once the record is stored: genotp and check_password on the
// stored text decide, and the import must agree with them.
TEST_F(ImportConversion, OtpLengthsTheEngineVerifies)
{
    struct length_case {
        int32_t otp_len;
        bool verifies;
    } cases[] = {
        {0, true},    {1, false},   {3, false},  {4, true},     {6, true},
        {8, true},    {9, false},   {10, false}, {11, true},    {255, true},
        {260, false}, {265, false}, {-1, false}, {-247, false},
    };
    for (uint32_t kind : {ALG_HOTP, ALG_TOTP, ALG_RV5H, ALG_NORMALCARD}) {
        for (const length_case &c : cases) {
            const std::string what = std::to_string(kind) + " " + std::to_string(c.otp_len);
            pskc_record r = base_record(kind);
            r.otp_len = 6;
            r.update_mode = 0; // no key update under way: the plain key
            pdata rec;
            ASSERT_EQ(convert_import_record(&r, &rec), 0) << what;
            // The same token with the length under test, stored and loaded.
            rec.otp_len = static_cast<uint32_t>(c.otp_len);
            // A length its 8 stored bits cannot keep is refused by the
            // encoder, and so by the import.
            const bool storable = rec.otp_len <= 0xFF;
            ASSERT_EQ(encode_pdata(&rec), storable ? 0 : 1) << what;
            r.otp_len = c.otp_len;
            if (!storable) {
                EXPECT_FALSE(c.verifies) << what;
                expect_refused(r, what);
                continue;
            }
            ASSERT_EQ(decode_pdata(&rec), 0) << what;
            ASSERT_EQ(set_user_login(&rec, "alice"), 0);
            ASSERT_EQ(enable_token(&rec), 0);
            char otp[16] = {0};
            const varnok_time_t now = 1400000000;
            ASSERT_EQ(genotp(now, &rec, otp), 0) << what;
            EXPECT_EQ(check_password(now, &rec, otp, nullptr),
                      c.verifies ? 0 : VARNOK_E_PASSWORD_LENGTH)
                << what;

            r.otp_len = c.otp_len;
            if (c.verifies)
                EXPECT_EQ(convert_import_record(&r, &rec), 0) << what;
            else
                expect_refused(r, what);
        }
    }
    // A matrix card's otp_len is the digits of one cell, not a code length.
    for (int32_t cell : {1, 3, 9}) {
        pskc_record r = base_record(ALG_MATRIXCARD);
        r.otp_len = cell;
        pdata rec;
        EXPECT_EQ(convert_import_record(&r, &rec), 0) << cell;
    }
}

// Fields the import could not keep as the container gave them.
// A time step, card size or HA length the record's text cannot keep whole
// would come back as another token (65566 seconds as 30): refused.
TEST_F(ImportConversion, ValuesTheTextCannotKeepAreRefused)
{
    struct width_case {
        const char *what;
        uint32_t kind;
        void (*set)(pskc_record &, int32_t);
        int32_t largest; // the largest value the text keeps
    } cases[] = {
        {"TOTP time step", ALG_TOTP, [](pskc_record &r, int32_t v) { r.time_interval = v; }, 65535},
        {"card size", ALG_NORMALCARD, [](pskc_record &r, int32_t v) { r.number = v; }, 65535},
        {"HA length", ALG_HACARD, [](pskc_record &r, int32_t v) { r.ha_len = v; }, 255},
    };
    for (const width_case &c : cases) {
        pskc_record r = base_record(c.kind);
        c.set(r, c.largest);
        pdata rec;
        EXPECT_EQ(convert_import_record(&r, &rec), 0) << c.what;
        c.set(r, c.largest + 1);
        expect_refused(r, c.what);
    }
}

TEST_F(ImportConversion, UnfitRecordsConvertToNothing)
{
    for (uint32_t kind : {ALG_HOTP, ALG_RV5, ALG_MATRIXCARD}) {
        pskc_record r = base_record(kind);
        r.unfit = 1;
        expect_refused(r, std::to_string(kind));
    }
}

TEST_F(ImportConversion, KindsWithoutTokenTypeLeaveTheRecordZero)
{
    const pdata zero{};
    for (uint32_t kind : {0u, 3u, 4u, 63u, 78u, 128u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(kind);
        pskc_record r = base_record(kind);
        pdata rec;
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(convert_import_record(&r, &rec), VARNOK_E_UNSUPPORTED);
        EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
    }
}

} // namespace
