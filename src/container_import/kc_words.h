// The words that the readers read and the writers write, one table each:
// reader and writer loop over the same rows, so that a word cannot be
// known to one side only. Words are compared exactly.
#ifndef VARNOK_CONTAINER_IMPORT_KC_WORDS_H
#define VARNOK_CONTAINER_IMPORT_KC_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "container_import/kc_model.h"
#include "container_import/pskc_documents.h"

struct kc_word {
    uint32_t value;
    const char *word;
};

// The draft Usage attributes (usage_flags), in the order they are written.
inline constexpr kc_word usage_flag_words[] = {
    {USAGE_OTP, "OTP"},         {USAGE_CR, "CR"},         {USAGE_INTEGRITY, "Integrity"},
    {USAGE_ENCRYPT, "Encrypt"}, {USAGE_UNLOCK, "Unlock"}, {USAGE_HAOTP, "HAOTP"},
    {USAGE_UNLOCK2, "Unlock2"}, {USAGE_UPDATE, "Update"},
};

// value_encoding: the Format and Encoding attributes, the PIN Format text.
inline constexpr kc_word encoding_words[] = {
    {ENC_DECIMAL, "DECIMAL"}, {ENC_HEXADECIMAL, "HEXADECIMAL"}, {ENC_ALPHANUMERIC, "ALPHANUMERIC"},
    {ENC_BASE64, "BASE64"},   {ENC_BINARY, "BINARY"},           {ENC_ALPHA, "ALPHA"},
};

// The UpdateMode value: the record's update_mode.
inline constexpr kc_word update_mode_words[] = {
    {1, "mutual-1"}, {2, "token-1"}, {3, "server-1"}, {4, "server-2"}, {5, "token-2"},
};

// The PUKMode and PUK2Mode values: the record's puk_mode and puk2_mode.
inline constexpr kc_word puk_mode_words[] = {{1, "time"}, {2, "cr"}};

// The tokenxml cipher attribute of encryptionkey, seed and seedfactor.
inline constexpr kc_word tokenxml_cipher_words[] = {
    {CIPHER_NONE, "plain"},
    {CIPHER_TRIPLEDES_CBC, "tripledes-cbc"},
    {CIPHER_AES128_CBC, "aes128-cbc"},
    {CIPHER_AES192_CBC, "aes192-cbc"},
    {CIPHER_AES256_CBC, "aes256-cbc"},
    {CIPHER_RSA_1_5, "rsa-1_5"},
};

constexpr char KC_TRUE[] = "true";                 // the value of a set flag attribute
constexpr char KC_MAKER_NAME[] = "Veltrax";        // Manufacturer of the devices we write
constexpr char KC_MOBILE_MODEL[] = "mobile-token"; // Model of a mobile-phone token
constexpr char TOKENXML_NOSPEC[] = "nospec";       // specid of a token with its own parameters

// The word of a value; NULL when the table has none.
template <std::size_t N>
const char *kc_word_of(const kc_word (&table)[N], uint32_t value)
{
    for (const kc_word &w : table)
        if (w.value == value)
            return w.word;
    return nullptr;
}

// Whether the len bytes at text are one of the words, exactly; its value
// in *value.
template <std::size_t N>
bool kc_value_of(const kc_word (&table)[N], const char *text, std::size_t len, uint32_t *value)
{
    for (const kc_word &w : table)
        if (std::strlen(w.word) == len && std::memcmp(w.word, text, len) == 0) {
            *value = w.value;
            return true;
        }
    return false;
}

// An element of the PSKC vocabulary and the number it stands for. The rows
// are X(element id, value, name) lists, rows separated by commas, which
// the element tables of the readers expand too.
struct kc_element_word {
    int32_t element;
    uint32_t value;
    const char *name;
};

// The value elements of Data with their data_value_index slots, in element
// order, which is the order of every Data element written: those of both
// dialects, then the maker's draft ones.
#define KC_STANDARD_VALUE_ELEMENTS(X)                                                              \
    X(PSKC_SECRET, DV_SECRET, "Secret"), X(PSKC_COUNTER, DV_COUNTER, "Counter"),                   \
        X(PSKC_TIME, DV_TIME, "Time"), X(PSKC_TIME_INTERVAL, DV_TIME_INTERVAL, "TimeInterval"),    \
        X(PSKC_TIME_DRIFT, DV_TIME_DRIFT, "TimeDrift")
#define KC_MAKER_VALUE_ELEMENTS(X)                                                                 \
    X(PSKC_PUK_INTERVAL, DV_PUK_INTERVAL, "PUKInterval"),                                          \
        X(PSKC_PUK2_INTERVAL, DV_PUK2_INTERVAL, "PUK2Interval"),                                   \
        X(PSKC_UP_RESP_LEN, DV_UP_RESP_LEN, "UpRespLen"), X(PSKC_NUMBER, DV_NUMBER, "Number"),     \
        X(PSKC_RCOUNTER, DV_RCOUNTER, "RCounter"), X(PSKC_CCOUNTER, DV_CCOUNTER, "CCounter"),      \
        X(PSKC_ROW_START, DV_ROW_START, "RowStart"), X(PSKC_COL_START, DV_COL_START, "ColStart"),  \
        X(PSKC_PUK_MODE, DV_PUK_MODE, "PUKMode"), X(PSKC_PUK_LEN, DV_PUK_LEN, "PUKLen"),           \
        X(PSKC_PUK2_MODE, DV_PUK2_MODE, "PUK2Mode"), X(PSKC_PUK2_LEN, DV_PUK2_LEN, "PUK2Len"),     \
        X(PSKC_UPDATE_MODE, DV_UPDATE_MODE, "UpdateMode"),                                         \
        X(PSKC_UPDATE_LIMIT, DV_UPDATE_LIMIT, "UpdateLimit"),                                      \
        X(PSKC_MAX_COUNTER, DV_MAX_COUNTER, "MaxCounter")

// The draft PINUsageMode children with their pin_usage_mode bits, in the
// order the writer looks for the one it writes.
#define KC_PIN_USAGE_MODES(X)                                                                      \
    X(PSKC_LOCAL, PIN_USAGE_LOCAL, "Local"), X(PSKC_PREPEND, PIN_USAGE_PREPEND, "Prepend"),        \
        X(PSKC_APPEND, PIN_USAGE_APPEND, "Append"),                                                \
        X(PSKC_ALGORITHMIC, PIN_USAGE_ALGORITHMIC, "Algorithmic")

#define KC_ELEMENT_WORD(element, value, name)                                                      \
    {                                                                                              \
        element, value, name                                                                       \
    }
inline constexpr kc_element_word value_elements[] = {
    KC_STANDARD_VALUE_ELEMENTS(KC_ELEMENT_WORD),
    KC_MAKER_VALUE_ELEMENTS(KC_ELEMENT_WORD),
};
inline constexpr kc_element_word pin_usage_modes[] = {KC_PIN_USAGE_MODES(KC_ELEMENT_WORD)};
#undef KC_ELEMENT_WORD

#endif
