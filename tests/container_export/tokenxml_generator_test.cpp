// The tokenxml generator: every kind under every protection type read back
// through the tokenxml import and through the exported import, shared
// profiles and tokens with parameters of their own, rejected tokens, key and
// password files, failures that leave nothing behind, and one RFC 4226
// login with an imported token.
#include "container_export/tokenxml_generator.h"
#include "container_export/tokenxml_writer.h"
#include "container_import/import_conversion.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"
#include "varnok.h"

#include "hex_text.h"
#include "pskc_output_checks.h"
#include "scratch_dir.h"
#include "suite_hash_cases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string keys_dir = std::string(VARNOK_TESTDATA_DIR) + "/keys";
const std::string rsa_cert = keys_dir + "/rsa-cert.pem";
const std::string rsa_key = keys_dir + "/rsa-key.pem";

// One input token: its kind, physical type, secret and parameters.
struct TokenCase {
    const char *sn;
    uint32_t kind;
    int32_t physicaltype;
    const char *secret; // hexadecimal, either case
    void (*parameters)(key_spec &);
};

const char SECRET20[] = "3132333435363738393031323334353637383930";
const char SECRET32[] = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";

void no_parameters(key_spec &) {}

void rv5_suites(key_spec &s)
{
    std::strcpy(s.crsuite, "OCRA-1:HOTP-SHA1-6:QN06-T1M");
    std::strcpy(s.signsuite, "OCRA-1:HOTP-SHA1-6:QN64-T1M");
    std::strcpy(s.cvssuite, "OCRA-1:HOTP-SHA1-6:QN06");
    s.intervaltime = 60;
}

void sm3_suites(key_spec &s)
{
    std::strcpy(s.crsuite, "OTP-SM3-6:C-QN06-T1M");
    std::strcpy(s.signsuite, "OTP-SM3-6:C-QN64-T1M");
    std::strcpy(s.cvssuite, "OTP-SM3-6:QN06");
    s.intervaltime = 60;
}

// One token of every kind the generator writes, mobile-phone tokens of the
// three kinds that have them, and parameters of every group.
const TokenCase every_kind[] = {
    {"HOTP-6", ALG_HOTP, 0, SECRET20, [](key_spec &s) { s.otplen = 6; }},
    {"HOTP-8-C5", ALG_HOTP, 0, "0123456789abcdef0123",
     [](key_spec &s) {
         s.otplen = 8;
         s.initauthnum = 5;
     }},
    {"MBHOTP", ALG_HOTP, 1, SECRET32, [](key_spec &s) { s.otplen = 6; }},
    {"TOTP", ALG_TOTP, 0, SECRET20,
     [](key_spec &s) {
         s.otplen = 6;
         s.intervaltime = 30;
     }},
    {"MBTOTP", ALG_TOTP, 1, SECRET20,
     [](key_spec &s) {
         s.otplen = 8;
         s.begintime = 1000;
         s.intervaltime = 60;
     }},
    {"RV5", ALG_RV5, 0, SECRET20, rv5_suites},
    {"MBRV5", ALG_RV5, 1, SECRET32,
     [](key_spec &s) {
         rv5_suites(s);
         s.puk1mode = 1;
         s.puk1len = 6;
         s.puk1itv = 7200;
     }},
    {"SM3TOTP", ALG_TOTP_SM3, 0, SECRET32, [](key_spec &s) { s.intervaltime = 60; }},
    {"SMS", ALG_SMSOTP, 0, SECRET20,
     [](key_spec &s) {
         s.otplen = 6;
         s.intervaltime = 600;
     }},
    {"RV5SM3", ALG_RV5SM3, 0, SECRET32,
     [](key_spec &s) {
         sm3_suites(s);
         s.updatemode = 1;
         s.updateresplen = 8;
         s.updatelimit = 1;
         s.puk1mode = 1;
         s.puk1len = 6;
         s.puk1itv = 7200;
         s.puk2mode = 1;
         s.puk2len = 6;
         s.puk2itv = 1800;
     }},
    {"VXSM3", ALG_VXTOTP_SM3, 0, SECRET32,
     [](key_spec &s) {
         s.begintime = 1262304000;
         s.intervaltime = 60;
     }},
    {"VXSHA1", ALG_VXTOTP_SHA1, 0, SECRET20,
     [](key_spec &s) {
         s.begintime = 1262304000;
         s.intervaltime = 60;
         s.otplen = 8;
     }},
    {"CARD", ALG_NORMALCARD, 0, SECRET20,
     [](key_spec &s) {
         s.initauthnum = 1;
         s.maxauthcnt = 30;
     }},
    {"MATRIX", ALG_MATRIXCARD, 0, SECRET20,
     [](key_spec &s) {
         s.otplen = 3;
         s.maxauthcnt = 1000;
         s.cardrow = 8;
         s.cardcol = 10;
         std::strcpy(s.rowstart, "A");
         std::strcpy(s.colstart, "1");
     }},
    {"HACARD", ALG_HACARD, 0, SECRET20,
     [](key_spec &s) {
         s.otplen = 5;
         s.halen = 3;
         s.haformat = 2;
         s.initauthnum = 1;
         s.maxauthcnt = 30;
     }},
    {"RV5H", ALG_RV5H, 0, SECRET20,
     [](key_spec &s) {
         rv5_suites(s);
         s.maxcounter = -1;
     }},
    {"RV5HSM3", ALG_RV5HSM3, 0, SECRET32,
     [](key_spec &s) {
         sm3_suites(s);
         s.updatemode = 3;
         s.updateresplen = 12;
         s.updatelimit = 1;
         s.puk1mode = 2;
         s.puk1len = 6;
     }},
    {"RV5TH", ALG_RV5TH, 0, SECRET20,
     [](key_spec &s) {
         rv5_suites(s);
         s.maxcounter = 9;
         s.atid = 3;
     }},
    {"RV5THSM3", ALG_RV5THSM3, 0, SECRET32,
     [](key_spec &s) {
         sm3_suites(s);
         s.maxcounter = 9;
         s.updatemode = 4;
         s.updateresplen = 12;
         s.puk2mode = 2;
         s.puk2len = 8;
     }},
};

