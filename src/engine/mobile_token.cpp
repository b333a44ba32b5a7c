/*
 * Runs the common OTP and challenge-response primitives under a key derived from the seed instead
 * of the seed itself. Each entry point hands its work as a lambda to with_mobile_key, which
 * derives the key on the stack, calls the lambda and wipes the key before returning. Verification
 * and resynchronisation take the seed as arguments, while generation reads it from the record. The
 * result of the inner primitive is returned unchanged, so a caller sees the codes of the event,
 * time or response primitive, or VARNOK_E_KEY when no key could be derived.
 */
#include "engine/mobile_token.h"

#include "algorithms/pbkdf2.h"
#include "algorithms/secure_memory.h"
#include "engine/challenge_response.h"
#include "engine/frame.h"
#include "engine/otp_primitives.h"
#include "engine/otp_search.h"
#include "varnok_settings.h"

namespace {

// A deployment setting, the same for every token.
const uint8_t mobile_password[128] = VARNOK_SETTING_MOBILE_PASSWORD;
// Part of the key itself: another count turns the same seed into another key, and phones that
// derived theirs with this one would no longer match.
constexpr int MOBILE_KEY_ITERATIONS = 10;

// run(key) under the key derived from the seed, which is wiped afterwards.
template <typename Run>
int with_mobile_key(const uint8_t *seed, uint32_t seed_len, Run run)
{
    uint8_t key[MOBILE_KEY_LEN];
    int r = mobile_otp_key(seed, seed_len, key);
    // After a failed derivation key is still uninitialised, so run is skipped and the error stays
    // in r.
    if (r == VARNOK_OK)
        r = run(key);
    // Every path passes here, failures of run included. The pointer given to run dies with this
    // frame, so run must not store it anywhere that outlives the call.
    secure_wipe(key, sizeof key);
    return r;
}

// The OTP of the moving factor under the record's derived key.
int gen_with_mobile_key(const pdata *rec, otp_value_fn otp_value, uint64_t moving_factor, char *out)
{
    return with_mobile_key(rec->key, rec->key_len, [&](const uint8_t *key) {
        // otp_value gives no status to pass on, so the lambda reports success; the only failure
        // left is a refused seed length, and then out is not written.
        otp_value(key, MOBILE_KEY_LEN, moving_factor, rec->algid, rec->otp_len, out);
        return VARNOK_OK;
    });
}

// A verify or resynchronisation primitive under the derived key.
template <verify_otp_fn inner>
int verify_with_mobile_key(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *input, uint32_t input_len, const token_primitives *p,
                           int method, void *method_args)
{
    // The length changes along with the key: a 32-byte seed still reaches inner as a 20-byte key.
    return with_mobile_key(seed, seed_len, [&](const uint8_t *key) {
        return inner(now, key, MOBILE_KEY_LEN, rec, input, input_len, p, method, method_args);
    });
}

// A template of its own because this shape takes two OTPs and neither a method nor its arguments.
template <resync2_otp_fn inner>
int resync2_with_mobile_key(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *otp1, const char *otp2, const token_primitives *p)
{
    return with_mobile_key(seed, seed_len, [&](const uint8_t *key) {
        return inner(now, key, MOBILE_KEY_LEN, rec, otp1, otp2, p);
    });
}

} // namespace

int mobile_otp_key(const uint8_t *seed, uint32_t seed_len, uint8_t out[MOBILE_KEY_LEN])
{
    // Refusing here leaves out untouched and bounds seed_len to 64, so the cast to int below
    // cannot change its value.
    if (!usable_key_length(seed_len))
        return VARNOK_E_KEY;
    // The password goes in with its full array size, not a text length. HMAC-SHA1 hashes a key
    // longer than its 64-byte block, so all 128 bytes, padding included, shape the result.
    pbkdf2_hmac_sha1(mobile_password, sizeof mobile_password, seed, static_cast<int>(seed_len),
                     MOBILE_KEY_ITERATIONS, out, MOBILE_KEY_LEN);
    return VARNOK_OK;
}

int mobile_event_gen_otp(varnok_time_t, pdata *rec, otp_value_fn otp_value, char *out)
{
    // The counter is read but not advanced: two calls without a verification between them give the
    // same OTP.
    return gen_with_mobile_key(rec, otp_value, rec->auth_base, out);
}

int mobile_time_gen_otp(varnok_time_t now, pdata *rec, otp_value_fn otp_value, char *out)
{
    // with_mobile_key would refuse this length too, but only after time_step, evaluated first as
    // an argument, had written its default for x into the record. Checking here keeps a refused
    // record unchanged.
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return gen_with_mobile_key(rec, otp_value, time_step(rec, now), out);
}

int mobile_event_verify_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *input, uint32_t input_len, const token_primitives *p,
                            int method, void *method_args)
{
    return verify_with_mobile_key<event_verify_otp>(now, seed, seed_len, rec, input, input_len, p,
                                                    method, method_args);
}

int mobile_event_resync_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *input, uint32_t input_len, const token_primitives *p,
                            int method, void *method_args)
{
    return verify_with_mobile_key<event_resync_otp>(now, seed, seed_len, rec, input, input_len, p,
                                                    method, method_args);
}

int mobile_event_resync2_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                             const char *otp1, const char *otp2, const token_primitives *p)
{
    return resync2_with_mobile_key<event_resync2_otp>(now, seed, seed_len, rec, otp1, otp2, p);
}

int mobile_time_verify_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *input, uint32_t input_len, const token_primitives *p,
                           int method, void *method_args)
{
    return verify_with_mobile_key<time_verify_otp>(now, seed, seed_len, rec, input, input_len, p,
                                                   method, method_args);
}

int mobile_time_resync_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *input, uint32_t input_len, const token_primitives *p,
                           int method, void *method_args)
{
    return verify_with_mobile_key<time_resync_otp>(now, seed, seed_len, rec, input, input_len, p,
                                                   method, method_args);
}

int mobile_time_resync2_otp(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                            const char *otp1, const char *otp2, const token_primitives *p)
{
    return resync2_with_mobile_key<time_resync2_otp>(now, seed, seed_len, rec, otp1, otp2, p);
}

int mobile_verify_response(varnok_time_t now, const uint8_t *seed, uint32_t seed_len, pdata *rec,
                           const char *response, const char *challenge, int purpose)
{
    return with_mobile_key(seed, seed_len, [&](const uint8_t *key) {
        return cr_verify_dft(now, key, MOBILE_KEY_LEN, rec, response, challenge, purpose);
    });
}

int mobile_gen_response_keysel(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                               int *digits_out, const char *challenge, int purpose)
{
    const char *suite;
    int r = response_suite(rec, purpose, &suite);
    // The suite comes before the key: suite is set for use only on success, and a record that has
    // both an empty suite and a bad key length answers with the suite's error.
    if (r != VARNOK_OK)
        return r;
    // No key selection has handed over a seed on this path, so it is read from the record, and its
    // length is first checked inside with_mobile_key.
    return with_mobile_key(rec->key, rec->key_len, [&](const uint8_t *key) {
        return p->gen_response(now, rec, suite, key, MOBILE_KEY_LEN, challenge, out, digits_out);
    });
}
