// Reading PSKC documents of both dialects into the key-container model: the
// RFC 6030 figures, draft-dialect containers, and small documents that show
// one rule each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "container_import/pskc_dates.h"
#include "container_import/pskc_documents.h"
#include "container_import/result_codes.h"
#include "pskc_test_files.h"
#include "utlib/strings.h"

namespace {

// Building a std::string from a null pointer is undefined, so an absent field becomes a visible
// marker. Expected values use the same marker: "(null)" in a table row means the field must be
// missing, while "" means present but empty.
std::string text(const char *s)
{
    return s != nullptr ? s : "(null)";
}

// Looks at the first data entry of the key only. "(none)" means that there is no entry or that the
// slot is unset; "(null)" means that the slot is set but its value has no text. The encrypted flag
// is not consulted, so for an encrypted value this would return the cipher text.
std::string plain_value(const pskc_key *key, int slot)
{
    if (key->data->empty() || key->data->front()->values[slot] == nullptr)
        return "(none)";
    return text(key->data->front()->values[slot]->value);
}

// One key of a figure as RFC 6030 gives it.
struct FigureKey {
    // Compared through text(), so "(null)" stands for a device without a serial number, as in the
    // figure 2 row.
    const char *serial_no;
    const char *key_id;
    uint32_t kind;
    // 0 when the figure states no response format.
    uint32_t response_length;
    const char *secret;  // PlainValue text, or "(encrypted)"
    const char *counter; // PlainValue text, or "(none)"
    // The model keeps dates as text; the test converts them with parse_iso8601_utc, which also
    // gives 0 for text it cannot read.
    uint32_t start;      // parsed StartDate, 0 when none
    uint32_t expiry;
};

// One document and what its container must hold. The container id is compared as a C string, so ""
// requires an empty string and a null pointer would fail.
struct Figure {
    const char *file;
    const char *container_id;
    // Order matters: entry i is compared with device i, so the rows must follow the packages in
    // the document.
    std::vector<FigureKey> keys; // one per KeyPackage
};

// The comparison is made on the base64 text itself, because the model holds the secret as the
// document writes it and not as decoded bytes.
const char kRfc4226Secret[] = "MTKlGAZ3Fxn1QOGcFcD3Esf1MCO=";

// Figure 10 covers several packages in one container. Its keys 3 and 4 share serial number 9999999
// and still give two devices, with adjoining periods: 1141171200 to 1143763200 is 1 to 31 March
// 2006, and 1143849600 to 1146355200 is 1 to 30 April.
const Figure kFigures[] = {
    {"rfc6030/figure2.pskcxml",
     "exampleID1",
     {{"(null)", "12345678", ALG_HOTP, 0, "MTIzNA==", "(none)", 0, 0}}},
    {"rfc6030/figure3.pskcxml",
     "exampleID1",
     {{"987654321", "12345678", ALG_HOTP, 8, kRfc4226Secret, "0", 0, 0}}},
    {"rfc6030/figure6.pskcxml",
     "",
     {{"987654321", "12345678", ALG_HOTP, 8, "(encrypted)", "0", 0, 0}}},
    {"rfc6030/figure7.pskcxml",
     "",
     {{"987654321", "123456", ALG_HOTP, 8, "(encrypted)", "(none)", 0, 0}}},
    {"rfc6030/figure9-unsigned.pskcxml",
     "",
     {{"0755225266", "123", ALG_HOTP, 6, kRfc4226Secret, "0", 0, 0}}},
    {"rfc6030/figure10.pskcxml",
     "",
     {{"654321", "1", ALG_HOTP, 8, kRfc4226Secret, "0", 1146441600u, 1149033600u},
      {"123456", "2", ALG_HOTP, 8, kRfc4226Secret, "0", 1146441600u, 1149033600u},
      {"9999999", "3", ALG_HOTP, 8, kRfc4226Secret, "0", 1141171200u, 1143763200u},
      {"9999999", "4", ALG_HOTP, 8, kRfc4226Secret, "0", 1143849600u, 1146355200u}}},
};

TEST(PskcDocuments, RfcFiguresRead)
{
    for (const Figure &f : kFigures) {
        SCOPED_TRACE(f.file);
        // A new container for each figure, so that devices of one document are not counted with
        // those of the next.
        Container c;
        ASSERT_EQ(read_pskc_file_plain(pskc_data(f.file).c_str(), c.kc), KC_OK);
        EXPECT_STREQ(c.kc->version, "1.0");
        EXPECT_STREQ(c.kc->id, f.container_id);
        // Must stop the test on a mismatch, because the loop below uses the expected count to
        // index the devices.
        ASSERT_EQ(c.device_count(), f.keys.size());
        for (std::size_t i = 0; i < f.keys.size(); i++) {
            const FigureKey &want = f.keys[i];
            SCOPED_TRACE(want.key_id);
            // Each package becomes a device of its own with exactly one key, which is why one
            // index serves for both the device and the key.
            ASSERT_EQ(c.device(i)->keys->size(), 1u);
            const pskc_key *key = c.key(i);
            EXPECT_EQ(text(c.device(i)->serial_no), want.serial_no);
            EXPECT_EQ(text(key->id), want.key_id);
            EXPECT_EQ(key->algorithm_kind, want.kind);
            EXPECT_EQ(key->usage.response.length, want.response_length);
            ASSERT_EQ(key->data->size(), 1u);
            const data_value *secret = key->data->front()->values[DV_SECRET];
            // A missing secret has to end the test here, since the next check dereferences it.
            ASSERT_NE(secret, nullptr);
            // For an encrypted secret only the flag is checked in this table. The cipher text and
            // its MAC are compared in the separate test for figure 6.
            EXPECT_EQ(secret->encrypted ? std::string("(encrypted)") : text(secret->value),
                      want.secret);
            EXPECT_EQ(plain_value(key, DV_COUNTER), want.counter);
            EXPECT_EQ(parse_iso8601_utc(key->start_date), want.start);
            EXPECT_EQ(parse_iso8601_utc(key->expiry_date), want.expiry);
        }
    }
}

TEST(PskcDocuments, RfcFiguresRefused)
{
    // KeyProfileId and KeyReference (figure 4), PINPolicy and KeyUsage
    // (figure 5) change what a key is: not read. Signatures (figure 9) are
    // not read either.
    for (const char *file :
         {"rfc6030/figure4.pskcxml", "rfc6030/figure5.pskcxml", "rfc6030/figure9.pskcxml"}) {
        // The refusal must come from the reader as an answer for the whole document; what the
        // container holds afterwards is not examined, and it is used for one file only.
        Container c;
        EXPECT_EQ(read_pskc_file_plain(pskc_data(file).c_str(), c.kc), KC_NOT_OF_KIND) << file;
    }
}

TEST(PskcDocuments, RfcFigure3Supplementary)
{
    const std::string path = pskc_data("rfc6030/figure3.pskcxml");
    {
        // The refused attempt gets its own container in its own scope, so nothing it may have
        // stored can reach the container that is checked below.
        Container draft_attempt;
        EXPECT_EQ(read_pskc10_file_plain(path.c_str(), draft_attempt.kc), KC_NOT_OF_KIND);
    }
    Container c;
    // Calls the RFC dialect reader directly, which together with the draft attempt above shows
    // that the two readers tell the dialects apart by themselves.
    ASSERT_EQ(read_pskc6030_file_plain(path.c_str(), c.kc), KC_OK);
    const pskc_device *d = c.device(0);
    EXPECT_EQ(text(d->manufacturer), "Manufacturer");
    // The user of the device and the user of the key are separate fields and hold different names
    // in this figure, so a mix-up between the two levels would show.
    EXPECT_EQ(text(d->user_id), "DC=example-bank,DC=net");
    const pskc_key *key = c.key(0);
    EXPECT_EQ(text(key->issuer), "Issuer");
    EXPECT_EQ(text(key->user_id), "UID=jsmith,DC=example-bank,DC=net");
    EXPECT_EQ(key->usage.response.encoding, ENC_DECIMAL);
    EXPECT_EQ(c.kc->protection.mode, PROTECT_NONE);
}

TEST(PskcDocuments, RfcFigure6PreSharedKey)
{
    Container c;
    ASSERT_EQ(read_pskc_file_plain(pskc_data("rfc6030/figure6.pskcxml").c_str(), c.kc), KC_OK);
    // The cipher and the name of the key belong to the container as a whole, not to the single
    // value. The encrypted MAC key is also kept on the container, while the MAC over a secret
    // stays with that secret.
    const kc_protection &p = c.kc->protection;
    EXPECT_EQ(p.mode, PROTECT_PSK);
    EXPECT_EQ(p.cipher, CIPHER_AES128_CBC);
    EXPECT_EQ(text(p.key_name), "Pre-shared-key");
    EXPECT_EQ(c.kc->mac_algorithm, MAC_HMAC_SHA1);
    EXPECT_EQ(text(c.kc->mac_key_cipher_text),
              "ESIzRFVmd4iZABEiM0RVZgKn6WjLaTC1sbeBMSvIhRejN9vJa2BOlSaMrR7I5wSX");
    const data_value *secret = c.key(0)->data->front()->values[DV_SECRET];
    // Reading does not decrypt: the value is still the base64 cipher text from the document, and
    // its MAC is stored beside it without being applied.
    EXPECT_EQ(text(secret->value),
              "AAECAwQFBgcICQoLDA0OD+cIHItlB3Wra1DUpxVvOx2lef1VmNPCMl8jwZqIUqGv");
    EXPECT_EQ(text(secret->value_mac), "Su+VfjPnhuaJnI2rzOuTviNNBuw=");
}

TEST(PskcDocuments, RfcFigure7PasswordBased)
{
    Container c;
    ASSERT_EQ(read_pskc_file_plain(pskc_data("rfc6030/figure7.pskcxml").c_str(), c.kc), KC_OK);
    // For a password the protection record carries the inputs of the key derivation: salt,
    // iteration count and key length. The length is in bytes, so 16 matches the 128-bit key of the
    // cipher.
    const kc_protection &p = c.kc->protection;
    EXPECT_EQ(p.mode, PROTECT_PASSWORD);
    EXPECT_EQ(p.cipher, CIPHER_AES128_CBC);
    EXPECT_EQ(text(p.key_name), "My Password 1");
    EXPECT_EQ(text(p.salt), "Ej7/PEpyEpw=");
    EXPECT_EQ(p.iterations, 1000u);
    EXPECT_EQ(p.key_length, 16u);
    EXPECT_EQ(c.kc->mac_algorithm, MAC_HMAC_SHA1);
    const data_value *secret = c.key(0)->data->front()->values[DV_SECRET];
    // The flag tells a consumer whether the value text is cipher text or plain text; both are kept
    // in the same field.
    EXPECT_EQ(secret->encrypted, 1);
    EXPECT_EQ(text(secret->id), "ED");
    EXPECT_EQ(text(secret->value_mac), "LP8mMvmcxzyvB2NweIiHK+R4P2f=");
}

TEST(PskcDocuments, RfcFigure8PublicKeyWithRsa15Spelling)
{
    Container c;
    ASSERT_EQ(read_pskc_file_plain(pskc_data("rfc6030/figure8.pskcxml").c_str(), c.kc), KC_OK);
    EXPECT_EQ(c.kc->protection.mode, PROTECT_PUBLIC_KEY);
    EXPECT_EQ(c.kc->protection.cipher, CIPHER_RSA_1_5);
    // strncmp on a null pointer is undefined, so the test must end here when no certificate was
    // stored.
    ASSERT_NE(c.kc->protection.certificate, nullptr);
    // Only the first 28 characters are compared, which is the full length of the literal without
    // its terminator. That is enough to tell that the certificate text was taken from its start;
    // the remainder is not checked.
    EXPECT_EQ(std::strncmp(c.kc->protection.certificate, "MIIB5zCCAVCgAwIBAgIESZp/vDAN", 28), 0);
    EXPECT_EQ(text(c.key(0)->id), "MBK000000001");
}

TEST(PskcDocuments, DraftTotpProfile)
{
    const std::string path = pskc_data("draft/totp.pskcxml");
    {
        // The dialect readers are tried first, each with a fresh container: the draft reader takes
        // the file and the RFC reader answers KC_NOT_OF_KIND. The general reader, used after this
        // block, has to find the right dialect without being told.
        Container c;
        EXPECT_EQ(read_pskc10_file_plain(path.c_str(), c.kc), KC_OK);
        Container other;
        EXPECT_EQ(read_pskc6030_file_plain(path.c_str(), other.kc), KC_NOT_OF_KIND);
    }
    Container c;
    ASSERT_EQ(read_pskc_file_plain(path.c_str(), c.kc), KC_OK);
    ASSERT_EQ(c.device_count(), 1u);
    EXPECT_EQ(text(c.device(0)->manufacturer), "TokenVendorAcme");
    EXPECT_EQ(text(c.device(0)->serial_no), "987654323");
    const pskc_key *key = c.key(0);
    EXPECT_EQ(text(key->id), "987654323");
    EXPECT_EQ(key->algorithm_kind, ALG_TOTP);
    EXPECT_EQ(text(key->issuer), "Issuer");
    // An equality check on the whole flag word, so a usage bit set by mistake fails as well as a
    // missing one.
    EXPECT_EQ(key->usage.flags, USAGE_OTP);
    EXPECT_EQ(key->usage.response.length, 6u);
    EXPECT_EQ(key->usage.response.encoding, ENC_DECIMAL);
    EXPECT_EQ(plain_value(key, DV_SECRET), kRfc4226Secret);
    // Numeric values such as time, interval and drift stay text in the model, hence the comparison
    // with strings.
    EXPECT_EQ(plain_value(key, DV_TIME), "0");
    EXPECT_EQ(plain_value(key, DV_TIME_INTERVAL), "30");
    EXPECT_EQ(plain_value(key, DV_TIME_DRIFT), "4");
}

TEST(PskcDocuments, DraftUnknownAlgorithm)
{
    // "...pskc#OCRA-1:HOTP-SHA512-8:C-QN08" names no kind we know.
    const std::string path = pskc_data("draft/ocra.pskcxml");
    Container c;
    // An algorithm that is not known fails the whole read, with the code for a bad key; the key is
    // not passed on with ALG_NONE. ALG_NONE is what a key without an algorithm attribute gets, as
    // in DraftMakerElements.
    EXPECT_EQ(read_pskc_file_plain(path.c_str(), c.kc), KC_BAD_KEY);
}

// A draft document with the maker's elements, written here.
std::string draft(const std::string &body)
{
    // The default namespace, ending in pskc:1.0, is what marks the draft dialect. Bodies may use
    // the ds and xenc prefixes declared here; an undeclared prefix would make the document
    // malformed and spoil what a case is meant to show.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\"\n"
           " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"\n"
           " xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\">\n" +
           body + "</KeyContainer>\n";
}

std::string rfc(const std::string &body)
{
    // Differs from draft() in the default namespace and in two more prefixes for key derivation.
    // RulesTable searches for the Version attribute exactly as spelled here, with one space before
    // it, and TextAcrossChunks searches for the closing tag, so changes to this text must keep
    // both findable.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\"\n"
           " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"\n"
           " xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\"\n"
           " xmlns:xenc11=\"http://www.w3.org/2009/xmlenc11#\"\n"
           " xmlns:pkcs5=\"http://www.rsasecurity.com/rsalabs/pkcs/schemas/pkcs-5v2-0#\">\n" +
           body + "</KeyContainer>\n";
}

// Nothing is escaped, so plain must not contain characters such as < or &.
std::string value(const char *element, const char *plain)
{
    return std::string("<") + element + "><PlainValue>" + plain + "</PlainValue></" + element + ">";
}

TEST(PskcDocuments, DraftMakerElements)
{
    // Joins the macro and the suffix at compile time, which works because the macro is a string
    // literal.
    const std::string rv5 = MAKER_ALGORITHM_BASE "#rv5";
    const std::string card = MAKER_ALGORITHM_BASE "#matrixcard";
    // The first device's key has no algorithm and refers to the KeyProperties block by its id,
    // kp1; the second states its algorithm itself and has no properties. Blanks around the MAC
    // algorithm and around the key id k1 are deliberate input: the checks below expect them
    // trimmed.
    const std::string doc = draft(
        "<MACAlgorithm> " XMLDSIG_HMAC_SHA1 "\n</MACAlgorithm>\n"
        "<KeyProperties xml:id=\"kp1\" KeyAlgorithm=\"" +
        rv5 +
        "\" CRSuite=\"OCRA-1:HOTP-SHA1-6:QN08\" SigSuite=\"S\" HASuite=\"H\">\n"
        " <Issuer>Props</Issuer><StartDate>2013-10-24T08:30:00Z</StartDate>\n"
        " <Usage CR=\"true\" OTP=\"True\" HAOTP=\"true\" Update=\"true\">\n"
        "  <ChallengeFormat Format=\"DECIMAL\" Min=\"8\" Max=\"8\" CheckDigits=\"true\"/>\n"
        "  <ResponseFormat Format=\"DECIMAL\" Length=\"6\"/>\n"
        "  <HARespFormat Format=\"HEXADECIMAL\" Length=\"10\"/>\n"
        " </Usage>\n"
        " <Data>" +
        value("Secret", "AAEC") + value("PUKMode", "time") + value("PUKLen", "6") +
        value("PUKInterval", "3600") +
        "</Data>\n"
        " <PINPolicy PINKeyId=\"pin1\"><PINUsageMode><Prepend/><Algorithmic/></PINUsageMode>\n"
        "  <MaxFailedAttempts>5</MaxFailedAttempts><MinLength>4</MinLength>\n"
        "  <MaxLength>8</MaxLength><Format>DECIMAL</Format></PINPolicy>\n"
        "</KeyProperties>\n"
        "<Device><DeviceInfo><Manufacturer>M</Manufacturer><SerialNo>S1</SerialNo>\n"
        " <Model>mobile-token</Model><IssueNo>2</IssueNo><DeviceBinding>B</DeviceBinding>\n"
        " <StartDate>2013-01-01T00:00:00Z</StartDate></DeviceInfo>\n"
        " <User>alice</User>\n"
        " <Key KeyId=\" k1 \" KeyProperties=\"kp1\">\n"
        "  <FriendlyName>Alice's token</FriendlyName><KeyProfileId>prof</KeyProfileId>\n"
        "  <MasterKeyId>mk</MasterKeyId><ExpiryDate>2039-01-01T00:00:00Z</ExpiryDate>\n"
        "  <Data>" +
        value("Counter", "1000") + value("MaxCounter", "20") + value("UpdateMode", "token-1") +
        value("UpdateLimit", "1") + value("UpRespLen", "8") +
        "</Data>\n"
        " </Key>\n"
        "</Device>\n"
        "<Device><Key KeyId=\"card\" KeyAlgorithm=\"" +
        card + "\"><Data>" + value("Number", "64") + value("RCounter", "10") +
        value("CCounter", "8") + value("RowStart", "1") + value("ColStart", "A") +
        value("PUK2Mode", "cr") + value("PUK2Len", "4") + value("PUK2Interval", "0") +
        value("Time", "0") + value("TimeInterval", "60") + value("TimeDrift", "-2") +
        "</Data></Key></Device>\n");
    ScratchDir dir;
    Container c;
    ASSERT_EQ(read_pskc_file_plain(dir.write("maker.xml", doc).c_str(), c.kc), KC_OK);
    EXPECT_EQ(c.kc->mac_algorithm, MAC_HMAC_SHA1);

    // Both size checks on lists in this block come before front(), which is undefined on an empty
    // list.
    ASSERT_EQ(c.kc->key_properties->size(), 1u);
    const key_properties *kp = c.kc->key_properties->front();
    EXPECT_EQ(text(kp->id), "kp1");
    EXPECT_EQ(kp->algorithm_kind, ALG_RV5);
    EXPECT_EQ(text(kp->cr_suite), "OCRA-1:HOTP-SHA1-6:QN08");
    EXPECT_EQ(text(kp->sig_suite), "S");
    EXPECT_EQ(text(kp->ha_suite), "H");
    EXPECT_EQ(text(kp->issuer), "Props");
    EXPECT_EQ(parse_iso8601_utc(kp->start_date), 1382603400u);
    // "True" is not "true"
    EXPECT_EQ(kp->usage.flags, unsigned(USAGE_CR | USAGE_HAOTP | USAGE_UPDATE));
    EXPECT_EQ(kp->usage.challenge.encoding, ENC_DECIMAL);
    EXPECT_EQ(kp->usage.challenge.min, 8u);
    EXPECT_EQ(kp->usage.challenge.max, 8u);
    EXPECT_EQ(kp->usage.challenge.check_digits, 1u);
    EXPECT_EQ(kp->usage.response.length, 6u);
    // The ResponseFormat element above has no CheckDigits attribute, and a missing attribute has
    // to read as 0. The challenge format has it set to true and reads as 1.
    EXPECT_EQ(kp->usage.response.check_digits, 0u);
    EXPECT_EQ(kp->usage.ha_response.encoding, ENC_HEXADECIMAL);
    EXPECT_EQ(kp->usage.ha_response.length, 10u);
    // The child elements of PINUsageMode combine as bits, so two children give both flags in one
    // word.
    EXPECT_EQ(kp->pin.usage_mode, unsigned(PIN_USAGE_PREPEND | PIN_USAGE_ALGORITHMIC));
    EXPECT_EQ(kp->pin.max_failed_attempts, 5);
    EXPECT_EQ(kp->pin.min_length, 4u);
    EXPECT_EQ(kp->pin.max_length, 8u);
    EXPECT_EQ(kp->pin.format, ENC_DECIMAL);
    EXPECT_EQ(text(kp->pin.pin_key_id), "pin1");
    ASSERT_EQ(kp->data->size(), 1u);
    EXPECT_EQ(text(kp->data->front()->values[DV_SECRET]->value), "AAEC");
    EXPECT_EQ(text(kp->data->front()->values[DV_PUK_MODE]->value), "time");
    EXPECT_EQ(text(kp->data->front()->values[DV_PUK_LEN]->value), "6");
    EXPECT_EQ(text(kp->data->front()->values[DV_PUK_INTERVAL]->value), "3600");

    ASSERT_EQ(c.device_count(), 2u);
    const pskc_device *d = c.device(0);
    EXPECT_EQ(text(d->manufacturer), "M");
    EXPECT_EQ(text(d->serial_no), "S1");
    EXPECT_EQ(text(d->model), "mobile-token");
    EXPECT_EQ(text(d->issue_no), "2");
    EXPECT_EQ(text(d->device_binding), "B");
    // The device has its own start date, 2013-01-01, apart from the one in the key properties,
    // 2013-10-24. Neither replaces the other.
    EXPECT_EQ(parse_iso8601_utc(d->start_date), 1356998400u);
    EXPECT_EQ(text(d->user_id), "alice");
    const pskc_key *key = c.key(0);
    EXPECT_EQ(text(key->id), "k1");
    // The reader does not resolve the KeyProperties reference. The key keeps the id kp1 and
    // ALG_NONE although kp1 names an algorithm, so whoever uses the key has to look the properties
    // up.
    EXPECT_EQ(key->algorithm_kind, ALG_NONE);
    EXPECT_EQ(text(key->key_properties), "kp1");
    EXPECT_EQ(text(key->friendly_name), "Alice's token");
    EXPECT_EQ(text(key->key_profile_id), "prof");
    EXPECT_EQ(text(key->master_key_id), "mk");
    EXPECT_EQ(parse_iso8601_utc(key->expiry_date), 2177452800u);
    // Follows from the same rule: the secret stands in the data of kp1 and is not copied into the
    // key's own data.
    EXPECT_EQ(plain_value(key, DV_SECRET), "(none)");
    EXPECT_EQ(plain_value(key, DV_COUNTER), "1000");
    EXPECT_EQ(plain_value(key, DV_MAX_COUNTER), "20");
    EXPECT_EQ(plain_value(key, DV_UPDATE_MODE), "token-1");
    EXPECT_EQ(plain_value(key, DV_UPDATE_LIMIT), "1");
    EXPECT_EQ(plain_value(key, DV_UP_RESP_LEN), "8");

    const pskc_key *cardkey = c.key(1);
    EXPECT_EQ(cardkey->algorithm_kind, ALG_MATRIXCARD);
    // Pairs each slot with its expected text. The slot number goes into the failure message
    // because texts repeat: "0" is expected for both the PUK2 interval and the time.
    const struct {
        int slot;
        const char *text;
    } card_values[] = {
        {DV_NUMBER, "64"},        {DV_RCOUNTER, "10"},     {DV_CCOUNTER, "8"},
        {DV_ROW_START, "1"},      {DV_COL_START, "A"},     {DV_PUK2_MODE, "cr"},
        {DV_PUK2_LEN, "4"},       {DV_PUK2_INTERVAL, "0"}, {DV_TIME, "0"},
        {DV_TIME_INTERVAL, "60"}, {DV_TIME_DRIFT, "-2"},
    };
    for (const auto &v : card_values)
        EXPECT_EQ(plain_value(cardkey, v.slot), v.text) << v.slot;
}

TEST(PskcDocuments, RfcKeyDerivationBothSpellings)
{
    // The PBKDF2 parameters in the PKCS #5 namespace, where figure 7 has
    // them unqualified; ReferenceList and CryptoModuleInfo are passed over.
    const std::string doc =
        rfc("<EncryptionKey><xenc11:DerivedKey>\n"
            " <xenc11:KeyDerivationMethod Algorithm=\"" PKCS5_NAMESPACE "pbkdf2\">\n"
            "  <pkcs5:PBKDF2-params><pkcs5:Salt><pkcs5:Specified>c2FsdA==</pkcs5:Specified>"
            "</pkcs5:Salt>\n"
            "  <pkcs5:IterationCount>2048</pkcs5:IterationCount>"
            "<pkcs5:KeyLength>32</pkcs5:KeyLength><pkcs5:PRF/></pkcs5:PBKDF2-params>\n"
            " </xenc11:KeyDerivationMethod>\n"
            " <xenc:ReferenceList><xenc:DataReference URI=\"#x\"/></xenc:ReferenceList>\n"
            " <xenc11:MasterKeyName>pw</xenc11:MasterKeyName>\n"
            "</xenc11:DerivedKey></EncryptionKey>\n"
            "<KeyPackage><CryptoModuleInfo><Id>CM</Id></CryptoModuleInfo>"
            "<Key Id=\"1\"><AlgorithmParameters><Suite>OCRA-1:HOTP-SHA1-6:QN08</Suite>"
            "<ChallengeFormat Encoding=\"HEXADECIMAL\" Min=\"4\" Max=\"16\"/></AlgorithmParameters>"
            "</Key></KeyPackage>\n");
    ScratchDir dir;
    Container c;
    ASSERT_EQ(read_pskc_file_plain(dir.write("derived.xml", doc).c_str(), c.kc), KC_OK);
    // Must give the same kind of protection record as figure 7, so code that uses it does not need
    // to know which spelling of the parameters the document had.
    const kc_protection &p = c.kc->protection;
    EXPECT_EQ(p.mode, PROTECT_PASSWORD);
    EXPECT_EQ(text(p.salt), "c2FsdA==");
    EXPECT_EQ(p.iterations, 2048u);
    EXPECT_EQ(p.key_length, 32u);
    EXPECT_EQ(text(p.key_name), "pw");
    const pskc_key *key = c.key(0);
    // The Suite element of the RFC dialect ends up in the field cr_suite of the key, the name that
    // the draft's CRSuite attribute fills on key properties.
    EXPECT_EQ(text(key->cr_suite), "OCRA-1:HOTP-SHA1-6:QN08");
    // This dialect names the attribute Encoding, while the draft calls it Format; both lead to the
    // same field and the same constants.
    EXPECT_EQ(key->usage.challenge.encoding, ENC_HEXADECIMAL);
    EXPECT_EQ(key->usage.challenge.min, 4u);
    EXPECT_EQ(key->usage.challenge.max, 16u);
}

// One small document and the one code it must produce. The name appears in the failure message, as
// all cases share a single loop.
struct DocumentCase {
    const char *name;
    bool draft_dialect;
    // Goes between the root's start and end tags; the flag above chooses whether draft() or rfc()
    // supplies them.
    std::string body;
    int expected; // answer of read_pskc_file_plain
};

// Takes the count as text so that cases can pass values no integer type would hold, or no number
// at all. Salt and master key name are left out, and the container is still accepted when the
// count is.
std::string iterations(const char *count)
{
    return std::string("<EncryptionKey><xenc11:DerivedKey><xenc11:KeyDerivationMethod>"
                       "<pkcs5:PBKDF2-params><pkcs5:IterationCount>") +
           count +
           "</pkcs5:IterationCount></pkcs5:PBKDF2-params></xenc11:KeyDerivationMethod>"
           "</xenc11:DerivedKey></EncryptionKey>";
}

// The code tells which level refused the input, so near twins differ: in a draft Signature, a
// known element gives KC_NEST_OTHER and an unknown one KC_NOT_OF_KIND. For the iteration count,
// 10000000 is still read and 10000001 is not; the row of twenty nines exceeds 64 bits too, so a
// parser that wraps around would be noticed.
const DocumentCase kDocuments[] = {
    {"draft key inside DeviceInfo", true,
     "<Device><DeviceInfo><Key KeyId=\"1\"/></DeviceInfo></Device>", KC_NEST_DEVICE_INFO},
    {"draft certificate directly in EncryptionKey", true,
     "<EncryptionKey><ds:X509Certificate>AA==</ds:X509Certificate></EncryptionKey>",
     KC_NEST_ENCRYPTION_KEY},
    {"draft Signature holding a vocabulary element", true, "<Signature><Device/></Signature>",
     KC_NEST_OTHER},
    {"draft Signature holding an unknown element", true, "<Signature><Other/></Signature>",
     KC_NOT_OF_KIND},
    {"draft empty Signature", true, "<Signature/>", KC_OK},
    {"draft XML-DSig Signature", true, "<ds:Signature/>", KC_NOT_OF_KIND},
    {"rfc XML-DSig Signature", false, "<ds:Signature/>", KC_NOT_OF_KIND},
    {"draft unknown container child", true, "<Unknown/>", KC_NOT_OF_KIND},
    {"rfc unknown container child", false, "<Unknown/>", KC_NOT_OF_KIND},
    {"rfc Policy holding a PINPolicy", false,
     "<KeyPackage><Key Id=\"1\"><Policy><PINPolicy/></Policy></Key></KeyPackage>", KC_NOT_OF_KIND},
    {"rfc KeyProfileId", false,
     "<KeyPackage><Key Id=\"1\"><KeyProfileId>p</KeyProfileId></Key></KeyPackage>", KC_NOT_OF_KIND},
    {"rfc MAC method other than hmac-sha1", false,
     "<MACMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#hmac-sha256\"/>",
     KC_BAD_MAC_ALGORITHM},
    {"rfc MAC method without algorithm", false, "<MACMethod/>", KC_BAD_MAC_ALGORITHM},
    {"draft empty MACAlgorithm", true, "<MACAlgorithm> </MACAlgorithm>", KC_BAD_MAC_ALGORITHM},
    {"rfc key without Id", false, "<KeyPackage><Key Id=\" \"/></KeyPackage>", KC_BAD_KEY},
    {"draft key without KeyId", true, "<Device><Key/></Device>", KC_BAD_KEY},
    {"rfc unknown algorithm", false,
     "<KeyPackage><Key Id=\"1\" Algorithm=\"urn:x:hotp\"/></KeyPackage>", KC_BAD_KEY},
    {"rfc keyprov draft identifier", false,
     "<KeyPackage><Key Id=\"1\" Algorithm=\"" KEYPROV_PSKC_NAMESPACE "#totp\"/></KeyPackage>",
     KC_OK},
    {"draft KeyProperties without xml:id", true,
     "<KeyProperties KeyAlgorithm=\"" KEYPROV_PSKC_NAMESPACE "#hotp\"/>", KC_BAD_KEY_PROPERTIES},
    {"draft KeyProperties with an unknown algorithm", true,
     "<KeyProperties xml:id=\"p\" KeyAlgorithm=\"urn:x\"/>", KC_BAD_KEY_PROPERTIES},
    {"unknown EncryptionMethod", false,
     "<KeyPackage><Key Id=\"1\"><Data><Secret><EncryptedValue><xenc:EncryptionMethod "
     "Algorithm=\"" XMLENC_NAMESPACE "unknown\"/></EncryptedValue></Secret></Data></Key>"
     "</KeyPackage>",
     KC_BAD_ENC_METHOD},
    {"challenge Min not decimal", false,
     "<KeyPackage><Key Id=\"1\"><AlgorithmParameters><ChallengeFormat Encoding=\"DECIMAL\" "
     "Min=\"-1\" Max=\"8\"/></AlgorithmParameters></Key></KeyPackage>",
     KC_BAD_KEY},
    {"challenge encoding unknown", true,
     "<Device><Key KeyId=\"1\"><Usage><ChallengeFormat Format=\"decimal\" Min=\"1\" "
     "Max=\"8\"/></Usage></Key></Device>",
     KC_BAD_KEY},
    {"response without Length", false,
     "<KeyPackage><Key Id=\"1\"><AlgorithmParameters><ResponseFormat Encoding=\"DECIMAL\"/>"
     "</AlgorithmParameters></Key></KeyPackage>",
     KC_BAD_KEY},
    {"draft HA response with the RFC attribute name", true,
     "<Device><Key KeyId=\"1\"><Usage><HARespFormat Encoding=\"DECIMAL\" Length=\"6\"/>"
     "</Usage></Key></Device>",
     KC_BAD_KEY},
    {"draft PIN Format unknown", true,
     "<Device><Key KeyId=\"1\"><PINPolicy><Format>OCTAL</Format></PINPolicy></Key></Device>",
     KC_BAD_KEY},
    {"draft PIN MinLength not decimal", true,
     "<Device><Key KeyId=\"1\"><PINPolicy><MinLength>4x</MinLength></PINPolicy></Key></Device>",
     KC_BAD_KEY},
    {"container without Version", false, "", KC_BAD_VERSION},
    {"empty KeyName", false, "<EncryptionKey><ds:KeyName> </ds:KeyName></EncryptionKey>",
     KC_NEST_ENCRYPTION_KEY},
    {"empty salt", false,
     "<EncryptionKey><xenc11:DerivedKey><xenc11:KeyDerivationMethod><pkcs5:PBKDF2-params>"
     "<pkcs5:Salt><pkcs5:Specified/></pkcs5:Salt></pkcs5:PBKDF2-params>"
     "</xenc11:KeyDerivationMethod></xenc11:DerivedKey></EncryptionKey>",
     KC_NEST_ENCRYPTION_KEY},
    {"empty MasterKeyName", false,
     "<EncryptionKey><xenc11:DerivedKey><xenc11:MasterKeyName/></xenc11:DerivedKey>"
     "</EncryptionKey>",
     KC_NEST_ENCRYPTION_KEY},
    {"iteration count at the cap", false, iterations("10000000"), KC_OK},
    {"iteration count above the cap", false, iterations("10000001"), KC_NEST_ENCRYPTION_KEY},
    {"iteration count far above a 32-bit int", false, iterations("99999999999999999999"),
     KC_NEST_ENCRYPTION_KEY},
    {"iteration count 0: the default count", false, iterations("0"), KC_OK},
    {"iteration count negative", false, iterations("-1000"), KC_NEST_ENCRYPTION_KEY},
    {"iteration count not a number", false, iterations("many"), KC_NEST_ENCRYPTION_KEY},
    {"iteration count empty", false, iterations(""), KC_NEST_ENCRYPTION_KEY},
};

TEST(PskcDocuments, RulesTable)
{
    ScratchDir dir;
    for (const DocumentCase &c : kDocuments) {
        std::string doc = c.draft_dialect ? draft(c.body) : rfc(c.body);
        // The expected code doubles as the switch for this edit, so a further row with
        // KC_BAD_VERSION would lose its Version attribute too.
        if (c.expected == KC_BAD_VERSION) {
            // The search is case sensitive and therefore skips the lower-case version in the XML
            // declaration. The first hit is the root's attribute, because the body comes after it.
            // Without a hit, erase would throw std::out_of_range.
            std::size_t at = doc.find(" Version=\"1.0\"");
            doc.erase(at, std::strlen(" Version=\"1.0\""));
        }
        // Each case needs its own container, and its file must be read before the next case writes
        // under the same name.
        Container kc;
        EXPECT_EQ(read_pskc_file_plain(dir.write("case.xml", doc).c_str(), kc.kc), c.expected)
            << c.name;
    }
}

TEST(PskcDocuments, LastEncryptionMethodWins)
{
    // The container has one cipher field for all its values. The secret names aes128-cbc and the
    // counter, later in the document, tripledes-cbc, so the field ends up with the latter.
    const std::string doc =
        draft("<Device><Key KeyId=\"1\"><Data>"
              "<Secret><EncryptedValue><xenc:EncryptionMethod Algorithm=\"" XMLENC_NAMESPACE
              "aes128-cbc\"/></EncryptedValue></Secret>"
              "<Counter><EncryptedValue><xenc:EncryptionMethod Algorithm=\"" XMLENC_NAMESPACE
              "tripledes-cbc\"/></EncryptedValue></Counter>"
              "</Data></Key></Device>");
    ScratchDir dir;
    Container c;
    ASSERT_EQ(read_pskc_file_plain(dir.write("two.xml", doc).c_str(), c.kc), KC_OK);
    EXPECT_EQ(c.kc->protection.cipher, CIPHER_TRIPLEDES_CBC);
}

TEST(PskcDocuments, FileFaults)
{
    ScratchDir dir;
    Container c;
    // A null path and an empty path count as no path given, which is a different answer from a
    // path that cannot be opened.
    EXPECT_EQ(read_pskc_file_plain(nullptr, c.kc), KC_NO_PATH);
    EXPECT_EQ(read_pskc_file_plain("", c.kc), KC_NO_PATH);
    // The file is a readable one, so the missing container is the sole reason for the refusal.
    EXPECT_EQ(read_pskc_file_plain(pskc_data("rfc6030/figure2.pskcxml").c_str(), nullptr),
              KC_NO_RECORD);
    EXPECT_EQ(read_pskc_file_plain((dir.path() + "/missing.xml").c_str(), c.kc), KC_FILE_OPEN);
    // A directory exists but is no document; it has to give the same answer as a missing file.
    EXPECT_EQ(read_pskc_file_plain(dir.path().c_str(), c.kc), KC_FILE_OPEN);
    // An empty file does open, so the refusal concerns its content and not the file access.
    EXPECT_EQ(read_pskc_file_plain(dir.write("empty.xml", "").c_str(), c.kc), KC_NOT_OF_KIND);
    EXPECT_EQ(read_pskc_file_plain(dir.write("junk.xml", "not xml at all").c_str(), c.kc),
              KC_NOT_OF_KIND);
    std::string whole = rfc("<KeyPackage><Key Id=\"1\"/></KeyPackage>");
    // Twenty characters reach past the root's end tag and its newline, 16 in all, and take the
    // last four of the KeyPackage end tag. The document therefore stops inside a tag.
    std::string cut = whole.substr(0, whole.size() - 20);
    EXPECT_EQ(read_pskc_file_plain(dir.write("cut.xml", cut).c_str(), c.kc), KC_NOT_OF_KIND);
}

TEST(PskcDocuments, TextAcrossChunks)
{
    // A comment long enough that the secret's text starts in the first
    // 8192-byte chunk and ends in the second.
    const std::string head = rfc("").substr(0, rfc("").find("</KeyContainer>"));
    // Holds everything that comes before the secret except the comment, so its size gives the
    // secret's offset without padding.
    const std::string before = head + "<KeyPackage><Key Id=\"1\"><Data><Secret><PlainValue>";
    const std::string secret = "MTKlGAZ3Fxn1QOGcFcD3Esf1MCO=";
    // The 7 is the length of the comment's delimiters and the 14 is how much of the secret should
    // lie in the first chunk. The secret then starts at 8192 - 14 = 8178 and, being 28 characters
    // long, ends at 8206. The prefix must stay shorter than 8171 characters, or the unsigned
    // subtraction wraps.
    std::string comment = "<!--" + std::string(8192 - before.size() - 7 - 14, 'x') + "-->";
    // The comment is placed right after the root's start tag, and the rest of the prefix is added
    // behind it, leaving the secret's own text unbroken.
    std::string doc = head + comment + before.substr(head.size()) + secret +
                      "</PlainValue></Secret></Data></Key></KeyPackage></KeyContainer>\n";
    // These two checks guard the setup: if the wrapper or the padding changes so that the secret
    // no longer crosses the boundary, the test fails instead of passing without having tested it.
    ASSERT_LT(doc.find(secret), 8192u);
    ASSERT_GT(doc.find(secret) + secret.size(), 8192u);
    ScratchDir dir;
    Container c;
    ASSERT_EQ(read_pskc_file_plain(dir.write("long.xml", doc).c_str(), c.kc), KC_OK);
    EXPECT_EQ(plain_value(c.key(0), DV_SECRET), secret);
}

struct CallbackLog {
    // Returned for each package alike, so one log shows the effect of one answer on a whole
    // document.
    int answer;
    std::vector<std::string> serials;
};

// The reader passes the user pointer through untouched, and it must point to a CallbackLog. The
// serial is copied into a std::string, so the log can still be read after the device has been
// dropped.
int log_package(void *user, key_container *, pskc_device *device)
{
    CallbackLog *log = static_cast<CallbackLog *>(user);
    log->serials.push_back(text(device->serial_no));
    return log->answer;
}

TEST(PskcDocuments, PackageCallback)
{
    const std::string path = pskc_data("rfc6030/figure10.pskcxml");
    {
        // Dropping is not an error: the read succeeds, all four packages are offered in document
        // order, and the container ends up without devices.
        CallbackLog log{PACKAGE_DROP, {}};
        Container c;
        EXPECT_EQ(read_pskc_file(path.c_str(), c.kc, log_package, &log), KC_OK);
        EXPECT_EQ(c.device_count(), 0u);
        EXPECT_EQ(log.serials,
                  (std::vector<std::string>{"654321", "123456", "9999999", "9999999"}));
    }
    {
        // Stopping ends the read at once. The second package is not offered, and the caller gets
        // KC_NEST_DEVICE rather than KC_OK, so a stopped read cannot be mistaken for a complete
        // one.
        CallbackLog log{PACKAGE_STOP, {}};
        Container c;
        EXPECT_EQ(read_pskc_file(path.c_str(), c.kc, log_package, &log), KC_NEST_DEVICE);
        EXPECT_EQ(log.serials, (std::vector<std::string>{"654321"}));
    }
    {
        // Each package that is kept stays in the container, so the number of calls and the number
        // of devices agree.
        CallbackLog log{PACKAGE_KEEP, {}};
        Container c;
        EXPECT_EQ(read_pskc_file(path.c_str(), c.kc, log_package, &log), KC_OK);
        EXPECT_EQ(c.device_count(), 4u);
        EXPECT_EQ(log.serials.size(), 4u);
    }
}

} // namespace

