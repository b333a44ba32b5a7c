/*
 * Produces time-based codes in which one hash serves a whole block of consecutive time steps.
 * block_digest rounds the step count down to the start of its block and hashes it with the key;
 * word_code then turns one digest word into one code. step_code returns the code of a single step,
 * block_codes writes those of the whole block, and the public functions choose the hash and, where
 * needed, convert clock time to steps.
 */
#include "algorithms/vx_time_otp.h"

#include "algorithms/byte_order.h"
#include "algorithms/hash_fn.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha1.h"
#include "algorithms/sm3.h"

#include <cstring>

namespace {

// words must be a power of two, because block_digest uses words - 1 as a bit mask, and the digest
// must hold at least that many 4-byte words.
struct vx_form {
    hash_fn hash;
    uint32_t words; // steps per block, one digest word each
};

const vx_form sm3_form = {sm3, 8};
// A SHA-1 digest has five words, but five is not a power of two; the last word stays unused.
const vx_form sha1_form = {sha1, 4};

// Digest of the key (cut to 128 bytes) and the block's first step count;
// returns the word index of t inside the block.
uint32_t block_digest(const vx_form &form, const uint8_t *key, uint32_t key_len, uint64_t t,
                      uint8_t digest[HASH_MAX_DIGEST])
{
    uint8_t msg[VX_MAX_KEY + 8];
    // Splits t into block start and offset. For t = 21 under SM3, w is 5 and the hashed count 16,
    // the same for steps 16 to 23; under SHA-1, w is 1 and the hashed count 20.
    uint32_t w = static_cast<uint32_t>(t & (form.words - 1));
    uint32_t len = vx_message(key, key_len, t - w, msg);
    form.hash(msg, static_cast<int>(len), digest, nullptr);
    secure_wipe(msg, len);
    return w;
}

uint32_t word_code(const uint8_t *digest, uint32_t w, uint32_t digits, char *out)
{
    // Word 5 is read from bytes 20 to 23. The mask keeps the value below 2^31.
    return otp_finish(load_be32(digest + 4 * w) & 0x7FFFFFFFu, digits, out);
}

uint32_t step_code(const vx_form &form, const uint8_t *key, uint32_t key_len, uint64_t t,
                   uint32_t digits, char *out)
{
    uint8_t digest[HASH_MAX_DIGEST];
    uint32_t w = block_digest(form, key, key_len, t, digest);
    uint32_t code = word_code(digest, w, digits, out);
    secure_wipe(digest, sizeof digest);
    return code;
}

void block_codes(const vx_form &form, const uint8_t *key, uint32_t key_len, uint64_t t,
                 uint32_t digits, char *out)
{
    if (out == nullptr)
        return;
    uint8_t digest[HASH_MAX_DIGEST];
    block_digest(form, key, key_len, t, digest);
    // Text i is the code step_code gives for the i-th step of the block, whichever step t was. out
    // needs 88 bytes for SM3 or 44 for SHA-1, and digits may be at most 10, or a text would run
    // into the next.
    for (uint32_t i = 0; i < form.words; i++)
        word_code(digest, i, digits, out + VX_BLOCK_STRIDE * i);
    secure_wipe(digest, sizeof digest);
}

} // namespace

uint32_t vx_message(const uint8_t *key, uint32_t key_len, uint64_t t, uint8_t msg[VX_MAX_KEY + 8])
{
    if (key == nullptr)
        key_len = 0;
    if (key_len > VX_MAX_KEY)
        key_len = VX_MAX_KEY;
    // key may be NULL here, and memcpy must not be given a null pointer even for zero bytes.
    if (key_len > 0)
        std::memcpy(msg, key, key_len);
    // The count follows the key directly, with no padding or length field, so the message has 8 to
    // 136 bytes.
    store_be64(msg + key_len, t);
    return key_len + 8;
}

uint32_t vx_time_otp(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t hash_id,
                     uint32_t digits, char *out)
{
    const vx_form &form = hash_id == HASH_ID_SM3 ? sm3_form : sha1_form;
    return step_code(form, key, key_len, t, digits, out);
}

uint32_t vx_time_otp_sm3(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                         char *out)
{
    return step_code(sm3_form, key, key_len, t, digits, out);
}

uint32_t vx_time_otp_sha1(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                          char *out)
{
    return step_code(sha1_form, key, key_len, t, digits, out);
}

uint32_t vx_time_otp_sm3_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                            uint32_t step, uint32_t digits, char *out)
{
    // now and t0 are in the same unit as step; the resulting count then takes the same path as a T
    // passed in directly.
    return step_code(sm3_form, key, key_len, otp_time_steps(now, t0, step), digits, out);
}

uint32_t vx_time_otp_sha1_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                             uint32_t step, uint32_t digits, char *out)
{
    return step_code(sha1_form, key, key_len, otp_time_steps(now, t0, step), digits, out);
}

void vx_time_otp_sm3_block(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                           char *out)
{
    block_codes(sm3_form, key, key_len, t, digits, out);
}

void vx_time_otp_sha1_block(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t digits,
                            char *out)
{
    block_codes(sha1_form, key, key_len, t, digits, out);
}

void vx_time_otp_sm3_block_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                              uint32_t step, uint32_t digits, char *out)
{
    block_codes(sm3_form, key, key_len, otp_time_steps(now, t0, step), digits, out);
}

void vx_time_otp_sha1_block_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                               uint32_t step, uint32_t digits, char *out)
{
    block_codes(sha1_form, key, key_len, otp_time_steps(now, t0, step), digits, out);
}
