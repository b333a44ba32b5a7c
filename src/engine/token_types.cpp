#include "engine/token_types.h"

#include "algorithms/hotp.h"
#include "algorithms/sm3_otp.h"
#include "algorithms/vx_time_otp.h"
#include "engine/activation_code.h"
#include "engine/challenge_response.h"
#include "engine/mobile_token.h"
#include "engine/operations.h"
#include "engine/otp_primitives.h"
#include "engine/primitives.h"

namespace {

// ---- Primitive tables, one per kind ---------------------------------------

// The OTP side of a kind without key update; the challenge side is empty.
constexpr token_primitives otp_primitives(otp_value_fn value, gen_otp_fn gen, verify_otp_fn verify,
                                          verify_otp_fn resync, resync2_otp_fn resync2)
{
    return {password_methods,
            value,
            gen,
            verify,
            verify_otp_keysel_plain,
            resync,
            resync != nullptr ? resync_otp_keysel_plain : nullptr,
            resync2,
            resync2 != nullptr ? resync2_otp_keysel_plain : nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
}

constexpr token_primitives event_primitives(otp_value_fn value)
{
    return otp_primitives(value, event_gen_otp, event_verify_otp, event_resync_otp,
                          event_resync2_otp);
}

constexpr token_primitives time_primitives(otp_value_fn value)
{
    return otp_primitives(value, time_gen_otp, time_verify_otp, time_resync_otp,
                          time_resync2_otp);
}

const token_primitives hotp_primitives = event_primitives(hotp_generate);
const token_primitives totp_primitives = time_primitives(hotp_generate);
const token_primitives totpsm3_primitives = time_primitives(sm3_otp_t);
const token_primitives vxtotp_primitives = time_primitives(vx_time_otp);
const token_primitives smsotp_primitives =
    otp_primitives(hotp_generate, smsotp_gen_otp, smsotp_verify_otp, nullptr, nullptr);

// The mobile types run the event and time primitives under the key derived
// from their seed.
const token_primitives mbhotp_primitives =
    otp_primitives(hotp_generate, mobile_event_gen_otp, mobile_event_verify_otp,
                   mobile_event_resync_otp, mobile_event_resync2_otp);

constexpr token_primitives mobile_time_primitives()
{
    return otp_primitives(hotp_generate, mobile_time_gen_otp, mobile_time_verify_otp,
                          mobile_time_resync_otp, mobile_time_resync2_otp);
}
const token_primitives mbtotp_primitives = mobile_time_primitives();

// mbrv5: draft OCRA responses under the derived key; its challenges are
// those of the OCRA engine.
constexpr token_primitives mbrv5_table()
{
    token_primitives p = mobile_time_primitives();
    p.gen_challenge = cr_gen_challenge_ocra;
    p.verify_response = mobile_verify_response;
    p.verify_response_keysel = verify_response_keysel_plain;
    p.gen_response = cr_gen_response_dft;
    p.gen_response_keysel = mobile_gen_response_keysel;
    return p;
}
const token_primitives mbrv5_primitives = mbrv5_table();

// ---- Descriptors, one per kind --------------------------------------------

constexpr token_type_descriptor no_operations(const char *name, const token_primitives *p)
{
    return {name,
            p,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation,
            unsupported_operation};
}

// check_password, genotp and the CHAP and MS-CHAP checks.
constexpr token_type_descriptor with_otp(token_type_descriptor d)
{
    d.check_password = check_password_op;
    d.genotp = genotp_op;
    d.check_chap_pass = check_chap_pass_op;
    d.check_mschap_pass = check_mschap_pass_op;
    return d;
}

// resynch_token and resynch2_token.
constexpr token_type_descriptor with_resync(token_type_descriptor d)
{
    d.resynch_token = resynch_token_op;
    d.resynch2_token = resynch2_token_op;
    return d;
}

constexpr token_type_descriptor otp_kind(const char *name, const token_primitives *p)
{
    return with_resync(with_otp(no_operations(name, p)));
}

// gen_ac and gen_ac_cipher, which only the mobile types have.
constexpr token_type_descriptor with_activation_codes(token_type_descriptor d)
{
    d.gen_ac = gen_ac_op;
    d.gen_ac_cipher = gen_ac_cipher_op;
    return d;
}

constexpr token_type_descriptor mobile_kind(const char *name, const token_primitives *p)
{
    return with_activation_codes(otp_kind(name, p));
}

// mbrv5: challenge and signature passwords and HA codes, but no PUK codes
// and no key update.
constexpr token_type_descriptor mbrv5_descriptor()
{
    token_type_descriptor d = mobile_kind("mbrv5", &mbrv5_primitives);
    d.check_chpass = check_chpass_op;
    d.gen_chpass = gen_chpass_op;
    d.gen_hacode = gen_hacode_op;
    d.gen_chlg = gen_chlg_op;
    d.check_sigpass = check_sigpass_op;
    d.gen_sigpass = gen_sigpass_op;
    return d;
}

const token_type_descriptor unknown_type = no_operations("unknown", nullptr);
const token_type_descriptor hotp_type = otp_kind("hotp", &hotp_primitives);
const token_type_descriptor totp_type = otp_kind("totp", &totp_primitives);
const token_type_descriptor rv5_type = no_operations("rv5", nullptr);
const token_type_descriptor rv5sm3_type = no_operations("rv5sm3", nullptr);
const token_type_descriptor totpsm3_type = otp_kind("totpsm3", &totpsm3_primitives);
const token_type_descriptor mbhotp_type = mobile_kind("mbhotp", &mbhotp_primitives);
const token_type_descriptor mbtotp_type = mobile_kind("mbtotp", &mbtotp_primitives);
const token_type_descriptor mbrv5_type = mbrv5_descriptor();
const token_type_descriptor rv5h_type = no_operations("rv5h", nullptr);
const token_type_descriptor rv5hsm3_type = no_operations("rv5hsm3", nullptr);
const token_type_descriptor rv5th_type = no_operations("rv5th", nullptr);
const token_type_descriptor rv5th_sm3_type = no_operations("rv5th_sm3", nullptr);
const token_type_descriptor rv5th_sm3_kdz_type = no_operations("rv5th_sm3_kdz", nullptr);
const token_type_descriptor vxtotp_type = otp_kind("vxtotp", &vxtotp_primitives);
const token_type_descriptor smsotp_type =
    with_otp(no_operations("smsotp", &smsotp_primitives));
const token_type_descriptor normalcd_type = no_operations("normalcd", nullptr);
const token_type_descriptor matrixcd_type = no_operations("matrixcd", nullptr);
const token_type_descriptor hacd_type = no_operations("hacd", nullptr);

} // namespace

const token_type_descriptor *const token_types[TOKEN_TYPE_COUNT] = {
    &hotp_type,          // 0
    &totp_type,          // 1
    &rv5_type,           // 2
    &unknown_type,       // 3
    &unknown_type,       // 4
    &rv5sm3_type,        // 5
    &totpsm3_type,       // 6
    &mbhotp_type,        // 7
    &mbtotp_type,        // 8
    &mbrv5_type,         // 9
    &rv5h_type,          // 10
    &rv5hsm3_type,       // 11
    &rv5th_type,         // 12
    &rv5th_sm3_type,     // 13
    &rv5th_sm3_kdz_type, // 14
    &unknown_type,       // 15
    &unknown_type,       // 16
    &vxtotp_type,        // 17
    &vxtotp_type,        // 18
    &smsotp_type,        // 19
    &normalcd_type,      // 20
    &matrixcd_type,      // 21
    &hacd_type,          // 22
};