namespace {

// Counts the packages handed out and answers 0, which leaves them in the container. The test below
// relies on this when it compares the device count with the counter.
int keep_package(void *user, key_container *, pskc_device *)
{
    ++*static_cast<int *>(user);
    return 0;
}

// Prefixes of a document that stop before its root element ends are
// refused; the packages finished before the cut were handed out, and
// nothing that was half built is left behind (the sanitizer run checks).
// Cuts every 5 bytes meet every kind of element.
TEST(PskcDocuments, CutDocumentsAreRefused)
{
    ScratchDir dir;
    const struct {
        const char *file;
        bool draft_dialect;
    } files[] = {
        {"rfc6030/figure7.pskcxml", false},
        {"rfc6030/figure10.pskcxml", false},
        {"draft/totp.pskcxml", true},
    };
    for (const auto &f : files) {
        std::string whole;
        ASSERT_TRUE(read_text_file(whole, pskc_data(f.file)));
        // The last end tag is the root's. Cutting at this position or before it leaves the root
        // open, so a refusal is the right answer for all lengths tried.
        std::size_t end = whole.rfind("</");
        ASSERT_NE(end, std::string::npos);
        // Starts with length 0, an empty file, and includes the position just before the root's
        // end tag if the steps land on it.
        for (std::size_t cut = 0; cut <= end; cut += 5) {
            const std::string path = dir.write("cut.xml", whole.substr(0, cut));
            Container c;
            int packages = 0;
            // Uses the reader of the file's own dialect, so a refusal cannot come from the dialect
            // being the wrong one.
            int rc = f.draft_dialect
                         ? read_pskc10_file(path.c_str(), c.kc, keep_package, &packages)
                         : read_pskc6030_file(path.c_str(), c.kc, keep_package, &packages);
            // Stops at the first wrong answer, and the offset in the message is enough to
            // reproduce that prefix.
            ASSERT_EQ(rc, KC_NOT_OF_KIND) << f.file << " cut at " << cut;
            // Packages completed before the cut remain in the container although the read as a
            // whole is refused, so a caller must go by the return code and not by whether devices
            // are there.
            EXPECT_EQ(c.device_count(), static_cast<std::size_t>(packages));
        }
    }
}

} // namespace
