// The import as a server uses it: a container becomes records whose stored
// texts verify the published one-time passwords; forged, damaged and empty
// containers are refused whole.
#include "varnok.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string data_dir = VARNOK_TESTDATA_DIR;
const std::string pskc_dir = data_dir + "/pskc";
const std::string rfc_dir = pskc_dir + "/rfc6030";
const std::string own_dir = data_dir + "/import";
const std::string keys_dir = data_dir + "/keys";
const std::string tokenxml_dir = data_dir + "/tokenxml";

const char *c_str_or_null(const std::string &s)
{
    return s.empty() ? nullptr : s.c_str();
}

// One import handle, released at the end of the scope.
struct imported {
    int rc = -1;
    void *handle = nullptr;
    unsigned count = 0;

    imported(const std::string &path, const std::string &key = "", const char *secret = nullptr)
    {
        rc = init_pskc(path.c_str(), c_str_or_null(key), secret, &handle, &count);
    }
    imported(const imported &) = delete;
    imported &operator=(const imported &) = delete;
    ~imported()
    {
        if (handle != nullptr)
            uninit_pskc(handle);
    }
};

// What the server keeps of a token: the text form only.
std::string stored_text(void *handle, unsigned index)
{
    pdata rec;
    if (read_pskc_rec(handle, &rec, index) != 0)
        return "";
    std::string text(rec.text_area);
    std::memset(&rec, 0, sizeof rec);
    return text;
}

// A record rebuilt from its stored text, assigned and enabled.
bool load_enabled(const std::string &text, pdata &rec)
{
    std::memset(&rec, 0, sizeof rec);
    if (text.empty() || text.size() >= sizeof rec.text_area)
        return false;
    std::memcpy(rec.text_area, text.c_str(), text.size() + 1);
    return decode_pdata(&rec) == 0 && set_user_login(&rec, "alice") == 0 && enable_token(&rec) == 0;
}

// One login: load, verify, store again.
int login(std::string &text, const char *otp, varnok_time_t now = 1000000000)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(rec.text_area, text.c_str(), text.size() + 1);
    if (decode_pdata(&rec) != 0)
        return -1;
    const int rc = check_password(now, &rec, otp, nullptr);
    encode_pdata(&rec);
    text = rec.text_area;
    return rc;
}

struct figure_case {
    const char *name;
    std::string path;
    std::string key; // empty: the file the container names, beside it
    unsigned count;
    unsigned index;
    const char *serial;
    uint32_t otp_len;
    const char *otp; // of counter 0
    varnok_time_t now;
    const char *pass_phrase = nullptr;
};

