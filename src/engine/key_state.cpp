/*
 * Keeps the update word st_new, the material in k2 and the stored key in step while a key is being
 * replaced. set_pending fills k2; after that either commit_new_key installs a key and empties k2,
 * or cancel_update empties k2 and leaves the stored key alone. derive_pending_key and
 * puk_key_choice read that state without changing the record. All derivation ends in
 * expand_key_by_hash, which repeats the hash until enough key bytes exist.
 */
#include "engine/key_state.h"

#include "algorithms/hmac_by_id.h"
#include "algorithms/secure_memory.h"
#include "engine/frame.h"
#include "engine/record_cipher_key.h"

#include <cstring>

namespace {

// Appends what still fits of len bytes to the chain input.
void chain_append(uint8_t *b, uint32_t *used, const uint8_t *part, uint32_t len)
{
    // *used never passes KEY_CHAIN_INPUT_MAX, so the subtraction cannot wrap. With 100 bytes used
    // and a 64-byte part, take is 28 and the rest of the part is dropped without an error.
    uint32_t take = KEY_CHAIN_INPUT_MAX - *used;
    if (len < take)
        take = len;
    // Callers pass a null d2 with length 0; the test keeps that pointer away from memcpy.
    if (take != 0)
        std::memcpy(b + *used, part, take);
    *used += take;
}

uint32_t chain_input(uint8_t *b, const uint8_t *first, uint32_t first_len, const uint8_t *d1,
                     uint32_t d1_len, const uint8_t *d2, uint32_t d2_len)
{
    uint32_t used = 0;
    chain_append(b, &used, first, first_len);
    chain_append(b, &used, d1, d1_len);
    chain_append(b, &used, d2, d2_len);
    return used;
}

int use_key(const uint8_t *k, uint32_t n, const uint8_t **key, uint32_t *key_len)
{
    if (!usable_key_length(n))
        return VARNOK_E_KEY;
    *key = k;
    *key_len = n;
    return VARNOK_OK;
}

} // namespace

key_selection key_selection_of(const pdata *rec)
{
    // The state and one-time bits are masked off first: 0x19 (one-time, pending) still selects
    // UPDATE_MUTUAL1. A method value not listed counts as plain.
    switch (update_method(rec)) {
    case UPDATE_MUTUAL1:
    case UPDATE_TOKEN1: return KEYSEL_BOTH;
    case UPDATE_SERVER1:
    case UPDATE_SERVER2:
    case UPDATE_TOKEN2: return KEYSEL_DERIVED;
    default: return KEYSEL_PLAIN;
    }
}

int generation_refusal(const pdata *rec, key_selection form)
{
    uint32_t state = update_state(rec);
    if (form == KEYSEL_DERIVED && state == UPDATE_NONE)
        return VARNOK_E_NO_UPDATE;
    if (form != KEYSEL_PLAIN && state == UPDATE_PENDING)
        return VARNOK_E_KEY_PENDING;
    return VARNOK_OK;
}

void expand_key_by_hash(hash_fn hash, uint32_t digest_len, const uint8_t *first, uint32_t first_len,
                        const uint8_t *d1, uint32_t d1_len, const uint8_t *d2, uint32_t d2_len,
                        uint8_t *out, uint32_t out_len)
{
    uint8_t b[KEY_CHAIN_INPUT_MAX];
    uint8_t digest[HASH_MAX_DIGEST];
    uint32_t b_len = chain_input(b, first, first_len, d1, d1_len, d2, d2_len);
    uint32_t done = 0;
    // digest_len must not be 0, or done would never advance. With a 20-byte digest and out_len 32
    // the loop runs once and the tail below takes 12 bytes of a second digest; with out_len 40 it
    // runs twice and there is no tail.
    while (out_len - done >= digest_len) {
        hash(b, static_cast<int>(b_len), digest, nullptr);
        std::memcpy(out + done, digest, digest_len);
        done += digest_len;
        b_len = chain_input(b, digest, digest_len, d1, d1_len, d2, d2_len);
    }
    if (done < out_len) {
        hash(b, static_cast<int>(b_len), digest, nullptr);
        std::memcpy(out + done, digest, out_len - done);
    }
    // b began with the caller's key and digest holds bytes of the new one, so neither may stay on
    // the stack.
    secure_wipe(b, sizeof b);
    secure_wipe(digest, sizeof digest);
}

