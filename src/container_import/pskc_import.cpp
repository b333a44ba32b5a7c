#include "container_import/pskc_import.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_words.h"
#include "container_import/key_protection.h"
#include "container_import/pskc_dates.h"
#include "container_import/pskc_documents.h"
#include "container_import/pskc_values.h"
#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "engine/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Stops the read with the reason kept in the run.
int fail(pskc_import_context *ctx, int code)
{
    ctx->error = code;
    return PACKAGE_STOP;
}

// The container key (and the value-MAC key of modes 1 and 2), once per run
// and only when values are to be opened with it. 0, or -1 with the reason
// in ctx->error.
int load_container_key(pskc_import_context *ctx, key_container *kc)
{
    if (ctx->value_decryptor != nullptr || ctx->key_loaded || kc->protection.mode == PROTECT_NONE)
        return 0;
    const int rc = kc_load_container_key(&kc->protection, kc->mac_key_cipher_text, ctx->source);
    if (rc != KC_OK)
        return fail(ctx, rc);
    ctx->key_loaded = 1;
    return 0;
}

// How a decoded value becomes its record field.
enum value_form : uint8_t {
    FORM_SECRET,      // uppercase hex of the bytes
    FORM_U64,         // unsigned decimal text
    FORM_I32,         // signed decimal text, kept to 32 bits
    FORM_BYTE,        // the first byte
    FORM_UPDATE_MODE, // a key-update method word
    FORM_PUK_MODE,    // a PUK mode word
};

struct value_field {
    int index; // data_value_index
    value_form form;
    std::size_t offset; // of the field in pskc_record
};

// In the order they are fetched: the first failing value names the error.
const value_field value_fields[] = {
    {DV_SECRET, FORM_SECRET, offsetof(pskc_record, secret)},
    {DV_COUNTER, FORM_U64, offsetof(pskc_record, counter)},
    {DV_TIME, FORM_I32, offsetof(pskc_record, time)},
    {DV_TIME_INTERVAL, FORM_I32, offsetof(pskc_record, time_interval)},
    {DV_TIME_DRIFT, FORM_I32, offsetof(pskc_record, time_drift)},
    {DV_PUK_INTERVAL, FORM_I32, offsetof(pskc_record, puk_interval)},
    {DV_PUK2_INTERVAL, FORM_I32, offsetof(pskc_record, puk2_interval)},
    {DV_UP_RESP_LEN, FORM_I32, offsetof(pskc_record, upresp_len)},
    {DV_NUMBER, FORM_I32, offsetof(pskc_record, number)},
    {DV_RCOUNTER, FORM_I32, offsetof(pskc_record, rcounter)},
    {DV_CCOUNTER, FORM_I32, offsetof(pskc_record, ccounter)},
    {DV_ROW_START, FORM_BYTE, offsetof(pskc_record, row_start)},
    {DV_COL_START, FORM_BYTE, offsetof(pskc_record, col_start)},
    {DV_UPDATE_MODE, FORM_UPDATE_MODE, offsetof(pskc_record, update_mode)},
    {DV_UPDATE_LIMIT, FORM_I32, offsetof(pskc_record, update_limit)},
    {DV_PUK_MODE, FORM_PUK_MODE, offsetof(pskc_record, puk_mode)},
    {DV_PUK2_MODE, FORM_PUK_MODE, offsetof(pskc_record, puk2_mode)},
    {DV_PUK_LEN, FORM_I32, offsetof(pskc_record, puk_len)},
    {DV_PUK2_LEN, FORM_I32, offsetof(pskc_record, puk2_len)},
    {DV_MAX_COUNTER, FORM_U64, offsetof(pskc_record, max_counter)},
};

// The value of the word the bytes spell exactly, 0 for any other.
template <std::size_t N>
int32_t word_number(const kc_word (&words)[N], const unsigned char *bytes, uint32_t len)
{
    uint32_t value = 0;
    kc_value_of(words, reinterpret_cast<const char *>(bytes), len, &value);
    return static_cast<int32_t>(value);
}

