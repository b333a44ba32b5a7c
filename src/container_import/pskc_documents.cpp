#include "container_import/pskc_documents.h"

#include <cstdio>
#include <cstdlib>

#include "container_import/container_file.h"
#include "container_import/kc_words.h"
#include "container_import/pskc_elements.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"

namespace {

constexpr uint32_t T = XML_COLLECT_TEXT;

#define P10    KEYPROV_DRAFT_NAMESPACE
#define P      KEYPROV_PSKC_NAMESPACE
#define DS     XMLDSIG_NAMESPACE
#define XENC   XMLENC_NAMESPACE
#define XENC11 XMLENC11_NAMESPACE
#define PKCS5  PKCS5_NAMESPACE

// Rows of the elements whose words the writers share (no text collected).
#define DRAFT_ROW(element, value, name)                                                            \
    {                                                                                              \
        P10, name, element, 0                                                                      \
    }
#define RFC6030_ROW(element, value, name)                                                          \
    {                                                                                              \
        P, name, element, 0                                                                        \
    }

} // namespace

const xml_element_def pskc10_elements[] = {
    {P10, "KeyContainer", PSKC_KEY_CONTAINER, 0},
    {P10, "EncryptionKey", PSKC_ENCRYPTION_KEY, 0},
    {P10, "MACAlgorithm", PSKC_MAC_METHOD, T},
    {P10, "Device", PSKC_DEVICE, 0},
    {P10, "Signature", PSKC_SIGNATURE, 0},
    {P10, "KeyProperties", PSKC_KEY_PROPERTIES, 0},
    {DS, "KeyName", PSKC_KEY_NAME, T},
    {DS, "X509Data", PSKC_X509_DATA, 0},
    {DS, "X509Certificate", PSKC_X509_CERTIFICATE, T},
    {P10, "DeviceInfo", PSKC_DEVICE_INFO, 0},
    {P10, "Manufacturer", PSKC_MANUFACTURER, T},
    {P10, "SerialNo", PSKC_SERIAL_NO, T},
    {P10, "Model", PSKC_MODEL, T},
    {P10, "IssueNo", PSKC_ISSUE_NO, T},
    {P10, "DeviceBinding", PSKC_DEVICE_BINDING, T},
    {P10, "ExpiryDate", PSKC_EXPIRY_DATE, T},
    {P10, "StartDate", PSKC_START_DATE, T},
    {P10, "User", PSKC_USER, T},
    {P10, "Key", PSKC_KEY, 0},
    {P10, "Issuer", PSKC_ISSUER, T},
    {P10, "Usage", PSKC_USAGE, 0},
    {P10, "KeyProfileId", PSKC_KEY_PROFILE_ID, T},
    {P10, "FriendlyName", PSKC_FRIENDLY_NAME, T},
    {P10, "Data", PSKC_DATA, 0},
    {P10, "PINPolicy", PSKC_PIN_POLICY, 0},
    {P10, "MasterKeyId", PSKC_MASTER_KEY_ID, T},
    {P10, "UserId", PSKC_USER_ID, T},
    {P10, "PINUsageMode", PSKC_PIN_USAGE_MODE, 0},
    {P10, "MaxFailedAttempts", PSKC_MAX_FAILED_ATTEMPTS, T},
    {P10, "MinLength", PSKC_MIN_LENGTH, T},
    {P10, "MaxLength", PSKC_MAX_LENGTH, T},
    {P10, "Format", PSKC_FORMAT, T},
    KC_PIN_USAGE_MODES(DRAFT_ROW),
    {P10, "ChallengeFormat", PSKC_CHALLENGE_FORMAT, 0},
    {P10, "ResponseFormat", PSKC_RESPONSE_FORMAT, 0},
    {P10, "HARespFormat", PSKC_HA_RESP_FORMAT, 0},
    {P10, "PlainValue", PSKC_PLAIN_VALUE, T},
    {P10, "EncryptedValue", PSKC_ENCRYPTED_VALUE, 0},
    {P10, "ValueMAC", PSKC_VALUE_MAC, T},
    {XENC, "EncryptionMethod", PSKC_ENCRYPTION_METHOD, T},
    {XENC, "CipherData", PSKC_CIPHER_DATA, 0},
    {XENC, "CipherValue", PSKC_CIPHER_VALUE, T},
    KC_STANDARD_VALUE_ELEMENTS(DRAFT_ROW),
    KC_MAKER_VALUE_ELEMENTS(DRAFT_ROW),
    XML_ELEMENT_TABLE_END,
};

