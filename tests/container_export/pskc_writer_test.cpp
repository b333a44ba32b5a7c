#include "container_export/generator_common.h"
#include "container_export/pskc_writer.h"
#include "container_import/kc_model.h"
#include "container_import/pskc_documents.h"
#include "container_import/result_codes.h"

#include "pskc_output_checks.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char HOTP_URI[] = "urn:ietf:params:xml:ns:keyprov:pskc#hotp";
const char TOTP_URI[] = "urn:ietf:params:xml:ns:keyprov:pskc#totp";
// base64 of the RFC 4226 secret "12345678901234567890"
const char RFC4226_SECRET_B64[] = "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=";

std::string fixture_text(const std::string &name)
{
    return ScratchDir::content_of(std::string(VARNOK_TESTDATA_DIR) + "/" + name);
}

// One HOTP token S1 with the standard parameters, referring to its profile,
// as the generator builds it without protection.
void build_hotp_example(key_container *kc)
{
    key_properties *kp = add_properties(kc, "HOTP_KPID", ALG_HOTP);
    kp->usage.flags = USAGE_OTP;
    kp->usage.response.length = 6;
    add_data(kp->data)->values[DV_COUNTER] = model_value("0");

    pskc_device *d = add_device(kc, "S1");
    d->manufacturer = model_text("Veltrax");
    pskc_key *k = add_key(d, "S1", ALG_HOTP);
    k->key_properties = model_text("HOTP_KPID");
    k->usage.response.length = 6;
    add_data(k->data)->values[DV_SECRET] = model_value(RFC4226_SECRET_B64);
}

