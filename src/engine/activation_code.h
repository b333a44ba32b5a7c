// Activation codes of the mobile types: a 25-character code that carries
// the token's 10-byte seed with its profile, expiry and counter to the
// phone, plain (slot 15) or enciphered under the caller's texts (slot 16).
#ifndef VARNOK_ENGINE_ACTIVATION_CODE_H
#define VARNOK_ENGINE_ACTIVATION_CODE_H

#include "varnok.h"

#include <cstdint>

struct token_primitives;

enum {
    ACTIVATION_CODE_LEN = 25,
    ACTIVATION_CODE_SIZE = ACTIVATION_CODE_LEN + 1,
    ACTIVATION_CIPHER_LEN = 44, // base64 of the two enciphered AES blocks
    ACTIVATION_CIPHER_SIZE = ACTIVATION_CIPHER_LEN + 1,
};

// The counter field of a time-based code: the first rand() % 100000 after
// srand(now) of the C library, drawn from a generator local to the call so
// that the process's own rand sequence is left alone.
uint32_t activation_filler(varnok_time_t now);

// The code of rec into out (ACTIVATION_CODE_SIZE bytes), transposed by
// text; extra (may be NULL) enters the check digits and selects the
// profile code with extra text. now seeds the filler. 0; 1 no serial
// number or no fitting profile; 11 an expiry before 2010-01-02; 14 a key
// that is not 10 non-zero bytes; 20 an mbhotp counter above 999990.
// Nothing is written unless the answer is 0. Expects a non-empty text.
int make_activation_code(const pdata *rec, const char *extra, const char *text, varnok_time_t now,
                         char *out);

// The same code enciphered with AES-192 (ECB, one-byte pad count) under
// PBKDF2-HMAC-SHA1 of text and salt (10 iterations), as 44 base64
// characters and a NUL into out (ACTIVATION_CIPHER_SIZE bytes). The answers
// of make_activation_code, else 0.
int make_activation_code_cipher(const pdata *rec, const char *extra, const char *text,
                                const char *salt, varnok_time_t now, char *out);

// Slots 15 and 16 of the mobile types; they run no state check and leave
// the record as it is. 16 for a missing or empty text or salt, a missing
// output, or a text too long to be one.
int gen_ac_op(const token_primitives *p, pdata *rec, const char *extra, const char *text,
              char *out);
int gen_ac_cipher_op(const token_primitives *p, pdata *rec, const char *extra, const char *text,
                     const char *salt, char *out);

#endif
