// The key state of the rv5 family: the update word st_new, the pending key
// or update material in k2, which key an operation may run with now, the
// derivation of new keys by repeated hashing, and the commit or cancel that
// ends a pending update.
//
// st_new: bits 0-2 the update state, bit 3 the one-time flag, bits 4-7 the
// method. The both-keys methods (mutual-1, token-1) keep the new key itself
// in k2 until a verification decides; the derived-key methods (server-1,
// server-2, token-2) keep the update code, from which the verification
// derives the new key.
#ifndef VARNOK_ENGINE_KEY_STATE_H
#define VARNOK_ENGINE_KEY_STATE_H

#include "algorithms/hash_fn.h"
#include "engine/record_vocabulary.h"
#include "varnok.h"

#include <cstdint>

enum update_state_value : uint32_t {
    UPDATE_NONE = 0,
    UPDATE_PENDING = 1,
    UPDATE_COMMITTED = 2,
};

enum update_method_value : uint32_t {
    UPDATE_MUTUAL1 = 0x10,
    UPDATE_TOKEN1 = 0x20,
    UPDATE_SERVER1 = 0x30,
    UPDATE_SERVER2 = 0x40,
    UPDATE_TOKEN2 = 0x50,
};

constexpr uint32_t UPDATE_STATE_MASK = 0x07;
constexpr uint32_t UPDATE_ONE_TIME = 0x08;
constexpr uint32_t UPDATE_METHOD_MASK = 0xf0;
// What the hash chain of key derivation reads per link.
constexpr uint32_t KEY_CHAIN_INPUT_MAX = 128;

inline uint32_t update_state(const pdata *rec)
{
    return rec->st_new & UPDATE_STATE_MASK;
}

inline uint32_t update_method(const pdata *rec)
{
    return rec->st_new & UPDATE_METHOD_MASK;
}

inline void set_update_state(pdata *rec, uint32_t state)
{
    rec->st_new = (rec->st_new & ~UPDATE_STATE_MASK) | state;
}

// The one-time flag ends updates once the first has been committed.
inline bool one_time_update_used(const pdata *rec)
{
    return (rec->st_new & UPDATE_ONE_TIME) != 0 && update_state(rec) == UPDATE_COMMITTED;
}

// How the operations of the rv5 family pick their key.
enum key_selection { KEYSEL_PLAIN, KEYSEL_BOTH, KEYSEL_DERIVED };

key_selection key_selection_of(const pdata *rec);

// What generation (OTPs, responses, a new mutual-1 update) answers under
// form before it may use the stored key: 19 while a new key is pending
// (both-keys and derived-key methods); a derived-key method also 23 before
// its first update. 0 to go on; the plain form never refuses.
int generation_refusal(const pdata *rec, key_selection form);

// ok(r) of a key-selecting verification: accepted, accepted with the next
// password required, or resynchronised.
inline bool accepted(int r)
{
    return r == VARNOK_OK || r == VARNOK_NEXT_REQUIRED || r == VARNOK_RESYNC_NEXT;
}

// out (out_len bytes) = H(B0) || H(B1) || ... cut to out_len, where
// B0 = first || d1 || d2 and B(i) = H(B(i-1)) || d1 || d2, each cut to 128
// bytes (the parts take what still fits, in that order). L is the digest
// length of hash.
void expand_key_by_hash(hash_fn hash, uint32_t digest_len, const uint8_t *first, uint32_t first_len,
                        const uint8_t *d1, uint32_t d1_len, const uint8_t *d2, uint32_t d2_len,
                        uint8_t *out, uint32_t out_len);

// expand_key_by_hash with the hash of hash_id (the record's algid; any
// unlisted value is SHA-1) starting from the key.
void derive_key_by_hash(uint32_t hash_id, const uint8_t *key, uint32_t key_len, const uint8_t *d1,
                        uint32_t d1_len, const uint8_t *d2, uint32_t d2_len, uint8_t *out,
                        uint32_t out_len);

// The key that a derived-key method's pending update material gives:
// key_len bytes derived from the stored key and k2 (server-2: its first
// half) into out. 14 when key_len or k2_len is not 1..64, else 0.
int derive_pending_key(const pdata *rec, uint8_t out[TOKEN_KEY_MAX]);

// k2 = len bytes of material (at most 64) with its check value, pending.
void set_pending(pdata *rec, const void *material, uint32_t len);

// The new key replaces the stored one: key and its check value, k2
// emptied, state committed.
void commit_new_key(pdata *rec, const uint8_t *key, uint32_t key_len);

// The pending update is dropped: k2 emptied, state none.
void cancel_update(pdata *rec);

// The key a PUK is computed with: the pending new key of a both-keys method
// (14 when the stored key is unusable), the key derived from a derived-key
// method's pending code (23 before the first update and while no code is
// held), else the stored key. The key must be 1..64 bytes (else 14). A
// derived key goes to derived, which the caller wipes; *key points to the
// chosen bytes.
int puk_key_choice(const pdata *rec, key_selection form, uint8_t derived[TOKEN_KEY_MAX],
                   const uint8_t **key, uint32_t *key_len);

#endif
