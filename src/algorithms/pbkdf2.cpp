/*
 * Stretches a password and salt into key bytes of a requested length by running a keyed PRF
 * repeatedly and XORing its outputs. One pair of templates does the work for both entry points,
 * which differ in how the password is bound: the generic one passes it to the PRF on each call,
 * the SHA-1 one prepares the HMAC key once. Blocks are numbered from 1 and are independent, but
 * they share one scratch area, so they are computed one after another.
 */
#include "algorithms/pbkdf2.h"

#include "algorithms/byte_order.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sha1.h"

#include <climits>
#include <cstring>

namespace {

// The block loop, written once for any PRF call prf(msg, msg_len, out)
// with the password already bound.  scratch holds two alternating U areas,
// then salt || index (later reused for t when the caller asks).
template <class Prf>
void derive_block(const Prf &prf, uint32_t prf_len, const uint8_t *salt, int salt_len,
                  int iterations, uint32_t index, uint8_t *t, uint8_t *scratch)
{
    uint8_t *u = scratch;
    uint8_t *next = scratch + prf_len;
    uint8_t *msg = scratch + 2 * prf_len;
    std::memcpy(msg, salt, static_cast<size_t>(salt_len));
    store_be32(msg + salt_len, index);
    prf(msg, salt_len + 4, u);
    // msg has been read for the last time by the call above, which is why t may overlap it. From
    // here only the two U areas and t are in use.
    std::memcpy(t, u, prf_len);
    // The first U is already in t, so the loop starts at 1 and a count of 1 skips it.
    for (int j = 1; j < iterations; j++) {
        prf(u, static_cast<int>(prf_len), next);
        for (uint32_t k = 0; k < prf_len; k++)
            t[k] ^= next[k];
        // Swapping the pointers makes the newest U the next input without copying it, and keeps
        // the PRF's input and output apart.
        uint8_t *swap = u;
        u = next;
        next = swap;
    }
}

template <class Prf>
void derive(const Prf &prf, uint32_t prf_len, const uint8_t *salt, int salt_len, int iterations,
            uint8_t *out, uint32_t out_len, uint8_t *scratch)
{
    // For 50 bytes from a 20-byte PRF, whole is 2 and rest is 10: blocks 1 and 2 go straight to
    // offsets 0 and 20, and the first 10 bytes of block 3 go to offset 40.
    uint32_t whole = out_len / prf_len;
    uint32_t rest = out_len % prf_len;
    for (uint32_t i = 0; i < whole; i++)
        derive_block(prf, prf_len, salt, salt_len, iterations, i + 1, out + size_t{i} * prf_len,
                     scratch);
    if (rest != 0) {
        // The last block is built in scratch because a full prf_len bytes would run past the end
        // of out.
        uint8_t *t = scratch + 2 * prf_len;
        derive_block(prf, prf_len, salt, salt_len, iterations, whole + 1, t, scratch);
        std::memcpy(out + size_t{whole} * prf_len, t, rest);
    }
    secure_wipe(scratch, pbkdf2_scratch_len(prf_len, salt_len));
}

bool lengths_ok(const uint8_t *password, int pw_len, const uint8_t *salt, int salt_len,
                int iterations, const uint8_t *out)
{
    // The salt limit leaves room for the 4 index bytes, so salt_len + 4 can't overflow an int.
    return password != nullptr && pw_len > 0 && salt != nullptr && salt_len > 0 &&
           salt_len <= INT_MAX - 4 && iterations > 0 && out != nullptr;
}

} // namespace

void hmac_sha1_prf(const uint8_t *key, int key_len, const uint8_t *msg, int msg_len, uint8_t *out)
{
    hmac_sha1(key, key_len, msg, msg_len, out, nullptr);
}

// Computes a single block, the same bytes that pbkdf2_derive gives for that index. Scratch is not
// wiped here and still holds U values on return.
void pbkdf2_block(prf_fn prf, uint32_t prf_len, const uint8_t *password, int pw_len,
                  const uint8_t *salt, int salt_len, int iterations, uint32_t index, uint8_t *t,
                  uint8_t *scratch)
{
    auto keyed = [&](const uint8_t *msg, int msg_len, uint8_t *o) {
        prf(password, pw_len, msg, msg_len, o);
    };
    derive_block(keyed, prf_len, salt, salt_len, iterations, index, t, scratch);
}

int pbkdf2_derive(prf_fn prf, uint32_t prf_len, const uint8_t *password, int pw_len,
                  const uint8_t *salt, int salt_len, int iterations, uint8_t *out, uint32_t out_len,
                  uint8_t *scratch)
{
    // The limit on prf_len keeps its cast to int valid and the scratch length within 32 bits, even
    // with the longest salt.
    if (prf == nullptr || prf_len == 0 || prf_len > INT_MAX / 4 || scratch == nullptr ||
        out_len == 0 || !lengths_ok(password, pw_len, salt, salt_len, iterations, out))
        return -1;
    auto keyed = [&](const uint8_t *msg, int msg_len, uint8_t *o) {
        prf(password, pw_len, msg, msg_len, o);
    };
    derive(keyed, prf_len, salt, salt_len, iterations, out, out_len, scratch);
    return 0;
}

int pbkdf2_hmac_sha1(const uint8_t *password, int pw_len, const uint8_t *salt, int salt_len,
                     int iterations, uint8_t *out, int out_len)
{
    if (out_len <= 0 || !lengths_ok(password, pw_len, salt, salt_len, iterations, out))
        return -1;
    // This has to come before derive, which copies salt_len bytes into the fixed array below: 2 *
    // 20 + 128 + 4 = 172 bytes, exactly what pbkdf2_scratch_len gives for the longest salt.
    if (salt_len > PBKDF2_SALT_MAX)
        salt_len = PBKDF2_SALT_MAX;
    // The HMAC key is prepared once: each iteration then costs two SHA-1
    // compressions instead of four.
    sha1_hmac_key key;
    sha1_hmac_key_init(&key, password, pw_len);
    auto keyed = [&](const uint8_t *msg, int msg_len, uint8_t *o) {
        hmac_sha1_keyed(&key, msg, msg_len, o);
    };
    uint8_t scratch[2 * PBKDF2_SHA1_LEN + PBKDF2_SALT_MAX + 4];
    derive(keyed, PBKDF2_SHA1_LEN, salt, salt_len, iterations, out, static_cast<uint32_t>(out_len),
           scratch);
    secure_wipe(&key, sizeof key);
    return 0;
}
