/*
 * Tests write_pskc_template() by building key containers in memory, writing them to a scratch
 * directory and checking the resulting PSKC text or what an RFC 6030 reader gets back from it. The
 * tables tokens and protections supply the round-trip data: protect() makes the key material,
 * add_token() fills in devices through secret_value(), and open_back() with value_of() undoes both
 * from the file and the key path. That order is fixed, since a secret can be encrypted only once
 * the container has its mode and keys. Other tests pin the template text, the choice of packaged
 * keys, refusals, file permissions and validity under external tools.
 */
#include "container_export/generator_common.h"
#include "container_export/output_protection.h"
#include "container_export/pskc_template.h"
#include "container_import/kc_base64.h"
#include "container_import/kc_model.h"
#include "container_import/key_protection.h"
#include "container_import/pskc_documents.h"
#include "container_import/pskc_values.h"
#include "container_import/result_codes.h"

#include "golden_text.h"
#include "pskc_output_checks.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string key_fixture(const char *name)
{
    return std::string(VARNOK_TESTDATA_DIR) + "/keys/" + name;
}

// The length comes from strlen, so the terminating zero is left out and a secret in the table
// cannot hold a zero byte: "\x01\x02\x03" gives exactly three bytes.
Bytes bytes_of(const char *text)
{
    return Bytes(text, text + std::strlen(text));
}

// The protection a test container is written under, with its key material
// made in dir; answers the key or password file the import then reads.
std::string protect(key_container *kc, int mode, int cipher, const ScratchDir &dir)
{
    // Failures are reported with EXPECT because gtest's ASSERT macros return without a value and
    // so do not compile in a function that returns a string.
    kc_protection *p = &kc->protection;
    std::string path;
    switch (mode) {
    case PROTECT_PSK:
        path = dir.path("tokens_KEY.bin");
        EXPECT_EQ(kc_generate_psk_file("tokens_KEY.bin", cipher, p, path.c_str()), KC_OK);
        // The MAC key is set up after the encryption key has been generated into p. secret_value()
        // later reads mac_key and mac_key_len, so both pre-shared and password containers need
        // this step before the first token is added.
        EXPECT_EQ(setup_mac_key(kc, 1), KC_OK);
        break;
    case PROTECT_PASSWORD:
        path = dir.path("tokens_KEY.bin");
        EXPECT_EQ(kc_generate_pbe("tokens_KEY.bin", cipher, p, path.c_str()), KC_OK);
        EXPECT_EQ(setup_mac_key(kc, 1), KC_OK);
        break;
    case PROTECT_PUBLIC_KEY:
        // Writing needs just the certificate, while reading needs the matching private key, so the
        // path returned here is a different file from the one loaded. No MAC key is made for this
        // mode.
        EXPECT_EQ(kc_load_certificate(key_fixture("rsa-cert.pem").c_str(), CIPHER_RSA_1_5, p),
                  KC_OK);
        path = key_fixture("rsa-key.pem");
        break;
    // PROTECT_NONE ends here with an empty path, which open_back() does not look at when the file
    // it reads has no protection.
    default: break;
    }
    return path;
}

