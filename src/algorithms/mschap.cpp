/*
 * Derives LAN Manager and NT password hashes and turns them into 24-byte challenge responses. Both
 * response functions go through challenge_response_with, which differs only in the hash it is
 * given, then encrypts the challenge under keys taken from that hash. Password-derived buffers on
 * the stack are wiped before returning.
 */
#include "algorithms/mschap.h"

#include "algorithms/des.h"
#include "algorithms/md4.h"
#include "algorithms/secure_memory.h"

namespace {

const uint8_t lm_magic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};

void challenge_response_with(const uint8_t challenge[8], password_hash_fn hash,
                             const uint8_t *password, int len, uint8_t out[24])
{
    uint8_t h[16];
    hash(password, len, h);
    mschap_challenge_response(challenge, h, out);
    secure_wipe(h, sizeof h);
}

} // namespace

void lm_password_hash(const uint8_t *password, int len, uint8_t out[16])
{
    uint8_t upper[14] = {};
    // Shorter passwords keep the zero padding of upper; a negative len copies nothing.
    int n = len < 14 ? len : 14;
    for (int i = 0; i < n; i++) {
        // Without a branch on the password's bytes.
        uint8_t c = password[i];
        // For 'a' the difference is 0, so 32 is subtracted and 'A' results; for 'A' it wraps to a
        // large unsigned value and the byte stays.
        uint8_t is_lower = (uint8_t)((unsigned)(c - 'a') < 26u);
        upper[i] = (uint8_t)(c - (is_lower << 5));
    }
    // The constant block is permuted once and reused for both 7-byte key halves.
    des_permuted_block magic;
    des_permute_block(lm_magic, &magic);
    des_encrypt_permuted7(&magic, upper, out);
    des_encrypt_permuted7(&magic, upper + 7, out + 8);
    secure_wipe(upper, sizeof upper);
}

void nt_password_hash(const uint8_t *password, int len, uint8_t out[16])
{
    uint8_t unicode[512];
    int n = len < 256 ? len : 256;
    if (n < 0)
        n = 0;
    // The zero high byte makes each character a 16-bit unit, hence 2 * n bytes to hash.
    for (int i = 0; i < n; i++) {
        unicode[2 * i] = password[i];
        unicode[2 * i + 1] = 0;
    }
    md4(unicode, 2 * n, out, nullptr);
    secure_wipe(unicode, sizeof unicode);
}

void mschap_challenge_response(const uint8_t challenge[8], const uint8_t hash[16], uint8_t out[24])
{
    des_permuted_block clear;
    des_permute_block(challenge, &clear);
    des_encrypt_permuted_three(&clear, hash, out);
}

void lm_challenge_response(const uint8_t challenge[8], const uint8_t *password, int len,
                           uint8_t out[24])
{
    challenge_response_with(challenge, lm_password_hash, password, len, out);
}

void nt_challenge_response(const uint8_t challenge[8], const uint8_t *password, int len,
                           uint8_t out[24])
{
    challenge_response_with(challenge, nt_password_hash, password, len, out);
}

void hash_nt_password_hash(const uint8_t hash[16], uint8_t out[16])
{
    md4(hash, 16, out, nullptr);
}
