// The in-memory key container: what the PSKC readers build from a document,
// what the import turns into import records, and what the writers put out.
// Records are zero-filled when made (every text NULL, every number 0); each
// owns its texts (heap copies, an empty text kept as NULL) and its lists
// (heap vectors that own their records). Every free function takes the
// address of the pointer, accepts NULL, releases what the record owns and
// sets the pointer to NULL. Secrets are wiped before their memory goes back.
#ifndef VARNOK_CONTAINER_IMPORT_KC_MODEL_H
#define VARNOK_CONTAINER_IMPORT_KC_MODEL_H

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "varnok_settings.h"

// Identifiers of the standards the containers use.
#define KEYPROV_PSKC_NAMESPACE  "urn:ietf:params:xml:ns:keyprov:pskc"
#define KEYPROV_DRAFT_NAMESPACE "urn:ietf:params:xml:ns:keyprov:pskc:1.0"
#define XMLDSIG_NAMESPACE       "http://www.w3.org/2000/09/xmldsig#"
#define XMLENC_NAMESPACE        "http://www.w3.org/2001/04/xmlenc#"
#define XMLENC11_NAMESPACE      "http://www.w3.org/2009/xmlenc11#"
#define PKCS5_NAMESPACE         "http://www.rsasecurity.com/rsalabs/pkcs/schemas/pkcs-5v2-0#"
#define XMLDSIG_HMAC_SHA1       XMLDSIG_NAMESPACE "hmac-sha1"

// Algorithm identifiers are a base followed by "#" and the kind's name: the
// IETF keyprov identifier for hotp, totp and pin, the maker's namespace
// setting with "/keyprov/pskc" for the maker's own kinds.
#define KEYPROV_ALGORITHM_BASE KEYPROV_PSKC_NAMESPACE
#define MAKER_ALGORITHM_BASE   VARNOK_SETTING_MAKER_NAMESPACE "/keyprov/pskc"

enum algorithm_kind : uint32_t {
    ALG_NONE = 0, // the attribute is empty or absent
    ALG_HOTP = 1,
    ALG_TOTP = 2,
    ALG_PIN = 3,
    ALG_RV5 = 64,
    ALG_TOTP_SM3 = 65,
    ALG_SMSOTP = 66,
    ALG_RV5SM3 = 67,
    ALG_VXTOTP_SM3 = 68,
    ALG_VXTOTP_SHA1 = 69,
    ALG_NORMALCARD = 70,
    ALG_MATRIXCARD = 71,
    ALG_HACARD = 72,
    ALG_RV5H = 73,
    ALG_RV5HSM3 = 74,
    ALG_RV5TH = 75,
    ALG_RV5THSM3 = 76,
    ALG_RV5TH_SM3_KDZ = 77, // no identifier; only tokenxml produces it
    ALG_UNKNOWN = 128,      // any other non-empty identifier
};

enum protection_mode : int32_t {
    PROTECT_NONE = 0,       // values in the clear
    PROTECT_PSK = 1,        // pre-shared key from the file named by KeyName
    PROTECT_PASSWORD = 2,   // PBKDF2-HMAC-SHA1 over the password file's text
    PROTECT_PUBLIC_KEY = 3, // values RSA-encrypted to the container's certificate
    PROTECT_INVALID = 127,  // a generator protection type of 10 or more
};

enum cipher_kind : int32_t {
    CIPHER_NONE = 0, // tokenxml: plain
    CIPHER_TRIPLEDES_CBC = 1,
    CIPHER_AES128_CBC = 2,
    CIPHER_AES192_CBC = 3,
    CIPHER_AES256_CBC = 4,
    CIPHER_RSA_1_5 = 5,
    CIPHER_UNKNOWN = 6, // tokenxml: a cipher name it does not know
};

enum value_encoding : uint32_t {
    ENC_DECIMAL = 0,
    ENC_HEXADECIMAL = 1,
    ENC_ALPHANUMERIC = 2,
    ENC_BASE64 = 3,
    ENC_BINARY = 4,
    ENC_ALPHA = 5,
    ENC_NONE = 6, // none or not recognised
};

enum usage_flags : uint32_t {
    USAGE_OTP = 0x01,
    USAGE_CR = 0x02,
    USAGE_INTEGRITY = 0x04,
    USAGE_ENCRYPT = 0x08,
    USAGE_UNLOCK = 0x10,
    USAGE_HAOTP = 0x20,
    USAGE_UNLOCK2 = 0x40,
    USAGE_UPDATE = 0x80,
};

