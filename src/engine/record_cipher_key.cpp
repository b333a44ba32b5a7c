#include "engine/record_cipher_key.h"

#include "algorithms/crc16.h"
#include "algorithms/rc4.h"
#include "algorithms/secure_memory.h"
#include "varnok.h"
#include "varnok_settings.h"

#include <cstring>

namespace {

// The key and what every use of it starts from, derived once per key: the
// RC4 schedule costs far more than the few dozen bytes it enciphers.
struct cipher_state {
    uint8_t key[RECORD_CIPHER_KEY_LEN] = VARNOK_SETTING_RECORD_KEY;
    rc4_context schedule;  // before any key stream
    uint16_t check_prefix; // CRC-16 of the key

    cipher_state() { derive(); }

    void derive()
    {
        rc4_init(&schedule, key, RECORD_CIPHER_KEY_LEN);
        check_prefix = crc16(key, RECORD_CIPHER_KEY_LEN);
    }
};

cipher_state &state()
{
    static cipher_state s; // made on first use, thread-safe
    return s;
}

} // namespace

const uint8_t *record_cipher_key()
{
    return state().key;
}

extern "C" int set_key(const unsigned char *key)
{
    if (key == nullptr)
        return VARNOK_E_KEY;
    cipher_state &s = state();
    std::memcpy(s.key, key, RECORD_CIPHER_KEY_LEN);
    s.derive();
    return VARNOK_OK;
}

void rc4_record_cipher(uint8_t *data, int len)
{
    // A copy of the untouched schedule: every field starts the key stream anew.
    rc4_context ctx = state().schedule;
    rc4_crypt(&ctx, data, len);
    secure_wipe(&ctx, sizeof ctx);
}

void compute_key_check_value(const uint8_t *key, int len, uint8_t out[KEY_CHECK_VALUE_LEN])
{
    uint16_t crc = crc16_update(key, len, state().check_prefix);
    out[0] = static_cast<uint8_t>(crc >> 8);
    out[1] = static_cast<uint8_t>(crc);
}

int key_check_matches(const uint8_t *key, int len, const uint8_t check[KEY_CHECK_VALUE_LEN])
{
    uint8_t computed[KEY_CHECK_VALUE_LEN];
    compute_key_check_value(key, len, computed);
    return ct_equal(computed, check, sizeof computed);
}

int decipher_key_field(uint8_t *key, int len, const uint8_t *stored_check)
{
    rc4_record_cipher(key, len);
    if (stored_check == nullptr)
        return 0;
    return key_check_matches(key, len, stored_check) ? 0 : -1;
}