// Token record type and hash id of each kind, mobile-phone tokens apart.
struct RecordType {
    uint32_t kind;
    uint32_t type;
    uint32_t mobile_type;
    uint32_t algid;
};

const RecordType record_types[] = {
    {ALG_HOTP, 0, 7, 0},          {ALG_TOTP, 1, 8, 0},          {ALG_RV5, 2, 9, 0},
    {ALG_TOTP_SM3, 6, 6, 66},     {ALG_SMSOTP, 19, 19, 0},      {ALG_RV5SM3, 5, 5, 66},
    {ALG_VXTOTP_SM3, 17, 17, 66}, {ALG_VXTOTP_SHA1, 18, 18, 0}, {ALG_NORMALCARD, 20, 20, 0},
    {ALG_MATRIXCARD, 21, 21, 0},  {ALG_HACARD, 22, 22, 0},      {ALG_RV5H, 10, 10, 0},
    {ALG_RV5HSM3, 11, 11, 66},    {ALG_RV5TH, 12, 12, 0},       {ALG_RV5THSM3, 13, 13, 66},
};

const RecordType &record_type(uint32_t kind)
{
    for (const RecordType &t : record_types) {
        if (t.kind == kind)
            return t;
    }
    ADD_FAILURE() << "no record type for kind " << kind;
    return record_types[0];
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The caller's tokens: owned here, as a caller of the generator owns them.
class Tokens {
public:
    Tokens() = default;
    Tokens(const Tokens &) = delete;
    Tokens &operator=(const Tokens &) = delete;
    ~Tokens()
    {
        for (tokenxml_token *t : list)
            free_tokenxml_token(&t);
    }

    tokenxml_token *add(const char *sn, uint32_t kind, const char *secret,
                        void (*parameters)(key_spec &) = no_parameters, int32_t physicaltype = 0)
    {
        tokenxml_token *t = new_tokenxml_token();
        std::strncpy(t->sn, sn, sizeof t->sn - 1);
        t->seed = secret != nullptr ? strdup(secret) : nullptr;
        t->physicaltype = physicaltype;
        t->spec.algid = static_cast<int32_t>(kind);
        parameters(t->spec);
        list.push_back(t);
        return t;
    }
    tokenxml_token *add(const TokenCase &c)
    {
        return add(c.sn, c.kind, c.secret, c.parameters, c.physicaltype);
    }

    std::vector<tokenxml_token *> list;
};

// What the import must give for a token: its kind, serial, secret in
// uppercase, dates and the parameters of its block, field by field.
void expect_record(const pskc_record &r, const TokenCase &c, const key_spec &s, uint32_t birth = 0,
                   uint32_t death = 0)
{
    SCOPED_TRACE(c.sn);
    EXPECT_EQ(r.algorithm_kind, c.kind);
    EXPECT_STREQ(r.serial, c.sn);
    ASSERT_NE(r.secret, nullptr);
    EXPECT_EQ(r.secret, upper(c.secret));
    EXPECT_EQ(r.birth, birth);
    EXPECT_EQ(r.death, death);
    EXPECT_EQ(r.otp_len, s.otplen);
    EXPECT_EQ(r.counter, static_cast<uint64_t>(s.initauthnum));
    EXPECT_EQ(r.max_counter, static_cast<uint32_t>(s.maxcounter));
    EXPECT_EQ(r.time, s.begintime);
    EXPECT_EQ(r.time_interval, s.intervaltime);
    EXPECT_EQ(r.time_drift, 0);
    EXPECT_EQ(r.update_mode, s.updatemode);
    EXPECT_EQ(r.upresp_len, s.updateresplen);
    EXPECT_EQ(r.update_limit, s.updatelimit);
    EXPECT_EQ(r.puk_mode, s.puk1mode);
    EXPECT_EQ(r.puk_len, s.puk1len);
    EXPECT_EQ(r.puk_interval, s.puk1itv);
    EXPECT_EQ(r.puk2_mode, s.puk2mode);
    EXPECT_EQ(r.puk2_len, s.puk2len);
    EXPECT_EQ(r.puk2_interval, s.puk2itv);
    EXPECT_EQ(r.number, s.maxauthcnt);
    EXPECT_EQ(r.rcounter, s.cardrow);
    EXPECT_EQ(r.ccounter, s.cardcol);
    EXPECT_EQ(r.row_start, static_cast<unsigned char>(s.rowstart[0]));
    EXPECT_EQ(r.col_start, static_cast<unsigned char>(s.colstart[0]));
    EXPECT_EQ(r.ha_len, s.halen);
    EXPECT_EQ(r.mobile, c.physicaltype == 1 ? 1u : 0u);
    const auto suite = [](const char *got, const char *want) {
        if (want[0] == '\0')
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, want);
    };
    suite(r.cr_suite, s.crsuite);
    suite(r.sig_suite, s.signsuite);
    suite(r.ha_suite, s.cvssuite);
}

