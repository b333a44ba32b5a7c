/*
 * Starts a key update and leaves its result pending in k2. The method comes from the record's
 * update word; the two entry points at the end differ only in the suite table they supply. Apart
 * from token-1, which verifies a one-time password, the methods make or check decimal codes
 * through numeric_response. mutual-1 and token-1 store a finished key, while the server methods
 * and token-2 store the code text from which the key is derived later. set_pending comes after the
 * last step that can fail, so a failed call leaves no new material behind.
 */
#include "engine/key_update.h"

#include "algorithms/luhn.h"
#include "algorithms/secure_memory.h"
#include "engine/challenge_response.h"
#include "engine/frame.h"
#include "engine/key_select.h"
#include "engine/otp_cache.h"
#include "engine/response_cache.h"

#include <cstdio>
#include <cstring>

namespace {

// Longest question of the update suites, and the buffer that holds one.
constexpr uint32_t QUESTION_MAX = 64;
// Digits of the longest response asked for; buffers add one byte for the terminator.
constexpr uint32_t RESPONSE_MAX = 10;
// mutual-1: three digits of the challenge's response, at most ten nonce
// digits, a check digit.
constexpr uint32_t MUTUAL1_LEN_DEFAULT = 8;
// Comes to 14.
constexpr uint32_t MUTUAL1_LEN_MAX = 3 + RESPONSE_MAX + 1;
// server-1, server-2: question and response together.
constexpr uint32_t SERVER_LEN_MIN = 8;
constexpr uint32_t SERVER_LEN_MAX = 32;
constexpr uint32_t SERVER_LEN_DEFAULT = 12;
constexpr uint32_t TOKEN2_LEN_DEFAULT = 6;

const uint8_t *bytes(const char *text)
{
    return reinterpret_cast<const uint8_t *>(text);
}

// The suite text of digits-long responses to questions of up to q_max
// decimal digits.
struct suite_text {
    char text[48];
    suite_text(const update_suites *s, uint32_t digits, uint32_t q_max)
    {
        // With digits 6 and q_max 6 the SM3 format gives OTP-SM3-6:QN06; the question length is
        // padded to two digits.
        std::snprintf(text, sizeof text, s->numeric_suite, digits, q_max);
    }
};

// A random question of q_max decimal digits into out (65 bytes).
int numeric_question(const update_suites *s, pdata *rec, uint32_t digits, uint32_t q_max, char *out)
{
    // The temporary suite_text lives until the whole expression ends, so its text stays valid
    // during the call.
    return s->challenge(rec, suite_text(s, digits, q_max).text, out);
}

int key_update_by_method(const update_suites *s, const token_primitives *p, varnok_time_t now,
                         pdata *rec, const char *challenge_or_otp, const char *data, char *out)
{
    // Tested before any method can touch k2. 0x1a, for example, is mutual-1 with the one-time flag
    // and the committed state, and stops here.
    if (one_time_update_used(rec))
        return VARNOK_E_UPDATE_DONE;
    switch (update_method(rec)) {
    case UPDATE_MUTUAL1: return update_mutual1(s, rec, challenge_or_otp, data, out);
    case UPDATE_TOKEN1: return update_token1(p, now, rec, challenge_or_otp, out);
    case UPDATE_SERVER1: return update_server(s, rec, false, out);
    case UPDATE_SERVER2: return update_server(s, rec, true, out);
    case UPDATE_TOKEN2: return update_token2(s, rec, challenge_or_otp, data, out);
    default: return VARNOK_E_UNSUPPORTED;
    }
}

} // namespace

const update_suites ocra_update_suites = {cr_gen_response_ocra, cr_gen_challenge_ocra,
                                          "OCRA-1:HOTP-SHA1-%u:QN%02u"};
const update_suites sm3_update_suites = {cr_gen_response_sm3, cr_gen_challenge_sm3,
                                         "OTP-SM3-%u:QN%02u"};

// The key is passed apart from the record, so that server-2 can answer under a derived key while
// rec still holds the stored one.
int numeric_response(const update_suites *s, pdata *rec, const uint8_t *key, uint32_t key_len,
                     uint32_t digits, uint32_t q_max, const char *question, char *out)
{
    // These suites name neither counter nor time.
    return s->response(0, rec, suite_text(s, digits, q_max).text, key, key_len, question, out,
                       nullptr);
}

// ---- Update methods ----------------------------------------------------------

