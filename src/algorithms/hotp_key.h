// Prepared-key HMAC OTP: the fast path of verification windows.
//
// hotp_key_prepare absorbs the HMAC key pads once; each candidate then costs
// only the two final compressions (one inner, one outer for a message that
// fits in the inner block with its padding, as an 8-byte moving factor
// does). The values are exactly those of hotp_generate (for an 8-byte
// moving factor) and hotp_value (for a message) under the same key, hash id
// and digits, refusals included: a key that hmac_by_id would refuse leaves
// the key unusable, and every value of it is OTP_REFUSED with the empty
// text. Nothing allocates; the record lives on the caller's stack.
//
//     hotp_key k;
//     hotp_key_prepare(&k, key, key_len, hash_id);
//     for (c = lo; c <= hi; c++)
//         if (hotp_key_value(&k, c, digits, text) == wanted) ...
//     hotp_key_wipe(&k);
#ifndef VARNOK_ALGORITHMS_HOTP_KEY_H
#define VARNOK_ALGORITHMS_HOTP_KEY_H

#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"

#include <cstdint>

// The hash states right after the inner and the outer pad block. They are
// key-equivalent: wipe the record with hotp_key_wipe.
struct hotp_key {
    uint32_t hash_id;    // normalised: an unknown id is stored as SHA-1
    uint32_t digest_len; // 0 while the key is unusable
    union {
        sha1_hmac_key sha1;
        struct {
            sha256_context inner, outer;
        } sha256;
        struct {
            sha512_context inner, outer;
        } sha512;
        struct {
            sm3_context inner, outer;
        } sm3;
    } u;
};

// 0 when the key is ready; -1 (the key unusable) for a NULL key or a key
// length of 0 or above 4096, as hmac_by_id refuses them.
int hotp_key_prepare(hotp_key *k, const uint8_t *key, uint32_t key_len, uint32_t hash_id);

// The value of hotp_generate for the moving factor (counter or time step,
// 8 bytes big-endian).
uint32_t hotp_key_value(const hotp_key *k, uint64_t moving_factor, uint32_t digits, char *out);

// The value of hotp_value for an arbitrary message (an OCRA DataInput);
// msg_len 0 or above 4096, or a NULL msg, is refused.
uint32_t hotp_key_message_value(const hotp_key *k, const uint8_t *msg, uint32_t msg_len,
                                uint32_t digits, char *out);

// The values and texts of hotp_key_value at two moving factors: value[0]
// and out0 for f0, value[1] and out1 for f1 (either text, and values, may
// be NULL). SHA-1 keys on the SHA extensions compute both together; any
// other key computes them one after the other.
void hotp_key_value_pair(const hotp_key *k, uint64_t f0, uint64_t f1, uint32_t digits, char *out0,
                         char *out1, uint32_t values[2]);

// 1 when hotp_key_value_pair costs clearly less than two hotp_key_value
// calls for this key (SHA-1 on the SHA extensions), else 0: a window that
// may stop at its first candidate pairs only then.
int hotp_key_pairs_faster(const hotp_key *k);

void hotp_key_wipe(hotp_key *k);

#endif
