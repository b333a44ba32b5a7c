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

#endif
