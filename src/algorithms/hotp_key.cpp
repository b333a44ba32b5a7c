/*
 * Computes HMAC one-time codes from hash states that have already absorbed the key pads, so many
 * candidates can be tried without repeating the key set-up. hotp_key_prepare must run first; it
 * fills the union member that belongs to the hash id, and candidate_value later picks the same
 * member by the stored id. The value functions only read the record and work on copies of its
 * states. A digest_len of 0 marks a record that yields refusals, and hotp_key_wipe ends its use.
 */
#include "algorithms/hotp_key.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha_ext.h"

#include <cstring>

namespace {

// The two function types let value_streamed serve SHA-256, SHA-512 and SM3 with a single body, the
// context type being deduced from the states passed in.
template <typename Context>
using update_fn = void (*)(Context *, const uint8_t *, int);
template <typename Context>
using final_fn = void (*)(Context *, uint8_t *);

// Truncated HMAC from contexts that have absorbed the inner and the outer
// pad: a short message costs one compression in each.
template <typename Context>
uint32_t value_streamed(const Context &inner, const Context &outer, update_fn<Context> update,
                        final_fn<Context> final, uint32_t digest_len, const uint8_t *msg,
                        uint32_t msg_len)
{
    uint8_t digest[HASH_MAX_DIGEST];
    // Working on a copy keeps the prepared state intact for the next candidate.
    Context ctx = inner;
    update(&ctx, msg, static_cast<int>(msg_len));
    final(&ctx, digest);
    ctx = outer;
    // The inner digest is absorbed before the second final call overwrites the same buffer with
    // the outer one. Just digest_len bytes go in, which for the folded SM3 ids is 20 or 24 instead
    // of 32.
    update(&ctx, digest, static_cast<int>(digest_len));
    final(&ctx, digest);
    uint32_t value = hotp_truncate(digest, digest_len);
    secure_wipe(digest, digest_len);
    secure_wipe(&ctx, sizeof ctx);
    return value;
}

// The code of one candidate; the message is already checked.
uint32_t candidate_value(const hotp_key *k, const uint8_t *msg, uint32_t msg_len, uint32_t digits,
                         char *out)
{
    uint32_t value;
    switch (k->hash_id) {
    case HASH_ID_SHA256:
        value = value_streamed(k->u.sha256.inner, k->u.sha256.outer, sha256_update, sha256_final,
                               k->digest_len, msg, msg_len);
        break;
    case HASH_ID_SHA512:
        value = value_streamed(k->u.sha512.inner, k->u.sha512.outer, sha512_update, sha512_final,
                               k->digest_len, msg, msg_len);
        break;
    case HASH_ID_SM3_20:
    case HASH_ID_SM3_24:
    case HASH_ID_SM3:
        value = value_streamed(k->u.sm3.inner, k->u.sm3.outer, sm3_update, sm3_final, k->digest_len,
                               msg, msg_len);
        break;
    // hotp_key_prepare stores any unlisted id as SHA-1, so a prepared key arriving here has its
    // sha1 member filled.
    default: {
        // The hot path of most tokens: two compressions for a short message.
        uint8_t digest[20];
        hmac_sha1_keyed(&k->u.sha1, msg, static_cast<int>(msg_len), digest);
        value = hotp_truncate(digest, sizeof digest);
        secure_wipe(digest, sizeof digest);
        break;
    }
    }
    return otp_finish(value, digits, out);
}

// The last block of a SHA-1 message that follows one 64-byte block: len
// bytes already at its start, then the padding and the bit length.
void sha1_pad_after_block(uint8_t block[64], uint32_t len)
{
    // len must be at most 55, or the marker and zeros would run into the length field and 55 - len
    // would wrap. For len 8, the marker is at byte 8, zeros fill bytes 9 to 55, and the length is
    // (64 + 8) * 8 = 576 bits; the 64 counts the pad block already absorbed.
    block[len] = 0x80;
    std::memset(block + len + 1, 0, 55 - len);
    store_be64(block + 56, (64 + static_cast<uint64_t>(len)) << 3);
}

// HMAC-SHA1 of two moving factors through the two-way compression: the
// inner blocks of both, then their outer blocks.
void sha1_pair_values(const sha1_hmac_key *key, const uint64_t factor[2], uint32_t value[2])
{
    uint8_t block[2][64];
    uint32_t s[2][5];
    for (int l = 0; l < 2; l++) {
        store_be64(block[l], factor[l]);
        sha1_pad_after_block(block[l], 8);
        // Each lane starts from the state after the inner pad block, copied because the
        // compression updates s in place.
        std::memcpy(s[l], key->inner, sizeof s[l]);
    }
    sha1_block_pair_shaext(s[0], block[0], s[1], block[1]);
    for (int l = 0; l < 2; l++) {
        // The inner digests go back into the same blocks as the 20-byte outer messages. The
        // padding then rewrites bytes 20 to 63, so nothing of the inner message remains.
        for (int i = 0; i < 5; i++)
            store_be32(block[l] + 4 * i, s[l][i]);
        sha1_pad_after_block(block[l], 20);
        std::memcpy(s[l], key->outer, sizeof s[l]);
    }
    sha1_block_pair_shaext(s[0], block[0], s[1], block[1]);
    for (int l = 0; l < 2; l++) {
        for (int i = 0; i < 5; i++)
            store_be32(block[l] + 4 * i, s[l][i]);
        value[l] = hotp_truncate(block[l], 20);
    }
    secure_wipe(block, sizeof block);
    secure_wipe(s, sizeof s);
}

// inner holds the state after the ipad block (from the family's HMAC
// set-up); outer, freshly started, absorbs the opad block. The pads
// themselves are not kept.
template <typename Context>
void split_pads(Context *inner, Context *outer, uint32_t block_len, update_fn<Context> update)
{
    // The opad block must be absorbed before the wipes below, since inner holds the copy that is
    // read here.
    update(outer, inner->opad, static_cast<int>(block_len));
    secure_wipe(inner->ipad, sizeof inner->ipad);
    secure_wipe(inner->opad, sizeof inner->opad);
}

} // namespace

