// Single-block DES encryption (FIPS 46-3), as MS-CHAP uses it.
#ifndef VARNOK_ALGORITHMS_DES_H
#define VARNOK_ALGORITHMS_DES_H

#include <cstdint>

// out = DES of one block under an 8-byte key; the parity bits (the lowest
// bit of each key byte) are ignored, not checked.
void des_encrypt_block(const uint8_t clear[8], const uint8_t key[8], uint8_t out[8]);

// RFC 2433 DesEncrypt: the 56 bits of the 7-byte key, most significant
// first, spread over the upper 7 bits of 8 key bytes; then one DES block.
void des_encrypt_block7(const uint8_t clear[8], const uint8_t key[7], uint8_t out[8]);

// A clear block after the initial permutation, for one block encrypted
// under several keys (the three keys of an MS-CHAP response).
struct des_permuted_block {
    uint32_t l, r;
};

void des_permute_block(const uint8_t clear[8], des_permuted_block *out);

// des_encrypt_block7 of the block that des_permute_block prepared.
void des_encrypt_permuted7(const des_permuted_block *clear, const uint8_t key[7], uint8_t out[8]);

// The same under the 7-byte key key[0], key[1], 0, 0, 0, 0, 0, whose key
// schedule is cheaper.
void des_encrypt_permuted2(const des_permuted_block *clear, const uint8_t key[2], uint8_t out[8]);

// The three blocks of an MS-CHAP response: clear under the 7-byte keys
// key[0..6], key[7..13], and key[14], key[15] followed by five zero bytes,
// into out[0..7], out[8..15] and out[16..23]. Side by side on AVX2 where
// the processor has it.
void des_encrypt_permuted_three(const des_permuted_block *clear, const uint8_t key[16],
                                uint8_t out[24]);

// For tests and benchmarks: 0 makes des_encrypt_permuted_three compute one
// block after the other, any other value side by side where supported.
// Answers the choice now in force. Not to be called while other threads
// encrypt.
int des_lanes_select(int use);

#endif