// The Secret as the generator stores it under the container's protection.
data_value *secret_value(key_container *kc, const Bytes &secret)
{
    // The form of the value follows the mode stored in the container, not an argument, so the
    // caller has to set protection.mode and run protect() first.
    kc_protection *p = &kc->protection;
    const int len = static_cast<int>(secret.size());
    data_value *v = new_data_value();
    switch (p->mode) {
    case PROTECT_NONE: v->value = base64_encode_lines(secret.data(), len); break;
    case PROTECT_PUBLIC_KEY:
        // The flag marks the value as ciphertext. An RSA value gets no MAC, in line with
        // EveryModeReadsBack expecting MAC_NONE for the certificate.
        v->encrypted = 1;
        EXPECT_EQ(kc_rsa_encrypt_b64(p, secret.data(), len, &v->value), KC_OK);
        break;
    // Covers both the pre-shared key and the password, which differ in where the key comes from
    // but store a secret alike: encrypted, with a MAC beside it.
    default: {
        v->encrypted = 1;
        EXPECT_EQ(kc_encrypt_value(p, secret.data(), len, &v->value), KC_OK);
        uint32_t n = 0;
        // The MAC covers the raw bytes of IV and ciphertext, not their base64 text and not the
        // plain secret. The encrypted value is therefore decoded again before the MAC is computed.
        unsigned char *iv_and_cipher =
            base64_decode_text(v->value, static_cast<int>(std::strlen(v->value)), &n);
        EXPECT_EQ(value_mac_compute(MAC_HMAC_SHA1, p->mac_key, static_cast<int>(p->mac_key_len),
                                    iv_and_cipher, static_cast<int>(n), &v->value_mac),
                  KC_OK);
        // The decoded copy belongs to this function; the encrypted text and its MAC stay with the
        // returned value.
        std::free(iv_and_cipher);
        break;
    }
    }
    return v;
}

// Reads the file as RFC 6030 and loads the key that opens its values.
int open_back(const std::string &path, key_container *back, const std::string &key_path)
{
    int rc = read_pskc6030_file(path.c_str(), back, nullptr, nullptr);
    if (rc != KC_OK)
        return rc;
    // Mode, cipher and salt are taken from what the reader found in the file, so a container
    // written with wrong protection details fails to open here. The original container is never
    // consulted.
    kc_protection *p = &back->protection;
    switch (p->mode) {
    case PROTECT_PSK:
        rc = kc_read_psk_file(key_path.c_str(), p->cipher, nullptr, p);
        // The MAC key travels encrypted under the container's key, so it can be loaded only after
        // that key is in p. A failure in the first step is returned as it is and the second is
        // skipped.
        return rc != KC_OK ? rc : load_mac_key(back);
    case PROTECT_PASSWORD:
        // The salt is the one already read into p from the document; together with the password
        // file it has to give the same key as on the writing side.
        rc = kc_protect_pbkdf2(key_path.c_str(), p->cipher, nullptr, p->salt, p);
        return rc != KC_OK ? rc : load_mac_key(back);
    case PROTECT_PUBLIC_KEY:
        return kc_load_private_key(key_path.c_str(), CIPHER_RSA_1_5, p, nullptr);
    default: return KC_OK;
    }
}

// A value of the key's first Data block (or of its profile), as bytes.
Bytes value_of(key_container *kc, const pskc_key *key, int slot)
{
    // A key without Data yields a null item, leaving the profile as the one source of the value.
    // The profile is looked up by the name the key refers to.
    const data_item *item = key->data->empty() ? nullptr : key->data->front();
    const key_properties *kp = find_key_properties(kc->key_properties, key->key_properties);
    unsigned char *out = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(fetch_data_value(slot, kc, item, kp, nullptr, &out, &len), KC_OK);
    // The bytes are copied before the buffer is released; a length of zero gives an empty vector.
    Bytes b(out, out + len);
    std::free(out);
    // Text values may come with a terminating zero, which would make "42" differ from the expected
    // two characters, so one is dropped. A secret is left whole, because a zero at its end could
    // be a real key byte.
    if (!b.empty() && b.back() == '\0' && slot != DV_SECRET)
        b.pop_back();
    return b;
}

// One row of the round-trip data, used both to build a device with one key and to check what comes
// back. A null pointer means that the field is not given, which is distinct from an empty string.
struct Token {
    const char *serial;
    uint32_t kind;
    const char *secret;
    const char *counter, *time, *interval;
    const char *start, *expiry;
    const char *model;
};

