/*
 * Derives one-time codes from SM3 over a key and a few message fields. The main path runs from
 * sm3_otp_key, which absorbs the key, to sm3_otp_fields, which adds the fields to a copy of that
 * context, sums the digest words and hands the sum to otp_finish. sm3_otp joins the two steps, and
 * most of the other functions just choose its fields. sm3_totp takes a separate path with its own
 * message layout and truncation.
 */
#include "algorithms/sm3_otp.h"

#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "algorithms/sm3.h"
#include "algorithms/vx_time_otp.h"

namespace {

constexpr uint32_t min_fields = 16;

// sm3_update takes an int length; feed longer inputs in pieces.
void sm3_feed(sm3_context *ctx, const uint8_t *data, uint32_t len)
{
    // A length of 2^31 would turn negative as an int; it goes in as two pieces of 2^30 bytes
    // instead.
    const uint32_t piece = 1u << 30;
    while (len > 0) {
        uint32_t n = len < piece ? len : piece;
        sm3_update(ctx, data, static_cast<int>(n));
        data += n;
        len -= n;
    }
}

} // namespace

void sm3_otp_key(sm3_context *keyed, const uint8_t *key, uint32_t key_len)
{
    // Selects the plain 32-byte output, which the digest buffer and the eight-word sum in
    // sm3_otp_fields rely on.
    sm3_init(keyed, HASH_ID_SM3);
    if (key != nullptr)
        sm3_feed(keyed, key, key_len);
}

uint32_t sm3_otp_fields(const sm3_context *keyed, const uint64_t *t, const uint32_t *c,
                        const uint8_t *question, uint32_t q_len, uint32_t digits, char *out)
{
    // Working on a copy leaves keyed unfinished and reusable for the next code.
    sm3_context ctx = *keyed;

    // n counts the field bytes only; it saturates at the padding threshold.
    uint32_t n = 0;
    uint8_t field[8];
    if (t != nullptr) {
        store_be64(field, *t);
        sm3_update(&ctx, field, 8);
        n += 8;
    }
    if (c != nullptr) {
        store_be32(field, *c);
        sm3_update(&ctx, field, 4);
        n += 4;
    }
    if (question != nullptr && q_len > 0) {
        sm3_feed(&ctx, question, q_len);
        // A question of 16 bytes or more needs no padding whatever came before, and not adding its
        // length keeps n from overflowing. A shorter one is added: T with a 4-byte question gives
        // 12, so 4 zero bytes follow, while T alone gets 8.
        n = q_len >= min_fields ? min_fields : n + q_len;
    }
    if (n < min_fields) {
        const uint8_t zeros[min_fields] = {0};
        sm3_update(&ctx, zeros, static_cast<int>(min_fields - n));
    }

    uint8_t digest[32];
    sm3_final(&ctx, digest);
    uint32_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum += load_be32(digest + 4 * i);
    secure_wipe(digest, sizeof digest);
    // The copy still carries state derived from the key, so it is wiped like the digest.
    secure_wipe(&ctx, sizeof ctx);
    secure_wipe(field, sizeof field);
    return otp_finish(sum, digits, out);
}

uint32_t sm3_otp(const uint8_t *key, uint32_t key_len, const uint64_t *t, const uint32_t *c,
                 const uint8_t *question, uint32_t q_len, uint32_t digits, char *out)
{
    sm3_context keyed;
    sm3_otp_key(&keyed, key, key_len);
    uint32_t code = sm3_otp_fields(&keyed, t, c, question, q_len, digits, out);
    secure_wipe(&keyed, sizeof keyed);
    return code;
}

uint32_t sm3_otp_t(const uint8_t *key, uint32_t key_len, uint64_t t, uint32_t, uint32_t digits,
                   char *out)
{
    return sm3_otp(key, key_len, &t, nullptr, nullptr, 0, digits, out);
}

uint32_t sm3_otp_c(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t,
                   uint32_t digits, char *out)
{
    uint32_t c = static_cast<uint32_t>(counter);
    return sm3_otp(key, key_len, nullptr, &c, nullptr, 0, digits, out);
}

uint32_t sm3_otp_at(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0, uint32_t step,
                    uint32_t digits, char *out)
{
    uint64_t t = otp_time_steps(now, t0, step);
    return sm3_otp(key, key_len, &t, nullptr, nullptr, 0, digits, out);
}

uint32_t sm3_otp_counter(const uint8_t *key, uint32_t key_len, uint32_t c, uint32_t digits,
                         char *out)
{
    return sm3_otp(key, key_len, nullptr, &c, nullptr, 0, digits, out);
}

uint32_t sm3_totp(const uint8_t *key, uint32_t key_len, uint64_t now, uint64_t t0, uint32_t step,
                  uint32_t digits, char *out)
{
    // Unlike sm3_otp, this message has no zero padding and cuts the key: a 20-byte key gives 28
    // bytes, a 200-byte key 136.
    uint8_t msg[VX_MAX_KEY + 8];
    uint32_t len = vx_message(key, key_len, otp_time_steps(now, t0, step), msg);
    uint8_t digest[32];
    sm3(msg, static_cast<int>(len), digest, nullptr);
    uint32_t value = hotp_truncate(digest, sizeof digest);
    secure_wipe(msg, len);
    secure_wipe(digest, sizeof digest);
    return otp_finish(value, digits, out);
}
