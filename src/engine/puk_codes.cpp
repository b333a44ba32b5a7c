/*
 * Computes an unlock code from one of the record's two PUK words. An entry point binds a challenge
 * suite and the record's key selection, then gen_puk unpacks the word, obtains the key and
 * branches to a time code or a challenge code. The suite matters only to the challenge branch;
 * time codes use the kind's own OTP function.
 */
#include "engine/puk_codes.h"

#include "algorithms/secure_memory.h"
#include "engine/key_state.h"
#include "engine/key_update.h"
#include "engine/record_vocabulary.h"

namespace {

enum puk_kind : uint32_t { PUK_NONE = 0, PUK_TIME = 1, PUK_CHALLENGE = 2 };

// The key of one PUK computation; a derived key is wiped with it.
struct puk_key {
    const uint8_t *key = nullptr;
    uint32_t len = 0;
    wiped_buffer<uint8_t, TOKEN_KEY_MAX> derived;
};

int gen_puk(const token_primitives *p, pdata *rec, const char *challenge, char *out, int which,
            key_selection form, puk_suite_fn suite)
{
    // Any which other than 0 reads the second word. The mask keeps the kind below within four
    // bits: 0x161e gives kind 1, 6 digits and 30 minutes, so 1800 seconds.
    uint32_t word = (which == 0 ? rec->puk_itv : rec->puk2_itv) & 0xffff;
    uint32_t kind = word >> 12;
    // An unset word is refused before key selection, whereas an unknown kind is refused only after
    // it, so a key error comes first there.
    if (kind == PUK_NONE)
        return VARNOK_E_UNSUPPORTED;
    // k.key may point into k.derived, so k must outlive the code computation.
    puk_key k;
    int r = puk_key_choice(rec, form, k.derived, &k.key, &k.len);
    if (r != VARNOK_OK)
        return r;
    uint32_t digits = (word >> 8) & 0x0f;
    uint32_t interval = (word & 0xff) * 60;
    switch (kind) {
    case PUK_TIME: return puk_time_code(rec, k.key, k.len, digits, interval, p->otp_value, out);
    case PUK_CHALLENGE: return puk_challenge_code(rec, k.key, k.len, digits, challenge, suite, out);
    default: return VARNOK_E_UNSUPPORTED;
    }
}

} // namespace

int puk_suite_response_ocra(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                            const char *challenge, char *out)
{
    return numeric_response(&ocra_update_suites, rec, key, key_len, digits, digits, challenge, out);
}

int puk_suite_response_sm3(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                           const char *challenge, char *out)
{
    return numeric_response(&sm3_update_suites, rec, key, key_len, digits, digits, challenge, out);
}

int puk_time_code(const pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                  uint32_t interval_seconds, otp_value_fn otp_value, char *out)
{
    varnok_time_t now = engine_clock();
    // A zero interval would divide by zero below.
    if (interval_seconds == 0 || digits == 0)
        return VARNOK_E_UNSUPPORTED;
    // drift counts OTP steps of x seconds; the product wraps in 32 bits.
    int32_t shift = drift_seconds(rec->drift, rec->x);
    // A negative shift is sign-extended, so the unsigned sum still subtracts: a shift of -120
    // takes 120 seconds off now.
    uint64_t seconds =
        static_cast<uint64_t>(now) + static_cast<uint64_t>(int64_t{shift}) - uint64_t{rec->t0};
    otp_value(key, key_len, seconds / interval_seconds, rec->algid, digits, out);
    return VARNOK_OK;
}

int puk_challenge_code(pdata *rec, const uint8_t *key, uint32_t key_len, uint32_t digits,
                       const char *challenge, puk_suite_fn suite, char *out)
{
    if (challenge == nullptr)
        return VARNOK_E_INPUT;
    if (digits == 0)
        return VARNOK_E_UNSUPPORTED;
    return suite(rec, key, key_len, digits, challenge, out);
}

int gen_puk_by_method_ocra(const token_primitives *p, pdata *rec, const char *challenge, char *out,
                           int which)
{
    return gen_puk(p, rec, challenge, out, which, key_selection_of(rec), puk_suite_response_ocra);
}

int gen_puk_by_method_sm3(const token_primitives *p, pdata *rec, const char *challenge, char *out,
                          int which)
{
    return gen_puk(p, rec, challenge, out, which, key_selection_of(rec), puk_suite_response_sm3);
}
