// The table of token types and the per-kind tables of operations and
// primitives behind the exported token functions.
#ifndef VARNOK_ENGINE_TOKEN_TYPES_H
#define VARNOK_ENGINE_TOKEN_TYPES_H

#include "engine/record_vocabulary.h"
#include "varnok.h"

#include <cstdint>

struct token_primitives;

// The 17 operation slots, in export order; each takes the kind's primitives
// first and then the export's own arguments unchanged.
typedef int (*op_check_password)(const token_primitives *, varnok_time_t, pdata *, const char *otp,
                                 const char *pin);
typedef int (*op_genotp)(const token_primitives *, varnok_time_t, pdata *, char *out);
typedef int (*op_resynch_token)(const token_primitives *, varnok_time_t, pdata *, const char *otp);
typedef int (*op_resynch2_token)(const token_primitives *, varnok_time_t, pdata *, const char *otp1,
                                 const char *otp2);
typedef int (*op_check_chpass)(const token_primitives *, varnok_time_t, pdata *,
                               const char *response, const char *pin, const char *challenge);
typedef int (*op_gen_chpass)(const token_primitives *, varnok_time_t, pdata *, char *out,
                             const char *challenge);
typedef int (*op_get_puk)(const token_primitives *, pdata *, const char *challenge, char *out);
typedef int (*op_gen_hacode)(const token_primitives *, pdata *, const char *challenge, char *out);
typedef int (*op_gen_chlg)(const token_primitives *, pdata *, char *out);
typedef int (*op_check_sigpass)(const token_primitives *, varnok_time_t, pdata *,
                                const char *response, const char *pin, const char *data);
typedef int (*op_gen_sigpass)(const token_primitives *, varnok_time_t, pdata *, char *out,
                              const char *data);
typedef int (*op_update_key)(const token_primitives *, pdata *, const char *challenge_or_otp,
                             const char *data, char *out);
typedef int (*op_check_chap_pass)(const token_primitives *, varnok_time_t, pdata *,
                                  const unsigned char *challenge, int challenge_len,
                                  const unsigned char *response, int response_len);
typedef int (*op_check_mschap_pass)(const token_primitives *, varnok_time_t, pdata *, int use_lm,
                                    const unsigned char *challenge, int challenge_len,
                                    const unsigned char *response, int response_len,
                                    unsigned char *pw_hash, unsigned char *session_key);
typedef int (*op_gen_ac)(const token_primitives *, pdata *, const char *extra, const char *text,
                         char *out);
typedef int (*op_gen_ac_cipher)(const token_primitives *, pdata *, const char *extra,
                                const char *text, const char *salt, char *out);

struct token_type_descriptor {
    const char *name;
    const token_primitives *primitives;
    op_check_password check_password;       // slot 0
    op_genotp genotp;                       // slot 1
    op_resynch_token resynch_token;         // slot 2
    op_resynch2_token resynch2_token;       // slot 3
    op_check_chpass check_chpass;           // slot 4
    op_gen_chpass gen_chpass;               // slot 5
    op_get_puk get_puk;                     // slot 6
    op_get_puk get_puk2;                    // slot 7
    op_gen_hacode gen_hacode;               // slot 8
    op_gen_chlg gen_chlg;                   // slot 9
    op_check_sigpass check_sigpass;         // slot 10
    op_gen_sigpass gen_sigpass;             // slot 11
    op_update_key update_key;               // slot 12
    op_check_chap_pass check_chap_pass;     // slot 13
    op_check_mschap_pass check_mschap_pass; // slot 14
    op_gen_ac gen_ac;                       // slot 15
    op_gen_ac_cipher gen_ac_cipher;         // slot 16
};

// What a slot holds for an operation its kind lacks: 10, whatever it is given.
template <typename... Args>
int unsupported_operation(Args...)
{
    return VARNOK_E_UNSUPPORTED;
}

// One past the highest type number that names a kind.
constexpr uint32_t TOKEN_TYPE_COUNT = TOKEN_TYPE_HACD + 1;

// Indexed by pdata::type below TOKEN_TYPE_COUNT. Every entry is set: type
// numbers that name no kind hold one whose slots all answer 10.
extern const token_type_descriptor *const token_types[TOKEN_TYPE_COUNT];

#endif
