// Values of a key's Data as the import receives them. Cipher texts and MACs
// come from tests/support/tools/pskc_values_vectors.py (AES-128-CBC under the RFC 6030
// Figure 6 pre-shared key, HMAC-SHA1); its secret row reproduces Figure 6.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "container_import/key_protection.h"
#include "container_import/pskc_documents.h"
#include "container_import/pskc_values.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"
#include "hex_text.h"
#include "pskc_test_files.h"

namespace {

// Checks how a key's stored value becomes bytes, first through decode_data_value on hand-made
// values, then through fetch_data_value on parsed documents. For the table, set_up puts fixed keys
// straight into a container's protection, and each row states the slot, text, MAC and expected
// code or bytes. The document tests must go in order: read the file, derive the container key,
// load the MAC key, then fetch. Results come back on the heap and the tests free them.
const unsigned char kKey[16] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56,
                                0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12};
// Differs from kKey in content and length, so a MAC computed with the wrong one of the two keys
// does not match.
const unsigned char kMacKey[20] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00,
                                   0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00};

// Cipher texts, MACs over IV and cipher text, MACs over the plain bytes.
struct Vector {
    // Base64 of the IV and the cipher text together, as one value.
    const char *cipher;
    const char *mac_cipher;
    // Computed with kKey, the key set_up installs for OVER_PLAIN. Null in kIvOnly, which has no
    // plain bytes to cover.
    const char *mac_plain;
};
// Eight plain bytes, the size a counter slot wants. The table also gives it to DV_PUK_LEN, a
// 4-byte slot, to be refused for its size.
const Vector kCounter1000 = {"AAECAwQFBgcICQoLDA0OD6alpZamMHg00s8aCAyqfuw=",
                             "RpUr27AYdxGAFF/CaE2RNDbzU60=", "EaGsu6W+GuWfFgvqh6UBG2pfhm4="};
const Vector kCounter4Bytes = {"AAECAwQFBgcICQoLDA0OD0Sx2Zmhp8jO1JSpjyNgKps=",
                               "ouka95+FknQhLQhT2z6A8UkdjPM=", "xi4masqB1cBgkAsz7q+lunxTT+I="};
const Vector kTime300 = {"AAECAwQFBgcICQoLDA0OD1GaP4bXxN1Kl4i5Gd2b3e4=",
                         "HmvkmQm6UfetAKKay8URrM9ZQJE=", "kuv7Ijx9ntllpw2z/aRUUV02Psk="};
// The four bytes FFFFFFFF, expected back as "-1": the 4-byte slots are read as signed numbers.
const Vector kTimeMinus1 = {"AAECAwQFBgcICQoLDA0OD1WyjYtICMUo/nCUgnFeBV8=",
                            "guvmYMz6EjSpRVz0/LbrFi29zJ8=", "ChpbbJqkxKkfUjfITV2oN3NOWk8="};
const Vector kTime8Bytes = {"AAECAwQFBgcICQoLDA0ODwu8/SnyPHJpMaf2yJ4AiPA=",
                            "9pSS7c+3HdRxmRNRRXDTzODu/YQ=", "k23G8FBNh+CMfOKaLMlB6O0Be1g="};
const Vector kRowStartB = {"AAECAwQFBgcICQoLDA0ODxkKbjcQGNToyJIz/MhO4Ko=",
                           "C+h6ieq5XOUeHZimAoFqXMxcQbU=", "ayonVW4a6Fa5UY2SZjrKbEtEEys="};
const Vector kRowStart2Bytes = {"AAECAwQFBgcICQoLDA0OD4XCZjkLOiSpz5/OESOhwQI=",
                                "dNSy9iRo75jD61WqEggeDwuSJI0=", "92/wZij05gzd+t5F7ET4uFHzGrY="};
const Vector kSecret = {"AAEEHdUBHmiXJXkRKJ9LF+gAIKgsD9Ucp6FBerKiWg3dqm6TfSYJUp4veQyEFhGw",
                        "Su+NvtQfmvfJzF6bmQiJqoLRExc=", "zdrZbGBj9BDZJzunbfAG3kyZyYc="};
const Vector kModeToken1 = {"AAECAwQFBgcICQoLDA0OD7RBLLFBVkOgAoAHeOMJ30Q=",
                            "UtSvB5wQCWeY+1u/Oihnt7NA5DI=", "Ud85P10IO9hbT4yW4nH0oTAjPno="};
