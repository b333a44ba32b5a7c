/*
 * Maps a numeric hash id to a table row holding the digest and block lengths, the plain hash and
 * its HMAC function, and runs HMAC through that row. hash_select and hmac_by_id fall back to SHA-1
 * for an unlisted id, while digest_length reports 0 for it. The table is constant, so no call
 * leaves state behind.
 */
#include "algorithms/hmac_by_id.h"

#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"

namespace {

typedef void (*hmac_fn)(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len,
                        uint8_t *out, uint32_t *out_len);

// Adapter that fixes the id argument of sm3_hmac_ex, since hmac_fn has no parameter to carry it
// from the table.
void hmac_sm3_20(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len)
{
    sm3_hmac_ex(key, key_len, msg, msg_len, out, out_len, HASH_ID_SM3_20);
}

void hmac_sm3_24(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out,
                 uint32_t *out_len)
{
    sm3_hmac_ex(key, key_len, msg, msg_len, out, out_len, HASH_ID_SM3_24);
}

struct hash_descriptor {
    uint32_t id;
    hash_selection sel;
    hmac_fn hmac;
};

// SHA-1 first: it is both the most used and the fallback.
const hash_descriptor HASHES[] = {
    {HASH_ID_SHA1, {20, 64, sha1}, hmac_sha1},
    {HASH_ID_SHA256, {32, 64, sha256}, hmac_sha256},
    {HASH_ID_SHA512, {64, 128, sha512}, hmac_sha512},
    {HASH_ID_SM3_20, {20, 64, sm3_20}, hmac_sm3_20},
    {HASH_ID_SM3_24, {24, 64, sm3_24}, hmac_sm3_24},
    {HASH_ID_SM3, {32, 64, sm3}, hmac_sm3},
};

// The descriptor of a listed id, NULL for any other.
const hash_descriptor *find_hash(uint32_t hash_id)
{
    // The ids jump from 2 to 64, so they cannot index the table and each row is compared in turn.
    for (const hash_descriptor &d : HASHES) {
        if (d.id == hash_id)
            return &d;
    }
    return nullptr;
}

const hash_descriptor *find_hash_or_sha1(uint32_t hash_id)
{
    const hash_descriptor *d = find_hash(hash_id);
    return d != nullptr ? d : &HASHES[0];
}

} // namespace

void hash_select(uint32_t hash_id, hash_selection *sel)
{
    *sel = find_hash_or_sha1(hash_id)->sel;
}

uint32_t digest_length(uint32_t hash_id)
{
    const hash_descriptor *d = find_hash(hash_id);
    return d != nullptr ? d->sel.digest_len : 0;
}

void hmac_by_id(const uint8_t *key, uint32_t key_len, const uint8_t *msg, uint32_t msg_len,
                uint32_t hash_id, uint8_t *out, uint32_t *out_len)
{
    // A refusal is silent and leaves *out_len as it was, so a caller must preset its length to 0
    // to notice one, as hotp_value does.
    if (key == nullptr || msg == nullptr || out == nullptr || key_len == 0 ||
        key_len > HMAC_BY_ID_MAX_INPUT || msg_len == 0 || msg_len > HMAC_BY_ID_MAX_INPUT)
        return;

    // The bounds keep both lengths well inside the hashes' int lengths.
    find_hash_or_sha1(hash_id)->hmac(key, static_cast<int>(key_len), msg, static_cast<int>(msg_len),
                                     out, out_len);
}