key_spec parameters_of(const TokenCase &c)
{
    key_spec s{};
    c.parameters(s);
    return s;
}

struct RecordList {
    pskc_record_list list;
    ~RecordList() { clear_pskc_record_list(&list); }
};

// The import handle of the exported interface, released with the scope.
struct Handle {
    void *h = nullptr;
    unsigned count = 0;
    int rc;
    Handle(const std::string &path, const char *key_path)
        : rc(init_pskc(path.c_str(), key_path, nullptr, &h, &count))
    {
    }
    ~Handle()
    {
        if (h != nullptr)
            uninit_pskc(h);
    }
};

const char *key_path_of(unsigned type)
{
    return type == 5 ? rsa_key.c_str() : nullptr;
}

const char *cert_path_of(unsigned type)
{
    return type == 5 ? rsa_cert.c_str() : nullptr;
}

class TokenxmlGenerate : public ::testing::Test {
protected:
    ScratchDir dir{"tokenxml_generator"};
};

// Generate, read back as tokenxml records and through init_pskc and
// read_pskc_rec: every field as given, under every protection type, with
// and without a MAC key of the container's own.
TEST_F(TokenxmlGenerate, EveryKindRoundTripsUnderEveryProtection)
{
    for (unsigned type = 0; type <= 9; ++type) {
        for (int with_mac_key = 0; with_mac_key <= 1; ++with_mac_key) {
            SCOPED_TRACE("type " + std::to_string(type) + " mac key " +
                         std::to_string(with_mac_key));
            Tokens tokens;
            for (const TokenCase &c : every_kind)
                tokens.add(c);
            tokens.list[0]->birth = 1262304000;
            tokens.list[0]->death = 1893456000;
            const std::string path =
                dir.path("rt" + std::to_string(type) + "_" + std::to_string(with_mac_key) + ".xml");
            ASSERT_EQ(generate_tokenxml(path.c_str(), type, cert_path_of(type), &tokens.list,
                                        with_mac_key, 0, 1000),
                      KC_OK);
            const bool mac_key = with_mac_key != 0 && type != 0 && type != 5;
            EXPECT_EQ(ScratchDir::content_of(path).find("<mackey") != std::string::npos, mac_key);

            RecordList records;
            ASSERT_EQ(read_tokenxml_records(path.c_str(), key_path_of(type), nullptr, &records.list,
                                            0, 0xFFFFFFFFu),
                      KC_OK);
            ASSERT_EQ(records.list.size(), std::size(every_kind));
            for (std::size_t i = 0; i < std::size(every_kind); ++i) {
                const TokenCase &c = every_kind[i];
                expect_record(*records.list[i], c, parameters_of(c), i == 0 ? 1262304000 : 0,
                              i == 0 ? 1893456000 : 0);
            }

            Handle handle(path, key_path_of(type));
            ASSERT_EQ(handle.rc, 0);
            ASSERT_EQ(handle.count, std::size(every_kind));
            for (unsigned i = 0; i < handle.count; ++i) {
                const TokenCase &c = every_kind[i];
                SCOPED_TRACE(c.sn);
                pdata rec;
                ASSERT_EQ(read_pskc_rec(handle.h, &rec, i), 0);
                const RecordType &t = record_type(c.kind);
                EXPECT_EQ(rec.type, c.physicaltype == 1 ? t.mobile_type : t.type);
                EXPECT_EQ(rec.algid, t.algid);
                EXPECT_STREQ(rec.sn, c.sn);
                const std::vector<uint8_t> secret = from_hex(c.secret);
                ASSERT_EQ(rec.key_len, secret.size());
                EXPECT_EQ(std::memcmp(rec.key, secret.data(), secret.size()), 0);
                EXPECT_EQ(rec.otp_len, static_cast<uint32_t>(parameters_of(c).otplen));
                // The rest of the record as the conversion makes it from the
                // tokenxml record checked above.
                pdata want;
                ASSERT_EQ(convert_import_record(records.list[i], &want), 0);
                EXPECT_EQ(std::memcmp(&rec, &want, offsetof(pdata, text_area)), 0);
            }
        }
    }
}