// KeyProfileId, KeyReference, KeyUsage and PINPolicy are left out on
// purpose: they change what a key is or how it may be used, and a key with
// policy the reader does not understand must not be used.
const xml_element_def pskc6030_elements[] = {
    {P, "KeyContainer", PSKC_KEY_CONTAINER, 0},
    {P, "EncryptionKey", PSKC_ENCRYPTION_KEY, 0},
    {P, "MACMethod", PSKC_MAC_METHOD, 0},
    {P, "KeyPackage", PSKC_DEVICE, 0},
    {DS, "KeyName", PSKC_KEY_NAME, T},
    {DS, "X509Data", PSKC_X509_DATA, 0},
    {DS, "X509Certificate", PSKC_X509_CERTIFICATE, T},
    {P, "MACKey", PSKC_MAC_KEY, 0},
    {XENC11, "DerivedKey", PSKC_DERIVED_KEY, 0},
    {XENC11, "KeyDerivationMethod", PSKC_KEY_DERIVATION_METHOD, 0},
    {PKCS5, "PBKDF2-params", PSKC_PBKDF2_PARAMS, 0},
    // The PKCS #5 schema declares the children of PBKDF2-params unqualified,
    // and RFC 6030 writes them so; both forms are read.
    {PKCS5, "Salt", PSKC_SALT, 0},
    {PKCS5, "Specified", PSKC_SPECIFIED, T},
    {PKCS5, "IterationCount", PSKC_ITERATION_COUNT, T},
    {PKCS5, "KeyLength", PSKC_KEY_LENGTH, T},
    {PKCS5, "PRF", PSKC_PRF, T},
    {"", "Salt", PSKC_SALT, 0},
    {"", "Specified", PSKC_SPECIFIED, T},
    {"", "IterationCount", PSKC_ITERATION_COUNT, T},
    {"", "KeyLength", PSKC_KEY_LENGTH, T},
    {"", "PRF", PSKC_PRF, T},
    {XENC11, "MasterKeyName", PSKC_MASTER_KEY_NAME, T},
    {XENC, "ReferenceList", PSKC_REFERENCE_LIST, 0},
    {XENC, "DataReference", PSKC_DATA_REFERENCE, 0},
    {P, "DeviceInfo", PSKC_DEVICE_INFO, 0},
    {P, "Manufacturer", PSKC_MANUFACTURER, T},
    {P, "SerialNo", PSKC_SERIAL_NO, T},
    {P, "Model", PSKC_MODEL, T},
    {P, "IssueNo", PSKC_ISSUE_NO, T},
    {P, "DeviceBinding", PSKC_DEVICE_BINDING, T},
    {P, "ExpiryDate", PSKC_EXPIRY_DATE, T},
    {P, "StartDate", PSKC_START_DATE, T},
    {P, "CryptoModuleInfo", PSKC_CRYPTO_MODULE_INFO, 0},
    {P, "Id", PSKC_CRYPTO_MODULE_ID, 0},
    {P, "Key", PSKC_KEY, 0},
    {P, "Issuer", PSKC_ISSUER, T},
    {P, "Data", PSKC_DATA, 0},
    {P, "UserId", PSKC_USER_ID, T},
    {P, "AlgorithmParameters", PSKC_ALGORITHM_PARAMETERS, 0},
    {P, "ChallengeFormat", PSKC_CHALLENGE_FORMAT, 0},
    {P, "ResponseFormat", PSKC_RESPONSE_FORMAT, 0},
    {P, "Suite", PSKC_SUITE, T},
    {P, "PlainValue", PSKC_PLAIN_VALUE, T},
    {P, "EncryptedValue", PSKC_ENCRYPTED_VALUE, 0},
    {P, "ValueMAC", PSKC_VALUE_MAC, T},
    {XENC, "EncryptionMethod", PSKC_ENCRYPTION_METHOD, T},
    {XENC, "CipherData", PSKC_CIPHER_DATA, 0},
    {XENC, "CipherValue", PSKC_CIPHER_VALUE, T},
    KC_STANDARD_VALUE_ELEMENTS(RFC6030_ROW),
    {P, "Policy", PSKC_POLICY, 0},
    XML_ELEMENT_TABLE_END,
};

