#include "engine/code_cards.h"

#include "algorithms/card_codes.h"
#include "algorithms/matrix_card.h"
#include "algorithms/secure_memory.h"
#include "engine/frame.h"
#include "engine/otp_cache.h"
#include "engine/otp_search.h"
#include "engine/response_cache.h"

#include <cstring>

namespace {

constexpr uint32_t NORMALCD_DEFAULT_CODES = 30;
constexpr uint32_t HACD_DEFAULT_CODES = 35;
constexpr uint32_t MATRIXCD_DEFAULT_USES = 1000;
// Longest matrix response handed out.
constexpr std::size_t MATRIX_RESPONSE_OUT_MAX = 10;
// Room for the longest expected response: 8 cells of at most 8 digits.
constexpr std::size_t MATRIX_RESPONSE_MAX = 8 * 8;

// normalcd and matrixcd take the end of the card as a 32-bit sum.
bool on_card(const pdata *rec)
{
    return rec->auth_base >= rec->t0 && rec->auth_base < static_cast<uint32_t>(rec->t0 + rec->x);
}

// The card's range and HA codes: upresp_len characters of the set in puk_itv.
otp_range_params hacd_params(const pdata *rec)
{
    return {rec->t0, rec->x, rec->algid, rec->upresp_len, rec->puk_itv, rec->otp_len};
}

// Columns and rows in puk_itv, the first column letter and row character in
// puk2_itv; the matrix functions default what is 0 in this copy only.
matrix_card matrixcd_card(const pdata *rec)
{
    return {(rec->puk_itv >> 8) & 0xff,
            rec->puk_itv & 0xff,
            rec->otp_len,
            rec->t0,
            rec->algid,
            static_cast<char>((rec->puk2_itv >> 8) & 0x7f),
            static_cast<char>(rec->puk2_itv & 0x7f)};
}

// The code at the card's current index, made by the kind's own rule; 0 or
// 20 off the card.
typedef int (*card_code_fn)(otp_value_fn otp_value, const uint8_t *key, uint32_t key_len,
                            pdata *rec, char *out);

int normalcd_code(otp_value_fn otp_value, const uint8_t *key, uint32_t key_len, pdata *rec,
                  char *out)
{
    default_field(&rec->x, NORMALCD_DEFAULT_CODES);
    if (!on_card(rec))
        return VARNOK_E_CARD;
    otp_value(key, key_len, rec->auth_base, rec->algid, rec->otp_len, out);
    return VARNOK_OK;
}

int hacd_code(otp_value_fn, const uint8_t *key, uint32_t key_len, pdata *rec, char *out)
{
    default_field(&rec->x, HACD_DEFAULT_CODES);
    otp_range_params params = hacd_params(rec);
    if (hotp_generate_in_range(&params, key, key_len, rec->auth_base, out) != 0)
        return VARNOK_E_CARD;
    return VARNOK_OK;
}

// One verification of a numbered card: the reuse cache, then the current
// code only.
int verify_card_code(card_code_fn code, varnok_time_t now, const uint8_t *key, uint32_t key_len,
                     pdata *rec, const char *input, uint32_t input_len, const token_primitives *p,
                     int method, void *method_args)
{
    uint32_t now32 = now_low32(now);
    if (otp_cache_reuse(rec, now32, input, input_len, p, method, method_args))
        return VARNOK_OK;
    char candidate[OTP_TEXT_SIZE] = {0};
    int r = code(p->otp_value, key, key_len, rec, candidate);
    if (r != VARNOK_OK)
        return r;
    bool match = p->methods[method].compare(candidate, input, input_len, method_args) == 0;
    if (!match) {
        secure_wipe(candidate, sizeof candidate);
        return count_failure(rec, now32, VARNOK_E_PASSWORD);
    }
    rec->auth_base += 1;
    rec->login_err = 0;
    rec->last_succ = now32;
    otp_cache_store(rec, now32, candidate);
    secure_wipe(candidate, sizeof candidate);
    return VARNOK_OK;
}

// The expected matrix response to challenge at the card's current use: 0,
// 20 off the card, 18 for coordinates the card does not have.
int matrixcd_expected(pdata *rec, const uint8_t *key, uint32_t key_len, const char *challenge,
                      char *expected)
{
    default_field(&rec->x, MATRIXCD_DEFAULT_USES);
    if (!on_card(rec))
        return VARNOK_E_CARD;
    matrix_card card = matrixcd_card(rec);
    if (matrix_calc_response(&card, key, key_len, challenge, expected) == nullptr ||
        expected[0] == '\0')
        return VARNOK_E_INPUT;
    return VARNOK_OK;
}

} // namespace

