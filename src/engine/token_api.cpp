// The exported token operations: each finds the record's descriptor and
// calls its slot with the export's arguments unchanged.
#include "engine/token_types.h"

#include <utility>

namespace {

// Each export names its slot by a pointer to member, so the checks on the record and its type are
// written once. rec serves here only for finding the descriptor; exports pass it again among args
// for the slot itself.
template <typename Slot, typename... Args>
int dispatch(const pdata *rec, Slot token_type_descriptor::*slot, Args &&...args)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    // Must come before the table is indexed, since type is read from the record and can hold any
    // 32-bit value.
    if (rec->type >= TOKEN_TYPE_COUNT)
        return VARNOK_E_UNSUPPORTED;
    const token_type_descriptor *d = token_types[rec->type];
    // A type without a descriptor and a descriptor without this operation give the same answer. d
    // is tested first because the slot is read through it.
    if (d == nullptr || d->*slot == nullptr)
        return VARNOK_E_UNSUPPORTED;
    // The descriptor's primitives go in front of the export's own arguments, so a slot's signature
    // is that of its export with one leading parameter. The slot's result is returned as it is.
    return (d->*slot)(d->primitives, std::forward<Args>(args)...);
}

} // namespace

extern "C" {

// Only rec is checked on this side; a NULL otp or pin reaches the slot as given.
int check_password(varnok_time_t now, pdata *rec, const char *otp, const char *pin)
{
    return dispatch(rec, &token_type_descriptor::check_password, now, rec, otp, pin);
}

int genotp(varnok_time_t now, pdata *rec, char *out)
{
    return dispatch(rec, &token_type_descriptor::genotp, now, rec, out);
}

int resynch_token(varnok_time_t now, pdata *rec, const char *otp)
{
    return dispatch(rec, &token_type_descriptor::resynch_token, now, rec, otp);
}

int resynch2_token(varnok_time_t now, pdata *rec, const char *otp1, const char *otp2)
{
    return dispatch(rec, &token_type_descriptor::resynch2_token, now, rec, otp1, otp2);
}

int check_chpass(varnok_time_t now, pdata *rec, const char *response, const char *pin,
                 const char *challenge)
{
    return dispatch(rec, &token_type_descriptor::check_chpass, now, rec, response, pin, challenge);
}

// out stands before challenge here but after it in get_puk, get_puk2 and gen_hacode.
int gen_chpass(varnok_time_t now, pdata *rec, char *out, const char *challenge)
{
    return dispatch(rec, &token_type_descriptor::gen_chpass, now, rec, out, challenge);
}

// No time is passed, so a slot that needs one has to get it for itself.
int get_puk(pdata *rec, const char *challenge, char *out)
{
    return dispatch(rec, &token_type_descriptor::get_puk, rec, challenge, out);
}

int get_puk2(pdata *rec, const char *challenge, char *out)
{
    return dispatch(rec, &token_type_descriptor::get_puk2, rec, challenge, out);
}

int gen_hacode(pdata *rec, const char *challenge, char *out)
{
    return dispatch(rec, &token_type_descriptor::gen_hacode, rec, challenge, out);
}

int gen_chlg(pdata *rec, char *out)
{
    return dispatch(rec, &token_type_descriptor::gen_chlg, rec, out);
}

// Has a slot separate from check_chpass, so a type can offer one without the other.
int check_sigpass(varnok_time_t now, pdata *rec, const char *response, const char *pin,
                  const char *data)
{
    return dispatch(rec, &token_type_descriptor::check_sigpass, now, rec, response, pin, data);
}

int gen_sigpass(varnok_time_t now, pdata *rec, char *out, const char *data)
{
    return dispatch(rec, &token_type_descriptor::gen_sigpass, now, rec, out, data);
}

// The second argument is handed on without deciding whether it is a challenge or an OTP.
int update_key(pdata *rec, const char *challenge_or_otp, const char *data, char *out)
{
    return dispatch(rec, &token_type_descriptor::update_key, rec, challenge_or_otp, data, out);
}

// Challenge and response are bytes with explicit lengths, so zero bytes inside them don't end
// them. The lengths are signed and passed on unchecked.
int check_chap_pass(varnok_time_t now, pdata *rec, const unsigned char *challenge,
                    int challenge_len, const unsigned char *response, int response_len)
{
    return dispatch(rec, &token_type_descriptor::check_chap_pass, now, rec, challenge,
                    challenge_len, response, response_len);
}

// When dispatch refuses the record, pw_hash and session_key are left unwritten, so the caller must
// look at the result before using them.
int check_mschap_pass(varnok_time_t now, pdata *rec, int use_lm, const unsigned char *challenge,
                      int challenge_len, const unsigned char *response, int response_len,
                      unsigned char *pw_hash, unsigned char *session_key)
{
    return dispatch(rec, &token_type_descriptor::check_mschap_pass, now, rec, use_lm, challenge,
                    challenge_len, response, response_len, pw_hash, session_key);
}

int gen_ac(pdata *rec, const char *extra, const char *text, char *out)
{
    return dispatch(rec, &token_type_descriptor::gen_ac, rec, extra, text, out);
}

// The arguments of gen_ac with salt inserted before out, going to a slot of its own.
int gen_ac_cipher(pdata *rec, const char *extra, const char *text, const char *salt, char *out)
{
    return dispatch(rec, &token_type_descriptor::gen_ac_cipher, rec, extra, text, salt, out);
}

} // extern "C"
