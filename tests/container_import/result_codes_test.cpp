// The result codes of the container code: every name keeps the number the
// shared numbering gives it (names of one number are meanings of one
// answer), every number has its text, and the PSKC reader's refusals state
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "container_import/kc_model.h"
#include "container_import/pskc_documents.h"
#include "container_import/pskc_elements.h"
#include "container_import/pskc_import_context.h"
#include "container_import/result_codes.h"

namespace {

// One row pairs a constant with the number expected of it. The NUMBER macro fills name and value
// from the same token, so a row cannot print one constant's name while checking another.
struct named_number {
    const char *name;
    // The constant as the headers define it; number is typed by hand, so renumbering a header
    // shows up as a difference between the two.
    int value;
    int number; // as the shared numbering gives it
};

// clang-format off
#define NUMBER(name, number) {#name, name, number}
// clang-format on

// Every result-code name, with the number callers and stored answers rely
// on.
const named_number codes[] = {
    NUMBER(KC_OK, 0),
    NUMBER(KC_NO_RECORD, 1),
    NUMBER(KC_NO_PATH, 2),
    NUMBER(KC_FILE_OPEN, 3),
    NUMBER(KC_FILE_READ, 3),
    NUMBER(KC_FILE_WRITE, 4),
    NUMBER(KC_DOCUMENT_TOO_LARGE, 4),
    NUMBER(KC_NO_READER, 5),
    NUMBER(KC_CIPHER_UNSUITED, 7),
    NUMBER(KC_BAD_PROTECTION_TYPE, 7),
    NUMBER(KC_CIPHER_CHANGED, 7),
    NUMBER(KC_NO_KEY_NAME, 8),
    NUMBER(KC_NO_PROTECTION, 9),
    NUMBER(KC_NO_KEY, 9),
    NUMBER(KC_KEY_FILE_UNNAMED, 10),
    NUMBER(KC_KEY_FILE_UNUSABLE, 10),
    NUMBER(KC_KEY_NOT_RSA, 10),
    NUMBER(KC_KEY_FILE_OPEN, 11),
    NUMBER(KC_KEY_PLACE_TAKEN, 11),
    NUMBER(KC_KEY_FILE_SHORT, 12),
    NUMBER(KC_NO_DATA, 13),
    NUMBER(KC_NO_ENCRYPT_OUTPUT, 14),
    NUMBER(KC_NO_DECRYPT_OUTPUT, 15),
    NUMBER(KC_BASE64_ENCODE, 16),
    NUMBER(KC_RANDOM_FAILED, 17),
    NUMBER(KC_BAD_CIPHER_TEXT, 18),
    NUMBER(KC_BAD_PLAIN_VALUE, 19),
    NUMBER(KC_BAD_NUMBER_VALUE, 19),
    NUMBER(KC_BAD_PADDING, 19),
    NUMBER(KC_NO_MAC_OUTPUT, 20),
    NUMBER(KC_MAC_MISMATCH, 21),
    NUMBER(KC_NO_MAC_KEY, 21),
    NUMBER(KC_BAD_CERTIFICATE, 22),
    NUMBER(KC_BAD_PRIVATE_KEY, 23),
    NUMBER(KC_KEY_NOT_CERTIFIED, 24),
    NUMBER(KC_RSA_ENCRYPT, 25),
    NUMBER(KC_RSA_DECRYPT, 26),
    NUMBER(KC_BAD_VALUE_SIZE, 27),
    NUMBER(KC_DECRYPTOR_FAILED, 27),
    NUMBER(KC_READER_CREATE, 32),
    NUMBER(KC_NOT_OF_KIND, 33),
    NUMBER(KC_TEXT_TOO_LONG, 33),
    NUMBER(KC_NEST_ENCRYPTION_KEY, 34),
    NUMBER(KC_ENCRYPTION_KEY_AFTER_PACKAGE, 34),
    NUMBER(KC_EMPTY_KEY_TEXT, 34),
    NUMBER(KC_BAD_ITERATION_COUNT, 34),
    NUMBER(KC_BAD_SALT, 34),
    NUMBER(KC_KEY_DERIVATION_FAILED, 34),
    NUMBER(KC_NEST_KEY_PROPERTIES, 35),
    NUMBER(KC_NEST_DEVICE, 36),
    NUMBER(KC_CALLBACK_STOPPED, 36),
    NUMBER(KC_NEST_DEVICE_INFO, 37),
    NUMBER(KC_NEST_KEY, 38),
    NUMBER(KC_NEST_DATA, 39),
    NUMBER(KC_REPEATED_VALUE, 39),
    NUMBER(KC_NEST_USAGE, 40),
    NUMBER(KC_NEST_ENCRYPTED_VALUE, 41),
    NUMBER(KC_NEST_VALUE, 42),
    NUMBER(KC_REPEATED_VALUE_FORM, 42),
    NUMBER(KC_NEST_OTHER, 64),
    NUMBER(KC_BAD_VERSION, 65),
    NUMBER(KC_VERSION_UNWRITABLE, 65),
    NUMBER(KC_MODE_UNSUPPORTED, 66),
    NUMBER(KC_CLEAR_SECRET_REFUSED, 66),
    NUMBER(KC_PROTECTION_CHANGED, 66),
    NUMBER(KC_BAD_MAC_ALGORITHM, 67),
    NUMBER(KC_MAC_METHOD_AFTER_PACKAGE, 67),
    NUMBER(KC_NO_CIPHER_WORD, 67),
    NUMBER(KC_NO_SPEC_ID, 67),
    NUMBER(KC_NO_TOKEN_SERIAL, 67),
    NUMBER(KC_NO_PHYSICAL_TYPE, 67),
    NUMBER(KC_BAD_KEY_PROPERTIES, 69),
    NUMBER(KC_NO_KEY_PROPERTIES, 69),
    NUMBER(KC_NO_DEVICE, 80),
    NUMBER(KC_TOKEN_UNWRITABLE, 80),
    NUMBER(KC_BAD_KEY, 81),
    NUMBER(KC_VALUE_OUTSIDE_DATA, 81),
    NUMBER(KC_BAD_FORMAT_VALUE, 81),
    NUMBER(KC_FORMAT_UNWRITABLE, 81),
    NUMBER(KC_TEXT_UNWRITABLE, 81),
    NUMBER(KC_BAD_ENC_METHOD, 82),
    NUMBER(KC_ENC_METHOD_CHANGED, 82),
    NUMBER(KC_NO_PROPERTIES_ID, 83),
    NUMBER(KC_NO_ALGORITHM_ID, 84),
    NUMBER(KC_BAD_FORMAT, 85),
    NUMBER(KC_NO_RECORDS, 86),
    NUMBER(KC_NO_OUTPUT_LIST, 86),
    NUMBER(KC_FILTER_STOPPED, 96),
};

// The answers of the per-package, per-token and record-filter callbacks.
const named_number callback_answers[] = {
    NUMBER(PACKAGE_KEEP, 0), NUMBER(PACKAGE_STOP, -1), NUMBER(PACKAGE_DROP, -2),
    NUMBER(FILTER_KEEP, 0),  NUMBER(FILTER_STOP, 1),   NUMBER(FILTER_DROP, 2),
};

#undef NUMBER

// The answer of kc_result_text for a number that no code has. Every real code must have a text
// other than this one.
const std::string unknown = "unknown result code";

// Compares the constants one by one. Names may share a number, as KC_FILE_OPEN and KC_FILE_READ
// share 3, so the check runs by name and a failure prints the name that moved.
TEST(ResultCodes, NamesKeepTheirNumbers)
{
    for (const named_number &c : codes)
        EXPECT_EQ(c.value, c.number) << c.name;
    for (const named_number &a : callback_answers)
        EXPECT_EQ(a.value, a.number) << a.name;
}

// Works from the table above, so a code added to the headers and given a text must also get a row
// there. Without one, its number counts as unknown here and the test fails.
TEST(ResultCodes, EveryCodeAndNoOtherNumberHasItsOwnText)
{
    // The set folds names of one number together: the three names for 7 leave one entry, and with
    // it one expected text.
    std::set<int> numbers;
    for (const named_number &c : codes)
        numbers.insert(c.value);
    // Remembers which number first produced a text, to catch two numbers that share one.
    std::map<std::string, int> number_of_text;
    // The range spans the codes 0 to 96 with a wide margin on both sides. It also meets the gaps
    // inside, such as 6 and 28 to 31, and the negative callback answers, which are no result codes
    // and must read as unknown.
    for (int n = -1000; n <= 1000; n++) {
        const std::string text = kc_result_text(n);
        if (numbers.count(n) == 0) {
            EXPECT_EQ(text, unknown) << n;
            continue;
        }
        EXPECT_NE(text, unknown) << n;
        EXPECT_FALSE(text.empty()) << n;
        // emplace leaves an existing entry alone. If the text was already there, fresh is false
        // and at points to the number that had it first, so the message can name both.
        const auto [at, fresh] = number_of_text.emplace(text, n);
        EXPECT_TRUE(fresh) << n << " and " << at->second << " share \"" << text << "\"";
    }
    // The ends of the int range lie outside the loop; a lookup that used the number as an index
    // without a range check would go wrong here.
    EXPECT_EQ(kc_result_text(INT32_MIN), unknown);
    EXPECT_EQ(kc_result_text(INT32_MAX), unknown);
}

// A refusal of the PSKC handlers states its code and the code's text.
TEST(ResultCodes, ReaderRefusalStatesTheText)
{
    // The first document lacks the Version attribute. The second places an EncryptionKey after its
    // devices, on a later line, so that the line number in the message is tested as well.
    const struct {
        const char *document;
        int code;
        // The element the message must open with: the one being read when the refusal came.
        const char *element;
    } cases[] = {
        {"<KeyContainer xmlns='urn:ietf:params:xml:ns:keyprov:pskc:1.0'/>", KC_BAD_VERSION,
         "KeyContainer"},
        {"<KeyContainer xmlns='urn:ietf:params:xml:ns:keyprov:pskc:1.0' Version='1.0'>\n"
         "<Device><Key KeyId='1'/></Device><Device/>\n<EncryptionKey/></KeyContainer>",
         KC_ENCRYPTION_KEY_AFTER_PACKAGE, "EncryptionKey"},
    };
    for (const auto &c : cases) {
        key_container *kc = nullptr;
        ASSERT_EQ(new_key_container(&kc), KC_OK);
        pskc_reader *reader = nullptr;
        ASSERT_EQ(new_kc_reader(&reader, pskc10_check_nesting, pskc10_start_element,
                                pskc10_end_element, pskc10_elements),
                  KC_OK);
        kc_reader_set_container(reader, kc);
        const std::string doc = c.document;
        // The return value is not looked at, since the refusal stays in the reader, where error
        // and the error text are read below.
        kc_reader_feed(reader, doc.data(), doc.size());
        // A feed of length 0 ends the document.
        kc_reader_feed(reader, "", 0);
        EXPECT_EQ(reader->error, c.code) << c.document;
        const std::string line = std::to_string(std::count(doc.begin(), doc.end(), '\n') + 1);
        EXPECT_EQ(kc_reader_error_text(reader), std::string(c.element) + " refused with code " +
                                                    std::to_string(c.code) + " (" +
                                                    kc_result_text(c.code) + ") at line " + line);
        // The reader was handed the container, so it is released before the container is.
        free_pskc_reader(&reader);
        free_key_container(&kc);
    }
}

} // namespace
