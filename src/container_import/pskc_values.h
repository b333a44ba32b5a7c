// The values of a key's Data as bytes for the import: plain values as
// written, encrypted ones decrypted with the container's key (or the
// import's own decryptor) and checked against their value MACs.
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_VALUES_H
#define VARNOK_CONTAINER_IMPORT_PSKC_VALUES_H

#include <cstdint>

#include "container_import/kc_model.h"
#include "container_import/pskc_import_context.h"

// One value of a data slot (data_value_index) as bytes in *out, a new
// buffer of *out_len bytes that the caller wipes and frees; *out NULL and
// *out_len 0 when the value is absent (also a missing or empty text).
//
// Plain values: a Secret is base64-decoded (KC_BAD_PLAIN_VALUE when it is
// not base64); RowStart and ColStart give their first character; UpdateMode,
// PUKMode and PUK2Mode their text; every other slot its text and a NUL.
//
// Encrypted values go to ctx's value_decryptor when it has one (cipher text
// not base64: KC_BAD_CIPHER_TEXT; decryptor failure: KC_DECRYPTOR_FAILED; no
// MAC check). Otherwise the protection decides: pre-shared key and password
// decrypt with the container key, public key with the private key; with no
// protection the value cannot be opened (KC_NO_KEY). Under a
// pre-shared key or password, a container that names a MAC algorithm must
// give every encrypted value a ValueMAC (else KC_MAC_MISMATCH); a MAC over
// initialisation vector and cipher text (the container carries a MAC key)
// is checked before anything is decrypted, a MAC over the plain value after.
// The decrypted bytes must then fit the slot: 8 bytes for Counter and
// MaxCounter (answered as unsigned decimal text and NUL), 4 for the other
// numbers (signed decimal text and NUL), 1 for RowStart and ColStart; other
// sizes answer KC_BAD_VALUE_SIZE. Secret and the modes pass as decrypted.
//
// ctx may be NULL (no decryptor). Failures of the key protection are
// answered as they are; no plain bytes survive a failure.
int decode_data_value(int slot, const pskc_import_context *ctx, const key_container *kc,
                      kc_protection *protection, uint32_t mac_algorithm, const data_value *value,
                      unsigned char **out, uint32_t *out_len);

// The key's value in slot, or, when the key's data item has none there, the
// same slot of the first data item of the key properties it refers to (may
// be NULL); decoded with the container's protection and MAC algorithm.
// KC_NO_RECORD for a NULL container, KC_NO_DECRYPT_OUTPUT for a NULL out or
// out_len.
int fetch_data_value(int slot, key_container *kc, const data_item *item,
                     const key_properties *properties, const pskc_import_context *ctx,
                     unsigned char **out, uint32_t *out_len);

// The value fetch_data_value decodes for a slot: the item's, else the key
// properties' (either may be NULL); NULL when there is none or the slot is
// out of range.
const data_value *find_data_value(int slot, const data_item *item,
                                  const key_properties *properties);

#endif
