#include "container_import/pskc_values.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "engine/memory.h"

namespace {

void release(unsigned char **bytes, uint32_t len)
{
    if (*bytes != nullptr) {
        secure_wipe(*bytes, len);
        std::free(*bytes);
        *bytes = nullptr;
    }
}

unsigned char *copy_bytes(const void *src, std::size_t len)
{
    unsigned char *copy = static_cast<unsigned char *>(alloc_zeroed(len));
    std::memcpy(copy, src, len);
    return copy;
}

// How the bytes of a slot are formed.
enum value_form {
    FORM_BYTES, // Secret: the bytes themselves
    FORM_WORD,  // the modes: their text without NUL
    FORM_CHAR,  // RowStart, ColStart: one byte
    FORM_U64,   // Counter, MaxCounter: 8 bytes big-endian
    FORM_I32,   // every other number: 4 bytes big-endian, signed
};

value_form form_of(int slot)
{
    switch (slot) {
    case DV_SECRET: return FORM_BYTES;
    case DV_UPDATE_MODE:
    case DV_PUK_MODE:
    case DV_PUK2_MODE: return FORM_WORD;
    case DV_ROW_START:
    case DV_COL_START: return FORM_CHAR;
    case DV_COUNTER:
    case DV_MAX_COUNTER: return FORM_U64;
    default: return FORM_I32;
    }
}

int decode_plain(int slot, const char *text, unsigned char **out, uint32_t *out_len)
{
    std::size_t len = std::strlen(text);
    switch (form_of(slot)) {
    case FORM_BYTES:
        if (len > INT32_MAX)
            return KC_BAD_PLAIN_VALUE;
        *out = base64_decode_text(text, static_cast<int>(len), out_len);
        if (*out == nullptr) {
            *out_len = 0;
            return KC_BAD_PLAIN_VALUE;
        }
        return KC_OK;
    case FORM_CHAR:
        *out = copy_bytes(text, 1);
        *out_len = 1;
        return KC_OK;
    case FORM_WORD:
        *out = copy_bytes(text, len);
        *out_len = static_cast<uint32_t>(len);
        return KC_OK;
    default:
        *out = copy_bytes(text, len + 1);
        *out_len = static_cast<uint32_t>(len + 1);
        return KC_OK;
    }
}

// Decrypted bytes into the slot's form; the decrypted buffer is consumed.
int shape_decrypted(int slot, unsigned char *plain, uint32_t plain_len, unsigned char **out,
                    uint32_t *out_len)
{
    char text[24];
    int n = -1;
    switch (form_of(slot)) {
    case FORM_BYTES:
    case FORM_WORD:
        if (plain_len == 0)
            break;
        *out = plain;
        *out_len = plain_len;
        return KC_OK;
    case FORM_CHAR:
        if (plain_len != 1)
            break;
        *out = plain;
        *out_len = 1;
        return KC_OK;
    case FORM_U64:
        if (plain_len == 8) {
            uint64_t v = 0;
            for (int i = 0; i < 8; i++)
                v = v << 8 | plain[i];
            n = std::snprintf(text, sizeof text, "%" PRIu64, v);
        }
        break;
    case FORM_I32:
        if (plain_len == 4) {
            uint32_t v = uint32_t(plain[0]) << 24 | uint32_t(plain[1]) << 16 |
                         uint32_t(plain[2]) << 8 | plain[3];
            n = std::snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(v));
        }
        break;
    }
    release(&plain, plain_len);
    if (n < 0) {
        // An empty Secret or mode is no value; any other size is wrong.
        if (plain_len == 0 && (form_of(slot) == FORM_BYTES || form_of(slot) == FORM_WORD))
            return KC_OK;
        return KC_BAD_VALUE_SIZE;
    }
    *out = copy_bytes(text, static_cast<std::size_t>(n) + 1);
    *out_len = static_cast<uint32_t>(n) + 1;
    secure_wipe(text, sizeof text);
    return KC_OK;
}

