/*
 * Reduces a caller's challenge or amount to half of its SM3 digest in hex and passes that text on
 * as the question of the common challenge and signature operations. The four kdz operations at the
 * end each join one question builder to one common operation through a template, and a text the
 * builder refuses never reaches that operation. Challenges take the first half of the digest and
 * amounts the last. Nothing is kept between calls: the question lives in a local buffer for the
 * length of the operation.
 */
#include "engine/digest_question.h"

#include "algorithms/hex.h"
#include "algorithms/sm3.h"
#include "engine/operations.h"
#include "engine/token_types.h"
#include "varnok.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The longest normalised amount.
constexpr size_t AMOUNT_MAX = 64;

// Half of an SM3 digest of len bytes of text, as the question.
void digest_half(const char *text, size_t len, bool last_half, char out[DIGEST_QUESTION_SIZE])
{
    uint8_t digest[32];
    sm3(reinterpret_cast<const uint8_t *>(text), static_cast<int>(len), digest, nullptr);
    // The 16 chosen bytes give 32 hex characters, which with the NUL fill out exactly.
    uint32_t cap = DIGEST_QUESTION_SIZE;
    bin_to_hex(digest + (last_half ? 16 : 0), 16, out, &cap);
}

} // namespace

int challenge_digest_question(const char *challenge, char out[DIGEST_QUESTION_SIZE])
{
    if (challenge == nullptr || challenge[0] == '\0')
        return VARNOK_E_INPUT;
    size_t len = 0;
    // The whole text is checked before anything is digested, so "12a" is refused at its third
    // character and out stays unwritten.
    for (; challenge[len] != '\0'; len++) {
        char c = challenge[len];
        if (!((c >= '0' && c <= '9') || c == '.'))
            return VARNOK_E_INPUT;
        if (len == INT_MAX) // beyond what a digest length can say
            return VARNOK_E_INPUT;
    }
    digest_half(challenge, len, false, out);
    return VARNOK_OK;
}

int amount_digest_question(const char *amount, char out[DIGEST_QUESTION_SIZE])
{
    if (amount == nullptr || amount[0] == '\0')
        return VARNOK_E_INPUT;
    // One scan: the last '.' and whether any character is neither '0' nor
    // '.'; the scan stops once the amount is too long for any form.
    size_t len = 0, last_dot = SIZE_MAX;
    bool nonzero = false;
    for (; amount[len] != '\0'; len++) {
        if (len == AMOUNT_MAX)
            return VARNOK_E_INPUT;
        if (amount[len] == '.')
            last_dot = len;
        else if (amount[len] != '0')
            nonzero = true;
    }
    // "0.00" is refused because no character set nonzero, and ".5" because its last dot is at
    // index 0; "0.5" passes.
    if (last_dot == 0 || !nonzero)
        return VARNOK_E_INPUT;

    // The pad follows from the last dot's index: "12.5" has length 4 and its dot at 2, which is
    // len - 2, so one zero is added; "12.345" matches no case and stays as it is. A dot at index 1
    // or later means len is at least 2, so len - 2 cannot wrap.
    const char *pad = "";
    if (last_dot == SIZE_MAX)
        pad = ".00";
    else if (last_dot == len - 1)
        pad = "00";
    else if (last_dot == len - 2)
        pad = "0";
    size_t pad_len = std::strlen(pad);
    // Checked before the copies, since text holds 64 characters: 61 digits without a dot just fit
    // with ".00", 62 do not.
    if (len + pad_len > AMOUNT_MAX)
        return VARNOK_E_INPUT;

    // There is no room for a NUL and none is needed, as digest_half goes by the length.
    char text[AMOUNT_MAX];
    std::memcpy(text, amount, len);
    std::memcpy(text + len, pad, pad_len);
    digest_half(text, len + pad_len, true, out);
    return VARNOK_OK;
}

namespace {

typedef int (*question_fn)(const char *text, char out[DIGEST_QUESTION_SIZE]);

template <question_fn question, op_check_chpass check>
int check_with_question(const token_primitives *p, varnok_time_t now, pdata *rec,
                        const char *response, const char *pin, const char *text)
{
    char q[DIGEST_QUESTION_SIZE];
    int r = question(text, q);
    return r != VARNOK_OK ? r : check(p, now, rec, response, pin, q);
}

template <question_fn question, op_gen_chpass gen>
int gen_with_question(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                      const char *text)
{
    char q[DIGEST_QUESTION_SIZE];
    int r = question(text, q);
    return r != VARNOK_OK ? r : gen(p, now, rec, out, q);
}

} // namespace

int kdz_check_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                        const char *response, const char *pin, const char *challenge)
{
    return check_with_question<challenge_digest_question, check_chpass_op>(p, now, rec, response,
                                                                           pin, challenge);
}

int kdz_gen_chpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                      const char *challenge)
{
    return gen_with_question<challenge_digest_question, gen_chpass_op>(p, now, rec, out, challenge);
}

int kdz_check_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec,
                         const char *response, const char *pin, const char *amount)
{
    return check_with_question<amount_digest_question, check_sigpass_op>(p, now, rec, response, pin,
                                                                         amount);
}

int kdz_gen_sigpass_op(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                       const char *amount)
{
    return gen_with_question<amount_digest_question, gen_sigpass_op>(p, now, rec, out, amount);
}
