/*
 * Turns a card's counter into a printed code. Both range functions first test the counter against
 * the card's base and count, then HOTP codes go to hotp_generate and alphanumeric ones to
 * alnum_fill. alnum_code reaches alnum_fill directly, with no range test.
 */
#include "algorithms/card_codes.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"

namespace {

const char alnum_chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char letter_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// 0 with the code in out, -1 with the empty text when the HMAC is refused.
int alnum_fill(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
               uint32_t length, uint32_t mode, char *out)
{
    uint8_t msg[8];
    store_be64(msg, counter);
    uint8_t digest[HASH_MAX_DIGEST] = {0};
    uint32_t len = 0;
    hmac_by_id(key, key_len, msg, sizeof msg, hash_id, digest, &len);
    // len stays 0 when the HMAC is refused, so it doubles as the error flag.
    if (len == 0) {
        out[0] = '\0';
        return -1;
    }

    const char *set = mode == 1 || mode == 2 ? alnum_chars : letter_chars;
    // A digest byte of 200 gives '0' in mode 1 (200 % 10 = 0), 'K' in mode 2 (index 20) and 'S'
    // otherwise (index 18).
    uint32_t m = mode == 1 ? 10 : mode == 2 ? 36 : 26;
    uint32_t pos = hotp_truncation_offset(digest, len) + 4;
    for (uint32_t i = 0; i < length; i++) {
        // One subtraction per character is enough because pos advances by one. A length above len
        // reads digest bytes again.
        if (pos >= len)
            pos -= len;
        out[i] = set[digest[pos] % m];
        pos++;
    }
    out[length] = '\0';
    secure_wipe(digest, sizeof digest);
    return 0;
}

bool in_range(const otp_range_params *p, uint64_t counter)
{
    // counter - base cannot wrap once counter >= base; base + count could.
    return p != nullptr && counter >= p->base && counter - p->base < p->count;
}

} // namespace

char *alnum_code(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
                 uint32_t length, uint32_t mode, char *out)
{
    // The result is dropped, so a refusal shows only as the empty text.
    if (out != nullptr)
        alnum_fill(key, key_len, counter, hash_id, length, mode, out);
    return out;
}

int hotp_generate_in_range(const otp_range_params *p, const uint8_t *key, uint32_t key_len,
                           uint64_t counter, char *out)
{
    if (!in_range(p, counter))
        return -1;
    return hotp_generate(key, key_len, counter, p->hash_id, p->digits, out) == OTP_REFUSED ? -1 : 0;
}

int hacode_generate(const otp_range_params *p, const uint8_t *key, uint32_t key_len,
                    uint64_t counter, char *out)
{
    if (!in_range(p, counter) || out == nullptr)
        return -1;
    return alnum_fill(key, key_len, counter, p->hash_id, p->length, p->mode, out);
}