// Both bad-padding vectors have a correct mac_cipher, so the MAC check passes and the padding
// check itself is reached.
const Vector kBadPadFinal0 = {"AAECAwQFBgcICQoLDA0OD87hutabhFXnGDDKrFXTWz8=",
                              "AlaTTssQqJcURXw3qIdoBM0keQQ=", "ztJ2VREp7DG0j9H300mqv90wTfQ="};
const Vector kBadPadInner = {"AAECAwQFBgcICQoLDA0OD8eKMf6FL7JUu4VuMFBdYVI=",
                             "VkkKADKWwR4rJCD4LFk1Tv/vqoc=", "PT8Jj/0CbJhERDtjyIrpZbIHivQ="};
const Vector kIvOnly = {"AAECAwQFBgcICQoLDA0ODw==", "IWl61IE6Zdgio2AbIrVNDXAn9+0=", nullptr};

// The 20-byte secret in hex, expected by the table and by most of the RFC figures.
const char kRfc4226Hex[] = "3132333435363738393031323334353637383930";

// Where the container's value MACs are computed.
enum mac_form {
    OVER_CIPHER, // the container carries a MAC key
    OVER_PLAIN,  // no MAC key: the container key MACs the plain bytes
};

struct ValueCase {
    const char *name;
    int slot;
    bool encrypted;
    const char *text;
    const char *mac; // ValueMAC text, NULL for none
    // Modes 1 and 2 open a value with p.key. Mode 0, mode 3 with no private key, and
    // PROTECT_INVALID refuse an encrypted value with KC_NO_PROTECTION, while plain values pass in
    // mode 0.
    int32_t mode;
    mac_form form;
    // 0 means the container names no MAC algorithm: an encrypted value without a MAC is then
    // accepted, and one with a MAC gets KC_BAD_MAC_ALGORITHM.
    uint32_t mac_algorithm;
    int expected;
    // Null on refusal, where Table expects a null output and length 0 instead.
    const char *bytes; // hex of the answer on success
};

