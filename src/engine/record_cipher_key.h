// The process-wide record-cipher key: the RC4 key of the key fields in the
// token record's text form.
#ifndef VARNOK_ENGINE_RECORD_CIPHER_KEY_H
#define VARNOK_ENGINE_RECORD_CIPHER_KEY_H

#include <cstdint>

enum { RECORD_CIPHER_KEY_LEN = 16 };

// The 16 key bytes set last by set_key (initially the build setting).
const uint8_t *record_cipher_key();

#endif
