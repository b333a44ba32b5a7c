// Key update of the rv5 family: the update word st_new, the pending key or
// update material in k2, the derivation of new keys by repeated hashing,
// and the update methods behind update_key (primitive 14).
//
// st_new: bits 0-2 the update state, bit 3 the one-time flag, bits 4-7 the
// method. The both-keys methods (mutual-1, token-1) keep the new key itself
// in k2 until a verification decides; the derived-key methods (server-1,
// server-2, token-2) keep the update code, from which the verification
// derives the new key.
#ifndef VARNOK_ENGINE_KEY_UPDATE_H
#define VARNOK_ENGINE_KEY_UPDATE_H

#include "algorithms/hash_fn.h"
#include "engine/primitives.h"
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
constexpr uint32_t TOKEN_KEY_MAX = 64;

inline uint32_t update_state(const pdata *rec)
{
    return rec->st_new & UPDATE_STATE_MASK;
}

inline uint32_t update_method(const pdata *rec)
{
    return rec->st_new & UPDATE_METHOD_MASK;
}

// How the operations of the rv5 family pick their key.
enum key_selection { KEYSEL_PLAIN, KEYSEL_BOTH, KEYSEL_DERIVED };

key_selection key_selection_of(const pdata *rec);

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
void expand_key_by_hash(hash_fn hash, uint32_t digest_len, const uint8_t *first,
                        uint32_t first_len, const uint8_t *d1, uint32_t d1_len, const uint8_t *d2,
                        uint32_t d2_len, uint8_t *out, uint32_t out_len);

// expand_key_by_hash with the hash of hash_id (the record's algid; any
// unlisted value is SHA-1) starting from the key.
void derive_key_by_hash(uint32_t hash_id, const uint8_t *key, uint32_t key_len,
                        const uint8_t *d1, uint32_t d1_len, const uint8_t *d2, uint32_t d2_len,
                        uint8_t *out, uint32_t out_len);

// The key that a derived-key method's pending update material gives:
// key_len bytes derived from the stored key and k2 (server-2: its first
// half) into out. 14 when key_len or k2_len is not 1..64, else 0.
int derive_pending_key(const pdata *rec, uint8_t out[TOKEN_KEY_MAX]);

// The new key replaces the stored one: key and its check value, k2
// emptied, state committed.
void commit_new_key(pdata *rec, const uint8_t *key, uint32_t key_len);

// The pending update is dropped: k2 emptied, state none.
void cancel_update(pdata *rec);

// The OCRA or SM3 challenge suite with which an update code is made:
// numeric_suite takes the response digits and the longest question.
struct update_suites {
    gen_response_fn response;
    gen_challenge_fn challenge;
    const char *numeric_suite;
};

extern const update_suites ocra_update_suites;
extern const update_suites sm3_update_suites;

// The digits-long response to question under key in numeric_suite (no
// counter, no time) into out (digits + 1 bytes): 0, 17, 18.
int numeric_response(const update_suites *s, pdata *rec, const uint8_t *key, uint32_t key_len,
                     uint32_t digits, uint32_t q_max, const char *question, char *out);

// The update methods; out as update_key hands it over.
int update_mutual1(const update_suites *s, pdata *rec, const char *challenge, const char *data,
                   char *out);
int update_token1(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp,
                  char *out);
// server-1 (server2 false) and server-2 (server2 true).
int update_server(const update_suites *s, pdata *rec, bool server2, char *out);
int update_token2(const update_suites *s, pdata *rec, const char *text, const char *data,
                  char *out);

// key_update (slot 14): 24 once a one-time update is committed, 10 without
// an update method, else the method's result.
int key_update_by_method_ocra(const token_primitives *p, varnok_time_t now, pdata *rec,
                              const char *challenge_or_otp, const char *data, char *out);
int key_update_by_method_sm3(const token_primitives *p, varnok_time_t now, pdata *rec,
                             const char *challenge_or_otp, const char *data, char *out);

#endif