// Numbers come back as decimal text with a NUL, so "1000" gives 3130303000; RowStart and ColStart
// give one byte, so "AB" gives 41; Secret is base64 with line breaks skipped, and UpdateMode is
// its bytes without a NUL. The codes also fix the order of checks. Bad base64 is
// KC_BAD_CIPHER_TEXT even beside a wrong MAC. A cipher-text MAC is checked before padding, a
// plain-byte MAC only after it, so the same bad padding gives KC_MAC_MISMATCH under a forged
// cipher-text MAC but KC_BAD_PLAIN_VALUE under OVER_PLAIN.
const ValueCase kValues[] = {
    // plain values
    {"plain Counter", DV_COUNTER, false, "1000", nullptr, 1, OVER_CIPHER, 1, KC_OK, "3130303000"},
    {"plain MaxCounter", DV_MAX_COUNTER, false, "18446744073709551615", nullptr, 1, OVER_CIPHER, 1,
     KC_OK, "313834343637343430373337303935353136313500"},
    {"plain Time", DV_TIME, false, "300", nullptr, 0, OVER_CIPHER, 0, KC_OK, "33303000"},
    {"plain RowStart", DV_ROW_START, false, "A", nullptr, 0, OVER_CIPHER, 0, KC_OK, "41"},
    {"plain ColStart of two characters", DV_COL_START, false, "AB", nullptr, 0, OVER_CIPHER, 0,
     KC_OK, "41"},
    {"plain Secret", DV_SECRET, false, "AAEC", nullptr, 0, OVER_CIPHER, 0, KC_OK, "000102"},
    {"plain Secret over two lines", DV_SECRET, false, "AA\n  EC", nullptr, 0, OVER_CIPHER, 0, KC_OK,
     "000102"},
    {"plain Secret cut short", DV_SECRET, false, "AAE", nullptr, 0, OVER_CIPHER, 0,
     KC_BAD_PLAIN_VALUE, nullptr},
    {"plain Secret outside the alphabet", DV_SECRET, false, "AA*C", nullptr, 0, OVER_CIPHER, 0,
     KC_BAD_PLAIN_VALUE, nullptr},
    {"plain Secret with a MAC that is never checked", DV_SECRET, false, "AAEC", kSecret.mac_cipher,
     1, OVER_CIPHER, 1, KC_OK, "000102"},
    {"plain UpdateMode", DV_UPDATE_MODE, false, "token-1", nullptr, 0, OVER_CIPHER, 0, KC_OK,
     "746f6b656e2d31"},

    // encrypted, the MAC over IV and cipher text
    {"Counter", DV_COUNTER, true, kCounter1000.cipher, kCounter1000.mac_cipher, 1, OVER_CIPHER, 1,
     KC_OK, "3130303000"},
    {"MaxCounter", DV_MAX_COUNTER, true, kCounter1000.cipher, kCounter1000.mac_cipher, 1,
     OVER_CIPHER, 1, KC_OK, "3130303000"},
    {"Counter of 4 bytes", DV_COUNTER, true, kCounter4Bytes.cipher, kCounter4Bytes.mac_cipher, 1,
     OVER_CIPHER, 1, KC_BAD_VALUE_SIZE, nullptr},
    {"Time", DV_TIME, true, kTime300.cipher, kTime300.mac_cipher, 1, OVER_CIPHER, 1, KC_OK,
     "33303000"},
    {"TimeDrift of FFFFFFFF", DV_TIME_DRIFT, true, kTimeMinus1.cipher, kTimeMinus1.mac_cipher, 1,
     OVER_CIPHER, 1, KC_OK, "2d3100"},
    {"Number of 4 bytes", DV_NUMBER, true, kTime300.cipher, kTime300.mac_cipher, 1, OVER_CIPHER, 1,
     KC_OK, "33303000"},
    {"Time of 8 bytes", DV_TIME, true, kTime8Bytes.cipher, kTime8Bytes.mac_cipher, 1, OVER_CIPHER,
     1, KC_BAD_VALUE_SIZE, nullptr},
    {"PUKLen of 8 bytes", DV_PUK_LEN, true, kCounter1000.cipher, kCounter1000.mac_cipher, 1,
     OVER_CIPHER, 1, KC_BAD_VALUE_SIZE, nullptr},
    {"RowStart", DV_ROW_START, true, kRowStartB.cipher, kRowStartB.mac_cipher, 1, OVER_CIPHER, 1,
     KC_OK, "42"},
    {"RowStart of 2 bytes", DV_ROW_START, true, kRowStart2Bytes.cipher, kRowStart2Bytes.mac_cipher,
     1, OVER_CIPHER, 1, KC_BAD_VALUE_SIZE, nullptr},
    {"Secret", DV_SECRET, true, kSecret.cipher, kSecret.mac_cipher, 1, OVER_CIPHER, 1, KC_OK,
     kRfc4226Hex},
    {"Secret under a password-based key", DV_SECRET, true, kSecret.cipher, kSecret.mac_cipher, 2,
     OVER_CIPHER, 1, KC_OK, kRfc4226Hex},
    {"UpdateMode", DV_UPDATE_MODE, true, kModeToken1.cipher, kModeToken1.mac_cipher, 1, OVER_CIPHER,
     1, KC_OK, "746f6b656e2d31"},
    {"Secret with its ValueMAC stripped", DV_SECRET, true, kSecret.cipher, nullptr, 1, OVER_CIPHER,
     1, KC_MAC_MISMATCH, nullptr},
    {"Secret with an empty ValueMAC", DV_SECRET, true, kSecret.cipher, "", 1, OVER_CIPHER, 1,
     KC_MAC_MISMATCH, nullptr},
    {"Secret with another value's MAC", DV_SECRET, true, kSecret.cipher, kCounter1000.mac_cipher, 1,
     OVER_CIPHER, 1, KC_MAC_MISMATCH, nullptr},
    {"Secret with the MAC of its plain bytes", DV_SECRET, true, kSecret.cipher, kSecret.mac_plain,
     1, OVER_CIPHER, 1, KC_MAC_MISMATCH, nullptr},
    {"ValueMAC that is not base64", DV_SECRET, true, kSecret.cipher, "not*base64", 1, OVER_CIPHER,
     1, KC_MAC_MISMATCH, nullptr},
    {"bad final padding byte under its MAC", DV_SECRET, true, kBadPadFinal0.cipher,
     kBadPadFinal0.mac_cipher, 1, OVER_CIPHER, 1, KC_BAD_PLAIN_VALUE, nullptr},
    {"bad inner padding byte under its MAC", DV_SECRET, true, kBadPadInner.cipher,
     kBadPadInner.mac_cipher, 1, OVER_CIPHER, 1, KC_BAD_PLAIN_VALUE, nullptr},
    // a forged value: the MAC fails before any padding is looked at
    {"bad padding under a forged MAC", DV_SECRET, true, kBadPadFinal0.cipher, kSecret.mac_cipher, 1,
     OVER_CIPHER, 1, KC_MAC_MISMATCH, nullptr},
    {"IV only", DV_SECRET, true, kIvOnly.cipher, kIvOnly.mac_cipher, 1, OVER_CIPHER, 1,
     KC_BAD_CIPHER_TEXT, nullptr},
    {"cipher text not base64", DV_SECRET, true, "AAEC*AAA", kSecret.mac_cipher, 1, OVER_CIPHER, 1,
     KC_BAD_CIPHER_TEXT, nullptr},

    // encrypted, the MAC over the plain bytes
    {"Counter, plain-byte MAC", DV_COUNTER, true, kCounter1000.cipher, kCounter1000.mac_plain, 1,
     OVER_PLAIN, 1, KC_OK, "3130303000"},
    {"Secret, plain-byte MAC", DV_SECRET, true, kSecret.cipher, kSecret.mac_plain, 1, OVER_PLAIN, 1,
     KC_OK, kRfc4226Hex},
    {"Secret, cipher-text MAC where plain bytes are MAC'd", DV_SECRET, true, kSecret.cipher,
     kSecret.mac_cipher, 1, OVER_PLAIN, 1, KC_MAC_MISMATCH, nullptr},
    {"Secret, plain-byte MAC stripped", DV_SECRET, true, kSecret.cipher, nullptr, 1, OVER_PLAIN, 1,
     KC_MAC_MISMATCH, nullptr},
    // without a MAC key nothing can be checked before decryption
    {"bad padding, plain-byte MAC", DV_SECRET, true, kBadPadFinal0.cipher, kSecret.mac_plain, 1,
     OVER_PLAIN, 1, KC_BAD_PLAIN_VALUE, nullptr},

    // no MAC algorithm named
    {"Secret without MAC, none promised", DV_SECRET, true, kSecret.cipher, nullptr, 1, OVER_PLAIN,
     0, KC_OK, kRfc4226Hex},
    {"Secret with a MAC but no MAC algorithm", DV_SECRET, true, kSecret.cipher, kSecret.mac_plain,
     1, OVER_PLAIN, 0, KC_BAD_MAC_ALGORITHM, nullptr},
    {"cipher text not base64, no MAC", DV_SECRET, true, "AAEC*AAA", nullptr, 1, OVER_PLAIN, 0,
     KC_BAD_CIPHER_TEXT, nullptr},

    // no key to open the value with
    {"encrypted Secret without protection", DV_SECRET, true, kSecret.cipher, kSecret.mac_cipher, 0,
     OVER_CIPHER, 1, KC_NO_PROTECTION, nullptr},
    {"encrypted Secret without the private key", DV_SECRET, true, kSecret.cipher, nullptr, 3,
     OVER_CIPHER, 0, KC_NO_PROTECTION, nullptr},
    {"encrypted Secret under an invalid mode", DV_SECRET, true, kSecret.cipher, nullptr,
     PROTECT_INVALID, OVER_CIPHER, 0, KC_NO_PROTECTION, nullptr},
};

