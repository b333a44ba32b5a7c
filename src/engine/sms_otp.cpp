// SMS codes: the HOTP at auth_base, issued at t0 and valid for x seconds;
// each code is accepted once.
#include "algorithms/secure_memory.h"
#include "engine/frame.h"
#include "engine/otp_cache.h"
#include "engine/otp_primitives.h"
#include "engine/otp_search.h"

namespace {

constexpr uint32_t DEFAULT_SMS_VALIDITY = 600;
constexpr uint32_t SMS_NEVER_EXPIRES = 0xffffffffu;

} // namespace

int smsotp_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    // A token without a usable key must never issue a code.
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    default_field(&rec->x, DEFAULT_SMS_VALIDITY);
    uint32_t now32 = now_low32(now);
    if (rec->t0 == 0 || rec->t0 > now32) {
        rec->t0 = now32;
    } else if (rec->x != SMS_NEVER_EXPIRES &&
               now - static_cast<varnok_time_t>(rec->t0) >= static_cast<varnok_time_t>(rec->x)) {
        // The code has expired: issue the next one.
        rec->auth_base += 1;
        rec->t0 = now32;
    }
    otp_value(rec->key, rec->key_len, rec->auth_base, rec->algid, rec->otp_len, out);
    return VARNOK_OK;
}

int smsotp_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                      const char *input, uint32_t input_len, const token_primitives *p, int method,
                      void *method_args)
{
    uint32_t now32 = now_low32(now);
    if (otp_cache_reuse(rec, now32, input, input_len, p, method, method_args))
        return VARNOK_OK;
    default_field(&rec->x, DEFAULT_SMS_VALIDITY);
    bool expired = rec->x != SMS_NEVER_EXPIRES && now32 - rec->t0 >= rec->x;
    if (rec->t0 == 0 || expired)
        return count_failure(rec, now32, VARNOK_E_PASSWORD);

    char candidate[OTP_TEXT_SIZE];
    p->otp_value(key, key_len, rec->auth_base, rec->algid, rec->otp_len, candidate);
    bool match = p->methods[method].compare(candidate, input, input_len, method_args) == 0;
    int r = VARNOK_OK;
    if (match) {
        rec->auth_base += 1;
        rec->t0 = 0; // the code is used up
        rec->login_err = 0;
        rec->last_succ = now32;
        otp_cache_store(rec, now32, candidate);
    } else {
        r = count_failure(rec, now32, VARNOK_E_PASSWORD);
    }
    secure_wipe(candidate, sizeof candidate);
    return r;
}