namespace {

// Children a parent may hold, and the code of a child it may not.
struct nesting_rule {
    int32_t parent;
    // Stored in the reader's error field when a child is not in the list, so it tells the caller
    // in which part of the document the fault lies.
    int32_t code;
    // Points at one of the static lists below; the rule does not own it.
    const int32_t *children;
    std::size_t count;
};

// N comes from the array's type, so a child can be added to a list without touching a count.
template <std::size_t N>
constexpr nesting_rule rule(int32_t parent, int32_t code, const int32_t (&children)[N])
{
    return {parent, code, children, N};
}

// The lists from here to in_device_info are not tied to a dialect by name, and most serve both
// rule tables. A known element other than KeyContainer at the root gives KC_NOT_OF_KIND.
const int32_t in_root[] = {PSKC_KEY_CONTAINER};
const int32_t in_x509_data[] = {PSKC_X509_CERTIFICATE};
// Not in either rule table: check_value_child walks this list for the value elements of both
// dialects.
const int32_t in_value[] = {PSKC_PLAIN_VALUE, PSKC_ENCRYPTED_VALUE, PSKC_VALUE_MAC};
const int32_t in_encrypted_value[] = {PSKC_ENCRYPTION_METHOD, PSKC_CIPHER_DATA};
const int32_t in_cipher_data[] = {PSKC_CIPHER_VALUE};
// Used by the draft rules only; rfc_in_device_info repeats these seven and adds PSKC_USER_ID.
const int32_t in_device_info[] = {PSKC_MANUFACTURER, PSKC_SERIAL_NO,      PSKC_MODEL,
                                  PSKC_ISSUE_NO,     PSKC_DEVICE_BINDING, PSKC_EXPIRY_DATE,
                                  PSKC_START_DATE};

// Signature and KeyProperties may stand beside the devices in this dialect only; rfc_in_container
// has neither.
const int32_t draft_in_container[] = {PSKC_ENCRYPTION_KEY, PSKC_MAC_METHOD, PSKC_DEVICE,
                                      PSKC_SIGNATURE, PSKC_KEY_PROPERTIES};
const int32_t draft_in_encryption_key[] = {PSKC_KEY_NAME, PSKC_X509_DATA};
const int32_t draft_in_key_properties[] = {PSKC_EXPIRY_DATE, PSKC_START_DATE,     PSKC_ISSUER,
                                           PSKC_USAGE,       PSKC_KEY_PROFILE_ID, PSKC_DATA,
                                           PSKC_PIN_POLICY,  PSKC_MASTER_KEY_ID};
const int32_t draft_in_device[] = {PSKC_DEVICE_INFO, PSKC_USER, PSKC_KEY};
// Holds all that draft_in_key_properties allows, plus the friendly name and the user id. A
// property added to one list probably belongs in the other too.
const int32_t draft_in_key[] = {
    PSKC_EXPIRY_DATE,   PSKC_START_DATE, PSKC_ISSUER,     PSKC_USAGE,         PSKC_KEY_PROFILE_ID,
    PSKC_FRIENDLY_NAME, PSKC_DATA,       PSKC_PIN_POLICY, PSKC_MASTER_KEY_ID, PSKC_USER_ID};
const int32_t draft_in_pin_policy[] = {PSKC_PIN_USAGE_MODE, PSKC_MAX_FAILED_ATTEMPTS,
                                       PSKC_MIN_LENGTH, PSKC_MAX_LENGTH, PSKC_FORMAT};
const int32_t draft_in_pin_usage_mode[] = {PSKC_LOCAL, PSKC_PREPEND, PSKC_APPEND, PSKC_ALGORITHMIC};
const int32_t draft_in_usage[] = {PSKC_CHALLENGE_FORMAT, PSKC_RESPONSE_FORMAT, PSKC_HA_RESP_FORMAT};

// Data and the value elements have no row because pskc10_check_nesting settles them before it
// looks here. A parent without a row, such as PSKC_SIGNATURE, may hold no element of the table. A
// wrong child directly under KeyContainer gives KC_NOT_OF_KIND, the same code as a wrong root, and
// so also makes read_pskc_file try the other dialect.
const nesting_rule draft_rules[] = {
    rule(XML_ID_ROOT, KC_NOT_OF_KIND, in_root),
    rule(PSKC_KEY_CONTAINER, KC_NOT_OF_KIND, draft_in_container),
    rule(PSKC_ENCRYPTION_KEY, KC_NEST_ENCRYPTION_KEY, draft_in_encryption_key),
    rule(PSKC_X509_DATA, KC_NEST_ENCRYPTION_KEY, in_x509_data),
    rule(PSKC_KEY_PROPERTIES, KC_NEST_KEY_PROPERTIES, draft_in_key_properties),
    rule(PSKC_DEVICE, KC_NEST_DEVICE, draft_in_device),
    rule(PSKC_DEVICE_INFO, KC_NEST_DEVICE_INFO, in_device_info),
    rule(PSKC_KEY, KC_NEST_KEY, draft_in_key),
    rule(PSKC_PIN_POLICY, KC_NEST_KEY, draft_in_pin_policy),
    rule(PSKC_PIN_USAGE_MODE, KC_NEST_KEY, draft_in_pin_usage_mode),
    rule(PSKC_USAGE, KC_NEST_USAGE, draft_in_usage),
    rule(PSKC_ENCRYPTED_VALUE, KC_NEST_ENCRYPTED_VALUE, in_encrypted_value),
    rule(PSKC_CIPHER_DATA, KC_NEST_OTHER, in_cipher_data),
};

const int32_t rfc_in_container[] = {PSKC_ENCRYPTION_KEY, PSKC_MAC_METHOD, PSKC_DEVICE};
const int32_t rfc_in_mac_method[] = {PSKC_MAC_KEY};
// A derived key is possible in this dialect only; the draft list stops at the key name and the
// certificate data.
const int32_t rfc_in_encryption_key[] = {PSKC_KEY_NAME, PSKC_X509_DATA, PSKC_DERIVED_KEY};
const int32_t rfc_in_derived_key[] = {PSKC_KEY_DERIVATION_METHOD, PSKC_REFERENCE_LIST,
                                      PSKC_MASTER_KEY_NAME};
const int32_t rfc_in_reference_list[] = {PSKC_DATA_REFERENCE};
const int32_t rfc_in_derivation_method[] = {PSKC_PBKDF2_PARAMS};
const int32_t rfc_in_pbkdf2_params[] = {PSKC_SALT, PSKC_ITERATION_COUNT, PSKC_KEY_LENGTH, PSKC_PRF};
const int32_t rfc_in_salt[] = {PSKC_SPECIFIED};
const int32_t rfc_in_key_package[] = {PSKC_DEVICE_INFO, PSKC_CRYPTO_MODULE_INFO, PSKC_KEY};
const int32_t rfc_in_crypto_module_info[] = {PSKC_CRYPTO_MODULE_ID};
const int32_t rfc_in_device_info[] = {PSKC_MANUFACTURER, PSKC_SERIAL_NO,      PSKC_MODEL,
                                      PSKC_ISSUE_NO,     PSKC_DEVICE_BINDING, PSKC_EXPIRY_DATE,
                                      PSKC_START_DATE,   PSKC_USER_ID};
// The expiry and start dates are not allowed directly in a key here, as they are in the draft;
// they belong inside its Policy element.
const int32_t rfc_in_key[] = {PSKC_ISSUER, PSKC_DATA, PSKC_USER_ID, PSKC_ALGORITHM_PARAMETERS,
                              PSKC_POLICY};
// Usage and PINPolicy are not in this dialect's table; naming them here
// changes nothing.
const int32_t rfc_in_policy[] = {PSKC_EXPIRY_DATE, PSKC_START_DATE, PSKC_USAGE, PSKC_PIN_POLICY};
// The value elements are listed one by one, where the draft dialect accepts whatever
// is_pskc_value_element accepts.
const int32_t rfc_in_data[] = {PSKC_SECRET, PSKC_COUNTER, PSKC_TIME, PSKC_TIME_INTERVAL,
                               PSKC_TIME_DRIFT};
const int32_t rfc_in_algorithm_parameters[] = {PSKC_CHALLENGE_FORMAT, PSKC_RESPONSE_FORMAT,
                                               PSKC_SUITE};

// Data has a row here, unlike in the draft rules, but the value elements are still settled before
// the table is searched. MACKey takes the same children as EncryptedValue, a method and cipher
// data, and so shares its list and code.
const nesting_rule rfc_rules[] = {
    rule(XML_ID_ROOT, KC_NOT_OF_KIND, in_root),
    rule(PSKC_KEY_CONTAINER, KC_NOT_OF_KIND, rfc_in_container),
    rule(PSKC_MAC_METHOD, KC_NOT_OF_KIND, rfc_in_mac_method),
    rule(PSKC_ENCRYPTION_KEY, KC_NEST_ENCRYPTION_KEY, rfc_in_encryption_key),
    rule(PSKC_X509_DATA, KC_NEST_ENCRYPTION_KEY, in_x509_data),
    rule(PSKC_DERIVED_KEY, KC_NEST_ENCRYPTION_KEY, rfc_in_derived_key),
    rule(PSKC_REFERENCE_LIST, KC_NEST_ENCRYPTION_KEY, rfc_in_reference_list),
    rule(PSKC_KEY_DERIVATION_METHOD, KC_NEST_ENCRYPTION_KEY, rfc_in_derivation_method),
    rule(PSKC_PBKDF2_PARAMS, KC_NEST_ENCRYPTION_KEY, rfc_in_pbkdf2_params),
    rule(PSKC_SALT, KC_NEST_ENCRYPTION_KEY, rfc_in_salt),
    rule(PSKC_DEVICE, KC_NEST_DEVICE, rfc_in_key_package),
    rule(PSKC_CRYPTO_MODULE_INFO, KC_NEST_DEVICE, rfc_in_crypto_module_info),
    rule(PSKC_DEVICE_INFO, KC_NEST_DEVICE_INFO, rfc_in_device_info),
    rule(PSKC_KEY, KC_NEST_KEY, rfc_in_key),
    rule(PSKC_POLICY, KC_NEST_KEY, rfc_in_policy),
    rule(PSKC_DATA, KC_NEST_DATA, rfc_in_data),
    rule(PSKC_ALGORITHM_PARAMETERS, KC_NEST_USAGE, rfc_in_algorithm_parameters),
    rule(PSKC_MAC_KEY, KC_NEST_ENCRYPTED_VALUE, in_encrypted_value),
    rule(PSKC_ENCRYPTED_VALUE, KC_NEST_ENCRYPTED_VALUE, in_encrypted_value),
    rule(PSKC_CIPHER_DATA, KC_NEST_OTHER, in_cipher_data),
};

// The -1 only tells the XML reader to refuse the element; the reason travels in the error field.
// user is the pskc_reader that new_kc_reader registered, and without one the reason is lost but
// the refusal stands. A later refusal would overwrite an earlier code.
int reject(void *user, int32_t code)
{
    if (user != nullptr)
        static_cast<pskc_reader *>(user)->error = code;
    return -1;
}

int check_rules(const nesting_rule *rules, std::size_t count, void *user, int32_t parent,
                int32_t child)
{
    for (std::size_t i = 0; i < count; i++) {
        // The first row for a parent decides, so each parent should have just one row. KeyName
        // inside X509Data, for instance, finds the X509Data row, is not in its one-entry list, and
        // gives KC_NEST_ENCRYPTION_KEY.
        if (rules[i].parent != parent)
            continue;
        for (std::size_t j = 0; j < rules[i].count; j++)
            if (rules[i].children[j] == child)
                return 0;
        return reject(user, rules[i].code);
    }
    // Reached only when the parent has no row, for example an element inside Manufacturer.
    return reject(user, KC_NEST_OTHER);
}

// A value element holds its value in either form and the value's MAC.
int check_value_child(void *user, int32_t child)
{
    // PlainValue, EncryptedValue and ValueMAC pass in any order and number; neither repeats nor a
    // missing value are noticed here.
    for (int32_t allowed : in_value)
        if (allowed == child)
            return 0;
    return reject(user, KC_NEST_VALUE);
}

} // namespace