// A card without a key prints no codes, like every other generator.
int normalcd_gen_otp(varnok_time_t, pdata *rec, otp_value_fn otp_value, char *out)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return normalcd_code(otp_value, rec->key, rec->key_len, rec, out);
}

int hacd_gen_otp(varnok_time_t, pdata *rec, otp_value_fn otp_value, char *out)
{
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return hacd_code(otp_value, rec->key, rec->key_len, rec, out);
}

int normalcd_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                        const char *input, uint32_t input_len, const token_primitives *p,
                        int method, void *method_args)
{
    return verify_card_code(normalcd_code, now, key, key_len, rec, input, input_len, p, method,
                            method_args);
}

int hacd_verify_otp(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                    const char *input, uint32_t input_len, const token_primitives *p, int method,
                    void *method_args)
{
    return verify_card_code(hacd_code, now, key, key_len, rec, input, input_len, p, method,
                            method_args);
}

int hacd_gen_hacode(varnok_time_t, pdata *rec, const char *, const uint8_t *key, uint32_t key_len,
                    const char *, char *out, int *len_out)
{
    default_field(&rec->x, HACD_DEFAULT_CODES);
    otp_range_params params = hacd_params(rec);
    // Without an output only the index is checked, as a NULL output of the
    // other generators gets nothing.
    int r = out != nullptr ? hacode_generate(&params, key, key_len, rec->auth_base, out)
                           : hotp_generate_in_range(&params, key, key_len, rec->auth_base, nullptr);
    if (r != 0)
        return VARNOK_E_CARD;
    if (len_out != nullptr)
        *len_out = static_cast<int>(rec->upresp_len);
    return VARNOK_OK;
}

int hacd_gen_response_keysel(const token_primitives *p, varnok_time_t now, pdata *rec, char *out,
                             int *, const char *challenge, int purpose)
{
    if (purpose != PURPOSE_HA)
        return VARNOK_E_UNSUPPORTED;
    if (!usable_key_length(rec->key_len))
        return VARNOK_E_KEY;
    return p->gen_response(now, rec, nullptr, rec->key, rec->key_len, challenge, out, nullptr);
}

int matrixcd_gen_challenge(pdata *rec, const char *, char *out)
{
    matrix_card card = matrixcd_card(rec);
    matrix_gen_challenge(&card, 2, out);
    return VARNOK_OK;
}

int matrixcd_verify_response(varnok_time_t now, const uint8_t *key, uint32_t key_len, pdata *rec,
                             const char *response, const char *challenge, int)
{
    uint32_t now32 = now_low32(now);
    if (response_cache_reuse(rec, now32, challenge, response))
        return VARNOK_OK;
    char expected[MATRIX_RESPONSE_MAX + 1] = {0};
    int r = matrixcd_expected(rec, key, key_len, challenge, expected);
    if (r == VARNOK_OK && (response == nullptr || !ct_streq(expected, response)))
        r = VARNOK_E_PASSWORD;
    secure_wipe(expected, sizeof expected);
    if (r == VARNOK_E_PASSWORD)
        return count_failure(rec, now32, r);
    if (r != VARNOK_OK)
        return r;
    rec->auth_base += 1;
    rec->login_err = 0;
    rec->last_succ = now32;
    response_cache_store(rec, now32, challenge, response);
    return VARNOK_OK;
}

int matrixcd_gen_response(varnok_time_t, pdata *rec, const char *, const uint8_t *key,
                          uint32_t key_len, const char *challenge, char *out, int *)
{
    char expected[MATRIX_RESPONSE_MAX + 1] = {0};
    int r = matrixcd_expected(rec, key, key_len, challenge, expected);
    if (r == VARNOK_OK && out != nullptr) {
        std::size_t n = strnlen(expected, MATRIX_RESPONSE_OUT_MAX);
        std::memcpy(out, expected, n);
        out[n] = '\0';
    }
    secure_wipe(expected, sizeof expected);
    return r;
}