// Every document passes xmllint, hostile serials and profile texts too.
TEST_F(TokenxmlGenerate, EveryOutputWellFormed)
{
    SKIP_WITHOUT_TOOL("xmllint", "libxml2-utils");
    for (unsigned type = 0; type <= 9; ++type) {
        for (int with_mac_key = 0; with_mac_key <= 1; ++with_mac_key) {
            Tokens tokens;
            for (const TokenCase &c : every_kind)
                tokens.add(c);
            tokens.add("<sn a=\"1\">&amp;", ALG_HOTP, SECRET20, [](key_spec &s) {
                std::strcpy(s.specid, "]]>\"'<");
                std::strcpy(s.crsuite, "<&>");
            });
            tokens.add("'\"&\xE2\x82\xAC", ALG_RV5, SECRET20, rv5_suites, 1);
            // A path of its own for each type: a generated key file is never
            // replaced once no container at the path opens with it.
            const std::string path = dir.path("wf" + std::to_string(type) + ".xml");
            ASSERT_EQ(generate_tokenxml(path.c_str(), type, cert_path_of(type), &tokens.list,
                                        with_mac_key, 0, 1000),
                      KC_OK);
            EXPECT_TRUE(xmllint_accepts(path)) << type << " " << with_mac_key;
            RecordList records;
            ASSERT_EQ(read_tokenxml_records(path.c_str(), key_path_of(type), nullptr, &records.list,
                                            0, 0xFFFFFFFFu),
                      KC_OK);
            ASSERT_EQ(records.list.size(), std::size(every_kind) + 2);
            EXPECT_STREQ(records.list[std::size(every_kind)]->serial, "<sn a=\"1\">&amp;");
            EXPECT_STREQ(records.list[std::size(every_kind)]->cr_suite, "<&>");
            EXPECT_STREQ(records.list[std::size(every_kind) + 1]->serial, "'\"&\xE2\x82\xAC");
        }
    }
}

// Two tokens with the parameters of one profile refer to it; a third of the
// same profile name whose parameters differ carries its own ("nospec").
TEST_F(TokenxmlGenerate, ProfilesSharedOnlyByEqualParameters)
{
    Tokens tokens;
    const auto six = [](key_spec &s) { s.otplen = 6; };
    tokens.add("A", ALG_HOTP, SECRET20, six);
    tokens.add("B", ALG_HOTP, SECRET20, six);
    tokens.add("C", ALG_HOTP, SECRET20, [](key_spec &s) { s.otplen = 8; });
    tokens.add("D", ALG_HOTP, SECRET20, [](key_spec &s) {
        s.otplen = 6;
        s.initauthnum = 5;
    });
    tokens.add("E", ALG_HOTP, SECRET20, [](key_spec &s) { s.otplen = 0; });
    const std::string path = dir.path("profiles.xml");
    ASSERT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, &tokens.list, 0, 0, 10), KC_OK);

    const std::string text = ScratchDir::content_of(path);
    EXPECT_NE(text.find("<spec id=\"HOTP01_KPID\">"), std::string::npos);
    EXPECT_NE(text.find("<spec id=\"HOTP02_KPID\">"), std::string::npos);
    EXPECT_EQ(text.find("<spec id=", text.find("HOTP02_KPID") + 1), std::string::npos);
    for (const char *ref :
         {"<token sn=\"A\" specid=\"HOTP01_KPID\"", "<token sn=\"B\" specid=\"HOTP01_KPID\"",
          "<token sn=\"C\" specid=\"HOTP02_KPID\"", "<token sn=\"D\" specid=\"nospec\"",
          "<token sn=\"E\" specid=\"nospec\""})
        EXPECT_NE(text.find(ref), std::string::npos) << ref;
    EXPECT_NE(text.find("<initauthnum>5</initauthnum>"), std::string::npos);

    // The profile name goes into the block of the token that made it.
    EXPECT_STREQ(tokens.list[0]->spec.specid, "HOTP01_KPID");
    EXPECT_STREQ(tokens.list[1]->spec.specid, "");
    EXPECT_STREQ(tokens.list[2]->spec.specid, "HOTP02_KPID");
    EXPECT_STREQ(tokens.list[3]->spec.specid, "");

    RecordList records;
    ASSERT_EQ(read_tokenxml_records(path.c_str(), nullptr, nullptr, &records.list, 0, 100), KC_OK);
    ASSERT_EQ(records.list.size(), 5u);
    const int32_t otp_lens[] = {6, 6, 8, 6, 0};
    const uint64_t counters[] = {0, 0, 0, 5, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(records.list[i]->algorithm_kind, ALG_HOTP) << i;
        EXPECT_EQ(records.list[i]->otp_len, otp_lens[i]) << i;
        EXPECT_EQ(records.list[i]->counter, counters[i]) << i;
    }
}