enum pin_usage_mode : uint32_t {
    PIN_USAGE_LOCAL = 1,
    PIN_USAGE_PREPEND = 2,
    PIN_USAGE_APPEND = 4,
    PIN_USAGE_ALGORITHMIC = 8,
};

enum mac_algorithm : uint32_t {
    MAC_NONE = 0,
    MAC_HMAC_SHA1 = 1, // the XML-DSig hmac-sha1, the only one
};

enum {
    KC_VERSION_MAX = 16,  // characters of the Version attribute kept
    KC_ID_MAX = 64,       // characters of the container id kept
    KC_KEY_MAX = 64,      // bytes of the key and MAC-key arrays
    KC_PASSWORD_MAX = 32, // bytes of a password read from its file
    KC_DEFAULT_ITERATIONS = 1000,
};

// How the secrets are protected, and the keys once loaded. The container key
// is key[0 .. cipher_key_length(cipher)).
struct kc_protection {
    int32_t mode;                      // protection_mode
    int32_t cipher;                    // cipher_kind of the values
    char *key_name;                    // modes 1 and 2: the key or password file's name
    EVP_PKEY *rsa_key;                 // mode 3: the private key on import, the
                                       // certificate's public key on output
    unsigned char key[KC_KEY_MAX];     // mode 1: the pre-shared key; mode 2: the
                                       // PBKDF2 output
    unsigned char mac_key[KC_KEY_MAX]; // key of the value MACs
    uint32_t mac_key_len;
    char *password;      // mode 2: read from the password file
    uint32_t iterations; // mode 2: PBKDF2 iteration count
    char *salt;          // mode 2: the salt as base64 text
    uint32_t key_length; // mode 2: the KeyLength element as read
    char *certificate;   // mode 3: X.509 certificate, base64 DER text
};

struct challenge_format {
    uint32_t encoding; // value_encoding
    uint32_t min;
    uint32_t max;
    uint32_t check_digits; // 1 or 0
};

struct response_format {
    uint32_t encoding; // value_encoding
    uint32_t length;   // OTP length, or the length of HA responses
    uint32_t check_digits;
};

struct key_usage {
    challenge_format challenge;
    response_format response;
    response_format ha_response;
    uint32_t flags; // usage_flags
};

struct pin_policy {
    int32_t max_failed_attempts;
    uint32_t usage_mode; // pin_usage_mode bits
    uint32_t min_length;
    uint32_t max_length;
    uint32_t format; // value_encoding
    char *pin_key_id;
};

// One value element of Data. value is the PlainValue text or the base64
// CipherValue text.
struct data_value {
    unsigned char encrypted; // 0 PlainValue, 1 EncryptedValue
    char *value;
    char *value_mac; // base64
    char *id;        // the EncryptedValue's Id
};

// Slots of the value elements in a data item.
enum data_value_index {
    DV_SECRET = 0,
    DV_COUNTER = 1,
    DV_TIME = 2,
    DV_TIME_INTERVAL = 3,
    DV_TIME_DRIFT = 4,
    DV_PUK_MODE = 5,
    DV_PUK_INTERVAL = 6,
    DV_PUK_LEN = 7,
    DV_PUK2_MODE = 8,
    DV_PUK2_INTERVAL = 9,
    DV_PUK2_LEN = 10,
    DV_UPDATE_MODE = 11,
    DV_UPDATE_LIMIT = 12,
    DV_UP_RESP_LEN = 13,
    DV_NUMBER = 14,
    DV_RCOUNTER = 15,
    DV_CCOUNTER = 16,
    DV_ROW_START = 17,
    DV_COL_START = 18,
    DV_MAX_COUNTER = 19,
    DATA_VALUE_COUNT = 20,
};

// One Data element: a value per slot, NULL where the element is absent.
struct data_item {
    data_value *values[DATA_VALUE_COUNT];
};

using data_list = std::vector<data_item *>;

struct pskc_key {
    key_usage usage;
    uint32_t algorithm_kind; // 0 when absent
    pin_policy pin;          // the PIN policy
    data_list *data;
    char *issuer;
    char *key_profile_id;
    char *master_key_id;
    char *friendly_name;
    char *id;         // KeyId (draft) or Id (RFC 6030)
    char *start_date; // ISO 8601 text as read
    char *expiry_date;
    char *user_id;
    char *key_properties; // id of the key_properties this key refers to
    char *cr_suite;
    char *sig_suite;
    char *ha_suite;
};

