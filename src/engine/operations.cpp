#include "engine/operations.h"

#include "engine/frame.h"

#include <cstring>

namespace {

// An OTP for resynchronisation: 4 to 8 characters (not counted).
bool resync_otp_length_ok(const char *otp)
{
    // The scan stops at 9 characters: an OTP of 8 gives 8 and passes, one of 20 gives 9 and fails
    // without being read further. NULL counts as length 0 and fails as well.
    std::size_t len = otp == nullptr ? 0 : strnlen(otp, PASSWORD_LEN_MAX + 1);
    return len >= PASSWORD_LEN_MIN && len <= PASSWORD_LEN_MAX;
}

// A negative length or a missing buffer is no challenge at all.
uint32_t given_length(const unsigned char *bytes, int len)
{
    // Testing the sign before the cast matters: -1 would otherwise become 4294967295.
    return bytes == nullptr || len < 0 ? 0 : static_cast<uint32_t>(len);
}

// The steps before every password check.
int check_state_and_credentials(pdata *rec, varnok_time_t now, const char *password,
                                const char *pin)
{
    uint32_t now32 = now_low32(now);
    // State goes first, so a refused token answers with its state and the credentials are not
    // looked at. Both checks use the same now32 and cannot disagree about the time.
    int r = check_token_state(rec, now32);
    return r != VARNOK_OK ? r : check_credentials(rec, now32, password, pin);
}

int check_response(const token_primitives *p, varnok_time_t now, pdata *rec, const char *response,
                   const char *pin, const char *challenge, int purpose)
{
    // The response stands in the password's place and has to meet the same credential rules as an
    // OTP.
    int r = check_state_and_credentials(rec, now, response, pin);
    if (r != VARNOK_OK)
        return r;
    return p->verify_response_keysel(now, rec, response, challenge, purpose, p);
}

int gen_response(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                 const char *challenge, int purpose)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    // The nullptr is digits_out: callers of these operations get the response text but no digit
    // count.
    return p->gen_response_keysel(p, now, rec, out, nullptr, challenge, purpose);
}

} // namespace

int check_password_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp,
                      const char *pin)
{
    int r = check_state_and_credentials(rec, now, otp, pin);
    if (r != VARNOK_OK)
        return r;
    // A plain OTP passes 0 for the input length and no method arguments; the CHAP and MSCHAP
    // operations below fill in both.
    return check_with_method(p, now, rec, otp, 0, METHOD_PLAIN, nullptr);
}

int genotp_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    return p->gen_otp(now, rec, p->otp_value, out);
}

int resynch_token_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    if (!resync_otp_length_ok(otp))
        return VARNOK_E_PASSWORD_LENGTH;
    return p->resync_otp_keysel(now, rec, otp, p);
}

int resynch2_token_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp1,
                      const char *otp2)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    // Either length being wrong refuses the pair before the primitive sees one of them, so no
    // half-done resynchronisation can start from a malformed second OTP.
    if (!resync_otp_length_ok(otp2) || !resync_otp_length_ok(otp1))
        return VARNOK_E_PASSWORD_LENGTH;
    return p->resync2_otp_keysel(now, rec, otp1, otp2, p);
}

int check_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *response,
                    const char *pin, const char *challenge)
{
    return check_response(p, now, rec, response, pin, challenge, PURPOSE_CHALLENGE);
}

int gen_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                  const char *challenge)
{
    return gen_response(p, now, rec, out, challenge, PURPOSE_CHALLENGE);
}

int get_puk_op(const token_primitives *p, pdata *rec, const char *challenge, char *out)
{
    // No state check and no clock here, unlike the OTP operations: the request reaches gen_puk
    // whatever state the record is in. The last argument, 0 here and 1 in get_puk2_op, is all that
    // separates the two.
    return p->gen_puk(p, rec, challenge, out, 0);
}

int get_puk2_op(const token_primitives *p, pdata *rec, const char *challenge, char *out)
{
    return p->gen_puk(p, rec, challenge, out, 1);
}

int gen_hacode_op(const token_primitives *p, pdata *rec, const char *challenge, char *out)
{
    return gen_response(p, engine_clock(), rec, out, challenge, PURPOSE_HA);
}

int gen_chlg_op(const token_primitives *p, pdata *rec, char *out)
{
    // Challenges have a state check of their own; the one used for OTPs and responses is not
    // applied.
    int r = check_token_state_for_challenge(rec, now_low32(engine_clock()));
    if (r != VARNOK_OK)
        return r;
    return p->gen_challenge(rec, rec->cr_suite, out);
}

int check_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, const char *response,
                     const char *pin, const char *data)
{
    return check_response(p, now, rec, response, pin, data, PURPOSE_SIGNATURE);
}

int gen_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                   const char *data)
{
    return gen_response(p, now, rec, out, data, PURPOSE_SIGNATURE);
}

int update_key_op(const token_primitives *p, pdata *rec, const char *challenge_or_otp,
                  const char *data, char *out)
{
    varnok_time_t now = engine_clock();
    // Only the validity period is checked, not the whole token state. The clock is read once, so
    // the check and key_update work from the same moment.
    int r = check_validity_period(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    return p->key_update(p, now, rec, challenge_or_otp, data, out);
}

int check_chap_pass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                       const unsigned char *challenge, int challenge_len,
                       const unsigned char *response, int response_len)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    // args lives on this stack frame and is reached through a void pointer, so its type has to
    // match METHOD_CHAP and it must not be kept after the call.
    chap_args args = {rec, challenge, given_length(challenge, challenge_len)};
    // The response is raw bytes travelling through a text parameter; its length goes along because
    // a zero byte may occur inside it.
    return check_with_method(p, now, rec, reinterpret_cast<const char *>(response),
                             given_length(response, response_len), METHOD_CHAP, &args);
}

int check_mschap_pass_op(const token_primitives *p, varnok_time_t now, pdata *rec, int use_lm,
                         const unsigned char *challenge, int challenge_len,
                         const unsigned char *response, int response_len, unsigned char *pw_hash,
                         unsigned char *session_key)
{
    int r = check_token_state(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    mschap_args args = {.rec = rec,
                        .use_lm = static_cast<uint32_t>(use_lm),
                        .nt = 0,
                        .response_offset = 0,
                        .hash = nullptr,
                        .challenge = challenge,
                        .challenge_len = given_length(challenge, challenge_len),
                        .pw_hash_out = pw_hash,
                        .session_key_out = session_key,
                        .last_hash = {0}};
    return check_with_method(p, now, rec, reinterpret_cast<const char *>(response),
                             given_length(response, response_len), METHOD_MSCHAP, &args);
}