int update_mutual1(const update_suites *s, pdata *rec, const char *challenge, const char *data,
                   char *out)
{
    if (challenge == nullptr)
        return VARNOK_E_INPUT;
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    if (out == nullptr)
        return VARNOK_E_OUTPUT;
    // A code already handed out belongs to the key in k2. A second update would overwrite that
    // key, so it has to wait until the first is committed or cancelled.
    int refused = generation_refusal(rec, KEYSEL_BOTH);
    if (refused != VARNOK_OK)
        return refused;
    // Lengths 0 to 3 cannot hold three response digits and a check digit. The default is written
    // to the record and stays there even if a later step fails.
    if (rec->upresp_len <= 3)
        rec->upresp_len = MUTUAL1_LEN_DEFAULT;
    uint32_t len = rec->upresp_len;
    // Longer codes would need more nonce digits than one response has.
    if (len > MUTUAL1_LEN_MAX)
        return VARNOK_E_INPUT;
    // Longer challenges are no question of the suite either.
    uint32_t challenge_len = static_cast<uint32_t>(strnlen(challenge, QUESTION_MAX + 1));
    // The count stops at 65, so that value stands for any longer text, which is refused before
    // luhn_check sees it.
    if (challenge_len > QUESTION_MAX || luhn_check(challenge, challenge_len) != 0)
        return VARNOK_E_INPUT;

    wiped_buffer<char, MUTUAL1_LEN_MAX + 1> code;
    wiped_buffer<char, RESPONSE_MAX + 1> response;
    wiped_buffer<char, QUESTION_MAX + 1> nonce_question;
    // len is at least 4 here, so this cannot wrap. A code of 8 is 3 response digits, 4 nonce
    // digits and a check digit; a code of 4 has no nonce and 14 has all ten digits.
    uint32_t nonce_len = len - 4;
    int r = numeric_response(s, rec, rec->key, rec->key_len, RESPONSE_MAX, QUESTION_MAX, challenge,
                             response);
    if (r != VARNOK_OK)
        return r;
    // Takes the last three of the ten digits. They must be copied now, because the nonce step
    // reuses response.
    std::memcpy(code, response + RESPONSE_MAX - 3, 3);
    if (nonce_len != 0) {
        // The caller's data, if given, serves as the nonce question; otherwise a random one is
        // drawn. Either way the nonce is the tail of a response under the stored key, not the
        // question itself.
        const char *q = data;
        if (q == nullptr) {
            r = numeric_question(s, rec, RESPONSE_MAX, QUESTION_MAX, nonce_question);
            if (r != VARNOK_OK)
                return r;
            q = nonce_question;
        }
        r = numeric_response(s, rec, rec->key, rec->key_len, RESPONSE_MAX, QUESTION_MAX, q,
                             response);
        if (r != VARNOK_OK)
            return r;
        std::memcpy(code + 3, response + RESPONSE_MAX - nonce_len, nonce_len);
    }
    // Covers the response digits and the nonce, that is, everything before the last place.
    code[len - 1] = static_cast<char>('0' + luhn_check_digit(code, len - 1));
    code[len] = '\0';
    wiped_buffer<uint8_t, TOKEN_KEY_MAX> key;
    // Only the nonce part of the code enters the derivation, after the challenge; the three
    // leading digits and the check digit do not. The new key is as long as the stored one.
    derive_key_by_hash(rec->algid, rec->key, rec->key_len, bytes(challenge), challenge_len,
                       bytes(code + 3), nonce_len, key, rec->key_len);
    set_pending(rec, key, rec->key_len);
    // out is written last, so on an error the caller's buffer is untouched by this function.
    std::memcpy(out, code, len + 1);
    return VARNOK_OK;
}

int update_token1(const token_primitives *p, varnok_time_t now, pdata *rec, const char *otp,
                  char *out)
{
    if (otp == nullptr)
        return VARNOK_E_INPUT;
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    // update_key runs only the validity checks, so the one method that
    // verifies an OTP applies the lock itself: no unlimited probing.
    int r = check_lock(rec, now_low32(now));
    if (r != VARNOK_OK)
        return r;
    otp_cache_clear(rec);
    response_cache_clear(rec);
    // May itself commit or cancel an update still pending.
    r = verify_otp_keysel_both(now, rec, otp, 0, p, METHOD_PLAIN, nullptr);
    // Narrower than accepted(): VARNOK_RESYNC_NEXT goes back to the caller as it is, and no new
    // key is made from that password.
    if (r != VARNOK_OK && r != VARNOK_NEXT_REQUIRED)
        return r;
    // Cleared on both sides of the verification, so neither older entries nor any it leaves
    // outlast the change to a new pending key.
    otp_cache_clear(rec);
    response_cache_clear(rec);

    wiped_buffer<uint8_t, TOKEN_KEY_MAX> key;
    // Reads rec->key only now. If the verification has just committed a pending key, the next key
    // grows from that one. The password counts up to 128 characters, as much as one chain input
    // can hold.
    derive_key_by_hash(rec->algid, rec->key, rec->key_len, bytes(otp),
                       static_cast<uint32_t>(strnlen(otp, KEY_CHAIN_INPUT_MAX)), nullptr, 0, key,
                       rec->key_len);
    set_pending(rec, key, rec->key_len);
    // There is no code to hand back, so out may be null and otherwise becomes an empty string.
    if (out != nullptr)
        out[0] = '\0';
    return VARNOK_OK;
}

