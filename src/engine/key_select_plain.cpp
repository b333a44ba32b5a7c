// Key selection of the kinds without key update: the token key, when its
// length is usable.
#include "engine/frame.h"
#include "engine/otp_primitives.h"

// This form looks only at the stored key: st_new and k2 are never read. An unusable key_len gives
// VARNOK_E_KEY before the primitive is entered, so the primitive can rely on the length.
int verify_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *input, uint32_t input_len,
                            const token_primitives *p, int method, void *method_args)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return p->verify_otp(now, rec->key, rec->key_len, rec, input, input_len, p, method,
                         method_args);
}

int resync_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *otp,
                            const token_primitives *p)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    // Resynchronisation takes no method from its caller, so METHOD_PLAIN with null arguments is
    // fixed here, where verification passes on what it was given.
    return p->resync_otp(now, rec->key, rec->key_len, rec, otp, 0, p, METHOD_PLAIN, nullptr);
}

int resync2_otp_keysel_plain(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2,
                             const token_primitives *p)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return p->resync2_otp(now, rec->key, rec->key_len, rec, otp1, otp2, p);
}
