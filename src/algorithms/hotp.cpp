/*
 * Turns a key and a message into a one-time code: HMAC, truncation to 31 bits, then formatting by
 * otp_finish. The counter and time variants only build the message: totp_generate turns the time
 * into a step count and hands it to hotp_generate as the counter, which reaches hotp_value as 8
 * bytes.
 */
#include "algorithms/hotp.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"

const char *otp_library_version()
{
    return "1.0.4-alpha(Oct 24 2013)";
}

uint32_t hotp_value(const uint8_t *key, uint32_t key_len, const uint8_t *msg, uint32_t msg_len,
                    uint32_t hash_id, uint32_t digits, char *out)
{
    uint8_t digest[HASH_MAX_DIGEST] = {0};
    uint32_t len = 0;
    hmac_by_id(key, key_len, msg, msg_len, hash_id, digest, &len);
    // hmac_by_id leaves len at 0 when it refuses its input. Without this test, len - 1 would wrap
    // in the truncation and index far outside the digest.
    if (len == 0)
        return otp_refuse(out);
    uint32_t value = hotp_truncate(digest, len);
    secure_wipe(digest, sizeof digest);
    return otp_finish(value, digits, out);
}

uint32_t hotp_generate(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
                       uint32_t digits, char *out)
{
    uint8_t msg[8];
    store_be64(msg, counter);
    return hotp_value(key, key_len, msg, sizeof msg, hash_id, digits, out);
}

uint64_t otp_time_steps(uint64_t now, uint64_t t0, uint32_t step)
{
    // The division rounds down, so with t0 0 and step 30 the times 60 to 89 all give 2.
    return (now - t0) / (step == 0 ? 60 : step);
}

uint32_t totp_generate(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0,
                       uint32_t step, uint32_t hash_id, uint32_t digits, char *out)
{
    return hotp_generate(key, key_len, otp_time_steps(now, t0, step), hash_id, digits, out);
}

uint32_t hotp_generate_with_params(const uint8_t *key, uint32_t key_len, const hotp_params *p,
                                   char *out)
{
    if (p == nullptr)
        return otp_refuse(out);
    return hotp_generate(key, key_len, p->counter, p->hash_id, p->digits, out);
}

uint32_t totp_generate_with_params(const uint8_t *key, uint32_t key_len, uint64_t now,
                                   const totp_params *p, char *out)
{
    if (p == nullptr)
        return otp_refuse(out);
    return totp_generate(key, key_len, now, p->t0, p->step, p->hash_id, p->digits, out);
}
