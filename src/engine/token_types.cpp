/*
 * Assembles, for each token type number, a constant descriptor whose slots hold either a working
 * operation or unsupported_operation, together with a pointer to the kind's table of primitives.
 * Both tables are built in layers: a base function fills the whole struct, then each with_
 * function takes it by value, overwrites some slots and returns the copy, so the outermost layer
 * wins where two touch the same slot. A call goes from token_types to a descriptor slot, which
 * receives the primitives as its first argument. The two tables of a kind are filled separately,
 * so changing one means looking at the other too.
 */
#include "engine/token_types.h"

#include "algorithms/hotp.h"
#include "algorithms/sm3_otp.h"
#include "algorithms/vx_time_otp.h"
#include "engine/activation_code.h"
#include "engine/challenge_response.h"
#include "engine/code_cards.h"
#include "engine/digest_question.h"
#include "engine/key_select.h"
#include "engine/key_update.h"
#include "engine/mobile_token.h"
#include "engine/operations.h"
#include "engine/otp_primitives.h"
#include "engine/primitives.h"
#include "engine/puk_codes.h"

namespace {

// ---- Primitive tables, one per kind ---------------------------------------

// The OTP side of a kind without key update; the challenge side is empty.
constexpr token_primitives otp_primitives(otp_value_fn value, gen_otp_fn gen, verify_otp_fn verify,
                                          verify_otp_fn resync, resync2_otp_fn resync2)
{
    // Filled by position, so the order must follow the fields of token_primitives: methods, value
    // function, generation, then verify, resync and resync2, each followed by its key-selecting
    // wrapper. The seven trailing nulls are the challenge, response, PUK and key update slots,
    // which with_responses and with_key_update fill later. A null resync function leaves its
    // wrapper null as well, so the two slots are either both set or both empty.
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
    return otp_primitives(value, time_gen_otp, time_verify_otp, time_resync_otp, time_resync2_otp);
}

// hotp and totp share hotp_generate as value function and differ only in the event or time
// functions around it; totpsm3 and vxtotp keep the time functions and swap the value function
// instead.
const token_primitives hotp_primitives = event_primitives(hotp_generate);
const token_primitives totp_primitives = time_primitives(hotp_generate);
const token_primitives totpsm3_primitives = time_primitives(sm3_otp_t);
const token_primitives vxtotp_primitives = time_primitives(vx_time_otp);
// The two nulls leave all four resync slots empty, in step with smsotp_type, which is built
// without with_resync.
const token_primitives smsotp_primitives =
    otp_primitives(hotp_generate, smsotp_gen_otp, smsotp_verify_otp, nullptr, nullptr);

// The challenge side of a kind; verification with the plain key selection.
constexpr token_primitives with_responses(token_primitives p, gen_challenge_fn challenge,
                                          verify_response_fn verify, gen_response_fn gen,
                                          gen_response_keysel_fn gen_keysel)
{
    p.gen_challenge = challenge;
    p.verify_response = verify;
    // hacd passes a null verify, and the wrapper then has to stay null with it. The generating
    // wrapper is taken as passed instead, because it varies: hacd and mbrv5 bring their own.
    p.verify_response_keysel = verify != nullptr ? verify_response_keysel_plain : nullptr;
    p.gen_response = gen;
    p.gen_response_keysel = gen_keysel;
    return p;
}

// PUK codes and key update of the rv5 family, on the OCRA or the SM3 suites.
struct update_binding {
    // Kept as a pair so that a kind takes both functions from the same suite, never PUK codes from
    // one and key update from the other.
    gen_puk_fn gen_puk;
    key_update_fn key_update;
};

constexpr update_binding ocra_updates = {gen_puk_by_method_ocra, key_update_by_method_ocra};
constexpr update_binding sm3_updates = {gen_puk_by_method_sm3, key_update_by_method_sm3};

// Every key-selecting slot picks its key by the token's update method.
constexpr token_primitives with_key_update(token_primitives p, gen_otp_fn gen_otp, update_binding u)
{
    // This layer must go outside with_responses, which would otherwise put its own response
    // wrappers back over the by-method ones set below. Of the slots without key selection only
    // gen_otp is replaced; the verify and resync functions stay as the inner layers left them.
    p.gen_otp = gen_otp;
    p.verify_otp_keysel = verify_otp_keysel_by_method;
    p.resync_otp_keysel = resync_otp_keysel_by_method;
    p.resync2_otp_keysel = resync2_otp_keysel_by_method;
    p.verify_response_keysel = verify_response_keysel_by_method;
    p.gen_response_keysel = gen_response_keysel_by_method;
    p.gen_puk = u.gen_puk;
    p.key_update = u.key_update;
    return p;
}

// The rv5 family: time OTPs that keep clear of the challenge-response
// step, or event OTPs.
constexpr token_primitives time_cr_primitives(otp_value_fn value, gen_challenge_fn challenge,
                                              verify_response_fn verify, gen_response_fn gen,
                                              update_binding u)
{
    // time_gen_otp and gen_response_keysel_plain do not survive here: with_key_update replaces
    // them with gen_otp_keysel_time and the by-method wrapper. Verification and resync with one
    // code use the _cr variants, while resync with two codes keeps the plain time function.
    return with_key_update(with_responses(otp_primitives(value, time_gen_otp, time_verify_otp_cr,
                                                         time_resync_otp_cr, time_resync2_otp),
                                          challenge, verify, gen, gen_response_keysel_plain),
                           gen_otp_keysel_time, u);
}

constexpr token_primitives event_cr_primitives(otp_value_fn value, gen_challenge_fn challenge,
                                               verify_response_fn verify, gen_response_fn gen,
                                               update_binding u)
{
    // Event OTPs have no _cr variants here, so the verify and resync functions of event_primitives
    // serve unchanged; only event_gen_otp is replaced, by gen_otp_keysel_event.
    return with_key_update(
        with_responses(event_primitives(value), challenge, verify, gen, gen_response_keysel_plain),
        gen_otp_keysel_event, u);
}

// Value function, challenge, responses and update binding belong to one suite and change together:
// compare rv5 with rv5sm3 below.
const token_primitives rv5_primitives = time_cr_primitives(
    hotp_generate, cr_gen_challenge_ocra, cr_verify_ocra, cr_gen_response_ocra, ocra_updates);
const token_primitives rv5sm3_primitives = time_cr_primitives(
    sm3_otp_t, cr_gen_challenge_sm3, cr_verify_sm3, cr_gen_response_sm3, sm3_updates);
// Shares the challenge generator with rv5; the response functions are the event variants.
const token_primitives rv5h_primitives =
    event_cr_primitives(hotp_generate, cr_gen_challenge_ocra, cr_verify_event_ocra,
                        cr_gen_response_event_ocra, ocra_updates);
// The event kind takes sm3_otp_c, where the time kinds on SM3 take sm3_otp_t.
const token_primitives rv5hsm3_primitives = event_cr_primitives(
    sm3_otp_c, cr_gen_challenge_sm3, cr_verify_event_sm3, cr_gen_response_event_sm3, sm3_updates);
// ocra_updates fills the key_update primitive here too, yet rv5th_type is built with key_update
// false, so its update_key slot answers VARNOK_E_UNSUPPORTED. A filled primitive alone does not
// offer an operation.
const token_primitives rv5th_primitives =
    time_cr_primitives(hotp_generate, cr_gen_challenge_ocra, cr_verify_step_ocra,
                       cr_gen_response_step_ocra, ocra_updates);
const token_primitives rv5th_sm3_primitives = time_cr_primitives(
    sm3_otp_t, cr_gen_challenge_sm3, cr_verify_step_sm3, cr_gen_response_step_sm3, sm3_updates);
// Matches rv5th_sm3 except for the two _unchecked response functions; its descriptor also differs,
// through with_digest_questions.
const token_primitives rv5th_sm3_kdz_primitives =
    time_cr_primitives(sm3_otp_t, cr_gen_challenge_sm3, cr_verify_step_sm3_unchecked,
                       cr_gen_response_step_sm3_unchecked, sm3_updates);

// The mobile types run the event and time primitives under the key derived
// from their seed; mbrv5 answers with draft OCRA responses under that key,
// to challenges of the OCRA engine.
const token_primitives mbhotp_primitives =
    otp_primitives(hotp_generate, mobile_event_gen_otp, mobile_event_verify_otp,
                   mobile_event_resync_otp, mobile_event_resync2_otp);

constexpr token_primitives mobile_time_primitives()
{
    return otp_primitives(hotp_generate, mobile_time_gen_otp, mobile_time_verify_otp,
                          mobile_time_resync_otp, mobile_time_resync2_otp);
}

const token_primitives mbtotp_primitives = mobile_time_primitives();
// with_key_update is not applied, so the PUK and key update slots stay null, in step with
// mbrv5_type, and responses are verified through the plain key selection.
const token_primitives mbrv5_primitives =
    with_responses(mobile_time_primitives(), cr_gen_challenge_ocra, mobile_verify_response,
                   cr_gen_response_dft, mobile_gen_response_keysel);

// Code cards: numbered codes without resynchronisation; the matrix card
// answers challenges only.
constexpr token_primitives card_primitives(gen_otp_fn gen, verify_otp_fn verify)
{
    return otp_primitives(hotp_generate, gen, verify, nullptr, nullptr);
}

constexpr token_primitives challenge_only_primitives()
{
    // Value-initialised, so the OTP slots start out empty; with_responses then fills the challenge
    // side for matrixcd.
    token_primitives p{};
    p.methods = password_methods;
    return p;
}

const token_primitives normalcd_primitives = card_primitives(normalcd_gen_otp, normalcd_verify_otp);
// Only response generation is filled on the challenge side: there is no challenge generator and no
// response check, which is why hacd_kind adds gen_hacode alone.
const token_primitives hacd_primitives =
    with_responses(card_primitives(hacd_gen_otp, hacd_verify_otp), nullptr, nullptr,
                   hacd_gen_hacode, hacd_gen_response_keysel);
const token_primitives matrixcd_primitives =
    with_responses(challenge_only_primitives(), matrixcd_gen_challenge, matrixcd_verify_response,
                   matrixcd_gen_response, gen_response_keysel_plain);

// ---- Descriptors, one per kind --------------------------------------------

constexpr token_type_descriptor no_operations(const char *name, const token_primitives *p)
{
    // Name and primitives, then the 17 slots in header order. The compiler deduces the arguments
    // of unsupported_operation from the type of each slot, so one name fits all signatures; a new
    // slot in the struct needs one more entry here.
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
    // Six slots work after this. Kinds without resync, such as smsotp and normalcd, call with_otp
    // directly.
    return with_resync(with_otp(no_operations(name, p)));
}

// check_chpass, gen_chpass and gen_chlg.
constexpr token_type_descriptor with_challenges(token_type_descriptor d)
{
    d.check_chpass = check_chpass_op;
    d.gen_chpass = gen_chpass_op;
    d.gen_chlg = gen_chlg_op;
    return d;
}

// The challenge-response kinds: challenges, signatures and HA codes.
constexpr token_type_descriptor cr_kind(const char *name, const token_primitives *p)
{
    // Builds on otp_kind, so twelve slots work: its six, three for challenges and the three set
    // below.
    token_type_descriptor d = with_challenges(otp_kind(name, p));
    d.gen_hacode = gen_hacode_op;
    d.check_sigpass = check_sigpass_op;
    d.gen_sigpass = gen_sigpass_op;
    return d;
}

// The rv5 family: PUK codes and, but for rv5th, key update.
constexpr token_type_descriptor rv5_kind(const char *name, const token_primitives *p,
                                         bool key_update)
{
    token_type_descriptor d = cr_kind(name, p);
    d.get_puk = get_puk_op;
    d.get_puk2 = get_puk2_op;
    // With key_update true, 15 of the 17 slots work, all but gen_ac and gen_ac_cipher; with false,
    // 14.
    if (key_update)
        d.update_key = update_key_op;
    return d;
}

constexpr token_type_descriptor hacd_kind(const token_primitives *p)
{
    // No with_resync and no with_challenges: check_chpass, gen_chpass and gen_chlg stay
    // unsupported.
    token_type_descriptor d = with_otp(no_operations("hacd", p));
    d.gen_hacode = gen_hacode_op;
    return d;
}

// gen_ac and gen_ac_cipher, which only the mobile types have.
constexpr token_type_descriptor with_activation_codes(token_type_descriptor d)
{
    d.gen_ac = gen_ac_op;
    d.gen_ac_cipher = gen_ac_cipher_op;
    return d;
}

// rv5th_sm3_kdz: challenges and amounts become digest questions before the
// common operations.
constexpr token_type_descriptor with_digest_questions(token_type_descriptor d)
{
    // Overwrites slots that cr_kind has filled, so it must wrap the finished rv5_kind. gen_chlg,
    // gen_hacode, the PUK slots and update_key keep the common operations.
    d.check_chpass = kdz_check_chpass_op;
    d.gen_chpass = kdz_gen_chpass_op;
    d.check_sigpass = kdz_check_sigpass_op;
    d.gen_sigpass = kdz_gen_sigpass_op;
    return d;
}

// The primitives pointer is null. That does no harm in the slots, since unsupported_operation
// ignores its arguments, but code reading primitives from a descriptor must expect null.
const token_type_descriptor unknown_type = no_operations("unknown", nullptr);
const token_type_descriptor hotp_type = otp_kind("hotp", &hotp_primitives);
const token_type_descriptor totp_type = otp_kind("totp", &totp_primitives);
const token_type_descriptor rv5_type = rv5_kind("rv5", &rv5_primitives, true);
const token_type_descriptor rv5sm3_type = rv5_kind("rv5sm3", &rv5sm3_primitives, true);
const token_type_descriptor totpsm3_type = otp_kind("totpsm3", &totpsm3_primitives);
const token_type_descriptor mbhotp_type =
    with_activation_codes(otp_kind("mbhotp", &mbhotp_primitives));
const token_type_descriptor mbtotp_type =
    with_activation_codes(otp_kind("mbtotp", &mbtotp_primitives));
// mbrv5: no PUK codes and no key update.
const token_type_descriptor mbrv5_type = with_activation_codes(cr_kind("mbrv5", &mbrv5_primitives));
const token_type_descriptor rv5h_type = rv5_kind("rv5h", &rv5h_primitives, true);
const token_type_descriptor rv5hsm3_type = rv5_kind("rv5hsm3", &rv5hsm3_primitives, true);
const token_type_descriptor rv5th_type = rv5_kind("rv5th", &rv5th_primitives, false);
const token_type_descriptor rv5th_sm3_type = rv5_kind("rv5th_sm3", &rv5th_sm3_primitives, true);
const token_type_descriptor rv5th_sm3_kdz_type =
    with_digest_questions(rv5_kind("rv5th_sm3_kdz", &rv5th_sm3_kdz_primitives, true));
const token_type_descriptor vxtotp_type = otp_kind("vxtotp", &vxtotp_primitives);
const token_type_descriptor smsotp_type = with_otp(no_operations("smsotp", &smsotp_primitives));
const token_type_descriptor normalcd_type =
    with_otp(no_operations("normalcd", &normalcd_primitives));
// Without with_otp, the password, genotp, CHAP and MS-CHAP slots answer VARNOK_E_UNSUPPORTED for
// this kind.
const token_type_descriptor matrixcd_type =
    with_challenges(no_operations("matrixcd", &matrixcd_primitives));
const token_type_descriptor hacd_type = hacd_kind(&hacd_primitives);

} // namespace

// The position is the type number, so entries must not be reordered, and a gap needs
// &unknown_type, since a left-out entry would shift the rest and end in a null pointer. Indexing
// checks nothing: the type must be below TOKEN_TYPE_COUNT first. Types 17 and 18 share one
// descriptor.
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