// Brings a container to the state it would have after its keys were loaded, without any key file
// or load_mac_key. The form decides both which MAC key is installed and whether the container
// appears to carry one of its own.
void set_up(key_container *kc, int32_t mode, mac_form form, uint32_t mac_algorithm)
{
    kc_protection &p = kc->protection;
    p.mode = mode;
    p.cipher = CIPHER_AES128_CBC;
    // Copied in every mode, so the KC_NO_PROTECTION rows are refused because of the mode and not
    // because the key is blank.
    std::memcpy(p.key, kKey, sizeof kKey);
    // The container owns this text, so an earlier one is released before the pointer is replaced.
    std::free(kc->mac_key_cipher_text);
    kc->mac_key_cipher_text = nullptr;
    if (form == OVER_CIPHER) {
        // Being non-null is what marks the container as having its own MAC key; the key bytes
        // themselves are written to p.mac_key directly. It is a heap copy because this field is
        // released with free.
        kc->mac_key_cipher_text = dup_string("present");
        std::memcpy(p.mac_key, kMacKey, sizeof kMacKey);
        p.mac_key_len = sizeof kMacKey;
    } else {
        // Without a MAC key the container key does both jobs, so the MAC key length is 16 here and
        // not 20.
        std::memcpy(p.mac_key, kKey, sizeof kKey);
        p.mac_key_len = sizeof kKey;
    }
    kc->mac_algorithm = mac_algorithm;
}

