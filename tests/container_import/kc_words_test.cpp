// Every row of the word tables that readers and writers share, written and
// read back: a word that one side does not know comes back as another value.
#include "container_export/pskc_generator.h"
#include "container_export/pskc_writer.h"
#include "container_export/tokenxml_writer.h"
#include "container_import/import_api.h"
#include "container_import/import_records.h"
#include "container_import/kc_words.h"
#include "container_import/pskc_documents.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_reader.h"

#include "pskc_output_checks.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The key that the draft reader makes of a written container of one device
// with one HOTP key, which fill sets up; NULL when the round trip fails.
const pskc_key *written_and_read(const std::function<void(pskc_key *)> &fill, Container &back)
{
    ScratchDir dir("kc_words");
    Container kc;
    fill(add_key(add_device(kc.get(), "S1"), "K1", ALG_HOTP));
    const std::string path = dir.path("words.xml");
    if (write_pskc_file(kc.get(), path.c_str()) != KC_OK ||
        read_pskc10_file_plain(path.c_str(), back.get()) != KC_OK || back->devices->size() != 1 ||
        back->devices->front()->keys->size() != 1)
        return nullptr;
    return back->devices->front()->keys->front();
}

// One row of a table: how it goes into what is written, and what the
// reader must make of it.
template <typename T>
struct Case {
    std::string what;
    std::function<void(T *)> fill;
    std::function<void(const T *)> check;
};

// A case a row of the tables that the draft writer and reader share.
std::vector<Case<pskc_key>> key_cases()
{
    std::vector<Case<pskc_key>> cases;
    for (const kc_word &w : usage_flag_words)
        cases.push_back({w.word, [w](pskc_key *k) { k->usage.flags = w.value; },
                         [w](const pskc_key *k) { EXPECT_EQ(k->usage.flags, w.value); }});
    // Every place an encoding is written, with the CheckDigits flag.
    for (const kc_word &w : encoding_words)
        cases.push_back({w.word,
                         [w](pskc_key *k) {
                             k->usage.flags = USAGE_OTP | USAGE_CR | USAGE_HAOTP;
                             k->usage.challenge = {w.value, 4, 8, 1};
                             k->usage.response = {w.value, 6, 1};
                             k->usage.ha_response = {w.value, 3, 1};
                             k->pin = {3, PIN_USAGE_LOCAL, 4, 8, w.value, model_text("P1")};
                         },
                         [w](const pskc_key *k) {
                             EXPECT_EQ(k->usage.challenge.encoding, w.value);
                             EXPECT_EQ(k->usage.response.encoding, w.value);
                             EXPECT_EQ(k->usage.ha_response.encoding, w.value);
                             EXPECT_EQ(k->pin.format, w.value);
                             EXPECT_EQ(k->usage.challenge.check_digits, 1u);
                             EXPECT_EQ(k->usage.response.check_digits, 1u);
                             EXPECT_EQ(k->usage.ha_response.check_digits, 1u);
                         }});
    for (const kc_element_word &m : pin_usage_modes)
        cases.push_back(
            {m.name,
             [m](pskc_key *k) { k->pin = {3, m.value, 4, 8, ENC_DECIMAL, model_text("P1")}; },
             [m](const pskc_key *k) { EXPECT_EQ(k->pin.usage_mode, m.value); }});
    // Each value element alone in a Data element comes back in its own slot.
    for (const kc_element_word &e : value_elements)
        cases.push_back(
            {e.name, [e](pskc_key *k) { add_data(k->data)->values[e.value] = model_value("AAEC"); },
             [e](const pskc_key *k) {
                 ASSERT_EQ(k->data->size(), 1u);
                 for (unsigned slot = 0; slot < DATA_VALUE_COUNT; slot++) {
                     const data_value *v = k->data->front()->values[slot];
                     if (slot != e.value)
                         EXPECT_EQ(v, nullptr) << slot;
                     else
                         EXPECT_STREQ(v != nullptr ? v->value : nullptr, "AAEC");
                 }
             }});
    return cases;
}

struct free_records {
    void operator()(pskc_record_list *list) const { free_pskc_record_list(&list); }
};
using RecordList = std::unique_ptr<pskc_record_list, free_records>;

// The one record that the import reads back from the container the
// generator writes to dir/tokens.xml in the form asked for; fill sets up
// an rv5 record whose values are its own (no profile has them).
const pskc_record *generated_and_imported(const ScratchDir &dir, int rfc6030,
                                          const std::function<void(pskc_record *)> &fill,
                                          RecordList &back)
{
    const RecordList in(new_record_list());
    pskc_record *r = new_pskc_record();
    push_record(in.get(), r);
    r->algorithm_kind = ALG_RV5;
    r->serial = strdup("R1");
    r->secret = strdup("3132333435363738393031323334353637383930");
    r->otp_len = 6;
    r->time_interval = 60;
    r->cr_suite = strdup("OCRA-1:HOTP-SHA1-6:QN06-T1M");
    r->sig_suite = strdup("OCRA-1:HOTP-SHA1-6:QN64-T1M");
    r->ha_suite = strdup("OCRA-1:HOTP-SHA1-6:QN06");
    r->upresp_len = 8;
    r->update_limit = 1;
    r->puk_len = r->puk2_len = 6;
    r->puk_interval = r->puk2_interval = 3600;
    fill(r);
    const std::string path = dir.path("tokens.xml");
    if (generate_pskc(path.c_str(), 0, nullptr, in.get(), rfc6030, 0, 1) != KC_OK ||
        read_pskc_records(path.c_str(), nullptr, nullptr, back.get(), 0, 0xFFFFFFFFu, nullptr,
                          nullptr, nullptr, nullptr) != KC_OK ||
        back->size() != 1)
        return nullptr;
    return back->front();
}

} // namespace