void derive_key_by_hash(uint32_t hash_id, const uint8_t *key, uint32_t key_len, const uint8_t *d1,
                        uint32_t d1_len, const uint8_t *d2, uint32_t d2_len, uint8_t *out,
                        uint32_t out_len)
{
    hash_selection sel;
    hash_select(hash_id, &sel);
    expand_key_by_hash(sel.hash, sel.digest_len, key, key_len, d1, d1_len, d2, d2_len, out,
                       out_len);
}

int derive_pending_key(const pdata *rec, uint8_t out[TOKEN_KEY_MAX])
{
    if (!usable_key_length(rec->key_len) || !usable_key_length(rec->k2_len))
        return VARNOK_E_KEY;
    // The server-2 code is a question and a response; the key comes from the
    // first half.
    uint32_t used = update_method(rec) == UPDATE_SERVER2 ? rec->k2_len / 2 : rec->k2_len;
    // out gets as many bytes as the stored key has, so an update keeps the key length. Of a
    // 12-character server-2 code 6 characters enter the hash, with the other methods all 12.
    derive_key_by_hash(rec->algid, rec->key, rec->key_len, rec->k2, used, nullptr, 0, out,
                       rec->key_len);
    return VARNOK_OK;
}

void set_pending(pdata *rec, const void *material, uint32_t len)
{
    // Wiping all of k2 first leaves no tail of longer, older material. For the same reason
    // material must not point into k2.
    secure_wipe(rec->k2, sizeof rec->k2);
    std::memcpy(rec->k2, material, len);
    rec->k2_len = len;
    compute_key_check_value(rec->k2, static_cast<int>(len), rec->k2_chk);
    set_update_state(rec, UPDATE_PENDING);
}

void commit_new_key(pdata *rec, const uint8_t *key, uint32_t key_len)
{
    // key may be rec->k2: take it before k2 is emptied.
    std::memmove(rec->key, key, key_len);
    // Clears what a longer former key left behind. key_len must not exceed the size of rec->key,
    // or the subtraction would wrap.
    secure_wipe(rec->key + key_len, sizeof rec->key - key_len);
    rec->key_len = key_len;
    compute_key_check_value(rec->key, static_cast<int>(key_len), rec->key_chk);
    secure_wipe(rec->k2, sizeof rec->k2);
    rec->k2_len = 0;
    set_update_state(rec, UPDATE_COMMITTED);
}

void cancel_update(pdata *rec)
{
    secure_wipe(rec->k2, sizeof rec->k2);
    rec->k2_len = 0;
    // Only the state bits change; the method and the one-time flag stay, so the same method can
    // start again.
    set_update_state(rec, UPDATE_NONE);
}

int puk_key_choice(const pdata *rec, key_selection form, uint8_t derived[TOKEN_KEY_MAX],
                   const uint8_t **key, uint32_t *key_len)
{
    uint32_t state = update_state(rec);
    if (form == KEYSEL_BOTH && state == UPDATE_PENDING) {
        if (!usable_key_length(rec->key_len))
            return VARNOK_E_KEY;
        return use_key(rec->k2, rec->k2_len, key, key_len);
    }
    // After a commit the derived key already is the stored key, so that state falls through to the
    // last line.
    if (form == KEYSEL_DERIVED && state != UPDATE_COMMITTED) {
        if (state != UPDATE_PENDING || rec->k2_len == 0)
            return VARNOK_E_NO_UPDATE;
        int r = derive_pending_key(rec, derived);
        if (r != VARNOK_OK)
            return r;
        return use_key(derived, rec->key_len, key, key_len);
    }
    return use_key(rec->key, rec->key_len, key, key_len);
}
