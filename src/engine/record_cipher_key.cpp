#include "engine/record_cipher_key.h"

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