// HOTP values of RFC 4226 Appendix D for "12345678901234567890"; figure 2's
// secret is "1234", whose counter-0 value was computed with Python's hmac.
// The TOTP container starts at 0 with 30-second steps and a drift of 4 steps:
// at 59 s it answers counter 1 + 4 = 5 (RFC 4226: 254676).
const figure_case figure_cases[] = {
    {"figure2", rfc_dir + "/figure2.pskcxml", "", 1, 0, "12345678", 6, "110366", 1000000000},
    {"figure3", rfc_dir + "/figure3.pskcxml", "", 1, 0, "12345678", 8, "84755224", 1000000000},
    {"figure6 key beside", rfc_dir + "/figure6.pskcxml", "", 1, 0, "12345678", 8, "84755224",
     1000000000},
    {"figure6 key given", rfc_dir + "/figure6.pskcxml", rfc_dir + "/Pre-shared-key", 1, 0,
     "12345678", 8, "84755224", 1000000000},
    {"figure7 password beside", rfc_dir + "/figure7.pskcxml", "", 1, 0, "123456", 8, "84755224",
     1000000000},
    {"figure7 password given", rfc_dir + "/figure7.pskcxml", rfc_dir + "/My Password 1", 1, 0,
     "123456", 8, "84755224", 1000000000},
    {"figure9 unsigned", rfc_dir + "/figure9-unsigned.pskcxml", "", 1, 0, "123", 6, "755224",
     1000000000},
    // Valid in May 2006 (key 1) and April 2006 (key 4) only: checked mid-month.
    {"figure10 first", rfc_dir + "/figure10.pskcxml", "", 4, 0, "1", 8, "84755224", 1147651200},
    {"figure10 last", rfc_dir + "/figure10.pskcxml", "", 4, 3, "4", 8, "84755224", 1145059200},
    {"draft hotp", own_dir + "/draft-hotp.pskcxml", "", 2, 0, "draft-hotp-1", 6, "755224",
     1000000000},
    {"draft totp", pskc_dir + "/draft-hoyer-keyprov-pskc-algorithm-profiles-01/totp.pskcxml", "", 1,
     0, "987654323", 6, "254676", 59},
    {"rsa pem", own_dir + "/rsa-hotp.pskcxml", keys_dir + "/rsa-key.pem", 1, 0, "rsa-hotp-1", 6,
     "755224", 1000000000},
    {"rsa pem with pass phrase", own_dir + "/rsa-hotp.pskcxml", keys_dir + "/rsa-key-encrypted.pem",
     1, 0, "rsa-hotp-1", 6, "755224", 1000000000, "fixture-pass"},
    {"rsa pkcs12", own_dir + "/rsa-hotp.pskcxml", keys_dir + "/rsa-key.p12", 1, 0, "rsa-hotp-1", 6,
     "755224", 1000000000, "fixture-pass"},
    // tokenxml in every protection mode; tokens valid from 2020 on.
    {"tokenxml plain", tokenxml_dir + "/plain.xml", "", 2, 0, "PLAIN0001", 6, "755224", 1700000000},
    {"tokenxml key file beside", tokenxml_dir + "/psk.xml", "", 2, 0, "PSK0001", 6, "755224",
     1700000000},
    {"tokenxml key file given", tokenxml_dir + "/psk.xml", tokenxml_dir + "/psk-3des.key", 2, 0,
     "PSK0001", 6, "755224", 1700000000},
    {"tokenxml MAC key", tokenxml_dir + "/psk-mackey.xml", "", 2, 0, "MAC0001", 6, "755224",
     1700000000},
    {"tokenxml password", tokenxml_dir + "/pbe.xml", "", 2, 0, "PBE0001", 6, "755224", 1700000000},
    {"tokenxml password given", tokenxml_dir + "/pbe.xml", tokenxml_dir + "/pbe.password", 2, 0,
     "PBE0001", 6, "755224", 1700000000},
    {"tokenxml rsa", tokenxml_dir + "/rsa.xml", keys_dir + "/rsa-key.pem", 2, 0, "RSA0001", 6,
     "755224", 1700000000},
};

TEST(ImportApi, ContainersVerifyEndToEnd)
{
    for (const figure_case &c : figure_cases) {
        SCOPED_TRACE(c.name);
        imported imp(c.path, c.key, c.pass_phrase);
        ASSERT_EQ(imp.rc, 0);
        ASSERT_NE(imp.handle, nullptr);
        EXPECT_EQ(imp.count, c.count);

        std::string text = stored_text(imp.handle, c.index);
        ASSERT_FALSE(text.empty());
        pdata rec;
        ASSERT_TRUE(load_enabled(text, rec));
        EXPECT_STREQ(rec.sn, c.serial);
        EXPECT_EQ(rec.otp_len, c.otp_len);
        ASSERT_EQ(encode_pdata(&rec), 0);
        text = rec.text_area;

        EXPECT_EQ(login(text, c.otp, c.now), 0);
        EXPECT_NE(login(text, c.otp, c.now), 0) << "a used password is refused";
    }
}