int pskc10_check_nesting(void *reader, int32_t parent_id, int32_t child_id)
{
    // Data and the value elements come before the table because the draft has many value elements,
    // and one predicate covers them both as children and as parents. Counter inside Data passes
    // the first test, and PlainValue inside Counter passes the second.
    if (parent_id == PSKC_DATA)
        return is_pskc_value_element(child_id) ? 0 : reject(reader, KC_NEST_DATA);
    if (is_pskc_value_element(parent_id))
        return check_value_child(reader, child_id);
    return check_rules(draft_rules, sizeof draft_rules / sizeof draft_rules[0], reader, parent_id,
                       child_id);
}

int pskc_check_nesting(void *reader, int32_t parent_id, int32_t child_id)
{
    // Data needs no test of its own here, as rfc_rules has a row for it. Value elements must still
    // be caught first: they have no row and would end in KC_NEST_OTHER.
    if (is_pskc_value_element(parent_id))
        return check_value_child(reader, child_id);
    return check_rules(rfc_rules, sizeof rfc_rules / sizeof rfc_rules[0], reader, parent_id,
                       child_id);
}

int new_kc_reader(pskc_reader **out, xml_validator_fn validator, xml_start_fn start, xml_end_fn end,
                  const xml_element_def *table)
{
    if (out == nullptr)
        return KC_NO_READER;
    *out = nullptr;
    // Zeroed memory makes each pointer in the reader start as NULL, which lets free_pskc_reader
    // run on a half-built one below.
    pskc_reader *reader = static_cast<pskc_reader *>(alloc_zeroed(sizeof(pskc_reader)));
    int rc = xml_reader_new(&reader->xml);
    if (rc == KC_OK)
        rc = xml_reader_add_handlers(reader->xml, table, validator, start, end, reader);
    // Whichever step failed, the caller sees only KC_READER_CREATE, and *out stays NULL.
    if (rc != KC_OK) {
        free_pskc_reader(&reader);
        return KC_READER_CREATE;
    }
    *out = reader;
    return KC_OK;
}

