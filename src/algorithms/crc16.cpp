#include "algorithms/crc16.h"

// The CRC also runs over plain keys (key check values), so it is computed
// without a table, two bytes a step: the same values as the usual 256-entry
// table, faster, and no memory access depends on the data.
//
// With P = x^16 + x^12 + x^5 + 1, a step replaces the register by
// v * x^16 mod P, where v is the register XOR the next 16 message bits.
// The quotient of v * x^16 by P is (v * (x^32 div P)) >> 16, and
// x^32 div P = x^16 + x^12 + x^8 + x^5 + x^4; the remainder is then the low
// 16 bits of q * (x^12 + x^5 + 1).  A single byte is the same with 8 bits:
// x^24 div P = x^8 + x^4 + 1.

namespace {

uint32_t step16(uint32_t crc, uint32_t word)
{
    uint32_t v = crc ^ word;
    uint32_t q = v ^ (v >> 4) ^ (v >> 8) ^ (v >> 11) ^ (v >> 12);
    return (q ^ (q << 5) ^ (q << 12)) & 0xffff;
}

uint32_t step8(uint32_t crc, uint32_t byte)
{
    uint32_t t = (crc >> 8) ^ byte;
    uint32_t q = t ^ (t >> 4);
    return ((crc << 8) ^ q ^ (q << 5) ^ (q << 12)) & 0xffff;
}

} // namespace

uint16_t crc16_update(const uint8_t *data, int len, uint16_t crc)
{
    if (data == nullptr || len <= 0)
        return crc;
    uint32_t c = crc;
    int i = 0;
    for (; i + 2 <= len; i += 2)
        c = step16(c, uint32_t{data[i]} << 8 | data[i + 1]);
    if (i < len)
        c = step8(c, data[i]);
    return static_cast<uint16_t>(c);
}

uint16_t crc16(const uint8_t *data, int len)
{
    return crc16_update(data, len, 0);
}