TEST(ImportApi, CounterIsCarriedOver)
{
    imported imp(own_dir + "/hotp-counter5.pskcxml");
    ASSERT_EQ(imp.rc, 0);
    pdata rec;
    ASSERT_TRUE(load_enabled(stored_text(imp.handle, 0), rec));
    EXPECT_EQ(rec.auth_base, 5u);
    ASSERT_EQ(encode_pdata(&rec), 0);
    const std::string enabled = rec.text_area;

    // RFC 4226 values of counters 0 to 4: the token gave them before.
    for (const char *spent : {"755224", "287082", "359152", "969429", "338314"}) {
        std::string text = enabled;
        EXPECT_EQ(login(text, spent), VARNOK_E_PASSWORD) << spent;
    }
    std::string text = enabled;
    EXPECT_EQ(login(text, "254676"), 0);
}

// The key's Policy dates bound the imported token's validity.
TEST(ImportApi, ValidityDatesAreCarriedOver)
{
    imported imp(rfc_dir + "/figure10.pskcxml");
    ASSERT_EQ(imp.rc, 0);
    pdata rec;
    const std::string stored = stored_text(imp.handle, 0);
    ASSERT_TRUE(load_enabled(stored, rec));
    EXPECT_EQ(rec.birth, 1146441600u); // 2006-05-01T00:00:00Z
    EXPECT_EQ(rec.death, 1149033600u); // 2006-05-31T00:00:00Z
    ASSERT_EQ(encode_pdata(&rec), 0);
    for (varnok_time_t now : {1146441599, 1149033601}) {
        std::string text = rec.text_area;
        EXPECT_EQ(login(text, "84755224", now), VARNOK_E_VALIDITY) << now;
    }
}

// A secret longer than a record holds is refused for its token alone:
// cutting it would give another HMAC key.
TEST(ImportApi, SecretTooLongForTheRecord)
{
    imported imp(own_dir + "/long-secret.pskcxml");
    ASSERT_EQ(imp.rc, 0);
    ASSERT_EQ(imp.count, 2u);
    pdata rec;
    std::memset(&rec, 0x5A, sizeof rec);
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 0), VARNOK_E_UNSUPPORTED);
    const pdata zero{};
    EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
    std::string text = stored_text(imp.handle, 1);
    ASSERT_TRUE(load_enabled(text, rec));
    ASSERT_EQ(encode_pdata(&rec), 0);
    text = rec.text_area;
    EXPECT_EQ(login(text, "755224"), 0);
}

// A tokenxml type without token type still imports; only its record is
// refused, and the counter of the HOTP token is carried over as in PSKC.
TEST(ImportApi, TokenxmlKindsWithoutTokenType)
{
    imported imp(own_dir + "/tokenxml-kinds.xml");
    ASSERT_EQ(imp.rc, 0);
    ASSERT_EQ(imp.count, 3u);
    const pdata zero{};
    pdata rec;
    for (unsigned i : {1u, 2u}) {
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(read_pskc_rec(imp.handle, &rec, i), VARNOK_E_UNSUPPORTED) << i;
        EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0) << i;
    }
    ASSERT_TRUE(load_enabled(stored_text(imp.handle, 0), rec));
    EXPECT_EQ(rec.auth_base, 5u);
    ASSERT_EQ(encode_pdata(&rec), 0);
    std::string text = rec.text_area;
    EXPECT_EQ(login(text, "338314"), VARNOK_E_PASSWORD); // counter 4
    EXPECT_EQ(login(text, "254676"), 0);                 // counter 5
}

// One-line edits of hotp-counter5 (RFC 6030 HOTP, RFC 4226 secret, at
// counter 5), of RFC 6030 figure 7, of tokenxml/pbe.xml and of
// tokenxml-kinds (its HOTP token at counter 5, record 0): every field is
// imported as the container gives it, or its record is refused.
struct field_case {
    const char *fixture; // under import/
    std::string key;
    int answer; // of read_pskc_rec for record 0
    uint32_t algid = 0;
    uint32_t birth = 0, death = 0;
    const char *otp = nullptr; // the token's next OTP
    varnok_time_t now = 0;
    int login = 0; // check_password of otp at now
};

