/*
 * Answers a verification from the last accepted OTP while that is fresh, and otherwise leaves the
 * decision to the search. A set_otp of 0 marks the cache as empty.
 */
#include "engine/otp_cache.h"

#include "algorithms/secure_memory.h"
#include "engine/otp_search.h"
#include "engine/copy_text_field.h"

bool otp_cache_reuse(pdata *rec, uint32_t now32, const char *input, uint32_t input_len,
                     const token_primitives *p, int method, void *method_args)
{
    // With set_otp 1000 and otp_lifecycle 30 the OTP is live up to 1029 and over at 1030.
    if (rec->otp_lifecycle != 0 && rec->set_otp != 0 && rec->set_otp + rec->otp_lifecycle > now32) {
        // A copy within the field's bounds, terminated whatever it holds.
        char cached[OTP_TEXT_SIZE];
        copy_text_field(cached, sizeof cached, rec->otp);
        bool hit = p->methods[method].compare(cached, input, input_len, method_args) == 0;
        secure_wipe(cached, sizeof cached);
        if (hit) {
            // set_otp stays as it is, so a hit does not prolong the lifetime.
            rec->login_err = 0;
            rec->last_succ = now32;
        }
        // A miss keeps the live cache.
        return hit;
    }
    if (rec->set_otp != 0)
        otp_cache_clear(rec);
    return false;
}

void otp_cache_store(pdata *rec, uint32_t now32, const char *candidate)
{
    if (rec->otp_lifecycle != 0) {
        rec->set_otp = now32;
        copy_text_field(rec->otp, sizeof rec->otp, candidate);
    } else if (rec->set_otp != 0) {
        otp_cache_clear(rec);
    }
}

void otp_cache_clear(pdata *rec)
{
    rec->set_otp = 0;
    secure_wipe(rec->otp, sizeof rec->otp);
}