// A decimal text as its value comes: its bytes without the NUL at the end.
trimmed number_text(const unsigned char *bytes, uint32_t len)
{
    trimmed t{reinterpret_cast<const char *>(bytes), len};
    if (t.len != 0 && t.begin[t.len - 1] == '\0')
        t.len--;
    return t;
}

// An optional sign, then digits only: "-1" is no counter, and "12abc" or a
// number beyond the field is no value at all.
bool read_u64(trimmed t, uint64_t *out)
{
    if (t.len != 0 && t.begin[0] == '+')
        t = {t.begin + 1, t.len - 1};
    return parse_decimal(t, UINT64_MAX, out);
}

bool read_i32(trimmed t, int32_t *out)
{
    int64_t v = 0;
    if (!parse_signed_decimal(t, INT32_MAX, true, &v))
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The value into its field; KC_BAD_NUMBER_VALUE for a number that is not
// wholly a decimal within the field's range.
int store_value(pskc_record *r, const value_field &f, const unsigned char *bytes, uint32_t len)
{
    char *field = reinterpret_cast<char *>(r) + f.offset;
    switch (f.form) {
    case FORM_SECRET: *reinterpret_cast<char **>(field) = secret_hex_text(bytes, len); break;
    case FORM_U64: {
        uint64_t v = 0;
        if (!read_u64(number_text(bytes, len), &v))
            return KC_BAD_NUMBER_VALUE;
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case FORM_I32: {
        int32_t v = 0;
        if (!read_i32(number_text(bytes, len), &v))
            return KC_BAD_NUMBER_VALUE;
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case FORM_BYTE: *reinterpret_cast<unsigned char *>(field) = bytes[0]; break;
    case FORM_UPDATE_MODE: {
        const int32_t v = word_number(update_mode_words, bytes, len);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case FORM_PUK_MODE: {
        const int32_t v = word_number(puk_mode_words, bytes, len);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    }
    return KC_OK;
}

const pskc_key *first_key_with_id(const pskc_device *device)
{
    if (device->keys == nullptr)
        return nullptr;
    for (const pskc_key *key : *device->keys)
        if (key != nullptr && key->id != nullptr && key->id[0] != '\0')
            return key;
    return nullptr;
}

data_item *first_data_item(const pskc_key *key)
{
    if (key->data == nullptr)
        return nullptr;
    for (data_item *item : *key->data)
        if (item != nullptr)
            return item;
    return nullptr;
}

// The key's own date, else the one of the key properties it names: the
// draft writer leaves out a key's date that equals its profile's.
const char *key_date(const char *own, const key_properties *props, char *key_properties::*field)
{
    return own != nullptr || props == nullptr ? own : props->*field;
}

// Identity, dates, kind, lengths and suites of a new record: from the key's
// key properties when it names some, else from the key.
pskc_record *new_record_for(const pskc_key *key, const key_properties *props)
{
    pskc_record *r = new_pskc_record();
    r->serial = dup_string(key->id);
    if (!record_validity_date(key_date(key->start_date, props, &key_properties::start_date), false,
                              &r->birth) ||
        !record_validity_date(key_date(key->expiry_date, props, &key_properties::expiry_date), true,
                              &r->death))
        r->unfit = 1;
    const key_usage &usage = props != nullptr ? props->usage : key->usage;
    r->algorithm_kind = props != nullptr ? props->algorithm_kind : key->algorithm_kind;
    r->response_encoding = usage.response.encoding;
    // A Luhn digit after every OTP makes codes no token type verifies.
    if (usage.response.check_digits != 0)
        r->unfit = 1;
    r->otp_len = static_cast<int32_t>(usage.response.length);
    r->ha_len = static_cast<int32_t>(usage.ha_response.length);
    r->cr_suite = dup_string(props != nullptr ? props->cr_suite : key->cr_suite);
    r->sig_suite = dup_string(props != nullptr ? props->sig_suite : key->sig_suite);
    r->ha_suite = dup_string(props != nullptr ? props->ha_suite : key->ha_suite);
    if (r->otp_len < 1)
        r->otp_len = 6;
    return r;
}

// The package callback of the readers, with the run as its user data. Only
// the records stay: every device goes as soon as it is read.
int import_package(void *user, key_container *kc, pskc_device *device)
{
    const int rc = import_key_package(static_cast<pskc_import_context *>(user), kc, device);
    return rc == PACKAGE_KEEP ? PACKAGE_DROP : PACKAGE_STOP;
}

} // namespace

int import_key_package(pskc_import_context *ctx, key_container *kc, pskc_device *device)
{
    if (!in_import_window(ctx->package_index++, ctx->start, ctx->count))
        return PACKAGE_KEEP;
    if (load_container_key(ctx, kc) != 0)
        return PACKAGE_STOP;

    const pskc_key *key = first_key_with_id(device);
    if (key == nullptr)
        return PACKAGE_KEEP;
    const key_properties *props = nullptr;
    if (key->key_properties != nullptr && key->key_properties[0] != '\0')
        props = find_key_properties(kc->key_properties, key->key_properties);

    pskc_record *r = new_record_for(key, props);
    data_item *item = first_data_item(key);
    for (const value_field &f : value_fields) {
        const data_value *value = find_data_value(f.index, item, props);
        if (value == nullptr)
            continue; // absent: nothing to decode, nothing that can fail
        int rc = KC_OK;
        if (f.index == DV_SECRET && !value->encrypted && value->value != nullptr &&
            value->value[0] != '\0')
            rc = kc_check_clear_secret(ctx->source, kc->protection.mode);
        unsigned char *bytes = nullptr;
        uint32_t len = 0;
        if (rc == KC_OK)
            rc = fetch_data_value(f.index, kc, item, props, ctx, &bytes, &len);
        if (rc != KC_OK) {
            if (bytes != nullptr) {
                secure_wipe(bytes, len);
                std::free(bytes);
            }
            free_pskc_record(&r);
            return fail(ctx, rc);
        }
        if (bytes == nullptr)
            continue;
        const int stored = len != 0 ? store_value(r, f, bytes, len) : KC_OK;
        secure_wipe(bytes, len);
        std::free(bytes);
        if (stored != KC_OK) {
            free_pskc_record(&r);
            return fail(ctx, stored);
        }
    }

    // A secret left out is as forged as one in the clear: its codes would
    // be those of the empty key.
    if (r->secret == nullptr) {
        const int rc = kc_check_clear_secret(ctx->source, kc->protection.mode);
        if (rc != KC_OK) {
            free_pskc_record(&r);
            return fail(ctx, rc);
        }
    }

    r->mobile = device->model != nullptr && std::strcmp(device->model, KC_MOBILE_MODEL) == 0;
    if (ctx->record_filter != nullptr) {
        const int verdict = ctx->record_filter(ctx->filter_user, ctx->output, r);
        if (verdict == FILTER_STOP) {
            free_pskc_record(&r);
            return fail(ctx, KC_FILTER_STOPPED);
        }
        if (verdict == FILTER_DROP) {
            free_pskc_record(&r);
            return PACKAGE_KEEP;
        }
    }
    push_record(ctx->output, r);
    return PACKAGE_KEEP;
}

int read_pskc_records(const char *path, const char *key_path, const char *key_secret,
                      pskc_record_list *list, uint32_t start, uint32_t count,
                      record_filter_fn record_filter, void *filter_user,
                      value_decryptor_fn value_decryptor, void *decryptor_user)
{
    if (list == nullptr)
        return KC_NO_OUTPUT_LIST;
    pskc_import_context ctx{};
    ctx.start = start;
    ctx.count = count;
    ctx.source = {path, key_path, key_secret};
    ctx.output = list;
    ctx.record_filter = record_filter;
    ctx.filter_user = filter_user;
    ctx.value_decryptor = value_decryptor;
    ctx.decryptor_user = decryptor_user;
    kc_cipher_cache ciphers{};
    ctx.ciphers = &ciphers;

    key_container *kc = nullptr;
    int rc = new_key_container(&kc);
    if (rc != KC_OK)
        return rc;
    rc = read_pskc_file(path, kc, import_package, &ctx);
    free_key_container(&kc);
    kc_cipher_cache_clear(&ciphers);
    return ctx.error != KC_OK ? ctx.error : rc;
}
