#include "container_export/pskc_generator.h"

#include "container_export/generator_common.h"
#include "container_export/key_profiles.h"
#include "container_export/pskc_template.h"
#include "container_export/pskc_writer.h"
#include "container_export/xml_escape.h"
#include "container_import/kc_words.h"
#include "container_import/result_codes.h"
#include "container_import/text_compare.h"
#include "engine/memory.h"

#include <string>

namespace {

// Whether a record can become a token; its secret bytes in secret.
bool token_record(const pskc_record *r, plain_secret &secret)
{
    return r != nullptr && present(r->serial) && key_profile_id(r->algorithm_kind) != nullptr &&
           secret.from_hex(r->secret);
}

bool writable(const char *text)
{
    return text == nullptr || xml_chars_allowed(text);
}

// Why the tokens in the window cannot all be written, so that such a call
// is refused before any file is made: KC_TEXT_UNWRITABLE for a text of the
// document XML cannot carry (the key name, a token's serial or suites),
// KC_NO_ALGORITHM_ID for a token of a kind the chosen form has no Key for,
// KC_NO_DEVICE for the RFC 6030 form without any token (its schema asks
// for a KeyPackage, and the import opens no container without one).
int window_refusal(const std::string &key_name, const pskc_record_list *records, unsigned start,
                   unsigned count, int rfc6030)
{
    if (!writable(key_name.c_str()))
        return KC_TEXT_UNWRITABLE;
    plain_secret secret;
    bool any_token = false;
    for (std::size_t i = start, taken = 0; i < records->size() && taken < count; i++, taken++) {
        const pskc_record *r = (*records)[i];
        const bool token = token_record(r, secret);
        secret.clear();
        if (!token)
            continue;
        if (!writable(r->serial) || !writable(r->cr_suite) || !writable(r->sig_suite) ||
            !writable(r->ha_suite))
            return KC_TEXT_UNWRITABLE;
        if (rfc6030 != 0 && !pskc_template_carries(r->algorithm_kind))
            return KC_NO_ALGORITHM_ID;
        any_token = true;
    }
    return rfc6030 != 0 && !any_token ? KC_NO_DEVICE : KC_OK;
}

// The Secret value under the container's protection. Under modes 1 and 2
// its ValueMAC covers the initialisation vector and cipher text when the
// container carries a MAC key of its own (RFC 6030), else the plain bytes.
int protect_secret(key_container *kc, const plain_secret &secret, data_value *v)
{
    const int32_t mode = kc->protection.mode;
    const bool cbc = mode == PROTECT_PSK || mode == PROTECT_PASSWORD;
    if (cbc || mode == PROTECT_PUBLIC_KEY)
        v->encrypted = 1;
    const int rc = protect_secret_text(&kc->protection, secret, kc->mac_key_cipher_text != nullptr,
                                       &v->value, &v->value_mac);
    if (cbc && v->value != nullptr)
        kc->mac_algorithm = MAC_HMAC_SHA1;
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

} // namespace

pskc_device *build_key_package(key_container *kc, const pskc_record *r, int *failure)
{
    if (failure != nullptr)
        *failure = KC_OK;
    plain_secret secret;
    if (kc == nullptr || !token_record(r, secret))
        return nullptr;

    pskc_device *device = new_pskc_device();
    device->manufacturer = dup_string(KC_MAKER_NAME);
    device->serial_no = dup_string(r->serial);
    if (r->mobile != 0)
        device->model = dup_string(KC_MOBILE_MODEL);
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
    secret.clear();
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
    generator_protection type{};
    if (!find_generator_protection(protection_type, &type))
        return KC_BAD_PROTECTION_TYPE;
    // Checked before any file is made: the draft dialect has no password
    // protection.
    if (type.mode == PROTECT_PASSWORD && rfc6030 == 0)
        return KC_MODE_UNSUPPORTED;
    if (type.mode == PROTECT_PUBLIC_KEY && !present(key_path))
        return KC_KEY_FILE_UNNAMED;
    const std::string key_name = protection_key_name(type.mode, container_path, key_path);
    int rc = window_refusal(key_name, records, start, count, rfc6030);
    if (rc != KC_OK)
        return rc;

    key_container *kc = nullptr;
    rc = new_key_container(&kc);
    if (rc != KC_OK)
        return rc;
    kc->protection.mode = type.mode;
    kc->protection.cipher = type.cipher;
    generation_output output(container_path);
    rc = set_up_protection(&kc->protection, &kc->mac_key_cipher_text, container_path, key_path,
                           key_name, rfc6030, &output);

    for (std::size_t i = start, taken = 0; rc == KC_OK && i < records->size() && taken < count;
         i++, taken++) {
        int failure = KC_OK;
        pskc_device *device = build_key_package(kc, (*records)[i], &failure);
        if (device != nullptr)
            kc->devices->push_back(device);
        rc = failure;
    }
    const char *staged = output.container_stage().c_str();
    if (rc == KC_OK)
        rc = rfc6030 != 0 ? write_pskc_template(kc, staged) : write_pskc_file(kc, staged);
    free_key_container(&kc);
    if (rc == KC_OK)
        rc = output.place(rfc6030 != 0 ? TEMPLATE_WRITE_FAILURES : CONTAINER_WRITE_FAILURES);
    return rc;
}