TEST(KcWords, DraftPskcRowsComeBack)
{
    for (const Case<pskc_key> &c : key_cases()) {
        SCOPED_TRACE(c.what);
        Container back;
        const pskc_key *key = written_and_read(c.fill, back);
        ASSERT_NE(key, nullptr);
        c.check(key);
    }
}

// The cipher word of encryptionkey and of every seed, and the specid of a
// token with its own parameters, through the tokenxml reader.
TEST(KcWords, TokenxmlCipherWordsComeBack)
{
    for (const kc_word &w : tokenxml_cipher_words) {
        SCOPED_TRACE(w.word);
        ScratchDir dir("kc_words");
        tokenxml_context *out = nullptr;
        ASSERT_EQ(new_tokenxml_context(&out), KC_OK);
        out->protection.mode = PROTECT_PSK;
        out->protection.cipher = static_cast<int32_t>(w.value);
        out->protection.key_name = strdup("k.bin");
        out->mackey = strdup("AAEC");
        tokenxml_token *token = new_tokenxml_token();
        std::strcpy(token->sn, "T1");
        token->seed = strdup("AAEC");
        token->spec.otplen = 8;
        out->tokens->push_back(token);
        const std::string path = dir.path("tokens.xml");
        const int written = write_tokenxml(out, path.c_str());
        free_tokenxml_context(&out);
        ASSERT_EQ(written, KC_OK);

        tokenxml_context *in = nullptr;
        tokenxml_reader *reader = nullptr;
        ASSERT_EQ(new_tokenxml_context(&in), KC_OK);
        ASSERT_EQ(new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element,
                                tokenxml_end_element, tokenxml_elements),
                  KC_OK);
        kc_reader_set_container(reader, in);
        const std::string text = ScratchDir::content_of(path);
        kc_reader_feed(reader, text.data(), text.size());
        kc_reader_feed(reader, "", 0);
        EXPECT_EQ(kc_reader_ok(reader), 1) << kc_reader_error_text(reader);
        EXPECT_EQ(in->protection.cipher, static_cast<int32_t>(w.value));
        EXPECT_EQ(in->tokens->size(), 1u);
        if (in->tokens->size() == 1) {
            const tokenxml_token *t = in->tokens->front();
            EXPECT_EQ(t->seed_cipher, static_cast<int32_t>(w.value));
            EXPECT_STREQ(t->spec.specid, TOKENXML_NOSPEC);
            EXPECT_EQ(t->spec.otplen, 8);
        }
        free_tokenxml_reader(&reader);
        free_tokenxml_context(&in);
    }
}

// The UpdateMode and PUK mode words of the generator, through the import.
TEST(KcWords, GeneratedModeWordsComeBack)
{
    std::vector<Case<pskc_record>> cases;
    for (const kc_word &w : update_mode_words) {
        const auto mode = static_cast<int32_t>(w.value);
        cases.push_back({w.word, [mode](pskc_record *r) { r->update_mode = mode; },
                         [mode](const pskc_record *r) { EXPECT_EQ(r->update_mode, mode); }});
    }
    for (const kc_word &w : puk_mode_words) {
        const auto mode = static_cast<int32_t>(w.value);
        cases.push_back({w.word, [mode](pskc_record *r) { r->puk_mode = r->puk2_mode = mode; },
                         [mode](const pskc_record *r) {
                             EXPECT_EQ(r->puk_mode, mode);
                             EXPECT_EQ(r->puk2_mode, mode);
                         }});
    }
    for (const Case<pskc_record> &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("kc_words");
        RecordList back(new_record_list());
        const pskc_record *r = generated_and_imported(dir, 0, c.fill, back);
        ASSERT_NE(r, nullptr);
        c.check(r);
    }
}

// In both forms the generator writes, a mobile-phone token comes back as
// one, and the device names the maker.
TEST(KcWords, MakerNameAndMobileModelComeBack)
{
    for (int rfc6030 : {0, 1}) {
        SCOPED_TRACE(rfc6030);
        ScratchDir dir("kc_words");
        RecordList back(new_record_list());
        const pskc_record *r = generated_and_imported(
            dir, rfc6030,
            [](pskc_record *in) {
                in->algorithm_kind = ALG_HOTP;
                in->mobile = 1;
            },
            back);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->mobile, 1u);

        Container read;
        ASSERT_EQ(read_pskc_file_plain(dir.path("tokens.xml").c_str(), read.get()), KC_OK);
        ASSERT_EQ(read->devices->size(), 1u);
        EXPECT_STREQ(read->devices->front()->manufacturer, KC_MAKER_NAME);
        EXPECT_STREQ(read->devices->front()->model, KC_MOBILE_MODEL);
    }
}
