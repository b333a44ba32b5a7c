// CRC-16/XMODEM against its check value and a bitwise reference.
#include "algorithms/crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const uint8_t *bytes(const char *s)
{
    return reinterpret_cast<const uint8_t *>(s);
}

// The textbook shift-register form of the polynomial 0x1021.
uint16_t crc16_bitwise(const std::vector<uint8_t> &data)
{
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc = static_cast<uint16_t>(crc ^ (b << 8));
        for (int i = 0; i < 8; i++)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

TEST(Crc16, CheckValue)
{
    EXPECT_EQ(crc16(bytes("123456789"), 9), 0x31C3);
}

TEST(Crc16, ContinuesAcrossCalls)
{
    uint16_t head = crc16(bytes("12345"), 5);
    EXPECT_EQ(crc16_update(bytes("6789"), 4, head), 0x31C3);
}

TEST(Crc16, NonPositiveLengthKeepsTheValue)
{
    EXPECT_EQ(crc16_update(bytes("x"), 0, 0x1234), 0x1234);
    EXPECT_EQ(crc16_update(bytes("x"), -7, 0x1234), 0x1234);
    EXPECT_EQ(crc16(nullptr, 3), 0);
}

TEST(Crc16, MatchesBitwiseReferenceOnEveryByte)
{
    std::mt19937 rng(1);
    for (int len : {1, 2, 31, 256, 615}) {
        std::vector<uint8_t> data(static_cast<std::size_t>(len));
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(rng());
        EXPECT_EQ(crc16(data.data(), len), crc16_bitwise(data)) << len;
    }
    for (int b = 0; b < 256; b++) {
        std::vector<uint8_t> one{0x5a, static_cast<uint8_t>(b)};
        EXPECT_EQ(crc16(one.data(), 2), crc16_bitwise(one)) << b;
    }
}

} // namespace