// The rows differ on purpose-relevant points: secrets of 20, 32 and 3 bytes, of which just the 32
// fill whole 8-byte and 16-byte cipher blocks; start and expiry both, expiry alone, and neither; a
// model and none. EveryModeReadsBack indexes this table by device position and write_hostile()
// copies the second row, so the order matters.
const Token tokens[] = {
    {"HOTP-1", ALG_HOTP, "12345678901234567890", "42", nullptr, nullptr, "2012-01-01T00:00:00Z",
     "2032-12-31T23:59:59Z", nullptr},
    {"TOTP-2", ALG_TOTP, "12345678901234567890123456789012", nullptr, "0", "30", nullptr,
     "2030-06-01T12:00:00Z", "mobile-token"},
    {"HOTP-3", ALG_HOTP, "\x01\x02\x03", "0", nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Requires a container whose protection is complete, as the secret is encrypted on the spot. The
// serial also serves as the key's Id, so one string reaches two places in the document.
void add_token(key_container *kc, const Token &t)
{
    pskc_device *d = add_device(kc, t.serial);
    d->model = model_text(t.model);
    pskc_key *k = add_key(d, t.serial, t.kind);
    k->usage.flags = USAGE_OTP;
    // The two kinds get different lengths, so a writer that put out one fixed length would fail
    // the comparison after reading back.
    k->usage.response.length = t.kind == ALG_HOTP ? 8 : 6;
    k->start_date = model_text(t.start);
    k->expiry_date = model_text(t.expiry);
    data_item *item = add_data(k->data);
    item->values[DV_SECRET] = secret_value(kc, bytes_of(t.secret));
    // Counter, time and interval are stored plain in every mode; an absent one leaves its slot
    // untouched.
    if (t.counter != nullptr)
        item->values[DV_COUNTER] = model_value(t.counter);
    if (t.time != nullptr)
        item->values[DV_TIME] = model_value(t.time);
    if (t.interval != nullptr)
        item->values[DV_TIME_INTERVAL] = model_value(t.interval);
}

// One way of protecting a container. The name labels failures and, stripped to letters and digits,
// becomes part of a test name, so it must stay unique after stripping.
struct Protection {
    const char *name;
    int mode;
    int cipher;
};

const Protection protections[] = {
    {"none", PROTECT_NONE, CIPHER_NONE},
    {"pre-shared 3DES", PROTECT_PSK, CIPHER_TRIPLEDES_CBC},
    {"pre-shared AES-128", PROTECT_PSK, CIPHER_AES128_CBC},
    {"pre-shared AES-256", PROTECT_PSK, CIPHER_AES256_CBC},
    {"password AES-192", PROTECT_PASSWORD, CIPHER_AES192_CBC},
    {"password 3DES", PROTECT_PASSWORD, CIPHER_TRIPLEDES_CBC},
    {"certificate", PROTECT_PUBLIC_KEY, CIPHER_RSA_1_5},
};

std::string text_of(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// The result code goes out through rc instead of being asserted, because
// RefusedContainersWriteNothing calls this with containers that must fail. The file name is fixed,
// and WhichKeysArePackaged opens the same file again after the call.
std::string render(key_container *kc, const ScratchDir &dir, int *rc)
{
    const std::string path = dir.path("out.pskcxml");
    *rc = write_pskc_template(kc, path.c_str());
    return ScratchDir::content_of(path);
}

} // namespace

// The template as the writer holds it, byte for byte; an intended change
// rewrites the golden copy: VARNOK_UPDATE_GOLDEN=1 build/tests/pskc_template_test
TEST(PskcTemplate, TemplateTextIsPinned)
{
    const std::string golden = std::string(VARNOK_TESTDATA_DIR) + "/export/rfc6030_template.txt";
    const std::string text = pskc_template_text;
    EXPECT_TRUE(matches_golden(golden, text));

    // Without the pieces that write a device's Model and a key's Suite and
    // leave out empty Policy dates, the golden copy is the 4298-byte template the format
    // defines, whose SHA-256 tests/support/tools/rfc6030_template_lines.py
    // computed from the format's line table. A piece added on purpose is
    // listed here.
    std::string bare = golden_text(golden);
    // The closing directive occurs several times with identical text, so a piece is located
    // together with the text after it. For example, "([#ENDIF])" followed by the indented
    // "</Policy>" picks the one that ends the expiry date. Only the piece is erased; the text
    // after it stays.
    const struct {
        const char *piece;
        const char *before; // what follows it
    } added[] = {
        {"([#IF .$model!=%BLANK])             <Model>([.$model])</Model>\n([#ENDIF])",
         "        </DeviceInfo>"},
        {"([#IF .$suite!=%BLANK])                <Suite>([.$suite])</Suite>\n([#ENDIF])",
         "                <ResponseFormat"},
        {"([#IF OR(.$tk_birth!=%BLANK, .$tk_death!=%BLANK)])", "            <Policy>"},
        {"([#IF .$tk_birth!=%BLANK])", "                <StartDate>"},
        {"([#ENDIF])([#IF .$tk_death!=%BLANK])", "                <ExpiryDate>"},
        {"([#ENDIF])", "            </Policy>"},
        {"([#ENDIF])", "        </Key>"},
    };
    for (const auto &a : added) {
        const std::size_t at = bare.find(std::string(a.piece) + a.before);
        ASSERT_NE(at, std::string::npos) << a.piece << a.before;
        bare.erase(at, std::strlen(a.piece));
    }
    // Size and hash are taken from the golden copy, not from the writer. Regenerating that copy
    // therefore cannot hide an unlisted change: the comparison above would pass, but these two
    // would fail.
    EXPECT_EQ(bare.size(), 4298u);
    EXPECT_EQ(sha256_hex(bare), "c7ae2127f0c499d6c8013c1c86d4feba0aaef512ad5747319786f837ea9a8897");

    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Limits the template to printable ASCII and line feeds, which rules out tabs, carriage
        // returns and bytes above 0x7E.
        EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << "byte " << i;
        if (c == '\n') {
            lines++;
            EXPECT_NE(text[i - 1], ' ') << "blank at the end of line " << lines - 1;
        }
    }
    // Counting starts at 1 and the text does not end in a line feed, so 94 lines means 93 line
    // feeds.
    EXPECT_EQ(lines, 94u);
    EXPECT_NE(text.back(), '\n');
}

TEST(PskcTemplate, OneHotpPackageWithoutProtection)
{
    ScratchDir dir("pskc_template");
    Container c;
    pskc_device *d = add_device(c.get(), "S1");
    pskc_key *k = add_key(d, "S1", ALG_HOTP);
    k->usage.response.length = 6;
    data_item *item = add_data(k->data);
    // The value is already base64 and goes in without secret_value(), since an unprotected
    // container writes it as it stands. No counter is set, yet the expected text has a Counter of
    // 0; the manufacturer likewise appears without being set.
    item->values[DV_SECRET] = model_value("MTKlGAZ3Fxn1QOGcFcD3Esf1MCO=");
    int rc = 0;
    const std::string text = render(c.get(), dir, &rc);
    ASSERT_EQ(rc, KC_OK);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\">\n"
              "    <KeyPackage>\n"
              "        <DeviceInfo>\n"
              "             <Manufacturer>Veltrax</Manufacturer>\n"
              "             <SerialNo>S1</SerialNo>\n"
              "        </DeviceInfo>\n"
              "        <Key Id=\"S1\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\">\n"
              "            <AlgorithmParameters>\n"
              "                <ResponseFormat Length=\"6\" Encoding=\"DECIMAL\"/>\n"
              "            </AlgorithmParameters>\n"
              "            <Data>\n"
              "            <Secret>\n"
              "                <PlainValue>MTKlGAZ3Fxn1QOGcFcD3Esf1MCO=</PlainValue>\n"
              "            </Secret>\n"
              "            <Counter>\n"
              "                <PlainValue>0</PlainValue>\n"
              "            </Counter>\n"
              "            </Data>\n"
              "        </Key>\n"
              "    </KeyPackage>\n"
              "</KeyContainer>");
    EXPECT_STREQ(c->version, "1.0");
}