// A profile that a token of OTP length 0 registers keeps the 0; a preset
// specid does not rename the profile the token refers to.
TEST_F(TokenxmlGenerate, ProfileNamesAndPresetIds)
{
    EXPECT_STREQ(tokenxml_profile_name(ALG_HOTP, 0), "HOTP01_KPID");
    EXPECT_STREQ(tokenxml_profile_name(ALG_RV5THSM3, 8), "RV5TH_SM3_02_KPID");
    EXPECT_STREQ(tokenxml_profile_name(ALG_MATRIXCARD, 3), "MATRIXCARD01_KPID");
    EXPECT_EQ(tokenxml_profile_name(ALG_PIN, 6), nullptr);
    EXPECT_EQ(tokenxml_profile_name(ALG_RV5TH_SM3_KDZ, 6), nullptr);

    Tokens tokens;
    tokens.add("ZERO", ALG_TOTP, SECRET20, [](key_spec &s) { s.intervaltime = 60; });
    tokens.add("PRESET", ALG_HOTP, SECRET20, [](key_spec &s) {
        std::strcpy(s.specid, "MY_OWN");
        s.otplen = 8;
    });
    tokens.add("PRESET2", ALG_HOTP, SECRET20, [](key_spec &s) {
        std::strcpy(s.specid, "MY_OWN");
        s.otplen = 8;
    });
    const std::string path = dir.path("names.xml");
    ASSERT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, &tokens.list, 0, 0, 10), KC_OK);
    const std::string text = ScratchDir::content_of(path);
    EXPECT_NE(text.find("<spec id=\"TOTP01_KPID\">\n           <tokentype>1</tokentype>\n"
                        "           <algid>0</algid>\n           <otplen>0</otplen>"),
              std::string::npos);
    EXPECT_NE(text.find("<spec id=\"HOTP02_KPID\">"), std::string::npos);
    EXPECT_EQ(text.find("MY_OWN"), std::string::npos);
    EXPECT_STREQ(tokens.list[1]->spec.specid, "MY_OWN");

    RecordList records;
    ASSERT_EQ(read_tokenxml_records(path.c_str(), nullptr, nullptr, &records.list, 0, 100), KC_OK);
    ASSERT_EQ(records.list.size(), 3u);
    EXPECT_EQ(records.list[0]->algorithm_kind, ALG_TOTP);
    EXPECT_EQ(records.list[0]->otp_len, 0);
    EXPECT_EQ(records.list[0]->time_interval, 60);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(records.list[i]->algorithm_kind, ALG_HOTP);
        EXPECT_EQ(records.list[i]->otp_len, 8);
    }
}

TEST_F(TokenxmlGenerate, FormatPairsAreTheImportsOwn)
{
    for (const RecordType &t : record_types) {
        int32_t tokentype = -1, algid = -1;
        ASSERT_TRUE(tokenxml_format_pair(t.kind, &tokentype, &algid)) << t.kind;
        EXPECT_EQ(tokenxml_algorithm_kind(tokentype, algid), t.kind);
        EXPECT_EQ(static_cast<uint32_t>(algid), t.algid) << t.kind;
    }
    // The card types are numbered the other way round from the records'.
    int32_t tokentype = 0, algid = 0;
    ASSERT_TRUE(tokenxml_format_pair(ALG_HACARD, &tokentype, &algid));
    EXPECT_EQ(tokentype, 21);
    ASSERT_TRUE(tokenxml_format_pair(ALG_MATRIXCARD, &tokentype, &algid));
    EXPECT_EQ(tokentype, 22);
    ASSERT_TRUE(tokenxml_format_pair(ALG_RV5THSM3, &tokentype, &algid));
    EXPECT_EQ(tokentype, 24);
    EXPECT_EQ(algid, 66);
    EXPECT_FALSE(tokenxml_format_pair(ALG_PIN, &tokentype, &algid));
    EXPECT_FALSE(tokenxml_format_pair(ALG_UNKNOWN, &tokentype, &algid));
}