int decrypt_with_decryptor(const pskc_import_context *ctx, const char *text, unsigned char **plain,
                           uint32_t *plain_len)
{
    unsigned char *cipher = nullptr;
    uint32_t cipher_len = 0;
    const int decoded = kc_decode_cipher_text(text, std::strlen(text), &cipher, &cipher_len);
    if (decoded != KC_OK)
        return decoded;
    unsigned char *result = nullptr;
    uint32_t result_len = 0;
    int rc = ctx->value_decryptor(ctx->decryptor_user, cipher, cipher_len, &result, &result_len);
    release(&cipher, cipher_len);
    if (rc == -1 || (result == nullptr && result_len != 0)) {
        release(&result, result_len);
        return KC_DECRYPTOR_FAILED;
    }
    *plain = result;
    *plain_len = result == nullptr ? 0 : result_len;
    return KC_OK;
}

} // namespace

int decode_data_value(int slot, const pskc_import_context *ctx, const key_container *kc,
                      kc_protection *protection, uint32_t mac_algorithm, const data_value *value,
                      unsigned char **out, uint32_t *out_len)
{
    if (out == nullptr || out_len == nullptr)
        return KC_NO_DECRYPT_OUTPUT;
    *out = nullptr;
    *out_len = 0;
    if (value == nullptr || value->value == nullptr || value->value[0] == '\0')
        return KC_OK;
    if (slot < 0 || slot >= DATA_VALUE_COUNT)
        return KC_OK;
    if (!value->encrypted)
        return decode_plain(slot, value->value, out, out_len);

    unsigned char *plain = nullptr;
    uint32_t plain_len = 0;
    int rc;
    if (ctx != nullptr && ctx->value_decryptor != nullptr) {
        rc = decrypt_with_decryptor(ctx, value->value, &plain, &plain_len);
    } else if (protection == nullptr) {
        rc = KC_NO_PROTECTION;
    } else if (protection->mode == PROTECT_PSK || protection->mode == PROTECT_PASSWORD) {
        // A container that names a MAC algorithm promises a MAC on every
        // encrypted value; one without it may have been stripped.
        const kc_value_mac_rule rule{static_cast<int>(mac_algorithm), mac_algorithm != MAC_NONE,
                                     kc != nullptr && kc->mac_key_cipher_text != nullptr};
        rc = kc_open_secret(protection, value->value, value->value_mac, rule,
                            ctx != nullptr ? ctx->ciphers : nullptr, &plain, &plain_len);
    } else if (protection->mode == PROTECT_PUBLIC_KEY) {
        rc = kc_rsa_decrypt(protection, value->value,
                            static_cast<unsigned>(std::strlen(value->value)), &plain, &plain_len);
        if (rc != KC_OK) {
            release(&plain, plain_len);
            plain_len = 0;
        }
    } else {
        rc = KC_NO_KEY; // none to open it with
    }
    if (rc != KC_OK)
        return rc;
    return shape_decrypted(slot, plain, plain_len, out, out_len);
}

int fetch_data_value(int slot, key_container *kc, const data_item *item,
                     const key_properties *properties, const pskc_import_context *ctx,
                     unsigned char **out, uint32_t *out_len)
{
    if (out == nullptr || out_len == nullptr)
        return KC_NO_DECRYPT_OUTPUT;
    *out = nullptr;
    *out_len = 0;
    if (kc == nullptr)
        return KC_NO_RECORD;
    if (slot < 0 || slot >= DATA_VALUE_COUNT)
        return KC_OK;
    return decode_data_value(slot, ctx, kc, &kc->protection, kc->mac_algorithm,
                             find_data_value(slot, item, properties), out, out_len);
}

const data_value *find_data_value(int slot, const data_item *item, const key_properties *properties)
{
    if (slot < 0 || slot >= DATA_VALUE_COUNT)
        return nullptr;
    const data_value *value = item != nullptr ? item->values[slot] : nullptr;
    if (value == nullptr && properties != nullptr && properties->data != nullptr &&
        !properties->data->empty() && properties->data->front() != nullptr)
        value = properties->data->front()->values[slot];
    return value;
}
