// The process-wide record-cipher key: the RC4 key of the key fields in the
// token record's text form, and the prefix of every key check value.
#ifndef VARNOK_ENGINE_RECORD_CIPHER_KEY_H
#define VARNOK_ENGINE_RECORD_CIPHER_KEY_H

#include <cstdint>

enum { RECORD_CIPHER_KEY_LEN = 16, KEY_CHECK_VALUE_LEN = 2 };

// The 16 key bytes set last by set_key (initially the build setting).
const uint8_t *record_cipher_key();

// RC4 under the record-cipher key over len bytes in place, from a fresh key
// schedule on every call: each key field starts at the beginning of the key
// stream.  The same call enciphers and deciphers.
void rc4_record_cipher(uint8_t *data, int len);

// The key check value of a plain key: CRC-16/XMODEM over the record-cipher
// key followed by the len key bytes, high byte first into out.
void compute_key_check_value(const uint8_t *key, int len, uint8_t out[KEY_CHECK_VALUE_LEN]);

// 1 when check is the key check value of the len plain key bytes under the
// current record-cipher key (compared in constant time), else 0.
int key_check_matches(const uint8_t *key, int len, const uint8_t check[KEY_CHECK_VALUE_LEN]);

// Deciphers a key field in place.  With a stored check value, answers -1
// when the deciphered key's check value differs from it (compared in
// constant time); otherwise 0.
int decipher_key_field(uint8_t *key, int len, const uint8_t *stored_check);

#endif
