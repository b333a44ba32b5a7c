// Rules the generators and writers share: the names of generated key files
// and of the key a container names, the container versions that can be
// written, the plain bytes of a secret, the UTC time text of written
// containers and the value-MAC key of a protected container.
#include "container_export/generator_common.h"
#include "container_import/kc_model.h"
#include "container_import/result_codes.h"

#include "hex_text.h"
#include "pskc_output_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The name is the last path component, cut at its last dot, plus "_KEY.bin". Both kinds of slash
// end a directory. "a.b.xml" loses just ".xml", and ".a.b" keeps ".a" since the cut is at the
// second dot. When the cut leaves nothing, as with ".xml", a fixed name steps in, while an empty
// or null path gives the bare suffix.
TEST(PskcGenerator, KeyFileNames)
{
    const struct {
        const char *path, *name;
    } cases[] = {
        {"tokens.xml", "tokens_KEY.bin"},
        {"/tmp/x/tokens.xml", "tokens_KEY.bin"},
        {"tokens", "tokens_KEY.bin"},
        {"a.b.xml", "a.b_KEY.bin"},
        {".a.b", ".a_KEY.bin"},
        {".bin", "VELTRAX_OTP_KC_KEY.bin"},
        {".xml", "VELTRAX_OTP_KC_KEY.bin"},
        {"/d/x", "x_KEY.bin"},
        {"dir\\file.pskc", "file_KEY.bin"},
        {"", "_KEY.bin"},
        {nullptr, "_KEY.bin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_file_name(c.path), c.name) << (c.path ? c.path : "(null)");
}

// Values from Python's datetime in UTC.
TEST(PskcGenerator, Iso8601Times)
{
    // The rows sit on borders: a leap day, the first second past a signed 32-bit count, the last
    // of an unsigned one, a time before 1970, and the last second of year 9999. One second later
    // the year would need five digits, and the result is an empty text.
    const struct {
        std::time_t seconds;
        const char *text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1262304000, "2010-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1234567890, "2009-02-13T23:31:30Z"},
        {2147483648, "2038-01-19T03:14:08Z"},
        {4294967295, "2106-02-07T06:28:15Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {253402300800, ""},
    };
    for (const auto &c : cases) {
        char buf[ISO8601_UTC_SIZE];
        // The filling proves that the call writes its own terminator, and that a refused time
        // overwrites the buffer with an empty text.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_STREQ(format_iso8601_utc(c.seconds, buf), c.text) << c.seconds;
    }
}

TEST(PskcGenerator, MacKeySetUp)
{
    // Neither a container as constructed nor one in public-key mode can get a MAC key, whichever
    // form is asked for.
    Container none;
    EXPECT_EQ(setup_mac_key(none.get(), 1), KC_MAC_MISMATCH);
    none->protection.mode = PROTECT_PUBLIC_KEY;
    EXPECT_EQ(setup_mac_key(none.get(), 0), KC_MAC_MISMATCH);

    // With 0 as second argument the protection key itself serves as MAC key: all 24 bytes are
    // copied and no cipher text is made for it.
    Container draft;
    draft->protection.mode = PROTECT_PSK;
    draft->protection.cipher = CIPHER_AES192_CBC;
    for (int i = 0; i < 24; i++)
        draft->protection.key[i] = static_cast<unsigned char>(i + 1);
    ASSERT_EQ(setup_mac_key(draft.get(), 0), KC_OK);
    EXPECT_EQ(draft->protection.mac_key_len, 24u);
    EXPECT_EQ(std::memcmp(draft->protection.mac_key, draft->protection.key, 24), 0);
    EXPECT_EQ(draft->mac_key_cipher_text, nullptr);

    // With 1 a separate 20-byte key is made and stored encrypted in the container. The 65th
    // character of its text is the closing line feed.
    Container rfc;
    rfc->protection.mode = PROTECT_PASSWORD;
    rfc->protection.cipher = CIPHER_AES128_CBC;
    ASSERT_EQ(setup_mac_key(rfc.get(), 1), KC_OK);
    EXPECT_EQ(rfc->protection.mac_key_len, 20u);
    ASSERT_NE(rfc->mac_key_cipher_text, nullptr);
    // 16 bytes of vector and 32 of padded cipher text: 64 base64 characters.
    EXPECT_EQ(std::strlen(rfc->mac_key_cipher_text), 65u);
}

// Accepted texts have one or two digits before the first dot and at most three characters after
// it. Anything else, a sign or a trailing blank included, gives -1.
TEST(PskcWriter, VersionsThatCanBeWritten)
{
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"1.0", 0},   {"10.125", 0}, {"1..0", 0},   {"99.999", 0},   {"0.0", 0},   {nullptr, -1},
        {"", -1},     {"1", -1},     {"1.0.0", -1}, {"123.4", -1},   {"a.b", -1},  {"1.2345", -1},
        {"-1.0", -1}, {"1.0 ", -1},  {".1.", -1},   {"1234567", -1}, {"1.+2", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check_pskc_version(c.text), c.result) << (c.text ? c.text : "(null)");
}

// A given key path wins and lends its last component, extension included. A null or empty one
// falls back to the name derived from the container's path.
TEST(GeneratorCommon, ProtectionKeyName)
{
    const struct {
        int mode;
        const char *container, *key_path, *name;
    } cases[] = {
        {PROTECT_PSK, "/srv/tokens.xml", nullptr, "tokens_KEY.bin"},
        {PROTECT_PASSWORD, "/srv/tokens.xml", "", "tokens_KEY.bin"},
        {PROTECT_PSK, "/srv/tokens.xml", "/keys/batch.key", "batch.key"},
        {PROTECT_PASSWORD, "tokens.xml", "rel/pw.txt", "pw.txt"},
        {PROTECT_PSK, "tokens.xml", "keys\\batch.key", "batch.key"},
        // no key file under the other modes
        {PROTECT_NONE, "/srv/tokens.xml", "/keys/batch.key", ""},
        {PROTECT_PUBLIC_KEY, "/srv/tokens.xml", "/keys/cert.pem", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(protection_key_name(c.mode, c.container, c.key_path), c.name)
            << c.mode << " " << (c.key_path ? c.key_path : "(null)");
}

TEST(GeneratorCommon, PlainSecretFromHex)
{
    const struct {
        const char *text;
        const char *hex; // nullptr: refused
    } cases[] = {
        {"00ff", "00ff"},
        {"ABcd", "abcd"},
        // an odd last digit is a byte of its own
        {"abc", "ab0c"},
        {"a", "0a"},
        {"", nullptr},
        {nullptr, nullptr},
        {"0g", nullptr},
        {"12 34", nullptr},
        {"0x12", nullptr},
        {"12\n", nullptr},
    };
    for (const auto &c : cases) {
        plain_secret secret;
        // Loading two bytes first shows that a refused text also drops the earlier secret: data
        // and length must then read as empty, not as "0102".
        ASSERT_TRUE(secret.from_hex("0102"));
        EXPECT_EQ(secret.from_hex(c.text), c.hex != nullptr) << (c.text ? c.text : "(null)");
        EXPECT_EQ(to_hex(secret.data(), static_cast<std::size_t>(secret.len())),
                  c.hex != nullptr ? c.hex : "")
            << (c.text ? c.text : "(null)");
    }
}

} // namespace
