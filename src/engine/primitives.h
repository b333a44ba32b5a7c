// The per-kind table of primitives behind the token operations, and the
// password methods that compare what a user sent with a candidate OTP.
//
// Every operation body is written once (engine/frame.h) and reaches the
// kind's algorithms only through its token_primitives. A kind binds a slot
// it lacks to nullptr; the operation that would call it is then
// unsupported_operation in the kind's descriptor, so the slot is never
// reached.
#ifndef VARNOK_ENGINE_PRIMITIVES_H
#define VARNOK_ENGINE_PRIMITIVES_H

#include "algorithms/hotp.h"
#include "algorithms/mschap.h"
#include "varnok.h"

#include <cstdint>

struct token_primitives;

// How a presented password is checked against one candidate OTP. input is
// the OTP text (plain) or the response bytes (CHAP, MS-CHAP); args is the
// method's own record (nullptr for plain).
struct password_method {
    // 0, or the result code that ends the operation before any search.
    int (*prepare)(const char *input, uint32_t input_len, void *args);
    // 0 when input answers this candidate (a NUL-terminated text).
    int (*compare)(const char *candidate, const char *input, uint32_t input_len, void *args);
    // The operation's final result from the search's result.
    int (*finish)(int result, void *args);
};

enum password_method_index { METHOD_PLAIN = 0, METHOD_CHAP = 1, METHOD_MSCHAP = 2 };

// The one table of methods, indexed by password_method_index.
extern const password_method password_methods[3];

struct chap_args {
    pdata *rec;
    const uint8_t *challenge;
    uint32_t challenge_len;
};

struct mschap_args {
    pdata *rec;
    uint32_t use_lm;          // the export's flag; 1 allows the LM response
    uint32_t nt;              // set by prepare: 1 NT response, 0 LM response
    uint32_t response_offset; // set by prepare: 26 (NT) or 2 (LM)
    password_hash_fn hash;    // set by prepare
    const uint8_t *challenge;
    uint32_t challenge_len;
    uint8_t *pw_hash_out;     // caller's 16 bytes, may be NULL
    uint8_t *session_key_out; // caller's 16 bytes, may be NULL
    uint8_t last_hash[16];    // hash of the last candidate compared; wiped by finish
};

// Slot shapes, in slot order.
typedef int (*gen_otp_fn)(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out);
typedef int (*verify_otp_fn)(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                             const char *input, uint32_t input_len, const token_primitives *p,
                             int method, void *method_args);
typedef int (*verify_otp_keysel_fn)(varnok_time_t now, pdata *rec, const char *input,
                                    uint32_t input_len, const token_primitives *p, int method,
                                    void *method_args);
typedef int (*resync_otp_keysel_fn)(varnok_time_t now, pdata *rec, const char *otp,
                                    const token_primitives *p);
typedef int (*resync2_otp_fn)(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                              const char *otp1, const char *otp2, const token_primitives *p);
typedef int (*resync2_otp_keysel_fn)(varnok_time_t now, pdata *rec, const char *otp1,
                                     const char *otp2, const token_primitives *p);
typedef int (*gen_challenge_fn)(pdata *rec, const char *suite, char *out);
typedef int (*verify_response_fn)(varnok_time_t now, const uint8_t *key, uint32_t key_len,
                                  pdata *rec, const char *response, const char *challenge,
                                  int purpose);
typedef int (*verify_response_keysel_fn)(varnok_time_t now, pdata *rec, const char *response,
                                         const char *challenge, int purpose,
                                         const token_primitives *p);
typedef int (*gen_response_fn)(varnok_time_t now, pdata *rec, const char *suite, const uint8_t *key,
                               uint32_t key_len, const char *challenge, char *out, int *digits_out);
typedef int (*gen_response_keysel_fn)(const token_primitives *p, varnok_time_t now, pdata *rec,
                                      char *out, int *digits_out, const char *challenge,
                                      int purpose);
typedef int (*gen_puk_fn)(const token_primitives *p, pdata *rec, const char *challenge, char *out,
                          int which);
typedef int (*key_update_fn)(const token_primitives *p, varnok_time_t now, pdata *rec,
                             const char *challenge_or_otp, const char *data, char *out);

// Which suite a response uses.
enum response_purpose { PURPOSE_SIGNATURE = 0, PURPOSE_CHALLENGE = 1, PURPOSE_HA = 2 };

struct token_primitives {
    const password_method *methods;
    otp_value_fn otp_value;                           // 0
    gen_otp_fn gen_otp;                               // 1
    verify_otp_fn verify_otp;                         // 2
    verify_otp_keysel_fn verify_otp_keysel;           // 3
    verify_otp_fn resync_otp;                         // 4
    resync_otp_keysel_fn resync_otp_keysel;           // 5
    resync2_otp_fn resync2_otp;                       // 6
    resync2_otp_keysel_fn resync2_otp_keysel;         // 7
    gen_challenge_fn gen_challenge;                   // 8
    verify_response_fn verify_response;               // 9
    verify_response_keysel_fn verify_response_keysel; // 10
    gen_response_fn gen_response;                     // 11
    gen_response_keysel_fn gen_response_keysel;       // 12
    gen_puk_fn gen_puk;                               // 13
    key_update_fn key_update;                         // 14
};

#endif
