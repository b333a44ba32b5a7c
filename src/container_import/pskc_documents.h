// PSKC key containers in the draft dialect (urn:ietf:params:xml:ns:keyprov:
// pskc:1.0, with the maker's extension elements) and in RFC 6030: element
// vocabulary, nesting rules, reader state and the file readers.
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_DOCUMENTS_H
#define VARNOK_CONTAINER_IMPORT_PSKC_DOCUMENTS_H

#include <cstddef>
#include <cstdint>

#include "container_import/kc_model.h"
#include "container_import/result_codes.h"
#include "container_import/xml_reader.h"

// Element ids; both dialects use the same id for the same element.
enum pskc_element_id : int32_t {
    PSKC_KEY_CONTAINER = 256,
    PSKC_ENCRYPTION_KEY = 257,
    PSKC_MAC_METHOD = 258, // draft MACAlgorithm, RFC 6030 MACMethod
    PSKC_DEVICE = 259,     // draft Device, RFC 6030 KeyPackage
    PSKC_SIGNATURE = 260,
    PSKC_KEY_PROPERTIES = 261,
    PSKC_KEY_NAME = 272,
    PSKC_X509_DATA = 273,
    PSKC_X509_CERTIFICATE = 274,
    PSKC_MAC_KEY = 275,
    PSKC_DERIVED_KEY = 276,
    PSKC_KEY_DERIVATION_METHOD = 277,
    PSKC_PBKDF2_PARAMS = 278,
    PSKC_SALT = 279,
    PSKC_SPECIFIED = 280,
    PSKC_ITERATION_COUNT = 281,
    PSKC_KEY_LENGTH = 282,
    PSKC_PRF = 283,
    PSKC_MASTER_KEY_NAME = 284,
    PSKC_REFERENCE_LIST = 285, // xenc:ReferenceList under DerivedKey, ignored
    PSKC_DATA_REFERENCE = 286,
    PSKC_DEVICE_INFO = 352,
    PSKC_MANUFACTURER = 353,
    PSKC_SERIAL_NO = 354,
    PSKC_MODEL = 355,
    PSKC_ISSUE_NO = 356,
    PSKC_DEVICE_BINDING = 357,
    PSKC_EXPIRY_DATE = 358,
    PSKC_START_DATE = 359,
    PSKC_USER = 360,
    PSKC_CRYPTO_MODULE_INFO = 361, // RFC 6030, ignored
    PSKC_CRYPTO_MODULE_ID = 362,
    PSKC_KEY = 368,
    PSKC_ISSUER = 369,
    PSKC_USAGE = 370,
    PSKC_KEY_PROFILE_ID = 371,
    PSKC_FRIENDLY_NAME = 372,
    PSKC_DATA = 373,
    PSKC_PIN_POLICY = 374,
    PSKC_MASTER_KEY_ID = 375,
    PSKC_USER_ID = 376,
    PSKC_ALGORITHM_PARAMETERS = 377,
    PSKC_PIN_USAGE_MODE = 396,
    PSKC_MAX_FAILED_ATTEMPTS = 397,
    PSKC_MIN_LENGTH = 398,
    PSKC_MAX_LENGTH = 399,
    PSKC_FORMAT = 400,
    PSKC_LOCAL = 419,
    PSKC_PREPEND = 420,
    PSKC_APPEND = 421,
    PSKC_ALGORITHMIC = 422,
    PSKC_CHALLENGE_FORMAT = 431,
    PSKC_RESPONSE_FORMAT = 432,
    PSKC_HA_RESP_FORMAT = 433,
    PSKC_SUITE = 434,
    PSKC_PLAIN_VALUE = 442,
    PSKC_ENCRYPTED_VALUE = 443,
    PSKC_VALUE_MAC = 444,
    PSKC_ENCRYPTION_METHOD = 454,
    PSKC_CIPHER_DATA = 455,
    PSKC_CIPHER_VALUE = 456,
    // The value elements of Data, in this order; 481 on are the maker's.
    PSKC_SECRET = 476,
    PSKC_COUNTER = 477,
    PSKC_TIME = 478,
    PSKC_TIME_INTERVAL = 479,
    PSKC_TIME_DRIFT = 480,
    PSKC_PUK_INTERVAL = 481,
    PSKC_PUK2_INTERVAL = 482,
    PSKC_UP_RESP_LEN = 483,
    PSKC_NUMBER = 484,
    PSKC_RCOUNTER = 485,
    PSKC_CCOUNTER = 486,
    PSKC_ROW_START = 487,
    PSKC_COL_START = 488,
    PSKC_PUK_MODE = 489,
    PSKC_PUK_LEN = 490,
    PSKC_PUK2_MODE = 491,
    PSKC_PUK2_LEN = 492,
    PSKC_UPDATE_MODE = 493,
    PSKC_UPDATE_LIMIT = 494,
    PSKC_MAX_COUNTER = 495,
    PSKC_POLICY = 507,
};