// HMAC-SHA256 and -SHA512 HOTP values of counter 5 from Python's hmac;
// 999999999 is 2001-09-09T01:46:39Z, from Python's datetime.
const field_case field_cases[] = {
    {"suite-sha256.pskcxml", "", 0, 1, 0, 0, "697997", 1000000000, 0},
    {"suite-sha512.pskcxml", "", 0, 2, 0, 0, "848329", 1000000000, 0},
    {"suite-md5.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"response-hexadecimal.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"response-length-9.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"response-length-3.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"response-check-digits.pskcxml", "", VARNOK_E_UNSUPPORTED}, // a Luhn digit after each OTP
    {"serial-33.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"tokenxml-serial-33.xml", "", VARNOK_E_UNSUPPORTED},
    {"expiry-offset.pskcxml", "", 0, 0, 0, 999999999, "254676", 999999999, 0},
    {"expiry-offset.pskcxml", "", 0, 0, 0, 999999999, "254676", 1000000000, VARNOK_E_VALIDITY},
    {"expiry-fraction-no-zone.pskcxml", "", 0, 0, 0, 999999999, "254676", 1000000000,
     VARNOK_E_VALIDITY},
    {"tokenxml-death-offset.xml", "", 0, 0, 0, 999999999, "254676", 1000000000, VARNOK_E_VALIDITY},
    {"expiry-unreadable.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"expiry-1971.pskcxml", "", VARNOK_E_UNSUPPORTED},                // would be read as a lifetime
    {"expiry-2200.pskcxml", "", 0, 0, 0, 0, "254676", 1000000000, 0}, // after the record's end
    {"start-2200.pskcxml", "", VARNOK_E_UNSUPPORTED},
    {"start-1969.pskcxml", "", 0, 0, 0, 0, "254676", 1000000000, 0},
    {"tokenxml-birth-blank.xml", "", VARNOK_E_UNSUPPORTED},
    // a date the key leaves to the key properties it names
    {"draft-profile-expiry.pskcxml", "", 0, 0, 0, 999999999, "254676", 999999999, 0},
    {"draft-profile-expiry.pskcxml", "", 0, 0, 0, 999999999, "254676", 1000000000,
     VARNOK_E_VALIDITY},
    // IterationCount 0 is the default 1000, which both containers use.
    {"figure7-iterations-0.pskcxml", rfc_dir + "/My Password 1", 0, 0, 0, 0, "84755224", 1000000000,
     0},
    {"tokenxml-iterations-0.xml", tokenxml_dir + "/pbe.password", 0, 0, 1577836800, 4294967295u,
     "755224", 1700000000, 0},
};

TEST(ImportApi, FieldsAreImportedAsGivenOrTheRecordIsRefused)
{
    for (const field_case &c : field_cases) {
        SCOPED_TRACE(std::string(c.fixture) + " at " + std::to_string(c.now));
        imported imp(own_dir + "/" + c.fixture, c.key);
        EXPECT_EQ(imp.rc, 0);
        if (imp.rc != 0)
            continue;
        pdata rec;
        std::memset(&rec, 0x5A, sizeof rec);
        const int answer = read_pskc_rec(imp.handle, &rec, 0);
        EXPECT_EQ(answer, c.answer);
        if (answer != 0) {
            const pdata zero{};
            EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
            continue;
        }
        ASSERT_TRUE(load_enabled(rec.text_area, rec));
        EXPECT_EQ(rec.algid, c.algid);
        EXPECT_EQ(rec.birth, c.birth);
        EXPECT_EQ(rec.death, c.death);
        ASSERT_EQ(encode_pdata(&rec), 0);
        std::string text = rec.text_area;
        EXPECT_EQ(login(text, c.otp, c.now), c.login);
    }
}

TEST(ImportApi, IndexKindAndArguments)
{
    imported imp(own_dir + "/draft-hotp.pskcxml");
    ASSERT_EQ(imp.rc, 0);
    ASSERT_EQ(imp.count, 2u);

    pdata rec;
    std::memset(&rec, 0x5A, sizeof rec);
    pdata before = rec;
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 2), VARNOK_E_IMPORT_INDEX);
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 0xFFFFFFFFu), VARNOK_E_IMPORT_INDEX);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);

    // A PIN key has no token type.
    const pdata zero{};
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 1), VARNOK_E_UNSUPPORTED);
    EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
    // The other records still convert, in any order and as often as asked.
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 0), 0);
    const std::string first(rec.text_area);
    EXPECT_EQ(read_pskc_rec(imp.handle, &rec, 0), 0);
    EXPECT_EQ(first, rec.text_area);

    void *handle = &rec;
    unsigned count = 7;
    EXPECT_EQ(init_pskc(nullptr, nullptr, nullptr, &handle, &count), VARNOK_E_IMPORT_ARGUMENT);
    EXPECT_EQ(
        init_pskc((own_dir + "/draft-hotp.pskcxml").c_str(), nullptr, nullptr, nullptr, &count),
        VARNOK_E_IMPORT_ARGUMENT);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(read_pskc_rec(nullptr, &rec, 0), VARNOK_E_IMPORT_ARGUMENT);
    EXPECT_EQ(read_pskc_rec(imp.handle, nullptr, 0), VARNOK_E_IMPORT_ARGUMENT);
    EXPECT_EQ(uninit_pskc(nullptr), VARNOK_E_IMPORT_ARGUMENT);

    // No count wanted: the import still succeeds.
    void *second = nullptr;
    ASSERT_EQ(
        init_pskc((own_dir + "/draft-hotp.pskcxml").c_str(), nullptr, nullptr, &second, nullptr),
        0);
    EXPECT_EQ(uninit_pskc(second), 0);
}