TEST(PskcValues, Table)
{
    for (const ValueCase &c : kValues) {
        // A new container for each row, so no key, mode or MAC marker carries over from the row
        // before.
        Container box;
        set_up(box.kc, c.mode, c.form, c.mac_algorithm);
        data_value v{};
        v.encrypted = c.encrypted ? 1 : 0;
        // The struct wants char pointers but these are literals, so decode_data_value must neither
        // write to them nor free them. The data_value stays on the stack and is not handed to the
        // container.
        v.value = const_cast<char *>(c.text);
        v.value_mac = const_cast<char *>(c.mac);
        // Both outputs start with values that cannot be a right answer. A refusal that returned
        // without clearing them would fail the check for null and 0 below.
        unsigned char *out = reinterpret_cast<unsigned char *>(1);
        uint32_t len = 99;
        // The null second argument means no import context, so the value is opened with the
        // container's own protection.
        int rc = decode_data_value(c.slot, nullptr, box.kc, &box.kc->protection,
                                   box.kc->mac_algorithm, &v, &out, &len);
        EXPECT_EQ(rc, c.expected) << c.name;
        if (c.expected == KC_OK) {
            EXPECT_EQ(to_hex(out, len), c.bytes) << c.name;
        } else {
            EXPECT_TRUE(out == nullptr && len == 0) << c.name;
        }
        std::free(out);
    }
}

// A value that is absent is not an error: a null data_value and one without text both give KC_OK
// and a null output.
TEST(PskcValues, AbsentValues)
{
    Container box;
    unsigned char *out = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(
        decode_data_value(DV_SECRET, nullptr, box.kc, &box.kc->protection, 0, nullptr, &out, &len),
        KC_OK);
    EXPECT_EQ(out, nullptr);
    data_value empty{};
    EXPECT_EQ(
        decode_data_value(DV_COUNTER, nullptr, box.kc, &box.kc->protection, 0, &empty, &out, &len),
        KC_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0u);
    // The value is just as empty as in the call before, yet a null output pointer is refused, so
    // that pointer is checked before the value is found to be absent.
    EXPECT_EQ(decode_data_value(DV_COUNTER, nullptr, box.kc, &box.kc->protection, 0, &empty,
                                nullptr, &len),
              KC_NO_DECRYPT_OUTPUT);
}

// Stands in for an import's own decryption: the plain bytes are the cipher
// bytes themselves, or a failure when the first byte is FF.
int echo_decryptor(void *user, const unsigned char *cipher, uint32_t cipher_len,
                   unsigned char **out, uint32_t *out_len)
{
    // user is the test's call counter, passed on from ctx.decryptor_user.
    ++*static_cast<int *>(user);
    // Reads the first byte without looking at cipher_len, so it needs at least one byte; the texts
    // that reach it here decode to three or four.
    if (cipher[0] == 0xFF)
        return -1;
    *out = static_cast<unsigned char *>(std::malloc(cipher_len));
    // The copy is on the heap and passes to the caller through out. On failure neither output is
    // set.
    std::memcpy(*out, cipher, cipher_len);
    *out_len = cipher_len;
    return 0;
}