inline bool is_pskc_value_element(int32_t id)
{
    return id >= PSKC_SECRET && id <= PSKC_MAX_COUNTER;
}

// Element tables, each ending with XML_ELEMENT_TABLE_END.
extern const xml_element_def pskc10_elements[];
extern const xml_element_def pskc6030_elements[];

// Called at the end of every Device / KeyPackage with the finished device;
// it answers a package_answer: PACKAGE_STOP stops the read
// (KC_CALLBACK_STOPPED), PACKAGE_DROP has the reader release the device,
// any other answer keeps it in the container.
typedef int (*package_callback)(void *user, key_container *kc, pskc_device *device);

// The state of one reading attempt; the handlers of both dialects work on it.
struct pskc_reader {
    xml_reader *xml;
    key_container *kc;          // being filled; not owned
    key_properties *properties; // records under construction, owned until
    pskc_device *device;        // handed on
    pskc_key *key;
    data_item *data;
    key_usage *usage;          // draft Usage block
    pin_policy *pin;           // draft PINPolicy block
    package_callback callback; // NULL: every device is kept
    void *callback_user;
    // Emptied records of a dropped device, owned, for the next package.
    pskc_device *spare_device;
    pskc_key *spare_key;
    data_item *spare_data;
    uint32_t packages; // Device / KeyPackage elements ended so far
    bool value_held;   // the value element being read has its PlainValue or EncryptedValue
    int32_t error;     // kc_result, KC_OK while none
};

// Validators and handlers take the reader state as their user argument.
// KC_NO_READER for a NULL out; KC_READER_CREATE (*out NULL) when the XML
// reader cannot be made; else KC_OK with a reader that has one handler set.
int new_kc_reader(pskc_reader **out, xml_validator_fn validator, xml_start_fn start, xml_end_fn end,
                  const xml_element_def *table);
// KC_NO_READER for a NULL reader, KC_NO_RECORD for a NULL container.
int kc_reader_set_container(pskc_reader *reader, key_container *kc);
// KC_NO_READER for a NULL reader.
int kc_reader_set_callback(pskc_reader *reader, package_callback fn, void *user);
void kc_reader_feed(pskc_reader *reader, const char *bytes, std::size_t len);
int kc_reader_ok(const pskc_reader *reader);
const char *kc_reader_error_text(const pskc_reader *reader);
// Releases the XML reader, every record still under construction and the
// callback pair; the container is not touched. Accepts NULL.
void free_pskc_reader(pskc_reader **p);

// Nesting rules of the dialects: 0 accepts child_id under parent_id, -1
// rejects it and sets the reader's error code to the parent's code.
int pskc10_check_nesting(void *reader, int32_t parent_id, int32_t child_id);
int pskc_check_nesting(void *reader, int32_t parent_id, int32_t child_id);

// Reads the file at path into kc in chunks of 8192 bytes. KC_NO_RECORD for
// a NULL container, KC_NO_PATH for a NULL or empty path, KC_FILE_OPEN when
// the file cannot be opened, KC_FILE_READ when reading it fails; otherwise
// the code the validator, a handler or the callback set, KC_NOT_OF_KIND
// when the XML failed without one, KC_OK for a document read to its end.
// fn may be NULL (every device is kept).
int read_key_container_file(const char *path, key_container *kc, xml_validator_fn validator,
                            xml_start_fn start, xml_end_fn end, const xml_element_def *table,
                            package_callback fn, void *user);
int read_pskc10_file(const char *path, key_container *kc, package_callback fn, void *user);
int read_pskc6030_file(const char *path, key_container *kc, package_callback fn, void *user);
// The draft dialect first; on KC_NOT_OF_KIND the container is cleared and
// read as RFC 6030, whose answer is the answer.
int read_pskc_file(const char *path, key_container *kc, package_callback fn, void *user);
int read_pskc10_file_plain(const char *path, key_container *kc);
int read_pskc6030_file_plain(const char *path, key_container *kc);
int read_pskc_file_plain(const char *path, key_container *kc);

#endif