TEST(PskcTemplate, ModelAndDatesOnlyWhenGiven)
{
    // The expected fragments include indentation and line breaks, so they also catch a conditional
    // directive that leaves a blank line behind. One date is enough to bring out the Policy
    // element, and then the other date's element must be absent.
    const struct {
        const char *model, *start, *expiry;
        std::vector<std::string> present, absent;
    } cases[] = {
        {nullptr, nullptr, nullptr, {}, {"<Model>", "<Policy>", "<StartDate>", "<ExpiryDate>"}},
        {"mobile-token",
         nullptr,
         "2030-01-01T00:00:00Z",
         {"             <SerialNo>S</SerialNo>\n             <Model>mobile-token</Model>\n"
          "        </DeviceInfo>",
          "            <Policy>\n                <ExpiryDate>2030-01-01T00:00:00Z</ExpiryDate>\n"
          "            </Policy>\n        </Key>"},
         {"<StartDate>"}},
        {"0",
         "2010-01-01T00:00:00Z",
         nullptr,
         {"<Model>0</Model>",
          "            <Policy>\n                <StartDate>2010-01-01T00:00:00Z</StartDate>\n"
          "            </Policy>"},
         {"<ExpiryDate>"}},
    };
    for (const auto &t : cases) {
        ScratchDir dir("pskc_template");
        Container c;
        pskc_device *d = add_device(c.get(), "S");
        d->model = model_text(t.model);
        pskc_key *k = add_key(d, "S", ALG_TOTP);
        k->start_date = model_text(t.start);
        k->expiry_date = model_text(t.expiry);
        int rc = 0;
        const std::string text = render(c.get(), dir, &rc);
        ASSERT_EQ(rc, KC_OK);
        for (const std::string &s : t.present)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\nin\n" << text;
        for (const std::string &s : t.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\nin\n" << text;
    }
}

// Every protection mode, read back through the RFC 6030 reader and the
// import's key protection to the values that went in.
TEST(PskcTemplate, EveryModeReadsBack)
{
    for (const Protection &pr : protections) {
        SCOPED_TRACE(pr.name);
        ScratchDir dir("pskc_template");
        Container c;
        // The mode goes in before add_token() runs, because secret_value() chooses between plain,
        // RSA and MACed encryption by it.
        c->protection.mode = pr.mode;
        const std::string key_path = protect(c.get(), pr.mode, pr.cipher, dir);
        for (const Token &t : tokens)
            add_token(c.get(), t);
        const std::string path = dir.path("out.pskcxml");
        ASSERT_EQ(write_pskc_template(c.get(), path.c_str()), KC_OK);
        // Checked after writing: the container then names HMAC-SHA1 for the two modes that carry
        // MACs and no algorithm for the others.
        EXPECT_EQ(c->mac_algorithm,
                  pr.mode == PROTECT_PSK || pr.mode == PROTECT_PASSWORD ? MAC_HMAC_SHA1 : MAC_NONE);

        // A fresh container ensures that what is compared below came from the file and the key
        // path alone.
        Container back;
        ASSERT_EQ(open_back(path, back.get(), key_path), KC_OK);
        EXPECT_EQ(back->protection.mode, pr.mode);
        EXPECT_EQ(back->protection.cipher, pr.cipher);
        ASSERT_EQ(back->devices->size(), 3u);
        for (std::size_t i = 0; i < 3; i++) {
            const Token &t = tokens[i];
            SCOPED_TRACE(t.serial);
            const pskc_device *d = (*back->devices)[i];
            EXPECT_STREQ(d->serial_no, t.serial);
            EXPECT_STREQ(d->manufacturer, "Veltrax");
            // EXPECT_STREQ treats two null pointers as equal but null and "" as different. A field
            // that was not given must therefore come back as null; the same holds for the two
            // dates below.
            EXPECT_STREQ(d->model, t.model);
            ASSERT_EQ(d->keys->size(), 1u);
            const pskc_key *k = d->keys->front();
            EXPECT_STREQ(k->id, t.serial);
            EXPECT_EQ(k->algorithm_kind, t.kind);
            EXPECT_EQ(k->usage.response.length, t.kind == ALG_HOTP ? 8u : 6u);
            EXPECT_STREQ(k->start_date, t.start);
            EXPECT_STREQ(k->expiry_date, t.expiry);
            EXPECT_EQ(value_of(back.get(), k, DV_SECRET), bytes_of(t.secret));
            // A HOTP row has no time or interval and a TOTP row no counter, so the kind decides
            // which fields can be compared; the others are null in the table.
            if (t.kind == ALG_HOTP) {
                EXPECT_EQ(text_of(value_of(back.get(), k, DV_COUNTER)), t.counter);
            } else {
                EXPECT_EQ(text_of(value_of(back.get(), k, DV_TIME)), t.time);
                EXPECT_EQ(text_of(value_of(back.get(), k, DV_TIME_INTERVAL)), t.interval);
            }
        }
    }
}

TEST(PskcTemplate, WhichKeysArePackaged)
{
    ScratchDir dir("pskc_template");
    Container c;
    // The profile gives a time but no interval, while the key's own Data below gives both with
    // other numbers. This shows which source the writer uses: the time comes out as 7, not 99, and
    // the interval as 60, not 30.
    key_properties *kp = add_properties(c.get(), "P", ALG_TOTP);
    data_item *pd = add_data(kp->data);
    pd->values[DV_TIME] = model_value("7");

    pskc_device *first_totp = add_device(c.get(), "D1");
    pskc_key *totp = add_key(first_totp, "K1", ALG_TOTP);
    totp->key_properties = model_text("P");
    data_item *own = add_data(totp->data);
    own->values[DV_TIME] = model_value("99");
    own->values[DV_TIME_INTERVAL] = model_value("30");
    // A second key on the same device, of a kind that would be packaged on its own, to show that
    // just the first one is written.
    add_key(first_totp, "K2", ALG_HOTP);
    // Neither a device whose key has the kind ALG_RV5 nor one without keys gets a package. Of the
    // four devices, D1 and the one without a serial remain, hence the size of 2 below.
    add_key(add_device(c.get(), "D2"), "K3", ALG_RV5);
    add_device(c.get(), "D3");
    add_key(add_device(c.get(), nullptr), "K4", ALG_HOTP);

    int rc = 0;
    const std::string text = render(c.get(), dir, &rc);
    ASSERT_EQ(rc, KC_OK);
    Container back;
    ASSERT_EQ(read_pskc6030_file_plain(dir.path("out.pskcxml").c_str(), back.get()), KC_OK);
    ASSERT_EQ(back->devices->size(), 2u);
    const pskc_device *d1 = (*back->devices)[0];
    EXPECT_STREQ(d1->serial_no, "D1");
    ASSERT_EQ(d1->keys->size(), 1u);
    EXPECT_EQ(d1->keys->front()->algorithm_kind, ALG_TOTP);
    // Time and TimeInterval come from the profile's Data alone.
    const data_item *item = d1->keys->front()->data->front();
    EXPECT_STREQ(item->values[DV_TIME]->value, "7");
    EXPECT_STREQ(item->values[DV_TIME_INTERVAL]->value, "60");
    // A device without SerialNo takes the key's Id.
    const pskc_device *d4 = (*back->devices)[1];
    EXPECT_STREQ(d4->serial_no, "K4");
    EXPECT_STREQ(d4->keys->front()->id, "K4");
    EXPECT_EQ(text.find("Error"), std::string::npos);
}

TEST(PskcTemplate, ContainerWithoutPackages)
{
    for (const Protection &pr : protections) {
        SCOPED_TRACE(pr.name);
        ScratchDir dir("pskc_template");
        Container c;
        c->protection.mode = pr.mode;
        protect(c.get(), pr.mode, pr.cipher, dir);
        // The container is not empty: it holds a device whose one key is left out of packaging, so
        // the header has to be complete with nothing after it.
        add_key(add_device(c.get(), "R"), "R", ALG_RV5);
        int rc = 0;
        const std::string text = render(c.get(), dir, &rc);
        ASSERT_EQ(rc, KC_OK);
        EXPECT_EQ(text.find("<KeyPackage>"), std::string::npos);
        // The closing tag must directly follow the last header element of the mode: the opening
        // tag itself without protection, the encryption key for a certificate, the MAC method for
        // the pre-shared key and password.
        const std::string end = pr.mode == PROTECT_NONE ? "pskc\">\n</KeyContainer>"
                                : pr.mode == PROTECT_PUBLIC_KEY
                                    ? "</EncryptionKey>\n</KeyContainer>"
                                    : "</MACMethod>\n</KeyContainer>";
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        EXPECT_EQ(text.find("<MACMethod") != std::string::npos,
                  pr.mode == PROTECT_PSK || pr.mode == PROTECT_PASSWORD);
        if (pr.mode != PROTECT_NONE) {
            // The XML declaration is 38 characters and a line feed, so the root element starts at
            // offset 39. The limit of 60 keeps the search near the start. In protected modes the
            // line breaks after the version, with a blank before the line feed.
            EXPECT_EQ(text.rfind("<KeyContainer Version=\"1.0\" \n", 60), 39u);
        }
    }
}

TEST(PskcTemplate, RefusedContainersWriteNothing)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer in spoil.
    // The expected code is specific to the defect, so being refused for another reason also fails
    // the test.
    struct Case {
        const char *name;
        void (*spoil)(key_container *);
        int rc;
    };
    const Case cases[] = {
        {"version 1.0.1", [](key_container *kc) { set_container_version(kc, "1.0.1"); },
         KC_BAD_VERSION},
        {"invalid protection", [](key_container *kc) { kc->protection.mode = PROTECT_INVALID; },
         KC_MODE_UNSUPPORTED},
        {"protection mode 5", [](key_container *kc) { kc->protection.mode = 5; },
         KC_MODE_UNSUPPORTED},
        {"MAC algorithm 2", [](key_container *kc) { kc->mac_algorithm = 2; }, KC_BAD_MAC_ALGORITHM},
        {"control character in a serial",
         [](key_container *kc) { add_key(add_device(kc, "S\x02"), "S", ALG_HOTP); },
         KC_TEXT_UNWRITABLE},
        {"control character in a key name",
         [](key_container *kc) {
             // The key name needs a protected mode to matter, so the mode is set as well; no key
             // material is made, and the name must still be what gets reported.
             kc->protection.mode = PROTECT_PSK;
             kc->protection.key_name = model_text("k\x1f");
         },
         KC_TEXT_UNWRITABLE},
        {"control character in a model",
         [](key_container *kc) {
             pskc_device *d = add_device(kc, "S");
             d->model = model_text("m\x0b");
             add_key(d, "S", ALG_TOTP);
         },
         KC_TEXT_UNWRITABLE},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScratchDir dir("pskc_template");
        Container c;
        t.spoil(c.get());
        int rc = 0;
        render(c.get(), dir, &rc);
        EXPECT_EQ(rc, t.rc);
        // An empty directory means that neither the output nor a temporary file was left behind.
        EXPECT_TRUE(dir.names().empty());
    }
    Container c;
    // The container in the next two calls is untouched, so the path is what gets refused; an empty
    // path counts the same as a null one.
    EXPECT_EQ(write_pskc_template(nullptr, "/tmp/x"), KC_NO_RECORD);
    EXPECT_EQ(write_pskc_template(c.get(), nullptr), KC_NO_PATH);
    EXPECT_EQ(write_pskc_template(c.get(), ""), KC_NO_PATH);
}

