#include "algorithms/crc16.h"

// The CRC also runs over plain keys (key check values), so it is computed
// byte-wise without a table: the same values as the usual 256-entry table,
// but no memory access depends on the data.
uint16_t crc16_update(const uint8_t *data, int len, uint16_t crc)
{
    if (data == nullptr || len <= 0)
        return crc;
    uint32_t c = crc;
    for (int i = 0; i < len; i++) {
        c = ((c >> 8) | (c << 8)) & 0xffff;
        c ^= data[i];
        c ^= (c & 0xff) >> 4;
        c ^= (c << 12) & 0xffff;
        c ^= (c & 0xff) << 5;
    }
    return static_cast<uint16_t>(c);
}

uint16_t crc16(const uint8_t *data, int len)
{
    return crc16_update(data, len, 0);
}
