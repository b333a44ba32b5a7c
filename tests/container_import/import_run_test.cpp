// The PSKC import run: the package window, the record filter and the value
// decryptor (hooks the exports never set), key properties as the source of
// a key's parameters, and the values of the maker's draft extensions on
// their way into the record.
#include "container_import/import_api.h"
#include "container_import/import_conversion.h"
#include "container_import/result_codes.h"
#include "kc_test_support.h"
#include "varnok.h"
#include "varnok_settings.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string figure6 = fixture("pskc/rfc6030/figure6.pskcxml");
const std::string figure10 = fixture("pskc/rfc6030/figure10.pskcxml");
const char rfc4226_hex[] = "3132333435363738393031323334353637383930";

// A record list released at the end of the scope.
struct records {
    pskc_record_list *list = new_record_list();
    records() = default;
    records(const records &) = delete;
    records &operator=(const records &) = delete;
    ~records() { free_pskc_record_list(&list); }
    std::vector<std::string> serials() const
    {
        std::vector<std::string> out;
        for (const pskc_record *r : *list)
            out.push_back(r->serial != nullptr ? r->serial : "");
        return out;
    }
};

int read_plain(const std::string &path, records &out, uint32_t start = 0,
               uint32_t count = 0xFFFFFFFF, record_filter_fn filter = nullptr,
               void *filter_user = nullptr, value_decryptor_fn decryptor = nullptr,
               void *decryptor_user = nullptr)
{
    return read_pskc_records(path.c_str(), nullptr, nullptr, out.list, start, count, filter,
                             filter_user, decryptor, decryptor_user);
}

TEST(ImportRun, PackageWindow)
{
    struct window_case {
        uint32_t start, count;
        std::vector<std::string> serials;
    } cases[] = {
        {0, 0xFFFFFFFF, {"1", "2", "3", "4"}},
        {1, 2, {"2", "3"}},
        {3, 5, {"4"}},
        {4, 1, {}},
        {0, 0, {}},
        {0xFFFFFFFF, 2, {}}, // the end wraps to 1: nothing after the start
    };
    for (const window_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
        records out;
        EXPECT_EQ(read_plain(figure10, out, c.start, c.count), KC_OK);
        EXPECT_EQ(out.serials(), c.serials);
    }
    EXPECT_EQ(read_pskc_records(figure10.c_str(), nullptr, nullptr, nullptr, 0, 1, nullptr, nullptr,
                                nullptr, nullptr),
              KC_NO_RECORDS);
}

// Keeps the records whose serial is odd, drops the others, stops at "4".
int odd_serials(void *user, pskc_record_list *list, pskc_record *record)
{
    ++*static_cast<int *>(user);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(record->mobile, 0u);
    const int n = std::atoi(record->serial);
    return n == 4 ? FILTER_STOP : n % 2 == 0 ? FILTER_DROP : FILTER_KEEP;
}

TEST(ImportRun, RecordFilterKeepsDropsAndStops)
{
    records out;
    int calls = 0;
    EXPECT_EQ(read_plain(figure10, out, 0, 0xFFFFFFFF, odd_serials, &calls), KC_FILTER_STOPPED);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(out.serials(), (std::vector<std::string>{"1", "3"}));

    records first_three;
    calls = 0;
    EXPECT_EQ(read_plain(figure10, first_three, 0, 3, odd_serials, &calls), KC_OK);
    EXPECT_EQ(first_three.serials(), (std::vector<std::string>{"1", "3"}));
}

// Opens figure 6's values with its published pre-shared key, as a hardware
// module would; counts its calls.
struct decryptor_state {
    int calls = 0;
    bool fail = false;
};