int update_server(const update_suites *s, pdata *rec, bool server2, char *out)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    if (out == nullptr)
        return VARNOK_E_OUTPUT;
    if (update_state(rec) == UPDATE_PENDING && rec->k2_len != 0) {
        // The code already handed out, until a verification uses it.
        uint32_t n = rec->k2_len < SERVER_LEN_MAX ? rec->k2_len : SERVER_LEN_MAX;
        // At most 32 characters and the terminator, so out needs up to 33 bytes. Calling again
        // before a verification repeats the same code.
        std::memcpy(out, rec->k2, n);
        out[n] = '\0';
        return VARNOK_OK;
    }
    // A length outside 8 to 32 is replaced by 12 in the record itself.
    if (rec->upresp_len < SERVER_LEN_MIN || rec->upresp_len > SERVER_LEN_MAX)
        rec->upresp_len = SERVER_LEN_DEFAULT;
    uint32_t len = rec->upresp_len;
    // The response gets half the code, rounded down, but no more than ten digits; the question
    // takes the rest. Length 12 gives 6 and 6, 13 gives a question of 7 and a response of 6, 32
    // gives 22 and 10.
    uint32_t digits = len <= 20 ? len / 2 : RESPONSE_MAX;
    uint32_t q_len = len - digits;

    // The question, then the response to it.
    wiped_buffer<char, QUESTION_MAX + 1> code;
    int r = numeric_question(s, rec, digits, q_len, code);
    if (r != VARNOK_OK)
        return r;
    wiped_buffer<uint8_t, TOKEN_KEY_MAX> derived;
    const uint8_t *key = rec->key;
    if (server2) {
        // Uses len / 2 characters, not q_len, to match derive_pending_key, which later halves
        // k2_len. For length 32 that is 16 of the 22 question digits. The half never reaches into
        // the response, which does not exist yet.
        derive_key_by_hash(rec->algid, rec->key, rec->key_len, bytes(code), len / 2, nullptr, 0,
                           derived, rec->key_len);
        key = derived;
    }
    // The response goes right behind the question, so code becomes one string of len characters.
    r = numeric_response(s, rec, key, rec->key_len, digits, q_len, code, code + q_len);
    if (r != VARNOK_OK)
        return r;
    // k2 receives the code text, not a key; derive_pending_key turns it into one when needed.
    set_pending(rec, code, len);
    std::memcpy(out, code, len + 1);
    return VARNOK_OK;
}

int update_token2(const update_suites *s, pdata *rec, const char *text, const char *data, char *out)
{
    if (text == nullptr)
        return VARNOK_E_INPUT;
    // Lengths 1 to 10 are kept; others become 6 in the record.
    if (rec->upresp_len == 0 || rec->upresp_len > RESPONSE_MAX)
        rec->upresp_len = TOKEN2_LEN_DEFAULT;
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    uint32_t t = rec->upresp_len;

    // Question and expected response, given apart or as one text.
    uint32_t text_len = static_cast<uint32_t>(strnlen(text, QUESTION_MAX + 1));
    uint32_t q_len;
    const char *expected;
    if (data != nullptr) {
        // Counting to t + 1 is enough to tell a response that is too long from one that fits.
        if (strnlen(data, t + 1) != t)
            return VARNOK_E_PASSWORD;
        // A text longer than 64 was counted as 65 and fails here too, as t is at least 1.
        if (text_len + t > QUESTION_MAX)
            return VARNOK_E_INPUT;
        q_len = text_len;
        expected = data;
    } else {
        if (text_len <= t || text_len > QUESTION_MAX)
            return VARNOK_E_INPUT;
        // With t 6, a text of 14 characters is a question of 8 followed by a response of 6.
        q_len = text_len - t;
        expected = text + q_len;
    }

    wiped_buffer<char, QUESTION_MAX + 1> material;
    wiped_buffer<char, RESPONSE_MAX + 1> response;
    // The question is copied out so that it can be terminated; in the joined form the expected
    // response follows it directly in text.
    std::memcpy(material, text, q_len);
    material[q_len] = '\0';
    int r = numeric_response(s, rec, rec->key, rec->key_len, t, QUESTION_MAX, material, response);
    if (r != VARNOK_OK)
        return r;
    // The given response must match the one computed under the stored key; until then k2 is not
    // written here.
    if (!ct_equal(response, expected, t))
        return VARNOK_E_PASSWORD;
    std::memcpy(material + q_len, expected, t);
    // Question and response together are at most 64 bytes, the limit of set_pending. Material from
    // an earlier update still pending is replaced, so the latest accepted text counts.
    set_pending(rec, material, q_len + t);
    if (out != nullptr)
        out[0] = '\0';
    return VARNOK_OK;
}

int key_update_by_method_ocra(const token_primitives *p, varnok_time_t now, pdata *rec,
                              const char *challenge_or_otp, const char *data, char *out)
{
    return key_update_by_method(&ocra_update_suites, p, now, rec, challenge_or_otp, data, out);
}

int key_update_by_method_sm3(const token_primitives *p, varnok_time_t now, pdata *rec,
                             const char *challenge_or_otp, const char *data, char *out)
{
    return key_update_by_method(&sm3_update_suites, p, now, rec, challenge_or_otp, data, out);
}