int kc_reader_set_container(pskc_reader *reader, key_container *kc)
{
    if (reader == nullptr)
        return KC_NO_READER;
    if (kc == nullptr)
        return KC_NO_RECORD;
    // The container is borrowed: free_pskc_reader does not release it, so it has to outlive the
    // feeding.
    reader->kc = kc;
    return KC_OK;
}

int kc_reader_set_callback(pskc_reader *reader, package_callback fn, void *user)
{
    if (reader == nullptr)
        return KC_NO_READER;
    // A null fn is accepted, and the plain readers at the end rely on that. user is kept as given
    // and stays the caller's.
    reader->callback = fn;
    reader->callback_user = user;
    return KC_OK;
}

void kc_reader_feed(pskc_reader *reader, const char *bytes, std::size_t len)
{
    // Feeding reports nothing back; kc_reader_ok and kc_reader_error_text tell how it went.
    if (reader != nullptr)
        xml_reader_feed(reader->xml, bytes, len);
}

int kc_reader_ok(const pskc_reader *reader)
{
    // A missing reader counts as not ok.
    return reader != nullptr ? xml_reader_ok(reader->xml) : 0;
}

const char *kc_reader_error_text(const pskc_reader *reader)
{
    return reader != nullptr ? xml_reader_error_text(reader->xml) : "";
}

