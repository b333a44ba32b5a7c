/*
 * Builds, empties and frees the records of an in-memory key container, and translates algorithm
 * and cipher numbers to and from their identifiers. Ownership forms a tree: a container holds
 * devices, a device holds keys, a key holds data items and an item holds values, with key
 * properties as a second branch. Freeing a record walks down its branch through two list templates
 * that are given the release function of the element type. Records are zeroed C memory returned
 * with free, while lists are vectors made with new and deleted, so the two must not be mixed.
 * Lookups scan constant tables from the top, so the first matching row wins.
 */
#include "container_import/kc_model.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

#include "container_import/result_codes.h"
#include "engine/memory.h"

namespace {

// For texts that need no wiping; secret texts go through free_wiped_text instead. Setting the
// field to NULL makes a second release harmless, since free accepts NULL.
void free_text(char **p)
{
    std::free(*p);
    *p = nullptr;
}

// dst must have room for max + 1 bytes, as the version and id arrays of the container do. With max
// 16, a text of 20 characters leaves its first 16 in dst and the NUL at dst[16]; a NULL text
// leaves just the NUL.
void copy_cut(char *dst, std::size_t max, const char *text)
{
    std::size_t n = text == nullptr ? 0 : strnlen(text, max);
    std::memcpy(dst, text == nullptr ? "" : text, n);
    dst[n] = '\0';
}

// Releases the records but keeps the vector itself, so its owner can fill it again. NULL entries
// are fine because the release functions passed in return early on them.
template <typename T>
void release_all(std::vector<T *> *list, void (*release)(T **))
{
    if (list == nullptr)
        return;
    // Taken by reference, so release gets the address of the slot in the vector and sets that slot
    // to NULL, not a copy of it.
    for (T *&item : *list)
        release(&item);
    list->clear();
}

template <typename T>
void free_list(std::vector<T *> **p, void (*release)(T **))
{
    if (p == nullptr || *p == nullptr)
        return;
    release_all(*p, release);
    // The vector came from new, so it goes back with delete; its records were already given back
    // with free.
    delete *p;
    *p = nullptr;
}

struct cipher_row {
    int kind;
    // Bytes of symmetric key. The -1 of the RSA row says there is no such length, and the key
    // setup refuses a cipher whose length is negative.
    int key_length;
    const char *identifier;
};

const cipher_row ciphers[] = {
    {CIPHER_TRIPLEDES_CBC, 24, XMLENC_NAMESPACE "tripledes-cbc"},
    {CIPHER_AES128_CBC, 16, XMLENC_NAMESPACE "aes128-cbc"},
    {CIPHER_AES192_CBC, 24, XMLENC_NAMESPACE "aes192-cbc"},
    {CIPHER_AES256_CBC, 32, XMLENC_NAMESPACE "aes256-cbc"},
    {CIPHER_RSA_1_5, -1, XMLENC_NAMESPACE "rsa-1_5"},
};

// NULL for a kind without a row, which includes CIPHER_NONE and CIPHER_UNKNOWN, so callers must
// test the result before using it.
const cipher_row *find_cipher(int kind)
{
    for (const cipher_row &c : ciphers)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

struct algorithm_name {
    uint32_t kind;
    const char *name;
};

// One row per kind that has a short name. ALG_UNKNOWN has none, so its name comes out as NULL,
// while ALG_NONE gives "none".
const algorithm_name algorithm_names[] = {
    {ALG_NONE, "none"},
    {ALG_HOTP, "hotp"},
    {ALG_TOTP, "totp"},
    {ALG_PIN, "pin"},
    {ALG_RV5, "rv5"},
    {ALG_TOTP_SM3, "totp-sm3"},
    {ALG_SMSOTP, "smsotp"},
    {ALG_RV5SM3, "rv5sm3"},
    {ALG_VXTOTP_SM3, "vxtotp-sm3"},
    {ALG_VXTOTP_SHA1, "vxtotp-sha1"},
    {ALG_NORMALCARD, "normalcard"},
    {ALG_MATRIXCARD, "matrixcard"},
    {ALG_HACARD, "hacard"},
    {ALG_RV5H, "rv5h"},
    {ALG_RV5HSM3, "rv5hsm3"},
    {ALG_RV5TH, "rv5th"},
    {ALG_RV5THSM3, "rv5thsm3"},
    {ALG_RV5TH_SM3_KDZ, "rv5th_sm3_kdz"},
};

} // namespace

// Adjacent string literals are joined when compiled, so fragment must be a literal:
// KEYPROV_ID("hotp") becomes "urn:ietf:params:xml:ns:keyprov:pskc#hotp".
#define KEYPROV_ID(fragment) KEYPROV_ALGORITHM_BASE "#" fragment
#define MAKER_ID(fragment)   MAKER_ALGORITHM_BASE "#" fragment

// Kinds may repeat, since readers accept more than one spelling: hotp is known both with "#hotp"
// and with ":hotp". Keep the form to be written first among the rows of a kind, because the lookup
// by kind stops there.
const algorithm_identifier algorithm_identifiers[] = {
    {ALG_HOTP, KEYPROV_ID("hotp")},
    {ALG_HOTP, KEYPROV_PSKC_NAMESPACE ":hotp"},
    {ALG_TOTP, KEYPROV_ID("totp")},
    {ALG_TOTP, KEYPROV_PSKC_NAMESPACE ":totp"},
    {ALG_PIN, KEYPROV_ID("pin")},
    {ALG_RV5, MAKER_ID("rv5")},
    {ALG_RV5, KEYPROV_PSKC_NAMESPACE ":ocra-1"},
    {ALG_TOTP_SM3, MAKER_ID("totp-sm3")},
    {ALG_SMSOTP, MAKER_ID("smsotp")},
    {ALG_RV5SM3, MAKER_ID("rv5sm3")},
    {ALG_VXTOTP_SM3, MAKER_ID("vxtotp-sm3")},
    {ALG_VXTOTP_SHA1, MAKER_ID("vxtotp-sha1")},
    {ALG_NORMALCARD, MAKER_ID("normalcard")},
    {ALG_MATRIXCARD, MAKER_ID("matrixcard")},
    {ALG_HACARD, MAKER_ID("hacard")},
    {ALG_RV5H, MAKER_ID("rv5h")},
    {ALG_RV5HSM3, MAKER_ID("rv5hsm3")},
    {ALG_RV5TH, MAKER_ID("rv5th")},
    {ALG_RV5THSM3, MAKER_ID("rv5thsm3")},
};

// Computed from the array so that it follows when rows are added; users of the extern declaration
// cannot take the size themselves.
const std::size_t algorithm_identifier_count =
    sizeof algorithm_identifiers / sizeof algorithm_identifiers[0];

uint32_t find_algorithm_kind(const char *identifier)
{
    if (identifier == nullptr || identifier[0] == '\0')
        return ALG_NONE;
    for (const algorithm_identifier &a : algorithm_identifiers)
        if (std::strcmp(a.identifier, identifier) == 0)
            return a.kind;
    // Keeps an identifier that was present but not recognised apart from an absent one, which
    // gives ALG_NONE above.
    return ALG_UNKNOWN;
}

const char *algorithm_kind_identifier(uint32_t kind)
{
    // For ALG_RV5 this finds the maker's identifier before the ":ocra-1" row, so that second form
    // is read but not written. ALG_RV5TH_SM3_KDZ has no row and falls through to NULL.
    for (const algorithm_identifier &a : algorithm_identifiers)
        if (a.kind == kind)
            return a.identifier;
    return nullptr;
}

const char *algorithm_kind_name(uint32_t kind)
{
    for (const algorithm_name &a : algorithm_names)
        if (a.kind == kind)
            return a.name;
    return nullptr;
}

int cipher_key_length(int cipher)
{
    const cipher_row *c = find_cipher(cipher);
    return c == nullptr ? -1 : c->key_length;
}

const char *cipher_identifier(int cipher)
{
    const cipher_row *c = find_cipher(cipher);
    return c == nullptr ? nullptr : c->identifier;
}

int find_cipher_kind(const char *identifier)
{
    if (identifier == nullptr)
        return CIPHER_NONE;
    for (const cipher_row &c : ciphers)
        if (std::strcmp(c.identifier, identifier) == 0)
            return c.kind;
    // An unrecognised identifier gives the same answer as NULL, so a caller cannot tell the two
    // apart from the result.
    return CIPHER_NONE;
}

int new_key_container(key_container **out)
{
    if (out == nullptr)
        return KC_NO_RECORD;
    key_container *kc = static_cast<key_container *>(alloc_zeroed(sizeof(key_container)));
    // Both lists exist from the start, so code that adds records need not create them. The zeroed
    // memory already stands for no protection, no MAC and empty version and id.
    kc->key_properties = new key_properties_list();
    kc->devices = new device_list();
    *out = kc;
    return KC_OK;
}

// Every owned pointer goes, whatever the mode: a document may name more than
// one kind of key before its mode settles, and nothing must leak or dangle.
void clear_kc_protection(kc_protection *p)
{
    if (p == nullptr)
        return;
    free_text(&p->key_name);
    free_wiped_text(&p->password);
    free_text(&p->salt);
    free_text(&p->certificate);
    // Drops this record's reference to the key and accepts NULL. Unlike free_text it does not
    // reset the field, hence the next line.
    EVP_PKEY_free(p->rsa_key);
    p->rsa_key = nullptr;
    // OPENSSL_cleanse is used because a compiler may drop a plain memset of memory that is not
    // read again.
    OPENSSL_cleanse(p->key, sizeof p->key);
    OPENSSL_cleanse(p->mac_key, sizeof p->mac_key);
}

void clear_key_container(key_container *kc)
{
    if (kc == nullptr)
        return;
    clear_kc_protection(&kc->protection);
    // Must follow the release above, or the owned pointers would be overwritten and leak. It also
    // resets mode, cipher and iteration count, which the release leaves alone, so nothing of the
    // first attempt reaches the second.
    std::memset(&kc->protection, 0, sizeof kc->protection);
    clear_key_properties_list(kc->key_properties);
    clear_device_list(kc->devices);
    free_text(&kc->mac_key_cipher_text);
}

void free_key_container(key_container **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    key_container *kc = *p;
    clear_kc_protection(&kc->protection);
    free_key_properties_list(&kc->key_properties);
    free_device_list(&kc->devices);
    free_text(&kc->mac_key_cipher_text);
    // Comes after the releases, since it overwrites the pointers they need. It covers the whole
    // struct, including the numbers and texts that the protection release does not touch.
    OPENSSL_cleanse(kc, sizeof *kc);
    std::free(kc);
    *p = nullptr;
}

void set_container_version(key_container *kc, const char *text)
{
    if (kc != nullptr)
        copy_cut(kc->version, KC_VERSION_MAX, text);
}

void set_container_id(key_container *kc, const char *text)
{
    if (kc != nullptr)
        copy_cut(kc->id, KC_ID_MAX, text);
}

pskc_device *new_pskc_device()
{
    pskc_device *d = static_cast<pskc_device *>(alloc_zeroed(sizeof(pskc_device)));
    d->keys = new key_list();
    return d;
}

void clear_pskc_device(pskc_device *d)
{
    if (d == nullptr)
        return;
    free_text(&d->manufacturer);
    free_text(&d->serial_no);
    free_text(&d->model);
    free_text(&d->issue_no);
    free_text(&d->device_binding);
    free_text(&d->start_date);
    free_text(&d->expiry_date);
    free_text(&d->user_id);
    // The list pointer is set aside, its devices' keys are released, and the pointer is put back
    // after the memset. Without this the zeroing would lose the vector, and the cleared device
    // would have no list to add keys to.
    key_list *keys = d->keys;
    release_all(keys, free_pskc_key);
    std::memset(d, 0, sizeof *d);
    d->keys = keys;
}

void free_pskc_device(pskc_device **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    pskc_device *d = *p;
    clear_pskc_device(d);
    // Clearing kept the empty list for reuse, so it still has to be deleted here before the record
    // goes.
    free_key_list(&d->keys);
    std::free(d);
    *p = nullptr;
}

pskc_key *new_pskc_key()
{
    pskc_key *k = static_cast<pskc_key *>(alloc_zeroed(sizeof(pskc_key)));
    k->data = new data_list();
    return k;
}

void clear_pskc_key(pskc_key *k)
{
    if (k == nullptr)
        return;
    free_text(&k->pin.pin_key_id);
    free_text(&k->issuer);
    free_text(&k->key_profile_id);
    free_text(&k->master_key_id);
    free_text(&k->friendly_name);
    free_text(&k->id);
    free_text(&k->start_date);
    free_text(&k->expiry_date);
    free_text(&k->user_id);
    free_text(&k->key_properties);
    free_text(&k->cr_suite);
    free_text(&k->sig_suite);
    free_text(&k->ha_suite);
    // Saved across the memset as in clear_pskc_device, so the key stays usable with an empty data
    // list. The memset also resets the usage, algorithm and PIN policy numbers.
    data_list *data = k->data;
    release_all(data, free_data_item);
    std::memset(k, 0, sizeof *k);
    k->data = data;
}

void free_pskc_key(pskc_key **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    pskc_key *k = *p;
    clear_pskc_key(k);
    free_data_list(&k->data);
    std::free(k);
    *p = nullptr;
}

key_properties *new_key_properties()
{
    key_properties *k = static_cast<key_properties *>(alloc_zeroed(sizeof(key_properties)));
    k->data = new data_list();
    return k;
}

void free_key_properties(key_properties **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    // There is no separate clear function for this record, so its texts are released here directly
    // and the data list goes together with its items.
    key_properties *k = *p;
    free_text(&k->id);
    free_text(&k->cr_suite);
    free_text(&k->sig_suite);
    free_text(&k->ha_suite);
    free_text(&k->issuer);
    free_text(&k->key_profile_id);
    free_text(&k->master_key_id);
    free_data_list(&k->data);
    free_text(&k->pin.pin_key_id);
    free_text(&k->start_date);
    free_text(&k->expiry_date);
    std::free(k);
    *p = nullptr;
}

data_item *new_data_item()
{
    return static_cast<data_item *>(alloc_zeroed(sizeof(data_item)));
}

void clear_data_item(data_item *item)
{
    if (item == nullptr)
        return;
    // Walks all DATA_VALUE_COUNT slots, and absent elements are NULL and skipped by
    // free_data_value. The item holds nothing but these pointers, so afterwards it equals a new
    // one without a memset.
    for (data_value *&v : item->values)
        free_data_value(&v);
}

void free_data_item(data_item **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    clear_data_item(*p);
    std::free(*p);
    *p = nullptr;
}

data_value *new_data_value()
{
    return static_cast<data_value *>(alloc_zeroed(sizeof(data_value)));
}

void free_data_value(data_value **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    data_value *v = *p;
    // The value may be a secret in the clear, so it is wiped whether or not the encrypted flag is
    // set; the MAC and Id are just freed.
    free_wiped_text(&v->value);
    free_text(&v->value_mac);
    free_text(&v->id);
    std::free(v);
    *p = nullptr;
}

void free_device_list(device_list **p)
{
    free_list(p, free_pskc_device);
}

void clear_device_list(device_list *list)
{
    release_all(list, free_pskc_device);
}

void free_key_list(key_list **p)
{
    free_list(p, free_pskc_key);
}

void free_key_properties_list(key_properties_list **p)
{
    free_list(p, free_key_properties);
}

void clear_key_properties_list(key_properties_list *list)
{
    release_all(list, free_key_properties);
}

void free_data_list(data_list **p)
{
    free_list(p, free_data_item);
}

key_properties *find_key_properties(const key_properties_list *list, const char *id)
{
    if (list == nullptr || id == nullptr || id[0] == '\0')
        return nullptr;
    // Entries without an id are passed over, so they can never be referred to. The result is
    // borrowed: it still belongs to the list and dies with it.
    for (key_properties *k : *list)
        if (k != nullptr && k->id != nullptr && std::strcmp(k->id, id) == 0)
            return k;
    return nullptr;
}