// The decryptor replaces only the decryption step. Base64 is decoded before it and the slot's size
// rule applies after it, so three bytes are fine for a Secret but KC_BAD_VALUE_SIZE for a Time. A
// failure of the decryptor itself is reported with that same code.
TEST(PskcValues, ValueDecryptor)
{
    struct {
        const char *name;
        int slot;
        const char *text;
        int expected;
        const char *bytes;
    } cases[] = {
        {"Time", DV_TIME, "AAABLA==", KC_OK, "33303000"},
        {"Secret", DV_SECRET, "AAEC", KC_OK, "000102"},
        {"Time of 3 bytes", DV_TIME, "AAEC", KC_BAD_VALUE_SIZE, nullptr},
        {"decryptor failure", DV_SECRET, "/wAA", KC_BAD_VALUE_SIZE, nullptr},
        {"not base64", DV_SECRET, "AA*C", KC_BAD_CIPHER_TEXT, nullptr},
    };
    for (const auto &c : cases) {
        // The container promises MACs, but the decryptor stands in for
        // its protection: no MAC is asked for.
        Container box;
        // With these settings and no context, an encrypted value lacking its ValueMAC gives
        // KC_MAC_MISMATCH in the table above; here the same gap is accepted.
        set_up(box.kc, PROTECT_PSK, OVER_CIPHER, MAC_HMAC_SHA1);
        int calls = 0;
        pskc_import_context ctx{};
        ctx.value_decryptor = echo_decryptor;
        ctx.decryptor_user = &calls;
        data_value v{};
        v.encrypted = 1;
        v.value = const_cast<char *>(c.text);
        unsigned char *out = nullptr;
        uint32_t len = 0;
        EXPECT_EQ(decode_data_value(c.slot, &ctx, box.kc, &box.kc->protection,
                                    box.kc->mac_algorithm, &v, &out, &len),
                  c.expected)
            << c.name;
        if (c.expected == KC_OK) {
            EXPECT_EQ(to_hex(out, len), c.bytes) << c.name;
        }
        // Text that is not base64 must fail before the decryptor is called. Every other case calls
        // it exactly once, including those that end in an error.
        EXPECT_EQ(calls, c.expected == KC_BAD_CIPHER_TEXT ? 0 : 1) << c.name;
        std::free(out);
    }
}

// Reduces a fetch to one comparable string: the bytes in hex, "error " and the code on failure, or
// an empty string when the call succeeds but there is no value. A missing value and a refused one
// therefore stay distinct.
std::string fetch(int slot, key_container *kc, const pskc_key *key,
                  const key_properties *properties)
{
    unsigned char *out = nullptr;
    uint32_t len = 0;
    // Only the key's first data item is used, and null is passed if it has none. key->data itself
    // must not be null.
    const data_item *item = key->data->empty() ? nullptr : key->data->front();
    int rc = fetch_data_value(slot, kc, item, properties, nullptr, &out, &len);
    std::string s = rc == KC_OK ? to_hex(out, len) : "error " + std::to_string(rc);
    std::free(out);
    return s;
}

// The key's own value wins and the shared properties only fill gaps. Counter is in both places and
// gives the key's 9, Secret comes from the properties, and Time is in neither and stays empty.
TEST(PskcValues, KeyPropertiesFillMissingValues)
{
    const std::string doc =
        "<KeyContainer Version=\"1.0\" xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\">\n"
        "<KeyProperties xml:id=\"p\" KeyAlgorithm=\"" KEYPROV_PSKC_NAMESPACE "#hotp\"><Data>"
        "<Secret><PlainValue>AAEC</PlainValue></Secret>"
        "<Counter><PlainValue>7</PlainValue></Counter></Data></KeyProperties>\n"
        "<Device><Key KeyId=\"1\" KeyProperties=\"p\"><Data>"
        "<Counter><PlainValue>9</PlainValue></Counter></Data></Key></Device>\n"
        "</KeyContainer>\n";
    ScratchDir dir;
    Container c;
    ASSERT_EQ(read_pskc_file_plain(dir.write("props.xml", doc).c_str(), c.kc), KC_OK);
    // fetch_data_value does not follow the key's reference by itself: the properties are looked up
    // by id here and passed in. With null in their place, the Secret fetch below comes back empty
    // although the key names "p".
    const key_properties *props = find_key_properties(c.kc->key_properties, "p");
    ASSERT_NE(props, nullptr);
    const pskc_key *key = c.key(0);
    EXPECT_EQ(fetch(DV_SECRET, c.kc, key, props), "000102");
    EXPECT_EQ(fetch(DV_COUNTER, c.kc, key, props), "3900");
    EXPECT_EQ(fetch(DV_SECRET, c.kc, key, nullptr), "");
    EXPECT_EQ(fetch(DV_TIME, c.kc, key, props), "");
}

