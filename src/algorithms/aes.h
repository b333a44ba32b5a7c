// AES (FIPS 197) with 128-, 192- and 256-bit keys: key schedules, the block
// function and the modes CBC, CFB128 and ECB with a one-byte pad count.
// On x86 with the AES instructions (chosen by CPUID on first use) no table
// is read at a key- or data-dependent place; elsewhere portable table code.
#ifndef VARNOK_ALGORITHMS_AES_H
#define VARNOK_ALGORITHMS_AES_H

#include <cstdint>

enum { AES_DECRYPT = 0, AES_ENCRYPT = 1, AES_BLOCK_SIZE = 16 };

// One key schedule: an encryption and a decryption schedule are separate
// contexts.  Holds no pointer into itself, so a copy stays usable.  Wipe it
// with secure_wipe when done.
struct aes_context {
    int32_t nr;      // rounds: 10, 12 or 14
    uint32_t rk[68]; // round-key words
};

// 1 when the processor has the AES instructions and SSSE3, else 0.
int aes_ni_supported(void);

// For tests and benchmarks: 0 makes schedules and blocks use the portable
// table code, any other value the AES instructions where supported.
// Answers the choice now in force.  Schedules made on one path serve the
// other.  Not to be called while other threads use AES.
int aes_ni_select(int use);

// Key expansion for keybits 128, 192 or 256; answers 0.  Any other size (or
// a NULL pointer) answers -1 and leaves the context as it was.
int aes_set_enc_key(aes_context *ctx, const uint8_t *key, int keybits);

// The schedule of the equivalent inverse cipher, for decryption; the same
// size rule and answers.
int aes_set_dec_key(aes_context *ctx, const uint8_t *key, int keybits);

// One block: mode AES_ENCRYPT with an encryption schedule, any other mode
// with a decryption schedule.  in and out may be the same buffer.
void aes_crypt_block(const aes_context *ctx, int mode, const uint8_t in[16], uint8_t out[16]);

// CBC over len bytes, a whole number of blocks; iv is left at the last
// ciphertext block so that consecutive calls continue one stream.  in and
// out may be the same buffer.  A negative len or one that is not a multiple
// of 16 answers -1 and changes nothing; otherwise 0.
int aes_cbc_crypt(const aes_context *ctx, int mode, int len, uint8_t iv[16], const uint8_t *in,
                  uint8_t *out);

// CFB128 over len bytes of any number; *iv_off (0..15) is the position in the
// current key stream block and iv the feedback block, both carried across
// calls.  The context holds an encryption schedule in both directions.  An
// offset outside 0..15 or a negative len answers -1 and changes nothing;
// otherwise 0.
int aes_cfb128_crypt(const aes_context *ctx, int mode, int len, int *iv_off, uint8_t iv[16],
                     const uint8_t *in, uint8_t *out);

// ECB with a pad count.  Encrypting n = *len bytes: p is n rounded up to the
// next multiple of 16 (n + 16 when n already is one); only in[p - 1] = p - n
// is written, into in, which must hold p bytes (in[n] .. in[p - 2] are
// enciphered as they stand); *len = p and the p bytes are enciphered into
// out.  n = 0 does nothing.  Decrypting: n must be a non-zero multiple of
// 16, else nothing changes and the answer is -1; the pad count c is the last
// plain byte, *len = n - c when 1 <= c <= 16, else *len = 0 and the answer
// is -1.  in and out may be the same buffer.
int aes_ecb_crypt_padded(const aes_context *ctx, int mode, uint32_t *len, uint8_t *in,
                         uint8_t *out);

#endif