bool file_exists_at(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

struct Written {
    int rc;
    std::string text;
    bool exists;
};

Written write_to(const ScratchDir &dir, key_container *kc, const char *name = "out.pskcxml")
{
    const std::string path = dir.path(name);
    Written w;
    w.rc = write_pskc_file(kc, path.c_str());
    w.exists = file_exists_at(path);
    w.text = ScratchDir::content_of(path);
    return w;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

TEST(PskcWriter, WritesTheHotpExampleByteForByte)
{
    ScratchDir dir("pskc_writer");
    ASSERT_TRUE(dir.ok());
    Container c;
    build_hotp_example(c.get());
    const Written w = write_to(dir, c.get());
    ASSERT_EQ(w.rc, KC_OK);
    EXPECT_EQ(w.text, fixture_text("export/draft_hotp_s1.pskcxml"));
}

TEST(PskcWriter, TheExampleReadsBackThroughTheDraftReader)
{
    ScratchDir dir("pskc_writer");
    Container c;
    build_hotp_example(c.get());
    ASSERT_EQ(write_to(dir, c.get()).rc, KC_OK);

    Container back;
    ASSERT_EQ(read_pskc10_file_plain(dir.path("out.pskcxml").c_str(), back.get()), KC_OK);
    ASSERT_EQ(back->key_properties->size(), 1u);
    const key_properties *kp = (*back->key_properties)[0];
    EXPECT_STREQ(kp->id, "HOTP_KPID");
    EXPECT_EQ(kp->algorithm_kind, ALG_HOTP);
    EXPECT_EQ(kp->usage.response.length, 6u);
    EXPECT_STREQ((*kp->data)[0]->values[DV_COUNTER]->value, "0");
    ASSERT_EQ(back->devices->size(), 1u);
    const pskc_device *d = (*back->devices)[0];
    EXPECT_STREQ(d->serial_no, "S1");
    EXPECT_STREQ(d->manufacturer, "Veltrax");
    const pskc_key *k = (*d->keys)[0];
    EXPECT_STREQ(k->id, "S1");
    EXPECT_STREQ(k->key_properties, "HOTP_KPID");
    EXPECT_STREQ((*k->data)[0]->values[DV_SECRET]->value, RFC4226_SECRET_B64);
}

TEST(PskcWriter, ContainerLevelForms)
{
    struct Case {
        const char *name;
        const char *version;
        int mode;
        uint32_t mac_algorithm;
        int rc;
        std::vector<std::string> lines; // the whole document; empty when refused
    };
    const std::string ns = std::string("xmlns:ds=\"") + XMLDSIG_NAMESPACE + "\"";
    const std::string xenc = std::string("xmlns:xenc=\"") + XMLENC_NAMESPACE + "\">";
    const Case cases[] = {
        {"empty container",
         "",
         PROTECT_NONE,
         MAC_NONE,
         KC_OK,
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\">",
          "</KeyContainer>"}},
        {"version 2.10 in attribute and namespace",
         "2.10",
         PROTECT_NONE,
         MAC_NONE,
         KC_OK,
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<KeyContainer Version=\"2.10\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:2.10\">",
          "</KeyContainer>"}},
        {"pre-shared key",
         "1.0",
         PROTECT_PSK,
         MAC_HMAC_SHA1,
         KC_OK,
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\"",
          "  " + ns, "  " + xenc, "    <EncryptionKey>", "        <ds:KeyName>k1.bin</ds:KeyName>",
          "    </EncryptionKey>", "    <MACAlgorithm>", std::string("        ") + XMLDSIG_HMAC_SHA1,
          "    </MACAlgorithm>", "</KeyContainer>"}},
        {"certificate",
         "1.0",
         PROTECT_PUBLIC_KEY,
         MAC_NONE,
         KC_OK,
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\"",
          "  " + ns, "  " + xenc, "    <EncryptionKey>", "        <ds:X509Data>",
          "            <ds:X509Certificate>TUlJQw==</ds:X509Certificate>", "        </ds:X509Data>",
          "    </EncryptionKey>", "</KeyContainer>"}},
        {"version 1.0.1 refused", "1.0.1", PROTECT_NONE, MAC_NONE, KC_BAD_VERSION, {}},
        {"password protection refused", "1.0", PROTECT_PASSWORD, MAC_NONE, KC_MODE_UNSUPPORTED, {}},
        {"invalid protection refused", "1.0", PROTECT_INVALID, MAC_NONE, KC_MODE_UNSUPPORTED, {}},
        {"MAC algorithm 2 refused", "1.0", PROTECT_NONE, 2, KC_BAD_MAC_ALGORITHM, {}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScratchDir dir("pskc_writer");
        Container c;
        set_container_version(c.get(), t.version);
        c->protection.mode = t.mode;
        c->mac_algorithm = t.mac_algorithm;
        if (t.mode == PROTECT_PSK)
            c->protection.key_name = model_text("k1.bin");
        if (t.mode == PROTECT_PUBLIC_KEY)
            c->protection.certificate = model_text("TUlJQw==");
        const Written w = write_to(dir, c.get());
        EXPECT_EQ(w.rc, t.rc);
        if (t.rc == KC_OK) {
            EXPECT_EQ(lines_of(w.text), t.lines);
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}

TEST(PskcWriter, ArgumentsAreChecked)
{
    Container c;
    EXPECT_EQ(write_pskc_file(nullptr, "/tmp/x"), KC_NO_RECORD);
    EXPECT_EQ(write_pskc_file(c.get(), nullptr), KC_NO_PATH);
    EXPECT_EQ(write_pskc_file(c.get(), ""), KC_NO_PATH);
}

TEST(PskcWriter, IdentifierTables)
{
    const std::string maker = std::string(VARNOK_SETTING_MAKER_NAMESPACE) + "/keyprov/pskc#";
    EXPECT_STREQ(algorithm_uri(ALG_HOTP), HOTP_URI);
    EXPECT_STREQ(algorithm_uri(ALG_TOTP), TOTP_URI);
    EXPECT_STREQ(algorithm_uri(ALG_PIN), "urn:ietf:params:xml:ns:keyprov:pskc#pin");
    EXPECT_EQ(algorithm_uri(ALG_RV5), maker + "rv5");
    EXPECT_EQ(algorithm_uri(ALG_VXTOTP_SHA1), maker + "vxtotp-sha1");
    EXPECT_EQ(algorithm_uri(ALG_RV5THSM3), maker + "rv5thsm3");
    for (uint32_t kind : {0u, 4u, 63u, 77u, 128u})
        EXPECT_STREQ(algorithm_uri(kind), "") << kind;

    EXPECT_STREQ(enc_method_uri(1), "http://www.w3.org/2001/04/xmlenc#tripledes-cbc");
    EXPECT_STREQ(enc_method_uri(4), "http://www.w3.org/2001/04/xmlenc#aes256-cbc");
    EXPECT_STREQ(enc_method_uri(5), "http://www.w3.org/2001/04/xmlenc#rsa-1_5");
    EXPECT_STREQ(enc_method_uri(0), "");
    EXPECT_STREQ(enc_method_uri(6), "");

    const char *names[] = {"DECIMAL", "HEXADECIMAL", "ALPHANUMERIC", "BASE64", "BINARY", "ALPHA",
                           ""};
    for (uint32_t e = 0; e <= 6; e++)
        EXPECT_STREQ(encoding_name(e), names[e]);
}

TEST(PskcWriter, FormatLinesAndTheirDefaults)
{
    std::string out;
    challenge_format cf{ENC_DECIMAL, 0, 0, 0};
    ASSERT_EQ(write_challenge_format(&cf, out), KC_OK);
    EXPECT_EQ(out, "<ChallengeFormat Format=\"DECIMAL\" Min=\"4\" Max=\"8\"/>\n");
    EXPECT_EQ(cf.min, 4u);
    EXPECT_EQ(cf.max, 8u);

    challenge_format inverted{ENC_DECIMAL, 9, 8, 0};
    EXPECT_EQ(write_challenge_format(&inverted, out), KC_BAD_KEY);
    challenge_format unknown{ENC_NONE, 4, 8, 0};
    EXPECT_EQ(write_challenge_format(&unknown, out), KC_BAD_KEY);
    challenge_format checked{ENC_HEXADECIMAL, 6, 6, 1};
    ASSERT_EQ(write_challenge_format(&checked, out), KC_OK);
    EXPECT_EQ(
        out,
        "<ChallengeFormat Format=\"HEXADECIMAL\" Min=\"6\" Max=\"6\" CheckDigits=\"true\"/>\n");

    response_format rf{ENC_DECIMAL, 0, 0};
    ASSERT_EQ(write_response_format(&rf, out, 0), KC_OK);
    EXPECT_EQ(out, "<ResponseFormat Format=\"DECIMAL\" Length=\"6\"/>\n");
    EXPECT_EQ(rf.length, 6u);
    response_format ha{ENC_ALPHA, 3, 1};
    ASSERT_EQ(write_response_format(&ha, out, 1), KC_OK);
    EXPECT_EQ(out, "<HARespFormat Format=\"ALPHA\" Length=\"3\" CheckDigits=\"true\"/>\n");
    response_format bad{9, 6, 0};
    EXPECT_EQ(write_response_format(&bad, out, 0), KC_BAD_KEY);
    EXPECT_EQ(out, "");

    ASSERT_EQ(write_usage(0, out), KC_OK);
    EXPECT_EQ(out, "<Usage>\n");
    ASSERT_EQ(write_usage(0xFF, out), KC_OK);
    EXPECT_EQ(out, "<Usage OTP=\"true\" CR=\"true\" Integrity=\"true\" Encrypt=\"true\" "
                   "Unlock=\"true\" HAOTP=\"true\" Unlock2=\"true\" Update=\"true\">\n");
    EXPECT_EQ(write_usage(0x100, out), KC_BAD_KEY);
}

TEST(PskcWriter, PinPolicyWritesTheFirstUsageModeOnly)
{
    std::string out;
    pin_policy none{};
    ASSERT_EQ(write_pin_policy(&none, out), KC_OK);
    EXPECT_EQ(out, "");

    pin_policy no_key{};
    no_key.usage_mode = PIN_USAGE_LOCAL;
    EXPECT_EQ(write_pin_policy(&no_key, out), KC_BAD_KEY);

    pin_policy p{};
    p.usage_mode = PIN_USAGE_APPEND | PIN_USAGE_ALGORITHMIC;
    p.pin_key_id = model_text("PIN-1");
    p.max_failed_attempts = 5;
    p.min_length = 0xFFFFFFFFu;
    p.max_length = 8;
    p.format = ENC_DECIMAL;
    ASSERT_EQ(write_pin_policy(&p, out), KC_OK);
    EXPECT_EQ(out, "            <PINPolicy PINKeyId=\"PIN-1\">\n"
                   "                <PINUsageMode>\n"
                   "                    <Append/>\n"
                   "                </PINUsageMode>\n"
                   "                <MaxFailedAttempts>5</MaxFailedAttempts>\n"
                   "                <MaxLength>8</MaxLength>\n"
                   "                <Format>DECIMAL</Format>\n"
                   "            </PINPolicy>\n");
    std::free(p.pin_key_id);
}

TEST(PskcWriter, KeysAgainstTheirProfiles)
{
    kc_protection none{};
    key_properties_list profiles;
    key_properties *kp = new_key_properties();
    kp->id = model_text("P");
    kp->algorithm_kind = ALG_HOTP;
    kp->usage.flags = USAGE_OTP;
    data_item *pd = new_data_item();
    pd->values[DV_COUNTER] = model_value("0");
    pd->values[DV_TIME_INTERVAL] = model_value("30");
    kp->data->push_back(pd);
    profiles.push_back(kp);

    struct Case {
        const char *name;
        const char *reference;
        uint32_t kind;
        uint32_t flags;
        const char *counter;
        std::string expected;
    };
    const std::string standalone_head = std::string("        <Key KeyId=\"K\" KeyAlgorithm=\"") +
                                        HOTP_URI + "\" KeyProperties=\"Q\">\n";
    const Case cases[] = {
        {"same kind, same counter: nothing of its own", "P", ALG_HOTP, 0, "0",
         "        <Key KeyId=\"K\" KeyProperties=\"P\">\n"
         "            <Data>\n"
         "            </Data>\n"
         "        </Key>\n"},
        {"other kind and counter, own usage", "P", ALG_TOTP, USAGE_OTP | USAGE_UNLOCK, "5",
         std::string("        <Key KeyId=\"K\" KeyProperties=\"P\" KeyAlgorithm=\"") + TOTP_URI +
             "\">\n"
             "            <Usage OTP=\"true\" Unlock=\"true\">\n"
             "                <ResponseFormat Format=\"DECIMAL\" Length=\"6\"/>\n"
             "            </Usage>\n"
             "            <Data>\n"
             "            <Counter>\n"
             "                <PlainValue>5</PlainValue>\n"
             "            </Counter>\n"
             "            </Data>\n"
             "        </Key>\n"},
        {"usage equal to the profile's is inherited", "P", ALG_HOTP, USAGE_OTP, "1",
         "        <Key KeyId=\"K\" KeyProperties=\"P\">\n"
         "            <Data>\n"
         "            <Counter>\n"
         "                <PlainValue>1</PlainValue>\n"
         "            </Counter>\n"
         "            </Data>\n"
         "        </Key>\n"},
        {"a reference to no profile: standalone with its Usage", "Q", ALG_HOTP, 0, "0",
         standalone_head + "            <Usage>\n"
                           "                <ResponseFormat Format=\"DECIMAL\" Length=\"6\"/>\n"
                           "            </Usage>\n"
                           "            <Data>\n"
                           "            <Counter>\n"
                           "                <PlainValue>0</PlainValue>\n"
                           "            </Counter>\n"
                           "            </Data>\n"
                           "        </Key>\n"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        pskc_key *k = new_pskc_key();
        k->id = model_text("K");
        k->key_properties = model_text(t.reference);
        k->algorithm_kind = t.kind;
        k->usage.flags = t.flags;
        add_data(k->data)->values[DV_COUNTER] = model_value(t.counter);
        std::string out;
        EXPECT_EQ(write_key_with_properties(&none, k, out, &profiles), KC_OK);
        EXPECT_EQ(out, t.expected);
        free_pskc_key(&k);
    }

    pskc_key *unknown = new_pskc_key();
    unknown->id = model_text("K");
    unknown->key_properties = model_text("P");
    unknown->algorithm_kind = ALG_RV5TH_SM3_KDZ;
    std::string out;
    EXPECT_EQ(write_key_with_properties(&none, unknown, out, &profiles), KC_NO_ALGORITHM_ID);
    unknown->algorithm_kind = ALG_HOTP;
    unknown->usage.flags = 0x100;
    EXPECT_EQ(write_key_with_properties(&none, unknown, out, &profiles), KC_BAD_KEY);
    free_pskc_key(&unknown);
    free_key_properties(&kp);
}

TEST(PskcWriter, InheritedValuesAreDroppedOnlyWhenEqual)
{
    struct Case {
        const char *name;
        const char *key_text, *key_mac;
        unsigned char key_encrypted;
        const char *profile_text, *profile_mac;
        unsigned char profile_encrypted;
        bool text_kept, mac_kept;
    };
    const Case cases[] = {
        {"equal plain texts", "0", nullptr, 0, "0", nullptr, 0, false, false},
        {"different texts", "5", nullptr, 0, "0", nullptr, 0, true, false},
        {"equal texts, different MACs", "0", "m1", 0, "0", "m2", 0, false, true},
        {"equal MACs only", "1", "m", 0, "0", "m", 0, true, false},
        {"encrypted against plain", "0", nullptr, 1, "0", nullptr, 0, true, false},
        {"profile without text", "0", nullptr, 0, nullptr, nullptr, 0, true, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        data_value *k = model_value(t.key_text, t.key_encrypted, t.key_mac);
        data_value *p = model_value(t.profile_text, t.profile_encrypted, t.profile_mac);
        drop_inherited_key_fields(k, p);
        EXPECT_EQ(k->value != nullptr, t.text_kept);
        if (t.key_mac != nullptr) {
            EXPECT_EQ(k->value_mac != nullptr, t.mac_kept);
        }
        free_data_value(&k);
        free_data_value(&p);
    }
    drop_inherited_key_fields(nullptr, nullptr);
}

TEST(PskcWriter, DeviceInfo)
{
    kc_protection none{};
    std::string out;
    EXPECT_EQ(write_pskc_device(&none, nullptr, out, nullptr), KC_NO_DEVICE);

    pskc_device *d = new_pskc_device();
    ASSERT_EQ(write_pskc_device(&none, d, out, nullptr), KC_OK);
    EXPECT_EQ(out, "    <Device>\n    </Device>\n");

    d->serial_no = model_text("SN9");
    d->model = model_text("mobile-token");
    d->start_date = model_text("2010-01-01T00:00:00Z");
    d->expiry_date = model_text("2030-01-01T00:00:00Z");
    d->user_id = model_text("alice");
    ASSERT_EQ(write_pskc_device(&none, d, out, nullptr), KC_OK);
    EXPECT_EQ(out, "    <Device>\n"
                   "        <DeviceInfo>\n"
                   "            <Manufacturer>Veltrax</Manufacturer>\n"
                   "            <SerialNo>SN9</SerialNo>\n"
                   "            <Model>mobile-token</Model>\n"
                   "            <ExpiryDate>2030-01-01T00:00:00Z</ExpiryDate>\n"
                   "            <StartDate>2010-01-01T00:00:00Z</StartDate>\n"
                   "        </DeviceInfo>\n"
                   "        <User>alice</User>\n"
                   "    </Device>\n");
    free_pskc_device(&d);
}

TEST(PskcWriter, EncryptedValues)
{
    kc_protection psk{};
    psk.mode = PROTECT_PSK;
    psk.cipher = CIPHER_AES128_CBC;
    data_value *v = model_value("QUJD\nREVG", 1, "TUFD");
    v->id = model_text("ED1");
    std::string out;
    ASSERT_EQ(write_data_value(&psk, v, "Secret", out), KC_OK);
    EXPECT_EQ(out, "            <Secret>\n"
                   "                <EncryptedValue Id=\"ED1\">\n"
                   "                    <xenc:EncryptionMethod "
                   "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>\n"
                   "                    <xenc:CipherData>\n"
                   "                        <xenc:CipherValue>QUJD\nREVG</xenc:CipherValue>\n"
                   "                    </xenc:CipherData>\n"
                   "                </EncryptedValue>\n"
                   "                <ValueMAC>TUFD</ValueMAC>\n"
                   "            </Secret>\n");

    kc_protection password = psk;
    password.mode = PROTECT_PASSWORD;
    EXPECT_EQ(write_data_value(&password, v, "Secret", out), KC_MODE_UNSUPPORTED);
    kc_protection no_cipher = psk;
    no_cipher.cipher = CIPHER_NONE;
    EXPECT_EQ(write_data_value(&no_cipher, v, "Secret", out), KC_BAD_ENC_METHOD);
    free_data_value(&v);

    data_value *empty = model_value(nullptr);
    ASSERT_EQ(write_data_value(&psk, empty, "Counter", out), KC_OK);
    EXPECT_EQ(out, "");
    free_data_value(&empty);
}

// Texts from outside go in escaped and read back as they were.
TEST(PskcWriter, HostileTextsAreEscapedAndReadBack)
{
    const char *serial = "A&B<C>\"D'E]]>";
    const char *key_name = "k&<\"'>.bin";
    ScratchDir dir("pskc_writer");
    Container c;
    c->protection.mode = PROTECT_PSK;
    c->protection.cipher = CIPHER_AES128_CBC;
    c->protection.key_name = model_text(key_name);
    set_container_id(c.get(), "id&<\"");
    pskc_device *d = add_device(c.get(), serial);
    pskc_key *k = add_key(d, serial, ALG_HOTP);
    k->friendly_name = model_text("<Key KeyId=\"injected\">");
    add_data(k->data)->values[DV_COUNTER] = model_value("1&2");
    ASSERT_EQ(write_to(dir, c.get()).rc, KC_OK);

    Container back;
    ASSERT_EQ(read_pskc10_file_plain(dir.path("out.pskcxml").c_str(), back.get()), KC_OK);
    EXPECT_STREQ(back->protection.key_name, key_name);
    EXPECT_STREQ(back->id, "id&<\"");
    ASSERT_EQ(back->devices->size(), 1u);
    const pskc_device *bd = (*back->devices)[0];
    EXPECT_STREQ(bd->serial_no, serial);
    ASSERT_EQ(bd->keys->size(), 1u);
    const pskc_key *bk = (*bd->keys)[0];
    EXPECT_STREQ(bk->id, serial);
    EXPECT_STREQ(bk->friendly_name, "<Key KeyId=\"injected\">");
    EXPECT_STREQ((*bk->data)[0]->values[DV_COUNTER]->value, "1&2");
}

// A document that cannot be written whole is not written at all.
TEST(PskcWriter, AFailingBlockLeavesNoFile)
{
    struct Case {
        const char *name;
        void (*spoil)(key_container *);
        int rc;
    };
    const Case cases[] = {
        {"control character in a serial", [](key_container *kc) { add_device(kc, "S\x01"); },
         KC_TEXT_UNWRITABLE},
        {"control character in a key name",
         [](key_container *kc) {
             kc->protection.mode = PROTECT_PSK;
             kc->protection.key_name = model_text("k\x1b.bin");
         },
         KC_TEXT_UNWRITABLE},
        {"control character in a value",
         [](key_container *kc) {
             pskc_key *k = add_key(add_device(kc, "S2"), "S2", ALG_HOTP);
             add_data(k->data)->values[DV_COUNTER] = model_value("1\x7f\x02");
         },
         KC_TEXT_UNWRITABLE},
        {"key properties without id",
         [](key_container *kc) { add_properties(kc, nullptr, ALG_HOTP); }, KC_NO_PROPERTIES_ID},
        {"key properties of a kind without identifier",
         [](key_container *kc) { add_properties(kc, "X", ALG_UNKNOWN); }, KC_NO_ALGORITHM_ID},
        {"key properties with an unwritable response format",
         [](key_container *kc) {
             add_properties(kc, "X", ALG_HOTP)->usage = key_usage{{}, {9, 6, 0}, {}, USAGE_OTP};
         },
         KC_BAD_FORMAT},
        {"key without id", [](key_container *kc) { add_key(add_device(kc, "S3"), nullptr, 1); },
         KC_BAD_KEY},
        {"encrypted value without cipher",
         [](key_container *kc) {
             pskc_key *k = add_key(add_device(kc, "S4"), "S4", ALG_HOTP);
             add_data(k->data)->values[DV_SECRET] = model_value("QUJD", 1);
         },
         KC_BAD_ENC_METHOD},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScratchDir dir("pskc_writer");
        Container c;
        build_hotp_example(c.get());
        t.spoil(c.get());
        const Written w = write_to(dir, c.get());
        EXPECT_EQ(w.rc, t.rc);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(PskcWriter, FilesAreTheOwnersAlone)
{
    ScratchDir dir("pskc_writer");
    const std::string path = dir.path("out.pskcxml");
    dir.make_file("out.pskcxml", "old", 0644);
    UmaskScope mask(022);
    Container c;
    build_hotp_example(c.get());
    ASSERT_EQ(write_pskc_file(c.get(), path.c_str()), KC_OK);
    EXPECT_EQ(ScratchDir::mode_of(path), 0600u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pskcxml"});

    const std::string unwritable = dir.path("missing/out.pskcxml");
    EXPECT_EQ(write_pskc_file(c.get(), unwritable.c_str()), KC_FILE_OPEN);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.pskcxml"});
}

TEST(PskcWriter, EveryModeIsWellFormedXml)
{
    SKIP_WITHOUT_TOOL("xmllint", "libxml2-utils");
    for (int mode : {PROTECT_NONE, PROTECT_PSK, PROTECT_PUBLIC_KEY}) {
        SCOPED_TRACE(mode);
        ScratchDir dir("pskc_writer");
        Container c;
        build_hotp_example(c.get());
        c->protection.mode = mode;
        c->protection.cipher = mode == PROTECT_PUBLIC_KEY ? CIPHER_RSA_1_5 : CIPHER_AES256_CBC;
        c->protection.key_name = model_text(mode == PROTECT_PSK ? "k&<\"'>.bin" : nullptr);
        c->protection.certificate = model_text(mode == PROTECT_PUBLIC_KEY ? "TUlJ\nQw==" : nullptr);
        c->mac_algorithm = mode == PROTECT_PSK ? MAC_HMAC_SHA1 : MAC_NONE;
        pskc_device *d = add_device(c.get(), "<S&\"'>");
        d->model = model_text("m&m");
        pskc_key *k = add_key(d, "<S&\"'>", ALG_RV5);
        k->usage.flags = USAGE_OTP | USAGE_CR | USAGE_HAOTP | USAGE_UNLOCK;
        k->cr_suite = model_text("OCRA-1:HOTP-SHA1-6:QN06-T1M");
        k->pin.usage_mode = PIN_USAGE_LOCAL;
        k->pin.pin_key_id = model_text("pin<&>");
        data_item *item = add_data(k->data);
        if (mode == PROTECT_NONE)
            item->values[DV_SECRET] = model_value(RFC4226_SECRET_B64);
        else
            item->values[DV_SECRET] = model_value("QUJD\nREVG", 1, "TUFD");
        item->values[DV_ROW_START] = model_value("<");
        item->values[DV_UPDATE_MODE] = model_value("mutual-1");
        ASSERT_EQ(write_to(dir, c.get()).rc, KC_OK);
        EXPECT_TRUE(xmllint_accepts(dir.path("out.pskcxml")));
    }
}