// Rejected tokens are left out and keep their secrets; the rest is written.
TEST_F(TokenxmlGenerate, RejectedTokensLeftOut)
{
    Tokens tokens;
    tokens.add("PIN", ALG_PIN, SECRET20);
    tokens.add("KDZ", ALG_RV5TH_SM3_KDZ, SECRET20);
    tokens.add("NONE", ALG_NONE, SECRET20);
    tokens.add("EMPTY", ALG_HOTP, "");
    tokens.add("NULL", ALG_HOTP, nullptr);
    tokens.add("NOTHEX", ALG_HOTP, "31323G");
    tokens.add("BLANKS", ALG_HOTP, "31 32");
    tokens.add("", ALG_HOTP, SECRET20);
    tokens.add("ODD", ALG_HOTP, "abc");
    tokens.list.push_back(nullptr);
    tokens.add("GOOD", ALG_HOTP, SECRET20);
    const std::string path = dir.path("rejects.xml");
    ASSERT_EQ(generate_tokenxml(path.c_str(), 2, nullptr, &tokens.list, 1, 0, 100), KC_OK);

    RecordList records;
    ASSERT_EQ(read_tokenxml_records(path.c_str(), nullptr, nullptr, &records.list, 0, 100), KC_OK);
    ASSERT_EQ(records.list.size(), 2u);
    EXPECT_STREQ(records.list[0]->serial, "ODD");
    EXPECT_STREQ(records.list[0]->secret, "AB0C"); // an odd last digit is a byte of its own
    EXPECT_STREQ(records.list[1]->serial, "GOOD");
    for (std::size_t i = 0; i < 8; ++i) {
        if (i != 4) {
            EXPECT_NE(tokens.list[i]->seed, nullptr) << i;
        }
    }
    EXPECT_EQ(tokens.list[8]->seed, nullptr);
    EXPECT_EQ(tokens.list[10]->seed, nullptr);
}

TEST_F(TokenxmlGenerate, ArgumentsAndRanges)
{
    const std::string path = dir.path("r.xml");
    EXPECT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, nullptr, 0, 0, 1), KC_NO_RECORDS);
    std::vector<tokenxml_token *> none;
    EXPECT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, &none, 0, 0, 1), KC_NO_RECORDS);

    Tokens tokens;
    for (const char *sn : {"T0", "T1", "T2", "T3", "T4"})
        tokens.add(sn, ALG_HOTP, SECRET20);
    const struct {
        unsigned type;
        const char *key_path;
        unsigned start, count;
        int rc;
    } nothing_written[] = {
        {1, nullptr, 5, 1, KC_OK},
        {1, nullptr, 0, 0, KC_OK},
        {10, nullptr, 0, 5, KC_CIPHER_UNSUITED},
        {0xFFFFFFFFu, nullptr, 0, 5, KC_CIPHER_UNSUITED},
        {5, nullptr, 0, 5, KC_KEY_FILE_UNNAMED},
        {5, "", 0, 5, KC_KEY_FILE_UNNAMED},
    };
    EXPECT_EQ(generate_tokenxml(nullptr, 1, nullptr, &tokens.list, 0, 0, 5), KC_NO_PATH);
    EXPECT_EQ(generate_tokenxml("", 2, nullptr, &tokens.list, 0, 0, 5), KC_NO_PATH);
    for (const auto &c : nothing_written) {
        EXPECT_EQ(
            generate_tokenxml(path.c_str(), c.type, c.key_path, &tokens.list, 0, c.start, c.count),
            c.rc)
            << c.type;
        EXPECT_TRUE(dir.names().empty()) << c.type;
    }

    ASSERT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, &tokens.list, 0, 1, 2), KC_OK);
    RecordList records;
    ASSERT_EQ(read_tokenxml_records(path.c_str(), nullptr, nullptr, &records.list, 0, 100), KC_OK);
    ASSERT_EQ(records.list.size(), 2u);
    EXPECT_STREQ(records.list[0]->serial, "T1");
    EXPECT_STREQ(records.list[1]->serial, "T2");
    const bool released[] = {false, true, true, false, false};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tokens.list[i]->seed == nullptr, released[i]) << i;
}

// A key or password file the call makes lies beside the container, for its
// owner alone, under the name derived from the container's.
TEST_F(TokenxmlGenerate, GeneratedKeyAndPasswordFiles)
{
    UmaskScope open_umask(0);
    const struct {
        unsigned type;
        const char *container;
        const char *key_file;
        std::size_t size;
    } cases[] = {
        {1, "tokens.xml", "tokens_KEY.bin", 24},   {2, "a.b.xml", "a.b_KEY.bin", 16},
        {4, ".xml", "VELTRAX_OTP_KC_KEY.bin", 32}, {7, "k.xml", "k_KEY.bin", 32},
        {9, "noext", "noext_KEY.bin", 32},
    };
    for (const auto &c : cases) {
        ScratchDir here("tokenxml_keyfile");
        Tokens tokens;
        tokens.add("SN", ALG_HOTP, SECRET20);
        const std::string path = here.path(c.container);
        ASSERT_EQ(generate_tokenxml(path.c_str(), c.type, nullptr, &tokens.list, 1, 0, 1), KC_OK);
        const std::string key_file = here.path(c.key_file);
        EXPECT_EQ(ScratchDir::mode_of(key_file), 0600u) << c.key_file;
        const std::string key = ScratchDir::content_of(key_file);
        EXPECT_EQ(key.size(), c.size) << c.key_file;
        if (c.type >= 6) {
            EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
        }
        const std::string text = ScratchDir::content_of(path);
        EXPECT_NE(text.find(std::string("<keyname>") + c.key_file + "</keyname>"),
                  std::string::npos);
        EXPECT_NE(text.find("<mackey"), std::string::npos);
        EXPECT_EQ(ScratchDir::mode_of(path), 0600u);
        EXPECT_EQ(here.names().size(), 2u);
    }
}

