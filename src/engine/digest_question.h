// The digest questions of rv5th_sm3_kdz: its challenges and signed amounts
// reach the SM3 suite as 32 hexadecimal characters of their SM3 digest, so
// that any challenge text and any amount fit one question format.
#ifndef VARNOK_ENGINE_DIGEST_QUESTION_H
#define VARNOK_ENGINE_DIGEST_QUESTION_H

#include "engine/primitives.h"
#include "varnok.h"

// The question text and its NUL.
enum { DIGEST_QUESTION_SIZE = 33 };

// A challenge of decimal digits and dots: the first 16 bytes of its SM3
// digest in lowercase hex. 0, or 18 for a NULL or empty challenge or any
// other character.
int challenge_digest_question(const char *challenge, char out[DIGEST_QUESTION_SIZE]);

// An amount, normalised to at least two decimals ("12" and "12." give
// "12.00", "12.5" gives "12.50"; more decimals are kept): the last 16 bytes
// of the SM3 digest of that text in lowercase hex. 0, or 18 for a NULL or
// empty amount, a zero amount, one that begins with its last '.', or a
// normalised text above 64 characters.
int amount_digest_question(const char *amount, char out[DIGEST_QUESTION_SIZE]);

// The challenge and signature operations of rv5th_sm3_kdz: the digest
// question first, before any state check (a refusal answers 18 and leaves
// the record as it was), then the common operation with the question in
// place of the caller's challenge or amount.
int kdz_check_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                        const char *response, const char *pin, const char *challenge);
int kdz_gen_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                      const char *challenge);
int kdz_check_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                         const char *response, const char *pin, const char *amount);
int kdz_gen_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                       const char *amount);

#endif