void free_pskc_reader(pskc_reader **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    pskc_reader *reader = *p;
    // The XML reader was given this struct as its handler state, so it goes before the struct and
    // the records in it.
    xml_reader_free(reader->xml);
    free_key_properties(&reader->properties);
    free_pskc_device(&reader->device);
    free_pskc_key(&reader->key);
    free_data_item(&reader->data);
    // The spare records are separate from the ones above and may own memory of their own, so both
    // sets are released.
    free_pskc_device(&reader->spare_device);
    free_pskc_key(&reader->spare_key);
    free_data_item(&reader->spare_data);
    std::free(reader->usage);
    // The key id hangs off the pin record, so it is released first, and only when a pin record
    // exists.
    if (reader->pin != nullptr)
        std::free(reader->pin->pin_key_id);
    std::free(reader->pin);
    std::free(reader);
    *p = nullptr;
}

int read_key_container_file(const char *path, key_container *kc, xml_validator_fn validator,
                            xml_start_fn start, xml_end_fn end, const xml_element_def *table,
                            package_callback fn, void *user)
{
    if (kc == nullptr)
        return KC_NO_RECORD;
    if (path == nullptr || *path == '\0')
        return KC_NO_PATH;
    // The file is opened before the reader is built, so a wrong path costs no set-up and gives its
    // own code.
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr)
        return KC_FILE_OPEN;

    pskc_reader *reader = nullptr;
    int rc = new_kc_reader(&reader, validator, start, end, table);
    if (rc != KC_OK) {
        std::fclose(file);
        return rc;
    }
    // The two results are not looked at, because both calls fail only on a null reader or
    // container and neither is null here.
    kc_reader_set_container(reader, kc);
    kc_reader_set_callback(reader, fn, user);

    // reader->error is the field in which reject leaves its code, so the result can name the
    // nesting fault. The reader may be freed only after this call.
    rc = feed_container_file(file, reader->xml, reader->error);
    free_pskc_reader(&reader);
    std::fclose(file);
    return rc;
}