using key_list = std::vector<pskc_key *>;

// A draft Device or an RFC 6030 KeyPackage. The DeviceInfo texts are kept
// trimmed; dates stay text.
struct pskc_device {
    char *manufacturer;
    char *serial_no;
    char *model;
    char *issue_no;
    char *device_binding;
    char *start_date;
    char *expiry_date;
    key_list *keys; // in document order
    char *user_id;
};

using device_list = std::vector<pskc_device *>;

// Draft KeyProperties: parameters that keys refer to by id; the generator's
// key profiles.
struct key_properties {
    char *id;
    uint32_t algorithm_kind;
    char *cr_suite;
    char *sig_suite;
    char *ha_suite;
    char *issuer;
    key_usage usage;
    char *key_profile_id;
    char *master_key_id;
    data_list *data;
    pin_policy pin; // the PIN policy
    char *start_date;
    char *expiry_date;
};

using key_properties_list = std::vector<key_properties *>;

struct key_container {
    char version[KC_VERSION_MAX + 1];
    char id[KC_ID_MAX + 1];
    kc_protection protection;
    uint32_t mac_algorithm; // mac_algorithm
    key_properties_list *key_properties;
    device_list *devices;      // in document order
    char *mac_key_cipher_text; // base64 of the encrypted MAC key, or NULL
};

// KC_NO_RECORD when out is NULL; otherwise *out is a new empty container
// and the answer KC_OK.
int new_key_container(key_container **out);
void free_key_container(key_container **p);

// Empties the container for a second reading attempt: the protection record
// released and zeroed, both lists emptied (kept), the MAC-key cipher text
// released. Version, id and mac_algorithm stay.
void clear_key_container(key_container *kc);

// Releases what the protection record owns (key name, password, salt, RSA
// key, certificate) whatever its mode, setting those pointers to NULL, and
// wipes the keys, MAC key and password. Mode, cipher and the numbers stay.
void clear_kc_protection(kc_protection *p);

// The first KC_VERSION_MAX / KC_ID_MAX characters of text (NULL gives the
// empty text).
void set_container_version(key_container *kc, const char *text);
void set_container_id(key_container *kc, const char *text);

// Key bytes of a cipher_kind: 24, 16, 24, 32 for 1 to 4, -1 otherwise.
int cipher_key_length(int cipher);

// The XML-Enc identifier of a cipher kind of 1 to 5, NULL otherwise.
const char *cipher_identifier(int cipher);
// The cipher kind an XML-Enc identifier names (exact match), 0 when none.
int find_cipher_kind(const char *identifier);

// One identifier that the readers accept for an algorithm kind.
struct algorithm_identifier {
    uint32_t kind;
    const char *identifier;
};

// Every accepted identifier; a kind's first row is its written form.
extern const algorithm_identifier algorithm_identifiers[];
extern const std::size_t algorithm_identifier_count;

// The kind an identifier names, compared exactly: ALG_NONE for NULL or the
// empty text, ALG_UNKNOWN for one that is not in the table.
uint32_t find_algorithm_kind(const char *identifier);
// The written identifier of a kind, NULL for a kind without one.
const char *algorithm_kind_identifier(uint32_t kind);
// The short name of a kind ("hotp", "rv5th_sm3_kdz", ...), NULL when none.
const char *algorithm_kind_name(uint32_t kind);

pskc_device *new_pskc_device();
void free_pskc_device(pskc_device **p);
pskc_key *new_pskc_key();
void free_pskc_key(pskc_key **p);
// Empty a record for reuse, as new: what it owns is released (values
// wiped), its list kept and emptied. All accept NULL.
void clear_pskc_device(pskc_device *d);
void clear_pskc_key(pskc_key *k);
void clear_data_item(data_item *item);
key_properties *new_key_properties();
void free_key_properties(key_properties **p);
data_item *new_data_item();
void free_data_item(data_item **p);
data_value *new_data_value();
void free_data_value(data_value **p);

// Frees release the records and the list and set the pointer to NULL; clears
// release the records and leave the list empty. All accept NULL.
void free_device_list(device_list **p);
void clear_device_list(device_list *list);
void free_key_list(key_list **p);
void free_key_properties_list(key_properties_list **p);
void clear_key_properties_list(key_properties_list *list);
void free_data_list(data_list **p);

// The first entry whose id equals id exactly; NULL for a NULL or empty list
// or a NULL or empty id.
key_properties *find_key_properties(const key_properties_list *list, const char *id);

#endif