// The secrets of the RFC 6030 figures, the encrypted ones opened with the
// published pre-shared key and password.
TEST(PskcValues, RfcFigureSecrets)
{
    const struct {
        const char *file;
        // Zero-based index of the key to look at; figure 10 holds several, and its fourth is
        // taken.
        std::size_t package;
        const char *secret;
        const char *counter; // "0" and its NUL, or nothing
    } figures[] = {
        {"rfc6030/figure2.pskcxml", 0, "31323334", ""},
        {"rfc6030/figure3.pskcxml", 0, kRfc4226Hex, "3000"},
        {"rfc6030/figure6.pskcxml", 0, kRfc4226Hex, "3000"},
        {"rfc6030/figure7.pskcxml", 0, kRfc4226Hex, ""},
        {"rfc6030/figure9-unsigned.pskcxml", 0, kRfc4226Hex, "3000"},
        {"rfc6030/figure10.pskcxml", 3, kRfc4226Hex, "3000"},
    };
    for (const auto &f : figures) {
        SCOPED_TRACE(f.file);
        Container c;
        // Reading only fills in the protection's mode, cipher, key name and salt; encrypted values
        // cannot be opened until the steps below supply the keys. ASSERT ends the test here
        // because what follows relies on a parsed container.
        ASSERT_EQ(read_pskc_file_plain(pskc_data(f.file).c_str(), c.kc), KC_OK);
        kc_protection *p = &c.kc->protection;
        // The key name given in the document is also the name of the key file beside it. An
        // unprotected figure may have none, and then the empty path is not used.
        std::string key_file = p->key_name != nullptr
                                   ? pskc_data(std::string("rfc6030/") + p->key_name)
                                   : std::string();
        if (p->mode == PROTECT_PSK) {
            ASSERT_EQ(kc_read_psk_file(key_file.c_str(), p->cipher, nullptr, p), KC_OK);
        }
        if (p->mode == PROTECT_PASSWORD) {
            // The salt comes from the document that was just read, and the derived key goes back
            // into the same protection.
            ASSERT_EQ(kc_protect_pbkdf2(key_file.c_str(), p->cipher, nullptr, p->salt, p), KC_OK);
        }
        if (p->mode != PROTECT_NONE) {
            // Must follow the key derivation, since the MAC key is stored encrypted under the
            // container key. Plain documents skip it.
            ASSERT_EQ(load_mac_key(c.kc), KC_OK);
        }
        EXPECT_EQ(fetch(DV_SECRET, c.kc, c.key(f.package), nullptr), f.secret);
        EXPECT_EQ(fetch(DV_COUNTER, c.kc, c.key(f.package), nullptr), f.counter);
    }
}

// Figure 6 with its ValueMAC removed, and with one bit of the cipher text
// changed: neither yields a secret.
TEST(PskcValues, RfcFigure6Tampered)
{
    const std::string path = pskc_data("rfc6030/figure6.pskcxml");
    for (int variant = 0; variant < 2; variant++) {
        Container c;
        ASSERT_EQ(read_pskc_file_plain(path.c_str(), c.kc), KC_OK);
        kc_protection *p = &c.kc->protection;
        ASSERT_EQ(
            kc_read_psk_file(pskc_data("rfc6030/Pre-shared-key").c_str(), p->cipher, nullptr, p),
            KC_OK);
        ASSERT_EQ(load_mac_key(c.kc), KC_OK);
        // Points at the container's own value, so the edits below are what fetch sees.
        data_value *secret = c.key(0)->data->front()->values[DV_SECRET];
        if (variant == 0) {
            std::free(secret->value_mac);
            // Cleared after the free, so the value counts as having no MAC and the container does
            // not release the text twice.
            secret->value_mac = nullptr;
        } else {
            // The new character always differs from the old one and stays within the base64
            // alphabet, so the text still decodes and the MAC has to catch the change. In unbroken
            // base64 the 16 IV bytes end within character 21, counting from 0, so character 30
            // falls in the first cipher block.
            secret->value[30] = secret->value[30] == 'A' ? 'B' : 'A';
        }
        // Both variants give the same code: as the document names a MAC algorithm, a missing
        // ValueMAC counts as a wrong one and not as a value without protection.
        EXPECT_EQ(fetch(DV_SECRET, c.kc, c.key(0), nullptr),
                  "error " + std::to_string(KC_MAC_MISMATCH))
            << variant;
    }
}

} // namespace