struct refusal_case {
    const char *name;
    std::string path;
    std::string key;
    const char *pass_phrase = nullptr;
};

const refusal_case refusal_cases[] = {
    {"wrong key file", rfc_dir + "/figure6.pskcxml", own_dir + "/wrong-key"},
    {"wrong password", rfc_dir + "/figure7.pskcxml", own_dir + "/wrong-password"},
    {"missing key file", rfc_dir + "/figure6.pskcxml", own_dir + "/no-such-key"},
    {"tampered ValueMAC", own_dir + "/figure6-tampered-mac.pskcxml", rfc_dir + "/Pre-shared-key"},
    {"ValueMAC stripped under a MAC method", own_dir + "/figure6-no-mac.pskcxml",
     rfc_dir + "/Pre-shared-key"},
    {"KeyName out of the directory", own_dir + "/figure6-hostile-keyname.pskcxml", ""},
    {"unknown algorithm", own_dir + "/unknown-algorithm.pskcxml", ""},
    {"malformed XML", own_dir + "/malformed.pskcxml", ""},
    {"empty file", own_dir + "/empty.pskcxml", ""},
    {"no key in the container", own_dir + "/no-key.pskcxml", ""},
    {"no such container", own_dir + "/no-such-container.pskcxml", ""},
    {"a directory", own_dir, ""},
    {"private key of another certificate", own_dir + "/rsa-hotp.pskcxml",
     keys_dir + "/other-rsa-key.pem"},
    {"private key without its pass phrase", own_dir + "/rsa-hotp.pskcxml",
     keys_dir + "/rsa-key-encrypted.pem"},
    {"private key with a wrong pass phrase", own_dir + "/rsa-hotp.pskcxml",
     keys_dir + "/rsa-key.p12", "wrong-pass"},
    {"no private key given", own_dir + "/rsa-hotp.pskcxml", ""},
    // Its MAC covers the secret, but the container has a MAC key: then it
    // must cover the cipher text.
    {"tokenxml MAC over the wrong bytes", tokenxml_dir + "/psk-secret-mac.xml", ""},
    {"tokenxml wrong key file", tokenxml_dir + "/psk.xml", tokenxml_dir + "/psk-aes256.key"},
    {"tokenxml wrong password", tokenxml_dir + "/pbe.xml", own_dir + "/wrong-password"},
    {"tokenxml private key of another certificate", tokenxml_dir + "/rsa.xml",
     keys_dir + "/other-rsa-key.pem"},
    // Plain values that are not wholly a number of their field, or not
    // well-formed base64.
    {"negative Counter", own_dir + "/counter-negative.pskcxml", ""},
    {"Counter with letters after the digits", own_dir + "/counter-trailing-letters.pskcxml", ""},
    {"Counter above 64 bits", own_dir + "/counter-above-64-bits.pskcxml", ""},
    {"TimeInterval above 32 bits", own_dir + "/totp-interval-above-32-bits.pskcxml", ""},
    {"Secret with an inner base64 pad", own_dir + "/secret-inner-pad.pskcxml", ""},
};