// A container path without a directory keeps the key file in the working
// directory, where the import looks for it.
TEST_F(TokenxmlGenerate, KeyFileOfABareContainerNameInTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.dir().c_str()), 0);
    Tokens tokens;
    tokens.add("SN", ALG_HOTP, SECRET20);
    const int rc = generate_tokenxml("bare.xml", 3, nullptr, &tokens.list, 0, 0, 1);
    RecordList records;
    const int read_rc = read_tokenxml_records("bare.xml", nullptr, nullptr, &records.list, 0, 1);
    const std::vector<std::string> names = dir.names();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, KC_OK);
    EXPECT_EQ(read_rc, KC_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"bare.xml", "bare_KEY.bin"}));
    ASSERT_EQ(records.list.size(), 1u);
    EXPECT_STREQ(records.list[0]->secret, upper(SECRET20).c_str());
}

// Key and password files the caller names are used as they are.
TEST_F(TokenxmlGenerate, CallersKeyFiles)
{
    ScratchDir keys("tokenxml_keys");
    const std::string psk = keys.make_file("my.key", std::string(32, '\x5A'), 0600);
    const std::string password = keys.make_file("secret.pw", "correct horse", 0600);
    const struct {
        unsigned type;
        const std::string &key_path;
        const char *key_name;
    } cases[] = {{4, psk, "my.key"}, {8, password, "secret.pw"}};
    for (const auto &c : cases) {
        Tokens tokens;
        tokens.add("SN", ALG_TOTP, SECRET20, [](key_spec &s) { s.intervaltime = 60; });
        const std::string path = dir.path("given.xml");
        ASSERT_EQ(
            generate_tokenxml(path.c_str(), c.type, c.key_path.c_str(), &tokens.list, 0, 0, 1),
            KC_OK);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"given.xml"});
        EXPECT_NE(ScratchDir::content_of(path).find(std::string("<keyname>") + c.key_name),
                  std::string::npos);
        RecordList records;
        ASSERT_EQ(
            read_tokenxml_records(path.c_str(), c.key_path.c_str(), nullptr, &records.list, 0, 1),
            KC_OK);
        ASSERT_EQ(records.list.size(), 1u);
        EXPECT_STREQ(records.list[0]->secret, upper(SECRET20).c_str());
    }
}

// A failure after the key file was made leaves no file behind, and the
// caller keeps every secret.
TEST_F(TokenxmlGenerate, FailuresLeaveNothingBehind)
{
    const std::string subdir = dir.path("sub");
    ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
    const struct {
        const char *what;
        unsigned type;
        const char *container; // under dir
        const char *serial;
        std::size_t secret_bytes;
        int rc;
    } cases[] = {
        {"unwritable serial", 2, "c.xml", "S\x01N", 20, KC_TEXT_UNWRITABLE},
        {"serial not UTF-8", 7, "c.xml", "S\xFFN", 20, KC_TEXT_UNWRITABLE},
        {"RSA block too small", 5, "c.xml", "SN", 300, KC_RSA_ENCRYPT},
        {"container is a directory", 1, "sub", "SN", 20, KC_FILE_WRITE},
        {"no such directory", 6, "none/c.xml", "SN", 20, KC_KEY_FILE_OPEN},
    };
    for (const auto &c : cases) {
        Tokens tokens;
        tokens.add("FIRST", ALG_HOTP, SECRET20);
        const std::string secret(2 * c.secret_bytes, '7');
        tokens.add(c.serial, ALG_HOTP, secret.c_str());
        tokens.list[1]->macvalue = strdup("kept");
        const std::string path = dir.path(c.container);
        EXPECT_EQ(
            generate_tokenxml(path.c_str(), c.type, cert_path_of(c.type), &tokens.list, 0, 0, 2),
            c.rc)
            << c.what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"}) << c.what;
        EXPECT_STREQ(tokens.list[0]->seed, SECRET20) << c.what;
        EXPECT_STREQ(tokens.list[1]->seed, secret.c_str()) << c.what;
        EXPECT_STREQ(tokens.list[1]->macvalue, "kept") << c.what;
    }
}