int read_pskc10_file(const char *path, key_container *kc, package_callback fn, void *user)
{
    return read_key_container_file(path, kc, pskc10_check_nesting, pskc10_start_element,
                                   pskc10_end_element, pskc10_elements, fn, user);
}

int read_pskc6030_file(const char *path, key_container *kc, package_callback fn, void *user)
{
    return read_key_container_file(path, kc, pskc_check_nesting, pskc6030_start_element,
                                   pskc6030_end_element, pskc6030_elements, fn, user);
}

int read_pskc_file(const char *path, key_container *kc, package_callback fn, void *user)
{
    int rc = read_pskc10_file(path, kc, fn, user);
    // Every other outcome is final, success included: a draft document with a fault deeper down,
    // such as KC_NEST_KEY, is not tried again as RFC 6030.
    if (rc != KC_NOT_OF_KIND)
        return rc;
    // The first attempt may have stored something in the container before it gave up, so it is
    // emptied before the file is opened and read again from the start.
    clear_key_container(kc);
    return read_pskc6030_file(path, kc, fn, user);
}

int read_pskc10_file_plain(const char *path, key_container *kc)
{
    // Without a callback the result reaches the caller through kc and the returned code only; the
    // same goes for the two functions below.
    return read_pskc10_file(path, kc, nullptr, nullptr);
}

int read_pskc6030_file_plain(const char *path, key_container *kc)
{
    return read_pskc6030_file(path, kc, nullptr, nullptr);
}

int read_pskc_file_plain(const char *path, key_container *kc)
{
    return read_pskc_file(path, kc, nullptr, nullptr);
}