TEST(ImportApi, RefusedContainersLeaveNothing)
{
    for (const refusal_case &c : refusal_cases) {
        SCOPED_TRACE(c.name);
        void *handle = reinterpret_cast<void *>(1);
        unsigned count = 7;
        EXPECT_EQ(init_pskc(c.path.c_str(), c_str_or_null(c.key), c.pass_phrase, &handle, &count),
                  VARNOK_E_IMPORT);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(count, 7u);
    }
}

// Imports keep no shared state: containers under every protection run on
// separate threads at once.
TEST(ImportApi, ImportsRunOnSeparateThreads)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (const figure_case &one : figure_cases)
        threads.emplace_back([c = &one, &failures] {
            for (int round = 0; round < 5; round++) {
                imported imp(c->path, c->key, c->pass_phrase);
                pdata rec;
                if (imp.rc != 0 || read_pskc_rec(imp.handle, &rec, c->index) != 0 ||
                    std::strcmp(rec.sn, c->serial) != 0)
                    failures++;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// A container named without a directory finds the key file it names in the
// working directory.
TEST(ImportApi, BareContainerNameLooksInTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(rfc_dir.c_str()), 0);
    void *handle = nullptr;
    const int found = init_pskc("figure6.pskcxml", nullptr, nullptr, &handle, nullptr);
    uninit_pskc(handle);
    handle = nullptr;
    ASSERT_EQ(chdir(own_dir.c_str()), 0);
    const int relative =
        init_pskc("../pskc/rfc6030/figure6.pskcxml", nullptr, nullptr, &handle, nullptr);
    uninit_pskc(handle);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(relative, 0) << "a relative directory part is kept";
}

void collect_containers(const std::string &dir, std::vector<std::string> &out)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            collect_containers(path, out);
        else if (name.size() > 4 && (name.rfind(".pskcxml") == name.size() - 8 ||
                                     name.rfind(".xml") == name.size() - 4))
            out.push_back(path);
    }
    closedir(d);
}

// Every public container either imports, each record converting or naming a
// kind without token type, or is refused with 500; under the sanitizers
// none leaks or reads out of bounds.
TEST(ImportApi, PublicContainersImportOrAreRefused)
{
    std::vector<std::string> paths;
    collect_containers(pskc_dir, paths);
    ASSERT_GT(paths.size(), 40u);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        imported imp(path);
        ASSERT_TRUE(imp.rc == 0 || imp.rc == VARNOK_E_IMPORT) << imp.rc;
        if (imp.rc != 0) {
            EXPECT_EQ(imp.handle, nullptr);
            continue;
        }
        ASSERT_GT(imp.count, 0u);
        for (unsigned i = 0; i < imp.count; i++) {
            pdata rec;
            const int rc = read_pskc_rec(imp.handle, &rec, i);
            EXPECT_TRUE(rc == 0 || rc == VARNOK_E_UNSUPPORTED) << rc;
        }
    }
}

} // namespace