int figure6_decryptor(void *user, const unsigned char *cipher, uint32_t cipher_len,
                      unsigned char **out, uint32_t *out_len)
{
    auto *state = static_cast<decryptor_state *>(user);
    state->calls++;
    if (state->fail || cipher_len < 32)
        return -1;
    const unsigned char key[16] = {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56,
                                   0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12};
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    auto *plain = static_cast<unsigned char *>(std::malloc(cipher_len));
    int n1 = 0, n2 = 0;
    const bool ok =
        EVP_DecryptInit_ex(c, EVP_aes_128_cbc(), nullptr, key, cipher) == 1 &&
        EVP_DecryptUpdate(c, plain, &n1, cipher + 16, static_cast<int>(cipher_len - 16)) == 1 &&
        EVP_DecryptFinal_ex(c, plain + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(c);
    if (!ok) {
        std::free(plain);
        return -1;
    }
    *out = plain;
    *out_len = static_cast<uint32_t>(n1 + n2);
    return 0;
}

TEST(ImportRun, ValueDecryptorReplacesTheContainerKey)
{
    // No key file anywhere: the decryptor alone opens the secret, and no
    // value MAC is checked (the MAC key would need the container key).
    ScratchDir dir;
    const std::string copy = dir.write("figure6.pskcxml", file_text(figure6));
    records out;
    decryptor_state state;
    ASSERT_EQ(read_plain(copy, out, 0, 0xFFFFFFFF, nullptr, nullptr, figure6_decryptor, &state),
              KC_OK);
    EXPECT_EQ(state.calls, 1);
    ASSERT_EQ(out.list->size(), 1u);
    EXPECT_STREQ((*out.list)[0]->secret, rfc4226_hex);

    records refused;
    state = decryptor_state{};
    state.fail = true;
    EXPECT_EQ(read_plain(copy, refused, 0, 0xFFFFFFFF, nullptr, nullptr, figure6_decryptor, &state),
              KC_BAD_VALUE_SIZE);
    EXPECT_TRUE(refused.list->empty());

    // Without it, the same copy has no key file beside it.
    records no_key;
    EXPECT_EQ(read_plain(copy, no_key), KC_KEY_FILE_UNNAMED);
}

// A draft container whose key takes its kind, lengths, suites and most
// values from KeyProperties, and the maker's extension values as words
// and numbers.
std::string draft_with_properties()
{
    const std::string maker = VARNOK_SETTING_MAKER_NAMESPACE "/keyprov/pskc";
    auto plain = [](const char *element, const char *value) {
        return std::string("<") + element + "><PlainValue>" + value + "</PlainValue></" + element +
               ">";
    };
    return std::string("<?xml version=\"1.0\"?>\n"
                       "<KeyContainer Version=\"1.0\" "
                       "xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\">\n"
                       "<KeyProperties xml:id=\"rv5-profile\" KeyAlgorithm=\"") +
           maker +
           "#rv5\" CRSuite=\"OCRA-1:HOTP-SHA1-6:QN08\" SigSuite=\"OCRA-1:HOTP-SHA1-8:QA40\">\n"
           "<Usage CR=\"true\"><ResponseFormat Length=\"8\" Format=\"DECIMAL\"/>"
           "<HARespFormat Length=\"6\" Format=\"DECIMAL\"/></Usage>\n<Data>" +
           plain("Time", "120") + plain("TimeInterval", "60") + plain("TimeDrift", "-3") +
           plain("PUKMode", "time") + plain("PUKLen", "6") + plain("PUKInterval", "3600") +
           plain("PUK2Mode", "cr") + plain("PUK2Len", "8") + plain("UpdateMode", "server-1") +
           plain("UpdateLimit", "1") + plain("UpRespLen", "7") + plain("MaxCounter", "4294967328") +
           "</Data>\n</KeyProperties>\n"
           "<Device><DeviceInfo><Model>mobile-token</Model></DeviceInfo>\n"
           "<Key KeyId=\"RV5-0001\" KeyAlgorithm=\"urn:ietf:params:xml:ns:keyprov:pskc#hotp\" "
           "KeyProperties=\"rv5-profile\"><StartDate>2013-10-24T08:30:00Z</StartDate>"
           "<Data>" +
           plain("Secret", "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=") + plain("TimeInterval", "30") +
           "</Data></Key>\n"
           "<Key KeyId=\"RV5-0002\"/>\n" // only the first key counts
           "</Device>\n"
           "<Device><Key KeyId=\"HOTP-0001\" "
           "KeyAlgorithm=\"urn:ietf:params:xml:ns:keyprov:pskc#hotp\" KeyProperties=\"none\">"
           "<Data>" +
           plain("Counter", "18446744073709551615") + plain("UpdateMode", "server-9") +
           "</Data></Key></Device>\n"
           "</KeyContainer>\n";
}

TEST(ImportRun, KeyPropertiesAndExtensionValues)
{
    ScratchDir dir;
    const std::string path = dir.write("properties.pskcxml", draft_with_properties());
    records out;
    ASSERT_EQ(read_plain(path, out), KC_OK);
    ASSERT_EQ(out.serials(), (std::vector<std::string>{"RV5-0001", "HOTP-0001"}));

    const pskc_record *r = (*out.list)[0];
    EXPECT_EQ(r->algorithm_kind, ALG_RV5); // the properties' kind, not the key's
    EXPECT_EQ(r->otp_len, 8);
    EXPECT_EQ(r->ha_len, 6);
    EXPECT_STREQ(r->cr_suite, "OCRA-1:HOTP-SHA1-6:QN08");
    EXPECT_STREQ(r->sig_suite, "OCRA-1:HOTP-SHA1-8:QA40");
    EXPECT_EQ(r->ha_suite, nullptr);
    EXPECT_STREQ(r->secret, rfc4226_hex);
    EXPECT_EQ(r->birth, 1382603400u);
    EXPECT_EQ(r->time, 120);
    EXPECT_EQ(r->time_interval, 30); // the key's own value wins
    EXPECT_EQ(r->time_drift, -3);
    EXPECT_EQ(r->puk_mode, 1);
    EXPECT_EQ(r->puk2_mode, 2);
    EXPECT_EQ(r->update_mode, 3);
    EXPECT_EQ(r->max_counter, 4294967328ULL);
    EXPECT_EQ(r->mobile, 1u);

    pdata rec;
    ASSERT_EQ(convert_import_record(r, &rec), 0);
    EXPECT_EQ(rec.type, 9u); // mbrv5
    EXPECT_EQ(rec.puk_itv, 0x163Cu);
    EXPECT_EQ(rec.puk2_itv, 0x2800u);
    EXPECT_EQ(rec.st_new, 0x38u);
    EXPECT_EQ(rec.upresp_len, 7u);
    EXPECT_EQ(rec.cr_auth_wnd, 32u);
    EXPECT_EQ(rec.t0, 120u);
    EXPECT_EQ(rec.x, 30u);
    EXPECT_EQ(rec.drift, -3);

    // A reference that matches nothing counts as none: the key's own kind.
    const pskc_record *h = (*out.list)[1];
    EXPECT_EQ(h->algorithm_kind, ALG_HOTP);
    EXPECT_EQ(h->otp_len, 6); // none given
    EXPECT_EQ(h->counter, 18446744073709551615ULL);
    EXPECT_EQ(h->update_mode, 0);
    EXPECT_EQ(h->secret, nullptr);
    ASSERT_EQ(convert_import_record(h, &rec), 0);
    EXPECT_EQ(rec.auth_base, 18446744073709551615ULL);
    EXPECT_EQ(rec.key_len, 0u);
}

// A plain number is read only when it is wholly a decimal of its field's
// range (an optional sign, digits, the element's blanks trimmed); anything
// else is a value that does not decode and stops the run.
TEST(ImportRun, PlainNumbersWhollyDecimalInTheirRange)
{
    struct number_case {
        const char *element;
        const char *text;
        bool decodes;
        uint64_t pskc_record::*u64 = nullptr;
        int32_t pskc_record::*i32 = nullptr;
        int64_t value = 0;
    } cases[] = {
        {"Counter", "0", true, &pskc_record::counter, nullptr, 0},
        {"Counter", "+5", true, &pskc_record::counter, nullptr, 5},
        {"Counter", " 007 ", true, &pskc_record::counter, nullptr, 7},
        {"MaxCounter", "18446744073709551615", true, &pskc_record::max_counter, nullptr, -1},
        {"Counter", "18446744073709551616", false},
        {"Counter", "99999999999999999999", false},
        {"Counter", "-1", false},
        {"Counter", "-0", false},
        {"Counter", "12abc", false},
        {"Counter", "1 2", false},
        {"Counter", "0x10", false},
        {"Counter", "1e3", false},
        {"Counter", "+", false},
        {"TimeDrift", "-2147483648", true, nullptr, &pskc_record::time_drift, -2147483648LL},
        {"TimeDrift", "2147483647", true, nullptr, &pskc_record::time_drift, 2147483647},
        {"TimeDrift", "-0", true, nullptr, &pskc_record::time_drift, 0},
        {"TimeInterval", "+30", true, nullptr, &pskc_record::time_interval, 30},
        {"TimeInterval", "2147483648", false},
        {"TimeInterval", "4294967326", false}, // would wrap to 30
        {"TimeDrift", "-2147483649", false},
        {"TimeDrift", "--1", false},
        {"PUKLen", "6.0", false},
        {"Number", "\xD9\xA3", false}, // an Arabic-Indic digit
    };
    ScratchDir dir;
    for (const number_case &c : cases) {
        SCOPED_TRACE(std::string(c.element) + " \"" + c.text + "\"");
        const std::string doc =
            std::string("<?xml version=\"1.0\"?>\n<KeyContainer Version=\"1.0\" "
                        "xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc:1.0\">\n"
                        "<Device><Key KeyId=\"N\" "
                        "KeyAlgorithm=\"urn:ietf:params:xml:ns:keyprov:pskc#hotp\"><Data><") +
            c.element + "><PlainValue>" + c.text + "</PlainValue></" + c.element +
            "></Data></Key></Device>\n</KeyContainer>\n";
        records out;
        const int rc = read_plain(dir.write("number.pskcxml", doc), out);
        if (!c.decodes) {
            EXPECT_EQ(rc, KC_BAD_PLAIN_VALUE);
            EXPECT_TRUE(out.list->empty());
            continue;
        }
        ASSERT_EQ(rc, KC_OK);
        ASSERT_EQ(out.list->size(), 1u);
        const pskc_record &r = *(*out.list)[0];
        if (c.u64 != nullptr)
            EXPECT_EQ(r.*c.u64, static_cast<uint64_t>(c.value));
        else
            EXPECT_EQ(r.*c.i32, static_cast<int32_t>(c.value));
    }
}

// A failing package stops the run; what was appended before stays for the
// caller, and import_key_file does not turn to tokenxml for it.
TEST(ImportRun, FailureStopsTheRun)
{
    ScratchDir dir;
    std::string doc = file_text(figure10);
    const std::string last_secret = "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=";
    const std::size_t at = doc.rfind(last_secret);
    ASSERT_NE(at, std::string::npos);
    doc.replace(at, last_secret.size(), "not base64!");
    const std::string path = dir.write("broken-last.pskcxml", doc);
    records out;
    EXPECT_EQ(import_key_file(path.c_str(), nullptr, nullptr, out.list, 0, 0xFFFFFFFF),
              KC_BAD_PLAIN_VALUE);
    EXPECT_EQ(out.serials(), (std::vector<std::string>{"1", "2", "3"}));

    records none;
    EXPECT_EQ(import_key_file(fixture("import/malformed.pskcxml").c_str(), nullptr, nullptr,
                              none.list, 0, 0xFFFFFFFF),
              KC_NOT_OF_KIND);
    records tokens;
    EXPECT_EQ(import_key_file(fixture("tokenxml/plain.xml").c_str(), nullptr, nullptr, tokens.list,
                              0, 0xFFFFFFFF),
              KC_OK);
    EXPECT_EQ(tokens.serials(), (std::vector<std::string>{"PLAIN0001", "PLAIN0002"}));
}

} // namespace
