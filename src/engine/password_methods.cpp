// The three password methods: plain (the OTP itself), CHAP (RFC 1994, MD5
// over identifier, PIN, OTP and challenge) and MS-CHAP v1 (RFC 2433, the
// RADIUS MS-CHAP-Response layout of RFC 2548).
#include "engine/primitives.h"
#include "engine/record_vocabulary.h"

#include "algorithms/md5.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"

#include <cstring>

namespace {

constexpr uint32_t CHAP_RESPONSE_LEN = 17; // identifier and MD5 digest
constexpr uint32_t MSCHAP_CHALLENGE_LEN = 8;
constexpr uint32_t MSCHAP_RESPONSE_LEN = 50; // identifier, flags, LM and NT responses
constexpr uint32_t MSCHAP_LM_OFFSET = 2;
constexpr uint32_t MSCHAP_NT_OFFSET = 26;
constexpr uint8_t MSCHAP_FLAG_USE_NT = 0x01;
constexpr std::size_t MSCHAP_PASSWORD_MAX = 64;
// The LM hash reads no more of the password than this.
constexpr std::size_t LM_PASSWORD_MAX = 14;

// The stored PIN, read within its field.
std::size_t pin_length(const pdata *rec)
{
    return strnlen(rec->pin, PIN_LEN_MAX);
}

int plain_prepare(const char *, uint32_t, void *)
{
    return VARNOK_OK;
}

int plain_compare(const char *candidate, const char *input, uint32_t, void *)
{
    return ct_streq(candidate, input) ? 0 : 1;
}

int pass_result(int result, void *)
{
    return result;
}

int chap_prepare(const char *input, uint32_t input_len, void *args)
{
    const chap_args *a = static_cast<const chap_args *>(args);
    if (a->challenge_len == 0)
        return VARNOK_E_CHALLENGE;
    if (input == nullptr || input_len != CHAP_RESPONSE_LEN)
        return VARNOK_E_RESPONSE;
    return VARNOK_OK;
}

int chap_compare(const char *candidate, const char *input, uint32_t, void *args)
{
    const chap_args *a = static_cast<const chap_args *>(args);
    const uint8_t *response = reinterpret_cast<const uint8_t *>(input);
    md5_context ctx;
    uint8_t digest[16];
    md5_init(&ctx);
    md5_update(&ctx, response, 1);
    md5_update(&ctx, reinterpret_cast<const uint8_t *>(a->rec->pin),
               static_cast<int>(pin_length(a->rec)));
    md5_update(&ctx, reinterpret_cast<const uint8_t *>(candidate),
               static_cast<int>(std::strlen(candidate)));
    md5_update(&ctx, a->challenge, static_cast<int>(a->challenge_len));
    md5_final(&ctx, digest);
    int match = ct_equal(digest, response + 1, sizeof digest);
    secure_wipe(&ctx, sizeof ctx);
    secure_wipe(digest, sizeof digest);
    return match ? 0 : 1;
}

int mschap_prepare(const char *input, uint32_t input_len, void *args)
{
    mschap_args *a = static_cast<mschap_args *>(args);
    if (a->challenge_len < MSCHAP_CHALLENGE_LEN)
        return VARNOK_E_CHALLENGE;
    if (input == nullptr || input_len < MSCHAP_RESPONSE_LEN)
        return VARNOK_E_RESPONSE;
    const uint8_t flags = static_cast<uint8_t>(input[1]);
    if (a->use_lm == 1 && (flags & MSCHAP_FLAG_USE_NT) == 0) {
        // The LM hash would drop the end of a longer PIN and OTP, leaving
        // the OTP unchecked.
        if (pin_length(a->rec) + otp_digit_count(a->rec->otp_len) > LM_PASSWORD_MAX)
            return VARNOK_E_RESPONSE;
        a->nt = 0;
        a->response_offset = MSCHAP_LM_OFFSET;
        a->hash = lm_password_hash;
    } else {
        a->nt = 1;
        a->response_offset = MSCHAP_NT_OFFSET;
        a->hash = nt_password_hash;
    }
    return VARNOK_OK;
}

int mschap_compare(const char *candidate, const char *input, uint32_t, void *args)
{
    mschap_args *a = static_cast<mschap_args *>(args);
    uint8_t password[MSCHAP_PASSWORD_MAX];
    std::size_t pin_len = pin_length(a->rec);
    std::size_t otp_len = strnlen(candidate, MSCHAP_PASSWORD_MAX - pin_len);
    std::memcpy(password, a->rec->pin, pin_len);
    std::memcpy(password + pin_len, candidate, otp_len);
    a->hash(password, static_cast<int>(pin_len + otp_len), a->last_hash);

    uint8_t expected[24];
    mschap_challenge_response(a->challenge, a->last_hash, expected);
    int match = ct_equal(expected, reinterpret_cast<const uint8_t *>(input) + a->response_offset,
                         sizeof expected);
    secure_wipe(password, sizeof password);
    secure_wipe(expected, sizeof expected);
    return match ? 0 : 1;
}

// Only an accepted password hands out its hash and session key; a failed
// check clears the hash output so that no hash of the PIN and a wrong
// candidate leaves the library.
int mschap_finish(int result, void *args)
{
    mschap_args *a = static_cast<mschap_args *>(args);
    if (result != VARNOK_OK) {
        if (a->pw_hash_out != nullptr)
            std::memset(a->pw_hash_out, 0, sizeof a->last_hash);
    } else {
        if (a->pw_hash_out != nullptr)
            std::memcpy(a->pw_hash_out, a->last_hash, sizeof a->last_hash);
        if (a->session_key_out != nullptr) {
            if (a->nt)
                hash_nt_password_hash(a->last_hash, a->session_key_out);
            else
                std::memset(a->session_key_out, 0, 16);
        }
    }
    secure_wipe(a->last_hash, sizeof a->last_hash);
    return result;
}

} // namespace

const password_method password_methods[3] = {
    {plain_prepare, plain_compare, pass_result},
    {chap_prepare, chap_compare, pass_result},
    {mschap_prepare, mschap_compare, mschap_finish},
};
