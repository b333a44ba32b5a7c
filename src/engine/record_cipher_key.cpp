#include "engine/record_cipher_key.h"

#include "algorithms/crc16.h"
#include "algorithms/rc4.h"
#include "algorithms/secure_memory.h"
#include "varnok.h"
#include "varnok_settings.h"

#include <cstring>

namespace {
uint8_t current_key[RECORD_CIPHER_KEY_LEN] = VARNOK_SETTING_RECORD_KEY;
}

const uint8_t *record_cipher_key()
{
    return current_key;
}

extern "C" int set_key(const unsigned char *key)
{
    if (key == nullptr)
        return VARNOK_E_KEY;
    std::memcpy(current_key, key, RECORD_CIPHER_KEY_LEN);
    return VARNOK_OK;
}

void rc4_record_cipher(uint8_t *data, int len)
{
    // rc4 wipes its key schedule before it returns.
    rc4(current_key, RECORD_CIPHER_KEY_LEN, data, len);
}

void compute_key_check_value(const uint8_t *key, int len, uint8_t out[KEY_CHECK_VALUE_LEN])
{
    uint16_t crc = crc16_update(current_key, RECORD_CIPHER_KEY_LEN, 0);
    crc = crc16_update(key, len, crc);
    out[0] = static_cast<uint8_t>(crc >> 8);
    out[1] = static_cast<uint8_t>(crc);
}

int decipher_key_field(uint8_t *key, int len, const uint8_t *stored_check)
{
    rc4_record_cipher(key, len);
    if (stored_check == nullptr)
        return 0;
    uint8_t check[KEY_CHECK_VALUE_LEN];
    compute_key_check_value(key, len, check);
    return ct_equal(check, stored_check, sizeof check) ? 0 : -1;
}