int hotp_key_prepare(hotp_key *k, const uint8_t *key, uint32_t key_len, uint32_t hash_id)
{
    if (k == nullptr)
        return -1;
    // Cleared before the key is checked, so that a refused key leaves the record unusable even if
    // it held a good key before.
    k->digest_len = 0;
    if (key == nullptr || key_len == 0 || key_len > HMAC_BY_ID_MAX_INPUT)
        return -1;

    hash_selection sel;
    // For an unlisted id this already returns the SHA-1 lengths, which match the default branch
    // below.
    hash_select(hash_id, &sel);
    int len = static_cast<int>(key_len);
    switch (hash_id) {
    case HASH_ID_SHA256:
        sha256_hmac_init(&k->u.sha256.inner, key, len, 0);
        sha256_init(&k->u.sha256.outer, 0);
        split_pads(&k->u.sha256.inner, &k->u.sha256.outer, sel.block_len, sha256_update);
        break;
    case HASH_ID_SHA512:
        sha512_hmac_init(&k->u.sha512.inner, key, len, 0);
        sha512_init(&k->u.sha512.outer, 0);
        split_pads(&k->u.sha512.inner, &k->u.sha512.outer, sel.block_len, sha512_update);
        break;
    case HASH_ID_SM3_20:
    case HASH_ID_SM3_24:
    case HASH_ID_SM3:
        sm3_hmac_init(&k->u.sm3.inner, key, len, hash_id);
        sm3_init(&k->u.sm3.outer, hash_id);
        split_pads(&k->u.sm3.inner, &k->u.sm3.outer, sel.block_len, sm3_update);
        break;
    default:
        // Storing the normalised id lets hotp_key_pairs_faster recognise a key that reached SHA-1
        // through the fallback.
        hash_id = HASH_ID_SHA1;
        sha1_hmac_key_init(&k->u.sha1, key, len);
        break;
    }
    k->hash_id = hash_id;
    k->digest_len = sel.digest_len;
    return 0;
}

uint32_t hotp_key_value(const hotp_key *k, uint64_t moving_factor, uint32_t digits, char *out)
{
    if (k == nullptr || k->digest_len == 0)
        return otp_refuse(out);
    uint8_t msg[8];
    store_be64(msg, moving_factor);
    return candidate_value(k, msg, sizeof msg, digits, out);
}

uint32_t hotp_key_message_value(const hotp_key *k, const uint8_t *msg, uint32_t msg_len,
                                uint32_t digits, char *out)
{
    if (k == nullptr || k->digest_len == 0 || msg == nullptr || msg_len == 0 ||
        msg_len > HMAC_BY_ID_MAX_INPUT)
        return otp_refuse(out);
    return candidate_value(k, msg, msg_len, digits, out);
}

int hotp_key_pairs_faster(const hotp_key *k)
{
    // digest_len is tested before hash_id because a refused hotp_key_prepare never writes hash_id.
    return k != nullptr && k->digest_len != 0 && k->hash_id == HASH_ID_SHA1 && sha_ext_active();
}

void hotp_key_value_pair(const hotp_key *k, uint64_t f0, uint64_t f1, uint32_t digits, char *out0,
                         char *out1, uint32_t values[2])
{
    uint32_t v[2];
    // An unusable or NULL key fails this test too, and the single-value calls in the other branch
    // then produce its refusals.
    if (hotp_key_pairs_faster(k)) {
        const uint64_t factor[2] = {f0, f1};
        sha1_pair_values(&k->u.sha1, factor, v);
        v[0] = otp_finish(v[0], digits, out0);
        v[1] = otp_finish(v[1], digits, out1);
    } else {
        v[0] = hotp_key_value(k, f0, digits, out0);
        v[1] = hotp_key_value(k, f1, digits, out1);
    }
    // The results are collected in v first, so values can be NULL when the caller wants just the
    // texts.
    if (values != nullptr) {
        values[0] = v[0];
        values[1] = v[1];
    }
    secure_wipe(v, sizeof v);
}

void hotp_key_wipe(hotp_key *k)
{
    if (k != nullptr)
        secure_wipe(k, sizeof *k);
}
