// tokenxml containers under every protection mode, made by
// tests/data/tokenxml/make-fixtures.py (python3 and the openssl command
// line), and the ways a protected container is refused.
#include "tokenxml_documents.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// VARNOK_TESTDATA_DIR has to be a string literal defined by the build. The containers and their
// symmetric key files lie under tokenxml; the private keys have a directory of their own.
const std::string data_dir = std::string(VARNOK_TESTDATA_DIR) + "/tokenxml/";
const std::string keys_dir = std::string(VARNOK_TESTDATA_DIR) + "/keys/";
// Built from keys_dir, so it must stay below it: objects at namespace scope in one file are
// initialised in the order they are defined.
const std::string rsa_key = keys_dir + "rsa-key.pem";

// The secrets every fixture carries.
constexpr const char *hotp_secret = "3132333435363738393031323334353637383930";
// Secrets come back as upper-case hex, two digits for a byte, so these 64 digits are 32 bytes.
constexpr const char *totp_secret =
    "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// Reads in binary mode so that the bytes reach the tests unchanged. A file that cannot be opened
// gives an empty string without a failure of its own; edited then reports that its search text is
// missing.
std::string fixture_text(const std::string &name)
{
    std::ifstream in(data_dir + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture with its first occurrence of from replaced by to.
std::string edited(const std::string &name, const std::string &from, const std::string &to)
{
    std::string text = fixture_text(name);
    const std::size_t at = text.find(from);
    // Without this check, a fixture that no longer contains the searched text would go into a
    // refusal test unedited, and the failure there would point to the wrong cause.
    EXPECT_NE(at, std::string::npos) << name << ": " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text between the first open and close after from.
std::string element_text(const std::string &text, const std::string &open, const std::string &close)
{
    // Both marks must occur in the text, the closing one after the opening one. The first match is
    // taken, so for <value> or <macvalue> this is the first one in the container.
    const std::size_t a = text.find(open);
    const std::size_t b = text.find(close, a);
    return text.substr(a + open.size(), b - a - open.size());
}

// Runs one set of expectations over all containers: the way a secret is protected must make no
// difference to the records that come out.
TEST(TokenxmlProtection, EveryModeReadsItsSecrets)
{
    struct Case {
        const char *container;
        std::string key_path; // empty: the key name beside the container
        // The passphrase for a private key that is stored encrypted, null where none is needed.
        const char *key_secret;
    };
    // psk.xml and pbe.xml are read twice, once with the key file found through the name in the
    // container and once with its path given by the caller. rsa.xml is read with one key in four
    // forms: plain PEM, encrypted PEM, PKCS #12, and PEM together with the certificate.
    const Case cases[] = {
        {"plain.xml", "", nullptr},
        {"psk.xml", "", nullptr},
        {"psk.xml", data_dir + "psk-3des.key", nullptr},
        {"psk-mackey.xml", "", nullptr},
        {"pbe.xml", "", nullptr},
        {"pbe.xml", data_dir + "pbe.password", nullptr},
        {"rsa.xml", rsa_key, nullptr},
        {"rsa.xml", keys_dir + "rsa-key-encrypted.pem", "fixture-pass"},
        {"rsa.xml", keys_dir + "rsa-key.p12", "fixture-pass"},
        {"rsa.xml", keys_dir + "rsa-cert-and-key.pem", nullptr},
    };
    for (const Case &c : cases) {
        tokenxml_read r;
        // An empty path becomes a null pointer, which leaves the choice of key file to the
        // container.
        read_tokenxml(r, data_dir + c.container, c.key_path.empty() ? nullptr : c.key_path.c_str(),
                      c.key_secret);
        // These two are assertions that end the test, because the lines after them index r[0] and
        // r[1].
        ASSERT_EQ(r.code, 0) << c.container << " error " << r.import_error;
        ASSERT_EQ(r.size(), 2u) << c.container;
        EXPECT_EQ(r[0].algorithm_kind, 1u) << c.container;
        EXPECT_EQ(r[0].otp_len, 6) << c.container;
        EXPECT_STREQ(r[0].secret, hotp_secret) << c.container;
        EXPECT_EQ(r[1].algorithm_kind, 2u) << c.container;
        EXPECT_EQ(r[1].otp_len, 8) << c.container;
        EXPECT_EQ(r[1].time_interval, 30) << c.container;
        EXPECT_STREQ(r[1].secret, totp_secret) << c.container;
        EXPECT_EQ(r[0].birth, 1577836800u) << c.container;
        EXPECT_EQ(r[0].death, 4294967295u) << c.container;
    }
}

struct refusal {
    const char *what;
    std::string text;
    // The reason for the refusal. The result code of the read is 36 in all these cases and cannot
    // tell them apart.
    int import_error;
};

// Reads each text as a container in a directory that also holds the
// fixtures' key and password files.
void expect_refusals(const refusal *cases, std::size_t n, const char *key_path = nullptr)
{
    // Each case gets a fresh directory with the key files in it. Without them, a case about a MAC
    // or a value would already fail with 10 for its missing key file and prove nothing about its
    // own subject.
    for (std::size_t i = 0; i < n; ++i) {
        const refusal &c = cases[i];
        scratch_dir dir;
        for (const char *name : {"psk-3des.key", "psk-aes256.key", "pbe.password"})
            dir.write(name, fixture_text(name));
        tokenxml_read r;
        read_tokenxml(r, dir.write("c.xml", c.text), key_path);
        // 36 is the answer for a read stopped by its per-token callback; what the import objected
        // to is kept apart in import_error.
        EXPECT_EQ(r.code, 36) << c.what;
        EXPECT_EQ(r.import_error, c.import_error) << c.what;
    }
}

// Every case must end in 21, whether the MAC is absent, wrong, unreadable or lacks its key. Each
// edit changes one thing in a container that otherwise reads well.
TEST(TokenxmlProtection, ValueMacs)
{
    const std::string mackey_doc = fixture_text("psk-mackey.xml");
    const std::string mac1 = element_text(mackey_doc, "<macvalue>", "</macvalue>");
    const std::string psk_mac = element_text(fixture_text("psk.xml"), "<macvalue>", "</macvalue>");
    const std::string pbe_mac = element_text(fixture_text("pbe.xml"), "<macvalue>", "</macvalue>");
    // Well-formed base64, so the refusal comes from the comparison and not from decoding.
    const std::string other_mac = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    // the first cipher text with a character of its last block changed:
    // its padding is wrong as well, but the MAC is checked first
    const std::string value1 = element_text(mackey_doc, "<value>", "</value>");
    std::string damaged = value1;
    // The sixth character from the end stays clear of the closing '=' signs, of which there are at
    // most two, so the text remains valid base64.
    char &c = damaged[damaged.size() - 6];
    // Picks a letter that differs from the one there: 'A' becomes 'B', anything else becomes 'A'.
    // Writing a fixed letter might change nothing.
    c = c == 'A' ? 'B' : 'A';
    const refusal cases[] = {
        {"a mackey promises a MAC on every value",
         edited("psk-mackey.xml", "<macvalue>" + mac1 + "</macvalue>", ""), 21},
        {"mismatch under a mackey", edited("psk-mackey.xml", mac1, other_mac), 21},
        {"damaged cipher text under a mackey", edited("psk-mackey.xml", value1, damaged), 21},
        {"mismatch over the secret", edited("psk.xml", psk_mac, other_mac), 21},
        {"mismatch under a password", edited("pbe.xml", pbe_mac, other_mac), 21},
        {"a MAC that is not base64", edited("psk.xml", psk_mac, "not base64!"), 21},
        {"the mackey does not decrypt",
         edited("psk-mackey.xml", element_text(mackey_doc, "<mackey cipher=\"x\">", "</mackey>"),
                "AAECAwQFBgcICQoLDA0ODw=="),
         21},
        // MACs over the secret, right under the key file, are wrong once
        // the container has a mackey: they must cover the cipher text
        {"a MAC over the secret under a mackey", fixture_text("psk-secret-mac.xml"), 21},
    };
    expect_refusals(cases, std::size(cases));
}

TEST(TokenxmlProtection, KeyFiles)
{
    // The right psk-3des.key lies beside each container, so what is refused is the name in the
    // container. A key name is a plain file name: one with a directory part, an absolute path, "."
    // and ".." get the same 10 as a file that is missing.
    const refusal cases[] = {
        {"key name with a directory", edited("psk.xml", "psk-3des.key", "../c/psk-3des.key"), 10},
        {"absolute key name", edited("psk.xml", "psk-3des.key", "/etc/passwd"), 10},
        {"dot", edited("psk.xml", "psk-3des.key", "."), 10},
        {"dot dot", edited("psk.xml", "psk-3des.key", ".."), 10},
        {"a missing key file", edited("psk.xml", "psk-3des.key", "missing.key"), 10},
        {"no key name", edited("psk.xml", "<keyname>psk-3des.key</keyname>", "<salt>AAAA</salt>"),
         10},
    };
    expect_refusals(cases, std::size(cases));
}

TEST(TokenxmlProtection, KeyNameInTheWorkingDirectory)
{
    // A container named without a directory finds its key file in the
    // working directory.
    scratch_dir dir;
    dir.write("psk.xml", fixture_text("psk.xml"));
    dir.write("psk-3des.key", fixture_text("psk-3des.key"));
    // With a null buffer and size 0 the C library allocates the result, hence the free below.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    tokenxml_read r;
    read_tokenxml(r, "psk.xml");
    // Goes back before the result is checked. A failed assertion leaves the test at once and would
    // otherwise leave the process in the scratch directory.
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    ASSERT_EQ(r.code, 0) << r.import_error;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_STREQ(r[0].secret, hotp_secret);
}

// The name itself is acceptable and something of that name exists, but it is a directory. That
// must end in 10 like the other unusable key files.
TEST(TokenxmlProtection, KeyNameOfADirectory)
{
    scratch_dir dir;
    ASSERT_EQ(mkdir(dir.file("keys").c_str(), 0700), 0);
    tokenxml_read r;
    read_tokenxml(r, dir.write("c.xml", edited("psk.xml", "psk-3des.key", "keys")));
    EXPECT_EQ(r.code, 36);
    EXPECT_EQ(r.import_error, 10);
}

TEST(TokenxmlProtection, PlainSecretsMustDecode)
{
    const std::string plain = fixture_text("plain.xml");
    const std::string value = element_text(plain, "<value>", "</value>");
    // All of these end in 19. Dropping the last character breaks the base64 groups of four. The
    // aes128-cbc case names a real cipher, but the container has no key to undo it with.
    const refusal cases[] = {
        {"a value that is not base64", edited("plain.xml", value, "not base64!"), 19},
        {"a value cut short", edited("plain.xml", value, value.substr(0, value.size() - 1)), 19},
        {"cipher text without a container key",
         edited("plain.xml", "<seed cipher=\"plain\">", "<seed cipher=\"aes128-cbc\">"), 19},
        {"an unknown cipher word",
         edited("plain.xml", "<seed cipher=\"plain\">", "<seed cipher=\"rot13\">"), 19},
    };
    expect_refusals(cases, std::size(cases));

    // Without a cipher word, or with an empty one, a value is plain.
    for (const char *seed : {"<seed>", "<seed cipher=\"\">", "<seed cipher=\" \">"}) {
        scratch_dir dir;
        tokenxml_read r;
        // edited replaces the first occurrence, so the seed of token 0 changes and that is the one
        // checked below.
        read_tokenxml(r, dir.write("c.xml", edited("plain.xml", "<seed cipher=\"plain\">", seed)));
        ASSERT_EQ(r.code, 0) << seed;
        ASSERT_EQ(r.size(), 2u);
        EXPECT_STREQ(r[0].secret, hotp_secret) << seed;
    }
}

TEST(TokenxmlProtection, TokensOutsideTheWindowAreNotDecoded)
{
    // Token 0 is damaged, but only token 1 is asked for.
    scratch_dir dir;
    const std::string text = edited("plain.xml", "<seed cipher=\"plain\">", "<seed cipher=\"x\">");
    tokenxml_read r;
    // The last two arguments are the start and the count: skip one token, read one. The unknown
    // cipher word of token 0 would end the import with 19 if its value were decoded.
    read_tokenxml(r, dir.write("c.xml", text), nullptr, nullptr, 1, 1);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(r[0].secret, totp_secret);
}

// The word plain is fine in a container without a key and refused in one with a key file. The
// answer is 7, the code for an unsuited cipher, not the 19 of a value that fails to decode.
TEST(TokenxmlProtection, CipherOfTheSeedMustSuitTheKey)
{
    const refusal cases[] = {
        // a seed without cipher word reads as plain, which no key file serves
        {"a key-file seed without cipher word",
         edited("psk.xml", "<seed cipher=\"tripledes-cbc\">", "<seed>"), 7},
        {"a key-file seed that says plain",
         edited("psk.xml", "<seed cipher=\"tripledes-cbc\">", "<seed cipher=\"plain\">"), 7},
    };
    expect_refusals(cases, std::size(cases));
}

TEST(TokenxmlProtection, PrivateKeys)
{
    // No key path is given here; the next case gives one that does not exist. Both answer 10.
    const refusal no_key[] = {{"no private key", fixture_text("rsa.xml"), 10}};
    expect_refusals(no_key, 1);
    const refusal missing[] = {{"a missing private key", fixture_text("rsa.xml"), 10}};
    expect_refusals(missing, 1, "/nonexistent/key.pem");
    struct Case {
        std::string key_path;
        const char *key_secret;
        int import_error;
    };
    // The codes show how far the key got. 23: no private key could be read, because there is none
    // in the file or the passphrase is missing or wrong. 24: an RSA key was read but does not
    // belong to the container's certificate. 10: a key was read but is of another type.
    const Case cases[] = {
        {data_dir + "psk.xml", nullptr, 23}, // no private key in it
        {keys_dir + "rsa-key-encrypted.pem", nullptr, 23},
        {keys_dir + "rsa-key-encrypted.pem", "wrong pass", 23},
        {keys_dir + "rsa-key.p12", "wrong pass", 23},
        {keys_dir + "other-rsa-key.pem", nullptr, 24}, // not the certificate's key
        {keys_dir + "ec-key.pem", nullptr, 10},        // not RSA
    };
    for (const Case &c : cases) {
        tokenxml_read r;
        read_tokenxml(r, data_dir + "rsa.xml", c.key_path.c_str(), c.key_secret);
        EXPECT_EQ(r.code, 36) << c.key_path;
        EXPECT_EQ(r.import_error, c.import_error) << c.key_path;
    }
}

} // namespace
