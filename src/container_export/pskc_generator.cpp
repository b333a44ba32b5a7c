#include "container_export/pskc_generator.h"

#include "algorithms/secure_memory.h"
#include "container_export/generator_common.h"
#include "container_export/key_profiles.h"
#include "container_export/output_protection.h"
#include "container_export/pskc_template.h"
#include "container_export/pskc_writer.h"
#include "container_export/xml_escape.h"
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"
#include "utlib/files.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char MANUFACTURER[] = "Veltrax";
constexpr char MOBILE_MODEL[] = "mobile-token";

struct protection_type_row {
    int32_t mode;
    int32_t cipher;
};

// Generator protection types 0 to 9.
const protection_type_row protection_types[] = {
    {PROTECT_NONE, CIPHER_NONE},
    {PROTECT_PSK, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PSK, CIPHER_AES128_CBC},
    {PROTECT_PSK, CIPHER_AES192_CBC},
    {PROTECT_PSK, CIPHER_AES256_CBC},
    {PROTECT_PUBLIC_KEY, CIPHER_RSA_1_5},
    {PROTECT_PASSWORD, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PASSWORD, CIPHER_AES128_CBC},
    {PROTECT_PASSWORD, CIPHER_AES192_CBC},
    {PROTECT_PASSWORD, CIPHER_AES256_CBC},
};

bool present(const char *text)
{
    return text != nullptr && text[0] != '\0';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a hexadecimal text, two digits a byte and an odd last digit
// a byte of its own; false for an empty text or any other character.
bool secret_bytes(const char *hex, std::vector<unsigned char> &out)
{
    out.clear();
    if (!present(hex))
        return false;
    const std::size_t n = std::strlen(hex);
    out.reserve((n + 1) / 2);
    for (std::size_t i = 0; i < n; i += 2) {
        const int hi = hex_digit(hex[i]);
        const int lo = i + 1 < n ? hex_digit(hex[i + 1]) : 0;
        if (hi < 0 || lo < 0) {
            secure_wipe(out.data(), out.size());
            out.clear();
            return false;
        }
        out.push_back(static_cast<unsigned char>(i + 1 < n ? hi * 16 + lo : hi));
    }
    return true;
}

// Whether a record can become a token; its secret bytes in secret.
bool token_record(const pskc_record *r, std::vector<unsigned char> &secret)
{
    return r != nullptr && present(r->serial) && key_profile_id(r->algorithm_kind) != nullptr &&
           secret_bytes(r->secret, secret);
}

bool writable(const char *text)
{
    return text == nullptr || xml_chars_allowed(text);
}

// Whether every text of the call that a document would hold can be written
// (the key name, and the serials and suites of the tokens in the window),
// so that such a call is refused before any file is made.
bool writable_texts(const std::string &key_name, const pskc_record_list *records, unsigned start,
                    unsigned count)
{
    if (!writable(key_name.c_str()))
        return false;
    std::vector<unsigned char> secret;
    for (std::size_t i = start, taken = 0; i < records->size() && taken < count; i++, taken++) {
        const pskc_record *r = (*records)[i];
        const bool token = token_record(r, secret);
        secure_wipe(secret.data(), secret.size());
        if (token && (!writable(r->serial) || !writable(r->cr_suite) || !writable(r->sig_suite) ||
                      !writable(r->ha_suite)))
            return false;
    }
    return true;
}

// The Secret value under the container's protection. Under modes 1 and 2
// its ValueMAC covers the initialisation vector and cipher text when the
// container carries a MAC key of its own (RFC 6030), else the plain bytes.
int protect_secret(key_container *kc, const std::vector<unsigned char> &secret, data_value *v)
{
    kc_protection *p = &kc->protection;
    const int len = static_cast<int>(secret.size());
    switch (p->mode) {
    case PROTECT_NONE:
        v->value = base64_encode_lines(secret.data(), len);
        return v->value != nullptr ? KC_OK : KC_BASE64_ENCODE;
    case PROTECT_PUBLIC_KEY:
        v->encrypted = 1;
        return kc_rsa_encrypt_b64(p, secret.data(), len, &v->value);
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    default: return KC_MODE_UNSUPPORTED;
    }
    v->encrypted = 1;
    int rc = kc_encrypt_value(p, secret.data(), len, &v->value);
    if (rc != KC_OK)
        return rc;
    kc->mac_algorithm = MAC_HMAC_SHA1;
    const int mac_len = static_cast<int>(p->mac_key_len);
    if (kc->mac_key_cipher_text == nullptr)
        return value_mac_compute(MAC_HMAC_SHA1, p->mac_key, mac_len, secret.data(), len,
                                 &v->value_mac);
    uint32_t n = 0;
    unsigned char *cipher =
        base64_decode_text(v->value, static_cast<int>(std::strlen(v->value)), &n);
    if (cipher == nullptr)
        return KC_BASE64_ENCODE;
    rc = value_mac_compute(MAC_HMAC_SHA1, p->mac_key, mac_len, cipher, static_cast<int>(n),
                           &v->value_mac);
    std::free(cipher);
    return rc;
}

// Whether a standard record refers to its kind's profile: the first one
// makes it, a later one only when its values give the same content.
bool refer_to_profile(key_container *kc, const char *id, const pskc_record *r)
{
    key_properties *candidate = make_key_profile(id, r);
    const key_properties *existing = find_key_properties(kc->key_properties, id);
    if (existing == nullptr) {
        kc->key_properties->push_back(candidate);
        return true;
    }
    const bool same = same_profile_content(existing, candidate);
    free_key_properties(&candidate);
    return same;
}

// The container key and the value-MAC key, the key or password file named
// key_name. *generated receives the path of a file that was made here.
int set_up_protection(key_container *kc, const char *container_path, const char *key_path,
                      const std::string &key_name, int rfc6030, std::string *generated)
{
    kc_protection *p = &kc->protection;
    if (p->mode == PROTECT_NONE)
        return KC_OK;
    if (p->mode == PROTECT_PUBLIC_KEY)
        return kc_load_certificate(key_path, CIPHER_RSA_1_5, p);

    const char *name = key_name.c_str();
    int rc;
    if (present(key_path)) {
        rc = p->mode == PROTECT_PSK ? kc_read_psk_file(key_path, p->cipher, name, p)
                                    : kc_protect_pbkdf2(key_path, p->cipher, name, nullptr, p);
    } else {
        const std::string file = kc_key_file_place(container_path, name);
        rc = p->mode == PROTECT_PSK ? kc_generate_psk_file(name, p->cipher, p, file.c_str())
                                    : kc_generate_pbe(name, p->cipher, p, file.c_str());
        if (rc == KC_OK)
            *generated = file;
    }
    return rc != KC_OK ? rc : setup_mac_key(kc, rfc6030);
}

} // namespace

