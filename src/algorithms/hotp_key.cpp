#include "algorithms/hotp_key.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha_ext.h"

#include <cstring>

namespace {

// SHA-1 and SHA-256 keep only their chaining words (their digest is those
// words big-endian) and finish each candidate in single padded blocks,
// compressed straight from the words. SHA-512 and SM3 keep whole contexts
// and finish through the streaming functions (the SM3 folds rewrite the
// state in sm3_final).

// Bytes of a 64-byte block left for data once the 0x80 byte and the 64-bit
// length of the padding are in.
constexpr uint32_t one_block_tail = 64 - 9;

uint32_t word_count(uint32_t hash_id)
{
    return hash_id == HASH_ID_SHA256 ? 8 : 5;
}

// A context that continues from the words as if one block (the pad) had
// been absorbed.
template <typename Context>
void resume(Context *ctx, const uint32_t *words, uint32_t n)
{
    ctx->total[0] = 64;
    ctx->total[1] = 0;
    for (uint32_t i = 0; i < n; i++)
        ctx->state[i] = words[i];
}

template <typename Context>
void save_words(uint32_t *words, const Context &ctx, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        words[i] = static_cast<uint32_t>(ctx.state[i]);
}

// One compression of a block into the words. The SHA extensions take the
// words as they are; the portable code runs through the stream, which
// compresses a whole block straight from the caller's data.
void compress(uint32_t hash_id, uint32_t *words, const uint8_t block[64])
{
    if (hash_id == HASH_ID_SHA256) {
        if (sha_ext_active()) {
            sha256_blocks_shaext(words, block, 1);
            return;
        }
        sha256_context ctx;
        ctx.is224 = 0;
        resume(&ctx, words, 8);
        sha256_update(&ctx, block, 64);
        save_words(words, ctx, 8);
        secure_wipe(ctx.state, sizeof ctx.state);
    } else {
        if (sha_ext_active()) {
            sha1_blocks_shaext(words, block, 1);
            return;
        }
        sha1_context ctx;
        resume(&ctx, words, 5);
        sha1_update(&ctx, block, 64);
        save_words(words, ctx, 5);
        secure_wipe(ctx.state, sizeof ctx.state);
    }
}

// The inner digest of a message too long for one padded block.
template <typename Context>
void inner_streamed(Context *ctx, const uint32_t *words, uint32_t n, const uint8_t *msg,
                    uint32_t msg_len, uint8_t *out,
                    void (*update)(Context *, const uint8_t *, int),
                    void (*final)(Context *, uint8_t *))
{
    resume(ctx, words, n);
    update(ctx, msg, static_cast<int>(msg_len));
    final(ctx, out);
    secure_wipe(ctx, sizeof *ctx);
}

// Ends a zeroed block holding len data bytes with the padding of a message
// that follows the 64-byte pad block.
void pad_block(uint8_t block[64], uint32_t len)
{
    block[len] = 0x80;
    store_be64(block + 56, (64 + static_cast<uint64_t>(len)) * 8);
}

void store_words(uint8_t *out, const uint32_t *words, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        store_be32(out + 4 * i, words[i]);
}

// Truncated HMAC of SHA-1 or SHA-256: a message that fits in one padded
// block costs exactly two compressions.
uint32_t value_from_words(const hotp_key *k, const uint8_t *msg, uint32_t msg_len)
{
    const uint32_t n = word_count(k->hash_id);
    uint32_t words[8];
    // Separate arrays: the compiler clears one [2][64] with a slow rep stos.
    uint8_t first[64] = {};
    uint8_t second[64] = {};
    if (msg_len <= one_block_tail) {
        // The moving factor: a fixed-size copy the compiler inlines.
        if (msg_len == 8)
            std::memcpy(first, msg, 8);
        else
            std::memcpy(first, msg, msg_len);
        pad_block(first, msg_len);
        std::memcpy(words, k->u.words.inner, sizeof words);
        compress(k->hash_id, words, first);
        store_words(second, words, n);
    } else if (k->hash_id == HASH_ID_SHA256) {
        sha256_context ctx;
        ctx.is224 = 0;
        inner_streamed(&ctx, k->u.words.inner, 8, msg, msg_len, second, sha256_update,
                       sha256_final);
    } else {
        sha1_context ctx;
        inner_streamed(&ctx, k->u.words.inner, 5, msg, msg_len, second, sha1_update, sha1_final);
    }
    pad_block(second, 4 * n);
    std::memcpy(words, k->u.words.outer, sizeof words);
    compress(k->hash_id, words, second);
    store_words(first, words, n);
    uint32_t value = hotp_truncate(first, 4 * n);
    secure_wipe(first, sizeof first);
    secure_wipe(second, sizeof second);
    secure_wipe(words, sizeof words);
    return value;
}

// Truncated HMAC from prepared contexts through the streaming functions.
template <typename Context>
uint32_t value_streamed(const Context &inner, const Context &outer,
                        void (*update)(Context *, const uint8_t *, int),
                        void (*final)(Context *, uint8_t *), uint32_t digest_len,
                        const uint8_t *msg, uint32_t msg_len)
{
    uint8_t digest[HASH_MAX_DIGEST];
    Context ctx = inner;
    update(&ctx, msg, static_cast<int>(msg_len));
    final(&ctx, digest);
    ctx = outer;
    update(&ctx, digest, static_cast<int>(digest_len));
    final(&ctx, digest);
    uint32_t value = hotp_truncate(digest, digest_len);
    secure_wipe(digest, digest_len);
    secure_wipe(&ctx, sizeof ctx);
    return value;
}

// The code of one candidate; the message is already checked.
uint32_t candidate_value(const hotp_key *k, const uint8_t *msg, uint32_t msg_len,
                         uint32_t digits, char *out)
{
    uint32_t value;
    switch (k->hash_id) {
    case HASH_ID_SHA512:
        value = value_streamed(k->u.sha512.inner, k->u.sha512.outer, sha512_update,
                               sha512_final, k->digest_len, msg, msg_len);
        break;
    case HASH_ID_SM3_20:
    case HASH_ID_SM3_24:
    case HASH_ID_SM3:
        value = value_streamed(k->u.sm3.inner, k->u.sm3.outer, sm3_update, sm3_final,
                               k->digest_len, msg, msg_len);
        break;
    default:
        value = value_from_words(k, msg, msg_len);
        break;
    }
    return otp_finish(value, digits, out);
}

// inner holds the state after the ipad block (from the family's HMAC
// set-up); outer, freshly started, absorbs the opad block. The pads
// themselves are not kept.
template <typename Context>
void split_pads(Context *inner, Context *outer, uint32_t block_len,
                void (*update)(Context *, const uint8_t *, int))
{
    update(outer, inner->opad, static_cast<int>(block_len));
    secure_wipe(inner->ipad, sizeof inner->ipad);
    secure_wipe(inner->opad, sizeof inner->opad);
}

// Keeps the words of prepared SHA-1 or SHA-256 contexts.
template <typename Context>
void keep_words(hotp_key *k, Context *inner, Context *outer, uint32_t n,
                void (*update)(Context *, const uint8_t *, int))
{
    split_pads(inner, outer, 64, update);
    save_words(k->u.words.inner, *inner, n);
    save_words(k->u.words.outer, *outer, n);
    secure_wipe(inner, sizeof *inner);
    secure_wipe(outer, sizeof *outer);
}

} // namespace

int hotp_key_prepare(hotp_key *k, const uint8_t *key, uint32_t key_len, uint32_t hash_id)
{
    if (k == nullptr)
        return -1;
    k->digest_len = 0;
    if (key == nullptr || key_len == 0 || key_len > HMAC_BY_ID_MAX_INPUT)
        return -1;

    hash_selection sel;
    hash_select(hash_id, &sel);
    int len = static_cast<int>(key_len);
    switch (hash_id) {
    case HASH_ID_SHA256: {
        sha256_context inner, outer;
        sha256_hmac_init(&inner, key, len, 0);
        sha256_init(&outer, 0);
        keep_words(k, &inner, &outer, 8, sha256_update);
        break;
    }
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
    default: {
        hash_id = HASH_ID_SHA1;
        sha1_context inner, outer;
        sha1_hmac_init(&inner, key, len);
        sha1_init(&outer);
        keep_words(k, &inner, &outer, 5, sha1_update);
        break;
    }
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

void hotp_key_wipe(hotp_key *k)
{
    if (k != nullptr)
        secure_wipe(k, sizeof *k);
}
