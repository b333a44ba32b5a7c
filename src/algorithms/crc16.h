// CRC-16/XMODEM: polynomial 0x1021, no reflection, no final XOR.
#ifndef VARNOK_ALGORITHMS_CRC16_H
#define VARNOK_ALGORITHMS_CRC16_H

#include <cstdint>

// The CRC continued from crc over len more bytes; len of 0 or below (or a
// NULL data) answers crc unchanged.
uint16_t crc16_update(const uint8_t *data, int len, uint16_t crc);

// crc16_update from an initial value of 0; "123456789" gives 0x31C3.
uint16_t crc16(const uint8_t *data, int len);

// 1 when the processor has carry-less multiplication (PCLMULQDQ), SSSE3
// and SSE4.1, else 0.
int crc16_clmul_supported(void);

// For tests and benchmarks: 0 makes the CRC use the portable code, any
// other value carry-less multiplication where supported (the choice CPUID
// makes on first use). Answers the choice now in force. Not to be called
// while other threads compute CRCs.
int crc16_clmul_select(int use);

#endif