pskc_device *build_key_package(key_container *kc, const pskc_record *r, int *failure)
{
    if (failure != nullptr)
        *failure = KC_OK;
    std::vector<unsigned char> secret;
    if (kc == nullptr || !token_record(r, secret))
        return nullptr;

    pskc_device *device = new_pskc_device();
    device->manufacturer = dup_string(MANUFACTURER);
    device->serial_no = dup_string(r->serial);
    if (r->mobile != 0)
        device->model = dup_string(MOBILE_MODEL);
    pskc_key *key = new_pskc_key();
    key->id = dup_string(r->serial);
    key->algorithm_kind = r->algorithm_kind;
    key->usage.flags = USAGE_OTP;
    key->usage.response.encoding = ENC_DECIMAL;
    key->usage.response.length = r->otp_len > 0 ? static_cast<uint32_t>(r->otp_len) : 6;

    const char *profile = key_profile_id(r->algorithm_kind);
    data_item *item = nullptr;
    if (has_standard_parameters(r) && refer_to_profile(kc, profile, r)) {
        key->key_properties = dup_string(profile);
        key->usage.flags = 0;
        item = new_data_item();
    } else {
        item = record_to_own_values(key, r);
    }

    item->values[DV_SECRET] = new_data_value();
    const int rc = protect_secret(kc, secret, item->values[DV_SECRET]);
    secure_wipe(secret.data(), secret.size());
    if (rc != KC_OK) {
        free_data_item(&item);
        free_pskc_key(&key);
        free_pskc_device(&device);
        if (failure != nullptr)
            *failure = rc;
        return nullptr;
    }
    key->data->push_back(item);
    char date[ISO8601_UTC_SIZE];
    if (r->birth != 0)
        key->start_date = dup_string(format_iso8601_utc(r->birth, date));
    if (r->death != 0)
        key->expiry_date = dup_string(format_iso8601_utc(r->death, date));
    device->keys->push_back(key);
    return device;
}

int generate_pskc(const char *container_path, unsigned protection_type, const char *key_path,
                  const pskc_record_list *records, int rfc6030, unsigned start, unsigned count)
{
    if (records == nullptr || records->empty())
        return KC_NO_RECORDS;
    if (start >= records->size() || count == 0)
        return KC_OK;
    if (!present(container_path))
        return KC_NO_PATH;
    if (protection_type >= sizeof protection_types / sizeof protection_types[0])
        return KC_CIPHER_UNSUITED;
    const protection_type_row &type = protection_types[protection_type];
    // Checked before any file is made: the draft dialect has no password
    // protection.
    if (type.mode == PROTECT_PASSWORD && rfc6030 == 0)
        return KC_MODE_UNSUPPORTED;
    if (type.mode == PROTECT_PUBLIC_KEY && !present(key_path))
        return KC_KEY_FILE_UNNAMED;
    const std::string key_name = type.mode != PROTECT_PSK && type.mode != PROTECT_PASSWORD
                                     ? std::string()
                                 : present(key_path) ? base_name(key_path)
                                                     : key_file_name(container_path);
    if (!writable_texts(key_name, records, start, count))
        return KC_TEXT_UNWRITABLE;

    key_container *kc = nullptr;
    int rc = new_key_container(&kc);
    if (rc != KC_OK)
        return rc;
    kc->protection.mode = type.mode;
    kc->protection.cipher = type.cipher;
    std::string generated;
    rc = set_up_protection(kc, container_path, key_path, key_name, rfc6030, &generated);

    for (std::size_t i = start, taken = 0; rc == KC_OK && i < records->size() && taken < count;
         i++, taken++) {
        int failure = KC_OK;
        pskc_device *device = build_key_package(kc, (*records)[i], &failure);
        if (device != nullptr)
            kc->devices->push_back(device);
        rc = failure;
    }
    if (rc == KC_OK)
        rc = rfc6030 != 0 ? write_pskc_template(kc, container_path)
                          : write_pskc_file(kc, container_path);
    free_key_container(&kc);
    if (rc != KC_OK && !generated.empty())
        remove_file(generated);
    return rc;
}