TEST_F(TokenxmlGenerate, MacKeySetUp)
{
    tokenxml_context *ctx = nullptr;
    ASSERT_EQ(new_tokenxml_context(&ctx), 0);
    EXPECT_EQ(setup_mac_key(static_cast<tokenxml_context *>(nullptr), 1), KC_NO_RECORD);
    for (int32_t mode : {PROTECT_NONE, PROTECT_PUBLIC_KEY, PROTECT_INVALID}) {
        ctx->protection.mode = mode;
        EXPECT_EQ(setup_mac_key(ctx, 1), KC_MAC_MISMATCH) << mode;
        EXPECT_EQ(setup_mac_key(ctx, 0), KC_MAC_MISMATCH) << mode;
    }
    ctx->protection.mode = PROTECT_PSK;
    ctx->protection.cipher = CIPHER_AES192_CBC;
    for (unsigned i = 0; i < 24; ++i)
        ctx->protection.key[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(setup_mac_key(ctx, 1), KC_OK);
    EXPECT_EQ(ctx->protection.mac_key_len, 20u);
    ASSERT_NE(ctx->mackey, nullptr);
    // The import decrypts the MAC key back from the container's text.
    unsigned char *plain = nullptr;
    uint32_t plain_len = 0;
    ASSERT_EQ(kc_decrypt_value(&ctx->protection, ctx->mackey,
                               static_cast<unsigned>(std::strlen(ctx->mackey)), &plain, &plain_len),
              KC_OK);
    ASSERT_EQ(plain_len, 20u);
    EXPECT_EQ(std::memcmp(plain, ctx->protection.mac_key, 20), 0);
    std::free(plain);

    ASSERT_EQ(setup_mac_key(ctx, 0), KC_OK);
    EXPECT_EQ(ctx->mackey, nullptr);
    EXPECT_EQ(ctx->protection.mac_key_len, 24u);
    EXPECT_EQ(std::memcmp(ctx->protection.mac_key, ctx->protection.key, 24), 0);
    free_tokenxml_context(&ctx);
}

// RFC 4226: the secret "12345678901234567890" gives 755224 at counter 0.
TEST_F(TokenxmlGenerate, ImportedHotpTokenVerifiesItsFirstOtp)
{
    Tokens tokens;
    tokens.add("RFC4226", ALG_HOTP, SECRET20, [](key_spec &s) { s.otplen = 6; });
    const std::string path = dir.path("hotp.xml");
    ASSERT_EQ(generate_tokenxml(path.c_str(), 7, nullptr, &tokens.list, 1, 0, 1), KC_OK);

    Handle handle(path, nullptr);
    ASSERT_EQ(handle.rc, 0);
    ASSERT_EQ(handle.count, 1u);
    pdata rec;
    ASSERT_EQ(read_pskc_rec(handle.h, &rec, 0), 0);
    ASSERT_EQ(set_user_login(&rec, "alice"), 0);
    ASSERT_EQ(enable_token(&rec), 0);
    EXPECT_EQ(check_password(1000000000, &rec, "755224", nullptr), 0);
    EXPECT_NE(check_password(1000000000, &rec, "755224", nullptr), 0); // spent
}

// An HOTP or TOTP token takes its hash from its crsuite, which the
// container carries beside algid 0: each token reads back with its hash and
// logs in with the published OTP. The first token of a length makes the
// profile; the others, with other suites, keep their own parameters.
TEST_F(TokenxmlGenerate, SuiteKeepsTheHash)
{
    Tokens tokens;
    for (const suite_hash_case &c : suite_hash_cases)
        for (suite_hash_token t : suite_hash_tokens) {
            const std::string sn = "T" + std::to_string(tokens.list.size());
            const std::string secret = suite_hash_secret(c);
            tokenxml_token *token =
                tokens.add(sn.c_str(), t == TOTP_STEP_30 ? ALG_TOTP : ALG_HOTP, secret.c_str());
            std::strcpy(token->spec.crsuite, c.suite);
            token->spec.otplen = t == HOTP_PROFILE ? 6 : 8;
            token->spec.initauthnum = t == HOTP_COUNTER_1 ? 1 : 0;
            token->spec.intervaltime = t == TOTP_STEP_30 ? 30 : 0;
        }
    const std::string path = dir.path("suites.xml");
    ASSERT_EQ(generate_tokenxml(path.c_str(), 0, nullptr, &tokens.list, 0, 0, 0xFFFFFFFFu), KC_OK);

    Handle handle(path, nullptr);
    ASSERT_EQ(handle.rc, 0);
    ASSERT_EQ(handle.count, tokens.list.size());
    unsigned i = 0;
    for (const suite_hash_case &c : suite_hash_cases)
        for (suite_hash_token t : suite_hash_tokens) {
            SCOPED_TRACE(std::string(c.suite) + " token " + std::to_string(t));
            pdata rec;
            ASSERT_EQ(read_pskc_rec(handle.h, &rec, i++), 0);
            expect_suite_hash_login(&rec, c, t);
        }
}

} // namespace