TEST(PskcTemplate, FilesAreTheOwnersAlone)
{
    ScratchDir dir("pskc_template");
    const std::string path = dir.path("out.pskcxml");
    // An existing file with mode 0644 is replaced, and under umask 022 a file created with the
    // usual 0666 would also get 0644. The expected 0600 therefore can come neither from the old
    // file nor from the umask.
    dir.make_file("out.pskcxml", "old", 0644);
    UmaskScope mask(022);
    Container c;
    add_key(add_device(c.get(), "S"), "S", ALG_HOTP);
    ASSERT_EQ(write_pskc_template(c.get(), path.c_str()), KC_OK);
    EXPECT_EQ(ScratchDir::mode_of(path), 0600u);
    // The output is the sole entry, so no temporary file remains after success. The same check
    // after the failed write shows that the missing directory was not created either.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pskcxml"});

    const std::string unwritable = dir.path("missing/out.pskcxml");
    EXPECT_EQ(write_pskc_template(c.get(), unwritable.c_str()), KC_FILE_WRITE);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pskcxml"});
}

// Hostile serials and key names must leave the document well-formed and
// valid RFC 6030 in every mode.
class PskcTemplateTools : public ::testing::TestWithParam<Protection> {};

void write_hostile(const Protection &pr, const ScratchDir &dir, const std::string &path)
{
    Container c;
    c->protection.mode = pr.mode;
    protect(c.get(), pr.mode, pr.cipher, dir);
    if (pr.mode == PROTECT_PSK || pr.mode == PROTECT_PASSWORD) {
        // The container owns its key name as malloc memory, so the old one is released before it
        // is replaced. The new name holds the XML special characters and "]]>", which XML forbids
        // unescaped in character data.
        std::free(c->protection.key_name);
        c->protection.key_name = model_text("k&<\"'>]]>.bin");
    }
    for (const Token &t : tokens)
        add_token(c.get(), t);
    // A copy of the TOTP row, which has a model, added as a fourth device. Its serial is also the
    // key's Id, so quotes and angle brackets are tried in an attribute as well as in element text.
    Token hostile = tokens[1];
    hostile.serial = "<S&\"'>]]>";
    hostile.model = "m<&>";
    add_token(c.get(), hostile);
    // A failed ASSERT leaves just this helper; the calling test goes on and runs its tool on
    // whatever is at the path.
    ASSERT_EQ(write_pskc_template(c.get(), path.c_str()), KC_OK);
}

TEST_P(PskcTemplateTools, XmllintAcceptsEveryMode)
{
    SKIP_WITHOUT_TOOL("xmllint", "libxml2-utils");
    ScratchDir dir("pskc_template");
    const std::string path = dir.path("out.pskcxml");
    write_hostile(GetParam(), dir, path);
    EXPECT_TRUE(xmllint_accepts(path));
}

TEST_P(PskcTemplateTools, PskctoolValidatesEveryMode)
{
    SKIP_WITHOUT_TOOL("pskctool", "pskctool");
    ScratchDir dir("pskc_template");
    const std::string path = dir.path("out.pskcxml");
    write_hostile(GetParam(), dir, path);
    EXPECT_TRUE(pskctool_accepts(path));
}

INSTANTIATE_TEST_SUITE_P(Modes, PskcTemplateTools, ::testing::ValuesIn(protections),
                         [](const ::testing::TestParamInfo<Protection> &mode) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the rest is dropped: "pre-shared AES-128" becomes
                             // "presharedAES128". The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::string name;
                             for (const char *p = mode.param.name; *p != '\0'; p++)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });
